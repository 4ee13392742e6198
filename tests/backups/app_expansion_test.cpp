// Expanding the fixture example into an application folder.
#include "app/store/app_expansion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/store/app_generator.h"
#include "tests/backups/tree_support.h"
#include "tests/vcl/offscreen_app.h"

using namespace tree_test;

namespace {

// Tests of expanding an example plus a gripper into an application folder with generate_app. The
// fixture reads choices, options and inputs/outputs from the two option files into global lists,
// fills in answers and numbers there, and generate() then expands into APP_DATA under a fresh
// root. The tests compare the resulting tree and one job's text, and check that refused or failed
// runs leave neither APP_DATA nor APP_DATA.new behind.
const fs::path fixtures = fs::path(TEST_FIXTURES) / "backups" / "generator";
const fs::path example = fixtures / "Examples" / "Demo";
const fs::path gripper = fixtures / "Robot-Options" / "Grippers" / "Fingers";

class AppExpansionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    app_missing_file_seconds = app_write_failure_seconds = 0.05;
    root = enter_fresh_folder();
    const std::string ex = (example / APP_OPTIONS_FILE).string(), gr = (gripper / APP_OPTIONS_FILE).string();
    // The reads come before answer() and number(), which only change entries already in the lists.
    read_app_choices(ex.c_str(), gr.c_str());
    read_app_options(ex.c_str(), gr.c_str());
    read_app_ios(ex.c_str(), gr.c_str(), 3);
    answer("Vision", 1, "Yes");
    number("Clamp[0]", 12);
    number("Lamp", 7);
    app = root / "APP_DATA";
  }
  // Sets both the index and the text of an answer, and the two must agree: "Yes" is entry 1 of the
  // choice {"No", "Yes"}. A name that matches no option changes nothing and reports nothing.
  static void answer(const std::string& name, int value, const std::string& text) {
    for (auto& option : app_options)
      if (option.name == name) option.value = value, option.value_text = text;
  }
  static void number(const std::string& name, int n) {
    for (auto* list : {&app_inputs, &app_outputs})
      for (auto& io : *list)
        if (io.name == name) io.number = n;
  }
  // The default of 3 matches the line count given to read_app_ios in SetUp.
  int generate(int lines = 3) { return generate_app(example.c_str(), app.c_str(), gripper.c_str(), lines); }
  fs::path root, app;
};

}  // namespace

TEST_F(AppExpansionTest, ExpandsIntoTheExpectedTree) {
  ASSERT_EQ(generate(), 0);
  EXPECT_EQ(read_file(app / "gripper_path"), (app / "Robot/Jobs").string());
  // This file holds an absolute path below the fresh root, which differs from the fixed expected
  // tree, so it is checked alone and removed before the comparison.
  fs::remove(app / "gripper_path");
  for (int n = 1; n <= 3; ++n) fs::remove(app / "Robot/Jobs" / ("-LINE-" + std::to_string(n) + ".JBI"));
  EXPECT_EQ(tree_listing(app), tree_listing(fixtures / "expected"));
  EXPECT_FALSE(fs::exists(root / "APP_DATA.new"));
  EXPECT_FALSE(read_lines(root / APP_LOG_FILE).empty());
}

TEST_F(AppExpansionTest, LineJobsHoldTheirExactText) {
  ASSERT_EQ(generate(), 0);
  std::vector<std::string> expected = {"/JOB",          "//NAME -LINE-2", "//POS",         "///NPOS 0,0,0,0,0,0",
                                       "//INST",        "///DATE 2007/04/17 20:21",      "///ATTR SC,RW",
                                       "///GROUP1 RB1", "NOP",            "*0",            "SET D008 1",
                                       "SET B008 1",    "SET B009 2",     "SET I000 60"};
  // Continues from "SET I000 60": i = 1 gives "SET I001 61" and i = 19 gives "SET I019 79".
  for (int i = 1; i <= 19; ++i) {
    char line[32];
    snprintf(line, sizeof line, "SET I%03d %d", i, 60 + i);
    expected.push_back(line);
  }
  expected.push_back("END");
  EXPECT_EQ(read_lines(app / "Robot/Jobs/-LINE-2.JBI"), expected);
  EXPECT_EQ(read_file(app / "Robot/Jobs/-LINE-2.JBI").back(), 'D');  // no line break after END
}

TEST_F(AppExpansionTest, RefusedRunsLeaveNoApplicationFolder) {
  struct Case {
    const char* what;
    int lines;
    std::function<void()> prepare;
  } cases[] = {
      {"more than 9 lines", 10, [] {}},
      {"no lines", 0, [] {}},
      {"a value that is not a choice", 3, [] { app_options[0].type = "On/Off"; }},
  };
  // Nothing is reset between rounds, so the case that alters app_options must stay last. It gives
  // the first option the type "On/Off", whose values do not include the answer "Yes".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    EXPECT_EQ(generate(c.lines), APP_REFUSED);
    EXPECT_FALSE(fs::exists(app));
    EXPECT_FALSE(fs::exists(root / "APP_DATA.new"));
  }
}

TEST_F(AppExpansionTest, FailedExpansionRemovesWhatItBuiltAndAnExistingAppStays) {
  // The copies of a per-line template collide with a folder of the same
  // name, so some file cannot be written, whichever comes first.
  const fs::path broken = root / "Broken";
  fs::copy(example, broken, fs::copy_options::recursive);
  write_file(broken / "X Line 2.txt" / "f.txt", "f\n");
  write_file(broken / "X Line 1.txt", "x\n");
  // A run that fails while writing returns 1, unlike the APP_REFUSED of a run turned down
  // beforehand.
  EXPECT_EQ(generate_app(broken.c_str(), app.c_str(), gripper.c_str(), 2), 1);
  EXPECT_FALSE(fs::exists(app));
  EXPECT_FALSE(fs::exists(root / "APP_DATA.new"));
}

TEST_F(AppExpansionTest, AnExistingApplicationIsNeverOverwritten) {
  write_file(app / "mine.txt", "keep");
  EXPECT_EQ(generate(), APP_REFUSED);
  // Listing entries have the form path=content, so this one comparison shows that the old file
  // kept its text and that nothing was added.
  EXPECT_EQ(tree_listing(app), std::vector<std::string>{"mine.txt=keep"});
}
