// The robot Ethernet link, the UDP telegram port, the library's store groups
// and its development tests.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "comms/com_ether.h"
#include "comms/checksums.h"
#include "comms/library_groups.h"
#include "platform/vacomm/vacomm.h"
#include "platform/win/com_devices.h"
#include "shared/chat_viewer.h"
#include "shared/stopwatch.h"
#include "shared/variables.h"
#include "tests/comms/owned.h"
#include "tests/comms/modbus_peer.h"
#include "tests/comms/serial_pair.h"
#include "tests/comms/trace_capture.h"

namespace {

// A UDP socket on 127.0.0.1 with a port the system chose.
int udp_socket(int* port) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  // After a bind to port 0 only the system knows the number, so it is read back here, in network
  // byte order.
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return s;
}

// The socket is closed before returning so that the code under test can bind the number itself.
int free_udp_port() {
  int port = 0;
  close(udp_socket(&port));
  return port;
}

// The datagram leaves from the port that s is bound to, and that is the sender the receiving side
// sees.
void send_to(int s, int port, const std::string& text) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(s, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// ---------------------------------------------------------------- the link

TEST(ComEther, DatagramsGoBothWays) {
  sTalk_etc link;
  std::strcpy(link.own_address, "127.0.0.1");
  link.own_port = free_udp_port();
  int robot_port = 0;
  int robot = udp_socket(&robot_port);
  std::strcpy(link.robot_address, "127.0.0.1");
  link.robot_port = robot_port;
  // The addresses and ports must be in the record before it is opened, since opening binds the own
  // port.
  ASSERT_EQ(Open_com_ether(&link), 0);
  EXPECT_EQ(link.open, 1);

  double start = sys_time_ms();
  EXPECT_EQ(com_ether_get_incoming_message(&link, 0), 0);  // nothing waiting: at once
  EXPECT_LT(sys_time_ms() - start, 50);

  EXPECT_EQ(com_ether_send_ascii_string(&link, "HELLO ROBOT"), 0);
  char got[64] = {};
  // Blocks until the datagram is there. The 11 bytes are the text without its terminating zero;
  // got is zeroed, so it can still be compared as a string.
  EXPECT_EQ(recv(robot, got, sizeof got, 0), 11);
  EXPECT_STREQ(got, "HELLO ROBOT");

  TraceCapture traces;
  send_to(robot, link.own_port, "status 7");
  // The read does not wait, so the datagram gets a moment to arrive.
  sys_delay_ms(20);
  EXPECT_EQ(com_ether_get_incoming_message(&link, 0), 8);
  // The text is left in the shared com_ether_space and the sender's address in ce_rob_addr, so
  // both hold the latest message only.
  EXPECT_STREQ(com_ether_space, "status 7");
  EXPECT_EQ(ntohs(ce_rob_addr.sin_port), robot_port);
  EXPECT_TRUE(traces.has("Received Bytes =8"));

  send_to(robot, link.own_port, "old 1");
  send_to(robot, link.own_port, "old 2");
  sys_delay_ms(20);
  // One call has to drop both waiting datagrams; if it took just one, the next read would return
  // "old 2".
  EXPECT_EQ(com_ether_remove_old_messages(&link), 0);
  EXPECT_EQ(com_ether_get_incoming_message(&link, 0), 0);
  close(robot);
}

TEST(ComEther, ALinkWhoseBindFailedStaysClosedAndTriesAgain) {
  int port = 0;
  // Holds the port so that the bind inside Open_com_ether fails.
  int taken = udp_socket(&port);
  sTalk_etc link;
  std::strcpy(link.own_address, "127.0.0.1");
  link.own_port = port;
  EXPECT_EQ(Open_com_ether(&link), 1);
  EXPECT_EQ(link.open, 0);
  close(taken);
  // The same record is used again, which works only if the failed attempt left nothing behind that
  // blocks a new one.
  EXPECT_EQ(Open_com_ether(&link), 0);
  EXPECT_EQ(link.open, 1);
  EXPECT_EQ(Open_com_ether(&link), 0);  // already open: nothing more
}

TEST(ComEther, StartClientConnectsToTheRobot) {
  int l = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // Listening is enough: the kernel completes the connection, so start_client succeeds though
  // nobody calls accept.
  listen(l, 2);
  socklen_t len = sizeof a;
  getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  sTalk_etc link;
  std::strcpy(link.robot_address, "127.0.0.1");
  link.robot_port = ntohs(a.sin_port);
  EXPECT_EQ(start_client(&link), 0);
  // Descriptors 0 to 2 are normally the standard streams, so a new socket gets 3 or more.
  EXPECT_GE(link.client_sock, 3);
  close(l);
  EXPECT_NE(start_client(&link), 0);  // nobody listens any more
}

// ---------------------------------------------------------------- the UDP telegram port

TEST(UdpTelegramPort, DefinesItsAddressesAndExchangesDatagrams) {
  int peer_port = 0;
  int peer = udp_socket(&peer_port);
  int own = free_udp_port();
  // Each address is passed as four numbers followed by its port, the own side first and then the
  // far side. The call also opens the port, as the send that follows shows.
  ASSERT_EQ(UDP_DEFINE_IPS(127, 0, 0, 1, own, 127, 0, 0, 1, peer_port), 0);
  EXPECT_STREQ(udp_telegram_port.pbox_own.ip_adrs, "127.0.0.1");
  EXPECT_EQ(udp_telegram_port.type, PORT_UDP);
  EXPECT_EQ(UDP_SEND_DATA("T1", 2), 2);
  char got[8] = {};
  EXPECT_EQ(recv(peer, got, sizeof got, 0), 2);
  send_to(peer, own, "REPLY");
  sys_delay_ms(20);
  char in[16] = {};
  EXPECT_EQ(UDP_READ_DATA(in, sizeof in), 5);
  EXPECT_STREQ(in, "REPLY");
  EXPECT_EQ(UDP_READ_DATA(in, sizeof in), 0);
  // The port is one shared object, so it is closed here to let the next test define it afresh.
  udp_telegram_port.Com_Close();
  close(peer);
}

TEST(UdpTelegramPort, WritesAddressesAsPlainDecimalNumbers) {
  EXPECT_EQ(UDP_DEFINE_IPS(127, 10, 0, 7, 0, 127, 0, 20, 1, 9), 0);
  EXPECT_STREQ(udp_telegram_port.pbox_own.ip_adrs, "127.10.0.7");
  EXPECT_STREQ(udp_telegram_port.pbox_far.ip_adrs, "127.0.20.1");
  udp_telegram_port.Com_Close();
}

TEST(UdpTelegramPort, WordsAndBytesGoHighByteFirst) {
  unsigned char b[4] = {};
  // The word starts at index 1, with 0xAB there and 0xCD at index 2.
  set_word(b, 1, 0xABCD);
  // Only the low eight bits are stored, so 0x1FF becomes 0xFF.
  set_a_byte(b, 0, 0x1FF);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0xAB);
  EXPECT_EQ(b[2], 0xCD);
}

// ---------------------------------------------------------------- the store groups

TEST(LibraryGroups, EthernetAndSerialCarryTheirFields) {
  EXPECT_STREQ(vEthernet_B.name, "Ethernet");
  EXPECT_STREQ(vEthernet_B.folder_template, "STUB/Ethernets");
  ASSERT_EQ(vEthernet_B.field_count, 4);
  EXPECT_STREQ(vEthernet_B.fields[2].key, "ether_Mode:");
  EXPECT_STREQ(static_cast<sLangText*>(vEthernet_B.fields[3].options)[1].tag, "UDP");
  EXPECT_STREQ(vSerial_B.name, "Serial");
  EXPECT_STREQ(vSerial_B.folder_template, "STUB/Serials");
  ASSERT_EQ(vSerial_B.field_count, 5);
  EXPECT_EQ(vSerial_B.fields[1].count, 5);
  EXPECT_STREQ(Types_Baud[4].text, "38400");
  EXPECT_STREQ(Types_Parity[2].tag, "None");
  // The callbacks must cope with a null item, and their answer is 0.
  EXPECT_EQ(vSerial_B.callback("x", GUI_BUTTON, nullptr), 0);
  EXPECT_EQ(vEthernet_B.callback("x", GUI_LOADED, nullptr), 0);
}

// Builds an item from the serial group and writes its values by slot: 0 the port number, 1 the
// baud rate, 2 the data bits, 3 the stop bits and 4 the parity text.
class SerialItem : public ::testing::Test {
 protected:
  void SetUp() override {
    item = new sUser;
    fillin_empty_obj(&vSerial_B, 1, item, "Robot line");
  }
  void TearDown() override { delete item; }
  void set(int k, const char* value) {
    auto slot = static_cast<s1P*>(position_in_buffer(&item->params, k));
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(slot, nullptr);
    str_set(slot->value, value, SLOT_VALUE_SIZE);
  }
  sUser* item = nullptr;
};

struct ParityCase {
  const char* text;
  int parity;  // from a port whose parity was 1
};

class SerialParity : public SerialItem, public ::testing::WithParamInterface<ParityCase> {};

TEST_P(SerialParity, FillsThePortFromTheItem) {
  set(0, "12");
  set(1, "4800");
  set(2, "7");
  set(3, " 2");
  set(4, GetParam().text);
  TVaSerial comm;
  Owned<sAny_Port> port;
  // The starting value shows what happens to a text that is not recognised: the port keeps its 1.
  port.parity = 1;
  set_gum_serial_params(item, &port, &comm);
  EXPECT_EQ(port.serial_port, 12);
  EXPECT_EQ(port.baud, 4800);
  EXPECT_EQ(port.data_bits, 7);
  EXPECT_EQ(port.stop_bits, 2);
  EXPECT_EQ(port.parity, GetParam().parity);
  EXPECT_EQ(port.comm, &comm);
}

// Trailing blanks do not matter but capitals do: "Even  " gives 2, while "none" and the empty text
// leave the parity as it was.
INSTANTIATE_TEST_SUITE_P(Texts, SerialParity,
                         ::testing::Values(ParityCase{"None", 0}, ParityCase{"Even  ", 2},
                                           ParityCase{"Odd", 1}, ParityCase{"none", 1},
                                           ParityCase{"", 1}));

TEST_F(SerialItem, OpensTheLineTheItemNamesAndReportsItInLatestPort) {
  SerialPair line;
  ASSERT_TRUE(line.ready());
  com_device_set(10, line.a());
  set(0, "10");
  set(1, "57600");
  set(2, "8");
  set(3, "1");
  set(4, "Even");
  TVaSerial comm;
  Owned<sAny_Port> port;
  set_gum_serial_params(item, &port, &comm);
  port.type = PORT_SERIAL;
  ASSERT_EQ(port.Com_Open(), 0);
  // Starts at a value the variable never takes here, so a 0 read back was really fetched.
  double value = -1;
  ASSERT_EQ(get_variable("Latest_Port", 0, &value), 0);
  EXPECT_EQ(value, 0);
  port.Com_Close();

  // The same port number now leads to a path that does not exist, so the open fails and
  // Latest_Port changes from 0 to 1.
  com_device_set(10, "/tmp/gone");
  EXPECT_EQ(port.Com_Open(), -1);
  ASSERT_EQ(get_variable("Latest_Port", 0, &value), 0);
  EXPECT_EQ(value, 1);
}

TEST(SerialAvailability, SetsTheNamedVariable) {
  sVar status{};
  str_set(status.name, "Com_Robot_Status", sizeof status.name);
  // Port 0 stands for no port, so nothing is missing, and the variable named in the record is set
  // to 0.
  EXPECT_EQ(is_no_serial_available(0, &status), 0);
  double value = -1;
  ASSERT_EQ(get_variable("Com_Robot_Status", 0, &value), 0);
  EXPECT_EQ(value, 0);
  com_device_set(33, "/tmp/absent");
  EXPECT_EQ(is_no_serial_available(33, &status), 1);
  ASSERT_EQ(get_variable("Com_Robot_Status", 0, &value), 0);
  EXPECT_EQ(value, 1);
}

// ---------------------------------------------------------------- development tests

TEST(DevelopmentTests, ReadWriteAndInputsOnTheTestDevice) {
  peer::Device device;
  ASSERT_TRUE(device.start_tcp());
  // devel_mod_test reports register 300 as word 0 and register 309 as word 9, so these two mark
  // both ends of what it reads.
  device.shared->holding[300] = 31;
  device.shared->holding[309] = 39;
  device.shared->discrete[2] = 1;
  device.shared->discrete[5] = 1;
  // The test device's port is chosen by the system here, so the record is
  // filled in directly instead of through devel_ce_open's Modbus port.
  test_6060.fillin_as_tcp_client("127.0.0.1", device.port());
  ASSERT_EQ(test_6060.Com_Open(), 0);
  TraceCapture traces;
  devel_mod_test();
  EXPECT_TRUE(traces.has("word 0 = 31"));
  EXPECT_TRUE(traces.has("word 9 = 39"));
  devel_swap_os();
  // The first call switches coils 16 to 21 on and the second switches them off again.
  for (int k = 16; k < 22; k++) EXPECT_EQ(device.shared->coils[k], 1) << k;
  devel_swap_os();
  for (int k = 16; k < 22; k++) EXPECT_EQ(device.shared->coils[k], 0) << k;
  devel_ce_read_i();
  // Inputs 2 and 5 are on, and input n counts as bit n: 4 + 32 = 36.
  EXPECT_TRUE(traces.has("Ins =36"));
  devel_ce_close();
  EXPECT_EQ(test_6060.open, 0);
}

TEST(DevelopmentTests, WriteOutputSendsTheSingleCoilDatagram) {
  int robot_port = 0;
  int robot = udp_socket(&robot_port);
  std::strcpy(talk_6060.own_address, "127.0.0.1");
  talk_6060.own_port = free_udp_port();
  std::strcpy(talk_6060.robot_address, "127.0.0.1");
  talk_6060.robot_port = robot_port;
  ASSERT_EQ(Open_com_ether(&talk_6060), 0);
  devel_ce_write_o();
  unsigned char got[16] = {};
  // Sending over loopback puts the datagram in the queue before the send returns, so the receive
  // need not wait. If nothing was sent, the test fails instead of hanging.
  ASSERT_EQ(recv(robot, got, sizeof got, MSG_DONTWAIT), 12);
  // A Modbus TCP request: transaction 0, protocol 0, 6 bytes to follow, unit 1, function 5 for a
  // single coil, coil 0x0014, which is 20, and 0xFF00 for on.
  const unsigned char on[12] = {0, 0, 0, 0, 0, 6, 1, 5, 0, 0x14, 0xFF, 0};
  EXPECT_EQ(std::memcmp(got, on, 12), 0);
  close(robot);
}

}  // namespace

namespace {

// The entries registered under a category, by caption.
std::vector<std::string> menu_entries(const char* category) {
  std::vector<std::string> captions;
  for (int i = 0; i < num_in_buffer(&buf_Integration_Functions); i++) {
    auto item = static_cast<sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i));
    // The category is checked first because building a std::string from a null pointer is
    // undefined.
    if (item->category && std::string(item->category) == category) captions.push_back(item->caption);
  }
  return captions;
}

TEST(DevelopmentMenus, ComEtherAndModCrcRegisterTheirEntries) {
  development_com_ether();
  development_mod_crc();
  // Comparing the whole list also fixes the order, and an entry registered twice would fail.
  EXPECT_EQ(menu_entries("Com Ether"),
            (std::vector<std::string>{"Open", "Close", "Mod Test Read Regs", "Swap os", "Read Ins"}));
  EXPECT_EQ(menu_entries("MOD_CRC"), (std::vector<std::string>{"dev_crc_a"}));
  TraceCapture traces;
  // development_mod_crc ran last, so its single entry is the last one in the buffer.
  auto crc = static_cast<sMenu_Function_Item*>(
      position_in_buffer(&buf_Integration_Functions, num_in_buffer(&buf_Integration_Functions) - 1));
  crc->function();
  // 14228 is 0x3794 in decimal; the checksum is traced as one number, not as two bytes.
  EXPECT_TRUE(traces.has("CRC =14228"));
}

}  // namespace
