// Serial ASCII I/O modules of the four kinds against a module simulator on the
// far end of a socat pseudo-terminal pair: what the program writes reaches the
// module's outputs and the module's inputs reach the input image, bit for bit; a
// read of the kinds that trace their reply traces it once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/plant_io/io_board.h"
#include "platform/win/com_devices.h"
#include "shared/variables.h"
#include "tests/plant_io/plant_demo.h"
#include "tests/plant_io/pty_peer.h"

using namespace plant_test;

namespace {

constexpr int MODULE_PORT = 43;

// Answers "!002<hex>" by taking the outputs and "?002" with its inputs in the
// reply form of its kind.
class ModuleSimulator {
 public:
  ModuleSimulator(const char* path, int kind) : peer_(path), kind_(kind) {
    thread_ = std::thread([this] { serve(); });
  }
  ~ModuleSimulator() {
    stop_ = true;
    thread_.join();
  }
  std::atomic<int> inputs{0};
  std::atomic<int> outputs{-1};
  std::atomic<int> writes{0};
  std::atomic<bool> silent{false};

 private:
  void serve() {
    while (!stop_) {
      std::string line = peer_.line(50);
      if (line.empty() || silent) continue;
      if (line.rfind("!002", 0) == 0) {
        outputs = static_cast<int>(std::strtol(line.c_str() + 4, nullptr, 16));
        writes++;
        peer_.send(">\r");
      } else if (line == "?002") {
        char reply[32];
        int in = inputs;
        if (kind_ == 3) std::snprintf(reply, sizeof reply, "_%06X\r", in & 0xFFFFFF);
        if (kind_ == 4) std::snprintf(reply, sizeof reply, "_0%d00\r", in % 10);
        if (kind_ == 5) std::snprintf(reply, sizeof reply, "_%02X%02X\r", in & 0xFF, 0);
        if (kind_ == 6) std::snprintf(reply, sizeof reply, "_%04X%04X\r", in & 0xFFFF, 0);
        peer_.send(reply);
      }
    }
  }
  PtyPeer peer_;
  int kind_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Kind {
  int kind;
  int inputs, outputs;     // bit counts of the device item
  int output_value;        // written through the output image
  int input_value;         // set on the module
  int expect_in_bytes[3];  // input image bytes 0..2 after the read
  const char* traced;      // the trace line of the read's reply, or none
};

class Module : public ::testing::TestWithParam<Kind> {};

}  // namespace

TEST_P(Module, OutputsWrittenAndInputsReadMatchBitForBit) {
  const Kind k = GetParam();
  SerialPair pair;
  ASSERT_TRUE(pair.ready());
  com_device_set(MODULE_PORT, pair.a());
  ModuleSimulator module(pair.b(), k.kind);

  PlantDemo demo;
  demo.write("Serials/IO_Line.txt", Item("IO_Line")
                                        .field("Serial_Port:", std::to_string(MODULE_PORT))
                                        .field("Serial_Baud:", "9600")
                                        .field("Serial_Data_Bits:", "8")
                                        .field("Serial_Stop_Bits:", "1")
                                        .field("Serial_Parity:", "None")
                                        .done());
  demo.write("Devices/Sim_IO.txt", Item("Sim_IO")
                                       .field("Device_Type:", std::to_string(k.kind) + ", module")
                                       .field("Serial:", "IO_Line")
                                       .field("Inputs:", std::to_string(k.inputs))
                                       .field("Outputs:", std::to_string(k.outputs))
                                       .done());
  demo.start();
  ASSERT_EQ(io_board_kind_of_device(), k.kind);
  ASSERT_NE(io_serial_items[0], nullptr);
  double status = -1;
  ASSERT_EQ(get_variable("Dezud_Status", 0, &status), 0);
  EXPECT_EQ(status, 0);

  // Outputs through the image: every bit of the module's width.
  io_image_put_bits(&io_outputs, 0, k.outputs, k.output_value);
  ASSERT_EQ(write_io_outputs(), 0);
  EXPECT_EQ(module.outputs, k.output_value);
  // One output bit: only that bit changes.
  ASSERT_EQ(write_output_bit(1, 0), 0);
  EXPECT_EQ(module.outputs, k.output_value & ~2);
  ASSERT_EQ(write_output_bit(1, 1), 0);
  EXPECT_EQ(module.outputs, k.output_value | 2);

  module.inputs = k.input_value;
  int value = -1;
  const int trace_was = ongo_trace_on;
  ongo_trace_on = 1;
  const size_t traced_before = k.traced ? traced_with(k.traced).size() : 0;
  ASSERT_EQ(read_io_inputs(&value), 0);
  if (k.traced) {
    EXPECT_EQ(traced_with(k.traced).size(), traced_before + 1) << k.traced;
  }
  ongo_trace_on = trace_was;
  for (int b = 0; b < 3; b++) EXPECT_EQ(io_inputs.current[b], k.expect_in_bytes[b]) << b;
  for (int bit = 0; bit < k.inputs && bit < 24; bit++)
    EXPECT_EQ(io_image_get_bit(&io_inputs, bit), (k.input_value >> bit) & 1) << bit;
  double alarm = -1;
  get_variable("Alarm_IO", 0, &alarm);
  EXPECT_EQ(alarm, 0);

  // A module that stops answering: the read fails, the image keeps its inputs
  // and "Alarm_IO" says 2.
  module.silent = true;
  EXPECT_NE(read_io_inputs(&value), 0);
  get_variable("Alarm_IO", 0, &alarm);
  EXPECT_EQ(alarm, 2);
  for (int b = 0; b < 3; b++) EXPECT_EQ(io_inputs.current[b], k.expect_in_bytes[b]) << b;
  com_device_set(MODULE_PORT, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    FourKinds, Module,
    ::testing::Values(Kind{3, 24, 24, 0xA5C30F, 0x12AB34, {0x34, 0xAB, 0x12}, nullptr},
                      Kind{4, 4, 8, 0xB6, 9, {9, 0, 0}, nullptr},
                      Kind{5, 8, 8, 0x5A, 0xC7, {0xC7, 0, 0}, "IO In-Out:199:0"},
                      Kind{6, 8, 16, 0xBEEF, 0x9D, {0x9D, 0, 0}, "IO Status:157:0"}),
    [](const ::testing::TestParamInfo<Kind>& info) { return "Kind" + std::to_string(info.param.kind); });

TEST(ModuleSetUp, AMissingComPortRaisesTheAlarmAndReadsFail) {
  com_device_set(MODULE_PORT + 1, "/tmp/no module here");
  PlantDemo demo;
  demo.write("Serials/IO_Line.txt", Item("IO_Line")
                                        .field("Serial_Port:", std::to_string(MODULE_PORT + 1))
                                        .field("Serial_Baud:", "9600")
                                        .done());
  demo.write("Devices/Sim_IO.txt", Item("Sim_IO")
                                       .field("Device_Type:", "3, IO_Device_IA_Serial")
                                       .field("Serial:", "IO_Line")
                                       .field("Inputs:", "24")
                                       .field("Outputs:", "24")
                                       .done());
  demo.start();
  double alarm = 0, status = 0;
  ASSERT_EQ(get_variable("Alarm_IO", 0, &alarm), 0);
  EXPECT_EQ(alarm, 1);
  ASSERT_EQ(get_variable("Dezud_Status", 0, &status), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(io_serial_items[0], nullptr);
  int value = 0;
  EXPECT_NE(read_io_inputs(&value), 0);
  EXPECT_EQ(write_io_outputs(), 0);  // nothing is sent
  com_device_set(MODULE_PORT + 1, nullptr);
}
