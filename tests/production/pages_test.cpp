// The History tab and the pallet debug page as the operator sees them: the
// tab's buttons move the statistics window, the graph and the table show
// the day files; the debug page lists the simulated controller's variables
// and saves them as numbered information files.
#include "app/pallet_design/history_tab.h"
#include "app/pallet_design/pall_debug_page.h"
#include "app/pallet_design/production_stats.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/front.h"
#include "app/shell/printing.h"
#include "tests/file_size_limit.h"
#include "tests/production/production_support.h"
#include "tests/robot_link/link_fixture.h"

using namespace production_test;

namespace {

// Adds a main window to the cell, for tests that look at pages. The tests drive the pages through
// their event handlers and then read the controls, so no mouse or keyboard input is involved.
class Pages : public Cell {
 protected:
  void SetUp() override {
    ensure_application();
    // The form is built once per process and kept for later tests. The result of new is not
    // stored, because the constructor itself sets the global front that the next lines use.
    if (!front) {
      new Tfront(nullptr);
      front->SetBounds(0, 0, 1280, 900);
      front->Visible = true;
    }
    Cell::SetUp();
  }
};

class HistoryTab : public Pages {
 protected:
  // The Cell base makes only the work folder, so the production folder is made here before the day
  // files go in. Day 46005 is 14 December 2025 and 46006 the day after, which gives the Forward
  // button something to find.
  void SetUp() override {
    Pages::SetUp();
    set_field(&Plint_Setup_Application, "Show_History:", "History");
    mkdir(production_folder_path().c_str(), 0755);
    write_text(day_file(46005), fixture("shift.DAY"));
    write_text(day_file(46006), "[46006.400000,1][P1,C1][46006.40000,46006.40000,50,2][0,0,1,0,0,0,0,0,0,0]\n");
    build_history_tab();
    ASSERT_NE(history_chart(), nullptr);
    ASSERT_NE(history_tree(), nullptr);
    ASSERT_NE(history_window_label(), nullptr);
    stats_subdivide = 0;
  }
  // The subdivision switch is a global that the "subtime" button flips, so it is put back to 0 for
  // whichever test runs next.
  void TearDown() override {
    stats_subdivide = 0;
    Pages::TearDown();
  }
  static std::string label() { return to_text(history_window_label()->Caption); }
  // Hands the button's name straight to the tab's event handler, so the window has moved and the
  // label can be read as soon as this returns.
  static void press(const char* name) { history_tab_event(name, 0x80, nullptr); }
};

// Walks one sequence of presses in which each step starts from the window the last one left, so
// the order of the presses matters.
TEST_F(HistoryTab, ButtonsMoveTheWindowAndShowTheTable) {
  clock_now = local_moment(2025, 12, 14, 10, 30);
  press("Day");
  EXPECT_EQ(label(), "14/12/2025 - 00:00  <>  23:59");
  TcxTreeList* tree = history_tree();
  ASSERT_EQ(tree->NodeCount(), 3) << "one window row, two records";
  EXPECT_EQ(to_text(tree->NodeText(1, 0)), std::string("P1"));
  EXPECT_EQ(to_text(tree->NodeText(1, 1)), std::string("360"));
  // 360 boxes at 1.00 a minute means the rate is taken over 6 hours. Over the whole 24-hour window
  // it would be 0.25.
  EXPECT_EQ(to_text(tree->NodeText(1, 3)), std::string(" 1.00"));
  // 5 boxes in 300 minutes are 0.0167 a minute, shown rounded as 0.02.
  EXPECT_EQ(to_text(tree->NodeText(2, 3)), std::string(" 0.02")) << "5 boxes from 07:00 to 12:00";
  EXPECT_EQ(tree->BandCount(), 2);
  EXPECT_EQ(tree->Columns(2)->BandIndex, 1);
  EXPECT_GT(history_chart()->ItemCount(), 0);

  press("Forward");
  EXPECT_EQ(label(), "15/12/2025 - 00:00  <>  23:59");
  EXPECT_EQ(to_text(tree->NodeText(1, 2)), std::string("2"));
  press("subtime");
  // The single record of 15 December stays while the rows of the window change: 3 + 1 nodes when
  // divided, 1 + 1 when not.
  EXPECT_EQ(tree->NodeCount(), 4) << "three 8-hour rows";
  press("subtime");
  EXPECT_EQ(tree->NodeCount(), 2) << "back to one row";
  // Returns to 14 December, undoing the Forward above, before the week is chosen. That day is a
  // Sunday, the first day of the week as counted here, so the week runs to Saturday the 20th.
  press("Back");
  press("Week");
  EXPECT_EQ(label(), "14/12/2025 - 00:00  <-> 20/12/2025 - 23:59");
  press("Hour");
  // The hour window ends at the clock's 10:30 and does not start on a full hour. Back and Forward
  // then shift it by exactly one hour.
  EXPECT_EQ(label(), "14/12/2025 - 09:30  <>  10:30");
  press("Back");
  EXPECT_EQ(label(), "14/12/2025 - 08:30  <>  09:30");
  press("Forward");
  EXPECT_EQ(label(), "14/12/2025 - 09:30  <>  10:30");
}

// Steps over a year's end and between months of unequal length, where adding or taking a fixed
// number of days would miss the first of the month.
TEST_F(HistoryTab, BackFromJanuaryShowsDecember) {
  clock_now = local_moment(2026, 1, 20, 9, 0);
  press("Month");
  EXPECT_EQ(label(), "01/01/2026 - 00:00  <-> 31/01/2026 - 23:59");
  press("Back");
  EXPECT_EQ(label(), "01/12/2025 - 00:00  <-> 31/12/2025 - 23:59");
  // The month covers both day files but still shows two records: the P1 of the second file is
  // added to one already there instead of getting a row of its own.
  EXPECT_EQ(history_tree()->NodeCount(), 3) << "the month's two records";
  press("Forward");
  press("Forward");
  EXPECT_EQ(label(), "01/02/2026 - 00:00  <-> 28/02/2026 - 23:59");
}

// Saves a picture of each view for a person to look at. The test itself checks only that the
// picture files exist, not what they show.
TEST_F(HistoryTab, PicturesOfTheGraphAndTable) {
  clock_now = local_moment(2025, 12, 14, 10, 30);
  // Set before the press, because the press is what reads the day files and lays out the rows.
  stats_subdivide = 1;
  press("Day");
  TTabSheet* page = history_tab_page();
  ASSERT_NE(page, nullptr);
  front->Atabs->ActivePageIndex = page->PageIndex();
  // The tab's page control is the engine's page control 2.
  TPageControl* pages = page_controls[2];
  ASSERT_NE(pages, nullptr);
  pages->ActivePageIndex = 0;
  // Lets the event loop run so that the newly chosen page is painted before the grab.
  run_for(200);
  const std::string graph = save_grab(front->widget(), "history_tab_graph");
  pages->ActivePageIndex = 1;
  run_for(200);
  const std::string table = save_grab(front->widget(), "history_tab_table");
  EXPECT_TRUE(path_exists(graph));
  EXPECT_TRUE(path_exists(table));
}

// Puts the debug page on a simulated controller reached over a real link, so the values a test
// writes are read back by the page through the same driver table.
class DebugPage : public Pages {
 protected:
  void SetUp() override {
    Pages::SetUp();
    link.preset("JOB PALLJOB\nLINE 17\n");
    ASSERT_TRUE(link.start());
    ASSERT_EQ(link.connect(), 0);
    robot_driver_table = link.table;
    num_robot_items = 1;
    str_set(robot_items[0].Name, "R1", sizeof robot_items[0].Name);
    str_set(robot_items[0].param_slots[ROBOT_FIELD_SIMULATE].value, "", SLOT_VALUE_SIZE);
    // Only robot 0 counts as connected. A line given to another robot therefore makes the page's
    // reads fail.
    for (int r = 0; r < MAX_ROBOTS; r++) robot_connected[r] = r == 0;
    lines.resize(2);
    // The base is added to a line's variable numbers: D040 and D041 of the first line become D060
    // and D061 for the second, and B045 becomes B065.
    lines[1].base = 20;  // slot 1 of robot 0
    set_field(&Plint_Setup_Application, "Installation:", "Plant A");
    set_field(&Plint_Setup_Application, "Backup_Drive:", "");
    // The screen is registered once per process. It and its panels are static because they must
    // outlive the fixture of the test that registered them.
    if (!screen_built) {
      panels[0].definition = &pall_debug_panel;
      panels[0].flags = 0x40008;
      ASSERT_GE(add_screen(&screen), 0);
      screen_built = true;
    }
    take_pall_debug_panel(&panels[0]);
    ASSERT_NE(pall_debug_memo(), nullptr);
    show_pall_debug_page();
    // The save counter is a global, so it is reset to make file numbers depend on the test's own
    // files and not on earlier saves.
    times_saved = 0;
    saved_message_seconds = 0;
  }
  void TearDown() override {
    // The link is a member and goes away after this method, so the copy of its table is emptied
    // first and cannot be used once the link is gone.
    robot_driver_table = sPass_To_Dll{};
    Pages::TearDown();
  }
  void write_d(int n, int v) { ASSERT_EQ(robot_write_d(&robot_driver_table, 0, n, v), 0); }
  void write_b(int n, int v) { ASSERT_EQ(robot_write_b(&robot_driver_table, 0, n, v), 0); }
  static std::vector<std::string> memo_lines() {
    std::vector<std::string> out;
    TStrings* l = pall_debug_memo()->Lines;
    for (int i = 0; i < l->Count(); i++) out.push_back(to_text(l->Strings(i)));
    return out;
  }
  // Compares whole lines, so trailing blanks count: the robot speed line ends in a space because
  // it has no bracketed meaning.
  static bool listed(const std::string& line) {
    for (const std::string& l : memo_lines())
      if (l == line) return true;
    return false;
  }
  static inline sScreen_Panel panels[10] = {};
  static inline sScreen screen = {"PallDebug", panels, 1, 0, nullptr, "", nullptr};
  static inline bool screen_built = false;
  link_test::Link link{link_test::Transport::udp};
};

// Writes a value for each kind of entry and expects it with its number, its name and, where it has
// one, its meaning in brackets.
TEST_F(DebugPage, ListsTheRobotAndItsLines) {
  write_d(6, 75);
  write_d(7, 40);
  write_d(40, 1);
  write_d(41, 3);
  write_d(60, 0);
  write_d(61, 5);
  write_b(45, 0);
  // B065 holds the number of the input that tells whether the second line's pallet is in place.
  // With 12 there, the page reads input 12, which is switched on below. The first line's 0 means
  // no input is used.
  write_b(65, 12);
  unsigned short on = 1;
  ASSERT_EQ(robot_write_io(&robot_driver_table, 0, robot_io_address(0, 12), 1, &on), 0);
  pall_debug_page_event("bt_db_update:", GUI_BUTTON, nullptr);
  const std::vector<std::string> l = memo_lines();
  ASSERT_GT(l.size(), 10u);
  EXPECT_EQ(l[1], "PD_Title Plant A");
  EXPECT_TRUE(listed("PD_Current_Job = PALLJOB"));
  EXPECT_TRUE(listed("PD_Current_Job_Line = 17"));
  EXPECT_TRUE(listed("D006 PD_Pall_D_Active = 75 [PD_Palletising]"));
  EXPECT_TRUE(listed("D007 PD_Robot_Speed = 40 "));
  EXPECT_TRUE(listed("D040 PD_Line_Active = 1 [PD_ON]"));
  EXPECT_TRUE(listed("D041 PD_Line_To_Do = 3 [PD_Line_Unknown_Activity]"));
  EXPECT_TRUE(listed("D060 PD_Line_Active = 0 [PD_OFF]"));
  EXPECT_TRUE(listed("D061 PD_Line_To_Do = 5 [PD_Line_To_Wait_Pallet_Expulsion]"));
  EXPECT_TRUE(listed("B045 PD_Pallet_Inplace = 0 [PD_input_not_in_use]"));
  EXPECT_TRUE(listed("#IN 012 PD_Pallet_Inplace = 1 [PD_IO_ON]"));
  EXPECT_TRUE(listed("        0000000000"));
  // Inputs are shown ten to a row and counted from 1, so the second row holds 11 to 20 and input
  // 12 is its second digit.
  EXPECT_TRUE(listed("        0100000000")) << "general input 12 in the second block";

  write_d(6, 74);
  fill_pall_debug_page();
  EXPECT_TRUE(listed("D006 PD_Pall_D_Active = 74 [PD_Not_Palletising]"));
  save_grab(front->widget(), "pall_debug_page");
}

// The second line belongs to the connected robot and could be read, yet it must not appear: the
// first failed read ends the whole listing, and the error is its last line.
TEST_F(DebugPage, AFailedReadEndsTheListing) {
  lines[0].robot = 3;  // no link to that robot
  fill_pall_debug_page();
  const std::vector<std::string> l = memo_lines();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), "PD_Bad_Com");
  EXPECT_TRUE(listed("Line 1"));
  EXPECT_FALSE(listed("Line 2")) << "nothing is read after the failure";
}

TEST_F(DebugPage, SavesNumberedInformationFiles) {
  // Of the two entries the 7 is the one used. Three saves get the numbers 7, 8 and 9, and the file
  // is then rewritten with a single entry, 10, for the next save.
  write_text(work + "/times_saved_etc_file.txt", "[times_saved:3]\n[times_saved:7]\n");
  fill_pall_debug_page();
  for (int i = 0; i < 3; i++) pall_debug_page_event("bt_db_save_to_file:", GUI_BUTTON, nullptr);
  const std::string date = date_text(now_date_time());
  const std::string third = work + "/c/Information [9] " + date + ".txt";
  ASSERT_TRUE(path_exists(third)) << third;
  std::string expected;
  for (const std::string& l : memo_lines()) expected += l + "\n";
  EXPECT_EQ(read_text(third), expected);
  EXPECT_EQ(read_text(work + "/times_saved_etc_file.txt"), "[times_saved:10]\n");
  EXPECT_EQ(information_folder(), work + "/c") << "an empty drive is c";
  set_field(&Plint_Setup_Application, "Backup_Drive:", "/var/info");
  EXPECT_EQ(information_folder(), std::string("/var/info"));
}

// A save the disk cannot hold is told as not saved on the message line, and
// leaves no part of the page as the file.
TEST_F(DebugPage, ASaveThatCannotBeWrittenWholeIsToldNotSaved) {
  fill_pall_debug_page();
  ASSERT_GT(memo_lines().size(), 2u);
  const std::string first = work + "/c/Information [0] " + date_text(now_date_time()) + ".txt";
  // The limit of 8 bytes is far below the length of the page, so the write breaks off partway. The
  // number is 0 because the counter was reset and the new work folder has no counter file.
  ASSERT_TRUE(with_file_size_limit(8, [] { pall_debug_page_event("bt_db_save_to_file:", GUI_BUTTON, nullptr); }));
  EXPECT_EQ(to_text(front->msg1->Caption.get()), "Could NOT Save to File " + first);
  EXPECT_FALSE(path_exists(first));
}

TEST_F(DebugPage, RecordMenuWritesTestRecords) {
  set_history(HISTORY_COLLECT_SIGNALS, "Yes");
  // The fixture's set-up cut the lines to two. The third one added here is a default line with
  // empty names.
  lines.resize(3);
  EXPECT_EQ(record_test_production(), 0);
  const std::string file = read_text(day_file(46005));
  // Searching backwards from position 0 succeeds only if the file starts with this text. The time
  // is the cell's clock, noon on day 46005, hence the .5.
  EXPECT_EQ(file.rfind("[46005.500000,3][Pattern 0,Cat 0]", 0), 0u) << file;
  EXPECT_NE(file.find("[46005.50000,46005.50000,2,0][1,1,1,"), std::string::npos) << "line 1 twice";
}

}  // namespace
