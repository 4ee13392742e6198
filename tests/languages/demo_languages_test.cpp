// The demo installation's languages: the store loads as at start-up, its
// languages load their texts, warnings and flags without a warning.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/cell/cell_start.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/lang_warnings.h"
#include "app/shell/message_line.h"
#include "app/store/group_folders.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/lang_text.h"
#include "tests/vcl/offscreen_app.h"

namespace fs = std::filesystem;

namespace {

// The callbacks below are free functions with no object to write to, so what they receive is
// gathered here and examined at the end of the test.
std::vector<std::string> traces, warnings;
int trace_switch = 1;
void record_line(int, const char* text) { traces.emplace_back(text); }
// The detail may be null, which a std::string must not be built from; it then counts as empty.
void record_warning(const char* message, const char* detail) {
  warnings.push_back(std::string(message) + "|" + (detail ? detail : ""));
}

}  // namespace

// The test runs on a copy of the demo folder, so nothing it does can alter the original. The paths
// and callbacks are set before the store is loaded, and the languages are then switched through
// the flag as a user would do it.
TEST(DemoLanguages, LanguagesWithTextsWarningsAndFlagsLoadWithoutAWarning) {
  ensure_application();
  new Tfront(nullptr);
  QTemporaryDir dir;
  const fs::path root = fs::path(dir.path().toStdString()) / "demo";
  fs::copy(fs::path(TEST_FIXTURES).parent_path().parent_path() / "demo", root,
           fs::copy_options::recursive);
  const fs::path bin = root / "bin";
  ASSERT_EQ(chdir(bin.c_str()), 0);
  // The three paths build on one another, so their order matters: the base folder is the parent of
  // bin, and the data folder lies under the base folder.
  str_set(WORKING_DIRECTORY, bin.c_str(), TEXT_SIZE);
  format_text(BASE_DIRECTORY, TEXT_SIZE, "%s/..", WORKING_DIRECTORY);
  format_text(APP_DIRECTORY, TEXT_SIZE, "%s/APP_DATA", BASE_DIRECTORY);
  str_set(startup_setup_name, "Default", sizeof startup_setup_name);
  // The braces zero the members that are not set here. The switch is passed by address, so it has
  // to outlive this function's use of it, as a file-level variable does.
  cKey_Base keys{};
  keys.trace_switch = &trace_switch;
  keys.trace_line = record_line;
  keys.warn = record_warning;
  store_zero_functions(keys);
  link_library_groups();
  assemble_groups();
  reload_languages();
  EXPECT_STREQ(Plint_Lang.Name, "English");
  EXPECT_EQ(front->flag->Picture.Width(), 40);
  EXPECT_STREQ(toto("Tab", "LogTab").text, "Logs");
  // The handler is called directly, without a mouse event. One call goes from English to Hebrew,
  // and the second one further down comes back to English.
  front->flag->OnClick(front->flag);
  EXPECT_STREQ(Plint_Lang.Name, "Hebrew");
  EXPECT_EQ(front->BiDiMode, bdRightToLeft);
  EXPECT_STREQ(toto("Tab", "LogTab").text, "יומן");
  // Texts the program asks for with a colon at their end: the language's
  // text, as the message line shows it and the run button's caption.
  struct Said {
    const char* tag;
    const char* text;
  } said[] = {{"Report NOT saved:", "הדוח לא נשמר:"},
              {"Report exists already, NOT saved:", "הדוח כבר קיים, לא נשמר:"},
              {"Report folder NOT made:", "תיקיית הדוח לא נוצרה:"}};
  for (const Said& s : said) {
    flash_message(s.tag);
    EXPECT_EQ(front->msg1->Caption.get().utf8(), s.text);
  }
  for (const char* group : {"xgeneric", "xtray"}) EXPECT_STREQ(toto(group, "INI:").text, "אתחול") << group;
  front->flag->OnClick(front->flag);
  EXPECT_STREQ(Plint_Lang.Name, "English");
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  // The word stops before its apostrophe, so the spelling with one and the spelling without are
  // both found.
  for (const std::string& line : traces) EXPECT_EQ(line.find("Couldn"), std::string::npos) << line;

  // Every warning of the line-empty question exists in both languages.
  for (const char* language : {"English", "Hebrew"})
    for (const char* name : {"Line Clear", "Line Just Wood", "Line Just Wood And Paper"}) {
      SCOPED_TRACE(std::string(language) + " " + name);
      const fs::path file = root / "Langs" / language / "warnings" / (std::string(name) + ".txt");
      TStrings lines;
      S0buffer f1 = heap_buffer("warn texts", sizeof(sWarning_Text), 4);
      quick_allocate_buffer(&f1);
      // The value 2 stands in for the {f1} placeholder, and the checks below look for both the
      // missing placeholder and the inserted value.
      add_warning_text(&f1, "{f1}", "2");
      fill_lines_from_file(&lines, file.c_str(), &f1);
      // This comes first because a file that gave no lines would also pass the check that no
      // placeholder is left.
      ASSERT_GT(lines.Count(), 0);
      EXPECT_EQ(lines.Text().utf8().find("{f1}"), std::string::npos);
      EXPECT_NE(lines.Text().utf8().find("2"), std::string::npos);
      release_buffer(&f1);
    }
}
