// The palletising module's start from application fixtures: the line-to-
// robot slots, the line-to-area tables, the engineering menu by
// "Use_Vision:", the choice rows, the button tables, lines refused for an
// unknown robot or a full robot, and the early returns that leave neither a
// page nor the robot watchdog.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/palletising/front_registry.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_monitor.h"
#include "shared/chat_viewer.h"
#include "shared/watchdog.h"
#include "tests/palletising/pall_cell.h"

namespace {

namespace fs = std::filesystem;
using pall_test::Cell;
using pall_test::table;

// Column order for the "Areas:" rows, so each row needs five cells. The cases leave Work_Area
// empty and name a robot in one of the three robot columns.
const std::vector<std::string> area_columns{"Area_Title.", "Work_Area.", "Robot1.", "Robot2.", "Robot3."};

// Compares addresses, not names or the active flag, so the dog counts as registered even before
// its first tick.
bool robot_watchdog_registered() {
  for (sDog* d : active_dogs)
    if (d == &robot_monitor_dog) return true;
  return false;
}

// Whether any trace (the program's or the library's) holds the text.
bool seen(const std::string& text) {
  // Traces arrive in two places, the store's list and the library's line buffer, and a message may
  // be in either. Matching by substring lets a case give just the telling part of a message.
  for (const std::string& t : store_test::traces)
    if (t.find(text) != std::string::npos) return true;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
    if (std::string(static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text).find(text) !=
        std::string::npos)
      return true;
  return false;
}

// Writes the cell, lets the case spoil its files, loads and starts it.
// A main window that holds the pages of a start before is replaced: those
// pages share their row definitions with the new start's, whose button counts
// it sets again.
void start(const Cell& cell, const std::function<void(const fs::path&)>& spoil = nullptr) {
  renew_main_window();
  const fs::path root = cell.write();
  // The files are spoiled after they are written and before the stores load them, so the start
  // meets the damage as it would on disk.
  if (spoil) spoil(root);
  pall_test::load_cell_stores(root);
  pall_test::clear_traces();
  // The dogs are initialised before the module starts, because that start is what registers the
  // robot watchdog the cases look for.
  dog_init(0);
  num_robot_items = 0;
  // The order of the names fixes the robot numbers: A is copied first and becomes 0, B becomes 1.
  // A robot missing from the store is passed over without leaving a hole, so B would become 0 if A
  // were absent.
  for (const char* name : {"A", "B"})
    if (sUser* robot = get_item_by_name(GRP_ROBOTS, name))
      std::memcpy(static_cast<void*>(&robot_items[num_robot_items++]), robot, sizeof(sUser));
  init_durovazod_module();
}

// Relative path; a case joins it to the root it is given to reach the item files of the cell's
// application.
const fs::path app_folder = fs::path("APP_DATA") / "Applications" / "Cell";

TEST(PallStart, TwoLinesOfOneRobotTakeSlotsZeroAndOne) {
  Cell cell;
  cell.line_robots = {"A", "B", "A"};
  // The robot monitor's cases see blocks of 20 without this row, so a distance of 30 shows that
  // the setting is read.
  cell.pall_app = {"Robot_Vars_Per_Line: 30"};
  start(cell);
  ASSERT_TRUE(robot_watchdog_registered());
  EXPECT_EQ(get_line_robot(0), 0);
  EXPECT_EQ(get_line_robot(1), 1);
  EXPECT_EQ(get_line_robot(2), 0);
  EXPECT_EQ(line_robot_slot[0], 0);
  EXPECT_EQ(line_robot_slot[1], 0);
  EXPECT_EQ(line_robot_slot[2], 1);
  EXPECT_EQ(robot_line_count[0], 2);
  EXPECT_EQ(robot_lines[0][1], 2);
  // Their robot variables lie one block apart.
  EXPECT_EQ(line_var_base(2) - line_var_base(0), 30);
}

TEST(PallStart, LinesOfAnUnknownOrAFullRobotAreRefusedWithTheirReason) {
  Cell cell;
  cell.line_robots = {"A", "Nobody", "A", "A", "A", "A", "A"};
  start(cell);
  EXPECT_EQ(line_robot_unknown[1], 1);
  EXPECT_EQ(line_robot_slot[1], -1) << "never run silently on robot 0";
  // The mark has to be negative, because 0 is a real base: that of a robot's first line.
  EXPECT_EQ(line_var_base(1), -1);
  EXPECT_EQ(robot_line_count[0], MAX_LINES_PER_ROBOT);
  EXPECT_EQ(line_robot_slot[6], -1) << "the sixth line of robot A";
  // A refused line must be missing from the robot's own list too, or the two tables would
  // disagree.
  for (int k = 0; k < MAX_LINES_PER_ROBOT; k++) EXPECT_NE(robot_lines[0][k], 6);
  bool unknown_told = false, full_told = false;
  for (const std::string& w : store_test::warnings) {
    unknown_told = unknown_told || (w.find("line 2") != std::string::npos && w.find("Nobody") != std::string::npos);
    full_told = full_told || w.find("line 7") != std::string::npos;
  }
  EXPECT_TRUE(unknown_told);
  EXPECT_TRUE(full_told);
}

TEST(PallStart, ALineLandsInTheLastAreaRowThatNamesItsRobot) {
  Cell cell;
  cell.line_robots = {"A", "B", "A"};
  pall_test::add_lines(&cell.application, table("Areas:", area_columns,
                                                {{"North", "", "A", "", ""},
                                                 {"South", "", "B", "", ""},
                                                 {"East", "", "", "", "A"}}));
  start(cell);
  EXPECT_EQ(line_area[0], 2);
  EXPECT_EQ(line_area[1], 1);
  EXPECT_EQ(line_area[2], 2);
  EXPECT_EQ(area_line_count[0], 0);
  EXPECT_EQ(area_line_count[2], 2);
  EXPECT_EQ(area_lines[2][1], 2);
  EXPECT_EQ(line_area_index[2], 1);
  EXPECT_EQ(area_line_items[1][0], get_pall_line(1));
  for (int n = 0; n < 3; n++) EXPECT_EQ(line_present[n], 1) << n;
}

TEST(PallStart, AnAreaTableBeyondEightRowsIsRefused) {
  Cell cell;
  cell.line_robots = {"A"};
  std::vector<std::vector<std::string>> rows;
  for (int a = 0; a < 9; a++) rows.push_back({"Area" + std::to_string(a), "", a == 8 ? "A" : "B", "", ""});
  pall_test::add_lines(&cell.application, table("Areas:", area_columns, rows));
  start(cell);
  EXPECT_TRUE(seen("Areas Refused"));
  EXPECT_EQ(line_area[0], 0) << "the ninth row names robot A but lies beyond the tables";
}

// The setting is compared with its case: "Yes" gives 31 entries, while "yes" gives the same 24 as
// "No". The seven camera entries are the table's last, at 24 to 30.
TEST(PallStart, TheEngineeringMenuFollowsUseVisionExactly) {
  struct Case {
    const char* use_vision;
    int entries;
  } cases[] = {{"Yes", 31}, {"yes", 24}, {"No", 24}, {"", 24}};
  for (const Case& c : cases) {
    Cell cell;
    // The empty case writes no row at all, so it covers a set-up without the setting.
    if (c.use_vision[0]) cell.application.push_back(std::string("Use_Vision: ") + c.use_vision);
    start(cell);
    // The menu points at the same table in each case and just its count changes. That is why
    // entries from 24 on can still be checked below, after a last case that counted 24.
    EXPECT_EQ(mlist_menu, pall_layered_menu) << c.use_vision;
    EXPECT_EQ(num_in_mlist_menu, c.entries) << c.use_vision;
  }
  EXPECT_STREQ(pall_layered_menu[0].caption, "Durovazod Related");
  EXPECT_EQ(pall_layered_menu[1].group, GRP_ONE_PALL_APP);
  EXPECT_STREQ(pall_layered_menu[24].caption, "Measurements via Camera");
  EXPECT_EQ(pall_layered_menu[27].group, store_group_named("List_of_Mesurement_Faces"));
  // The number is checked before it is used to look up the group, since a negative one would name
  // no group.
  ASSERT_GE(pall_layered_menu[30].group, 0);
  EXPECT_STREQ(store_group(pall_layered_menu[30].group)->name, "Anchor");
}

// Rows that are offered are numbered without gaps and the others hold -1. Here base, product and
// source take 0, 1 and 2. The product row appears without any setting of its own, and "On" and
// "TRUE" both switch a row on.
TEST(PallStart, ChoiceRowsTakeTheNextPositionInTheirOrder) {
  Cell cell;
  cell.pall_app = {"Ask_Base: On", "Ask_Source_Conveyor: TRUE", "Ask_Op_Camera: no"};
  start(cell);
  EXPECT_EQ(line_choice_rows.base, 0);
  EXPECT_EQ(line_choice_rows.program, -1);
  EXPECT_EQ(line_choice_rows.product, 1);
  EXPECT_EQ(line_choice_rows.source, 2);
  EXPECT_EQ(line_choice_rows.barcode, -1);
  EXPECT_EQ(line_choice_rows.camera, -1);
  EXPECT_EQ(line_choice_rows.count, 3);

  // The program row comes from a number of programs and the barcode row from a table with an
  // entry. They slip in at 1 and 3, which moves product to 2 and camera to 4.
  Cell all;
  all.pall_app = {"Ask_Base: yes", "Download_Programs_Per_Line: 2", "Ask_Op_Camera: On"};
  pall_test::add_lines(&all.application, table("Source_Barcode:", {"Title.", "Code."}, {{"In 1", "11"}}));
  start(all);
  EXPECT_EQ(line_choice_rows.program, 1);
  EXPECT_EQ(line_choice_rows.product, 2);
  EXPECT_EQ(line_choice_rows.barcode, 3);
  EXPECT_EQ(line_choice_rows.camera, 4);
  EXPECT_EQ(line_choice_rows.count, 5);
}

// The row "Blank" has a caption but no function. Its entry stays empty, caption included, yet it
// keeps its place: the count is 3 and "More" still points at row 2.
TEST(PallStart, ButtonTablesPointAtTheirRowsAndRowsWithoutAFunctionStayEmpty) {
  const std::vector<std::string> columns{"Caption.", "Function.", "Warn_Dir.", "Variable.", "Robot_Variable_Type.",
                                         "Robot_Variable_Num."};
  Cell cell;
  cell.graphics = {"Buttons_On_A_Line: 2", "Pall_App_Lines_Of_Buttons: 1"};
  pall_test::add_lines(&cell.graphics, table("Function_Buttons:", columns,
                                            {{"Init", "Button INIT+ON+OFF", "", "", "", ""},
                                             {"Blank", "", "", "", "", ""},
                                             {"More", "++", "", "", "", ""}}));
  pall_test::add_lines(&cell.graphics,
                       table("Robot_Buttons:", columns, {{"Home", "Home 1", "", "", "", ""}}));
  pall_test::add_lines(&cell.graphics, table("Checks:", {"Caption.", "Robot_Variable_Type.", "Robot_Variable_Num.",
                                                        "Variable."},
                                            {{"Glue", "B", "5", "Chk_Glue"}}));
  start(cell);
  ASSERT_EQ(pall_function_button_count, 3);
  EXPECT_STREQ(pall_function_buttons[0].function, "Button INIT+ON+OFF");
  EXPECT_STREQ(pall_function_buttons[0].caption, "Init");
  EXPECT_EQ(pall_function_buttons[0].kind, BUTTON_KIND_FUNCTION);
  EXPECT_EQ(pall_function_buttons[1].function, nullptr);
  EXPECT_EQ(pall_function_buttons[1].caption, nullptr);
  EXPECT_EQ(pall_function_buttons[1].kind, 0);
  EXPECT_EQ(pall_function_buttons[2].row, 2);
  ASSERT_EQ(pall_robot_button_count, 1);
  EXPECT_EQ(pall_robot_buttons[0].kind, BUTTON_KIND_ROBOT);
  ASSERT_EQ(pall_check_entry_count, 1);
  EXPECT_STREQ(pall_check_entries[0].caption, "Glue");
  // The checks table has no function column, so the caption serves as the function as well.
  EXPECT_STREQ(pall_check_entries[0].function, "Glue");
}

TEST(PallStart, EachEarlyReturnLeavesNoPageAndNoRobotWatchdog) {
  const std::vector<std::string> one_button =
      table("Function_Buttons:", {"Caption.", "Function."}, {{"Init", "Button INIT+ON+OFF"}});
  struct Case {
    const char* told;
    std::vector<std::string> graphics;
    const char* remove;  // an item file removed from the application's folder
  };
  std::vector<Case> cases = {
      {"FAIL ZAPP", {}, "One_Pall_Apps/App.txt"},
      {"GRAPH FAIL ???", {}, "One_Pall_Graphics/G.txt"},
      {"Number of Buttons <1", {"Buttons_On_A_Line: 2", "Pall_App_Lines_Of_Buttons: 1"}, nullptr},
      {"Number of Buttons On Line <1", {"Buttons_On_A_Line: 0", "Pall_App_Lines_Of_Buttons: 1"}, nullptr},
      {"Number of Buttons Lines <1", {"Buttons_On_A_Line: 2"}, nullptr},
  };
  // The last two cases need a button, or the start would stop at "Number of Buttons <1" before it
  // reached the check they are meant for.
  for (size_t k = 3; k < cases.size(); k++) pall_test::add_lines(&cases[k].graphics, one_button);
  for (const Case& c : cases) {
    Cell cell;
    // The cell's default buttons are off, so the graphics rows of the case decide which count
    // falls short.
    cell.default_buttons = false;
    cell.graphics = c.graphics;
    start(cell, [&](const fs::path& root) {
      if (c.remove) fs::remove(root / app_folder / c.remove);
    });
    EXPECT_TRUE(seen(c.told)) << c.told;
    EXPECT_FALSE(robot_watchdog_registered()) << c.told;
    EXPECT_EQ(front_screen_count, 0) << c.told;
    EXPECT_EQ(line_column(0), nullptr) << c.told;
  }
}

// The block is neither replaced nor cleared by a new start: the 7 written here is still there.
// Counters can thus pass from one case to the next, and a test that needs zeros has to clear the
// block itself.
TEST(PallStart, ASecondStartKeepsTheWorkBlockAndItsContents) {
  Cell cell;
  start(cell);
  ASSERT_NE(pall_work, nullptr);
  sPall_Work* block = pall_work;
  pall_work->lines[0].pallets_done = 7;
  start(cell);
  EXPECT_EQ(pall_work, block);
  EXPECT_EQ(pall_work->lines[0].pallets_done, 7);
}

}  // namespace
