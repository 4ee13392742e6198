// The Modbus RTU master and the checksums, against a libmodbus RTU device on
// the far end of a socat pseudo-terminal pair.
#include <gtest/gtest.h>

#include <ctime>

#include <modbus.h>

#include <vector>

#include "comms/checksums.h"
#include "comms/modbus_rtu.h"
#include "platform/vacomm/vacomm.h"
#include "platform/win/com_devices.h"
#include "shared/stopwatch.h"
#include "tests/comms/owned.h"
#include "tests/comms/modbus_peer.h"
#include "tests/comms/serial_pair.h"
#include "tests/comms/trace_capture.h"

namespace {

// ---------------------------------------------------------------- checksums

TEST(Crc, TheTestFrameGives3794) {
  // Six bytes as a master would send them: unit 1, function 3, address 0x0101, count 2.
  const unsigned char frame[] = {0x01, 0x03, 0x01, 0x01, 0x00, 0x02};
  EXPECT_EQ(crc_chk(frame, 6), 0x3794u);
  EXPECT_EQ(calc_crc_mod(frame, 6), 0x3794u);
  TraceCapture traces;
  dev_crc_a();
  // The trace prints the checksum in decimal: 0x3794 is 14228.
  EXPECT_TRUE(traces.has("CRC =14228"));
}

TEST(Crc, TableAndBitwiseAgreeAndTheCountWrapsAt256) {
  std::vector<unsigned char> bytes(300);
  // 131 is odd, so the first 256 bytes are all different and the pattern then repeats: bytes[256]
  // is 7 again, as bytes[0] is.
  for (int i = 0; i < 300; i++) bytes[i] = static_cast<unsigned char>(i * 131 + 7);
  for (int n : {0, 1, 2, 7, 100, 255})
    EXPECT_EQ(crc_chk(bytes.data(), n), calc_crc_mod(bytes.data(), n)) << n;
  // A count of 256 wraps to 0, so no byte is read and the start value 0xFFFF comes back. In the
  // same way 260 wraps to 4, and only the first four bytes enter the checksum.
  EXPECT_EQ(crc_chk(bytes.data(), 256), 0xFFFFu);
  EXPECT_EQ(crc_chk(bytes.data(), 260), crc_chk(bytes.data(), 4));
}

TEST(Crc, TheOtherTablesHoldTheirFamiliesCheckValues) {
  // Check values of "123456789" for each family.
  const unsigned char text[] = "123456789";
  // One array serves both 16-bit families, so each table must be used before the next call
  // overwrites it.
  uint16_t t16[256];
  crc16_reflected_table(0x8408, t16);  // KERMIT: start 0
  unsigned crc = 0;
  // In the reflected form the low byte of the checksum picks the table entry and the rest shifts
  // right.
  for (int i = 0; i < 9; i++) crc = (crc >> 8) ^ t16[(crc ^ text[i]) & 0xFF];
  EXPECT_EQ(crc, 0x2189u);
  crc16_normal_table(0x1021, t16);  // XMODEM: start 0, not reflected
  crc = 0;
  // Not reflected: the high byte picks the entry and the rest shifts left. The mask is needed
  // because unsigned is wider than 16 bits, and bits left above would spoil the next index.
  for (int i = 0; i < 9; i++) crc = ((crc << 8) ^ t16[((crc >> 8) ^ text[i]) & 0xFF]) & 0xFFFF;
  EXPECT_EQ(crc, 0x31C3u);
  uint32_t t32[256];
  crc32_reflected_table(0xEDB88320u, t32);
  uint32_t c32 = 0xFFFFFFFFu;
  for (int i = 0; i < 9; i++) c32 = (c32 >> 8) ^ t32[(c32 ^ text[i]) & 0xFF];
  // CRC-32 starts from all ones and is inverted at the end; without either step the check value
  // would not come out.
  EXPECT_EQ(c32 ^ 0xFFFFFFFFu, 0xCBF43926u);
}

// ---------------------------------------------------------------- the master on a line

class ModbusRtu : public ::testing::Test {
 protected:
  // Fills the device's tables, starts it on end b of the line and opens the master on end a
  // through port number 11. start_rtu returns only after the child has opened its end, so the
  // first request of a test finds a device there.
  void SetUp() override {
    ASSERT_TRUE(line.ready());
    for (int i = 0; i < peer::TABLE; i++) {
      // Each register holds a value made from its own number, so a read of the wrong address or
      // the wrong table shows in the value: holding 40 gives 2040, input 7 gives 30007.
      device.shared->holding[i] = static_cast<uint16_t>(2000 + i);
      device.shared->input[i] = static_cast<uint16_t>(30000 + i);
    }
    ASSERT_TRUE(device.start_rtu(line.b()));
    com_device_set(11, line.a());
    master.type = PORT_SERIAL;
    master.serial_port = 11;
    master.baud = 9600;
    master.data_bits = 8;
    master.stop_bits = 1;
    master.comm = &comm;
    master.timeout = 1000;
    ASSERT_EQ(master.Com_Open(), 0);
  }
  void TearDown() override {
    room.release();
    device.stop();
  }
  // Members are destroyed in reverse order: the master goes before the comm it points to, and the
  // device before the line it is attached to.
  SerialPair line;
  peer::Device device;
  TVaSerial comm;
  Owned<cMod_Port> master;
  cRoom room;
};

// Results start at words[0] whatever the first register was. Both reads share one room, and the
// second leaves its own length there: three registers of two bytes make 6.
TEST_F(ModbusRtu, ReadsHoldingAndInputRegisters) {
  ASSERT_EQ(master.mod_ask_holding_regs(&room, 1, 40, 20), 0);
  for (int i = 0; i < 20; i++) EXPECT_EQ(room.words[i], device.shared->holding[40 + i]) << i;
  ASSERT_EQ(master.mod_ask_input_regs(&room, 1, 7, 3), 0);
  EXPECT_EQ(room.words[0], 30007);
  EXPECT_EQ(room.words[2], 30009);
  EXPECT_EQ(room.len, 6);
}

TEST_F(ModbusRtu, WritesRegistersAndOneRegister) {
  ASSERT_EQ(room.allocz_words(5), 0);
  for (int i = 0; i < 5; i++) room.words[i] = static_cast<uint16_t>(111 * (i + 1));
  ASSERT_EQ(master.mod_write_regs(&room, 1, 100, 5), 0);
  for (int i = 0; i < 5; i++) EXPECT_EQ(device.shared->holding[100 + i], 111 * (i + 1));
  ASSERT_EQ(master.mod_write_one_reg(1, 9, 0xBEEF), 0);
  EXPECT_EQ(device.shared->holding[9], 0xBEEF);
}

// The room holds one byte per coil, while the line carries eight coils to a byte. Ten and nine
// coils both spill into a second byte, and coil 9 of the read and coil 8 of the write are on, so a
// lost second byte would show.
TEST_F(ModbusRtu, ReadsAndWritesCoils) {
  for (int i = 0; i < 10; i++) device.shared->coils[i] = (i % 4 == 1);
  ASSERT_EQ(master.mod_ask_coils(&room, 1, 0, 10), 0);
  for (int i = 0; i < 10; i++) EXPECT_EQ(room.data[i], device.shared->coils[i]) << i;

  ASSERT_EQ(room.allocz_chars(9), 0);
  for (int i = 0; i < 9; i++) room.data[i] = (i % 2 == 0);
  ASSERT_EQ(master.mod_write_coils(&room, 1, 50, 9), 0);
  for (int i = 0; i < 9; i++) EXPECT_EQ(device.shared->coils[50 + i], i % 2 == 0) << i;
}

TEST_F(ModbusRtu, CoilsBeyondTheRoomGoOutAsZero) {
  TraceCapture traces;
  // The device's coils start as ones, so the zeros found at 68 to 71 can only have come from the
  // write.
  for (int i = 0; i < 16; i++) device.shared->coils[60 + i] = 1;
  ASSERT_EQ(room.allocz_chars(8), 0);
  for (int i = 0; i < 8; i++) room.data[i] = 1;
  ASSERT_EQ(master.mod_write_coils(&room, 1, 60, 12), 0);
  // The room has bits 0 to 7, so bit 8 is the first one without a source.
  EXPECT_TRUE(traces.has("No Source Bit =8"));
  for (int i = 0; i < 8; i++) EXPECT_EQ(device.shared->coils[60 + i], 1) << i;
  for (int i = 8; i < 12; i++) EXPECT_EQ(device.shared->coils[60 + i], 0) << i;
}

TEST_F(ModbusRtu, AnExceptionReplyIsAnErrorWithoutWaitingOut) {
  double start = sys_time_ms();
  // Registers 1998 to 2007 run past the 2000 the device has, which libmodbus answers with an
  // exception. The 800 ms limit lies below the master's timeout of 1000, so passing it means the
  // reply itself ended the wait.
  EXPECT_EQ(master.mod_ask_holding_regs(&room, 1, peer::TABLE - 2, 10), RTU_EXCEPTION);
  EXPECT_LT(sys_time_ms() - start, 800);
  EXPECT_EQ(master.mod_ask_holding_regs(&room, 1, 0, 2), 0);
}

// With add_crc the frame gets a correct checksum, so it can only be rejected for its address,
// function or byte count.
struct RtuBadReply {
  const char* what;
  std::vector<unsigned char> bytes;  // without CRC
  bool add_crc;
  int result;
};

class ModbusRtuBadReplies : public ModbusRtu, public ::testing::WithParamInterface<RtuBadReply> {};

TEST_P(ModbusRtuBadReplies, AreRejected) {
  const RtuBadReply& c = GetParam();
  std::vector<unsigned char> bytes = c.bytes;
  if (c.add_crc) {
    unsigned crc = crc_chk(bytes.data(), static_cast<int>(bytes.size()));
    // Modbus RTU sends the low byte of the checksum first.
    bytes.push_back(static_cast<unsigned char>(crc & 0xFF));
    bytes.push_back(static_cast<unsigned char>(crc >> 8));
  }
  device.set_canned(bytes);
  master.timeout = 300;
  ASSERT_EQ(room.allocz_words(2), 0);
  room.words[0] = 5;
  EXPECT_EQ(master.mod_ask_holding_regs(&room, 1, 0, 2), c.result) << c.what;
  // From here the device answers properly again. The same master must then read correctly, with
  // nothing of the bad reply taken for the new one: register 1 holds 2000 + 1.
  device.shared->behaviour = peer::ANSWER;
  sys_delay_ms(50);
  master.timeout = 1000;
  ASSERT_EQ(master.mod_ask_holding_regs(&room, 1, 0, 2), 0) << c.what;
  EXPECT_EQ(room.words[1], 2001);
}

// The request asks unit 1, function 3, for two registers, so a good reply starts 1, 3, 4. An
// exception to it would carry 0x83, which is 3 with the top bit set; 0x84 belongs to function 4.
INSTANTIATE_TEST_SUITE_P(
    Peers, ModbusRtuBadReplies,
    ::testing::Values(
        RtuBadReply{"corrupted", {1, 3, 4, 0, 1, 0, 2, 0x12, 0x34}, false, RTU_BAD_CRC},
        RtuBadReply{"from address 0", {0, 3, 4, 0, 1, 0, 2}, true, RTU_BAD_ADDRESS},
        RtuBadReply{"lower function", {1, 2, 4, 0, 1, 0, 2}, true, RTU_BAD_FUNCTION},
        RtuBadReply{"from a higher address", {2, 3, 4, 0, 1, 0, 2}, true, RTU_BAD_ADDRESS},
        RtuBadReply{"higher function", {1, 4, 4, 0, 1, 0, 2}, true, RTU_BAD_FUNCTION},
        RtuBadReply{"exception of another function", {1, 0x84, 2}, true, RTU_BAD_FUNCTION},
        RtuBadReply{"exception from another unit", {2, 0x83, 2}, true, RTU_BAD_ADDRESS},
        RtuBadReply{"wrong byte count", {1, 3, 3, 0, 1, 0, 2}, true, RTU_BAD_BYTE_COUNT},
        RtuBadReply{"one byte", {1}, false, RTU_SHORT},
        RtuBadReply{"garbage", std::vector<unsigned char>(600, 0xA5), false, RTU_BAD_CRC}));

// Write replies echo the request; any other frame, even one with a good CRC,
// is no success. Registers 100 to 104 written: the echo is 01 10 00 64 00 05.
struct RtuBadWriteReply {
  const char* what;
  std::vector<unsigned char> bytes;  // without CRC
  int result;
};

class ModbusRtuBadWriteReplies : public ModbusRtu,
                                 public ::testing::WithParamInterface<RtuBadWriteReply> {};

TEST_P(ModbusRtuBadWriteReplies, AreFailures) {
  const RtuBadWriteReply& c = GetParam();
  std::vector<unsigned char> bytes = c.bytes;
  // Here each frame gets a good checksum, so the failure must come from the fields of the echo.
  unsigned crc = crc_chk(bytes.data(), static_cast<int>(bytes.size()));
  bytes.push_back(static_cast<unsigned char>(crc & 0xFF));
  bytes.push_back(static_cast<unsigned char>(crc >> 8));
  device.set_canned(bytes);
  master.timeout = 300;
  ASSERT_EQ(room.allocz_words(5), 0);
  EXPECT_EQ(master.mod_write_regs(&room, 1, 100, 5), c.result) << c.what;
}

// 0x65 is register 101 where 100 was written, and 0x90 is function 16 with the exception bit. The
// frame cut after three bytes still has a good checksum and counts as a wrong length, not as
// RTU_SHORT.
INSTANTIATE_TEST_SUITE_P(
    Peers, ModbusRtuBadWriteReplies,
    ::testing::Values(
        RtuBadWriteReply{"other first register", {1, 16, 0, 0x65, 0, 5}, RTU_BAD_BYTE_COUNT},
        RtuBadWriteReply{"other count", {1, 16, 0, 0x64, 0, 4}, RTU_BAD_BYTE_COUNT},
        RtuBadWriteReply{"too short", {1, 16, 0}, RTU_BAD_BYTE_COUNT},
        RtuBadWriteReply{"exception", {1, 0x90, 2}, RTU_EXCEPTION},
        RtuBadWriteReply{"from another unit", {7, 16, 0, 0x64, 0, 5}, RTU_BAD_ADDRESS},
        RtuBadWriteReply{"another function's echo", {1, 6, 0, 0x64, 0, 5}, RTU_BAD_FUNCTION}));

TEST_F(ModbusRtu, AGoodWriteEchoStillPasses) {
  ASSERT_EQ(room.allocz_words(2), 0);
  EXPECT_EQ(master.mod_write_regs(&room, 1, 0, 2), 0);
  EXPECT_EQ(master.mod_write_one_reg(1, 3, 77), 0);
  EXPECT_EQ(device.shared->holding[3], 77);
}

// Processor time of the calling thread alone: time spent asleep in a wait adds nothing, while a
// busy polling loop adds nearly all of its running time.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// A line whose other end vanished can deliver nothing: the read gives up at
// once instead of polling the hung-up terminal for its whole timeout.
TEST_F(ModbusRtu, AReadAfterTheLineVanishedDoesNotSpin) {
  master.timeout = 500;
  device.stop();
  line.cut();
  sys_delay_ms(50);
  double cpu = thread_cpu_ms();
  EXPECT_NE(master.mod_ask_holding_regs(&room, 1, 0, 2), 0);
  char text[20];
  // The lower-level read is tried as well: on the dead line it returns -2. Both reads together may
  // use less than 60 ms of processor time.
  EXPECT_EQ(master.Serial_GetString_Waiting(text, sizeof text, 500), -2);
  EXPECT_LT(thread_cpu_ms() - cpu, 60);
}

TEST_F(ModbusRtu, ASilentDeviceTimesOut) {
  device.shared->behaviour = peer::STALL;
  master.timeout = 300;
  double start = sys_time_ms();
  EXPECT_EQ(master.mod_write_one_reg(1, 1, 1), RTU_SHORT);
  double took = sys_time_ms() - start;
  // The lower limit proves that the master really waited for its 300 ms timeout, with some slack
  // for the clock; the upper one leaves room for a busy machine.
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 1300);
}

TEST_F(ModbusRtu, ADisabledPortSendsNothing) {
  master.disabled = 1;
  int before = device.shared->requests;
  // A disabled port reports success, so only the device's own count can show that nothing went
  // out. The pause gives a stray request time to be counted.
  EXPECT_EQ(master.mod_write_one_reg(1, 1, 1), 0);
  sys_delay_ms(50);
  EXPECT_EQ(device.shared->requests, before);
}

// libmodbus's own request frames carry the checksum crc_chk computes.
TEST(CrcOnTheLine, AgreesWithLibmodbusFrames) {
  SerialPair line;
  ASSERT_TRUE(line.ready());
  // The roles are swapped here: libmodbus is the master on end a, and our serial class listens on
  // end b.
  com_device_set(5, line.b());
  TVaSerial comm;
  comm.PortNum = 5;
  ASSERT_TRUE(comm.Open());
  modbus_t* ctx = modbus_new_rtu(line.a(), 9600, 'N', 8, 1);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(modbus_connect(ctx), 0);
  modbus_set_slave(ctx, 17);
  // The two numbers are seconds and microseconds, so the read gives up after 0.1 s. Its failure is
  // expected; only the request it sent matters.
  modbus_set_response_timeout(ctx, 0, 100000);
  uint16_t values[3];
  modbus_read_registers(ctx, 0x0101, 3, values);  // nobody answers
  std::vector<unsigned char> frame;
  char c;
  while (comm.WaitForData(200) && comm.ReadChar(c)) frame.push_back(static_cast<unsigned char>(c));
  modbus_close(ctx);
  modbus_free(ctx);
  // Unit, function, two bytes of address, two of count and two of checksum make 8.
  ASSERT_EQ(frame.size(), 8u);
  EXPECT_EQ(frame[0], 17);
  unsigned crc = crc_chk(frame.data(), 6);
  EXPECT_EQ(frame[6], crc & 0xFF);
  EXPECT_EQ(frame[7], crc >> 8);
}

}  // namespace
