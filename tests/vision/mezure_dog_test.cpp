// The exit measurement sequence "Mezure" on the real palletising front page
// (graphical layout, camera and conveyor columns) offscreen: its start, the
// planning of its first tick, and its ticks one by one over the simulated
// I/O board and the simulated cameras, which read the JPEG files the tests
// draw. The library's stopwatch is paused and stepped a tenth of a second at
// a time, so the trigger debounce, the pulses and the hold after a manual
// route see exact times.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/palletising/front_registry.h"
#include "app/palletising/pall_buttons.h"
#include "app/plant_io/io_board.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/exit/exit_queue.h"
#include "app/vision/exit/measurement_planning.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/exit/mezure_dog.h"
#include "app/vision/exit/trigger_poll.h"
#include "app/vision/ueye_camera.h"
#include "app/vision/vision_start.h"
#include "platform/daqnavi/daqnavi.h"
#include "platform/ueye/ueye.h"
#include "platform/vcl/screen_controls.h"
#include "shared/stopwatch.h"
#include "shared/variables.h"
#include "shared/watchdog.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"
#include "tests/vision/camera_test_support.h"
#include "tests/vision/mezure_cell.h"

namespace {

namespace fs = std::filesystem;
using pall_test::table;

using namespace mezure_test;

std::string text_of(const String& text) { return to_text(text); }

bool registered() { return std::find(active_dogs, active_dogs + MAX_DOGS, &mezure_dog) != active_dogs + MAX_DOGS; }

// The trace lines from the last clear_traces on, in order.
std::vector<std::string> trace_lines() {
  std::vector<std::string> out;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
    out.push_back(static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text);
  return out;
}

// The trace lines that begin with the prefix, in order.
std::vector<std::string> traced_with(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : trace_lines())
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

class Mezure : public ::testing::Test {
 protected:
  void SetUp() override {
    show_main_window();
    // No watchdog of a start before: the start registers its own (the
    // table holds 35, and a full one takes no measurement sequence).
    reset_dogs();
    // The tests step the sequence themselves, tick by tick.
    front->Timer1->Enabled = false;
    forget_exit_data();
    camera_test::forget_cameras();
    daq_sim_reset();
    sys_time_ms();  // its first reading starts the watch
    stopwatch(2);
  }
  void TearDown() override {
    front->Timer1->Enabled = true;
    stopwatch(1);
    daq_sim_reset();  // no input or output of this case on the next start's board
    forget_exit_data();
    camera_test::forget_cameras();
    Plint_Lang.params.count = 0;
  }

  // Starts the cell of mezure_cell with these cameras and opens its board;
  // with_page false starts it without the front page.
  void start(const std::vector<Cam>& cameras, const std::vector<std::string>& vision_extra = {},
             const std::string& use_vision = "Yes", bool with_page = true, const std::string& total = "") {
    const pall_test::Cell cell = mezure_cell(cameras, vision_extra, use_vision, total);
    root = with_page ? pall_test::start_cell(cell, register_vision_groups)
                     : pall_test::start_cell_without_page(cell, register_vision_groups);
    // A start on a window that holds pages takes a new main window: its
    // main-loop timer is stopped too.
    front->Timer1->Enabled = false;
    ueye_set_camera_root((root / "cameras").string());
    ASSERT_TRUE(open_cell_board());
    if (with_page) {
      ASSERT_GE(front_screen_count, 1);
      front->Atabs->ActivePageIndex = front_screens[0].page;
      run_for(30);
    }
  }
  // The picture camera n (0-based) delivers from now on.
  void draw(int camera, unsigned char level, int width = 320, int height = 240) {
    camera_test::write_jpeg(root / "cameras" / std::to_string(camera + 1) / "lot.jpg", plain(width, height, level));
  }

  // Cameras 0 and 1, each measuring, with a plain picture of its own
  // level and size, set up in that order by the first tick.
  struct Frame {
    unsigned char level;
    int width, height;
  };
  void start_two_cameras(Frame first, Frame second) {
    start({measuring("K0", 1), measuring("K1", 2)});
    draw(0, first.level, first.width, first.height);
    draw(1, second.level, second.width, second.height);
    tick();
    ASSERT_EQ(camera_chart_ready, 1);
  }

  static long tick() {
    dog_time = sys_time_ms();
    return measurement_dog_step(&mezure_dog);
  }
  static void pass_ms(int ms) {
    for (int i = 0; i < ms / 100; i++) stopwatch(3);
  }
  // A tick, then a tenth of a second.
  static void ticks(int n) {
    for (int i = 0; i < n; i++) {
      tick();
      pass_ms(100);
    }
  }
  static void press(int camera, int row, int index) {
    sUser event{};
    event.event_panel = front_screens[0].first_camera_panel + camera;
    event.group_index = row;
    event.event_index = index;
    camera_column_event("", GUI_BUTTON, &event);
  }
  std::vector<std::string> events() const {
    std::ifstream in(root / "logs" / "log.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The number of event lines that hold the text.
  int events_with(const std::string& text) const {
    int n = 0;
    for (const std::string& l : events()) n += l.find(text) != std::string::npos;
    return n;
  }
  static std::vector<std::string> pictures_per_tick(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) {
      pall_test::clear_traces();
      tick();
      pass_ms(100);
      std::string taken;
      for (const std::string& line : traced_with("PICTURE # =")) taken += line.substr(11);
      out.push_back(taken);
    }
    return out;
  }

  fs::path root;
};

TEST_F(Mezure, TheSequenceRegistersOnlyWithVisionOnAndACamera) {
  const struct {
    const char* use_vision;
    const char* cameras;
    bool registered;
  } cases[] = {{"Yes", "1", true}, {"yes", "1", false}, {"Yes", "0", false}, {"Yes ", "1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.use_vision) + " / " + c.cameras);
    forget_exit_data();
    pall_test::clear_traces();
    start({measuring("C0", 1)}, {}, c.use_vision, false, c.cameras);
    EXPECT_EQ(registered(), c.registered);
    EXPECT_EQ(pall_test::traced("MEZURE Go "), c.registered);
    if (!c.registered) continue;
    EXPECT_STREQ(mezure_dog.name, "Mezure");
    EXPECT_EQ(mezure_dog.state_count, MEZ_STATES);
    EXPECT_EQ(mezure_dog.step, 0);
    EXPECT_EQ(mezure_dog.active, 1);
    EXPECT_TRUE(pall_test::traced("RUNT =0.00000000"));
    EXPECT_TRUE(pall_test::traced("^^^^^^^^^^^^^^^^^^^^^^^^^^^^"));
  }
}

TEST_F(Mezure, TheWatchdogDisplayNamesTheCurrentState) {
  start({measuring("C0", 1)}, {}, "Yes", false);
  const int slot = static_cast<int>(std::find(active_dogs, active_dogs + MAX_DOGS, &mezure_dog) - active_dogs);
  ASSERT_LT(slot, MAX_DOGS);
  const struct {
    int step;
    const char* shown;
  } cases[] = {{0, "plan "},
               {3, "MONITOR_LOOP_CHECK_TRIGGER"},
               {9, "MMEZ_WAIT_OUT"},
               {17, "MEZURE_LOOP_NEXTCAM"},
               {19, "MONITOR_MEZURE_error "},
               {20, "MONITOR_MEZURE_end "}};
  for (const auto& c : cases) {
    mezure_dog.step = c.step;
    show_dog_row(slot, 1);
    EXPECT_EQ(text_of(Win_Ongo->dgList->Cells[2][slot]), c.shown) << c.step;
    EXPECT_EQ(text_of(Win_Ongo->dgList->Cells[1][slot]), "Mezure");
  }
  // The first tick plans, passes states 1 and 2 and waits at camera 0.
  mezure_dog.step = 0;
  EXPECT_EQ(tick(), 0);
  show_dog_row(slot, 1);
  EXPECT_EQ(text_of(Win_Ongo->dgList->Cells[2][slot]), "MONITOR_LOOP_CHECK_TRIGGER");
  EXPECT_EQ(mm_camera, 0);
}

// The planning, camera by camera: the debounce time of its trigger, whether
// it starts, the exposure it takes, the exit buffers of its outputs.
TEST_F(Mezure, ThePlanningStepSetsUpEveryCameraFromItsItem) {
  const struct {
    const char* trigger;
    const char* active;
    int debounce;
    bool started;
    double exposure;  // 0: none set
  } cases[] = {{"5", "yes", 0, true, 12.5},
               {"5,120", "ON", 120, true, 33.25},
               {"6,40", "TRUE", 40, true, 33.25},
               {"7", "No", 0, false, 0},
               {"8", "", 0, false, 0}};
  std::vector<Cam> cameras;
  for (int n = 0; n < 5; n++) {
    Cam cam{"K" + std::to_string(n), {std::string("Active: ") + cases[n].active,
                                      std::string("Trigger: ") + cases[n].trigger}};
    cameras.push_back(cam);
  }
  // Camera 0: the conveyors C1 and C2 with an empty one between; camera 1: C3.
  pall_test::add_lines(&cameras[0].lines, {"Num_Outputs: 3", "Output[1]: 1", "Output[2]: 2", "Output[3]: 3",
                                           "O_Lines[1]: 1", "O_Lines[2]: 2", "O_Lines[3]: 3",
                                           "O_Conveyor[1]: C1", "O_Conveyor[2]: ", "O_Conveyor[3]: C2"});
  pall_test::add_lines(&cameras[1].lines, {"Num_Outputs: 1", "Output[1]: 4", "O_Lines[1]: 1", "O_Conveyor[1]: C3"});
  start(cameras);
  for (int n = 0; n < 5; n++) draw(n, 200, n == 2 ? 64 : 32, n == 2 ? 48 : 24);
  make_variable("pm_exposure_cam0", 0, 12.5);
  make_variable("pm_exposure_cam1", 0, 33.25);
  pall_test::clear_traces();
  ASSERT_EQ(tick(), 0);

  for (int n = 0; n < 5; n++) {
    SCOPED_TRACE(n);
    EXPECT_EQ(trigger_debounce_ms[n], cases[n].debounce);
    EXPECT_EQ(ueye_open[n] != 0, cases[n].started);
    EXPECT_EQ(ueye_camera_settings(n + 1)->exposure, cases[n].exposure);
  }
  ASSERT_EQ(exit_buffer_count, 3) << "the empty conveyor takes no buffer";
  const char* names[] = {"C1", "C2", "C3"};
  for (int k = 0; k < 3; k++) {
    EXPECT_STREQ(exit_buffer_names[k], names[k]);
    EXPECT_STREQ(exit_buffers[k].name, "Example");
    EXPECT_EQ(exit_buffers[k].count, 0);
    EXPECT_EQ(exit_buffers[k].capacity, 100);
    EXPECT_TRUE(pall_test::traced(std::string("XXXXXX GO ") + names[k]));
  }
  EXPECT_TRUE(pall_test::traced("PLAN MEZURE "));
  EXPECT_TRUE(pall_test::traced("Desire Exp =12.50000000"));
  EXPECT_EQ(auto_chuck[0], 1);
  EXPECT_EQ(camera_chart_ready, 1);
  // The program on the first camera column's chart, its axes the size of
  // the camera opened last; the picture holds the largest frame.
  auto* chart = dynamic_cast<TRChart*>(camera_column_control(0, 0, 0));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(mm_program.chart, chart);
  EXPECT_EQ(mm_program.flags, MEZ_EXIT_PROGRAM);
  EXPECT_EQ(chart->Scale1X.RangeHigh, 64);
  EXPECT_EQ(chart->Scale1Y.RangeHigh, 48);
  EXPECT_EQ(mm_image.flags, PICTURE_OWNS_PIXELS | PICTURE_BOTTOM_UP);
  EXPECT_EQ(mm_image.columns, 64);
  EXPECT_EQ(mm_image.rows, 48);
  EXPECT_EQ(mm_image.bytes_per_pixel, 3);
  EXPECT_EQ(mezure_dog.step, MEZ_MONITOR_LOOP_CHECK_TRIGGER) << "states 1 and 2 ran in the same tick";

  // A second planning keeps every buffer with its lots.
  sLot lot{};
  lot.valid = 1;
  lot.input_line = 2;
  add_to_buffer(&exit_buffers[0], &lot);
  add_to_buffer(&exit_buffers[2], &lot);
  add_to_buffer(&exit_buffers[2], &lot);
  plan_measurement_step(&mezure_dog);
  ASSERT_EQ(exit_buffer_count, 3);
  EXPECT_EQ(exit_buffers[0].count, 1);
  EXPECT_EQ(exit_buffers[1].count, 0);
  EXPECT_EQ(exit_buffers[2].count, 2);
  EXPECT_EQ(exit_buffer_lot(&exit_buffers[2], 1)->input_line, 2);
  for (int k = 0; k < 3; k++) EXPECT_STREQ(exit_buffer_names[k], names[k]);
  EXPECT_EQ(mezure_dog.step, MEZ_MONITOR_MONITOR);
}

// Cameras from 10 on, input numbers outside -15 to 15 and an eleventh exit
// buffer are refused with a trace that names the camera; the picture and
// program are set up although the last active camera failed to start.
TEST_F(Mezure, ThePlanningRefusesWhatTheTablesCannotHold) {
  std::vector<Cam> cameras;
  Cam first = measuring("K0", 16, {"Inp_Verify_Exit: -16", "Out_Exit: 3", "Num_Outputs: 11"});
  for (int k = 1; k <= 11; k++) {
    first.lines.push_back("Output[" + std::to_string(k) + "]: 1");
    first.lines.push_back("O_Conveyor[" + std::to_string(k) + "]: B" + std::to_string(k - 1));
  }
  cameras.push_back(first);
  cameras.push_back(measuring("K1", 2));  // no pictures: it cannot start
  for (int n = 2; n < 10; n++) cameras.push_back({"None" + std::to_string(n), {}});
  cameras.push_back(measuring("K10", 4, {"Num_Outputs: 1", "Output[1]: 5", "O_Conveyor[1]: B99"}));
  start(cameras);
  draw(0, 200, 32, 24);
  pall_test::clear_traces();
  tick();
  EXPECT_TRUE(pall_test::traced("Camera Not Measured =10"));
  EXPECT_TRUE(pall_test::traced("Camera 0 Trigger: 16 refused"));
  EXPECT_TRUE(pall_test::traced("Camera 0 Inp_Verify_Exit: -16 refused"));
  EXPECT_TRUE(traced_with("Camera 0 Out_Exit:").empty()) << "input 3 is one of the tables'";
  EXPECT_TRUE(pall_test::traced("Camera 0 Exit Buffer Refused B10"));
  EXPECT_EQ(exit_buffer_count, 10);
  EXPECT_EQ(find_exit_buffer("B99"), nullptr) << "camera 10 is not measured";
  EXPECT_EQ(ueye_open[0], 1);
  EXPECT_EQ(ueye_open[1], 0);
  double failure = 0;
  EXPECT_EQ(get_variable("Camera_Failure", 1, &failure), 0);
  EXPECT_EQ(failure, 1);
  EXPECT_EQ(camera_chart_ready, 1) << "camera 0 started";
  EXPECT_EQ(mm_image.columns, 32);
}

// Each picture brought takes the frame of its own camera, whatever size the
// camera set up last has; the memory keeps the largest frame for any later
// copy. Without a destination nothing is copied and the copy fails.
TEST_F(Mezure, ABroughtPictureTakesItsOwnCamerasFrame) {
  ASSERT_NO_FATAL_FAILURE(start_two_cameras({40, 16, 8}, {220, 64, 48}));
  ASSERT_EQ(mm_image.columns, 64);
  ASSERT_EQ(bring_camera_picture(0), 0);
  EXPECT_EQ(mm_image.columns, 16);
  EXPECT_EQ(mm_image.rows, 8);
  EXPECT_EQ(mm_image.bytes_per_pixel, 3);
  EXPECT_GE(mm_image.own_size, 64 * 48 * 3) << "the larger frame still fits";
  EXPECT_EQ(std::memcmp(mm_image.own_pixels, ueye_image_mem[0][0], 16 * 8 * 3), 0);
  EXPECT_LT(*picture_pixel(&mm_image, 3, 3), 80) << "camera 0's dark frame";
  ASSERT_EQ(bring_camera_picture(1), 0);
  EXPECT_EQ(mm_image.columns, 64);
  EXPECT_EQ(std::memcmp(mm_image.own_pixels, ueye_image_mem[1][0], 64 * 48 * 3), 0);
  EXPECT_GT(*picture_pixel(&mm_image, 10, 10), 200);
  EXPECT_EQ(copy_camera_frame(1, nullptr), -1);
  EXPECT_EQ(bring_camera_picture(4), -1) << "a camera never set up has no frame";
  EXPECT_EQ(bring_camera_picture(10), -1);
}

// The larger camera set up first: the shared frame size is the smaller
// one's, and the larger camera's picture is still its whole frame.
TEST_F(Mezure, ABroughtPictureIsItsCamerasWholeFrameWhicheverWasSetUpLast) {
  ASSERT_NO_FATAL_FAILURE(start_two_cameras({220, 64, 48}, {40, 16, 8}));
  ASSERT_EQ(camera_frame_width * camera_frame_height, 16 * 8) << "camera 1 was set up last";
  // The picture held before is camera 1's dark one: none of it may stay.
  ASSERT_EQ(bring_camera_picture(1), 0);
  ASSERT_EQ(bring_camera_picture(0), 0);
  EXPECT_EQ(mm_image.columns, 64);
  EXPECT_EQ(mm_image.rows, 48);
  EXPECT_EQ(std::memcmp(mm_image.own_pixels, ueye_image_mem[0][0], 64 * 48 * 3), 0);
  EXPECT_GT(*picture_pixel(&mm_image, 60, 44), 200) << "camera 0's bright frame to its far corner";
  // A destination of the shared size cannot hold camera 0's frame: no
  // picture, rather than a part of one.
  std::vector<unsigned char> shared(16 * 8 * 3, 0xAB);
  EXPECT_EQ(copy_camera_frame(0, shared.data()), -1);
  EXPECT_EQ(copy_camera_frame(1, shared.data()), 0);
}

void set_field(sUser* item, const std::string& key, const std::string& value) {
  for (int k = 0; k < item->params.count; k++)
    if (key == item->param_slots[k].key) {
      str_set(item->param_slots[k].value, value.c_str(), sizeof item->param_slots[k].value);
      return;
    }
  ADD_FAILURE() << "no field " << key;
}

// The first tick plans; the next (a pass) sees the trigger edges, the one
// after (the loop's start) accepts them: the fourth tick is a pass that
// finds every lot accepted.
constexpr int TICKS_TO_ACCEPTED = 3;

TEST_F(Mezure, OnlyCameraZeroTakesTheTwoCameraEntry) {
  const struct {
    const char* double_camera;
    bool entry;
  } cases[] = {{"true", true}, {"On", true}, {"", false}, {"No", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.double_camera);
    forget_exit_data();
    camera_test::forget_cameras();
    daq_sim_reset();
    start({measuring("K0", 1), measuring("K1", 2)}, {std::string("Double_Camera: ") + c.double_camera});
    draw(0, 128);
    draw(1, 128);
    set_inputs(1 << 1 | 1 << 2);
    // The start's own loop may have planned already on a slow machine: the
    // traces of every tick up to the fourth are read.
    pall_test::clear_traces();
    ticks(TICKS_TO_ACCEPTED);
    tick();
    EXPECT_EQ(pall_test::traced("PICTURE EE # =0"), c.entry);
    EXPECT_EQ(pall_test::traced("PICTURE # =0"), !c.entry);
    EXPECT_TRUE(pall_test::traced("PICTURE # =1")) << "camera 1 measures on its own";
  }
}

// Three cameras: one pass over all of them in one tick, the loop's start in
// the next; a decided lot is not pictured again while it stands, an
// undecided one (camera 2's) is tried at every pass; FIND on camera 2 while
// the loop waits at camera 0 runs camera 2 alone; a lowered count ends the
// pass earlier. FIND makes an accepted trigger 0 and 0 into -1.
TEST_F(Mezure, EachCameraIsVisitedEverySecondTickInTurn) {
  start({measuring("K0", 1), measuring("K1", 2), measuring("K2", 3)});
  for (int n = 0; n < 3; n++) draw(n, 128, 32, 24);
  constexpr int ALL = 1 << 1 | 1 << 2 | 1 << 3;
  set_inputs(ALL);
  ticks(TICKS_TO_ACCEPTED);
  using Ticks = std::vector<std::string>;
  EXPECT_EQ(pictures_per_tick(4), (Ticks{"012", "", "2", ""}));

  ASSERT_EQ(mezure_dog.step, MEZ_MONITOR_LOOP_CHECK_TRIGGER);
  ASSERT_EQ(mm_camera, 0);
  ASSERT_EQ(trigger_accepted[2], 1);
  press(2, 4, 1);
  EXPECT_EQ(trigger_accepted[2], 0);
  press(2, 4, 1);
  EXPECT_EQ(trigger_accepted[2], -1);
  EXPECT_EQ(mezure_dog.step, MEZ_MONITOR_LOOP_PREPARE_ANAL);
  EXPECT_EQ(pictures_per_tick(3), (Ticks{"2", "", "2"}));

  // New lots at every camera, with two cameras counted.
  set_field(&vision_item, "Total_Num_Of_Cameras:", "2");
  set_inputs(0);
  ticks(2);
  set_inputs(ALL);
  std::string taken;
  for (const std::string& pass : pictures_per_tick(TICKS_TO_ACCEPTED + 4)) taken += pass;
  EXPECT_EQ(taken, "01");
}

// A decided lot waits while its verify-exit input is on and gets its
// outputs in the first pass with it off; a lot that leaves first gets none.
TEST_F(Mezure, ADecidedLotGetsItsOutputsOnceItsVerifyExitIsOff) {
  const struct {
    const char* what;
    int inputs_after;  // the trigger on 1, the verify exit on 2
    int outputs_after;
    const char* trace;
  } cases[] = {{"the verify exit drops", 1 << 1, 1 << 6, nullptr},
               {"the lot leaves first", 1 << 2, 0, "Decided Lot Left Camera =0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    forget_exit_data();
    daq_sim_reset();
    Cam camera = measuring("K0", 1, two_outputs(5, 6));
    camera.lines.push_back("Inp_Verify_Exit: 2");
    start({camera});
    set_inputs(1 << 1 | 1 << 2);
    tick();  // planned
    lot_decided[0] = 1;
    decided_line[0] = 1;
    ticks(2);  // a pass with the verify exit on, the loop's start
    EXPECT_EQ(verify_level[0] != 0, true);
    EXPECT_EQ(outputs(), 0);
    EXPECT_EQ(lot_decided[0], 1) << "the lot still waits";
    set_inputs(c.inputs_after);
    pall_test::clear_traces();
    tick();
    EXPECT_EQ(outputs(), c.outputs_after);
    EXPECT_EQ(lot_decided[0], 0);
    if (c.trace) {
      EXPECT_TRUE(pall_test::traced(c.trace));
    }
  }
}

// An operator's line choice is routed at the next tick, which does not
// wait; at any camera but camera 0 the operator's outputs then hold for
// 1,500 ms of the program's clock, over the ticks that go on meanwhile,
// even when the lot is no longer seen.
TEST_F(Mezure, ALineButtonRoutesAtTheNextTickAndHoldsAfterCameraOneOnTheClock) {
  start({measuring("K0", 1, two_outputs(5, 6)), measuring("K1", 2, two_outputs(7, 8))});
  set_inputs(1 << 1 | 1 << 2);
  ticks(2);
  const struct {
    int camera;
    int bit;
    bool holds;
  } cases[] = {{0, 6, false}, {1, 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.camera);
    press(c.camera, 5, 1);  // the second line
    EXPECT_EQ(mezure_dog.step, MEZ_MMEZ_SET_OUT);
    EXPECT_EQ(manual_route_pending[c.camera], 1);
    const auto begun = std::chrono::steady_clock::now();
    tick();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    EXPECT_LT(ms, 1000) << "the tick does not wait";
    EXPECT_NE(outputs() & 1 << c.bit, 0);
    EXPECT_EQ(manual_route_pending[c.camera], c.holds ? 1 : 0);
    if (!c.holds) {
      pass_ms(100);
      continue;
    }
    set_inputs(1 << 1);  // camera 1's lot is no longer seen
    int held_ms = 0;
    while (manual_route_pending[c.camera] && held_ms < 3000) {
      pass_ms(100);
      held_ms += 100;
      tick();
      if (manual_route_pending[c.camera]) {
        EXPECT_NE(outputs() & 1 << c.bit, 0) << "held at " << held_ms;
      }
    }
    EXPECT_GE(held_ms, 1500);
    EXPECT_LE(held_ms, 1600) << "released at the camera's next visit";
    ticks(2);
    EXPECT_EQ(outputs() & 1 << c.bit, 0) << "off once the hold is over, the lot gone";
  }
}

// A camera fed by a conveyor takes no picture: its outputs follow the
// oldest lot of that conveyor's exit buffer.
TEST_F(Mezure, ACameraFedByAConveyorFollowsItsOldestLotWithoutAPicture) {
  Cam fed = measuring("K1", 2, two_outputs(7, 8));
  fed.lines.push_back("Source_Conveyor: C1");
  start({measuring("K0", 1, {"Num_Outputs: 1", "Output[1]: 5", "O_Lines[1]: 1", "O_Conveyor[1]: C1"}), fed});
  draw(0, 128);
  draw(1, 128);
  tick();
  S0buffer* c1 = find_exit_buffer("C1");
  ASSERT_NE(c1, nullptr);
  sLot lot{};
  lot.valid = 1;
  lot.input_line = 1;
  lot.output_line = 1;
  add_to_buffer(c1, &lot);
  set_inputs(1 << 2);
  pall_test::clear_traces();
  ticks(TICKS_TO_ACCEPTED);
  EXPECT_EQ(outputs(), 1 << 8) << "the oldest lot's line 2";
  EXPECT_TRUE(pall_test::traced(" Checking Buffer  C1"));
  EXPECT_TRUE(traced_with("PICTURE # =1").empty());
  EXPECT_EQ(c1->count, 1) << "the lot stays in the buffer";
}

TEST_F(Mezure, AStepOutsideTheStatesIsTracedAtEveryTick) {
  start({measuring("K0", 1)}, {}, "Yes", false);
  tick();
  for (int step : {21, -1, 99}) {
    mezure_dog.step = step;
    for (int t = 0; t < 2; t++) {
      pall_test::clear_traces();
      EXPECT_EQ(tick(), -100) << step;
      EXPECT_TRUE(pall_test::traced("GOT TO BAD VAL ")) << step;
      EXPECT_EQ(mezure_dog.step, step);
    }
  }
  // The error state ends the sequence for good.
  mezure_dog.step = MEZ_MONITOR_MEZURE_ERROR;
  pall_test::clear_traces();
  EXPECT_EQ(tick(), -100);
  EXPECT_TRUE(pall_test::traced("ERROR "));
  EXPECT_EQ(mezure_dog.step, MEZ_MONITOR_MEZURE_END);
  EXPECT_EQ(mezure_dog.active, 0);
}

// A lot standing two seconds at the camera is decided once: one decision
// event, one "New Lot", its line's output alone, even when its picture
// changes while it stands; a new lot after it is decided anew.
TEST_F(Mezure, ALotStandingAtTheCameraIsDecidedOnce) {
  start({measuring("K0", 1, two_outputs(5, 6))});
  draw(0, 255);  // a white lot: line 1
  tick();
  set_inputs(1 << 1);
  for (int i = 0; i < 20; i++) {
    if (i == 10) draw(0, 0);  // its picture turns black: line 2
    pass_ms(100);
    tick();
  }
  EXPECT_EQ(outputs(), 1 << 5);
  EXPECT_EQ(events_with("|6,ev_set_io|"), 1);
  EXPECT_EQ(events_with("New Lot"), 1);
  EXPECT_EQ(runs_since_paint, 1) << "measured once";
  set_inputs(0);
  ticks(2);
  set_inputs(1 << 1);
  ticks(8);
  EXPECT_EQ(outputs(), 1 << 6) << "the next lot, black";
  EXPECT_EQ(events_with("|6,ev_set_io|"), 2);
}

// A freeze that brings no picture (the file unreadable or removed, the
// camera gone) is a failed try: the lot is never routed on the previous
// lot's picture; the failure is traced and logged once, naming the camera;
// the fourth try sends the lot down the reject road (camera 0 is automatic),
// once.
TEST_F(Mezure, ALotWithoutAPictureIsAFailedTryNeverRoutedOnAnEarlierPicture) {
  const struct {
    const char* what;
    void (*spoil)(const fs::path& picture);
  } cases[] = {
      {"unreadable", [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << "no picture"; }},
      {"removed", [](const fs::path& p) { fs::remove(p); }},
      {"camera gone", [](const fs::path&) { is_ExitCamera(ueye_handle[0]); }},
  };
  constexpr int LINE_OUTPUTS = 1 << 5 | 1 << 6, REJECT_OUTPUT = 1 << 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    forget_exit_data();
    camera_test::forget_cameras();
    daq_sim_reset();
    start({measuring("K0", 1, {"Num_Outputs: 3", "Output[1]: 5", "Output[2]: 6", "Output[3]: 7", "O_Lines[1]: 1",
                               "O_Lines[2]: 2", "O_Lines[3]: R"})});
    draw(0, 255);
    tick();
    ASSERT_EQ(auto_chuck[0], 1);
    set_inputs(1 << 1);
    ticks(6);
    ASSERT_EQ(outputs(), 1 << 5) << "the first lot, white";
    set_inputs(0);
    ticks(2);
    c.spoil(root / "cameras" / "1" / "lot.jpg");
    const int runs = runs_since_paint;
    const size_t writes = daq_sim_write_log(0).size();
    pall_test::clear_traces();
    set_inputs(1 << 1);
    ticks(20);
    EXPECT_EQ(outputs(), REJECT_OUTPUT);
    const std::vector<daq_sim_write> log = daq_sim_write_log(0);
    for (size_t i = writes; i < log.size(); i++)
      EXPECT_EQ(log[i].word & LINE_OUTPUTS, 0u) << "no line output at " << log[i].ms;
    EXPECT_EQ(runs_since_paint, runs) << "no program ran";
    EXPECT_EQ(traced_with("Picture Failed Camera =0").size(), 4u) << "four tries";
    EXPECT_EQ(events_with("No Picture From Camera K0"), 1);
    EXPECT_EQ(events_with("| Reject"), 1);
    EXPECT_EQ(events_with("|6,ev_set_io|"), 2) << "the first lot's line and this lot's reject road";
    EXPECT_EQ(events_with("| Output To Reject Road"), 1);
    EXPECT_EQ(pending_lots[0].input_line, -1);
  }
}

// The whole road of lots: camera 0 measures them and routes them towards
// the conveyor C1 (lines 1 and 2) or C3 (the reject path); camera 1 is fed
// by C1. Inputs: camera 0's trigger 1 (200 ms debounce) and verify exit 2,
// camera 1's trigger 3 and exit 4. Outputs: camera 0's bits 5, 6 and 7,
// its verify-exit pulse 9; camera 1's bits 10 and 11.
TEST_F(Mezure, TheWholeRoadOfLotsFromCameraToConveyorToTheNextCamera) {
  Cam measure{"Measure", {"Active: Yes", "Trigger: 1,200", "Inp_Verify_Exit: 2", "Out_Verify_Exit: 9",
                          "Num_Outputs: 3", "Output[1]: 5", "Output[2]: 6", "Output[3]: 7", "O_Lines[1]: 1",
                          "O_Lines[2]: 2", "O_Lines[3]: R", "O_Conveyor[1]: C1", "O_Conveyor[2]: C1",
                          "O_Conveyor[3]: C3"}};
  Cam follow{"Follow", {"Active: No", "Trigger: 3", "Out_Exit: 4", "Source_Conveyor: C1"}};
  pall_test::add_lines(&follow.lines, two_outputs(10, 11));
  start({measure, follow});
  constexpr int TRIGGER = 1 << 1, VERIFY = 1 << 2, NEXT_TRIGGER = 1 << 3, NEXT_EXIT = 1 << 4;
  draw(0, 255);  // a white lot: line 1
  tick();
  ASSERT_EQ(camera_chart_ready, 1);
  S0buffer* c1 = find_exit_buffer("C1");
  ASSERT_NE(c1, nullptr);
  auto tick_until = [](auto done, int most) {
    for (int i = 0; i < most; i++) {
      pass_ms(100);
      tick();
      if (done()) return true;
    }
    return false;
  };

  // The trigger is debounced: accepted only once it has lasted over 200 ms.
  set_inputs(TRIGGER);
  std::vector<int> accepted;
  for (int i = 0; i < 4; i++) {
    pass_ms(100);
    tick();
    accepted.push_back(trigger_accepted[0]);
  }
  EXPECT_EQ(accepted, (std::vector<int>{0, 0, 0, 1})) << "edge at 100 ms, accepted at 400 ms";
  pass_ms(100);
  tick();
  EXPECT_EQ(outputs(), 1 << 5) << "recognised as line 1";
  auto* lamp = dynamic_cast<TShape*>(camera_column_control(0, 3, 0));
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->Brush.Color, clGreen);
  EXPECT_EQ(text_of(dynamic_cast<TLabel*>(camera_column_control(0, 1, 0))->Caption.get()), "In 1");
  EXPECT_EQ(text_of(dynamic_cast<TLabel*>(camera_column_control(0, 1, 1))->Caption.get()), "Line 1");
  EXPECT_EQ(pending_lots[0].valid, 1);
  EXPECT_EQ(pending_lots[0].exit, 0);
  EXPECT_EQ(events_with("| OK Input Line In 1 Output Line Line 1"), 1);
  EXPECT_EQ(events_with("|6,ev_set_io|" + std::string(standing_lots[0].id) + " |0| | OK Input Line In 1 Output Line Line 1"), 1)
      << "set under the lot's id";
  EXPECT_EQ(runs_since_paint, 1) << "the chart shows the measured picture";

  // The verify-exit edge books the lot onto C1 and pulses bit 9 for 200 ms
  // of the clock, over the ticks that go on meanwhile.
  set_inputs(TRIGGER | VERIFY);
  pass_ms(100);
  tick();
  EXPECT_EQ(c1->count, 1);
  EXPECT_EQ(pending_lots[0].valid, 0);
  const std::string first_lot = exit_buffer_lot(c1, 0)->name;
  EXPECT_FALSE(first_lot.empty()) << "the camera's analysis names its lot";
  std::vector<int> pulse = {(outputs() >> 9) & 1};
  set_inputs(0);  // the lot has left the station
  for (int t = 0; t < 3; t++) {
    pass_ms(100);
    tick();
    pulse.push_back((outputs() >> 9) & 1);
  }
  EXPECT_EQ(pulse, (std::vector<int>{1, 1, 0, 0})) << "on at the booking, off 200 ms later";
  EXPECT_EQ(events_with("|25,ev_lot_to_conveyor|"), 1);
  TStringGrid* queue = dynamic_cast<TStringGrid*>(conveyor_column_control(0, 0, 0));
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(text_of(queue->Cells[1][1]), "Line 1");
  EXPECT_EQ(text_of(queue->Cells[3][1]), "In 1");

  // The lot leaves camera 0; a black lot follows it onto C1: line 2.
  set_inputs(0);
  pass_ms(100);
  tick();
  EXPECT_EQ(outputs() & (1 << 5 | 1 << 6 | 1 << 7), 0) << "no lot at the camera";
  draw(0, 0);
  set_inputs(TRIGGER);
  ASSERT_TRUE(tick_until([] { return (outputs() & 1 << 6) != 0; }, 8));
  set_inputs(TRIGGER | VERIFY);
  pass_ms(100);
  tick();
  set_inputs(0);
  pass_ms(100);
  tick();
  ASSERT_EQ(c1->count, 2);
  EXPECT_EQ(text_of(queue->Cells[1][2]), "Line 2");

  // Camera 1 routes by the oldest lot of C1; its exit input takes that lot
  // off, and its outputs follow the next.
  set_inputs(NEXT_TRIGGER);
  ASSERT_TRUE(tick_until([] { return (outputs() & 1 << 10) != 0; }, 6));
  EXPECT_EQ(outputs() & 1 << 11, 0);
  set_inputs(NEXT_TRIGGER | NEXT_EXIT);
  pass_ms(100);
  tick();
  EXPECT_EQ(c1->count, 1);
  int removed = 0;
  for (const std::string& l : events())
    removed += l.find("|26,ev_lot_picked_robot|") != std::string::npos && l.find(first_lot) != std::string::npos &&
               l.find("Lot Removed") != std::string::npos;
  EXPECT_EQ(removed, 1) << "the first lot, by its name";
  EXPECT_EQ(outputs() & (1 << 10 | 1 << 11), 1 << 11) << "the next lot's line 2";
  EXPECT_EQ(text_of(queue->Cells[1][1]), "Line 2");

  // Grey lots are recognised as no line: the fourth in a row is rejected.
  draw(0, 128);
  for (int lot = 1; lot <= 4; lot++) {
    SCOPED_TRACE(lot);
    set_inputs(NEXT_TRIGGER | NEXT_EXIT | TRIGGER);
    if (lot < 4) {
      ASSERT_TRUE(tick_until([lot] { return pending_lots[0].rejects == lot; }, 8));
      EXPECT_EQ(outputs() & (1 << 5 | 1 << 6 | 1 << 7), 0);
    } else {
      ASSERT_TRUE(tick_until([] { return (outputs() & 1 << 7) != 0; }, 8));
      EXPECT_EQ(pending_lots[0].input_line, -1);
      EXPECT_EQ(pending_lots[0].exit, 2);
    }
    set_inputs(NEXT_TRIGGER | NEXT_EXIT);
    pass_ms(100);
    tick();
  }

  // The front page: camera 0's column, then the queue of C1.
  const sFront_Screen& f = front_screens[0];
  fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
  const struct {
    int tab;
    const char* name;
  } shots[] = {{f.first_camera_tab, "mezure_road_camera.png"},
               {f.first_camera_tab + f.camera_count, "mezure_road_queue.png"}};
  for (const auto& shot : shots) {
    if (f.process_tabs) f.process_tabs->ActivePageIndex = shot.tab;
    run_for(50);
    const QImage image = front->widget()->grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / shot.name).string())));
  }
}


// Trays queue at a stopped station with the photo-eye on: the white lot is
// decided and its outputs set; its verify exit books it into C1, and the
// black lot behind it, under the trigger that never dropped, is debounced
// anew, measured on its own picture, routed to line 2 and booked once into
// C2. Each lot has one "New Lot" and one id from entry to booking.
TEST_F(Mezure, ALotFollowingUnderATriggerThatStaysOnIsMeasuredAndBookedOnItsOwn) {
  Cam camera = measuring("K0", 1, two_outputs(5, 6, "C1", "C2"));
  camera.lines.push_back("Inp_Verify_Exit: 2");
  start({camera});
  draw(0, 255);  // a white lot: line 1
  tick();
  constexpr int TRIGGER = 1 << 1, VERIFY = 1 << 2;
  set_inputs(TRIGGER);
  ticks(6);
  ASSERT_EQ(outputs(), 1 << 5) << "the white lot";
  const std::string white = standing_lots[0].id;
  ASSERT_FALSE(white.empty());
  EXPECT_EQ(runs_since_paint, 1);
  draw(0, 0);  // the black lot closes up behind it
  set_inputs(TRIGGER | VERIFY);
  tick();
  S0buffer* c1 = find_exit_buffer("C1");
  S0buffer* c2 = find_exit_buffer("C2");
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  ASSERT_EQ(num_in_buffer(c1), 1) << "the white lot booked";
  EXPECT_STREQ(exit_buffer_lot(c1, 0)->name, white.c_str());
  EXPECT_EQ(outputs(), 0) << "the white lot's road is closed behind it";
  pass_ms(100);
  set_inputs(TRIGGER);
  ticks(6);
  EXPECT_EQ(outputs(), 1 << 6) << "the black lot, on its own picture";
  EXPECT_EQ(runs_since_paint, 2) << "measured once";
  const std::string black = standing_lots[0].id;
  EXPECT_NE(black, white);
  set_inputs(TRIGGER | VERIFY);
  tick();
  pass_ms(100);
  ASSERT_EQ(num_in_buffer(c2), 1) << "the black lot booked into its own queue";
  EXPECT_STREQ(exit_buffer_lot(c2, 0)->name, black.c_str());
  EXPECT_EQ(num_in_buffer(c1), 1) << "booked once";
  EXPECT_EQ(events_with("New Lot"), 2);
  EXPECT_EQ(events_with("|23,ev_lot_enters|" + white + " "), 1);
  EXPECT_EQ(events_with("|23,ev_lot_enters|" + black + " "), 1);
  EXPECT_EQ(events_with("|25,ev_lot_to_conveyor|" + white + " |0| | Exit Buffer Name C1"), 1);
  EXPECT_EQ(events_with("|25,ev_lot_to_conveyor|" + black + " |0| | Exit Buffer Name C2"), 1);
  EXPECT_EQ(events_with("|6,ev_set_io|" + white + " "), 1);
  EXPECT_EQ(events_with("|6,ev_set_io|" + black + " "), 1);
}

}  // namespace
