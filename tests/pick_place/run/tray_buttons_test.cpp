// The front page's events and run states on a started tray cell: the event
// codes and button tags that act and those that do not, with their exact
// trace lines; the look of the button row in each mode (also with controls
// missing from the row); modes outside 0 to 3, another panel, and a front
// page that is not the first screen, which change nothing.
#include <gtest/gtest.h>

#include "app/pick_place/pp_start.h"
#include "shared/lang_text.h"
#include "tests/pick_place/run/tray_cell.h"

namespace {

using namespace tray_test;

// Fixture shared by the tests below: each test begins on a freshly started cell with a batch
// chosen, so the Start mode is 3 and the trace holds nothing from the start-up. The tests then
// press buttons or call the mode functions, and read back the mode, the looks and the filtered
// trace lines.
class TrayButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    start_tray_cell(Tray_Cell{});
    ASSERT_EQ(screens[now_tab(0)], &tray_screen);
    // Tracing must be on before any press, since the tests compare written lines; 0 turns it off,
    // as the last test does.
    ongo_trace_on = -1;
    choose_batch("Order_Brackets");
    ASSERT_EQ(tray_start_mode[0], 3);
    clear_traces();
  }
  // The permission to continue is a global that outlives the cell, so a test that set it would
  // change what Start does in the next one.
  void TearDown() override { pp_continue_allowed = 0; }
  // The lines written by the presses and by the robot operations they run.
  static std::vector<std::string> event_traces() {
    std::vector<std::string> out;
    // Other trace lines are dropped, so the comparisons hold exact lists in order. "Pressed" may
    // stand anywhere in a line, but "GO HOME" must begin it.
    for (const std::string& t : trace_texts())
      if (t.find("Pressed") != std::string::npos || t.rfind("GO HOME", 0) == 0) out.push_back(t);
    return out;
  }
};

struct Event_Case {
  const char* text;
  long code;
  long result;
  std::vector<std::string> traces;
  int mode;  // the Start mode afterwards (3 before)
};

TEST_F(TrayButtons, EachCodeAndTagActsAsItsTableSays) {
  // A tag acts only with the GUI_BUTTON code and its exact spelling: "Home: \t" passes because
  // trailing blanks are ignored, while a leading space, a small letter or a missing colon does
  // nothing.
  const Event_Case cases[] = {
      {"Order_Brackets", 0x180, 1, {}, 3},
      {"Nobody", 0x100, 0, {}, 3},
      {"Start:", 0x10000, 0, {}, 3},
      {"Home:", 0x40000, 0, {}, 3},
      {"", GUI_BUTTON, 0, {}, 3},
      {nullptr, GUI_BUTTON, 0, {}, 3},
      {"Home: \t", GUI_BUTTON, 0, {"Home Pressed ", "GO HOME "}, 3},
      {"home:", GUI_BUTTON, 0, {}, 3},
      {"Home", GUI_BUTTON, 0, {}, 3},
      {" Home:", GUI_BUTTON, 0, {}, 3},
      {"Eject:", GUI_BUTTON, 0, {"Eject Pressed "}, 3},
      {"Rgo:", GUI_BUTTON, 0, {"Rgo Pressed "}, 3},
      {"Start:", GUI_BUTTON, 0, {"I + ETC Pressed ", "INI Pressed "}, 1},
  };
  for (const Event_Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    // Choosing again brings the mode back to 3 whatever the previous row left, and comes before
    // the clearing so that its own lines are not counted.
    choose_batch("Order_Brackets");
    clear_traces();
    EXPECT_EQ(tray_gui_loop(c.text, c.code, &screen_event_item), c.result);
    EXPECT_EQ(event_traces(), c.traces);
    EXPECT_EQ(tray_start_mode[0], c.mode);
  }
}

// Only the press that goes from mode 3 to 1 adds a cycle record. In mode 2 the press is traced
// either way, but the mode moves to 1 only when continuing is allowed.
TEST_F(TrayButtons, StartActsByItsModeAndAppendsARecordOnInitialisingOnly) {
  struct Press {
    int mode_before;
    bool allowed;
    std::vector<std::string> traces;
    int mode_after;
    int records;
  };
  const Press presses[] = {
      {0, false, {"I + ETC Pressed "}, 0, 0},
      {3, false, {"I + ETC Pressed ", "INI Pressed "}, 1, 1},
      {1, false, {"I + ETC Pressed ", "Stop Pressed "}, 2, 0},
      {2, false, {"I + ETC Pressed ", "Cont Pressed "}, 2, 0},
      {2, true, {"I + ETC Pressed ", "Cont Pressed "}, 1, 0},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.mode_before);
    // The mode is written directly, so the button keeps its earlier look; set_tray_start_mode(0,
    // 0) would have hidden the button that the mode 0 row has to click.
    tray_start_mode[0] = p.mode_before;
    pp_continue_allowed = p.allowed;
    clear_traces();
    // The ring keeps the records of earlier rows, so only the growth over this press is compared.
    const int records = num_in_buffer(&pp_cycle_ring);
    press_tray(0);
    EXPECT_EQ(event_traces(), p.traces);
    EXPECT_EQ(tray_start_mode[0], p.mode_after);
    EXPECT_EQ(num_in_buffer(&pp_cycle_ring) - records, p.records);
  }
}

// One step and the look it must leave; others_available tells whether the buttons after Start look
// usable or greyed with the "no" cursor.
struct Mode_Look {
  const char* name;
  void (*enter)();
  int mode;
  Look start;
  bool others_available;
};

TEST_F(TrayButtons, EachModeGivesTheRowItsLook) {
  const sLangText empty = toto("xtray", "");
  // The rows run in order on one cell and build on each other: "stop" needs the run before it, and
  // the last row chooses a batch while "continue" has left mode 1.
  const Mode_Look looks[] = {
      {"mode 0", [] { set_tray_start_mode(0, 0); }, 0, {empty.text, clBlue, crDefault, false}, true},
      {"chosen", [] { choose_batch("Order_Brackets"); }, 3, {"INI", clBlue, crDefault, true}, true},
      {"run", [] { tray_run(); }, 1, {"STOP", clYellow, crDefault, true}, false},
      {"stop", [] { tray_stop(); }, 2, {"RUN", clBlue, crDefault, true}, true},
      {"stop twice", [] { tray_stop(); }, 2, {"RUN", clBlue, crDefault, true}, true},
      {"continue", [] { tray_continue(); }, 1, {"STOP", clYellow, crDefault, true}, false},
      {"chosen while running", [] { choose_batch("Order_Brackets"); }, 3, {"INI", clBlue, crDefault, true}, true},
  };
  for (const Mode_Look& l : looks) {
    SCOPED_TRACE(l.name);
    l.enter();
    EXPECT_EQ(tray_start_mode[0], l.mode);
    const Look start = tray_look(0);
    EXPECT_EQ(start.caption, l.start.caption);
    EXPECT_EQ(start.colour, l.start.colour);
    EXPECT_EQ(start.cursor, l.start.cursor);
    EXPECT_EQ(start.visible, l.start.visible);
    for (int k = 1; k < TRAY_BUTTONS; k++) {
      EXPECT_EQ(tray_look(k).colour, l.others_available ? clBlue : clInactiveBorder) << k;
      EXPECT_EQ(tray_look(k).cursor, l.others_available ? crDefault : crNo) << k;
      EXPECT_TRUE(tray_look(k).visible) << k;
      // Greying is look only: the buttons stay enabled during a run, so a press still reaches
      // them.
      EXPECT_TRUE(tray_button(k)->Enabled.get()) << k;
    }
  }
}

TEST_F(TrayButtons, ALaterButtonFollowsTheLastButtonOfTheFirstThreeThatExists) {
  TControl** row = tray_panel().row_controls[TRAY_BUTTON_ROW];
  TControl* home = row[1];
  TControl* eject = row[2];
  // With Eject gone, Rgo takes the look of Home, which the run has just greyed. With Home gone
  // too, it takes that of Start, still blue from mode 3, so the second call turns Rgo from grey
  // back to blue.
  row[2] = nullptr;
  set_tray_buttons_for_run(1);
  EXPECT_EQ(tray_look(3).colour, clInactiveBorder) << "without Eject, Rgo follows Home";
  row[1] = nullptr;
  set_tray_buttons_for_run(1);
  EXPECT_EQ(tray_look(3).colour, clBlue) << "without Home and Eject, Rgo follows Start";
  EXPECT_EQ(tray_look(3).cursor, crDefault);
  // The controls go back before tray_look(1), which dereferences the button. Home is still grey
  // from the first call because the second could not reach it.
  row[1] = home;
  row[2] = eject;
  EXPECT_EQ(tray_look(1).colour, clInactiveBorder) << "a missing control is passed over";
}

TEST_F(TrayButtons, ModesOutsideTheTableAndOtherPanelsChangeNothing) {
  tray_stop();
  const Look before = tray_look(0);
  // The first two pairs have a mode out of range on the right panel, the last two a valid mode on
  // another panel.
  for (const auto& [panel, mode] : {std::pair{0, 4}, std::pair{0, -1}, std::pair{1, 1}, std::pair{-1, 3}}) {
    EXPECT_EQ(set_tray_start_mode(panel, mode), 0);
    EXPECT_EQ(tray_start_mode[0], 2) << panel << " " << mode;
    EXPECT_EQ(tray_look(0).caption, before.caption);
    EXPECT_EQ(tray_look(0).colour, before.colour);
  }
  clear_traces();
  // The press shows that mode 2 is still in force: it takes the continue branch.
  press_tray(0);
  EXPECT_EQ(event_traces(), (std::vector<std::string>{"I + ETC Pressed ", "Cont Pressed "}));
}

TEST_F(TrayButtons, WithAnotherFirstScreenNothingOnAnyScreenChanges) {
  const int slot = now_tabs.entries[0];
  // Finds the first free place in the screen table, where another screen can stand for the second
  // pass; the first pass uses -1, no screen at all.
  int other = 0;
  while (screens[other]) other++;
  for (int first : {-1, other}) {
    SCOPED_TRACE(first);
    choose_batch("Order_Brackets");
    tray_run();
    const Look start = tray_look(0);
    screens[other] = &RunTab;
    now_tabs.entries[0] = first;
    // Each of these three calls would show if it took effect: the mode would become 2 or 3, and
    // the other buttons would turn blue.
    tray_stop();
    choose_batch("Order_Brackets");
    set_tray_buttons_for_run(0);
    // Both tables are restored inside the loop, since the next pass needs the tray screen first
    // again for its choice and run to act.
    now_tabs.entries[0] = slot;
    screens[other] = nullptr;
    EXPECT_EQ(tray_start_mode[0], 1);
    EXPECT_EQ(tray_look(0).caption, start.caption);
    EXPECT_EQ(tray_look(0).colour, clYellow);
    EXPECT_EQ(tray_look(1).colour, clInactiveBorder);
  }
}

TEST_F(TrayButtons, WithTheTraceOffThePressesActAndWriteNothing) {
  ongo_trace_on = 0;
  // Start, Home, Start: the mode goes 3 to 1, stays there for Home, then goes to 2, which proves
  // that the presses acted although nothing was written.
  press_tray(0);
  press_tray(1);
  press_tray(0);
  ongo_trace_on = -1;
  EXPECT_TRUE(trace_texts().empty());
  EXPECT_EQ(tray_start_mode[0], 2);
}

}  // namespace
