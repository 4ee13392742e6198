// The Modbus TCP master against a libmodbus device on 127.0.0.1.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "comms/modbus_tcp.h"
#include "shared/stopwatch.h"
#include "tests/comms/owned.h"
#include "tests/comms/modbus_peer.h"
#include "tests/comms/trace_capture.h"

namespace {

class ModbusTcp : public ::testing::Test {
 protected:
  // The system picks a free port, which connect() then asks the device for. The registers can be
  // filled after the start because the device's child process shares that memory. Register i holds
  // 1000 + i.
  void SetUp() override {
    ASSERT_TRUE(device.start_tcp());
    for (int i = 0; i < peer::TABLE; i++) device.shared->holding[i] = static_cast<uint16_t>(1000 + i);
    ASSERT_EQ(connect(), 0);
  }
  // Tests call this again when they need another timeout than the 1000 ms of SetUp.
  int connect(int timeout = 1000) {
    port.fillin_as_tcp_client("127.0.0.1", device.port());
    port.timeout = timeout;
    return port.Com_Open();
  }
  peer::Device device;
  Owned<cMod_TCP_Port> port;
};

struct RegisterCase {
  int first;     // as the caller writes it
  int count;
  int register0; // the device register it means
};

// Runs the same read for each way of writing a register number.
class ModbusTcpRegisters : public ModbusTcp, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(ModbusTcpRegisters, ReadsWhatTheDeviceHolds) {
  RegisterCase c = GetParam();
  ASSERT_EQ(port.ask_regs(1, c.first, c.count), 0);
  // The test allocates nothing itself, so the read must make the image large enough. Values land
  // at the register's own number: register 10 goes to words[10], not words[0].
  ASSERT_GE(port.regs.nwords, c.register0 + c.count);
  for (int i = 0; i < c.count; i++)
    EXPECT_EQ(port.regs.words[c.register0 + i], device.shared->holding[c.register0 + i]) << i;
}

// Plain numbers count from 0, but the 0x40000 form counts from 1: 0x40065 is 0x65, or 101, less
// one, which is register 100. A count of 125 is the most one Modbus read may ask for.
INSTANTIATE_TEST_SUITE_P(Blocks, ModbusTcpRegisters,
                         ::testing::Values(RegisterCase{0, 1, 0}, RegisterCase{10, 100, 10},
                                           RegisterCase{0x40065, 4, 100},
                                           RegisterCase{500, 125, 500}));

// 123 registers are the most one Modbus write can carry. Registers 199 and 323, just outside the
// block, must keep their starting values.
TEST_F(ModbusTcp, WritesRegistersTheDeviceThenHolds) {
  ASSERT_EQ(port.regs.allocz_words(400), 0);
  for (int i = 0; i < 123; i++) port.regs.words[200 + i] = static_cast<uint16_t>(40000 + i * 7);
  ASSERT_EQ(port.write_regs(1, 200, 123), 0);
  for (int i = 0; i < 123; i++) EXPECT_EQ(device.shared->holding[200 + i], 40000 + i * 7) << i;
  EXPECT_EQ(device.shared->holding[199], 1199);
  EXPECT_EQ(device.shared->holding[323], 1323);
}

// Unlike ask_regs, coils go into the image from word 0, one word per coil: coil 21 is on and
// appears in words[1].
TEST_F(ModbusTcp, ReadsCoilsIntoTheImageFromWordZero) {
  for (int i = 0; i < 40; i++) device.shared->coils[i] = (i % 3 == 0) ? 1 : 0;
  cRoom image;
  ASSERT_EQ(image.allocz_words(10), 0);
  ASSERT_EQ(port.mod_read_coils(&image, 1, 20, 10), 0);
  for (int k = 0; k < 10; k++) EXPECT_EQ(image.words[k], device.shared->coils[20 + k]) << k;
  image.release();
}

TEST_F(ModbusTcp, ReadingMoreCoilsThanTheImageHoldsIsRefusedBeforeSending) {
  cRoom image;
  ASSERT_EQ(image.allocz_words(4), 0);
  int before = device.shared->requests;
  // Twenty coils need twenty words and the image has four. The unchanged request count shows that
  // the refusal came before anything was sent.
  EXPECT_EQ(port.mod_read_coils(&image, 1, 0, 20), MOD_NO_SPACE);
  EXPECT_EQ(device.shared->requests, before);
  image.release();
}

TEST_F(ModbusTcp, WritesCoilsTheDeviceThenHolds) {
  cRoom image;
  ASSERT_EQ(image.allocz_words(12), 0);
  for (int k = 0; k < 12; k++) image.words[k] = (k % 2) ? 7 : 0;  // any non-zero is on
  ASSERT_EQ(port.mod_write_coils(&image, 1, 30, 12), 0);
  for (int k = 0; k < 12; k++) EXPECT_EQ(device.shared->coils[30 + k], k % 2) << k;
  // Ten coils go out in two bytes behind a header length of 9.
  port.trace = 1;
  // A lambda that captures nothing can still reach a static variable, so the callback leaves its
  // text here.
  static std::string sent;
  port.traffic = [](const char*, void*, int direction, const char* text, int) {
    if (direction == 0) sent = text;
    return 0;
  };
  ASSERT_EQ(port.mod_write_coils(&image, 1, 30, 10), 0);
  // The braces hold id, protocol, length and unit. Then come function 15, first coil 0x1E (30),
  // count 0xA (10) and two data bytes: AA has bits 1, 3, 5 and 7 set, and the last 2 is coil 9.
  // The length 9 counts the unit and the eight bytes after it.
  EXPECT_EQ(sent, "{1,0,9,1}[F][0][1E][0][A][2][AA][2]");  // the second request: id 1
  image.release();
}

TEST_F(ModbusTcp, ExceptionRepliesAreErrorsAndComeBackAtOnce) {
  // The device has 2000 registers: asking past them draws an exception.
  double start = sys_time_ms();
  EXPECT_EQ(port.ask_regs(1, 1990, 20), MOD_BAD_FUNCTION);
  // The image is made larger than the device's table, so that registers 1995 to 2004 exist on this
  // side and it is the device that refuses them.
  ASSERT_EQ(port.regs.allocz_words(2100), 0);
  EXPECT_EQ(port.write_regs(1, 1995, 10), MOD_BAD_FUNCTION);
  EXPECT_LT(sys_time_ms() - start, 900);  // the replies were not waited out
  EXPECT_EQ(port.open, 1);
  EXPECT_EQ(port.ask_regs(1, 0, 5), 0);
}

TEST_F(ModbusTcp, AWriteWhoseReplyNeverComesFailsWithinTheTimeout) {
  connect(400);
  device.shared->behaviour = peer::STALL;
  ASSERT_EQ(port.regs.allocz_words(10), 0);
  double start = sys_time_ms();
  EXPECT_EQ(port.write_regs(1, 0, 10), MOD_BAD_RESPONSE);
  double took = sys_time_ms() - start;
  // At least 350 of the 400 ms must pass, or the write gave up without waiting for its reply.
  EXPECT_GE(took, 350);
  EXPECT_LT(took, 1400);
  // No data is late data, not a dead link.
  EXPECT_EQ(port.open, 1);
  cRoom coils;
  ASSERT_EQ(coils.allocz_words(8), 0);
  EXPECT_EQ(port.mod_write_coils(&coils, 1, 0, 8), MOD_BAD_RESPONSE);
  coils.release();
}

TEST_F(ModbusTcp, ALateReplyIsNeverTakenForTheNextOne) {
  connect(300);
  device.shared->delay_ms = 700;
  EXPECT_EQ(port.ask_regs(1, 0, 3), MOD_BAD_RESPONSE);
  // The device is already sleeping its 700 ms, so this changes only later answers. The read gave
  // up after 300 ms, and 600 more bring the clock past the late reply.
  device.shared->delay_ms = 0;
  sys_delay_ms(600);  // the late reply to registers 0..2 is in the socket now
  ASSERT_EQ(port.ask_regs(1, 50, 3), 0);
  // The late reply would have put 1000 to 1002 here.
  EXPECT_EQ(port.regs.words[50], 1050);
  EXPECT_EQ(port.regs.words[52], 1052);
}

// The device answers in order but late: its reply to the timed-out read
// arrives while the next read waits. It carries the older transaction id and
// is dropped; the next read gets its own registers.
TEST_F(ModbusTcp, AReplyAfterTheTimeoutIsNeverTheAnswerToTheNextRequest) {
  connect(1000);
  // The first read gives up at 1000 ms and its reply leaves at about 1500, in the middle of the
  // second read's wait. The device handles one request at a time, so the second answer follows
  // right behind the first.
  device.shared->delay_ms = 1500;
  ASSERT_EQ(port.regs.allocz_words(110), 0);
  EXPECT_EQ(port.ask_regs(1, 0, 4), MOD_BAD_RESPONSE);
  device.shared->delay_ms = 0;
  ASSERT_EQ(port.ask_regs(1, 100, 4), 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(port.regs.words[100 + i], 1100 + i) << i;
  // The late frame must be counted as rejected, which shows that it did arrive and was dropped.
  EXPECT_GE(port.rejected_frames, 1);
  // Each request has an id of its own.
  EXPECT_EQ(port.transaction_id, 2);
}

struct OutOfRange {
  int first;
  int count;
};

class ModbusTcpRegisterNumbers : public ModbusTcp, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(ModbusTcpRegisterNumbers, OutsideTheAddressesAreRefusedNotCut) {
  TraceCapture traces;
  const OutOfRange c = GetParam();
  // The image is large enough that a number cut to 16 bits would land inside it: 70000 would
  // become 4464. The sevens then show whether anything was stored.
  ASSERT_EQ(port.regs.allocz_words(6000), 0);
  for (int i = 0; i < 6000; i++) port.regs.words[i] = 7;
  int before = device.shared->requests;
  EXPECT_EQ(port.ask_regs(1, c.first, c.count), MOD_BAD_REGISTER) << c.first;
  EXPECT_EQ(port.write_regs(1, c.first, c.count), MOD_BAD_REGISTER) << c.first;
  EXPECT_EQ(port.mod_ask_regs(&port.regs, 1, c.first, c.count), MOD_BAD_REGISTER) << c.first;
  EXPECT_EQ(port.mod_read_coils(&port.regs, 1, c.first, c.count), MOD_BAD_REGISTER) << c.first;
  // Gives a request sent by mistake time to reach the device and be counted.
  sys_delay_ms(20);
  EXPECT_EQ(device.shared->requests, before);
  for (int i = 0; i < 6000; i++) ASSERT_EQ(port.regs.words[i], 7) << i;
  EXPECT_TRUE(traces.has("Register Number Invalid"));
}

// 65535 with a count of 2 starts inside the addresses but ends past them. 0x40000 is refused
// because that form counts from 1, and 0x50001 cut to 16 bits would pass for register 1.
INSTANTIATE_TEST_SUITE_P(Numbers, ModbusTcpRegisterNumbers,
                         ::testing::Values(OutOfRange{70000, 2}, OutOfRange{0x40000, 1},
                                           OutOfRange{65535, 2}, OutOfRange{0x50001, 1},
                                           OutOfRange{-1, 1}));

TEST_F(ModbusTcp, DeviceKilledDuringAPollIsReportedAndTheLinkComesBack) {
  int device_port = device.port();
  // The device kills itself when the request arrives, and the system then closes its sockets, so
  // the master sees the connection end in the middle of the exchange.
  device.shared->behaviour = peer::DIE;
  double start = sys_time_ms();
  EXPECT_EQ(port.ask_regs(1, 0, 10), MOD_BAD_RESPONSE);
  EXPECT_LT(sys_time_ms() - start, 1200);
  EXPECT_EQ(port.status, PORT_STATUS_CLOSED);
  EXPECT_EQ(port.open, 0);
  EXPECT_EQ(port.pbox_far.sock, -1);  // closed, not leaked

  // While the device is away, the owner's re-open fails quickly.
  device.stop();
  // Nothing listens on the port now, so the open must fail, and do so without a long wait.
  start = sys_time_ms();
  EXPECT_NE(port.Com_Open(), 0);
  EXPECT_LT(sys_time_ms() - start, 1200);

  // The device comes back on the same port; re-opening restores the link.
  device.shared->behaviour = peer::ANSWER;
  ASSERT_TRUE(device.start_tcp(device_port));
  device.shared->holding[7] = 4242;
  ASSERT_EQ(port.Com_Open(), 0);
  ASSERT_EQ(port.ask_regs(1, 0, 10), 0);
  EXPECT_EQ(port.regs.words[7], 4242);
}

struct BadReply {
  const char* what;
  std::vector<unsigned char> bytes;
  int result;
};

class ModbusTcpBadReplies : public ModbusTcp, public ::testing::WithParamInterface<BadReply> {};

TEST_P(ModbusTcpBadReplies, AreRejectedCountedAndLeaveTheLinkUsable) {
  connect(300);
  const BadReply& c = GetParam();
  device.set_canned(c.bytes);
  ASSERT_EQ(port.regs.allocz_words(20), 0);
  // Sevens mark the image, so that even a partly stored bad reply would show.
  for (int i = 0; i < 20; i++) port.regs.words[i] = 7;
  EXPECT_EQ(port.ask_regs(1, 0, 4), c.result) << c.what;
  EXPECT_GE(port.rejected_frames, 1) << c.what;
  for (int i = 0; i < 20; i++) EXPECT_EQ(port.regs.words[i], 7) << c.what;
  // The next exchange is clean.
  device.shared->behaviour = peer::ANSWER;
  // A rejected reply may leave the port open or closed, and both are accepted. A closed one needs
  // a new Com_Open, as its owner would do.
  if (!port.open) {
    ASSERT_EQ(port.Com_Open(), 0);
  }
  ASSERT_EQ(port.ask_regs(1, 0, 4), 0) << c.what;
  EXPECT_EQ(port.regs.words[3], 1003);
}

// Builds the seven bytes in front of the function code: transaction id, protocol 0, length and
// unit, with high bytes first. The length counts the unit and all that follows it, so a reply with
// four registers has 1 + 1 + 1 + 8 = 11.
std::vector<unsigned char> reply_header(int transaction, int length, int unit) {
  return {static_cast<unsigned char>(transaction >> 8), static_cast<unsigned char>(transaction), 0,
          0, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length),
          static_cast<unsigned char>(unit)};
}

std::vector<unsigned char> with(std::vector<unsigned char> a, std::vector<unsigned char> b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The bytes are the same on each run. They begin 5A 7F, which cannot match the transaction id 0 of
// the request.
std::vector<unsigned char> garbage(int n) {
  std::vector<unsigned char> g(n);
  for (int i = 0; i < n; i++) g[i] = static_cast<unsigned char>(0x5A ^ (i * 37));
  return g;
}

// The header claims 65535 bytes and 10009 are really sent, which still fits the device's canned
// buffer of 16384.
std::vector<unsigned char> huge_frame() {
  return with(reply_header(0, 0xFFFF, 1), with({3, 0xFF}, std::vector<unsigned char>(10000, 1)));
}

// The port's first request has id 0, so the replies use 0 except where the id itself is the fault.
// The good reply to four registers has length 11 and byte count 8. "Two registers short" is
// consistent in itself, with length 7 and byte count 4, and fails only against what was asked.
INSTANTIATE_TEST_SUITE_P(
    Peers, ModbusTcpBadReplies,
    ::testing::Values(
        BadReply{"garbage", garbage(40), MOD_ECHO_MISMATCH},
        BadReply{"other transaction", with(reply_header(0x0001, 11, 1), {3, 8, 0, 1, 0, 2, 0, 3, 0, 4}),
                 MOD_ECHO_MISMATCH},
        BadReply{"short frame", with(reply_header(0, 11, 1), {3, 8, 0, 1}), MOD_BAD_RESPONSE},
        BadReply{"two registers short", with(reply_header(0, 7, 1), {3, 4, 0, 1, 0, 2}),
                 MOD_BAD_RESPONSE},
        BadReply{"10,000 bytes", huge_frame(), MOD_BAD_RESPONSE},
        BadReply{"other function", with(reply_header(0, 11, 1), {4, 8, 0, 1, 0, 2, 0, 3, 0, 4}),
                 MOD_BAD_FUNCTION},
        BadReply{"wrong byte count", with(reply_header(0, 11, 1), {3, 9, 0, 1, 0, 2, 0, 3, 0, 4}),
                 MOD_BAD_BYTE_COUNT}));

TEST_F(ModbusTcp, ATransactionMismatchTracesTheOffsetAndCounts) {
  TraceCapture traces;
  // The id 0x0001 differs from the request's 0 only in byte 1, where the reply has 1 and the
  // request 0; the trace expected below ends in 1:1:0.
  device.set_canned(with(reply_header(0x0001, 11, 1), {3, 8, 0, 1, 0, 2, 0, 3, 0, 4}));
  EXPECT_EQ(port.ask_regs(1, 0, 4), MOD_ECHO_MISMATCH);
  EXPECT_EQ(port.mismatch_count, 1);
  EXPECT_TRUE(traces.has("Invalid Data In:1:1:0"));
}

TEST_F(ModbusTcp, ADisabledPortSendsNothingAndKeepsTheImage) {
  port.disabled = 1;
  ASSERT_EQ(port.regs.allocz_words(10), 0);
  port.regs.words[2] = 99;
  int before = device.shared->requests;
  EXPECT_EQ(port.ask_regs(1, 0, 10), 0);
  EXPECT_EQ(port.regs.words[2], 99);
  // Send_data on a disabled port also claims success and returns the full length, so callers see
  // no difference.
  EXPECT_EQ(port.Send_data("12345678901234567890", 20), 20);
  sys_delay_ms(50);
  EXPECT_EQ(device.shared->requests, before);
}

TEST_F(ModbusTcp, FramesGoToTheTrafficCallbackByDirection) {
  struct Seen {
    int sent = 0, received = 0;
  } seen;
  // The callback captures nothing and gets its counters through user_data. One read must give
  // exactly one frame in each direction.
  port.user_data = &seen;
  port.trace = 1;
  port.traffic = [](const char*, void* user, int direction, const char* text, int) {
    auto s = static_cast<Seen*>(user);
    (direction == 0 ? s->sent : s->received)++;
    EXPECT_EQ(text[0], '{');
    return 0;
  };
  ASSERT_EQ(port.ask_regs(1, 0, 2), 0);
  EXPECT_EQ(seen.sent, 1);
  EXPECT_EQ(seen.received, 1);
}

// ---------------------------------------------------------------- the small master

TEST_F(ModbusTcp, SmallMasterTracesTheRegistersTheDeviceHolds) {
  TraceCapture traces;
  // 65000 is above 32767, so the trace shows that registers print as unsigned. The trace numbers
  // words from the start of the read: register 309 is word 9.
  device.shared->holding[300] = 65000;
  device.shared->holding[309] = 12;
  EXPECT_EQ(read_regs(&port, 1, 300, 10), 0);
  EXPECT_TRUE(traces.has("word 0 = 65000"));
  EXPECT_TRUE(traces.has("word 9 = 12"));
}

TEST_F(ModbusTcp, SmallMasterWritesTheSixOutputsAndReadsInputs) {
  // The six outputs are coils 16 to 21. Coil 22, the next one, must stay off.
  EXPECT_EQ(write_mod_os(&port, 0x2D, 1), 0);  // 101101
  const int expected[6] = {1, 0, 1, 1, 0, 1};
  for (int k = 0; k < 6; k++) EXPECT_EQ(device.shared->coils[16 + k], expected[k]) << k;
  EXPECT_EQ(device.shared->coils[22], 0);

  for (int k = 0; k < 10; k++) device.shared->discrete[k] = (k == 1 || k == 4 || k == 9);
  // Both bytes start as 0xEE, so bits left over from before would show. Inputs 1 and 4 give 0x12;
  // input 9 is bit 1 of the second byte, 0x02, with its unused bits cleared.
  unsigned char ins[2] = {0xEE, 0xEE};
  EXPECT_EQ(read_ins(&port, 0, 10, ins, 1), 0);
  EXPECT_EQ(ins[0], 0x12);
  EXPECT_EQ(ins[1], 0x02);
}

TEST_F(ModbusTcp, SmallMasterReportsADeviceThatDoesNotAnswer) {
  device.shared->behaviour = peer::STALL;
  double start = sys_time_ms();
  // The small master returns 1 on failure, not one of the MOD_ codes. The write and the read must
  // both give up within 2.5 s in all.
  EXPECT_EQ(write_mod_os(&port, 1, 0), 1);
  unsigned char ins[1];
  EXPECT_EQ(read_ins(&port, 0, 6, ins, 0), 1);
  EXPECT_LT(sys_time_ms() - start, 2500);
}

// Counts only the processor time of this thread, so waiting costs nothing and a busy loop shows.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// A dead link has nothing to wait for: the small master gives up at once
// instead of polling a closed socket for its whole time.
TEST_F(ModbusTcp, SmallMasterOnADeadLinkDoesNotSpin) {
  device.stop();
  // Lets the closing of the device's socket reach this side before the first write.
  sys_delay_ms(50);
  double cpu = thread_cpu_ms();
  double start = sys_time_ms();
  EXPECT_EQ(write_mod_os(&port, 1, 0), 1);
  // The second write and the read after it must fail as quickly as the first did, however far that
  // one got in finding the dead link.
  EXPECT_EQ(write_mod_os(&port, 1, 0), 1);
  unsigned char ins[1];
  EXPECT_EQ(read_ins(&port, 0, 6, ins, 0), 1);
  EXPECT_LT(thread_cpu_ms() - cpu, 60);
  EXPECT_LT(sys_time_ms() - start, 1600);
  EXPECT_EQ(port.status, PORT_STATUS_CLOSED);
}

TEST(ModbusTcpOpen, OpenPortAimsAtTheModbusPort) {
  Owned<cMod_TCP_Port> port;
  // No device is started, and nothing need listen on port 502, so the result is not checked: only
  // the address, type and timeout that were set matter.
  port.Open_Port("127.0.0.1");
  EXPECT_EQ(port.pbox_far.port, 502);
  EXPECT_EQ(port.type, PORT_TCP_CLIENT);
  EXPECT_EQ(port.timeout, 1000);
  port.Com_Close();
  Owned<sAny_Port> simple;
  open_mod_client(&simple, "127.0.0.1");
  EXPECT_EQ(simple.pbox_far.port, 502);
  close_mod_client(&simple);
}

}  // namespace

namespace {

struct BadWriteReply {
  const char* what;
  std::vector<unsigned char> bytes;
  int result;
};

class ModbusTcpBadWriteReplies : public ModbusTcp,
                                 public ::testing::WithParamInterface<BadWriteReply> {};

// Registers 10 and 11 written: the good reply echoes 00 0A 00 02.
TEST_P(ModbusTcpBadWriteReplies, AreFailures) {
  connect(300);
  const BadWriteReply& c = GetParam();
  device.set_canned(c.bytes);
  // Twelve words are just enough to hold registers 10 and 11, so the write has its source and goes
  // out.
  ASSERT_EQ(port.regs.allocz_words(12), 0);
  EXPECT_EQ(port.write_regs(1, 10, 2), c.result) << c.what;
}

// The header has id 0 and length 6: the unit plus a tail of five bytes, made of function, first
// register and count.
std::vector<unsigned char> write_reply(std::vector<unsigned char> tail) {
  std::vector<unsigned char> r = {0, 0, 0, 0, 0, 6, 1};
  r.insert(r.end(), tail.begin(), tail.end());
  return r;
}

// The exception brings its own header, since its length is only 3; 0x90 is function 16 with the
// top bit set. In the last case the device takes the request and writes nothing, so the master's
// 300 ms run out.
INSTANTIATE_TEST_SUITE_P(
    Peers, ModbusTcpBadWriteReplies,
    ::testing::Values(BadWriteReply{"other function", write_reply({3, 0, 10, 0, 2}), MOD_BAD_FUNCTION},
                      BadWriteReply{"exception", {0, 0, 0, 0, 0, 3, 1, 0x90, 2}, MOD_BAD_FUNCTION},
                      BadWriteReply{"other count", write_reply({16, 0, 10, 0, 3}),
                                    MOD_BAD_BYTE_COUNT},
                      BadWriteReply{"nothing", {}, MOD_BAD_RESPONSE}));

}  // namespace
