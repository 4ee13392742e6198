// The run states on the run screen of a started generic cell: the look of
// the button row after each state entry, the order in which a marking sets
// cursor and colour, the status line's texts, colours, visibility and
// hints, the keys and codes of the screen's events with their trace lines,
// and a cell whose first screen is not the run screen.
#include <gtest/gtest.h>

#include <functional>

#include "app/pick_place/pp_start.h"
#include "shared/lang_text.h"
#include "tests/pick_place/run/generic_cell.h"

namespace {

using namespace generic_test;

// Every test here starts the program afresh on the demo's cell, with no job chosen and
// generic_status at 0. The tests call the state functions and generic_screen_fn directly rather
// than clicking, so they can also pass keys, codes and statuses that the row's own buttons would
// not produce.
class GenericStates : public ::testing::Test {
 protected:
  void SetUp() override {
    start_generic_cell(Generic_Cell{});
    ASSERT_EQ(screens[now_tab(0)], &RunTab);
    // look() uses what button() returns without a null check, so a missing button has to end the
    // test here, before a body runs.
    for (int k = 0; k < GENERIC_BUTTONS; k++) ASSERT_NE(button(k), nullptr) << k;
    // Drops the lines the start-up left behind, so that pressed_traces() holds only what the test
    // itself causes.
    clear_traces();
  }
  // The flag is a global that outlives the fixture. Left at 1, it would let a "Start:" press in
  // the stopped state go on to running in a later test.
  void TearDown() override { pp_continue_allowed = 0; }
};

struct State_Case {
  const char* name;
  // Stored when the suite is registered but run only in the test body, since the state functions
  // act on the run screen that SetUp opens.
  std::function<void()> enter;
  int status;
  const char* caption;
  TColor start_colour;
  // The look expected of the buttons from index 1 on; "Start:" at index 0 has its own colour and
  // keeps the default cursor in each case.
  TColor others_colour;
  TCursor others_cursor;
};

class GenericStateLooks : public GenericStates, public ::testing::WithParamInterface<State_Case> {};

// The entry functions start from status 0 unless the case itself enters another state first.
// "StoppedAfterRunning", for one, shows that stopping takes back the yellow, the grey and the crNo
// cursor that running had set.
TEST_P(GenericStateLooks, EachEntryLeavesItsLook) {
  const State_Case& c = GetParam();
  c.enter();
  EXPECT_EQ(generic_status, c.status);
  const Look start = look(0);
  EXPECT_EQ(start.caption, c.caption);
  EXPECT_EQ(start.colour, c.start_colour);
  EXPECT_EQ(start.cursor, crDefault);
  EXPECT_TRUE(start.visible);
  for (int k = 1; k < GENERIC_BUTTONS; k++) {
    EXPECT_EQ(look(k).colour, c.others_colour) << k;
    EXPECT_EQ(look(k).cursor, c.others_cursor) << k;
    // The handler still acts on a button marked not available, so a marking must leave Enabled
    // true.
    EXPECT_TRUE(button(k)->Enabled.get()) << "a marking is a look, not a lock";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, GenericStateLooks,
    ::testing::Values(
        State_Case{"Running", [] { generic_state_running(); }, 1, "STOP", clYellow, clInactiveBorder, crNo},
        State_Case{"Stopped", [] { generic_state_stopped(); }, 2, "RUN", clBlue, clBlue, crDefault},
        State_Case{"Continued", [] { generic_state_continue(); }, 1, "STOP", clYellow, clInactiveBorder, crNo},
        State_Case{"RunningTwice",
                   [] {
                     generic_state_running();
                     generic_state_running();
                   },
                   1, "STOP", clYellow, clInactiveBorder, crNo},
        State_Case{"StoppedAfterRunning",
                   [] {
                     generic_state_running();
                     generic_state_stopped();
                   },
                   2, "RUN", clBlue, clBlue, crDefault},
        State_Case{"MarkedWithTwo",
                   [] {
                     // Stopping first makes the other buttons blue with the default cursor, so the
                     // grey look can only come from the marking. The argument 2 counts as running
                     // just as 1 does, and status 2 with "RUN" stays because a marking does not
                     // touch the status.
                     generic_state_stopped();
                     set_generic_buttons_enabled(2);
                   },
                   2, "RUN", clBlue, clInactiveBorder, crNo},
        State_Case{"MarkedWithMinusOne",
                   [] {
                     generic_state_stopped();
                     // A negative argument also counts as running: of the values tried, only 0
                     // makes the other buttons available.
                     set_generic_buttons_enabled(-1);
                   },
                   2, "RUN", clBlue, clInactiveBorder, crNo}),
    [](const ::testing::TestParamInfo<State_Case>& info) { return std::string(info.param.name); });

// A glow button that writes down each cursor and each colour it is given
// (set_button_colour repaints the button once its colours are set).
class Recording_Button : public TAdvGlowButton {
 public:
  using TAdvGlowButton::TAdvGlowButton;
  // The order of the calls since the last clear(). One marking should leave exactly two entries,
  // one for the cursor and one for the colour.
  std::vector<std::string> steps;
  void Repaint() override {
    steps.push_back("colour");
    TAdvGlowButton::Repaint();
  }

 protected:
  void apply_cursor(TCursor c) override {
    steps.push_back("cursor");
    TAdvGlowButton::apply_cursor(c);
  }
};

// The recorders are put straight into the panel's row of controls, which is where the marking and
// the status line find their buttons. The real buttons are kept aside and put back at the end.
TEST_F(GenericStates, AMarkingSetsCursorThenColourWhenAvailableAndColourThenCursorWhenNot) {
  TControl** row = run_panel().row_controls[GENERIC_BUTTON_ROW];
  TControl* kept[GENERIC_BUTTONS];
  std::vector<Recording_Button*> recording;
  for (int k = 0; k < GENERIC_BUTTONS; k++) {
    kept[k] = row[k];
    recording.push_back(new Recording_Button(front));
    row[k] = recording.back();
  }
  const std::vector<std::string> available{"cursor", "colour"}, not_available{"colour", "cursor"};
  // "Start:" is available in both rounds. In the second round it gets the cursor it already has,
  // and both steps are still expected.
  for (int running : {1, 0}) {
    for (Recording_Button* b : recording) b->steps.clear();
    set_generic_buttons_enabled(running);
    EXPECT_EQ(recording[0]->steps, available) << running;
    for (int k = 1; k < GENERIC_BUTTONS; k++)
      EXPECT_EQ(recording[k]->steps, running ? not_available : available) << running << " " << k;
  }
  // A button that was not made is skipped; the others are marked by their
  // own index.
  row[2] = nullptr;
  // Emptied again so that the steps of the round with 0 cannot pass for those of the marking with
  // a gap at index 2.
  for (Recording_Button* b : recording) b->steps.clear();
  set_generic_buttons_enabled(1);
  EXPECT_EQ(recording[1]->steps, not_available);
  EXPECT_TRUE(recording[2]->steps.empty());
  EXPECT_EQ(recording[3]->steps, not_available);
  EXPECT_EQ(recording[3]->Cursor.get(), crNo);
  // Without its first control the status line changes nothing.
  show_generic_status(0, 2);
  // Status 2 was set while the control was still there, so a 2 after asking for 1 shows that the
  // call gave up before changing generic_status.
  row[0] = nullptr;
  show_generic_status(0, 1);
  EXPECT_EQ(generic_status, 2);
  // The checks above are EXPECTs, which do not leave the test, so the real buttons come back even
  // after a failed check.
  for (int k = 0; k < GENERIC_BUTTONS; k++) row[k] = kept[k];
}

// A choice moves the status from 1 to 3 and redraws "Start:" alone. The other buttons keep the
// crNo cursor from the run until a state entry or a marking sets them anew.
TEST_F(GenericStates, ChoosingAJobWhileRunningReArmsStartAndLeavesTheMarkings) {
  // A job comes first because "Start:" at status 0 does nothing but trace; the choice sets status
  // 3, from which the press enters running.
  generic_screen_fn("Crate", GUI_SELECTOR_CHANGED, nullptr);
  generic_screen_fn("Start:", GUI_BUTTON, nullptr);
  ASSERT_EQ(generic_status, 1);
  EXPECT_EQ(generic_screen_fn("Insert", GUI_SELECTOR_CHANGED, nullptr), 1);
  EXPECT_EQ(generic_status, 3);
  EXPECT_EQ(look(0).caption, "INI");
  EXPECT_EQ(look(0).colour, clBlue);
  for (int k = 1; k < GENERIC_BUTTONS; k++) EXPECT_EQ(look(k).cursor, crNo) << k;
  EXPECT_STREQ(pp_job_item.Name, "Insert");
}

// The statuses with a look run from 0 to 3, so 4 and -1 are the nearest values outside on either
// side. Beginning at 2 makes an unwanted change visible in both status and caption.
TEST_F(GenericStates, StatusesOutsideTheTableChangeNothingAndStatusZeroHidesStart) {
  show_generic_status(0, 2);
  for (int status : {4, -1}) {
    EXPECT_EQ(show_generic_status(0, status), 0);
    EXPECT_EQ(generic_status, 2) << status;
    EXPECT_EQ(look(0).caption, "RUN") << status;
  }
  // Yellow first, so that the blue found under status 0 proves that the colour is set even though
  // the button is then hidden.
  show_generic_status(0, 1);
  EXPECT_EQ(look(0).colour, clYellow);
  show_generic_status(0, 0);
  EXPECT_EQ(generic_status, 0);
  EXPECT_EQ(look(0).caption, "");
  EXPECT_EQ(look(0).colour, clBlue);
  EXPECT_FALSE(look(0).visible);
  EXPECT_EQ(button(0)->Hint.get().utf8(), "");
}

// Counts the matches instead of stopping at the first, so that a text entered twice in the
// language table shows up as 2.
int xgeneric_entries(const char* tag) {
  int n = 0;
  for (int i = 0; i < lang_heads_used; i++)
    n += std::string(htextp[i].group) == "xgeneric" && std::string(htextp[i].tag) == tag;
  return n;
}

TEST_F(GenericStates, TheStatusTextIsTranslatedOnceAndShownAsItsStubUnderShowStub) {
  ASSERT_GT(lang_heads_used, 0) << "the demo loads a language table";
  show_generic_status(0, 3);
  // The second showing must find the entry that exists by now; a lookup that added one each time
  // would make the count below 2.
  show_generic_status(0, 3);
  EXPECT_EQ(look(0).caption, "INI") << "looked up without its colon";
  EXPECT_EQ(xgeneric_entries("INI"), 1);
  auto* options = static_cast<s1P*>(position_in_buffer(&Plint_Lang.params, 1));
  ASSERT_NE(options, nullptr);
  // A copy, not a pointer, because the next line overwrites the option in place. It is needed to
  // put the language option back after the check.
  const std::string kept = options->value;
  str_set(options->value, "2, Show Stub", sizeof options->value);
  show_generic_status(0, 3);
  // The stub is the text with its colon, while the lookup above used the text without it.
  EXPECT_EQ(look(0).caption, "INI:");
  str_set(options->value, kept.c_str(), sizeof options->value);
}

TEST_F(GenericStates, AHintOfTheTranslationIsShownAndEmptiedByTheNextStatus) {
  // The demo's English texts: "RUN" with a hint, "STOP" without.
  show_generic_status(0, 2);
  EXPECT_EQ(look(0).caption, "RUN");
  EXPECT_EQ(button(0)->Hint.get().utf8(), "Run again");
  // "STOP" brings no hint of its own, so the old one must be emptied explicitly or "Run again"
  // would stay on a button that now stops the run.
  show_generic_status(0, 1);
  EXPECT_EQ(button(0)->Hint.get().utf8(), "");
}

struct Key_Case {
  const char* text;
  long code;
  // The expected "... Pressed " lines in order; empty where the event must be ignored.
  std::vector<std::string> traces;
};

class GenericKeys : public GenericStates, public ::testing::WithParamInterface<Key_Case> {};

TEST_P(GenericKeys, OnlyAnExactKeyActsAndACodeWithoutAPressTracesNothing) {
  const Key_Case& c = GetParam();
  // Status 3 gives "Start:" something to do, so an accepted press writes two lines: the general
  // one and then "INI Pressed ", which depends on the status.
  show_generic_status(0, 3);
  EXPECT_EQ(generic_screen_fn(c.text, c.code, nullptr), 0);
  EXPECT_EQ(pressed_traces(), c.traces);
}

// Blanks and tabs after the key are ignored, but a leading blank, another letter case or a missing
// colon makes it a different key. A null text is accepted and does nothing, and GUI_TEACH with a
// valid key is not a press.
INSTANTIATE_TEST_SUITE_P(
    Keys, GenericKeys,
    ::testing::Values(Key_Case{"Start: \t", GUI_BUTTON, {"I + ETC Pressed ", "INI Pressed "}},
                      Key_Case{"start:", GUI_BUTTON, {}}, Key_Case{" Start:", GUI_BUTTON, {}},
                      Key_Case{nullptr, GUI_BUTTON, {}}, Key_Case{"Start:", GUI_TEACH, {}},
                      Key_Case{"Home:", GUI_TEACH, {}}, Key_Case{"Eject:", GUI_BUTTON, {"Eject Pressed "}},
                      Key_Case{"Rgo:", GUI_BUTTON, {"Rgo Pressed "}}, Key_Case{"Rgo", GUI_BUTTON, {}}));

TEST_F(GenericStates, StartWithoutAStatusOnlyTracesAndCodeWithBothBitsIsASelection) {
  generic_screen_fn("Start:", GUI_BUTTON, nullptr);
  EXPECT_EQ(pressed_traces(), std::vector<std::string>{"I + ETC Pressed "});
  EXPECT_EQ(generic_status, 0);
  clear_traces();
  // The selection bit wins over the button bit: the text is taken as a job name, the result is 1
  // and no press is traced. A name no container bears gives 0.
  EXPECT_EQ(generic_screen_fn("Crate", GUI_BUTTON | GUI_SELECTOR_CHANGED, nullptr), 1);
  EXPECT_EQ(generic_status, 3);
  EXPECT_STREQ(pp_job_item.Name, "Crate");
  EXPECT_TRUE(pressed_traces().empty());
  EXPECT_EQ(generic_screen_fn("Nobody", GUI_BUTTON | GUI_SELECTOR_CHANGED, nullptr), 0);
  EXPECT_STREQ(pp_job_item.Name, "Crate") << "the current job stays";
}

TEST_F(GenericStates, StopSelectionHomeEjectAndRgoAppendNoCycleRecord) {
  generic_screen_fn("Crate", GUI_SELECTOR_CHANGED, nullptr);
  generic_screen_fn("Start:", GUI_BUTTON, nullptr);
  // Counted after the first "Start:", because initialising appends a record itself.
  const int records = num_in_buffer(&pp_cycle_ring);
  ASSERT_GE(records, 1);
  // Home, eject and "Rgo:" leave the run at status 1, so the closing "Start:" is a stop, as the
  // last trace line confirms.
  for (const char* key : {"Home:", "Eject:", "Rgo:", "Start:"}) generic_screen_fn(key, GUI_BUTTON, nullptr);
  generic_screen_fn("Insert", GUI_SELECTOR_CHANGED, nullptr);
  EXPECT_EQ(num_in_buffer(&pp_cycle_ring), records);
  EXPECT_EQ(pressed_traces(), (std::vector<std::string>{"I + ETC Pressed ", "INI Pressed ", "Home Pressed ",
                                                       "Eject Pressed ", "Rgo Pressed ", "I + ETC Pressed ",
                                                       "Stop Pressed "}));
}

TEST_F(GenericStates, WithTheTraceOffTheScreenActsTheSameAndWritesNothing) {
  // start_with_traces set this to -1, so it is switched off only after SetUp and back on before
  // the checks.
  ongo_trace_on = 0;
  generic_screen_fn("Crate", GUI_SELECTOR_CHANGED, nullptr);
  generic_screen_fn("Start:", GUI_BUTTON, nullptr);
  ongo_trace_on = -1;
  EXPECT_EQ(generic_status, 1);
  EXPECT_TRUE(pressed_traces().empty());
}

// With no run screen first in the tab stack, no screen changes.
TEST_F(GenericStates, WithoutTheRunScreenFirstNothingChangesAndOtherPanelsAreRefused) {
  generic_state_stopped();
  const sNow_Tabs kept = now_tabs;
  // Two ways for the run screen not to be first: an entry that names no screen, and one that names
  // a different screen.
  const std::vector<int> firsts{-1, now_tabs.entries[0] + 1};
  for (int first : firsts) {
    now_tabs.entries[0] = first;
    generic_state_running();
    EXPECT_EQ(generic_status, 2) << first;
    // look() reads the run screen's panel directly and not through the tab stack, so it still
    // shows the buttons while the stack is altered.
    EXPECT_EQ(look(0).caption, "RUN") << first;
    EXPECT_EQ(look(1).colour, clBlue) << first;
    EXPECT_EQ(look(1).cursor, crDefault) << first;
  }
  // Restored before the next call, so that the refusal there comes from panel number 1 and not
  // from the altered stack.
  now_tabs = kept;
  show_generic_status(1, 1);
  EXPECT_EQ(generic_status, 2);
  EXPECT_EQ(look(0).caption, "RUN");
}

TEST_F(GenericStates, TheButtonsCarryTheirKeysAndHebrewCaptionsInUtf8) {
  const sRow_Def& row = generic_run_panel.rows[GENERIC_BUTTON_ROW];
  const char* keys[] = {"Start:", "Home:", "Eject:", "Rgo:"};
  // Written as byte escapes, so the comparison does not depend on the encoding in which the source
  // is read.
  const char* captions[] = {"\xD7\x94\xD7\xAA\xD7\x97\xD7\x9C",
                            "\xD7\xA0\xD7\xA7\xD7\x95\xD7\x93\xD7\xAA \xD7\x90\xD7\xA4\xD7\xA1",
                            "\xD7\x94\xD7\x97\xD7\x9C\xD7\xA3 \xD7\x9E\xD7\x92\xD7\xA9",
                            "\xD7\x91\xD7\x98\xD7\x95\xD7\x97"};
  for (int k = 0; k < GENERIC_BUTTONS; k++) {
    EXPECT_STREQ(row.captions[k].tag, keys[k]);
    EXPECT_STREQ(row.captions[k].text, captions[k]);
  }
  // The panel's own caption is the key for the translation, so the button is compared with what
  // toto gives for it and not with the raw text.
  EXPECT_EQ(look(1).caption, toto("BUTTON", captions[1]).text) << "shown translated";
}

}  // namespace
