// The palletising groups on a small store: a line's robot and its place
// among the robot's lines, the line's pattern and product, the names of the
// programmed frames' roles, and the yes/no option lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/cell/app_setup.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_cell_items.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "tests/app_setup/app_setup_support.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace app_setup_test;
using store_test::warnings;

// A cell whose application has the lines named, each line item naming its
// robot; robots A and B are the application's robots 0 and 1.
fs::path cell_with_lines(const std::vector<std::string>& line_robots,
                         const std::string& products = "No") {
  // Writes the files and returns the root without loading, so a test can still delete or replace a
  // file before it calls load_stores.
  const fs::path root = fresh_installation();
  write_item(root, "Setups", "Default", "3.3484", {"Application: Cell"});
  write_item(root, "Applications", "Cell", "3.3484",
             {"Type_App: Durovazod", "Use_Products_Selection: " + products});
  const std::string app = "Applications/Cell/";
  write_item(root, app + "Robots", "A", "3.3484", {});
  write_item(root, app + "Robots", "B", "3.3484", {});
  // The count has to match the "Line[n]:" entries that follow, since it is written ahead of them.
  std::vector<std::string> lines = {"Graphics: G", "Lines: " + std::to_string(line_robots.size())};
  for (size_t n = 0; n < line_robots.size(); n++) {
    const std::string name = "L" + std::to_string(n);
    lines.push_back("Line[" + std::to_string(n + 1) + "]: " + name);
    write_item(root, app + "One_Pall_Lines", name, "3.3484", {"Robot: " + line_robots[n]});
  }
  write_item(root, app + "One_Pall_Apps", "App", "3.3484", lines);
  write_item(root, app + "One_Pall_Graphics", "G", "3.3484", {});
  // No line names this pattern or the product below; the tests that need them put the names into
  // pall_line_dogs themselves.
  write_item(root, app + "Pallettes", "P1", "3.3484", {});
  write_item(root, app + "Products", "Prod1", "3.3484", {"Title: Boxes"});
  return root;
}

// Stands in for the application set-up, which would fill the robot table: A is copied first and
// becomes robot 0, B robot 1. It needs the stores loaded, and resets the count so that a later
// test does not append to the robots of an earlier one. It returns void because the ASSERT macros
// leave the function with a plain return.
void start_module() {
  num_robot_items = 0;
  for (const char* name : {"A", "B"}) {
    sUser* robot = get_item_by_name(GRP_ROBOTS, name);
    ASSERT_NE(robot, nullptr) << name;
    std::memcpy(static_cast<void*>(&robot_items[num_robot_items++]), robot, sizeof(sUser));
  }
  init_durovazod_module();
  ASSERT_STREQ(pall_app_item.Name, "App");
  ASSERT_STREQ(pall_graphics_item.Name, "G");
}

TEST(PallLines, LinesOfTwoRobotsTakeSlotsInLineOrder) {
  load_stores(cell_with_lines({"A", "B", "A", "B", "Nobody"}));
  start_module();
  ASSERT_NE(pall_work, nullptr);
  struct Case {
    int line, robot, slot;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(get_line_robot(c.line), c.robot) << c.line;
    EXPECT_EQ(line_robot_slot[c.line], c.slot) << c.line;
  }
  // The line of an unknown robot takes no slot of robot 0: its frames and
  // job would land in robot 0's first free block.
  EXPECT_EQ(line_robot_unknown[4], 1);
  // Still two, so the line of the unknown robot was not counted for robot 0, although
  // get_line_robot answers 0 for it.
  EXPECT_EQ(robot_line_count[0], 2);
  EXPECT_NE(robot_lines[0][2], 4);
  EXPECT_EQ(robot_lines[1][1], 3);
  EXPECT_STREQ(get_pall_line(3)->Name, "L3");
  EXPECT_EQ(get_pall_line(5), nullptr);
  EXPECT_EQ(get_pall_line(-1), nullptr);
  // A line that does not exist also answers robot 0. The number alone therefore does not prove
  // that a robot was found; the slot and line_robot_unknown tell the cases apart.
  EXPECT_EQ(get_line_robot(7), 0);
  EXPECT_TRUE(warnings.empty());
}

TEST(PallLines, ASixthLineOnOneRobotIsRefusedOnce) {
  load_stores(cell_with_lines({"B", "B", "B", "B", "B", "B", "A"}));
  start_module();
  EXPECT_EQ(get_line_robot(5), 1);
  EXPECT_EQ(line_robot_slot[4], 4);
  EXPECT_EQ(line_robot_slot[5], -1) << "no slot: its variables would be another line's";
  EXPECT_EQ(robot_line_count[1], 5);
  EXPECT_EQ(line_robot_slot[6], 0);
  // Asks for a robot once more after the refusal; the warning must not be given a second time.
  get_line_robot(0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Palletising Line Refused|line 6: robot B serves 5 lines already");
}

TEST(PallLines, AModuleWithoutApplicationOrGraphicsStopsEarly) {
  const fs::path root = cell_with_lines({"A"});
  // Removed before the load, so the application still names graphics G but the store has no such
  // item.
  fs::remove(root / "APP_DATA/Applications/Cell/One_Pall_Graphics/G.txt");
  load_stores(root);
  // The global copy outlives a test. Without clearing it, a G copied by an earlier test would
  // still be there and hide that nothing was copied now.
  std::memset(static_cast<void*>(&pall_graphics_item), 0, sizeof(sUser));
  init_durovazod_module();
  EXPECT_STREQ(pall_app_item.Name, "App");
  EXPECT_STREQ(pall_graphics_item.Name, "");
  EXPECT_TRUE(store_test::traced("GRAPH FAIL ???"));
  sPall_Work* block = pall_work;
  ASSERT_NE(block, nullptr);
  // A mark in the block: the second start has to keep both the address and the contents, so work
  // already counted for a line is not lost.
  block->lines[3].pallets_done = 7;
  init_durovazod_module();
  EXPECT_EQ(pall_work, block) << "a second start keeps the block";
  EXPECT_EQ(pall_work->lines[3].pallets_done, 7);
}

// Traces one line through three states: no copy, a matching copy, and a copy older than the stored
// pattern. get_line_pallette changes its answer with them, while get_line_pallette_item gives the
// stored item even when a matching copy exists.
TEST(PallLines, PatternIsTheAdjustedCopyOnlyWhileNameAndDateMatch) {
  load_stores(cell_with_lines({"A"}));
  str_set(pall_line_dogs[0].pattern_name, "P1", 900);
  sUser* stored = get_item_by_name(GRP_PALLETTE, "P1");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(get_line_pallette(0), stored) << "no copy yet";
  // The byte copy takes the name and the file date along, so both match and the copy becomes the
  // answer.
  std::memcpy(static_cast<void*>(&pall_line_copies[0]), stored, sizeof(sUser));
  EXPECT_EQ(get_line_pallette(0), &pall_line_copies[0]);
  EXPECT_EQ(get_line_pallette_item(0), stored);
  // The pattern was saved after its adjustment: the file date moved on.
  str_set(stored->file_date, "1/1/30  0:00", ITEM_TEXT_SIZE);
  EXPECT_EQ(get_line_pallette(0), stored);
  str_set(pall_line_dogs[1].pattern_name, "None", 900);
  EXPECT_EQ(get_line_pallette(1), nullptr);
  EXPECT_EQ(get_line_pallette(30), nullptr);
}

// The option is compared with its letter case: "yes" selects nothing, just as "No" does. The
// product's name is set in each pass, so a null answer comes from the option and not from a
// missing name.
TEST(PallLines, ProductOnlyWhileTheApplicationSelectsByProducts) {
  for (const char* selection : {"No", "yes", "Yes"}) {
    load_stores(cell_with_lines({"A"}, selection));
    str_set(pall_line_dogs[0].product_name, "Prod1", 900);
    sUser* product = get_line_product(0);
    if (std::string(selection) == "Yes") {
      ASSERT_NE(product, nullptr);
      EXPECT_STREQ(product->Name, "Prod1");
    } else {
      EXPECT_EQ(product, nullptr) << selection;
    }
  }
}

// The number, its comma and the blanks or tabs after it are dropped. The search for the comma
// covers 20 characters, and without one the text goes on from there: 24 digits leave their last
// four, and a short word leaves nothing.
TEST(PallGroups, SkipNumberPrefix) {
  struct Case {
    const char* text;
    const char* rest;
  } cases[] = {
      {"2, Product", "Product"},
      {"1,\t  Place", "Place"},
      {"Base", ""},  // no comma in a short text: nothing is left
      {"", ""},
      {"123456789012345678901234, x", "1234, x"},  // no comma in 20 characters
      {"1234567890123456789,x", "x"},              // the 20th character is the comma
  };
  for (const Case& c : cases) EXPECT_STREQ(skip_number_prefix(c.text), c.rest) << c.text;
}

TEST(PallGroups, FramesRowsAreNamedAndLinesTakeTheNames) {
  const fs::path root = cell_with_lines({"A"});
  // Replaces the App file that cell_with_lines wrote, so this has to come before the load.
  write_item(root, "Applications/Cell/One_Pall_Apps", "App", "3.3484",
             {"Graphics: G", "Lines: 1", "Line[1]: L0", "Frames: ",
              "----------------------------------------------------",
              "Frames; Name. Handling. Stage. Index. ",
              "----------------------------------------------------",
              " | 2, Product | 1, Place | 3 | ", " | 0, Base | 0, Lift | 2 | ",
              " | Base | Lift | 1 | ",
              "----------------------------------------------------"});
  // Four conveyors against three frames: the names go over by row number, and the fourth row,
  // without a partner, keeps "old".
  write_item(root, "Applications/Cell/One_Pall_Lines", "L0", "3.3484",
             {"Robot: A", "Conveyors: ", "----------------------------------------------------",
              "Conveyors; Name. Conveyor. ", "----------------------------------------------------",
              "old | C1 | ", "old | C2 | ", "old | C3 | ", "old | C4 | ",
              "----------------------------------------------------"});
  load_stores(root);
  sUser* app = get_item_by_name(GRP_ONE_PALL_APP, "App");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(One_Pall_App_Gui_FN("", GUI_TEACH, app), 0);
  s1P* frames = item_slot(app, PALL_APP_FIELD_FRAMES);
  ASSERT_EQ(num_in_buffer(&frames->blines), 3);
  // A name is handling, stage and index joined by underscores, without the number prefixes: "2,
  // Product", "1, Place" and 3 give Product_Place_3. The third row has no commas, so both texts
  // come out empty and "__1" is left.
  const char* names[] = {"Product_Place_3", "Base_Lift_2", "__1"};
  for (int r = 0; r < 3; r++)
    EXPECT_STREQ(bline_cell(static_cast<sBLine*>(position_in_buffer(&frames->blines, r)), 0),
                 names[r]);

  // The line takes its names from the module's copy of the application, so the copy is made after
  // the frames rows have been named.
  std::memcpy(static_cast<void*>(&pall_app_item), app, sizeof(sUser));
  repoint_item(&pall_app_item);
  sUser* line = get_item_by_name(GRP_ONE_PALL_LINE, "L0");
  ASSERT_NE(line, nullptr);
  One_Pall_Line_Gui_FN("", GUI_TEACH, line);
  s1P* conveyors = item_slot(line, PALL_LINE_FIELD_CONVEYORS);
  const char* expected[] = {"Product_Place_3", "Base_Lift_2", "__1", "old"};
  for (int r = 0; r < 4; r++) {
    const sBLine* row = static_cast<sBLine*>(position_in_buffer(&conveyors->blines, r));
    EXPECT_STREQ(bline_cell(row, 0), expected[r]) << r;
    EXPECT_STREQ(bline_cell(row, 1), ("C" + std::to_string(r + 1)).c_str());
  }
}

TEST(PallGroups, YesNoListsGoToTheFieldsOfGroupsThatHaveThem) {
  // The pallet base and history groups get their fields from their own
  // subsystems; here a stand-in of each.
  static sTitles base[8] = {};
  // Static, because the group table goes on pointing at these arrays after the test has returned.
  static sTitles history[4] = {};
  Any_Groups[GRP_PALL_BASE]->fields = base;
  Any_Groups[GRP_PALL_BASE]->field_count = 8;
  register_pall_groups();
  EXPECT_EQ(set_pall_yes_no_options(), Types_Yes_No);
  EXPECT_EQ(base[7].options, Types_Yes_No);
  EXPECT_EQ(base[6].options, nullptr);
  EXPECT_EQ(history[0].options, nullptr) << "no fields yet: nothing linked";
  Any_Groups[GRP_HISTORYS]->fields = history;
  // With fields in place, a second call links them; the function can therefore be called again
  // when a group gets its fields late.
  Any_Groups[GRP_HISTORYS]->field_count = 4;
  set_pall_yes_no_options();
  for (const sTitles& f : history) EXPECT_EQ(f.options, Types_Yes_No);

  struct Case {
    int group, field;
    bool yes_no;
  } cases[] = {{GRP_ONE_PALL_APP, 5, true},   {GRP_ONE_PALL_APP, 6, false},
               {GRP_ONE_PALL_APP, 10, true},  {GRP_ONE_PALL_APP, 11, false},
               {GRP_ONE_PALL_APP, 13, true},  {GRP_ONE_PALL_APP, 25, true},
               {GRP_ONE_PALL_APP, 26, false}, {GRP_ONE_PALL_APP, 32, true},
               {GRP_PALL_OPTIMISE, 6, true},  {GRP_PALL_OPTIMISE, 7, false},
               {GRP_ONE_PALL_GRAPHICS, 0, true}, {GRP_ONE_PALL_GRAPHICS, 1, false},
               {GRP_ONE_PALL_GRAPHICS, 2, true}};
  for (const Case& c : cases) {
    const sTitles& f = Any_Groups[c.group]->fields[c.field];
    // Compares in both directions, so a field that wrongly received the list fails as well as one
    // that lacks it.
    EXPECT_EQ(f.options == Types_Yes_No, c.yes_no) << c.group << " " << f.key;
    if (c.yes_no) {
      EXPECT_EQ(f.count, 2);
    }
  }
  EXPECT_STREQ(Any_Groups[GRP_ONE_PALL_APP]->fields[34].key, "Line:");
  EXPECT_EQ(Any_Groups[GRP_ONE_PALL_APP]->field_count, 35);
  EXPECT_EQ(Any_Groups[GRP_ONE_PALL_LINE]->field_count, 13);
}

TEST(PallGroups, CategoriesShowInTheMenuOnlyWithAHistory) {
  // Clears the application left by an earlier test, whose history setting would otherwise decide
  // the first answer.
  std::memset(static_cast<void*>(&Plint_Setup_Application), 0, sizeof(sUser));
  // To the menu query 1 means hidden and 0 shown; other codes answer 0 whether there is a history
  // or not.
  EXPECT_EQ(Pall_Cats_Gui_FN("", GUI_MENU_QUERY, nullptr), 1);
  EXPECT_EQ(Pall_Cats_Gui_FN("", GUI_LOADED, nullptr), 0);
  const fs::path root = cell_with_lines({"A"});
  // Overwrites the application with one that names a history; the load then brings it into the
  // set-up's application record, which the menu query goes by.
  write_item(root, "Applications", "Cell", "3.3484", {"Show_History: H"});
  load_stores(root);
  EXPECT_EQ(Pall_Cats_Gui_FN("", GUI_MENU_QUERY, nullptr), 0);
}

}  // namespace
