// A palletising cell with two exit cameras for the tests of the lot
// recognition and the trigger poll: three lines, the graphical front page
// with both camera columns and two conveyor columns (CA, CB), the simulated
// I/O board, and uEye cameras that deliver the JPEG picture the test draws
// (one file per camera, read again at every grab). Camera C0 routes lines
// to the conveyors CA and CB and has trigger 3, verify exit 4 and verify
// pulse 9; camera C1 is fed by CA, has trigger -5 and exit input 6.
#pragma once

#include "shared/watchdog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/palletising/front_registry.h"
#include "app/plant_io/io_board.h"
#include "app/shell/event_log.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/exit/exit_queue.h"
#include "app/vision/exit/measurement_planning.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/exit/mezure_dog.h"
#include "app/vision/vision_start.h"
#include "platform/daqnavi/daqnavi.h"
#include "platform/ueye/ueye.h"
#include "shared/setup_items.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"
#include "tests/vision/exit_test_data.h"
#include "tests/vision/camera_test_support.h"

namespace lot_test {

namespace fs = std::filesystem;

constexpr int W = 160, H = 120;
constexpr int DISC_RADIUS = 25;
enum class Disc { none, left, right };

// Black, with a white disc of radius 25 around (40, 60) or (120, 60).
inline camera_test::Picture disc_picture(Disc disc) {
  camera_test::Picture p;
  p.width = W;
  p.height = H;
  p.bytes = 3;
  p.pixels.assign(static_cast<size_t>(W) * H * 3, 0);
  const int cx = disc == Disc::left ? 40 : 120;
  for (int y = 0; y < H && disc != Disc::none; y++)
    for (int x = 0; x < W; x++)
      if ((x - cx) * (x - cx) + (y - 60) * (y - 60) <= DISC_RADIUS * DISC_RADIUS)
        for (int b = 0; b < 3; b++) p.pixels[(static_cast<size_t>(y) * W + x) * 3 + b] = 255;
  return p;
}

inline fs::path camera_root() { return fs::temp_directory_path() / ("lot_cameras_" + std::to_string(getpid())); }

// Camera n (0 or 1) will deliver this picture from its next grab on.
inline void show_camera(int n, Disc disc) {
  camera_test::write_jpeg(camera_root() / std::to_string(n + 1) / "frame_00.jpg", disc_picture(disc));
}

inline pall_test::Cell lot_cell() {
  using pall_test::table;
  pall_test::Cell cell;
  cell.line_robots = {"A", "A", "A"};
  cell.graphics = {"Front_Graphical_Layout: Yes"};
  cell.application = {"Type_App: Durovazod", "Use_Vision: Yes", "Vision: V", "Device_IO: Sim_IO"};
  pall_test::add_lines(&cell.application, table("Areas:", {"Area_Title.", "Robot1.", "Robot2.", "Robot3."},
                                                {{"Exit", "A", "", ""}}));
  pall_test::add_lines(&cell.application, table("Conveyors:", {"Conveyor."}, {{"CA"}, {"CB"}}));
  cell.pall_app = {"Reject_Line: Yes", "Ask_Source_Conveyor: No"};
  cell.items["Vision"]["V"] = {"Type: Ueye", "Total_Num_Of_Cameras: 2", "Camera[1]: C0", "Camera[2]: C1",
                               "Double_Camera: Yes"};
  cell.items["Cameras"]["C0"] = {"Params: ", "Trigger: 3,250", "Inp_Verify_Exit: 4", "Out_Verify_Exit: 9",
                                 "Num_Outputs: 2", "Output[1]: 1", "Output[2]: 2", "O_Lines[1]: 1",
                                 "O_Lines[2]: 2,3,R", "O_Conveyor[1]: CA", "O_Conveyor[2]: CB"};
  cell.items["Cameras"]["C1"] = {"Params: ", "Calibration: CamCal", "Trigger: -5", "Source_Conveyor: CA", "Out_Exit: 6",
                                 "Num_Outputs: 1", "Output[1]: 7", "O_Lines[1]: 1,2,3", "O_Conveyor[1]: "};
  cell.items["conveyors"]["CA"] = {"Title: Conveyor A"};
  cell.items["conveyors"]["CB"] = {"Title: Conveyor B"};
  cell.items["Devices"]["Sim_IO"] = {"Device_Type: 0, IO_Device_Advantech_DAQ", "Card_Name: USB-4702,BID#0",
                                     "deviceNumber: 0", "Num_Ports: 4", "Inputs: 16", "Outputs: 16"};
  return cell;
}

using exit_test::forget_exit_data;
using exit_test::set_field;

// One record of the event log: its type, subject and second text.
struct Event {
  int type;
  std::string subject, text;
};

inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The records written to the general log from byte `from` on.
inline std::vector<Event> events_since(std::uintmax_t from) {
  std::vector<Event> out;
  std::ifstream in(log_file_path(0));
  in.seekg(static_cast<std::streamoff>(from));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f(1);
    for (char ch : line) {
      if (ch == '|')
        f.emplace_back();
      else
        f.back() += ch;
    }
    if (f.size() < 7) continue;
    out.push_back({std::atoi(f[2].c_str()), trimmed(f[3]), trimmed(f[6])});
  }
  return out;
}

inline std::uintmax_t log_size() {
  std::error_code e;
  const auto n = fs::file_size(log_file_path(0), e);
  return e ? 0 : n;
}

class Lot_Cell : public ::testing::Test {
 protected:
  void SetUp() override {
    show_main_window();
    // No watchdog of a start before: the start registers its own (the
    // table holds 35, and a full one takes no measurement sequence).
    reset_dogs();
    forget_exit_data();
    camera_test::forget_cameras();
    // No output word or board slot of a case before: the outputs it left on
    // would show in this cell's I/O image.
    reset_io_board();
    daq_sim_reset();
    fs::remove_all(camera_root());
    show_camera(0, Disc::none);
    show_camera(1, Disc::none);
    ueye_set_camera_root(camera_root().string());
    root = pall_test::start_cell(lot_cell(), register_vision_groups);
    // The start registered the measurement watchdog; the states are stepped
    // by the tests alone, never by the main timer while events are processed.
    mezure_dog.active = 0;
    ASSERT_GE(front_screen_count, 1);
    ASSERT_EQ(front_screens[0].camera_count, 2);
    ASSERT_NE(camera_items[0], nullptr);
    ASSERT_NE(camera_items[1], nullptr);
    ASSERT_TRUE(copy_io_device_item());
    io_image_size(&io_inputs, 16);
    io_image_size(&io_outputs, 16);
    open_io_board();
    ASSERT_EQ(start_camera(0, nullptr, nullptr), 0);
    ASSERT_EQ(start_camera(1, nullptr, nullptr), 0);
    init_picture(&mm_image, PICTURE_OWNS_PIXELS, camera_frame_width, camera_frame_height, camera_frame_bytes);
    // The exit buffers as the sequence's planning step makes them.
    make_exit_buffers();
    front->Atabs->ActivePageIndex = front_screens[0].page;
    run_for(50);
  }
  void TearDown() override {
    // The simulated board lives for the process: the inputs a case set
    // stayed on for the next start (a demo's verify exit, held on, never
    // rose again and its lot was never booked).
    daq_sim_reset();
    camera_test::forget_cameras();
    ueye_set_camera_root("");
    fs::remove_all(camera_root());
    forget_exit_data();
    Plint_Lang.params.count = 0;
  }
  fs::path root;
};

}  // namespace lot_test
