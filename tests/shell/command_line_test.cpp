// The command line, the version text and the main window's caption.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// Feeds fixed inputs to the shell's text helpers and compares the exact text that comes back. A
// row's arguments go through SetCommandLine and then parse_command_line, which leaves its results
// in the globals startup_setup_name and startup_operator_name. The remaining tests cover the
// version text, the caption put on a live main window and the shared buffers behind to_text.
struct CommandLineCase {
  std::vector<std::string> args;
  std::string setup;
  std::string op;
};

}  // namespace

TEST(CommandLine, TriplesOfKeyEqualsValue) {
  ensure_application();
  std::string long_value(1200, 'x');
  // Key, "=" and value must be three separate arguments, so "setup=Line2" in one piece changes
  // nothing. Keys match in either case, "Startup" also names the set-up, the last of two set-ups
  // wins, and 1200 characters are cut to 899.
  const CommandLineCase cases[] = {
      {{"durovazod"}, "Default", ""},
      {{"durovazod", "SETUP", "=", "Line2", "op", "=", "Night1"}, "Line2", "Night1"},
      {{"durovazod", "Startup", "=", "Cell A"}, "Cell A", ""},
      {{"durovazod", "setup=Line2"}, "Default", ""},
      {{"durovazod", "setup", "Line2"}, "Default", ""},
      {{"durovazod", "colour", "=", "op", "op", "=", "Day1"}, "Default", "Day1"},
      {{"durovazod", "setup", "=", "A", "setup", "=", "B"}, "B", ""},
      {{"durovazod", "setup", "=", long_value}, std::string(899, 'x'), ""},
      {{"durovazod", "op", "="}, "Default", ""},
      {{"durovazod", "x", "setup", "=", "Mixed Case"}, "Mixed Case", ""},
  };
  for (const auto& c : cases) {
    // Both globals outlive a row, so they are set afresh to keep one row's result out of the next.
    strcpy(startup_setup_name, "Default");
    strcpy(startup_operator_name, "preset");
    SetCommandLine(c.args);
    parse_command_line();
    std::string joined;
    for (const auto& a : c.args) joined += a.substr(0, 20) + " ";
    EXPECT_EQ(startup_setup_name, c.setup) << joined;
    // "preset" stays unless an op key is given; "op =" at the end empties it.
    bool op_given = false;
    // The bound keeps args[i + 1] inside the vector yet still reaches a closing "op", "=": with
    // three arguments, i = 1 is the last index tried.
    for (size_t i = 0; i + 1 < c.args.size(); ++i)
      if ((c.args[i] == "op" || c.args[i] == "OP") && c.args[i + 1] == "=") op_given = true;
    EXPECT_EQ(startup_operator_name, op_given ? c.op : std::string("preset")) << joined;
  }
}

TEST(VersionText, PointBeforeTheLastTwoDigits) {
  char v[32];
  EXPECT_STREQ(version_text(v, sizeof v, 3.3484f), "3.34.84");
  EXPECT_STREQ(version_text(v, sizeof v, 12.5f), "12.50.00");
}

TEST(Caption, ProductVersionAndBuildStamp) {
  ensure_application();
  Tfront window(nullptr);
  make_window_caption();
  std::string caption = window.Caption.get().utf8();
  std::string expected = std::string(PRODUCT_LINE) + " - Version 3.34.84. Produced: " + build_stamp;
  EXPECT_EQ(caption, expected);
  // "d/mm/yyyy hh:mm"
  int d = 0, m = 0, y = 0, h = 0, min = 0, used = 0;
  // %n stores the characters read so far and is not counted among the 5 results; comparing it with
  // the length shows that nothing follows the minutes.
  ASSERT_EQ(sscanf(build_stamp, "%d/%2d/%4d %2d:%2d%n", &d, &m, &y, &h, &min, &used), 5);
  EXPECT_EQ(used, static_cast<int>(strlen(build_stamp)));
  EXPECT_TRUE(d >= 1 && d <= 31 && m >= 1 && m <= 12 && y >= 2024 && h < 24 && min < 60)
      << build_stamp;
  // "hh:mm" takes five characters, so a space sixth from the end proves that the hour has two
  // digits.
  EXPECT_EQ(build_stamp[strlen(build_stamp) - 6], ' ');
  EXPECT_EQ(static_cast<void*>(&program_version), static_cast<void*>(&version_stamp));
}

TEST(ToText, FiftyRotatingBuffers) {
  ensure_application();
  char* first = to_text(String(L"Gr\u00fc\u00df"));
  EXPECT_STREQ(first, "Gr\xc3\xbc\xc3\x9f");
  // With the first call these 49 make 50 live results, so the next call must hand out the first
  // buffer again and overwrite its text.
  for (int i = 0; i < 49; ++i) EXPECT_NE(to_text(String("other")), first);
  char* again = to_text(String("51st"));
  EXPECT_EQ(again, first);
  EXPECT_STREQ(first, "51st");
  std::wstring long_text(1000, L'a');
  EXPECT_EQ(strlen(to_text(String(long_text))), 899u);
}
