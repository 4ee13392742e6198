// The cell of the exit measurement sequence's tests and benchmark: three
// palletising lines, the conveyors C1, C2 and C3, the cameras a test gives,
// the measurement program "Lot" named by the faces item "Default" for
// cameras 0 and 1, and the simulated I/O board "Sim_IO"; with the helpers
// that reset the sequence's data and drive the board.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/plant_io/io_board.h"
#include "app/vision/exit/exit_queue.h"
#include "app/vision/exit/measurement_planning.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/exit/trigger_poll.h"
#include "platform/daqnavi/daqnavi.h"
#include "shared/watchdog.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vision/camera_test_support.h"
#include "tests/vision/exit_test_data.h"

namespace mezure_test {

struct Cam {
  std::string name;
  std::vector<std::string> lines;
};

// The columns of a 'Mezure' item's find table, as the store heads them.
inline const std::vector<std::string> mez_columns = {
    "Condition.", "name.", "Type.", "title.", "ideal.", "tolerance.", "display.", "display_offs_x.",
    "display_offs_y.", "Input_Pane.", "Input_Byte.", "Output_Pane.", "fudge.", "Pol.", "xx.", "yy.",
    "nx.", "ny.", "angle.", "end_plus.", "end_minus.", "polarity.", "weight.", "contrast.",
    "v0.", "v1.", "v2.", "v3.", "v4.", "v5.", "v6.", "v7.", "v8.", "v9.",
    "rez0.", "rez1.", "rez2.", "rez3.", "rez4.", "rez5.", "rez6.", "rez7.", "rez8.", "rez9.", "rez10."};

// A find's row: its inputs from cell 24 on, other cells by number.
inline std::vector<std::string> mez_row(const std::string& name, const std::string& type,
                                        const std::vector<std::string>& inputs,
                                        const std::vector<std::pair<int, std::string>>& cells = {}) {
  std::vector<std::string> row(mez_columns.size());
  row[1] = name;
  row[2] = type;
  row[3] = name;
  row[10] = "Main";
  row[11] = "0";
  for (size_t k = 0; k < inputs.size(); k++) row[24 + k] = inputs[k];
  for (const auto& [c, text] : cells) row[c] = text;
  return row;
}

using Rows = std::vector<std::vector<std::string>>;

// "Lot": the light level of the middle of the picture decides the line: a
// white lot goes to line 1, a black one to line 2, a grey one nowhere. More
// finds run between the light meter and the decision.
inline std::vector<std::string> lot_program(const Rows& more = {}) {
  std::vector<std::string> lines = {"display_color: 65280", "Calibration: "};
  Rows rows = {mez_row("Lamp", "Light_Meter", {"100", "80", "120", "80", "0", "1"})};
  rows.insert(rows.end(), more.begin(), more.end());
  rows.push_back(mez_row("Pick", "Decision", {"in_range({Lamp.Run_V},1,0.2)", "in_range({Lamp.Run_V},0,0.2)"}));
  pall_test::add_lines(&lines, pall_test::table("Mez_Table:", mez_columns, rows));
  pall_test::add_lines(&lines, pall_test::table("Panes:", {"name."}, {{"Main"}}));
  return lines;
}

inline camera_test::Picture plain(int width, int height, unsigned char level) {
  camera_test::Picture p;
  p.width = width;
  p.height = height;
  p.bytes = 3;
  p.pixels.assign(static_cast<size_t>(width) * height * 3, level);
  return p;
}

inline void forget_exit_data() {
  exit_test::forget_exit_data();
  mm_picture_next_step = 0;
  lot_event_id[0] = 0;
  io_previous_inputs = 0;
  camera_chart_ready = 0;
  std::memset(static_cast<void*>(&mezure_dog), 0, sizeof mezure_dog);
  dog_init(0);
}


// A camera that measures: started, its trigger on that input.
inline Cam measuring(const std::string& name, int trigger, const std::vector<std::string>& more = {}) {
  Cam cam{name, {"Active: Yes", "Trigger: " + std::to_string(trigger)}};
  cam.lines.insert(cam.lines.end(), more.begin(), more.end());
  return cam;
}

// Two outputs: bit a for line 1, bit b for line 2.
inline std::vector<std::string> two_outputs(int a, int b, const char* conveyor_a = "", const char* conveyor_b = "") {
  return {"Num_Outputs: 2", "Output[1]: " + std::to_string(a), "Output[2]: " + std::to_string(b), "O_Lines[1]: 1",
          "O_Lines[2]: 2", std::string("O_Conveyor[1]: ") + conveyor_a, std::string("O_Conveyor[2]: ") + conveyor_b};
}


// The cell's items; total: "Total_Num_Of_Cameras:" (the count of cameras
// when empty). A camera without lines has no item.
inline pall_test::Cell mezure_cell(const std::vector<Cam>& cameras, const std::vector<std::string>& vision_extra = {},
                                   const std::string& use_vision = "Yes", const std::string& total = "",
                                   const Rows& more_finds = {}) {
  pall_test::Cell cell;
  cell.line_robots = {"A", "A", "A"};
  cell.graphics = {"Front_Graphical_Layout: Yes"};
  cell.pall_app = {"Reject_Line: Yes"};
  cell.application = {"Type_App: Durovazod", "Use_Vision: " + use_vision, "Vision: V", "Device_IO: Sim_IO"};
  pall_test::add_lines(&cell.application, pall_test::table("Areas:", {"Area_Title.", "Robot1.", "Robot2.", "Robot3."},
                                                           {{"Exit", "A", "", ""}}));
  pall_test::add_lines(&cell.application, pall_test::table("Conveyors:", {"Conveyor."}, {{"C1"}, {"C2"}, {"C3"}}));
  std::vector<std::string> vision = {
      "Type: Ueye", "Total_Num_Of_Cameras: " + (total.empty() ? std::to_string(cameras.size()) : total)};
  for (size_t n = 0; n < cameras.size(); n++)
    vision.push_back("Camera[" + std::to_string(n + 1) + "]: " + cameras[n].name);
  vision.insert(vision.end(), vision_extra.begin(), vision_extra.end());
  cell.items["Vision"]["V"] = vision;
  for (const Cam& cam : cameras)
    if (!cam.lines.empty()) cell.items["Cameras"][cam.name] = cam.lines;
  for (const char* conveyor : {"C1", "C2", "C3"}) cell.items["conveyors"][conveyor] = {"Title: Conveyor"};
  cell.items["Mezures"]["Lot"] = lot_program(more_finds);
  cell.items["List_of_Mesurement_Faces"]["Default"] = {"Num_Faces: 2", "Face[1]: Lot", "Face[2]: Lot"};
  cell.items["Devices"]["Sim_IO"] = {"Device_Type: 0, IO_Device_Advantech_DAQ", "Card_Name: USB-4702,BID#0",
                                     "deviceNumber: 0", "Num_Ports: 4", "Inputs: 16", "Outputs: 16"};
  return cell;
}

// Opens the cell's board with 16 inputs and 16 outputs, every output off.
inline bool open_cell_board() {
  if (!copy_io_device_item()) return false;
  io_image_size(&io_inputs, 16);
  io_image_size(&io_outputs, 16);
  io_image_put_bits(&io_outputs, 0, 16, 0);  // no output left on by an earlier cell
  open_io_board();
  return true;
}

// Inputs 0 to 15 of the simulated board, bit n input n.
inline void set_inputs(int word) {
  daq_sim_set_input(0, 0, word & 0xFF);
  daq_sim_set_input(0, 1, (word >> 8) & 0xFF);
}
inline int outputs() { return daq_sim_output(0, 0) | daq_sim_output(0, 1) << 8; }

}  // namespace mezure_test
