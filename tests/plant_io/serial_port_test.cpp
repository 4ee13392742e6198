// The serial port wrapper against a socat pseudo-terminal pair: the presence
// check, filling from a "Serial" item, line settings, sending and the three
// readers with their time limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/plant_io/serial_port.h"
#include "app/store/item_lookup.h"
#include "platform/vacomm/vacomm.h"
#include "platform/win/com_devices.h"
#include "shared/ring_buffer.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/plant_io/pty_peer.h"

namespace {

// A port number that com_device_set points at a pseudo-terminal; the tests also use the next
// number up.
constexpr int TEST_PORT = 41;

sVar status_named(const char* name) {
  sVar v{};
  str_set(v.name, name, sizeof v.name);
  return v;
}

// A "Serial" item with its five fields as texts.
sUser* serial_item(const char* port, const char* baud, const char* data, const char* stop,
                   const char* parity) {
  // One static item is refilled by each call, so a caller that needs two items at once must copy
  // the first.
  static sUser item;
  fillin_empty_obj(nullptr, 11, &item, "Line");
  // The fields are known by their position alone, so this order has to match the one
  // serial_port_fill_from_item reads.
  const char* values[5] = {port, baud, data, stop, parity};
  for (int k = 0; k < 5; k++) {
    static s1P slot;
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    str_set(slot.value, values[k], sizeof slot.value);
    put_to_buffer(&item.params, &slot);
  }
  return &item;
}

// An open port at 9600 baud with a peer on the far end of the pair. The port number must be mapped
// to the device before the port is opened, and the mapping is dropped only after the port is
// closed.
class SerialLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair.ready());
    com_device_set(TEST_PORT, pair.a());
    rec.port_number = TEST_PORT;
    rec.baud = 9600;
    rec.port = &serial;
    serial_port_open(&rec);
    ASSERT_TRUE(serial.Active());
  }
  void TearDown() override {
    // A test may have closed the port already, so closing a second time has to be harmless.
    serial_port_close(&rec);
    com_device_set(TEST_PORT, nullptr);
  }
  // Declared before the peer because members are initialised in this order and the peer opens the
  // pair's far end; on destruction the peer is closed first.
  SerialPair pair;
  PtyPeer peer{pair.b()};
  TVaSerial serial;
  serial_port_rec rec;
};

}  // namespace

TEST(SerialPortCheck, PortZeroIsNotQueriedAndPresentAndMissingPortsAreTold) {
  SerialPair pair;
  ASSERT_TRUE(pair.ready());
  com_device_set(TEST_PORT, pair.a());
  sVar status = status_named("Test_Com_Status");
  // The variable starts at 7, a value the check does not produce here, so reading 0 afterwards
  // shows that port 0 still had its status written.
  make_variable("Test_Com_Status", 0, 7);
  double v = -1;
  EXPECT_EQ(serial_port_check(0, &status), 0);
  get_variable("Test_Com_Status", 0, &v);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(serial_port_check(TEST_PORT, &status), 0);
  get_variable("Test_Com_Status", 0, &v);
  EXPECT_EQ(v, 0);
  com_device_set(TEST_PORT + 1, "/tmp/no such device");
  EXPECT_EQ(serial_port_check(TEST_PORT + 1, &status), 1);
  get_variable("Test_Com_Status", 0, &v);
  EXPECT_EQ(v, 1);
  com_device_set(TEST_PORT, nullptr);
  com_device_set(TEST_PORT + 1, nullptr);
}

// A "Serial" item changes the parity only for the exact words "None", "Even" and "Odd", giving 0,
// 2 and 1. Other text, such as "none" or an empty field, keeps the parity the record had before.
TEST(SerialPortFill, NumbersAndParityComeFromTheItem) {
  struct Case {
    const char* parity;
    int before, after;
  } cases[] = {{"None", 2, 0}, {"Even", 0, 2}, {"Odd", 0, 1}, {"none", 2, 2}, {"", 1, 1}};
  for (const Case& c : cases) {
    serial_port_rec rec;
    rec.parity = c.before;
    TVaSerial component;
    serial_port_fill_from_item(serial_item("3", "19200", "7", "1", c.parity), &rec, &component);
    EXPECT_EQ(rec.port_number, 3);
    EXPECT_EQ(rec.baud, 19200);
    EXPECT_EQ(rec.data_bits, 7);
    EXPECT_EQ(rec.stop_bits, 1);
    EXPECT_EQ(rec.parity, c.after) << c.parity;
    EXPECT_EQ(rec.port, &component);
  }
  // A robot's port: anything but "Even" and "Odd" is no parity.
  robot_serial_items[2] = *serial_item("4", "9600", "8", "2", "none");
  // Starts as even, so that the 0 below can only come from the item's "none".
  robot_serial_ports[2].parity = 2;
  robot_serial_port_from_item(2);
  EXPECT_EQ(robot_serial_ports[2].port_number, 4);
  EXPECT_EQ(robot_serial_ports[2].parity, 0);
}

// Values without a setting of their own fall back: 4800 baud goes through the user rate, 5 data
// bits become 8, 0 stop bits become 2 and parity 5 becomes even.
TEST(SerialPortOpen, SettingsMapOntoThePort) {
  SerialPair pair;
  ASSERT_TRUE(pair.ready());
  com_device_set(TEST_PORT, pair.a());
  struct Case {
    int baud, data, stop, parity;
    TVaBaudrate rate;
    TVaDatabits bits;
    TVaStopbits stops;
    TVaParity par;
  } cases[] = {
      {9600, 8, 1, 0, br9600, db8, sb1, paNone},
      {4800, 5, 0, 1, brUser, db8, sb2, paOdd},
      {57600, 7, 2, 2, br57600, db7, sb2, paEven},
      {19200, 8, 1, 5, br19200, db8, sb1, paEven},
  };
  for (const Case& c : cases) {
    TVaSerial port;
    serial_port_rec rec{TEST_PORT, c.baud, c.data, c.stop, c.parity, 0, &port};
    EXPECT_EQ(serial_port_open(&rec), 0);
    EXPECT_EQ(rec.open, 1);
    EXPECT_EQ(port.Baudrate, c.rate);
    if (c.rate == brUser) {
      EXPECT_EQ(port.UserBaudrate, c.baud);
    }
    EXPECT_EQ(port.Databits, c.bits);
    EXPECT_EQ(port.Stopbits, c.stops);
    EXPECT_EQ(port.Parity, c.par);
    EXPECT_FALSE(port.OutxCtsFlow);
    EXPECT_FALSE(port.XonXoff);
    serial_port_close(&rec);
    EXPECT_EQ(rec.open, 0);
  }
  com_device_set(TEST_PORT, nullptr);
}

TEST(SerialPortOpen, ADeviceTheSystemRefusesLeavesThePortClosed) {
  // The first path does not exist. The second opens but is no terminal, so it is refused only when
  // terminal settings are asked of it.
  for (const char* device : {"/tmp/no such serial device", "/dev/null"}) {
    SCOPED_TRACE(device);
    com_device_set(TEST_PORT, device);
    TVaSerial port;
    serial_port_rec rec{TEST_PORT, 9600, 8, 1, 0, 0, &port};
    EXPECT_NE(serial_port_open(&rec), 0);
    EXPECT_EQ(rec.open, 0);
    EXPECT_EQ(serial_port_send_line(&rec, "x"), 1);
  }
  com_device_set(TEST_PORT, nullptr);
}

TEST_F(SerialLine, ALineGoesOutWithOneCarriageReturn) {
  EXPECT_EQ(serial_port_send_line(&rec, "!002A5"), 0);
  EXPECT_EQ(peer.line(), "!002A5");
  serial_port_close(&rec);
  EXPECT_EQ(serial_port_send_line(&rec, "x"), 1);
}

// Since -1 means that nothing waits, a received 0xFF must come back as 255 and not be
// sign-extended to -1.
TEST_F(SerialLine, BytesAbove127AreKept) {
  EXPECT_EQ(serial_port_read_char(&rec), -1);
  peer.send(std::string("\xC3\xA9\xFF", 3));
  // serial_port_read_char does not wait, so the test first lets all three bytes arrive, for two
  // seconds at most.
  double until = sys_time_ms() + 2000;
  while (serial_port_bytes_waiting(&rec) < 3 && sys_time_ms() < until) sys_delay_ms(1);
  EXPECT_EQ(serial_port_read_char(&rec), 0xC3);
  EXPECT_EQ(serial_port_read_char(&rec), 0xA9);
  EXPECT_EQ(serial_port_read_char(&rec), 0xFF);
  EXPECT_EQ(serial_port_read_char(&rec), -1);

  peer.send(std::string("\xD7\x90ok\r", 5));
  char reply[SERIAL_REPLY_SIZE];
  ASSERT_EQ(serial_port_wait_reply(&rec, reply, 1000), 0);
  EXPECT_EQ(std::string(reply), std::string("\xD7\x90ok\r", 5));
}

TEST_F(SerialLine, WaitReplyTellsReplyTooLongAndTimeOut) {
  char reply[SERIAL_REPLY_SIZE];
  peer.send("ABCDE\r");
  ASSERT_EQ(serial_port_wait_reply(&rec, reply, 1000), 0);
  EXPECT_STREQ(reply, "ABCDE\r");

  // Ninety characters without a carriage return overrun the reply buffer. The wait ends with -1
  // well before its three seconds, leaving 78 characters and a terminator.
  peer.send(std::string(90, 'x'));
  double start = sys_time_ms();
  EXPECT_EQ(serial_port_wait_reply(&rec, reply, 3000), -1);
  EXPECT_LT(sys_time_ms() - start, 2000);
  EXPECT_EQ(std::strlen(reply), 78u);
  // The first purge drops what has arrived, the pause lets the rest of the ninety come in, and the
  // second purge drops that. The time-out check below needs a silent line.
  serial_port_purge(&rec);
  sys_delay_ms(50);
  serial_port_purge(&rec);

  start = sys_time_ms();
  EXPECT_EQ(serial_port_wait_reply(&rec, reply, 100), -2);
  double took = sys_time_ms() - start;
  EXPECT_GE(took, 99);
  EXPECT_LT(took, 300);
}

TEST_F(SerialLine, ReadLineReturnsAtOnceWhenNothingWaitsAndStopsAtTheCarriageReturn) {
  char buffer[100];
  double start = sys_time_ms();
  EXPECT_EQ(serial_port_read_line(&rec, buffer, 100, 5000), 0);
  EXPECT_LT(sys_time_ms() - start, 50);

  peer.send("12\r34\r");
  // With nothing waiting the reader returns 0 at once, so both lines must be in before the first
  // read.
  double until = sys_time_ms() + 2000;
  while (serial_port_bytes_waiting(&rec) < 6 && sys_time_ms() < until) sys_delay_ms(1);
  ASSERT_EQ(serial_port_read_line(&rec, buffer, 100, 500), 3);
  EXPECT_EQ(std::string(buffer, 3), "12\r");
  // A size of 2 ends the read before the carriage return. The buffer is then full with no room for
  // a terminator, which is why the text is compared by its count.
  ASSERT_EQ(serial_port_read_line(&rec, buffer, 2, 500), 2);
  EXPECT_EQ(std::string(buffer, 2), "34");
}
