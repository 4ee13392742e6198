// A line's initialisation against the simulated controller: what the robot
// holds afterwards, checked against the line's variable map written out by
// hand; the job on the robot and the line's mode; writing off and to file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/palletising/line_frames.h"
#include "app/palletising/line_init.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/product_selection.h"
#include "app/shell/dialog_forms.h"
#include "app/robot/robot_driver_table.h"
#include "tests/line_init/line_cell.h"
#include "tests/vcl/offscreen_app.h"

namespace {

namespace fs = std::filesystem;
using line_test::Line_Cell;

// Robot_Vars_Per_Line 12 gives V = 20: line 0 (slot 0) from 40 up with
// user frames 1, 3, 4; line 1 (slot 1) from 60 up with user frames 5, 7, 8.
// P15, the paper source, is one for both lines; I46/I66 are the layer
// counters the initialisation clears.
// D base+48 and base+49, the robot's pallet and box counters, are zeroed
// with the program's base of them.
const std::set<std::string> BOTH_LINES = {
    "B40", "P15", "P42", "P44", "P45", "P52", "P53", "I50", "I46", "D42", "D45", "D48", "D49", "UF1", "UF3", "UF4",
    "B60",        "P62", "P64", "P65", "P72", "P73", "I70", "I66", "D62", "D65", "D68", "D69", "UF5", "UF7", "UF8"};

std::string selected_mode(int line) {
  char path[TEXT_SIZE];
  make_selected_file_name(path, line);
  const std::string text = link_test::read_file(path);
  const size_t first = text.find('\n');
  return first == std::string::npos ? "" : text.substr(first + 1, text.find_first_of("\r\n", first + 1) - first - 1);
}

class LineInit : public Line_Cell {};

TEST_F(LineInit, EachLineLeavesItsVariableMapInTheRobotAndItsJob) {
  start();
  for (int line = 0; line < 2; line++) {
    EXPECT_EQ(init_pall_line(line), 0) << line << "\n" << dlog_info->List_Texts->Items->Text().utf8();
    EXPECT_EQ(line_button_state[line], LINE_MODE_RUN);
    EXPECT_EQ(selected_mode(line), "2");
  }
  EXPECT_EQ(robot_holds(), BOTH_LINES) << link.robot_state();
  // Frames arrive as three points: origin, X and XY at 100 mm.
  EXPECT_EQ(robot_value("UF8"), "1000.00,0.00,0.00,0.00,0.00,90.00,0,1000.00,100.00,0.00,0.00,0.00,90.00,0,"
                                "900.00,0.00,0.00,0.00,0.00,90.00,0,0,0,0,0,0,0,0");
  EXPECT_EQ(robot_value("UF5"), "2000.00,0.00,0.00,0.00,0.00,0.00,0,2100.00,0.00,0.00,0.00,0.00,0.00,0,"
                                "2000.00,100.00,0.00,0.00,0.00,0.00,0,0,0,0,0,0,0,0");
  // Locations in their user frame (the link counts frames from 1).
  EXPECT_EQ(robot_value("P65").rfind("1,9,", 0), 0u) << robot_value("P65");
  EXPECT_EQ(robot_value("P62").rfind("1,6,", 0), 0u) << robot_value("P62");
  EXPECT_EQ(robot_value("P64").rfind("1,8,", 0), 0u) << robot_value("P64");
  EXPECT_EQ(robot_value("P15").rfind("1,1,", 0), 0u) << robot_value("P15");
  EXPECT_EQ(robot_value("B60"), "0");
  EXPECT_EQ(robot_value("I70"), "0");
  EXPECT_NE(job_on_robot("KV0"), "");
  EXPECT_NE(job_on_robot("KV1").find("//NAME KV1"), std::string::npos);
  // The progress window shows the stages; the log keeps them.
  ASSERT_NE(dlog_info, nullptr);
  const std::string shown = dlog_info->List_Texts->Items->Text().utf8();
  for (const char* stage : {"init_line", "Set_Teach", "Download_Frames", "Generate_Job", "DownLoad_Job",
                            "Succesful_Completion"})
    EXPECT_NE(shown.find(stage), std::string::npos) << stage;
  EXPECT_NE(link_test::read_file((root / "logs" / "Pallet_Init.log.TXT").string()).size() +
                link_test::read_file((root / "logs" / "Pallet_Init.TXT").string()).size(),
            0u);
  dlog_info->Visible = true;
  save_grab(dlog_info->widget(), "progress_window");
}

TEST_F(LineInit, WritingOffResolvesEverythingAndSendsNothing) {
  start();
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, 1);
  EXPECT_EQ(write_line_robot_frames(1, 0, get_line_pallette(1), folder, "KV1.JBI"), 0);
  EXPECT_TRUE(robot_holds().empty()) << link.robot_state();
  EXPECT_TRUE(fs::exists(fs::path(folder) / "KV1.JBI"));
  // A bad path still fails the call.
  sUser* dst = get_item_by_name(GRP_CONVEYORS, "Paper_Dst");
  str_set(get_item_field_value(dst, "Loc:", 0), "Nowhere", SLOT_VALUE_SIZE);
  EXPECT_EQ(write_line_robot_frames(1, 0, get_line_pallette(1), folder, "KV1.JBI"), -1);
  EXPECT_TRUE(robot_holds().empty());
}

TEST_F(LineInit, ToFileWritesTheJobAndNoFramesAndDownloadsNothing) {
  pall_test::Cell cell = line_test::line_cell();
  cell.pall_app.push_back("To_File: Yes");
  start(cell);
  EXPECT_EQ(init_pall_line(1), 0);
  EXPECT_EQ(line_button_state[1], LINE_MODE_RUN);
  // The robot is not asked for its mode, its layer counter is kept, no
  // frame, location or box variable goes; the alarm byte and paper mode do.
  EXPECT_EQ(robot_holds(), (std::set<std::string>{"B60", "I70"})) << link.robot_state();
  EXPECT_EQ(job_on_robot("KV1"), "");
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, 1);
  EXPECT_TRUE(fs::exists(fs::path(folder) / "KV1.JBI"));
}

TEST_F(LineInit, APatternTheRobotHoldsIsNotForcedAndAnOpenPalletIsClosed) {
  start();
  sUser* pattern = get_line_pallette(1);
  ASSERT_NE(pattern, nullptr);
  // The robot builds a pallet of another pattern: its stage goes to 4.
  ASSERT_EQ(controller.write_i_var(0, 67, pattern->Obj_ID + 1), 0);
  ASSERT_EQ(controller.write_d_var(0, 66, 3), 0);
  ASSERT_EQ(controller.write_d_var(0, 61, 2), 0);
  EXPECT_EQ(force_pallet_completed(1, pattern), 0);
  EXPECT_EQ(robot_value("D61"), "4");
  EXPECT_EQ(line_pallet_states[1].layers_since_init, 3);
  // Of this pattern: nothing is written.
  ASSERT_EQ(controller.write_i_var(0, 67, pattern->Obj_ID), 0);
  ASSERT_EQ(controller.write_d_var(0, 61, 1), 0);
  EXPECT_EQ(force_pallet_completed(1, pattern), 0);
  EXPECT_EQ(robot_value("D61"), "1");
}

// A taught pick path with the five approaches and five departs the job has
// positions for: the line initialises and the job on the robot fills P020
// to P030 from it, the farthest approach first and the departs outward.
TEST_F(LineInit, APickPathWithFiveApproachesAndFiveDepartsIsTaken) {
  pall_test::Cell cell = line_test::line_cell();
  std::vector<std::vector<std::string>> rows;
  for (int k = -5; k <= 5; k++)
    rows.push_back(k == 0 ? std::vector<std::string>{"0"}
                          : std::vector<std::string>{std::to_string(k), "", "0", "0", std::to_string(100 * k)});
  std::vector<std::string> path;
  pall_test::add_lines(&path, pall_test::table("Path:", line_test::path_columns, rows));
  cell.items["paths"]["Pick_Path"] = path;
  start(cell);
  ASSERT_EQ(init_pall_line(0), 0) << dlog_info->List_Texts->Items->Text().utf8();
  EXPECT_EQ(line_button_state[0], LINE_MODE_RUN);
  const std::string job = job_on_robot("KV0");
  for (const char* line : {"SET I020  5", "SET I026  5", "SETE P020 (3) -500000", "SETE P024 (3) -100000",
                           "SETE P026 (3) 100000", "SETE P030 (3) 500000"})
    EXPECT_NE(job.find(std::string(line) + "\r\n"), std::string::npos) << line << "\n" << job;
}

// A job for the file alone: no frames reach the robot, yet every drop
// starts at the pallet place's zero (30, 40, 150) raised by its "Add_H:" 5.
// One box of 400 x 300 at the pallet's origin corner has its middle at
// (200, 150); the put location does not turn it and the gripper's 250 mm
// puts the flange above the box: P035 (230, 190) and D003 155 - 250.
TEST_F(LineInit, AJobForTheFileAloneStillDropsFromThePalletZero) {
  pall_test::Cell cell = line_test::line_cell();
  cell.pall_app.push_back("To_File: Yes");
  cell.items["locations"]["Pallet_Zero"] = {"Location: 30, 40, 150, 0, 0, 0, 0"};
  std::vector<std::string> pattern = {"Base: EURO", "Box_Side_X: 400", "Box_Side_Y: 300", "Box_Side_Z: 200",
                                      "Pall_Layers: 1"};
  pall_test::add_lines(&pattern, pall_test::table("Layers:", {"Step_Label", "Same_As", "Extra_x", "Extra_y", "Extra_Z"},
                                                  {{"1", "1", "0", "0", "0"}}));
  pall_test::add_lines(&pattern, pall_test::table("Layout[1]:",
                                                  {"ID_Cycle", "cycle_type", "Y_Align", "boxs_x", "boxs_y", "rot",
                                                   "sheka", "con_pnt", "plus_x_mm", "plus_y_mm", "plus_z_mm",
                                                   "dplace", "y_placed", "index"},
                                                  {{"1", "(3) Pick_And_Place", "", "1", "1", "0 Deg", "PAL--0", "0",
                                                    "0", "0", "0", "Pick_Path", "0", ""}}));
  cell.items["Pallettes"]["Plain"] = pattern;
  start(cell);
  ASSERT_EQ(init_pall_line(1), 0) << dlog_info->List_Texts->Items->Text().utf8();
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, 1);
  const std::string job = link_test::read_file((fs::path(folder) / "KV1.JBI").string());
  for (const char* line : {"SETE P035 (1) 230000", "SETE P035 (2) 190000", "ADD D003 -95000"})
    EXPECT_NE(job.find(std::string(line) + "\r\n"), std::string::npos) << line << "\n" << job;
  EXPECT_EQ(job_on_robot("KV1"), "");
}

}  // namespace
