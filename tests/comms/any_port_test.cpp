// Port transport over real sockets on 127.0.0.1 and socat pseudo-terminals.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "comms/any_port.h"
#include "platform/vacomm/vacomm.h"
#include "platform/win/com_devices.h"
#include "shared/stopwatch.h"
#include "tests/comms/owned.h"
#include "tests/comms/serial_pair.h"
#include "tests/comms/trace_capture.h"

namespace {

// Drives a sAny_Port through its transports, with the cRoom byte buffer tested first. The far end
// is a plain loopback socket, or for serial a second port on the other end of a pseudo-terminal
// pair. A port is filled in, opened with Com_Open and then judged by three things together: the
// return value, status, and the open flag or channel state. No thread runs in the background here,
// so a server takes clients when the test calls Monitor_Connection, usually through accept_until.
// Tests about leaked sockets compare the number of open descriptors before and after.
int open_descriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (d && readdir(d)) n++;
  if (d) closedir(d);
  // The count includes "." and ".." and the descriptor that opendir itself holds, so only the
  // difference between two calls means anything.
  return n;
}

// A plain TCP client socket connected to 127.0.0.1:port (blocking).
int dial(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The kernel completes the handshake from the listen queue, so this returns before the server
  // has accepted. That lets one thread play both sides.
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // A failed dial gives its descriptor back and returns -1, a value TearDown knows to skip.
    close(s);
    return -1;
  }
  return s;
}

// A plain listening socket on 127.0.0.1 with a port the system chose.
int listener(int* port, int backlog = 4) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which makes bind pick a free one; getsockname below
  // reads back which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(s, backlog);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return s;
}

// Waits until the port's server has accepted `want` clients.
void accept_until(sAny_Port& server, int want) {
  double until = sys_time_ms() + 5000;
  for (;;) {
    server.Monitor_Connection();
    int n = 0;
    // The comparison adds 1 for a channel in state 2, the state of a channel with a connected
    // client, and 0 otherwise.
    for (auto& ch : server.channels) n += ch.state == 2;
    // After 5 seconds this returns without reporting anything, so the caller has to check the
    // channel states itself.
    if (n >= want || sys_time_ms() > until) return;
    usleep(2000);
  }
}

// ---------------------------------------------------------------- cRoom

TEST(Room, BytesAndWordsStayInsideTheSize) {
  cRoom r;
  ASSERT_EQ(r.allocz_chars(6), 0);
  EXPECT_EQ(r.put_byte(0x12), 0);
  EXPECT_EQ(r.put_word(0x3456), 0);
  EXPECT_EQ(r.put_word(0x789A), -1);  // would reach size - 2
  EXPECT_EQ(r.put_byte(0x78), 0);
  EXPECT_EQ(r.put_byte(0x9A), -1);  // would reach size - 1
  // In a room of 6, after three bytes a word is refused, one more byte fits and the next is
  // refused. A refused put leaves len and the stored bytes as they were, so the count is 1 + 2 + 1
  // = 4.
  EXPECT_EQ(r.len, 4);
  // Words are stored high byte first: 0x12 followed by the high byte of 0x3456 reads back as
  // 0x1234.
  EXPECT_EQ(r.get_word(0), 0x1234);
  EXPECT_EQ(r.get_word(2), 0x5678);
  // A word at 3 needs bytes 3 and 4, but len is 4. get_word reports this as -1, while word_at
  // gives 0, which cannot be told from a stored zero.
  EXPECT_EQ(r.get_word(3), -1);
  EXPECT_EQ(r.word_at(3), 0);
  EXPECT_EQ(r.get_byte(3), 0x78);
  EXPECT_EQ(r.get_byte(4), -1);
  r.release();
}

TEST(Room, ChecksumIsAppendedLowByteFirst) {
  cRoom r;
  ASSERT_EQ(r.allocz_chars(10), 0);
  for (int b : {0x01, 0x03, 0x01, 0x01, 0x00, 0x02}) ASSERT_EQ(r.put_byte(b), 0);
  ASSERT_EQ(r.add_crc(), 0);
  // Six bytes of message and two of checksum. The checksum is 0x3794, so 0x94 goes first and 0x37
  // second.
  EXPECT_EQ(r.len, 8);
  EXPECT_EQ(r.data[6], 0x94);
  EXPECT_EQ(r.data[7], 0x37);
  EXPECT_EQ(r.add_crc(), -1);  // fewer than 3 bytes free
  ASSERT_EQ(r.alloc_and_fill("abc"), 0);
  // alloc_and_fill replaces the former contents, and len counts the terminating zero: three
  // letters and one zero.
  EXPECT_EQ(r.len, 4);
  EXPECT_STREQ(reinterpret_cast<char*>(r.data), "abc");
  r.release();
}

// ---------------------------------------------------------------- TCP server

class TcpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 leaves the choice to the system, so test runs do not collide. Com_Open must write the
    // real port back into pbox_own.port, because client() dials that number.
    server.fillin_as_tcp_server("127.0.0.1", 0, 25);
    ASSERT_EQ(server.Com_Open(), 0);
    ASSERT_GT(server.pbox_own.port, 0);
  }
  void TearDown() override {
    // An entry of -1 is a failed dial or a socket that the test has closed already.
    for (int s : clients)
      if (s >= 0) close(s);
    // The channels are closed one by one because Com_Close leaves connected channels open.
    for (int c = 0; c < PORT_CHANNELS; c++) server.tcp_server_close_client(c);
    server.Com_Close();
  }
  int client() {
    int s = dial(server.pbox_own.port);
    // The result is stored even when it is -1, so the index in clients is always the order of
    // dialling.
    clients.push_back(s);
    return s;
  }
  Owned<sAny_Port> server;
  std::vector<int> clients;
};

TEST_F(TcpServer, TakesAtMostTenChannelsAndRefusesTheRestCleanly) {
  // SetUp passed 25, yet the port keeps no more than 10.
  EXPECT_EQ(server.max_clients, 10);
  EXPECT_EQ(server.server_state, 1);
  for (int i = 0; i < 12; i++) {
    ASSERT_GE(client(), 0);
    // Monitoring after each dial takes waiting clients off the listen queue while the next ones
    // arrive.
    server.Monitor_Connection();
  }
  accept_until(server, 10);
  for (int c = 0; c < 10; c++) EXPECT_EQ(server.channels[c].state, 2) << c;
  EXPECT_EQ(server.server_state, 2);
  EXPECT_STREQ(server.channels[0].ip_adrs, "127.0.0.1");
  // The two extra clients are told at once: their connection closes.
  double until = sys_time_ms() + 5000;
  while (server.refused_clients < 2 && sys_time_ms() < until) {
    server.Monitor_Connection();
    usleep(2000);
  }
  EXPECT_EQ(server.refused_clients, 2);
  char c;
  // A recv of 0 is an orderly close by the server; a reset connection would give -1. Clients 10
  // and 11 are the eleventh and twelfth dialled.
  EXPECT_EQ(recv(clients[10], &c, 1, 0), 0);
  EXPECT_EQ(recv(clients[11], &c, 1, 0), 0);
  // A freed channel takes the next client.
  server.tcp_server_close_client(4);
  EXPECT_EQ(server.channels[4].state, 0);
  ASSERT_GE(client(), 0);
  accept_until(server, 10);
  // The other nine channels are still taken, so the new client can only land in the freed channel
  // 4.
  EXPECT_EQ(server.channels[4].state, 2);
}

TEST_F(TcpServer, AssemblesAMessageThatArrivesInPieces) {
  int s = client();
  accept_until(server, 1);
  std::string message(1020, 'x');
  for (int i = 0; i < 1020; i++) message[i] = static_cast<char>('A' + i % 26);
  char got[1020] = {};
  // The pieces add up to exactly the 1020 bytes asked for: 300, then 700, then 1020.
  const int pieces[3] = {300, 400, 320};
  int sent = 0;
  for (int p = 0; p < 3; p++) {
    ASSERT_EQ(send(s, message.data() + sent, pieces[p], 0), pieces[p]);
    sent += pieces[p];
    sys_delay_ms(30);
    int r = server.Read_Channel_Data(0, got, 1020, 100, 1);
    // Until the whole message is there the read returns 0 and the channel keeps what has come.
    // Only the third read, with 1020 bytes together, returns the length.
    EXPECT_EQ(r, p < 2 ? 0 : 1020) << p;
  }
  EXPECT_EQ(std::string(got, 1020), message);
  // And sends back on the channel.
  EXPECT_EQ(server.tcp_server_send_data(0, "ok", 2), 2);
  char back[2];
  // MSG_WAITALL makes recv wait for both bytes, even if they should come separately.
  EXPECT_EQ(recv(s, back, 2, MSG_WAITALL), 2);
}

TEST_F(TcpServer, APeerThatClosesFreesItsChannel) {
  int s = client();
  accept_until(server, 1);
  close(s);
  // Marks the socket as closed so that TearDown does not close the same number again, which might
  // by then belong to another descriptor.
  clients.back() = -1;
  char buf[10];
  // A closed peer gives the same 0 as a read without data; status is what tells the two apart.
  EXPECT_EQ(server.Read_Channel_Data(0, buf, 10, 1000, 0), 0);
  EXPECT_EQ(server.status, PORT_STATUS_CLOSED);
  EXPECT_EQ(server.channels[0].state, 0);
}

// A peer that resets its connection (a crashed program's system does) is gone
// for every operation alike, on a server's channel as on a client: the read,
// the send and the single-byte read each report it and free the connection.
enum class Touch { read, send, one_byte, flush };

class PeerGone : public ::testing::TestWithParam<Touch> {};
class PeerGoneOnAChannel : public ::testing::TestWithParam<Touch> {};  // a server flushes nothing

// Lingering switched on with a time of 0 makes close send a reset instead of the normal end of
// connection. The pause lets the reset arrive before the port is touched.
void reset_connection(int s) {
  linger hard{1, 0};
  setsockopt(s, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(s);
  sys_delay_ms(30);
}

// Runs one operation on the port and drops its result, since the tests judge by the status and the
// freed connection, which must come out the same for each operation.
void touch(sAny_Port& port, Touch how) {
  char buf[4];
  unsigned char byte;
  switch (how) {
    case Touch::read: port.Read_Data(buf, 4, 200, 0); break;
    case Touch::send: port.Send_data("abcd", 4); break;
    case Touch::one_byte: port.Get_One_Byte(&byte); break;
    case Touch::flush: port.Flush_Incoming(); break;
  }
}

TEST_P(PeerGoneOnAChannel, OfATcpServer) {
  Owned<sAny_Port> server;
  server.fillin_as_tcp_server("127.0.0.1", 0, 1);
  ASSERT_EQ(server.Com_Open(), 0);
  int peer = dial(server.pbox_own.port);
  // The channel has to be connected before the peer resets, otherwise the operation would meet an
  // empty channel and prove nothing.
  accept_until(server, 1);
  ASSERT_EQ(server.channels[0].state, 2);
  reset_connection(peer);
  touch(server, GetParam());
  EXPECT_EQ(server.status, PORT_STATUS_CLOSED);
  EXPECT_EQ(server.channels[0].state, 0);
  EXPECT_EQ(server.channels[0].sock, -1);
  server.Com_Close();
}

TEST_P(PeerGone, OnATcpClient) {
  int port = 0;
  int l = listener(&port);
  Owned<sAny_Port> client;
  client.fillin_as_tcp_client("127.0.0.1", port);
  ASSERT_EQ(client.Com_Open(), 0);
  // The handshake was finished during Com_Open, so the connection is already queued and accept
  // does not have to wait.
  int peer = accept(l, nullptr, nullptr);
  reset_connection(peer);
  touch(client, GetParam());
  EXPECT_EQ(client.status, PORT_STATUS_CLOSED);
  EXPECT_EQ(client.open, 0);
  EXPECT_EQ(client.pbox_far.sock, -1);
  // Once gone, it stays gone without waiting.
  unsigned char byte;
  // The port now has no socket, and the read must fail from that state alone and leave status at
  // closed.
  EXPECT_EQ(client.Get_One_Byte(&byte), -1);
  EXPECT_EQ(client.status, PORT_STATUS_CLOSED);
  close(l);
}

INSTANTIATE_TEST_SUITE_P(Operations, PeerGone,
                         ::testing::Values(Touch::read, Touch::send, Touch::one_byte,
                                           Touch::flush));
INSTANTIATE_TEST_SUITE_P(Operations, PeerGoneOnAChannel,
                         ::testing::Values(Touch::read, Touch::send, Touch::one_byte));

TEST_F(TcpServer, ClosingTheServerLeavesConnectedChannelsOpen) {
  int s = client();
  accept_until(server, 1);
  // Closing gives up the listening side only. The client connected earlier can still send, and its
  // channel still reads.
  ASSERT_EQ(server.Com_Close(), 0);
  EXPECT_EQ(server.open, 0);
  EXPECT_EQ(server.channels[0].state, 2);
  EXPECT_EQ(send(s, "hello", 5, 0), 5);
  char buf[5];
  sys_delay_ms(20);
  EXPECT_EQ(server.Read_Channel_Data(0, buf, 5, 500, 0), 5);
}

// ---------------------------------------------------------------- TCP client

// A client port aimed at a plain listener of the test.
class TcpClient : public ::testing::Test {
 protected:
  // Only the listener is made and the port filled in; each test opens p itself, because some need
  // to change the settings or close the listener first.
  void SetUp() override {
    l = listener(&port);
    p.fillin_as_tcp_client("127.0.0.1", port);
  }
  void TearDown() override {
    if (l >= 0) close(l);
  }
  int port = 0;
  int l = -1;
  Owned<sAny_Port> p;
};

TEST_F(TcpClient, NoDataIsNoDataAndAPeerCloseIsAClosedLink) {
  ASSERT_EQ(p.Com_Open(), 0);
  int peer = accept(l, nullptr, nullptr);
  char buf[8];
  double start = sys_time_ms();
  EXPECT_EQ(p.Read_Data(buf, 8, 200, 0), 0);
  // The lower bound shows that the read really waited for its 200 ms, with some slack for the
  // timer; the upper bound shows that it did not hang.
  EXPECT_GE(sys_time_ms() - start, 150);
  EXPECT_LT(sys_time_ms() - start, 1000);
  EXPECT_EQ(p.open, 1);
  EXPECT_EQ(p.status, 0);

  ASSERT_EQ(send(peer, "abcd", 4, 0), 4);
  sys_delay_ms(20);
  // On TCP a read gives the full 8 bytes or 0. The four that came stay with the port, and the next
  // read joins them to "efgh".
  EXPECT_EQ(p.Read_Data(buf, 8, 50, 0), 0);  // half a message: kept
  ASSERT_EQ(send(peer, "efgh", 4, 0), 4);
  EXPECT_EQ(p.Read_Data(buf, 8, 500, 0), 8);
  EXPECT_EQ(std::string(buf, 8), "abcdefgh");
  EXPECT_LT(p.seconds_since_activity(), 2);

  close(peer);
  // The read again returns 0 as at the start of the test, but now status and open show that the
  // link is gone.
  EXPECT_EQ(p.Read_Data(buf, 8, 500, 0), 0);
  EXPECT_EQ(p.status, PORT_STATUS_CLOSED);
  EXPECT_EQ(p.open, 0);
  // Sending on the dead link fails without a signal.
  EXPECT_LT(p.Send_data("x", 1), 1);
}

TEST_F(TcpClient, FailedOpensLeakNoSockets) {
  close(l);  // nobody listens there now
  l = -1;
  int before = open_descriptors();
  // Com_Open returns 1 when the connection is refused. Twenty rounds make even one lost socket per
  // attempt show clearly in the count.
  for (int i = 0; i < 20; i++) EXPECT_EQ(p.Com_Open(), 1);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(p.open, 0);
}

TEST_F(TcpClient, ReopeningALiveLinkClosesTheOldSocket) {
  ASSERT_EQ(p.Com_Open(), 0);
  // Counted with one link already open, so an equal count later means that each reopen gave up the
  // socket before it. Connections the listener has not accepted hold no descriptor and do not
  // disturb the count.
  int before = open_descriptors();
  for (int i = 0; i < 3; i++) ASSERT_EQ(p.Com_Open(), 0);
  EXPECT_EQ(open_descriptors(), before);
}

TEST(TcpClientConnect, AConnectThatHangsGivesUpWithinTheTimeout) {
  // A listener whose queue is full and that never accepts: further connects
  // get no answer at all.
  int port = 0;
  int l = listener(&port, 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; i++) {
    // The fillers are non-blocking, so the test itself does not get stuck in connect once the
    // queue is full.
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(s);
  }
  sys_delay_ms(50);
  Owned<sAny_Port> p;
  p.fillin_as_tcp_client("127.0.0.1", port);
  p.timeout = 300;
  double start = sys_time_ms();
  EXPECT_EQ(p.Com_Open(), 1);
  // Well above the 300 ms timeout to allow for a loaded machine, yet far below the time the system
  // would go on trying by itself.
  EXPECT_LT(sys_time_ms() - start, 1500);
  EXPECT_EQ(p.open, 0);
  for (int s : fillers) close(s);
  close(l);
}

TEST_F(TcpClient, BindsTheOwnAddressWhenAsked) {
  // Giving an own address sets bind_own, and the own port of 0 leaves the local port to the
  // system.
  p.fillin_as_tcp_client("127.0.0.1", port, "127.0.0.1", 0);
  EXPECT_EQ(p.bind_own, 1);
  ASSERT_EQ(p.Com_Open(), 0);
  p.Com_Close();
  Owned<sAny_Port> bad;
  bad.fillin_as_tcp_client("127.0.0.1", port, "not an address", 0);
  // An own address that cannot be read gives -1, unlike the 1 of a connection that fails.
  EXPECT_EQ(bad.Com_Open(), -1);
}

TEST(AnyPort, ADisabledPortTouchesNothing) {
  Owned<sAny_Port> p;
  p.fillin_as_tcp_client("127.0.0.1", 1);
  p.disabled = 1;
  int before = open_descriptors();
  EXPECT_EQ(p.Com_Open(), 0);
  // A disabled port claims to have sent all 20 bytes, so a caller that checks the length sees no
  // error although no socket exists.
  EXPECT_EQ(p.Send_data("12345678901234567890", 20), 20);
  char buf[4];
  EXPECT_EQ(p.Read_Data(buf, 4, 10, 0), 0);
  EXPECT_EQ(p.Com_Close(), 0);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(p.open, 0);
}

// ---------------------------------------------------------------- UDP

TEST(Udp, DatagramsFromThePeerOnlyAndNoneCut) {
  Owned<sAny_Port> a, b;
  a.type = b.type = PORT_UDP;
  std::strcpy(a.pbox_own.ip_adrs, "127.0.0.1");
  std::strcpy(b.pbox_own.ip_adrs, "127.0.0.1");
  // Ports the system chooses: open each on 0 and read the port back.
  int pa = 0, pb = 0;
  // The listener is opened only to obtain a number and closed at once, so the UDP port can bind it
  // afterwards.
  close(listener(&pa));
  close(listener(&pb));
  a.pbox_own.port = pa;
  b.pbox_own.port = pb;
  std::strcpy(a.pbox_far.ip_adrs, "127.0.0.1");
  std::strcpy(b.pbox_far.ip_adrs, "127.0.0.1");
  // The two ports are wired crosswise: the far port of each is the own port of the other.
  a.pbox_far.port = pb;
  b.pbox_far.port = pa;
  ASSERT_EQ(a.Com_Open(), 0);
  ASSERT_EQ(b.Com_Open(), 0);
  char buf[64];
  EXPECT_EQ(b.Read_Data(buf, sizeof buf, 1000, 1), 0);  // nothing waiting: at once

  EXPECT_EQ(a.Send_a_String("telegram"), 8);
  sys_delay_ms(20);
  // A datagram comes back at its own length, 8 of the 64 bytes asked for; there is no waiting for
  // a full buffer as on TCP.
  EXPECT_EQ(b.Read_Data(buf, sizeof buf, 1000, 1), 8);
  EXPECT_EQ(std::string(buf, 8), "telegram");

  // A stranger's datagram is discarded.
  int stranger = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(pb));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The socket was never bound, so the system gives it a source port of its own, which is not the
  // port b has as its far end.
  sendto(stranger, "intruder", 8, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(stranger);
  // One larger than the caller's buffer is refused whole and counted.
  std::string big(100, 'z');
  a.Send_data(big.data(), 100);
  sys_delay_ms(20);
  // Both the stranger's 8 bytes and the 100-byte datagram, too big for the 64-byte buffer, have
  // been sent by now, and neither may reach the caller.
  EXPECT_EQ(b.Read_Data(buf, sizeof buf, 1000, 1), 0);
  EXPECT_EQ(b.rejected_frames, 1);
  a.Com_Close();
  b.Com_Close();
}

TEST(Udp, AFailedBindIsNotOpen) {
  int port = 0;
  close(listener(&port));
  Owned<sAny_Port> a, b;
  a.type = b.type = PORT_UDP;
  std::strcpy(a.pbox_own.ip_adrs, "127.0.0.1");
  std::strcpy(b.pbox_own.ip_adrs, "127.0.0.1");
  // Both ports get the same own address and number, so whichever opens second must fail to bind.
  a.pbox_own.port = b.pbox_own.port = port;
  ASSERT_EQ(a.Com_Open(), 0);
  TraceCapture traces;
  EXPECT_EQ(b.Com_Open(), 1);
  EXPECT_EQ(b.open, 0);
  EXPECT_TRUE(traces.has("Bind  - error"));
  a.Com_Close();
}

// ---------------------------------------------------------------- serial

class Serial : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair.ready());
    // The port numbers are arbitrary keys; the device list maps 3 and 14 to the two ends of the
    // same line, so what left sends right receives.
    com_device_set(3, pair.a());
    com_device_set(14, pair.b());
    left.serial_port = 3;
    right.serial_port = 14;
    for (sAny_Port* p : {&left, &right}) {
      p->type = PORT_SERIAL;
      p->baud = 19200;
      p->data_bits = 8;
      p->stop_bits = 1;
    }
    // The comm object has to be attached before Com_Open, which works through it for a serial
    // port.
    left.comm = &comm_left;
    right.comm = &comm_right;
    ASSERT_EQ(left.Com_Open(), 0);
    ASSERT_EQ(right.Com_Open(), 0);
  }
  SerialPair pair;
  TVaSerial comm_left, comm_right;
  // Members are destroyed in reverse order, so the ports go before the comm objects they point to,
  // and the line goes last.
  Owned<sAny_Port> left, right;
};

TEST_F(Serial, BytesCrossTheLineBothWays) {
  // The length is given explicitly because the data contains a zero byte, at which a string
  // function would stop.
  EXPECT_EQ(left.Send_data("\x01\x02\xff\x00z", 5), 5);
  char buf[5] = {};
  EXPECT_EQ(right.Read_Data(buf, 5, 1000, 0), 5);
  EXPECT_EQ(std::string(buf, 5), std::string("\x01\x02\xff\x00z", 5));
  EXPECT_EQ(right.Serial_Send_String_CR("PING"), 0);
  char line[20];
  EXPECT_EQ(left.Serial_GetString_Waiting(line, sizeof line, 1000), 0);
  EXPECT_STREQ(line, "PING\r");
}

TEST_F(Serial, AShortReadReturnsWhatCameWithinTheTimeout) {
  left.Send_data("abc", 3);
  char buf[10];
  double start = sys_time_ms();
  // Unlike TCP, a serial read that times out hands over the part that came, here 3 of 10 bytes.
  EXPECT_EQ(right.Read_Data(buf, 10, 200, 0), 3);
  EXPECT_GE(sys_time_ms() - start, 150);
  EXPECT_LT(sys_time_ms() - start, 1000);
}

struct LineCase {
  const char* sent;
  int size;
  int result;
  const char* stored;
};

// Serial already derives from Test, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class SerialLines : public Serial, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SerialLines, ReadsALineWithinItsLimits) {
  const LineCase& c = GetParam();
  left.Send_a_String(c.sent);
  char line[40] = {};
  // socat relays the bytes; on a loaded machine that can take a good part of
  // a second, so the wait is generous (a line with its end returns at once).
  EXPECT_EQ(right.Serial_GetString_Waiting(line, c.size, 1500), c.result);
  EXPECT_STREQ(line, c.stored);
}

// The results are 0 for a line with its end, which is stored too, -1 for a line too long and -2
// when no end comes in time. With a size of 10 only 8 characters of the long line are kept. After
// a timeout the text received so far is still stored.
INSTANTIATE_TEST_SUITE_P(Lines, SerialLines,
                         ::testing::Values(LineCase{"OK\r", 10, 0, "OK\r"},
                                           LineCase{"ABCDEFGHIJ", 10, -1, "ABCDEFGH"},
                                           LineCase{"", 10, -2, ""},
                                           LineCase{"no end", 20, -2, "no end"}));

TEST_F(Serial, ClosedPortsAreNotOpen) {
  EXPECT_EQ(left.Com_Close(), 0);
  EXPECT_EQ(left.open, 0);
  EXPECT_FALSE(comm_left.Active());
  // Opening again with the same settings shows that closing gave the device back.
  EXPECT_EQ(left.Com_Open(), 0);
}

TEST(SerialPresence, PortsAreLookedUpThroughTheDeviceList) {
  SerialPair pair;
  ASSERT_TRUE(pair.ready());
  TraceCapture traces;
  EXPECT_EQ(com_port_missing(0), 0);  // no port: nothing to check
  com_device_set(12, pair.a());
  com_device_set(150, pair.b());
  EXPECT_EQ(com_port_missing(12), 0);
  EXPECT_EQ(com_port_missing(150), 0);
  EXPECT_TRUE(traces.has("PORT OK =12"));
  com_device_set(13, "/tmp/no such device");
  EXPECT_EQ(com_port_missing(13), 1);
  EXPECT_TRUE(traces.has("PORT BAD =13"));
  com_device_set(12, "/etc/hostname");  // not a character device
  EXPECT_EQ(com_port_missing(12), 1);
}

TEST(SerialPresence, AMissingPortIsNotOpened) {
  com_device_set(9, "/tmp/no such device");
  TVaSerial comm;
  Owned<sAny_Port> p;
  p.type = PORT_SERIAL;
  p.serial_port = 9;
  p.comm = &comm;
  // A missing device is reported as -1 and the port stays closed.
  EXPECT_EQ(p.Com_Open(), -1);
  EXPECT_EQ(p.open, 0);
}

TEST(SerialPresence, TheDeviceListReadsNumbersAndPaths) {
  // The device list is shared by the whole program and earlier tests have put entries into it, so
  // it is emptied first.
  com_devices_reset();
  // Comma, blank and semicolon all separate entries, and the COM prefix may be left out. Two
  // entries count: "bad" has no path, 0 is not a port number and "7=" names nothing.
  EXPECT_EQ(com_devices_load("1=/dev/ttyUSB0, COM12=/dev/pts/3;bad 0=/x 7="), 2);
  EXPECT_STREQ(com_device_path(1), "/dev/ttyUSB0");
  EXPECT_STREQ(com_device_path(12), "/dev/pts/3");
  // A port without an entry falls back to the system's serial device numbered one lower, so 2
  // gives ttyS1.
  EXPECT_STREQ(com_device_path(2), "/dev/ttyS1");
  EXPECT_EQ(com_device_path(0), nullptr);
  // A null path removes the entry, and port 12 falls back to ttyS11.
  com_device_set(12, nullptr);
  EXPECT_STREQ(com_device_path(12), "/dev/ttyS11");
}

}  // namespace
