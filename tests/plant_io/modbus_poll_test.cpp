// The Modbus polling of the demo's application against a libmodbus device on
// 127.0.0.1 in a child process: read blocks land in the register image, a
// changed write block is written once, and after the device is killed and
// started again the polling resumes by itself; a write block goes out again
// until the device accepted it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/plant_io/modbus_links.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "tests/comms/modbus_peer.h"
#include "tests/plant_io/plant_demo.h"

using namespace plant_test;

namespace {

const std::vector<std::string> REGISTER_COLUMNS = {"Group.", "Block_ID.", "Read_Frequency.",
                                                   "From.", "Length.", "RW."};

class ModbusPolling : public ::testing::Test {
 protected:
  void start(const std::string& read_frequency = "0", const std::string& registers = "20",
             const std::string& read_length = "4") {
    // The poll cycle counts from the program's start, also after an earlier
    // test in the same process.
    reset_modbus_links();
    ASSERT_TRUE(device.start_tcp());
    demo.write("Ethernets/PLC_Link.txt", Item("PLC_Link")
                                             .field("Ethernet_IP:", "127.0.0.1")
                                             .field("Ethernet_Port:", std::to_string(device.port()))
                                             .done());
    demo.write("Modbus/Plant_PLC.txt",
               Item("Plant_PLC")
                   .field("Ethernet:", "PLC_Link")
                   .field("Num_Registers:", registers)
                   .field("Active:", "Yes")
                   .field("Verbose:", "No")
                   .field("Poll_ms:", "500")
                   .field("Application:", "")
                   .table("Registers", REGISTER_COLUMNS,
                          {{"Status", "PLC_Status", read_frequency, "0", read_length, "0, Read"},
                           {"Commands", "Cell_Commands", "0", "10", "2", "1, Write"}})
                   .done());
    demo.start();
    ASSERT_EQ(num_modbus_links, 1);
    link = &modbus_links[0];
    ASSERT_NE(link->item, nullptr);
  }
  // The requests the device has had since the last call.
  int requests() {
    int now = device.shared->requests;
    int n = now - seen;
    seen = now;
    return n;
  }
  peer::Device device;
  PlantDemo demo;
  modbus_link* link = nullptr;
  int seen = 0;
};

}  // namespace

TEST_F(ModbusPolling, ReadBlocksLandInTheImageAndAChangedWriteBlockIsWrittenOnce) {
  for (int i = 0; i < 4; i++) device.shared->holding[i] = static_cast<uint16_t>(1000 + i);
  start();
  EXPECT_EQ(modbus_poll_period(), 500);
  ASSERT_TRUE(link->port.open);
  requests();
  update_modbus_links();
  EXPECT_EQ(requests(), 2);  // the read block, and the write block the device was never given
  for (int i = 0; i < 4; i++) EXPECT_EQ(link->port.regs.words[i], 1000 + i);
  EXPECT_EQ(link->marks[0], 1);
  EXPECT_EQ(link->marks[11], 2);

  link->port.regs.words[11] = 4242;
  link->pending_write = 1;
  update_modbus_links();
  EXPECT_EQ(requests(), 2);
  EXPECT_EQ(device.shared->holding[11], 4242);
  EXPECT_EQ(link->pending_write, 0);
  update_modbus_links();
  EXPECT_EQ(requests(), 1);  // unchanged: not written again
}

// A write block goes out until the device accepted what the image holds:
// after what happened to the device meanwhile, the polling gives it the
// block's values, and once it holds them the block is not written again.
enum class Meanwhile {
  AwayWhileTheBlockChanged,  // the cell changed the block while the device was away
  Restarted,                 // the device restarted with its registers cleared
  WriteUnanswered,           // the device took the write and never answered it
  StartedWithTheFilesValue,  // the cell started with the value of its register list file
};
struct WriteCase {
  const char* name;
  Meanwhile meanwhile;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ModbusWriteBlocks : public ModbusPolling, public ::testing::WithParamInterface<WriteCase> {
 protected:
  void TearDown() override { modbus_reopen_ms = MODBUS_REOPEN_MS; }
  // Polls until the device holds the value in the write block's register.
  bool polled_until_written(uint16_t value) {
    const double until = sys_time_ms() + 5000;
    while (device.shared->holding[WRITTEN] != value && sys_time_ms() < until) {
      sys_delay_ms(20);
      update_modbus_links();
    }
    return device.shared->holding[WRITTEN] == value;
  }
  static constexpr int WRITTEN = 11;  // in the write block "Commands", 10 and 11
  static constexpr uint16_t VALUE = 4242;
};

TEST_P(ModbusWriteBlocks, TheBlockGoesOutUntilTheDeviceAcceptedIt) {
  const Meanwhile meanwhile = GetParam().meanwhile;
  if (meanwhile == Meanwhile::StartedWithTheFilesValue) {
    fs::create_directories(demo.root / "bin" / "Misc_Vars");
    std::ofstream(demo.root / "bin" / "Misc_Vars" / "Plant_PLC Registers.txt")
        << "Register:" << WRITTEN << ":<>:" << VALUE << "\n";
  }
  start();
  ASSERT_TRUE(link->port.open);
  modbus_reopen_ms = 100;
  const int port = device.port();
  switch (meanwhile) {
    case Meanwhile::AwayWhileTheBlockChanged: {
      update_modbus_links();
      device.stop();
      const double until = sys_time_ms() + 3000;
      while (link->port.open && sys_time_ms() < until) update_modbus_links();
      ASSERT_FALSE(link->port.open);
      link->port.regs.words[WRITTEN] = VALUE;
      update_modbus_links();
      ASSERT_TRUE(device.start_tcp(port));
      break;
    }
    case Meanwhile::Restarted:
      link->port.regs.words[WRITTEN] = VALUE;
      update_modbus_links();
      ASSERT_EQ(device.shared->holding[WRITTEN], VALUE);
      device.stop();
      device.shared->holding[WRITTEN] = 0;
      ASSERT_TRUE(device.start_tcp(port));
      break;
    case Meanwhile::WriteUnanswered:
      update_modbus_links();
      link->port.timeout = 100;
      device.shared->behaviour = peer::STALL;
      link->port.regs.words[WRITTEN] = VALUE;
      update_modbus_links();
      ASSERT_TRUE(link->port.open) << "a request not answered leaves the link up";
      device.shared->behaviour = peer::ANSWER;
      break;
    case Meanwhile::StartedWithTheFilesValue:
      ASSERT_EQ(link->port.regs.words[WRITTEN], VALUE);
      break;
  }
  ASSERT_TRUE(polled_until_written(VALUE));
  requests();
  update_modbus_links();
  EXPECT_EQ(requests(), 1) << "accepted: the read block only";
}

INSTANTIATE_TEST_SUITE_P(Cases, ModbusWriteBlocks,
                         ::testing::Values(WriteCase{"AwayWhileTheBlockChanged", Meanwhile::AwayWhileTheBlockChanged},
                                           WriteCase{"Restarted", Meanwhile::Restarted},
                                           WriteCase{"WriteUnanswered", Meanwhile::WriteUnanswered},
                                           WriteCase{"StartedWithTheFilesValue", Meanwhile::StartedWithTheFilesValue}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(ModbusPolling, ReadBlocksLongerThanOneRequestAreReadInParts) {
  for (int i = 0; i < 200; i++) device.shared->holding[i] = static_cast<uint16_t>(3000 + i);
  start("0", "300", "200");
  ASSERT_TRUE(link->port.open);
  requests();
  update_modbus_links();
  EXPECT_EQ(requests(), 3);  // 125 and 75 registers, and the write block the read changed
  for (int i = 0; i < 200; i++) ASSERT_EQ(link->port.regs.words[i], 3000 + i) << i;
}

TEST_F(ModbusPolling, ReadFrequencyThinsOutTheReads) {
  start("3");
  requests();
  std::vector<int> per_cycle;
  for (int cycle = 1; cycle <= 9; cycle++) {
    update_modbus_links();
    per_cycle.push_back(requests());
  }
  // A read every third cycle; the first also gives the device the write
  // block it never had.
  EXPECT_EQ(modbus_cycle, 9);
  EXPECT_EQ(per_cycle, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 0, 1}));
}

TEST_F(ModbusPolling, PollingResumesAfterTheDeviceIsKilledAndStartedAgain) {
  start();
  modbus_reopen_ms = 100;
  const int port = device.port();
  update_modbus_links();
  ASSERT_TRUE(link->port.open);

  device.stop();
  // The drop is noticed by the next exchanges; the link then stays down and
  // is tried again and again while the device is away.
  double until = sys_time_ms() + 3000;
  while (link->port.open && sys_time_ms() < until) update_modbus_links();
  ASSERT_FALSE(link->port.open);
  for (int i = 0; i < 5; i++) {
    sys_delay_ms(120);
    update_modbus_links();
  }
  EXPECT_FALSE(link->port.open);

  ASSERT_TRUE(device.start_tcp(port));
  device.shared->holding[2] = 777;
  until = sys_time_ms() + 5000;
  while (link->port.regs.words[2] != 777 && sys_time_ms() < until) {
    sys_delay_ms(20);
    update_modbus_links();
  }
  EXPECT_TRUE(link->port.open);
  EXPECT_EQ(link->port.regs.words[2], 777);
  modbus_reopen_ms = MODBUS_REOPEN_MS;
}

TEST_F(ModbusPolling, TheRegisterListFileKeepsTheValues) {
  start();
  link->port.regs.words[7] = 65535;
  set_modbus_register_name(link, 7, "Pallets");
  ASSERT_EQ(save_modbus_register_list(link), 0);
  char path[TEXT_SIZE];
  ASSERT_EQ(modbus_register_list_path(link, path, sizeof path), 0);
  std::ifstream in(path);
  std::string line;
  for (int i = 0; i <= 7; i++) std::getline(in, line);
  EXPECT_EQ(line, "Register:7:<Pallets>:65535");
  link->port.regs.words[7] = 0;
  ASSERT_EQ(load_modbus_register_list(link), 0);
  EXPECT_EQ(link->port.regs.words[7], 65535);
  // Kept as the previous poll's value: the same value read again is no change.
  EXPECT_FALSE(modbus_register_changed(link, 7));
  link->port.regs.words[7] = 1;
  EXPECT_TRUE(modbus_register_changed(link, 7));
}

TEST(ModbusRegisters, RangesAndNamesStayInsideTheirTables) {
  modbus_link link;
  link.port.regs.allocz_words(10);
  size_modbus_register_names(&link, 10, MODBUS_NAME_WIDTH);
  EXPECT_FALSE(modbus_range_changed(&link, 0, 10));
  link.port.regs.words[9] = 1;
  EXPECT_TRUE(modbus_range_changed(&link, 5, 5));
  EXPECT_FALSE(modbus_range_changed(&link, 5, 6));  // past the end
  EXPECT_TRUE(modbus_register_changed(&link, 9));
  EXPECT_FALSE(modbus_register_changed(&link, 10));
  remember_modbus_registers(&link);
  EXPECT_FALSE(modbus_range_changed(&link, 0, 10));
  set_modbus_register_name(&link, 3, std::string(150, 'n').c_str());
  EXPECT_EQ(std::strlen(modbus_register_name(&link, 3)), 99u);
  EXPECT_EQ(modbus_register_name(&link, 10), nullptr);
  mark_modbus_registers(&link, 8, 3, 1);  // past the end: nothing
  EXPECT_EQ(link.marks[8], 0);
  mark_modbus_registers(&link, 8, 2, 2);
  mark_modbus_registers(&link, 8, 2, 1);
  EXPECT_EQ(link.marks[9], 3);
  link.port.Release();
}
