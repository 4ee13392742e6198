// The start-up on small installations, offscreen: robots numbered by the
// application's areas, their serial links, the window's place and size, the
// module of the application's type and the language folder; rows and robots
// beyond the working tables refused with a warning.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/cell/app_setup.h"
#include "app/palletising/pall_work.h"
#include "app/plant_io/io_board.h"
#include "app/plant_io/serial_port.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/front.h"
#include "app/shell/link_icons.h"
#include "app/program/program.h"
#include "app/program/start_up.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/app_setup/app_setup_support.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace app_setup_test;

// The robots' fields up to "Serial:", as the robots group numbers them; the
// group itself gets them from its own subsystem.
sTitles robot_fields[] = {
    {"Robot_Title:"},    {"Simulate:"},        {"rob_Type:"},
    {"Controller:"},     {"Com_Type:"},        {"Robot_Jobs_Software_Version:"},
    {"mm_frame_calculation:"}, {"Hold_Write:"}, {"Hold_Jobs_Write:"},
    {"Jobs_Write_On_Teach:"}, {"Delay_Comm:"}, {"Deg_Freedom:"},
    {"Safe_Hite:"},      {"Rob_Max_Reach:"},   {"Com_Ready_Delay:"},
    {"Serial:", "Serial:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_SERIAL},
};

class AppSetup : public ::testing::Test {
 protected:
  fs::path root = fresh_installation();
  const std::string app = "Applications/Cell/";
  const Group_Texts_Kept group_texts;

  void SetUp() override {
    write_item(root, "Setups", "Default", "3.3484", {"Sound: On", "Ongo: Off", "Application: Cell"});
    for (const char* robot : {"A", "B", "C"}) write_item(root, app + "Robots", robot, "3.3484", {});
    write_item(root, app + "Robots", "A", "3.3484", {"rob_Type: Motoman", "Serial: S1"});
    write_item(root, app + "Serials", "S1", "3.3484", {"Serial_Port: 3", "Serial_Baud: 19200"});
    write_item(root, app + "Work_Areas", "W1", "3.3484", {});
    write_item(root, "Layouts", "Quarter", "3.3484",
               {"Top: 10", "Left: 5", "Width: 50", "Height: 40"});
    write_item(root, app + "One_Pall_Apps", "App", "3.3484", {"Graphics: G", "Lines: 0"});
    write_item(root, app + "One_Pall_Graphics", "G", "3.3484", {});
  }

  void application(const std::string& type, const std::vector<std::string>& area_rows,
                   const std::string& device = "") {
    std::vector<std::string> lines = {"Type_App: " + type, "Device_IO: " + device,
                                      "Layout: Quarter", "Areas: ",
                                      "----------------------------------------------------",
                                      "Areas; Area_Title. Work_Area. Robot1. Robot2. Robot3. ",
                                      "----------------------------------------------------"};
    for (const std::string& row : area_rows) lines.push_back(row);
    lines.push_back("----------------------------------------------------");
    write_item(root, "Applications", "Cell", "3.3484", lines);
  }

  void start() {
    ASSERT_EQ(chdir((root / "bin").c_str()), 0);
    static bool windows = false;
    if (!windows) {
      windows = true;
      ensure_application();
      create_program_windows();
    }
    start_up_done = 1;  // the test runs the sequence itself
    // No work area, serial link or variable of a start before: this start
    // makes and copies its own.
    for (sUser& area : work_area_items) std::memset(static_cast<void*>(&area), 0, sizeof(sUser));
    for (sUser& serial : robot_serial_items) std::memset(static_cast<void*>(&serial), 0, sizeof(sUser));
    quick_allocate_buffer(&buf_Vars);
    str_set(startup_setup_name, "Default", sizeof startup_setup_name);
    Any_Groups[GRP_ROBOTS]->fields = robot_fields;
    Any_Groups[GRP_ROBOTS]->field_count = sizeof robot_fields / sizeof robot_fields[0];
    run_start_up_steps();
  }

  static std::string robot_names() {
    std::string names;
    for (int n = 0; n < num_robot_items; n++) names += std::string(robot_items[n].Name) + " ";
    return names;
  }
};

TEST_F(AppSetup, RobotsAreNumberedByAreaRowsAndColumnsWithoutGaps) {
  application("Durovazod", {"First | W1 | A | Missing | C | ", "Second | Nope |  | B |  | "});
  start();
  EXPECT_EQ(robot_names(), "A C B ");
  const int areas[] = {0, 0, 1}, places[] = {0, 1, 0};
  for (int n = 0; n < 3; n++) {
    EXPECT_EQ(robot_area[n], areas[n]) << n;
    EXPECT_EQ(robot_area_slot[n], places[n]) << n;
  }
  EXPECT_EQ(area_robot_count[0], 2);
  EXPECT_EQ(area_robot_count[1], 1);
  EXPECT_EQ(area_robots[0][0], 0);
  EXPECT_EQ(area_robots[0][1], 1);
  EXPECT_EQ(area_robots[1][0], 2);
  EXPECT_STREQ(work_area_items[0].Name, "W1");
  EXPECT_STREQ(work_area_items[1].Name, "") << "a work area that is not there is not copied";

  double value = -1;
  for (int n = 0; n < 3; n++) {
    ASSERT_EQ(get_variable("Robot_Speed", n, &value), 0) << n;
    EXPECT_EQ(value, 0.5);
    for (const char* name : {"Communication_Robot", "Robot_Com_Alarm", "Robot_Gen_Alarm",
                             "Op_Request_Robot_Speed"}) {
      ASSERT_EQ(get_variable(name, n, &value), 0) << name << n;
      EXPECT_EQ(value, 0) << name;
    }
  }
  EXPECT_NE(get_variable("Robot_Speed", 3, &value), 0) << "the missing robot takes no number";

  // Robot A's serial link; the others have none.
  EXPECT_STREQ(robot_serial_items[0].Name, "S1");
  EXPECT_EQ(robot_serial_ports[0].port_number, 3);
  EXPECT_EQ(robot_serial_ports[0].baud, 19200);
  EXPECT_STREQ(robot_serial_items[1].Name, "");

  // The layout in percent of the 1400 x 900 screen, in whole pixels.
  EXPECT_EQ(front->Left, 1400 * 5 / 100);
  EXPECT_EQ(front->Top, 900 * 10 / 100);
  EXPECT_EQ(front->Width, 1400 * 50 / 100);
  EXPECT_EQ(front->Height, 900 * 40 / 100);

  EXPECT_STREQ(pall_app_item.Name, "App") << "the palletising module started";
  EXPECT_EQ(sound_on, 1);
  EXPECT_EQ(std::string(LANG_DIRECTORY), std::string(BASE_DIRECTORY) + "/Langs");
  // A card name that names no item leaves the I/O device empty.
  EXPECT_STREQ(io_device_item.Name, "");
  EXPECT_EQ(num_io_card_items, 0);
}

TEST_F(AppSetup, TheTypeDecidesTheModuleExactlyButForTrailingBlanks) {
  struct Case {
    const char* type;
    bool started;
  } cases[] = {{"durovazod", false}, {"Durovazod ", true}, {"Demo - Pick And Place", false}};
  for (const Case& c : cases) {
    std::memset(static_cast<void*>(&pall_app_item), 0, sizeof(sUser));
    application(c.type, {"Cell | W1 | A |  |  | "});
    start();
    EXPECT_EQ(pall_app_item.Name[0] != 0, c.started) << c.type;
  }
}

TEST_F(AppSetup, TheApplicationsOwnTextsFolderWhenItHasOne) {
  application("Durovazod", {});
  fs::create_directories(root / "APP_DATA" / "durovazod" / "TEXTS");
  start();
  const fs::path folder(LANG_DIRECTORY);
  EXPECT_TRUE(fs::equivalent(folder, root / "APP_DATA" / "durovazod" / "TEXTS")) << folder;
  EXPECT_EQ(folder.filename(), "TEXTS") << "found as the file system spells it";
  EXPECT_EQ(num_robot_items, 0);
}

// Warnings land here instead of holding the start-up for ten seconds each.
std::vector<std::string> warned;
void record_warning(const char* message, const char* detail) {
  warned.push_back(std::string(message) + "|" + detail);
}

TEST_F(AppSetup, RowsAndRobotsBeyondTheTablesAreRefusedWithAWarning) {
  application("Durovazod", {"Cell | W1 | A |  |  | "});
  start();
  // The program's host holds each warning for ten seconds; the stores are
  // loaded again with a recording host for the applications beyond the tables.
  auto set_up_again = [this](const std::vector<std::string>& rows) {
    application("Durovazod", rows);
    load_stores(root);
    vKey_Base.warn = record_warning;
    warned.clear();
    std::memset(static_cast<void*>(robot_items), 0, sizeof robot_items);
    setup_application();
  };
  std::vector<std::string> rows;
  for (int r = 0; r < 9; r++) {
    const std::string robot = "R" + std::to_string(r);
    rows.push_back("Area" + std::to_string(r) + " | W1 | " + robot + " | " +
                   (r < 2 ? robot + "b" : "") + " |  | ");
    write_item(root, app + "Robots", robot, "3.3484", {});
    write_item(root, app + "Robots", robot + "b", "3.3484", {});
  }
  set_up_again(rows);
  EXPECT_EQ(robot_names(), "R0 R0b R1 R1b R2 R3 R4 R5 R6 R7 ");
  EXPECT_EQ(warned, (std::vector<std::string>{
                        "Application Areas Refused|Areas: row 9 beyond the cell's 8 areas: Area8"}));
  EXPECT_EQ(area_robot_count[7], 1);

  // Eleven robots in four rows: the eleventh is refused.
  set_up_again({"A1 | W1 | R0 | R0b | R1 | ", "A2 | W1 | R1b | R2 | R3 | ",
                "A3 | W1 | R4 | R5 | R6 | ", "A4 | W1 | R7 | R8 |  | "});
  EXPECT_EQ(num_robot_items, 10);
  EXPECT_EQ(warned, (std::vector<std::string>{
                        "Application Areas Refused|Areas: row 4 robot beyond the application's 10 "
                        "robots: R8"}));
  EXPECT_EQ(area_robot_count[3], 1);
  EXPECT_EQ(robot_area[9], 3);
}

}  // namespace
