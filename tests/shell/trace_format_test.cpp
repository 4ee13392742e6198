// The program's formatter and trace helpers, the once-only "not available"
// line, and development-menu entries that have no action yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/development_menus.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "shared/chat_viewer.h"
#include "shared/ring_buffer.h"
#include "tests/shell/program_run.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// Exercises the program's text formatter, the trace helpers and the development-menu registration
// through their visible results. SetUp opens the trace window, turns the trace on and empties the
// line ring, because lines are stored only under those conditions and each test compares the whole
// ring. The tests then call the helpers and read the stored texts back through lines(). The
// formatter and menu tests use their own buffers instead of this fixture.
class TraceFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    Application->CreateForm(Win_Ongo);
    Win_Ongo->Show();
    ongo_trace_on = 1;
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
  }
  // Index 0 is the oldest line, so the result is in the order of the calls.
  static std::vector<std::string> lines() {
    std::vector<std::string> all;
    for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
      all.emplace_back(static_cast<sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text);
    return all;
  }
};

}  // namespace

// The full text "abcdef-42" has nine characters; eight bytes hold seven and the terminator, hence
// "abcdef-". A size of 0 must leave the earlier text standing, and the null call passes by
// returning.
TEST(FormatText, CutsAtTheBoundAndIgnoresAMissingBuffer) {
  char out[8];
  format_text(out, sizeof out, "%s-%d", "abcdef", 42);
  EXPECT_STREQ(out, "abcdef-");
  format_text(out, 0, "%s", "untouched");
  EXPECT_STREQ(out, "abcdef-");
  format_text(nullptr, 8, "%s", "nothing");
}

TEST_F(TraceFormat, EachHelperWritesItsLineOnlyWhileTheTraceIsOn) {
  trace_pair("Label", "value");
  trace_pair("Null", nullptr);
  trace_number("Count", -3);
  trace_label("Pressed");
  trace_text("plain");
  tracef("%s:%d:%d", "Ask Num", 2, 5);
  ongo_trace_on = 0;
  trace_pair("Off", "not written");
  tracef("%s", "not written");
  EXPECT_EQ(lines(), (std::vector<std::string>{"Label value", "Null ", "Count =-3", "Pressed ",
                                               "plain", "Ask Num:2:5"}));
}

TEST_F(TraceFormat, NotAvailableIsTracedOncePerName) {
  trace_not_available("wake_up_modbus");
  trace_not_available("wake_up_modbus");
  trace_not_available("Robots_Gui_FN");
  // A null name must add no line, so two lines remain from four calls.
  trace_not_available(nullptr);
  EXPECT_EQ(lines(), (std::vector<std::string>{"wake_up_modbus not available",
                                               "Robots_Gui_FN not available"}));
}

TEST_F(DevelopmentMenus, EntriesWithoutAnActionAreNotRegistered) {
  // The buffer is shared by the whole program, so entries registered earlier are removed before
  // counting from 0.
  while (num_in_buffer(&buf_Integration_Functions) > 0)
    remove_last_from_buffer(&buf_Integration_Functions);
  const int before = 0;
  add_menu_items("MGRP_Pall_Debug", {"Generate_Jobs"});
  add_menu_items("Pall Lines Copy", {"Edit Lines"});
  EXPECT_EQ(num_in_buffer(&buf_Integration_Functions), before);
  // One action serves every caption in the list, each caption getting an entry of its own: two
  // captions, two entries.
  add_menu_items("MGRP_lang", {"Save Langs", "Again"}, [] { return 0; });
  ASSERT_EQ(num_in_buffer(&buf_Integration_Functions), before + 2);
  auto* last = static_cast<sMenu_Function_Item*>(
      position_in_buffer(&buf_Integration_Functions, before + 1));
  EXPECT_STREQ(last->caption, "Again");
  EXPECT_STREQ(last->category, "MGRP_lang");
  EXPECT_NE(last->function, nullptr);
}
