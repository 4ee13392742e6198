// The I/O image and the boards of the I/O kit (simulated): the same byte
// order on every board kind, single output bits that leave every other
// output alone, and the traced output failures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/plant_io/io_board.h"
#include "platform/daqnavi/daqnavi.h"
#include "tests/plant_io/plant_demo.h"

using namespace plant_test;

namespace {

struct Board {
  const char* name;
  int kind;
  int ports;  // ports the kind reaches
};

class BoardKinds : public ::testing::TestWithParam<Board> {
 protected:
  void start(int outputs) {
    const Board b = GetParam();
    daq_sim_reset();
    daq_sim_add_board(0, "USB-4702,BID#0", 4);
    daq_sim_add_board(3, "PCI-1756,BID#3", 4);
    demo.write("Devices/Sim_IO.txt", Item("Sim_IO")
                                         .field("Device_Type:", std::to_string(b.kind) + ", board")
                                         .field("Card_Name:", "USB-4702,BID#0")
                                         .field("deviceNumber:", b.kind == 2 ? "3" : "0")
                                         .field("Num_Ports:", std::to_string(b.ports))
                                         .field("Inputs:", std::to_string(8 * b.ports))
                                         .field("Outputs:", std::to_string(outputs))
                                         .done());
    demo.start();
    ASSERT_EQ(io_board_kind_of_device(), b.kind);
  }
  int board_number() const { return GetParam().kind == 2 ? 3 : 0; }
  PlantDemo demo;
};

}  // namespace

TEST_P(BoardKinds, InputByteIIsPortIAndOutputByteIGoesToPortI) {
  start(8 * GetParam().ports);
  int n = board_number();
  daq_sim_set_input(n, 0, 0x12);
  daq_sim_set_input(n, 1, 0x34);
  int value = 0;
  ASSERT_EQ(read_io_inputs(&value), 0);
  EXPECT_EQ(io_inputs.current[0], 0x12);
  EXPECT_EQ(io_inputs.current[1], 0x34);
  EXPECT_EQ(value, 0x3412);

  io_outputs.current[0] = 0x34;
  io_outputs.current[1] = 0x12;
  ASSERT_EQ(write_io_outputs(), 0);
  EXPECT_EQ(daq_sim_output(n, 0), 0x34);
  EXPECT_EQ(daq_sim_output(n, 1), 0x12);
}

TEST_P(BoardKinds, AnOutputBitChangesThatBitOnly) {
  const int ports = GetParam().ports;
  start(8 * ports);
  int n = board_number();
  const unsigned char pattern[4] = {0x81, 0x42, 0xAA, 0x55};
  for (int i = 0; i < ports; i++) io_outputs.current[i] = pattern[i];
  ASSERT_EQ(write_io_outputs(), 0);
  ASSERT_EQ(write_output_bit(3, 1), 0);
  EXPECT_EQ(daq_sim_output(n, 0), 0x89);
  for (int i = 1; i < ports; i++) EXPECT_EQ(daq_sim_output(n, i), pattern[i]) << "port " << i;
  ASSERT_EQ(write_output_bit(14, 1), 0);
  ASSERT_EQ(write_output_bit(0, 0), 0);
  EXPECT_EQ(daq_sim_output(n, 0), 0x88);
  EXPECT_EQ(daq_sim_output(n, 1), 0x42 | 0x40);
  for (int i = 2; i < ports; i++) EXPECT_EQ(daq_sim_output(n, i), pattern[i]) << "port " << i;
  EXPECT_EQ(current_output_word, 0x4288);

  ASSERT_EQ(pulse_output_bit(5, 1, 20), 0);
  EXPECT_EQ(daq_sim_output(n, 0), 0x88);
}

INSTANTIATE_TEST_SUITE_P(EveryBoard, BoardKinds,
                         ::testing::Values(Board{"ByDescription", 0, 4}, Board{"Legacy", 1, 2},
                                           Board{"ByNumber", 2, 4}),
                         [](const ::testing::TestParamInfo<Board>& i) { return i.param.name; });

TEST(IoImage, BitsOutsideTheImageReadZeroAndAreNotWritten) {
  io_image image;
  io_image_set_bit(&image, 512, 1);
  io_image_set_bit(&image, -1, 1);
  for (unsigned char b : image.current) EXPECT_EQ(b, 0);
  EXPECT_EQ(io_image_get_bit(&image, 512), 0);
  io_image_put_bits(&image, 28, 8, 0xA5);
  EXPECT_EQ(image.current[3], 0x50);
  EXPECT_EQ(image.current[4], 0x0A);
  EXPECT_EQ(io_image_get_bits(&image, 28, 8), 0xA5);
  io_image_size(&image, 12);
  EXPECT_EQ(image.byte_count, 2);
}

TEST(OutputShadow, FailedWritesAreTracedEveryHundredthTimeAndKeepTheLastGoodWord) {
  daq_sim_reset();
  daq_sim_add_board(3, "PCI-1756,BID#3", 2);
  PlantDemo demo;
  demo.write("Devices/Sim_IO.txt", Item("Sim_IO")
                                       .field("Device_Type:", "2, IO_Device_Advantech_BioDaq")
                                       .field("deviceNumber:", "3")
                                       .field("Num_Ports:", "2")
                                       .field("Inputs:", "16")
                                       .field("Outputs:", "16")
                                       .done());
  demo.start();
  ASSERT_EQ(write_output_bit(2, 1), 0);
  EXPECT_EQ(current_output_word, 4);
  ongo_trace_on = 1;
  size_t before = traced_with("FAIL WRITE OUT NEW VAL").size();
  daq_sim_set_failing(3, true);
  for (int i = 0; i < 101; i++) EXPECT_NE(write_output_bit(5, 1), 0);
  EXPECT_EQ(traced_with("FAIL WRITE OUT NEW VAL").size() - before, 2u);
  EXPECT_EQ(current_output_word, 4);
  ongo_trace_on = 0;
}

namespace {

// A control on the only board of a fresh simulation: board 0, two ports.
ErrorCode select_fresh_board(DaqCtrlBase* control) {
  daq_sim_reset();
  daq_sim_add_board(0, "USB-4702,BID#0", 2);
  DeviceInformation board;
  board.DeviceNumber = 0;
  return control->setSelectedDevice(board);
}

}  // namespace

// The simulated board takes the lines added to its commands file: each sets
// or clears one input bit at the next read, one line a read and each held
// for a while (the next waits for a read after the hold); a line cut short
// waits until it is whole; a line not understood changes nothing.
TEST(BoardCommands, LinesAddedToTheFileSetTheInputsAtTheNextRead) {
  // The process's own file: other test programs run beside this one.
  const std::string path = testing::TempDir() + "board_commands_" + std::to_string(getpid()) + ".txt";
  std::remove(path.c_str());
  setenv("DUROVAZOD_BOARD_COMMANDS", path.c_str(), 1);
  InstantDiCtrl di;
  ASSERT_EQ(select_fresh_board(&di), Success);
  auto read_word = [&di] {
    uint8_t bytes[2] = {};
    EXPECT_EQ(di.Read(0, 2, bytes), Success);
    return bytes[0] | bytes[1] << 8;
  };
  auto add = [&path](const char* text) {
    FILE* f = std::fopen(path.c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  };
  const struct {
    const char* text;
    int word;  // the inputs after the next read
  } steps[] = {
      {"input 0 10 1\n", 0x0400},
      {"input 0 3 1\ninput 0 10 0\n", 0x0408},  // one line a read: bit 10 still on
      {"", 0x0008},                             // and off at the read after
      {"input 0 1", 0x0008},          // cut short: not yet
      {"5 1\n", 0x8008},              // now whole: bit 15
      {"input 0 16 1\n", 0x8008},     // past the board's two ports
      {"input 7 2 1\n", 0x8008},      // no such board
      {"input 0 2 3\n", 0x8008},      // a value other than 0 or 1
      {"set 0 2 1\n", 0x8008},        // not a command
      {"input 0 15 0\n", 0x0008},
  };
  for (const auto& step : steps) {
    add(step.text);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(read_word(), step.word) << step.text;
  }
  // Two lines read at once: the second waits for the hold of the first.
  add("input 0 4 1\ninput 0 4 0\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(read_word(), 0x0018);
  EXPECT_EQ(read_word(), 0x0018) << "the first line holds";
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(read_word(), 0x0008);
  // The file removed and made again (the board keeps the old one open
  // between reads): the new file's lines are taken from its start, within
  // the half second after which the path is asked again.
  auto word_within_a_second = [&read_word](int wanted) {
    int word = read_word();
    for (int i = 0; i < 100 && word != wanted; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      word = read_word();
    }
    return word;
  };
  std::remove(path.c_str());
  add("input 0 3 0\ninput 0 9 1\n");
  EXPECT_EQ(word_within_a_second(0x0200), 0x0200);
  // Emptied and started again with a shorter text.
  std::fclose(std::fopen(path.c_str(), "w"));
  add("input 0 9 0\n");
  EXPECT_EQ(word_within_a_second(0), 0);
  unsetenv("DUROVAZOD_BOARD_COMMANDS");
  std::remove(path.c_str());
}

// Every tick writes the outputs: the board's log of writes keeps the newest
// ones and does not grow over a shift.
TEST(BoardWriteLog, KeepsTheNewestWritesInBoundedMemory) {
  InstantDoCtrl out;
  ASSERT_EQ(select_fresh_board(&out), Success);
  const size_t total = 2 * DAQ_SIM_LOG_KEPT + 10;
  for (size_t i = 0; i < total; i++) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    ASSERT_EQ(out.Write(0, 2, bytes), Success);
  }
  const std::vector<daq_sim_write> log = daq_sim_write_log(0);
  EXPECT_EQ(daq_sim_writes(0), static_cast<int>(total));
  EXPECT_GE(log.size(), DAQ_SIM_LOG_KEPT);
  EXPECT_LT(log.size(), 2 * DAQ_SIM_LOG_KEPT);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().word, (total - 1) & 0xFFFF) << "the newest write is kept";
  EXPECT_EQ(log.front().word, (total - log.size()) & 0xFFFF) << "in order, none lost between";
}
