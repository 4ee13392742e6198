// The exit cameras' output lines, the exit queues and the result labels on
// the real palletising front page (graphical layout, one camera column and
// conveyor columns) offscreen, with the outputs written to the simulated I/O
// board: which outputs a lot's line switches, the pending lot, the labels
// and lamps, the clearing, re-checking and purging, the queue grids and the
// coloured result labels. The camera and conveyor columns leave a picture
// under build/screens/.
#include <gtest/gtest.h>

#include <chrono>

#include "shared/watchdog.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "app/palletising/camera_chart.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/pall_buttons.h"
#include "app/palletising/pall_groups.h"
#include "app/plant_io/io_board.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/exit/exit_queue.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/exit/mezure_dog.h"
#include "app/vision/exit/measurement_planning.h"
#include "app/vision/vision_start.h"
#include "platform/daqnavi/daqnavi.h"
#include "platform/vcl/screen_controls.h"
#include "shared/lang_text.h"
#include "shared/setup_items.h"
#include "shared/stopwatch.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"
#include "tests/vision/exit_test_data.h"

namespace {

namespace fs = std::filesystem;
using pall_test::Cell;
using pall_test::table;

constexpr int LINES = 3;

// Camera C0: five outputs on bits 1 to 5 serving lines "1,3", "2", the
// reject word "R", " R" and "r", leading to the conveyors CA, CB, CA, -, -;
// its lots come from the conveyor CS. "Conveyors:" lists CB before CA.
Cell exit_cell() {
  Cell cell;
  cell.line_robots = {"A", "A", "A"};
  cell.graphics = {"Front_Graphical_Layout: Yes"};
  cell.application = {"Type_App: Durovazod", "Use_Vision: Yes", "Vision: V", "Device_IO: Sim_IO"};
  pall_test::add_lines(&cell.application, table("Areas:", {"Area_Title.", "Robot1.", "Robot2.", "Robot3."},
                                               {{"Exit", "A", "", ""}}));
  pall_test::add_lines(&cell.application, table("Conveyors:", {"Conveyor."}, {{"CB"}, {"CA"}, {"CZ"}}));
  cell.items["Vision"]["V"] = {"Total_Num_Of_Cameras: 1", "Camera[1]: C0"};
  cell.items["Cameras"]["C0"] = {"Camera_Title: Exit camera", "Source_Conveyor: CS", "Num_Outputs: 5",
                                 "Output[1]: 1", "Output[2]: 2", "Output[3]: 3", "Output[4]: 4", "Output[5]: 5",
                                 "O_Lines[1]: 1,3", "O_Lines[2]: 2", "O_Lines[3]: R", "O_Lines[4]: -",
                                 "O_Lines[5]: r", "O_Conveyor[1]: CA", "O_Conveyor[2]: CB", "O_Conveyor[3]: CA",
                                 "O_Conveyor[4]: ", "O_Conveyor[5]: "};
  cell.items["conveyors"]["CA"] = {"Title: Conveyor A"};
  cell.items["conveyors"]["CB"] = {"Title: Conveyor B"};
  cell.items["Pallettes"]["PA"] = {"Base: Base"};
  cell.items["Pall_Bases"]["Base"] = {"Side_X: 1200", "Side_Y: 800"};
  cell.items["Devices"]["Sim_IO"] = {"Device_Type: 0, IO_Device_Advantech_DAQ", "Card_Name: USB-4702,BID#0",
                                     "deviceNumber: 0", "Num_Ports: 4", "Inputs: 16", "Outputs: 16"};
  return cell;
}

using exit_test::forget_exit_data;
using exit_test::set_field;

class ExitOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    show_main_window();
    // No watchdog of a start before: the start registers its own (the
    // table holds 35, and a full one takes no measurement sequence).
    reset_dogs();
    forget_exit_data();
    reset_camera_set();
    daq_sim_reset();
    pall_test::start_cell(exit_cell(), register_vision_groups);
    // The sequence's first tick makes the exit buffers.
    measurement_dog_step(&mezure_dog);
    ASSERT_GE(front_screen_count, 1);
    ASSERT_EQ(front_screens[0].camera_count, 1);
    ASSERT_EQ(front_screens[0].conveyor_count, 3);
    ASSERT_NE(camera_items[0], nullptr);
    ASSERT_TRUE(copy_io_device_item());
    io_image_size(&io_inputs, 16);
    io_image_size(&io_outputs, 16);
    open_io_board();
    front->Atabs->ActivePageIndex = front_screens[0].page;
    run_for(50);
  }
  void TearDown() override {
    daq_sim_reset();  // no input or output of this case on the next start's board
    forget_exit_data();
    Plint_Lang.params.count = 0;
  }
  static sUser* camera() { return camera_items[0]; }
  static int word() { return daq_sim_output(0, 0); }
  static TShape* lamp(int k) { return dynamic_cast<TShape*>(camera_column_control(0, 3, k)); }
  static TLabel* label(int k) { return dynamic_cast<TLabel*>(camera_column_control(0, 1, k)); }
  static TNumLab* result(int k) { return dynamic_cast<TNumLab*>(camera_column_control(0, 2, k)); }
  static TStringGrid* grid(int r) { return dynamic_cast<TStringGrid*>(conveyor_column_control(r, 0, 0)); }
  static std::string text(const TControl* c) { return to_text(c->Caption.get()); }
  static std::string cell(TStringGrid* g, int col, int row) { return to_text(g->Cells[col][row]); }
  static S0buffer* buffer(const char* name) { return find_exit_buffer(name); }
  static void add_lot(S0buffer* b, int input_line, int output_line) {
    sLot lot{};
    lot.valid = 1;
    lot.input_line = input_line;
    lot.output_line = output_line;
    add_to_buffer(b, &lot);
  }
  // The lamps' colours as a word: bit k for a green lamp k.
  static int green_lamps() {
    int w = 0;
    for (int k = 0; k < 5; k++)
      if (lamp(k) && lamp(k)->Brush.Color == clGreen) w |= 1 << k;
    return w;
  }
  // The camera column and the first two conveyor columns side by side.
  static void save_columns(const char* name) {
    const sFront_Screen& f = front_screens[0];
    sScreen* s = screens[f.page];
    const int panels[] = {f.first_camera_panel, f.first_conveyor_panel, f.first_conveyor_panel + 1};
    const int tabs[] = {f.first_camera_tab, f.first_camera_tab + 1, f.first_camera_tab + 2};
    std::vector<QImage> parts;
    for (int i = 0; i < 3; i++) {
      f.process_tabs->ActivePageIndex = tabs[i];
      run_for(50);
      parts.push_back(s->panels[panels[i]].panel->widget()->grab().toImage());
    }
    int width = 0, height = 0;
    for (const QImage& p : parts) {
      width += p.width() + 8;
      height = std::max(height, p.height());
    }
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    int x = 0;
    for (const QImage& p : parts) {
      painter.drawImage(x, 0, p);
      x += p.width() + 8;
    }
    painter.end();
    fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
    EXPECT_TRUE(out.save(QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / name).string())));
  }
  static bool all_lamps_red() {
    for (int k = 0; k < 5; k++)
      if (!lamp(k) || lamp(k)->Brush.Color != clRed) return false;
    return true;
  }
};

// The outputs 1 and 3 both feed CA: they share its one buffer, and a
// second planning makes no other.
TEST_F(ExitOutputs, TheStartMadeOneBufferPerConveyorInTheCamerasOrder) {
  for (int planning = 0; planning < 2; planning++) {
    SCOPED_TRACE(planning);
    if (planning == 1) make_exit_buffers();
    ASSERT_EQ(exit_buffer_count, 2);
    EXPECT_STREQ(exit_buffer_names[0], "CA");
    EXPECT_STREQ(exit_buffer_names[1], "CB");
    EXPECT_EQ(exit_buffer_names[2][0], 0) << "no slot taken for the second output of CA";
    EXPECT_EQ(find_exit_buffer(get_output_conveyor(0, 2)), &exit_buffers[0]);
    EXPECT_EQ(find_exit_buffer(get_output_conveyor(0, 0)), &exit_buffers[0]);
  }
  EXPECT_STREQ(exit_buffers[0].name, "Example");
  EXPECT_EQ(exit_buffers[0].capacity, 100);
  EXPECT_EQ(exit_buffers[0].record_length, static_cast<int>(sizeof(sLot)));
  EXPECT_EQ(exit_buffers[0].kind, 'B');
  EXPECT_NE(exit_buffers[0].data, nullptr);
  EXPECT_EQ(queue_refresh_count, 2) << "the grids were set up, then refreshed";
  EXPECT_EQ(grid(0)->ColCount.get(), 6);
}

// Each case follows the one before: a reject keeps the labels of the line
// before it.
TEST_F(ExitOutputs, TheLotsLineSwitchesTheOutputsThatServeIt) {
  struct Case {
    int input_line;
    int bits;  // outputs on, as a word of output bits 1 to 5
    int lamps;
    int exit;
    const char* segment;
    const char* line;
  } cases[] = {
      {0, 0x02, 0x01, 0, "In 1", "Line 1"},
      {1, 0x04, 0x02, 1, "In 2", "Line 2"},
      {2, 0x02, 0x01, 0, "In 3", "Line 3"},
      {-1, 0x28, 0x14, 4, "In 3", "Line 3"},
  };
  // The item file keeps no leading blank: the word " R" is set here.
  set_field(camera(), "O_Lines[4]:", " R");
  for (const Case& c : cases) {
    trigger_accepted[0] = 2;
    strcpy(lot_event_id, "7-3");
    EXPECT_EQ(set_mmez_outs(0, c.input_line), 0) << c.input_line;
    EXPECT_EQ(word() & 0x3E, c.bits) << c.input_line;
    EXPECT_EQ(current_output_word & 0x3E, c.bits) << c.input_line;
    EXPECT_EQ(green_lamps(), c.lamps) << c.input_line;
    EXPECT_EQ(trigger_accepted[0], 0);
    EXPECT_TRUE(label(0)->Visible.get());
    EXPECT_EQ(text(label(0)), c.segment) << c.input_line;
    EXPECT_EQ(text(label(1)), c.line) << c.input_line;
    const sLot& lot = pending_lots[0];
    EXPECT_EQ(lot.valid, 1);
    EXPECT_EQ(lot.exit, c.exit) << c.input_line;
    EXPECT_EQ(lot.input_line, c.input_line);
    EXPECT_EQ(lot.output_line, c.input_line < 0 ? 0 : c.input_line);
    EXPECT_EQ(lot.rejects, c.input_line < 0 ? 1 : 0);
    EXPECT_STREQ(lot.name, "7-3");
  }
  save_columns("exit_outputs.png");
}

TEST_F(ExitOutputs, AnInputLineNotBelowLinesChangesNothingButHidesTheLabels) {
  ASSERT_EQ(set_mmez_outs(0, 1), 0);
  const int writes = daq_sim_writes(0);
  const sLot before = pending_lots[0];
  trigger_accepted[0] = 1;
  EXPECT_EQ(set_mmez_outs(0, LINES), 1);
  EXPECT_EQ(trigger_accepted[0], 0);
  EXPECT_FALSE(label(0)->Visible.get());
  EXPECT_FALSE(label(1)->Visible.get());
  EXPECT_EQ(daq_sim_writes(0), writes) << "no output written";
  EXPECT_EQ(word() & 0x3E, 0x04);
  EXPECT_EQ(green_lamps(), 0x02);
  EXPECT_EQ(pending_lots[0].exit, before.exit);
  EXPECT_EQ(pending_lots[0].input_line, 1);
  EXPECT_EQ(set_mmez_outs(0, LINES - 1), 0) << "one less is a line";
  EXPECT_TRUE(label(0)->Visible.get());
}

TEST_F(ExitOutputs, ASelectedOutputWithoutABitIsNeitherWrittenNorColoured) {
  for (const char* bit : {"0", ""}) {
    set_field(camera(), "Num_Outputs:", "1");
    set_field(camera(), "Output[1]:", bit);
    pending_lots[0] = sLot{};
    lamp(0)->Brush.Color = clGray;
    const int writes = daq_sim_writes(0);
    EXPECT_EQ(set_mmez_outs(0, 0), 0);
    EXPECT_EQ(daq_sim_writes(0), writes) << '"' << bit << '"';
    EXPECT_EQ(lamp(0)->Brush.Color, clGray) << '"' << bit << '"';
    EXPECT_EQ(pending_lots[0].valid, 0) << '"' << bit << '"';
  }
}

TEST_F(ExitOutputs, TwoSelectedOutputsAreBothOnAndThePendingLotNamesTheHigher) {
  set_field(camera(), "O_Lines[2]:", "1");
  EXPECT_EQ(set_mmez_outs(0, 0), 0);
  EXPECT_EQ(word() & 0x3E, 0x06);
  EXPECT_EQ(pending_lots[0].exit, 1);
}

TEST_F(ExitOutputs, NoOutputsWriteNothingYetTheLabelsAndTheTriggerFollow) {
  set_field(camera(), "Num_Outputs:", "");
  const int writes = daq_sim_writes(0);
  trigger_accepted[0] = 1;
  EXPECT_EQ(set_mmez_outs(0, 1), 0);
  EXPECT_EQ(daq_sim_writes(0), writes);
  EXPECT_EQ(trigger_accepted[0], 0);
  EXPECT_EQ(text(label(0)), "In 2");
  EXPECT_EQ(text(label(1)), "Line 2");
  EXPECT_EQ(pending_lots[0].valid, 0);
}

TEST_F(ExitOutputs, VisionOffInLowerCaseLeavesClearingToNobodyButTheLotStillSwitches) {
  set_field(&Plint_Setup_Application, "Use_Vision:", "yes");
  ASSERT_FALSE(vision_on());
  ASSERT_EQ(set_mmez_outs(0, 1), 0);
  EXPECT_EQ(word() & 0x3E, 0x04) << "set_mmez_outs does not ask";
  const int writes = daq_sim_writes(0);
  clear_camera_outputs(0);
  recheck_camera_outputs(0);
  reset_all_camera_outputs();
  continue_all_cameras();
  EXPECT_EQ(daq_sim_writes(0), writes);
  EXPECT_EQ(word() & 0x3E, 0x04);
  EXPECT_EQ(green_lamps(), 0x02);
}

TEST_F(ExitOutputs, RecheckFollowsTheOldestLotOfTheSourceConveyor) {
  ASSERT_EQ(set_mmez_outs(0, 1), 0);
  // A manual route pending keeps the outputs, even with no lot at the camera.
  manual_route_pending[0] = 1;
  trigger_level[0] = 0;
  recheck_camera_outputs(0);
  EXPECT_EQ(word() & 0x3E, 0x04);
  manual_route_pending[0] = 0;
  // A lot at the camera: the source conveyor CS has no buffer, CA an empty
  // one, an unnamed source none.
  for (const char* source : {"CS", "CA", ""}) {
    ASSERT_EQ(set_mmez_outs(0, 1), 0);
    set_field(camera(), "Source_Conveyor:", source);
    trigger_level[0] = 1;
    recheck_camera_outputs(0);
    EXPECT_EQ(word() & 0x3E, 0) << '"' << source << '"';
    EXPECT_TRUE(all_lamps_red()) << '"' << source << '"';
  }
  // The oldest lot of CA routes the outputs; it stays in the buffer.
  set_field(camera(), "Source_Conveyor:", "CA");
  add_lot(buffer("CA"), 1, 1);
  add_lot(buffer("CA"), 0, 0);
  recheck_camera_outputs(0);
  EXPECT_EQ(word() & 0x3E, 0x04);
  EXPECT_EQ(buffer("CA")->count, 2);
  // No lot at the camera: all off.
  trigger_level[0] = 0;
  recheck_camera_outputs(0);
  EXPECT_EQ(word() & 0x3E, 0);
  // The line initialisation's reset and continue.
  trigger_level[0] = 1;
  continue_all_cameras();
  EXPECT_EQ(word() & 0x3E, 0x04);
  reset_all_camera_outputs();
  EXPECT_EQ(word() & 0x3E, 0);
}

// The board sees the pulse: on, held for the pulse length on the program's
// clock across the sequence's ticks, off; the lamp stays green, and the
// window thread is not held meanwhile. Without a length the output stays
// on; without the sequence running the pulse is held in place.
TEST_F(ExitOutputs, APulseOutputHoldsItsBitForItsLengthOnTheClock) {
  set_field(camera(), "Num_Outputs:", "1");
  set_field(camera(), "Output[1]:", "5,300");
  sys_time_ms();
  stopwatch(2);
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_EQ(set_mmez_outs(0, 0), 0);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
  EXPECT_LT(ms, 100) << "the pulse is not waited for";
  EXPECT_EQ(word() & 0x20, 0x20);
  EXPECT_EQ(output_pulses_running(), 1);
  std::vector<int> on;
  for (int tenth = 1; tenth <= 4; tenth++) {
    stopwatch(3);
    measurement_dog_step(&mezure_dog);
    on.push_back((word() >> 5) & 1);
  }
  stopwatch(1);
  EXPECT_EQ(on, (std::vector<int>{1, 1, 0, 0})) << "off at the first tick from 300 ms on";
  EXPECT_EQ(output_pulses_running(), 0);
  EXPECT_EQ(lamp(0)->Brush.Color, clGreen);

  set_field(camera(), "Output[1]:", "5");
  ASSERT_EQ(set_mmez_outs(0, 0), 0);
  EXPECT_EQ(word() & 0x20, 0x20);
  EXPECT_EQ(output_pulses_running(), 0);
  EXPECT_EQ(lamp(0)->Brush.Color, clGreen);

  set_field(camera(), "Output[1]:", "5,300");
  set_camera_output(0, 0, 0);
  mezure_dog.active = 0;
  const size_t before = daq_sim_write_log(0).size();
  ASSERT_EQ(set_mmez_outs(0, 0), 0);
  mezure_dog.active = 1;
  const std::vector<daq_sim_write> log = daq_sim_write_log(0);
  double up = -1, down = -1;
  for (size_t i = before; i < log.size(); i++) {
    const bool bit = (log[i].word >> 5) & 1;
    if (bit && up < 0) up = log[i].ms;
    if (!bit && up >= 0 && down < 0) down = log[i].ms;
  }
  ASSERT_GE(up, 0);
  ASSERT_GE(down, 0) << "the sequence not running: held in place";
  EXPECT_GE(down - up, 300.0);
}

TEST_F(ExitOutputs, BitsOutsideTheOutputWordAreRefusedAndTraced) {
  for (const char* bit : {"16", "-2"}) {
    set_field(camera(), "Num_Outputs:", "1");
    set_field(camera(), "Output[1]:", bit);
    pending_lots[0] = sLot{};
    pall_test::clear_traces();
    const int writes = daq_sim_writes(0);
    EXPECT_EQ(set_mmez_outs(0, 0), 0);
    EXPECT_EQ(daq_sim_writes(0), writes) << bit;
    EXPECT_EQ(pending_lots[0].valid, 0) << bit;
    EXPECT_TRUE(pall_test::traced(std::string("Output Bit Refused =") + bit)) << bit;
  }
}

// Only cameras 0 to 9 have a pending lot: a camera from 10 on still writes
// its outputs.
TEST_F(ExitOutputs, ACameraFromTenOnWritesItsOutputsAndRecordsNoLot) {
  camera_items[12] = camera_items[0];
  pall_test::clear_traces();
  EXPECT_EQ(set_mmez_outs(12, 1), 0);
  camera_items[12] = nullptr;
  EXPECT_EQ(word() & 0x3E, 0x04);
  for (const sLot& lot : pending_lots) EXPECT_EQ(lot.valid, 0);
  EXPECT_TRUE(pall_test::traced("No Pending Lot For Camera =12"));
}

// "Manual" empties the queue of the conveyor in its own row of
// "Conveyors:", whatever order the buffers were made in; "Automatic" only
// lowers the flag.
TEST_F(ExitOutputs, ManualPurgesTheQueueOfItsOwnConveyor) {
  add_lot(buffer("CA"), 0, 0);
  add_lot(buffer("CB"), 1, 1);
  add_lot(buffer("CB"), 2, 2);
  auto press = [](int column, int button) {
    sUser event{};
    event.event_panel = area_first_conveyor_panel[0] + column;
    event.event_index = button;
    conveyor_column_event(button == 0 ? "Manual" : "Automatic", GUI_BUTTON, &event);
  };
  const int refreshes = queue_refresh_count;
  press(0, 0);  // "Manual" of CB
  EXPECT_EQ(purge_flag, 1);
  EXPECT_EQ(buffer("CB")->count, 0);
  EXPECT_EQ(buffer("CA")->count, 1);
  EXPECT_EQ(grid(0)->RowCount.get(), 1);
  EXPECT_EQ(grid(1)->RowCount.get(), 2);
  press(2, 0);  // "Manual" of CZ, which has no buffer
  EXPECT_EQ(buffer("CA")->count, 1);
  add_lot(buffer("CB"), 1, 1);
  press(0, 1);  // "Automatic"
  EXPECT_EQ(purge_flag, 0);
  EXPECT_EQ(buffer("CB")->count, 1);
  set_field(&Plint_Setup_Application, "Use_Vision:", "No");
  press(1, 0);
  EXPECT_EQ(purge_flag, 1);
  EXPECT_EQ(buffer("CA")->count, 1) << "vision off empties nothing";
  EXPECT_EQ(queue_refresh_count, refreshes + 4) << "every press refreshes the queues";
}

TEST_F(ExitOutputs, TheQueueGridListsTheLotsOldestFirst) {
  S0buffer* b = buffer("CA");
  ASSERT_NE(b, nullptr);
  // Records 98, 99, 0, 1, 2 of a ring with write index 3 and count 5.
  const int records[] = {98, 99, 0, 1, 2};
  const int inputs[] = {0, -1, LINES, LINES - 1, 1};
  const int outputs[] = {0, 0, 0, 2, 30};
  for (int i = 0; i < 5; i++) {
    sLot* lot = reinterpret_cast<sLot*>(b->data + records[i] * b->record_length);
    *lot = sLot{};
    lot->input_line = inputs[i];
    lot->output_line = outputs[i];
  }
  b->write_index = 3;
  b->count = 5;
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(reinterpret_cast<char*>(exit_buffer_lot(b, i)), b->data + records[i] * b->record_length) << i;
  EXPECT_EQ(exit_buffer_lot(b, 5), nullptr);
  // The pattern of line 3 is named in another case than the store's item.
  str_set(pall_line_dogs[0].pattern_name, "PA", sizeof pall_line_dogs[0].pattern_name);
  str_set(pall_line_dogs[2].pattern_name, "pa", sizeof pall_line_dogs[2].pattern_name);
  update_que_info();
  TStringGrid* g = grid(1);
  ASSERT_EQ(g->RowCount.get(), 6);
  struct Row {
    const char* number;
    const char* line;
    const char* segment;
    const char* pattern;
  } rows[] = {{"1", "Line 1", "In 1", "PA"},
              {"2", "פסול", "REJECT", ""},
              {"3", "פסול", "REJECT", ""},
              {"4", "Line 3", "In 3", "PA"},
              {"5", "", "In 2", ""}};
  EXPECT_EQ(cell(g, 0, 0), "#");
  EXPECT_EQ(cell(g, 1, 0), "||");
  EXPECT_EQ(cell(g, 3, 0), "->");
  for (int r = 0; r < 5; r++) {
    EXPECT_EQ(cell(g, 0, r + 1), rows[r].number) << r;
    EXPECT_EQ(cell(g, 1, r + 1), rows[r].line) << r;
    EXPECT_EQ(cell(g, 3, r + 1), rows[r].segment) << r;
    EXPECT_EQ(cell(g, 5, r + 1), rows[r].pattern) << r;
    EXPECT_EQ(cell(g, 2, r + 1), "") << r;
  }
  EXPECT_EQ(grid(0)->RowCount.get(), 1) << "an empty buffer: the header only";
  EXPECT_EQ(grid(2)->RowCount.get(), 5) << "no buffer: the grid as it was set up";
  save_columns("exit_queue.png");
  pall_line_dogs[0].pattern_name[0] = pall_line_dogs[2].pattern_name[0] = 0;
}

TEST_F(ExitOutputs, TheGridsAreSetUpOnceByTheirWidth) {
  queue_refresh_count = 0;
  grid(0)->SetBounds(0, 0, 430, 200);
  update_que_info();
  TStringGrid* g = grid(0);
  const int widths[] = {40, 100, 20, 100, 20, 100};
  for (int c = 0; c < 6; c++) EXPECT_EQ(g->ColWidths[c], widths[c]) << c;
  EXPECT_EQ(g->FixedRows.get(), 0);
  EXPECT_EQ(g->FixedCols.get(), 0);
  EXPECT_EQ(g->GridLineWidth.get(), 0);
  EXPECT_FALSE(g->Options.get().has(goHorzLine));
  EXPECT_TRUE(g->Options.get().has(goVertLine));
  EXPECT_EQ(g->Color.get(), clGreen);
  EXPECT_EQ(g->Font.Size.get(), 10);
  grid(0)->SetBounds(0, 0, 630, 200);
  update_que_info();
  EXPECT_EQ(g->ColWidths[1], 100) << "not computed again";
}

// Neither more "Conveyors:" rows than columns nor a page without an
// "Areas:" row reach a control.
TEST_F(ExitOutputs, ControlsTheScreenDoesNotHaveAreLeftAlone) {
  add_lot(buffer("CA"), 0, 0);
  front_screens[0].conveyor_count = 1;
  update_que_info();
  EXPECT_EQ(conveyor_column_control(1, 0, 0), nullptr);
  front_screens[0].conveyor_count = 3;
  EXPECT_EQ(grid(1)->RowCount.get(), 1) << "the grid of CA was not reached";
  s1P* areas = item_table_slot(&Plint_Setup_Application, "Areas:");
  ASSERT_NE(areas, nullptr);
  const int rows = areas->blines.count;
  areas->blines.count = 0;
  EXPECT_EQ(camera_column_control(0, 1, 0), nullptr);
  EXPECT_EQ(conveyor_column_control(0, 0, 0), nullptr);
  update_que_info();
  set_mmez_outs(0, 1);
  areas->blines.count = rows;
  EXPECT_EQ(grid(1)->RowCount.get(), 1);
  EXPECT_EQ(word() & 0x3E, 0x04) << "the outputs are still written";
  EXPECT_FALSE(label(0)->Visible.get() && text(label(0)) == "In 2");
  EXPECT_EQ(camera_column_control(1, 1, 0), nullptr) << "no second camera column";
  EXPECT_EQ(camera_column_control(0, 1, 2), nullptr) << "two labels";
}

TEST_F(ExitOutputs, ResultLabelsAreColouredByTheirLimits) {
  auto find = std::make_unique<mez_find>();
  struct Case {
    const char* name;
    double value;
    const char* low;
    double low_value;
    const char* high;
    double high_value;
    TColor colour;
  } cases[] = {
      {"at the lower limit", 5, "5", 5, "9", 9, static_cast<TColor>(0x008000)},
      {"at the upper limit", 9, "5", 5, "9", 9, static_cast<TColor>(0x008000)},
      {"empty lower limit untested", 1, "", 5, "9", 9, static_cast<TColor>(0x008000)},
      {"below", 4, "5", 5, "9", 9, static_cast<TColor>(0xFF0000)},
      {"above", 10, "5", 5, "9", 9, static_cast<TColor>(0x0000FF)},
      {"both", 7, "8", 8, "6", 6, static_cast<TColor>(0x0000FF)},
  };
  TNumLab* l = result(0);
  ASSERT_NE(l, nullptr);
  for (const Case& c : cases) {
    str_set(find->prop_texts[1], c.name, MEZ_TEXT_SIZE);
    str_set(find->prop_texts[2], "x", MEZ_TEXT_SIZE);
    find->prop_values[2] = c.value;
    str_set(find->prop_texts[3], c.low, MEZ_TEXT_SIZE);
    find->prop_values[3] = c.low_value;
    str_set(find->prop_texts[4], c.high, MEZ_TEXT_SIZE);
    find->prop_values[4] = c.high_value;
    show_what(1, find.get());  // a decision of the second camera
    EXPECT_EQ(l->ColorLabBakG, c.colour) << c.name;
    EXPECT_EQ(l->Value, c.value) << c.name;
    EXPECT_EQ(std::string(to_text(l->LeftText)), c.name);
  }
  const int w = l->Width.get();
  EXPECT_EQ(l->LabelWidth, w * 4 / 10);
  EXPECT_EQ(l->LeftSpace, w * 6 / 10);
  EXPECT_EQ(l->Precision, 0);
  EXPECT_EQ(l->ColorOutBakG, static_cast<TColor>(0xFF0000));
  EXPECT_EQ(l->LeftTextAlignment, taLeftJustify);
  // Group 1 on label 1; a group without a value text leaves its label.
  str_set(find->prop_texts[5], "B", MEZ_TEXT_SIZE);
  str_set(find->prop_texts[6], "y", MEZ_TEXT_SIZE);
  find->prop_values[6] = 42;
  find->prop_texts[2][0] = 0;
  find->prop_values[2] = 1;
  show_what(0, find.get());
  EXPECT_EQ(result(1)->Value, 42);
  EXPECT_EQ(l->Value, 7) << "label 0 kept";
  save_columns("exit_results.png");
}

TEST_F(ExitOutputs, ResultLabelsFollowTheLanguagesDirection) {
  auto find = std::make_unique<mez_find>();
  str_set(find->prop_texts[1], "Width", MEZ_TEXT_SIZE);
  str_set(find->prop_texts[2], "x", MEZ_TEXT_SIZE);
  find->prop_values[2] = 12;
  init_fixed_buffer(&Plint_Lang.params, "B HED", 0, ITEM_MAX_SLOTS, sizeof(s1P));
  s1P direction{};
  strcpy(direction.key, "Direction:");
  add_to_buffer(&Plint_Lang.params, &direction);
  for (const char* d : {"RTL  ", "rtl"}) {
    str_set(Plint_Lang.param_slots[0].value, d, sizeof direction.value);
    TNumLab* l = result(0);
    l->LeftText = String("");
    l->RightText = String("");
    show_what(0, find.get());
    const bool rtl = d[0] == 'R';
    EXPECT_EQ(l->LeftSpace, rtl ? 0 : l->Width.get() * 6 / 10) << d;
    EXPECT_EQ(l->LeftTextAlignment, rtl ? taRightJustify : taLeftJustify) << d;
    EXPECT_EQ(l->RightTextAlignment, rtl ? taRightJustify : taLeftJustify) << d;
    EXPECT_EQ(std::string(to_text(rtl ? l->RightText : l->LeftText)), "Width") << d;
    EXPECT_EQ(std::string(to_text(rtl ? l->LeftText : l->RightText)), "") << d;
  }
  // Without a camera nothing is written.
  set_field(&vision_item, "Total_Num_Of_Cameras:", "0");
  find->prop_values[2] = 99;
  show_what(0, find.get());
  EXPECT_EQ(result(0)->Value, 12);
}

TEST(ExitBuffers, FindExitBufferTakesTheFirstOfItsExactName) {
  forget_exit_data();
  const char* names[] = {"CA", "CB", "CA"};
  for (int k = 0; k < 3; k++) str_set(exit_buffer_names[k], names[k], MEZ_LOT_NAME_SIZE);
  exit_buffer_count = 3;
  struct Case {
    const char* name;
    int buffer;  // -1: none
  } cases[] = {{nullptr, -1}, {"CA", 0}, {"ca", -1}, {"CB  ", 1}, {"CB\t", 1}, {"C", -1}, {"CAB", -1}, {"", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(find_exit_buffer(c.name), c.buffer < 0 ? nullptr : &exit_buffers[c.buffer])
        << (c.name ? c.name : "null");
  exit_buffer_count = 1;
  EXPECT_EQ(find_exit_buffer("CB"), nullptr) << "only the buffers in use";
  forget_exit_data();
}

}  // namespace
