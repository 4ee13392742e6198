// The I/O polling on a simulated board: variable blocks, single-bit links,
// the poll period, the rotating line status word, the robot lookup, and the
// "show_io" tab that shows the images.
#include <gtest/gtest.h>

#include <string>

#include "app/plant_io/io_board.h"
#include "app/plant_io/io_display.h"
#include "app/plant_io/io_polling.h"
#include "app/robot/robot_cell_items.h"
#include "app/store/item_lookup.h"
#include "platform/daqnavi/daqnavi.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/variables.h"
#include "tests/plant_io/plant_demo.h"

using namespace plant_test;

namespace {

// The return code of get_variable is dropped. If the lookup writes nothing, the result stays
// -12345, a number that no test here expects, so a missing variable shows up as a failed
// comparison.
double var(const char* name, int index = 0) {
  double v = -12345;
  get_variable(name, index, &v);
  return v;
}

// A board of 4 ports with blocks and links of every kind.
class Polling : public ::testing::Test {
 protected:
  // Order matters: the board is simulated and both item files are written before demo.start(),
  // because the start-up loads the device from its file. A test that needs its own u_state has to
  // set it before calling this.
  void start() {
    daq_sim_reset();
    // Four ports of 8 bits give the 32 inputs and 32 outputs the device item declares. Bit b of
    // port p is image bit 8p + b.
    daq_sim_add_board(0, "USB-4702,BID#0", 4);
    // "Linked" and "Level" have empty bit columns, so the tests reach them only through the
    // single-bit links, while "Nibbles" and "Sensors" travel in the blocks that start at image bit
    // 16.
    demo.write("Names/Poll_Names.txt",
               Item("Poll_Names")
                   .table("nm_list", NAME_COLUMNS,
                          {{"Nibbles", "", "2", "0", "4", "8", ""},
                           {"Sensors", "", "1", "0", "8", "0", ""},
                           {"Linked", "", "1", "0", "", "", ""},
                           {"Level", "", "1", "0", "", "", ""}})
                   .field("Calculated:", "")
                   .done());
    // Link rows name a port and a bit within it: port 1 bit 2 is input 10, which drives bit 3 of
    // "Linked", and port 1 bit 3 is input 11, inverted onto bit 4. "Shadowed" repeats input 10 on
    // purpose, so that one input has two labels.
    demo.write("Devices/Sim_IO.txt",
               Item("Sim_IO")
                   .field("Device_Type:", "0, IO_Device_Advantech_DAQ")
                   .field("Card_Name:", "USB-4702,BID#0")
                   .field("Inputs:", "32")
                   .field("Outputs:", "32")
                   .field("U_State:", u_state)
                   .table("port_list", {"Title.", "In_Or_Out."},
                          {{"In 0", "0, Input"}, {"Out 1", "1, Output"}, {"Both", "2, In_And_Out"}})
                   .table("dev_in_list", BLOCK_COLUMNS, {{"16", "8", "Poll_Names"}})
                   .table("dev_ot_list", BLOCK_COLUMNS, {{"16", "8", "Poll_Names"}})
                   .table("dev_jet_in_list", BIT_LINK_COLUMNS,
                          {{"Box here", "(1) Out 1", "2", "Linked", "0", "3", "No", "No"},
                           {"No box", "(1) Out 1", "3", "Linked", "0", "4", "No", "Yes"},
                           {"Shadowed", "(1) Out 1", "2", "Level", "0", "0", "No", "No"}})
                   .table("dev_jet_ot_list", BIT_LINK_COLUMNS,
                          {{"Lamp", "(0) In 0", "5", "Level", "0", "0", "Yes", "No"},
                           {"Gripper", "(0) In 0", "6", "Linked", "0", "1", "No", "Yes"}})
                   .done());
    demo.start();
  }
  // Goes into the device file as "U_State:"; it stays empty unless the test fills it before
  // start().
  std::string u_state;
  PlantDemo demo;
};

}  // namespace

TEST_F(Polling, BlocksMapUnitsOfVariablesOntoImageBits) {
  start();
  ASSERT_NE(task_named("poll_io"), nullptr);
  // Unit k of "Nibbles" (4 bits at offset 8) sits at 16 + 8 + 4k.
  make_variable("Nibbles", 0, 0xA);
  make_variable("Nibbles", 1, 0x5);
  update_outputs_from_variables();
  EXPECT_EQ(io_image_get_bits(&io_outputs, 24, 4), 0xA);
  EXPECT_EQ(io_image_get_bits(&io_outputs, 28, 4), 0x5);
  // Port 3 holds bits 24 to 31. Unit 0 is the low half and unit 1 the high half, so 0xA and 0x5
  // make 0x5A.
  EXPECT_EQ(daq_sim_output(0, 3), 0x5A);

  // Port 2 begins at bit 16, where the input block starts, and "Sensors" has offset 0 and 8 bits,
  // so it takes the whole port.
  daq_sim_set_input(0, 2, 0xC3);
  update_variables_from_inputs();
  EXPECT_EQ(var("Sensors"), 0xC3);
}

TEST_F(Polling, ALinkedInputChangesOnlyItsBitOfTheVariable) {
  start();
  make_variable("Linked", 0, 300 + 1024);  // bits 2, 3, 5, 8 and 10
  daq_sim_set_input(0, 1, 0x00);
  daq_sim_set_input(0, 2, 0x01);  // the block reads the inputs on every cycle
  poll_io_task();
  // Bit 3 follows input 10 (off), bit 4 the inverted input 11 (on).
  EXPECT_EQ(var("Linked"), 300 + 1024 - 8 + 16);
  // 0x0C turns on bits 2 and 3 of port 1, which are inputs 10 and 11. Bit 3 of "Linked" comes back
  // and the inverted bit 4 goes off, which restores the starting value.
  daq_sim_set_input(0, 1, 0x0C);
  poll_io_task();
  EXPECT_EQ(var("Linked"), 300 + 1024);
}

TEST_F(Polling, OutputLinksTakeOneBitOrAnyValue) {
  start();
  make_variable("Level", 0, 0.5);
  make_variable("Linked", 0, 0);
  poll_io_task();
  EXPECT_EQ(io_image_get_bit(&io_outputs, 5), 1);  // any bit: 0.5 is not 0
  EXPECT_EQ(io_image_get_bit(&io_outputs, 6), 1);  // bit 1 of 0, inverted
  make_variable("Level", 0, 0);
  // Value 2 has bit 1 set, and the inverted link turns that into output 0.
  make_variable("Linked", 0, 2);
  poll_io_task();
  EXPECT_EQ(io_image_get_bit(&io_outputs, 5), 0);
  EXPECT_EQ(io_image_get_bit(&io_outputs, 6), 0);
  // Mask 0x60 covers bits 5 and 6 of port 0, so this checks that the board itself received what
  // the image holds.
  EXPECT_EQ(daq_sim_output(0, 0) & 0x60, 0);
}

TEST_F(Polling, AnIdlePollTracesNothingAndAChangedOutputIsTracedOnce) {
  start();
  make_variable("Level", 0, 0);
  make_variable("Linked", 0, 0);
  // This poll brings the outputs in line with the new values. Emptying the trace buffer afterwards
  // leaves only lines from the polls that follow to be counted.
  poll_io_task();
  ongo_trace_on = 1;
  while (num_in_buffer(&ongo_lines) > 0) get_from_buffer(&ongo_lines);
  for (int i = 0; i < 20; i++) poll_io_task();
  EXPECT_EQ(traced_with("jet_update_outputs_as_per_variables"), std::vector<std::string>{})
      << "an idle cell's polls said nothing changed";
  // Bit 1 of "Linked" drives the gripper (inverted); the input links write
  // only its bits 3 and 4.
  make_variable("Linked", 0, 2);
  // Twenty polls follow a single change, so a trace written per poll instead of per change would
  // give a count of 20.
  for (int i = 0; i < 20; i++) poll_io_task();
  EXPECT_EQ(traced_with("jet_update_outputs_as_per_variables =0").size(), 1u);
  EXPECT_EQ(traced_with("jet_update_outputs_as_per_variables x =1").size(), 1u) << "the gripper's link";
  // The flag outlives the test. Only EXPECT checks stand after it is turned on, so a mismatch
  // still reaches this line.
  ongo_trace_on = 0;
}

TEST_F(Polling, TheLineStatusWordGoesRoundTheLines) {
  u_state = "<0,0.05,0><0,0,0><4,2,0>";
  start();
  // The hooks stand in for the palletising lines: three lines, of which index 2 is active, with
  // patterns 5, 6 and 7. PlantDemo keeps the hooks across a start, so they are not undone by the
  // next test's reset.
  pall_lines_hooks.line_count = [] { return 3; };
  pall_lines_hooks.line_active = [](int line) { return line == 2 ? 1 : 0; };
  pall_lines_hooks.line_pattern_number = [](int line) { return line + 5; };
  std::vector<int> seen;
  // The deadline ends the loop if the word stops changing; the list is then too short and the
  // comparison fails instead of the test hanging.
  double until = sys_time_ms() + 3000;
  while (seen.size() < 4 && sys_time_ms() < until) {
    publish_rev_pall_info();
    int v = static_cast<int>(var("Rev_Pall_Info"));
    // The word is read every 5 ms and can stay the same over several reads, so zeros and repeats
    // are skipped. Neighbouring lines differ in their low bits, so comparing with the last entry
    // is enough to see each change.
    if (v != 0 && (seen.empty() || seen.back() != v)) seen.push_back(v);
    sys_delay_ms(5);
  }
  // (line + 1) + active x 2^4 + pattern x 2^6: lines 2, 3, 1, 2.
  EXPECT_EQ(seen, (std::vector<int>{2 + 6 * 64, 3 + 16 + 7 * 64, 1 + 5 * 64, 2 + 6 * 64}));
}

TEST_F(Polling, UnknownRobotNamesAreRefused) {
  start();
  // The application's robots as the robot set-up copies them.
  str_set(robot_items[0].Name, "Robot_1", ITEM_TEXT_SIZE);
  str_set(robot_items[1].Name, "Robot_2", ITEM_TEXT_SIZE);
  num_robot_items = 2;
  EXPECT_EQ(find_item_by_name("Robot_2"), 1);
  EXPECT_EQ(find_item_by_name("Robot_1"), 0);
  // Letter case does not matter to the lookup, whereas an unknown or empty name gives -1 rather
  // than an index.
  EXPECT_EQ(find_item_by_name("robot_1"), 0);
  EXPECT_EQ(find_item_by_name("Robot_9"), -1);
  EXPECT_EQ(find_item_by_name(""), -1);
  // The robot table is shared by the whole process, so the count is put back to zero for later
  // tests.
  num_robot_items = 0;
}

TEST_F(Polling, TheShowIoTabShowsEveryBitWithItsFirstLinksLabel) {
  start();
  TAdvStringGrid* inputs = show_io_grid(0);
  TAdvStringGrid* outputs = show_io_grid(1);
  ASSERT_NE(inputs, nullptr);
  ASSERT_NE(outputs, nullptr);
  // One heading row and 32 bit rows. Image bit n is in row n + 1, and column 0 numbers from 1, so
  // row 11 reads "11" and shows bit 10.
  EXPECT_EQ(inputs->RowCount, 33);
  EXPECT_EQ(to_text(inputs->Cells[0][11]), std::string("11"));
  // Bit 10 has two links: the older one names it.
  EXPECT_EQ(to_text(inputs->Cells[1][11]), std::string("Box here"));
  EXPECT_EQ(to_text(outputs->Cells[1][6]), std::string("Lamp"));
  // The image is changed directly, without the board or a poll, which shows that refresh_show_io
  // paints from the image. Row 10, for bit 9, has to stay in the off colour.
  io_image_set_bit(&io_inputs, 10, 1);
  refresh_show_io();
  EXPECT_EQ(inputs->Colors[2][11], static_cast<TColor>(IO_BIT_ON_COLOUR));
  EXPECT_EQ(inputs->Colors[2][10], static_cast<TColor>(IO_BIT_OFF_COLOUR));
  io_image_set_bit(&io_inputs, 10, 0);
  refresh_show_io();
  EXPECT_EQ(inputs->Colors[2][11], static_cast<TColor>(IO_BIT_OFF_COLOUR));
}

TEST_F(Polling, ThePeriodIsNeverBelowFiftyMilliseconds) {
  start();
  struct Case {
    const char* setting;
    int period;
  } cases[] = {{"20", 50}, {"200", 200}, {"", 50}};
  for (const Case& c : cases) {
    // The setting is overwritten in place with no new start, so poll_io_period has to read the
    // slot at each call. A setting of 20 is raised to 50, while 200 is kept.
    str_set(item_slot(&Plint_Setup, 6)->value, c.setting, SLOT_VALUE_SIZE);
    EXPECT_EQ(poll_io_period(), c.period) << c.setting;
  }
}
