// Tools worked out from taught locations or the boxes they hold, their
// reference locations sent to the robot, and location lists read from and
// written to the robot's position variables, against the simulated
// controller over UDP; the load-position chart of the teach page.
#include <QMessageBox>
#include <cmath>
#include <cstring>

#include "app/cell/locations.h"
#include "app/cell/tools.h"
#include "app/robot/item_locations.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/service_hooks.h"
#include "app/store/location_teach.h"
#include "app/store/object_paths.h"
#include "shared/variables.h"
#include "tests/cell/cell_store.h"
#include "tests/vcl/offscreen_app.h"

using namespace cell_test;

namespace {

// The three table fields of a tool, left empty, for cases that need no boxes.
const std::string NO_TABLES = "Boxs_Calc: \nBoxs_Teaching: \nDemo_Pic: \n";

// Builds the field lines of a location. Empty arguments leave the field empty, which the tests use
// for "first robot", "no frame" and "no tool".
std::string location_lines(const std::string& robot, const std::string& frame, const std::string& tool,
                           const std::string& location) {
  return "Robot: " + robot + "\nLoc_Type: Default\nFrame: " + frame + "\nTool: " + tool +
         "\nPath: \nLocation: " + location + "\n";
}

const std::vector<std::string> BOX_CALC_COLS{"Point_Name.", "Base_x.", "Base_y.", "Base_z.", "Base_rx.",
                                             "Base_ry.",    "Base_rz.", "Boxs_x.", "Boxs_y.", "Boxs_z."};
// The list's columns in file order: robot, number of the position variable, location name, frame
// to update. The rows passed to list() follow this order.
const std::vector<std::string> LIST_COLS{"Robot:", "Loc_Num.", "Loc:", "Update_Frame:"};

// Counts matching trace lines, not occurrences within a line. The tests use it where a message
// must come exactly once or not at all.
int traces_with(const std::string& part) {
  int n = 0;
  for (const std::string& t : traces) n += t.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// Puts a simulated controller behind the global driver table, so the code under test talks to it
// as robot 0, named "R1". The tests also use link.table directly to set and read back position
// variables without going through that code.
class RobotCell : public CellStore {
 protected:
  void SetUp() override {
    CellStore::SetUp();
    // Message boxes and the chart are widgets, and Qt needs an application object before the first
    // widget is made.
    ensure_application();
    ASSERT_TRUE(link.start());
    link.table.report_results = 1;
    link.table.result_fn = [](int, int, int, const char*) {};
    ASSERT_EQ(link.connect(), 0);
    // Copied by value, so the report settings and the connection have to be in place before this
    // line; later changes to link.table would not reach the copy.
    robot_driver_table = link.table;
    robot_connected[0] = 1;
    str_set(Plint_Setup.param_slots[SETUP_FIELD_ONLINE].value, "On", SLOT_VALUE_SIZE);
    num_robot_items = 1;
    // The only robot of the cell, with its other fields empty. Names such as "Ghost" or "Stranger"
    // therefore match no robot, and the reach stays unset until the chart test fills it in.
    fillin_empty_obj(store_group(GRP_ROBOTS), GRP_ROBOTS, &robot_items[0], "R1");
  }
  void TearDown() override {
    // The driver table and robot state are globals that outlive the fixture, while link is a
    // member destroyed after TearDown. They are reset here so that nothing later calls into a link
    // that is gone.
    robot_driver_table = sPass_To_Dll{};
    robot_connected[0] = 0;
    num_robot_items = 0;
    Plint_Setup.param_slots[SETUP_FIELD_ONLINE].value[0] = 0;
  }
  // Position variable n as the controller holds it.
  sMatrix robot_p(int n) {
    sMatrix m{};
    EXPECT_EQ(link.table.read_p_var(0, n, &m), 0) << n;
    return m;
  }
  // Parses the pose from the item in the store, not from its file; a test that wants to prove the
  // file was written loads the group again first.
  sMatrix stored(const char* name) {
    sMatrix m{};
    make_robot_pos_matrix(&m, get_item_field_value(item(GRP_LOCATIONS, name), "Location:", 0));
    return m;
  }
  link_test::Link link{link_test::Transport::udp};
};

// Compares the position alone, held in the fourth column; rotation is not looked at. The ASSERT
// leaves this helper but not the calling test.
void expect_pose(const sMatrix& m, double x, double y, double z, double precision = 0.01) {
  ASSERT_TRUE(m.valid);
  EXPECT_NEAR(m.elements[0][3], x, precision);
  EXPECT_NEAR(m.elements[1][3], y, precision);
  EXPECT_NEAR(m.elements[2][3], z, precision);
}

// Compares the three rotation columns and the position, all with the same precision.
void expect_same(const sMatrix& a, const sMatrix& b, double precision) {
  ASSERT_TRUE(a.valid && b.valid);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(a.elements[r][c], b.elements[r][c], precision) << r << "," << c;
}

// ------------------------------------------------------------ tools

class Tools : public RobotCell {
 protected:
  // Overwrites the one tool "T" and loads the group again, so a test should go on with the pointer
  // returned last.
  sUser* tool(const std::string& lines) {
    write_item(GRP_TOOLS, "T", item_file("T", "3.3484", lines));
    load(GRP_TOOLS);
    return item(GRP_TOOLS, "T");
  }
  sMatrix orobot(sUser* t) {
    sMatrix m{};
    make_robot_pos_matrix(&m, get_item_field_value(t, "ORobot:", 0));
    return m;
  }
};

// The difference Act - Ref is (200, 40, -20). The offset kind takes it whole, the centre of
// rotation takes half of X and Y with Z 0. For the boxes, the codes 1, 4 and 3 give +0.5, -1 and
// +1 times the size held: 10 + 400 = 410, 0 - 36 = -36 and 5 + 100 = 105. The table's own offsets
// 1, 2, 3 do not enter.
TEST_F(Tools, TheToolComesFromTheTwoTaughtPosesOrTheBoxesHeld) {
  write_item(GRP_LOCATIONS, "Ref", item_file("Ref", "3.3484", location_lines("", "", "", "100, 0, 500, 0, 0, 0, 0")));
  write_item(GRP_LOCATIONS, "Act", item_file("Act", "3.3484", location_lines("", "", "", "300, 40, 480, 0, 0, 0, 0")));
  load(GRP_LOCATIONS);
  // What "ORobot:" holds before the request. The cases that compute nothing expect exactly 1, 2, 3
  // back, so a result of zero cannot pass for "left alone".
  const char* kept = "1, 2, 3, 0, 0, 0, 0";
  struct Case {
    const char* kind;
    const char* ref;
    std::string tables;
    bool computed;
    double x, y, z;
  } cases[] = {
      // Act's Z is ignored: the offset to the axis the flange turned about.
      {"Tool As Centre Of Rotation", "Ref", NO_TABLES, true, 100, 20, 0},
      {"Tool Offset From Referance Point", "Ref", NO_TABLES, true, 200, 40, -20},
      // Missing reference: "ORobot:" keeps what it held.
      {"Tool As Centre Of Rotation", "", NO_TABLES, false, 1, 2, 3},
      {"Manual Tool Entry", "Ref", NO_TABLES, false, 1, 2, 3},
      {"Tool As Boxs Held", "", NO_TABLES, true, 0, 0, 0},
      // 10 + 0.5 x (2 x 400); the 12.9 of box_y counts as 12: -(3 x 12).
      {"Tool As Boxs Held", "",
       table("Boxs_Calc:", BOX_CALC_COLS, {{"P", "10", "0", "5", "0", "0", "0", "1", "4", "3"}}) +
           table("Boxs_Teaching:", BOX_TEACH_COLS, {{"1", "2", "3", "400", "12.9", "100", "2", "3"}}) +
           "Demo_Pic: \n",
       true, 410, -36, 105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    sUser* t = tool(std::string("Type_Calc: ") + c.kind + "\nRefPt: " + c.ref + "\nActPt: Act\nORobot: " + kept +
                    "\n" + c.tables);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Tools_Gui_FN(nullptr, GUI_RECALC_REQUEST, t), 0);
    expect_pose(orobot(t), c.x, c.y, c.z, 1e-3);
    // Both taught poses are unrotated and the box row has no angles, so a computed tool must be
    // unrotated as well.
    if (c.computed) {
      const sMatrix m = orobot(t);
      EXPECT_NEAR(m.elements[0][0], 1, 1e-9) << "no rotation";
    }
  }
}

TEST_F(Tools, BoxTablesGiveWholeNumbersAndAnUnknownToolNoOffset) {
  // The base is turned by 90 degrees here, and code 2 in "Boxs_x." means minus half of the X size
  // held.
  sUser* t = tool(table("Boxs_Calc:", BOX_CALC_COLS, {{"P", "10", "20", "0", "0", "0", "90", "2", "0", "0"}}) +
                  table("Boxs_Teaching:", BOX_TEACH_COLS, {{"1", "2", "3", "400", "300", "200", "2", "1"}}) +
                  table("Demo_Pic:", BOX_TEACH_COLS, {{"7.5", "", "-3", "50", "60", "70", "4", "5"}}));
  // Cells are read as whole numbers: "7.5" gives 7, an empty cell gives 0 and "-3" keeps its sign.
  const sBox_Teaching demo = get_tool_demo_pic(t);
  EXPECT_FLOAT_EQ(demo.offset_x, 7);
  EXPECT_FLOAT_EQ(demo.offset_y, 0);
  EXPECT_FLOAT_EQ(demo.offset_z, -3);
  EXPECT_FLOAT_EQ(demo.nn_held_y, 5);
  // A recognisable name and pose, to show that a failed lookup leaves the caller's matrix as it
  // was.
  sMatrix out = matrix_make_transform_from_coords("untouched", 1, 1, 1, 0, 0, 0);
  EXPECT_FALSE(get_tool_box_offset("Nobody", demo, &out));
  EXPECT_STREQ(out.name, "untouched");
  ASSERT_TRUE(get_tool_box_offset("T", get_tool_box_teaching(t), &out));
  EXPECT_STREQ(out.name, "Boxs Offst");
  // X is 10 - 0.5 x (2 x 400) = -390. Y stays 20 since its code is 0, so the box offset is not
  // turned by the base's 90 degrees; otherwise the 400 would have gone into Y.
  expect_pose(out, 10 - 0.5 * 800, 20, 0, 1e-3);
}

TEST_F(Tools, SendToolLocsWritesP110AndP111OfTheLocationsRobot) {
  write_item(GRP_LOCATIONS, "Ref", item_file("Ref", "3.3484", location_lines("", "", "", "100, 0, 500, 0, 0, 0, 0")));
  // Act names its robot while Ref leaves it empty; both end up on robot 0, the only one.
  write_item(GRP_LOCATIONS, "Act", item_file("Act", "3.3484", location_lines("R1", "", "", "300, 40, 480, 0, 0, 180, 0")));
  load(GRP_LOCATIONS);
  sUser* t = tool("Type_Calc: Manual Tool Entry\nRefPt: Ref\nActPt: Act\n" + NO_TABLES);
  EXPECT_EQ(Tools_Gui_FN("Send_Tool_Locs", GUI_BUTTON, t), 0);
  expect_pose(robot_p(TOOL_FIRST_LOC_P), 100, 0, 500);
  expect_pose(robot_p(TOOL_REVERSE_LOC_P), 300, 40, 480);

  // Without a first location nothing is written, not even the second.
  sUser* none = tool("Type_Calc: Manual Tool Entry\nRefPt: \nActPt: Ref\n" + NO_TABLES);
  // Ref moves to 1, 2, 3 so that a second write would be visible: "none" has Ref as its second
  // location, and the variable must still hold 300, 40, 480.
  write_item(GRP_LOCATIONS, "Ref", item_file("Ref", "3.3484", location_lines("", "", "", "1, 2, 3, 0, 0, 0, 0")));
  load(GRP_LOCATIONS);
  EXPECT_EQ(Tools_Gui_FN("Send_Tool_Locs", GUI_BUTTON, none), -1);
  expect_pose(robot_p(TOOL_REVERSE_LOC_P), 300, 40, 480);

  // A location of a robot the cell does not have goes to no robot at all.
  write_item(GRP_LOCATIONS, "Act", item_file("Act", "3.3484", location_lines("Ghost", "", "", "9, 9, 9, 0, 0, 0, 0")));
  load(GRP_LOCATIONS);
  t = tool("Type_Calc: Manual Tool Entry\nRefPt: Ref\nActPt: Act\n" + NO_TABLES);
  // The unknown robot brings up a message box, which would wait for a click; its answer has to be
  // arranged before the call.
  answer_next_box(QMessageBox::Ok);
  EXPECT_EQ(Tools_Gui_FN("Send_Tool_Locs", GUI_BUTTON, t), -1);
  // The first location is sent before the second is looked at, so a result of -1 can still leave
  // the first variable changed: it holds the new 1, 2, 3 while the second keeps its old pose.
  expect_pose(robot_p(TOOL_FIRST_LOC_P), 1, 2, 3);
  expect_pose(robot_p(TOOL_REVERSE_LOC_P), 300, 40, 480);
}

TEST_F(Tools, ReadToolLocsSavesTheLocationsThatExist) {
  write_item(GRP_LOCATIONS, "Act", item_file("Act", "1.5", location_lines("", "", "", "3, 4, 5, 0, 0, 0, 0")));
  load(GRP_LOCATIONS);
  // "RefPt:" is empty here. Reading then still answers 0 and handles the other location, whereas
  // sending without a first location gives up with -1.
  sUser* t = tool("Type_Calc: Manual Tool Entry\nRefPt: \nActPt: Act\n" + NO_TABLES);
  EXPECT_EQ(Tools_Gui_FN("Read_Tool_Locs", GUI_BUTTON, t), 0);
  // Saved again: the file now carries this program's version.
  EXPECT_NE(read_text(file_of(GRP_LOCATIONS, "Act")).find("3.3484"), std::string::npos);
  // The empty reference must not be saved as a location with an empty name.
  EXPECT_FALSE(fs::exists(file_of(GRP_LOCATIONS, "")));
}

TEST_F(Tools, ConnectionPointListsHoldTenEntries) {
  // The index travels in the global Dynamic_Combo_Num; the callback answers 1 with the text filled
  // in, or 0 outside 0 to 9, which includes negative numbers.
  Dynamic_Combo_Num = 0;
  EXPECT_EQ(Tools_Gui_FN("Grip_Connection:", GUI_COMBO_ITEM, nullptr), 1);
  EXPECT_STREQ(Dynamic_Combo_Item, "G [0,0]");
  Dynamic_Combo_Num = 9;
  EXPECT_EQ(Tools_Gui_FN("World_Connection:", GUI_COMBO_ITEM, nullptr), 1);
  EXPECT_STREQ(Dynamic_Combo_Item, "B [+X/2,+Y/2]");
  Dynamic_Combo_Num = 10;
  EXPECT_EQ(Tools_Gui_FN("Grip_Connection:", GUI_COMBO_ITEM, nullptr), 0);
  Dynamic_Combo_Num = -1;
  EXPECT_EQ(Tools_Gui_FN("Place_Connection:", GUI_COMBO_ITEM, nullptr), 0);
}

// ------------------------------------------------------------ location lists

class LocationLists : public RobotCell {
 protected:
  void SetUp() override {
    RobotCell::SetUp();
    // The frame's three points are empty and its pose is given directly: origin 1000, 200, 50,
    // turned 90 degrees about Z. The tool is 150 long in Z. A is taught in both, B in neither.
    write_item(GRP_FRAMES, "F",
               item_file("F", "3.3484",
                         "Type_Calc: Frame Calculated on basis of 3 points\nOrigin: \nXX: \nYY: \n"
                         "Frame: 1000, 200, 50, 0, 0, 90, 0\nBase: \nRelative_Z: \nRobot_index: \n"));
    load(GRP_FRAMES);
    write_item(GRP_TOOLS, "T",
               item_file("T", "3.3484", "Type_Calc: Manual Tool Entry\nORobot: 0, 0, 150, 0, 0, 0, 0\n" + NO_TABLES));
    load(GRP_TOOLS);
    write_item(GRP_LOCATIONS, "A", item_file("A", "3.3484", location_lines("R1", "F", "T", "100, 50, 20, 0, 0, 30, 0")));
    write_item(GRP_LOCATIONS, "B", item_file("B", "3.3484", location_lines("", "", "", "400, -50, 300, 0, 0, 0, 0")));
    load(GRP_LOCATIONS);
  }
  // The tool "Bare", whose "ORobot:" holds no transform.
  void write_bare_tool() {
    // The item exists but has no pose, which is a different way to fail than a name that is not in
    // the store.
    write_item(GRP_TOOLS, "Bare", item_file("Bare", "3.3484", "Type_Calc: Manual Tool Entry\nORobot: \n" + NO_TABLES));
    load(GRP_TOOLS);
  }
  sUser* list(const std::vector<std::vector<std::string>>& rows) {
    write_item(GRP_LOC_LIST, "List", item_file("List", "3.3484", table("Items:", LIST_COLS, rows)));
    load(GRP_LOC_LIST);
    return item(GRP_LOC_LIST, "List");
  }
};

TEST_F(LocationLists, WriteAndReadGoThroughFrameAndToolAndBack) {
  // A copy of the pose, taken because the file and the item of A are overwritten with zeros
  // further down.
  const sMatrix taught = stored("A");
  // The second row names no robot and neither does B, so it goes to the first robot.
  sUser* l = list({{"R1", "20", "A", ""}, {"", "21", "B", ""}});
  EXPECT_EQ(Loc_List_Gui_FN("Write:", GUI_BUTTON, l), 0);
  // P = F x L x inverse(T): the frame turns the location by 90 degrees.
  const sMatrix p = robot_p(20);
  // The 90 degree turn takes the location's (100, 50) to (-50, 100), which gives X 950 and Y 300.
  // The rotations are about Z alone, so the tool's 150 comes straight off the height: 50 + 20 -
  // 150 = -80.
  expect_pose(p, 1000 - 50, 200 + 100, 50 + 20 - 150 * 1.0, 0.01);
  // Without frame or tool the pose goes out as it is stored.
  expect_pose(robot_p(21), 400, -50, 300);

  // The robot's pose comes back as the location it was written from.
  write_item(GRP_LOCATIONS, "A", item_file("A", "3.3484", location_lines("R1", "F", "T", "0, 0, 0, 0, 0, 0, 0")));
  load(GRP_LOCATIONS);
  EXPECT_EQ(Loc_List_Gui_FN("Read:", GUI_BUTTON, l), 0);
  expect_same(stored("A"), taught, 0.01);
  // The first check covers the item in the store; loading again shows that the file holds the same
  // pose.
  load(GRP_LOCATIONS);
  expect_same(stored("A"), taught, 0.01);
}

TEST_F(LocationLists, AnUnknownRobotEndsTheListAndAFailedReadSavesNothing) {
  // Two different poses, so the value that ends up in B tells which variable it was read from.
  ASSERT_EQ(link.table.write_p_var(0, 30, matrix_make_transform_from_coords("P", 1, 2, 3, 0, 0, 0)), 0);
  ASSERT_EQ(link.table.write_p_var(0, 31, matrix_make_transform_from_coords("P", 4, 5, 6, 0, 0, 0)), 0);
  const std::string before = read_text(file_of(GRP_LOCATIONS, "A"));
  // Row 1 reads a variable the controller does not have; row 2 is read;
  // row 3 names a robot the cell does not have, so row 4 is never reached.
  sUser* l = list({{"", "5000", "A", "F"}, {"", "31", "B", ""}, {"Ghost", "30", "A", ""}, {"", "30", "A", ""}});
  answer_next_box(QMessageBox::Ok);
  // The result is 0 although one row fails and another ends the list, so the return value does not
  // tell whether the locations were read.
  EXPECT_EQ(Loc_List_Gui_FN("Read:", GUI_BUTTON, l), 0);
  // Covers both rows for A: the failed read of row 1 and row 4 behind the unknown robot, which
  // would have stored 1, 2, 3.
  EXPECT_EQ(read_text(file_of(GRP_LOCATIONS, "A")), before);
  expect_pose(stored("B"), 4, 5, 6);
}

// Locations whose frame or tool does not resolve (the item is gone, or
// holds no transform), with what the message line says of each.
struct Unresolved_Case {
  const char* frame;
  const char* tool;
  const char* told;
};
// A missing frame, a missing tool, and a tool without a pose. The last case needs write_bare_tool
// to have run; otherwise "Bare" would be just another missing name.
const Unresolved_Case UNRESOLVED[] = {{"Gone", "T", "its Frame: Gone does not resolve"},
                                      {"F", "Ghost", "its Tool: Ghost does not resolve"},
                                      {"F", "Bare", "its Tool: Bare does not resolve"}};

// A location whose frame or tool does not resolve is neither written nor
// read: the row is skipped with a message, the next row goes on.
TEST_F(LocationLists, ALocationWhoseFrameOrToolDoesNotResolveIsSkippedWithAMessage) {
  write_bare_tool();
  // A pose that neither location holds at the start, so a variable that was not written can be
  // told from one that was.
  const sMatrix marker = matrix_make_transform_from_coords("P", 7, 8, 9, 0, 0, 0);
  for (const Unresolved_Case& c : UNRESOLVED) {
    SCOPED_TRACE(c.told);
    write_item(GRP_LOCATIONS, "C", item_file("C", "3.3484", location_lines("R1", c.frame, c.tool, "10, 20, 30, 0, 0, 0, 0")));
    // Written anew in each round, because the read at the end of the round before stored the
    // marker pose in B.
    write_item(GRP_LOCATIONS, "B", item_file("B", "3.3484", location_lines("", "", "", "400, -50, 300, 0, 0, 0, 0")));
    load(GRP_LOCATIONS);
    ASSERT_EQ(link.table.write_p_var(0, 22, marker), 0);
    ASSERT_EQ(link.table.write_p_var(0, 21, marker), 0);
    // The location that fails comes first, so B's pose arriving proves that the list went on after
    // the skipped row.
    sUser* l = list({{"", "22", "C", ""}, {"", "21", "B", ""}});
    traces.clear();
    EXPECT_EQ(Loc_List_Gui_FN("Write:", GUI_BUTTON, l), 0);
    expect_pose(robot_p(22), 7, 8, 9);
    expect_pose(robot_p(21), 400, -50, 300);
    EXPECT_EQ(traces_with(std::string("Write Location C: ") + c.told), 1);

    const std::string before = read_text(file_of(GRP_LOCATIONS, "C"));
    // The write above left B's own pose in variable 21. Putting the marker back makes the read
    // give B a pose it did not have.
    ASSERT_EQ(link.table.write_p_var(0, 21, marker), 0);
    traces.clear();
    EXPECT_EQ(Loc_List_Gui_FN("Read:", GUI_BUTTON, l), 0);
    EXPECT_EQ(read_text(file_of(GRP_LOCATIONS, "C")), before);
    expect_pose(stored("B"), 7, 8, 9);
    EXPECT_EQ(traces_with(std::string("Read Location C: ") + c.told), 1);
  }
}

// Teaching such a location is refused with a message, and the location
// being taught stays as it was: read in the teach window without its frame
// or tool, the robot's pose would be stored as if taught in them.
TEST_F(LocationLists, TeachingALocationWhoseFrameOrToolDoesNotResolveIsRefused) {
  write_bare_tool();
  for (const Unresolved_Case& c : UNRESOLVED) {
    SCOPED_TRACE(c.told);
    write_item(GRP_LOCATIONS, "C", item_file("C", "3.3484", location_lines("R1", c.frame, c.tool, "10, 20, 30, 0, 0, 0, 0")));
    load(GRP_LOCATIONS);
    sUser* location = item(GRP_LOCATIONS, "C");
    // The teach window's state is a global. It is cleared and given the name "Before", so a
    // refused call that had already begun to fill it in would be noticed.
    teach_data = sTeach_Data{};
    str_set(teach_data.location_name, "Before", ITEM_TEXT_SIZE);
    traces.clear();
    EXPECT_EQ(teach_item_location(store_group(GRP_LOCATIONS), location,
                                  item_slot(location, find_item_field(location, "Location:"))),
              -1);
    EXPECT_STREQ(teach_data.location_name, "Before");
    // No pose may have been taken over from the robot either.
    EXPECT_FALSE(teach_data.current.valid);
    EXPECT_EQ(traces_with(std::string("Teach Location C: ") + c.told + " - not taught"), 1);
  }
  // A frame and a tool that resolve: taught in them.
  sUser* a = item(GRP_LOCATIONS, "A");
  EXPECT_EQ(teach_item_location(store_group(GRP_LOCATIONS), a, item_slot(a, find_item_field(a, "Location:"))), 0);
  EXPECT_STREQ(teach_data.location_name, "A");
  EXPECT_TRUE(teach_data.frame.valid);
  EXPECT_TRUE(teach_data.tool.valid);
}

// A location whose "Robot:" names a robot the application has not got would
// be read from and moved to on the first robot: refused with a message. An
// empty "Robot:" is the first robot's.
TEST_F(LocationLists, TeachingALocationOfARobotTheApplicationHasNotIsRefused) {
  struct Case {
    const char* robot;
    int result;
  } cases[] = {{"Stranger", -1}, {"", 0}, {"R1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.robot);
    write_item(GRP_LOCATIONS, "C", item_file("C", "3.3484", location_lines(c.robot, "F", "T", "10, 20, 30, 0, 0, 0, 0")));
    load(GRP_LOCATIONS);
    sUser* location = item(GRP_LOCATIONS, "C");
    teach_data = sTeach_Data{};
    // A robot number the cell does not have: a refusal must leave the 7, while an accepted
    // location sets 0, both for "R1" and for an empty name.
    teach_data.robot = 7;
    traces.clear();
    EXPECT_EQ(teach_item_location(store_group(GRP_LOCATIONS), location,
                                  item_slot(location, find_item_field(location, "Location:"))),
              c.result);
    EXPECT_EQ(teach_data.robot, c.result ? 7 : 0);
    // The count is checked for the accepted robots too, where the message must not appear at all.
    EXPECT_EQ(traces_with(std::string("Teach Location C: its Robot: ") + c.robot +
                          " is not a robot of this application - not taught"),
              c.result ? 1 : 0);
  }
}

// ------------------------------------------------------------ the chart

TEST_F(RobotCell, TheLoadPositionChartIsSeenFromTheOperatorsSide) {
  TRChart chart(nullptr);
  chart.SetBounds(0, 0, 500, 500);
  sMatrix location = matrix_make_transform_from_coords("L", 800, 300, 0, 0, 0, 0);
  // No reach: the chart stays cleared.
  draw_load_positions(&chart, location);
  // "Rob_Max_Reach:" is still empty at this point, as the fixture fills the robot in without
  // values.
  EXPECT_EQ(chart.ItemCount(), 0);

  str_set(item_slot(&robot_items[0], find_item_field(&robot_items[0], "Rob_Max_Reach:"))->value, "2000",
          SLOT_VALUE_SIZE);
  // The operator stands at Y = 1000 and looks towards the robot, so base +X lies on the left hand.
  str_set(item_slot(&robot_items[0], find_item_field(&robot_items[0], "rob_Op_Position:"))->value,
          "0, 1000, 0, 0, 0, 0, 0", SLOT_VALUE_SIZE);
  draw_load_positions(&chart, location);
  EXPECT_EQ(load_chart_x_axis(), 0);
  // The low end is the larger number, which makes the X scale run backwards and puts +X on the
  // left. The limit 2020 is the reach of 2000 and 20 more.
  EXPECT_DOUBLE_EQ(chart.Scale1X.RangeLow, 2020);
  EXPECT_DOUBLE_EQ(chart.Scale1X.RangeHigh, -2020);
  // Fatal on an empty or short drawing, since the items are read by index below.
  ASSERT_GT(chart.ItemCount(), 5);
  // The reach circle first, the stool's grey end last.
  const TRChart::TDrawn reach = chart.ItemAt(0);
  EXPECT_EQ(reach.kind, 2);
  // The width of the circle is twice the reach: 2 x 2000.
  EXPECT_DOUBLE_EQ(reach.x2 - reach.x1, 4000);
  const TRChart::TDrawn last = chart.ItemAt(chart.ItemCount() - 1);
  EXPECT_EQ(last.fill, TColor(0x808080));
  // The item's centre lies 120 beyond the location's X of 800.
  EXPECT_NEAR((last.x1 + last.x2) / 2, 800 + 120, 1e-6);
  save_grab(chart.widget(), "load_positions");

  // The operator on the -X side: the chart's X shows base y.
  str_set(item_slot(&robot_items[0], find_item_field(&robot_items[0], "rob_Op_Position:"))->value,
          "-1000, 0, 0, 0, 0, 0, 0", SLOT_VALUE_SIZE);
  draw_load_positions(&chart, location);
  EXPECT_EQ(load_chart_x_axis(), 1);
  // Seen from this side, the scale starts at its negative end and is not reversed.
  EXPECT_DOUBLE_EQ(chart.Scale1Y.RangeLow, -2020);
}

}  // namespace

namespace {

// ------------------------------------------------------------ migrations

TEST_F(CellStore, OldLocationsAndFixedPointsAreConvertedOnceOnLoad) {
  const std::string bracketed = "<100, 200, 300, 0, 0, 0, 0>";
  // Three ages of location: at 2.5 each angle bracket becomes a blank, so the value keeps a space
  // at both ends; at 2.6297 the brackets stay; at 1.17 the older key "Gripper:" supplies "Tool:".
  write_item(GRP_LOCATIONS, "Old", item_file("Old", "2.5", location_lines("", "", "", bracketed)));
  write_item(GRP_LOCATIONS, "New", item_file("New", "2.6297", location_lines("", "", "", bracketed)));
  write_item(GRP_LOCATIONS, "Oldest",
             item_file("Oldest", "1.17", "Robot: \nGripper: Claw\nLocation: 1, 2, 3, 0, 0, 0, 0\n"));
  load(GRP_LOCATIONS);
  EXPECT_STREQ(get_item_field_value(item(GRP_LOCATIONS, "Old"), "Location:", 0), " 100, 200, 300, 0, 0, 0, 0 ");
  EXPECT_STREQ(get_item_field_value(item(GRP_LOCATIONS, "New"), "Location:", 0), bracketed.c_str());
  EXPECT_STREQ(get_item_field_value(item(GRP_LOCATIONS, "Oldest"), "Tool:", 0), "Claw");
  EXPECT_TRUE(traced_part("RESAVED") && traced_part("Oldest"));
  // Old and Oldest are both converted, yet a single trace line with RESAVED is expected for the
  // load.
  EXPECT_EQ(traces_with("RESAVED"), 1);
  // Saved again: the next load converts nothing.
  traces.clear();
  load(GRP_LOCATIONS);
  EXPECT_FALSE(traced_part("RESAVED"));

  // An old fixed point becomes a location of the same name, with "TPath:" going to "Path:". It had
  // no robot, so "Robot:" stays empty.
  write_item(GRP_FIXED_POINTS, "Fix", item_file("Fix", "1.0", "Location: 7, 8, 9, 0, 0, 0, 0\nTool: Claw\nTPath: Up\n"));
  load(GRP_FIXED_POINTS);
  // Locations are loaded after the fixed points, so that the one made from "Fix" is found in the
  // store.
  load(GRP_LOCATIONS);
  sUser* made = item(GRP_LOCATIONS, "Fix");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(get_item_field_value(made, "Location:", 0), "7, 8, 9, 0, 0, 0, 0");
  EXPECT_STREQ(get_item_field_value(made, "Tool:", 0), "Claw");
  EXPECT_STREQ(get_item_field_value(made, "Path:", 0), "Up");
  EXPECT_STREQ(get_item_field_value(made, "Robot:", 0), "");
}

}  // namespace
