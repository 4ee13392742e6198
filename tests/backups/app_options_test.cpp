// Reading the generator's option files of an example and a gripper.
#include <gtest/gtest.h>

#include "app/store/app_generator.h"
#include "tests/backups/tree_support.h"

using namespace tree_test;

namespace {

// Tests of the readers that fill the global lists app_choices, app_options, app_inputs and
// app_outputs from an example's and a gripper's option file. Options refer to choices by type
// name, so the choices are read first where drop-downs are checked. The tests also cover repeated
// reads, per-line outputs and the limit on list length.
const fs::path fixtures = fs::path(TEST_FIXTURES) / "backups" / "generator";
const std::string example = (fixtures / "Examples" / "Demo" / APP_OPTIONS_FILE).string();
const std::string gripper = (fixtures / "Robot-Options" / "Grippers" / "Fingers" / APP_OPTIONS_FILE).string();

// Joins name and description with a slash, so an empty description still shows, as in "Lamp/".
std::vector<std::string> names(const std::vector<sApp_Io>& list) {
  std::vector<std::string> out;
  for (const auto& io : list) out.push_back(io.name + "/" + io.description);
  return out;
}

}  // namespace

TEST(AppOptions, ChoicesStartWithTheTwoBuiltInOnesThenBothFiles) {
  read_app_choices(example.c_str(), gripper.c_str());
  // Two built-in choices and two from the files; the size is asserted first because the lines
  // below index up to 3.
  ASSERT_EQ(app_choices.size(), 4u);
  EXPECT_EQ(app_choices[0].name, "Yes/No");
  EXPECT_EQ(app_choices[0].values, (std::vector<std::string>{"No", "Yes"}));
  EXPECT_EQ(app_choices[1].values, (std::vector<std::string>{"Off", "On"}));
  EXPECT_EQ(app_choices[2].name, "Speed");
  EXPECT_EQ(app_choices[3].name, "Finger");
  EXPECT_EQ(app_choices[3].values, (std::vector<std::string>{"2", "3"}));
  // Reading again starts afresh; a missing file is skipped.
  read_app_choices("/nonexistent/options.txt", nullptr);
  EXPECT_EQ(app_choices.size(), 2u);
}

TEST(AppOptions, OptionsOnOneLineOrSeveralAndTheirDropDowns) {
  read_app_choices(example.c_str(), gripper.c_str());
  read_app_options(example.c_str(), gripper.c_str());
  ASSERT_EQ(app_options.size(), 4u);
  struct Row {
    const char *name, *type, *description;
  } rows[] = {{"Vision", "Yes/No", "camera check"},
              {"Layers", "number", "layers per pallet"},
              {"Speed", "Speed", ""},  // the description was cleared by the option before
              {"Fingers", "Finger", "finger count"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(app_options[i].name, rows[i].name);
    EXPECT_EQ(app_options[i].type, rows[i].type);
    EXPECT_EQ(app_options[i].description, rows[i].description);
  }
  // The lookup goes from the option's name to its type and then to the choice of that name:
  // "Fingers" has type "Finger", which lists 2 and 3.
  EXPECT_TRUE(option_has_choice("Fingers"));
  EXPECT_EQ(option_choice_values("Fingers"), (std::vector<std::string>{"2", "3"}));
  EXPECT_FALSE(option_has_choice("Layers"));  // a type naming no choice: a plain editor
  EXPECT_TRUE(option_choice_values("Layers").empty());
  EXPECT_FALSE(option_has_choice("Unknown"));
}

TEST(AppOptions, InputsOutputsAndPerLineEntries) {
  read_app_ios(example.c_str(), gripper.c_str(), 1);
  // The second "</in>" reuses the name before it, without its description.
  EXPECT_EQ(names(app_inputs), (std::vector<std::string>{"Start/start button", "Start/"}));
  EXPECT_EQ(names(app_outputs), (std::vector<std::string>{"Lamp/", "Clamp[0]/clamp closed"}));
  // With 3 lines the per-line output grows from Clamp[0] to Clamp[0] through Clamp[2], each with
  // the same description, while Lamp stays single. The second read replaces the list rather than
  // adding to it.
  read_app_ios(example.c_str(), gripper.c_str(), 3);
  EXPECT_EQ(names(app_outputs), (std::vector<std::string>{"Lamp/", "Clamp[0]/clamp closed", "Clamp[1]/clamp closed",
                                                          "Clamp[2]/clamp closed"}));
}

TEST(AppOptions, ListsStopAtTheirCapacity) {
  const fs::path folder = fresh_folder();
  std::string text = "<Options>\n";
  // Writes five options more than the list holds. Names count from o0, so with o99 as the last one
  // kept the list holds 100 entries, and o100 to o104 are dropped without disturbing the earlier
  // ones.
  for (int i = 0; i < APP_LIST_CAPACITY + 5; ++i)
    text += "<option type=number><name>o" + std::to_string(i) + "</name></option>\n";
  write_file(folder / APP_OPTIONS_FILE, text + "</Options>\n");
  read_app_options((folder / APP_OPTIONS_FILE).c_str(), nullptr);
  EXPECT_EQ(app_options.size(), size_t(APP_LIST_CAPACITY));
  EXPECT_EQ(app_options.back().name, "o99");
}
