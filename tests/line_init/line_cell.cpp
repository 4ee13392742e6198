/*
 * Builds the records of a small palletising cell and puts a link to the simulated controller
 * behind the program's global driver table. line_cell() gathers the records in memory, so a test
 * can change them before start() writes them to disk, loads the stores and chooses a product for
 * both lines. SetUp has to open the link first, because start() copies its table into
 * robot_driver_table. robot_holds() and robot_value() parse the same state text of the controller
 * and form entry names alike, so a name found by one can be asked of the other.
 */
#include "tests/line_init/line_cell.h"

#include <filesystem>
#include <sstream>

#include "app/palletising/line_init.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/product_selection.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/service_hooks.h"

namespace line_test {

using pall_test::table;

const std::vector<std::string> path_columns = {"Step_Label", "Relative_To", "X", "Y", "Z", "RX",
                                               "RY", "RZ", "Speed", "Precision", "Type_Movement", "Tool"};

namespace {

// The position is the type number in the controller's state text: type 0 is B, type 2 is D, type 4
// is P.
const char* const VAR_KINDS = "BIDRP";

}  // namespace

pall_test::Cell line_cell() {
  pall_test::Cell cell;
  cell.line_robots = {"A", "A"};
  // The variables entry must stay first: a test replaces pall_app[0] to try another number per
  // line.
  cell.pall_app = {"Robot_Vars_Per_Line: 12", "Init_Ends_Line_Alarms: Yes", "Speed_Per_Line: 80"};
  // rob_Type must stay first: the programmed-frames tests overwrite robot_a[0] to change the make.
  cell.robot_a = {"rob_Type: Motoman", "Controller: NX", "Com_Type: 0, via harnu plug", "Deg_Freedom: 6",
                  "Robot_Jobs_Software_Version: 1", "mm_frame_calculation: 100", "Speeds_etc: Normal",
                  "rob_Max_Linear_Speed: 1000", "rob_Max_Joint_Speed: 50"};
  for (int n = 0; n < 2; n++)
    cell.items["One_Pall_Lines"]["L" + std::to_string(n)] = {
        "Robot: A", "Line_Title: Line " + std::to_string(n + 1), "input_segment_title: In " + std::to_string(n + 1),
        "Box_Cycle: Box", "Paper_Cycle: Paper", "Num_Extra_Wood: 0"};
  // The records refer to each other by name: cycle Box leads to conveyor In_1, and that to
  // In_Frame, Pick_Loc and Pick_Path. Renaming one record breaks the chain for whatever points at
  // it, which is how the failure tests provoke their errors.
  auto& items = cell.items;
  items["Cycle"]["Box"] = {"ConvSrc: In_1", "ConvDst: Pallet_Conv", "Tool: Gripper"};
  items["Cycle"]["Paper"] = {"ConvSrc: Paper_Src", "ConvDst: Paper_Dst"};
  items["conveyors"]["In_1"] = {"Frame: In_Frame", "Loc: Pick_Loc", "Path: Pick_Path", "Rolls: 2.7", "Stop: 1"};
  // Add_H raises the zero location: 150 from Pallet_Zero plus 5 gives the 155 that the frame tests
  // expect.
  items["conveyors"]["Pallet_Conv"] = {"Frame: Pallet_Frame", "Zero_Location: Pallet_Zero", "Add_H: 5",
                                       "Loc: Pallet_Loc"};
  items["conveyors"]["Paper_Src"] = {"Loc: Paper_Loc"};
  items["conveyors"]["Paper_Dst"] = {"Frame: Paper_Frame", "Loc: Paper_Put"};
  items["frames"]["In_Frame"] = {"Frame: 2000, 0, 0, 0, 0, 0, 0"};
  items["frames"]["Pallet_Frame"] = {"Frame: 1000, 0, 0, 0, 0, 90, 0"};
  items["frames"]["Paper_Frame"] = {"Frame: 0, 1500, 0, 0, 0, 180, 0"};
  items["locations"]["Pick_Loc"] = {"Robot: A", "Tool: Gripper", "Location: 100, 200, 300, 0, 0, 0, 0"};
  items["locations"]["Pallet_Loc"] = {"Location: 10, 20, 0, 0, 0, 0, 0"};
  items["locations"]["Pallet_Zero"] = {"Location: 0, 0, 150, 0, 0, 0, 0"};
  items["locations"]["Paper_Loc"] = {"Location: -500, 800, 400, 0, 0, 0, 0"};
  items["locations"]["Paper_Put"] = {"Location: 50, 60, 70, 0, 0, 0, 0"};
  items["grippers"]["Gripper"] = {"Type_Calc: Manual Tool Entry", "ORobot: 0, 0, 250, 0, 0, 0, 0"};
  std::vector<std::string> path;
  // A row may stop before the twelfth column. The row of step -1 gives Z 100, leaves the three
  // turns blank and ends with Speed 50 and Precision 2.
  pall_test::add_lines(&path, table("Path:", path_columns,
                                    {{"-2", "", "0", "0", "300"},
                                     {"-1", "", "0", "0", "100", "", "", "", "50", "2"},
                                     {"0"},
                                     {"1", "", "0", "0", "200"}}));
  items["paths"]["Pick_Path"] = path;
  items["Pall_Bases"]["EURO"] = {"Pallet_Type_ID: 300", "Side_X: 1200", "Side_Y: 800"};
  items["Pall_Speeds"]["Normal"] = {"Gen_Speed: 55", "Oil_Speed: 40", "Empty_Speed: 100"};
  items["Pallettes"]["Plain"] = {"Base: EURO", "Box_Side_X: 400", "Box_Side_Y: 300", "Box_Side_Z: 200"};
  return cell;
}

void Line_Cell::SetUp() {
  ASSERT_TRUE(link.start());
  link.table.report_results = 1;
  // Results are reported but dropped here; the tests read the controller's state instead.
  link.table.result_fn = [](int, int, int, const char*) {};
  ASSERT_EQ(link.connect(), 0);
  controller = link.table;
}

// These globals outlive the fixture, while the link behind the driver table ends with it, so the
// table is emptied before another test can call through it.
void Line_Cell::TearDown() {
  robot_driver_table = sPass_To_Dll{};
  robot_connected[0] = 0;
  pall_info_chat.viewer = nullptr;
}

// May run several times within one test, over the same open link. Whatever the controller already
// holds from an earlier start stays there.
void Line_Cell::start(const pall_test::Cell& cell) {
  root = cell.write();
  // The download folder the robot's jobs go through.
  std::filesystem::create_directories(root / "MDOWN");
  pall_test::write_item(root, "Setups", "Default", "3.3484", {"Application: Cell", "Online: On"});
  pall_test::load_cell_stores(root);
  pall_test::clear_traces();
  // Counted from 0 again, so a second start replaces the robots instead of adding to them.
  num_robot_items = 0;
  for (const char* name : {"A", "B"}) {
    sUser* robot = get_item_by_name(GRP_ROBOTS, name);
    ASSERT_NE(robot, nullptr) << name;
    std::memcpy(static_cast<void*>(&robot_items[num_robot_items++]), robot, sizeof(sUser));
  }
  init_durovazod_module();
  // Nothing of an earlier test's lines: their pattern copies and choices.
  for (int l = 0; l < MAX_PALL_LINES; l++) {
    std::memset(static_cast<void*>(&pall_line_copies[l]), 0, sizeof(sUser));
    pall_line_dogs[l] = sPall_Line_Dog{};
    line_button_state[l] = 0;
  }
  // A copy: a test may swap functions in robot_driver_table, and the next start brings the link's
  // own back.
  robot_driver_table = link.table;
  robot_connected[0] = 1;
  for (double& lost : robot_link_lost_ms) lost = 0;  // a link that works
  for (int line = 0; line < 2; line++) ASSERT_EQ(select_line_product(line, "Plain"), 0) << line;
  pall_test::attach_info_list();
}

std::set<std::string> Line_Cell::robot_holds() {
  std::set<std::string> held;
  std::istringstream state(link.robot_state());
  std::string line;
  while (std::getline(state, line)) {
    std::istringstream words(line);
    std::string word;
    int type = 0, number = 0;
    words >> word;
    // For example, a line starting "VAR 2 68" becomes "D68". Lines of other kinds are passed over.
    if (word == "VAR" && words >> type >> number) {
      held.insert(std::string(1, VAR_KINDS[type]) + std::to_string(number));
    } else if (word == "FRAME" && words >> number) {
      // The link sends user frame n as the controller's frame n + 1.
      held.insert("UF" + std::to_string(number - 1));
    }
  }
  return held;
}

// Gives the value up to its first blank, or an empty string when the robot does not hold the
// entry.
std::string Line_Cell::robot_value(const std::string& entry) {
  std::istringstream state(link.robot_state());
  std::string line;
  while (std::getline(state, line)) {
    std::istringstream words(line);
    std::string word, value;
    int type = 0, number = 0;
    words >> word;
    if (word == "VAR") {
      words >> type >> number >> value;
      if (std::string(1, VAR_KINDS[type]) + std::to_string(number) == entry) return value;
    } else if (word == "FRAME") {
      words >> number >> value;
      if ("UF" + std::to_string(number - 1) == entry) return value;
    }
  }
  return "";
}

}  // namespace line_test
