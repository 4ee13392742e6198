// Recovery of the host-control link: frames the controller drops, delays,
// corrupts or repeats, and replies that do not fit the line discipline.
// Every transaction either completes with the right data or reports error
// bits; none reports success without its data.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "robot_link/host_control_bytes.h"
#include "tests/robot_link/link_fixture.h"

using namespace link_test;

namespace {

struct FaultCase {
  const char* name;
  const char* fault;
  int expect;  // 0: must succeed; otherwise these bits must be set
};

// A read of I variable 5 (1234 on the controller) with one fault injected.
void faulted_read(Transport transport, const FaultCase& c) {
  Link link(transport);
  link.preset("VAR 1 5 1234\n");
  ASSERT_TRUE(link.start({"--fault", c.fault}));
  ASSERT_EQ(link.connect(), 0);
  int v = -1;
  const int result = link.table.read_i_var(0, 5, &v);
  if (c.expect == 0) {
    EXPECT_EQ(result, 0);
  } else {
    EXPECT_NE(result & c.expect, 0) << "result " << result;
  }
  if (result == 0)
    EXPECT_EQ(v, 1234);
  else
    EXPECT_EQ(v, -1);
  // The link recovers: the controller may still be busy with the broken
  // exchange, so allow it two more bids, each of which must again be right
  // or report.
  int again = -1;
  for (int attempt = 0; attempt < 3 && again != 0; attempt++) {
    v = -1;
    again = link.table.read_i_var(0, 5, &v);
    EXPECT_EQ(v, again == 0 ? 1234 : -1);
  }
  EXPECT_EQ(again, 0);
}

class FaultedRead : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultedRead, EndsWithTheDataOrWithErrorBitsAndTheLinkRecovers) {
  faulted_read(Transport::udp, GetParam());
}

class FaultedSerialRead : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultedSerialRead, EndsWithTheDataOrWithErrorBitsAndTheLinkRecovers) {
  faulted_read(Transport::serial, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    SerialFaults, FaultedSerialRead,
    // On a serial line a repeated acknowledgement runs into one frame with
    // the first, which then reads as the one acknowledgement it is.
    ::testing::Values(FaultCase{"ReplyWithWrongSum", "corrupt:data:1", 0},
                      FaultCase{"ReplyDropped", "drop:data:1", 2},
                      FaultCase{"AckRepeated", "repeat:ack:1", 0},
                      FaultCase{"EotRepeated", "repeat:eot:1", 0}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultedRead,
    ::testing::Values(FaultCase{"AckToBidDropped", "drop:ack:1", 2},
                      FaultCase{"AckToHeadingDropped", "drop:ack:2", 2},
                      FaultCase{"EnquiryDropped", "drop:enq:1", 2},
                      FaultCase{"ReplyDropped", "drop:data:1", 2},
                      FaultCase{"FinalEotDropped", "drop:eot:1", 2},
                      FaultCase{"ReplyDelayedPastTimeout", "delay:data:1", 2},
                      FaultCase{"ReplyWithWrongSum", "corrupt:data:1", 0},
                      FaultCase{"ReplyWrongSumTwice", "corrupt:data:1:2", 0},
                      FaultCase{"AckWithBadHeader", "corrupt:ack:1", 16},
                      FaultCase{"EotWithBadHeader", "corrupt:eot:1", 16},
                      FaultCase{"ReplyRepeated", "repeat:data:1", 0},
                      FaultCase{"AckRepeated", "repeat:ack:1", 0},
                      FaultCase{"EnquiryRepeated", "repeat:enq:1", 0},
                      FaultCase{"EotRepeated", "repeat:eot:1", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The controller answers a read after the read has timed out: its late reply
// arrives while the next read bids for the line. It is dropped there, and the
// next read completes at its first try.
TEST(LateAnswers, AreDrainedByTheNextTransactionAndNeverFailIt) {
  Link link(Transport::udp);
  link.preset("VAR 1 5 1234\nVAR 1 6 77\n");
  ASSERT_TRUE(link.start({"--fault", "delay:data:1", "--delay-ms", "5400"}));
  ASSERT_EQ(link.connect(), 0);
  int v = -1;
  EXPECT_NE(link.table.read_i_var(0, 5, &v) & 2, 0);
  EXPECT_EQ(v, -1);
  v = -1;
  EXPECT_EQ(link.table.read_i_var(0, 6, &v), 0);
  EXPECT_EQ(v, 77);
}

// The controller acknowledges a bid after the read has timed out: its late
// acknowledgement comes while the next read bids for the line, and the
// acknowledgement of that bid follows it. The next read completes at its
// first try.
TEST(LateAnswers, ALateAcknowledgementDoesNotFailTheNextRead) {
  Link link(Transport::udp);
  link.preset("VAR 1 5 1234\nVAR 1 6 77\n");
  ASSERT_TRUE(link.start({"--fault", "delay:ack:1", "--delay-ms", "5400"}));
  ASSERT_EQ(link.connect(), 0);
  int v = -1;
  EXPECT_NE(link.table.read_i_var(0, 5, &v) & 2, 0);
  EXPECT_EQ(v, -1);
  for (int n : {6, 5}) {
    v = -1;
    EXPECT_EQ(link.table.read_i_var(0, n, &v), 0) << n;
    EXPECT_EQ(v, n == 6 ? 77 : 1234);
  }
}

TEST(JobTransferFaults, AnUploadTakesTheFirstBlockWhateverItsHeader) {
  Link link(Transport::udp);
  const std::string job = job_text("OPEN2", 40);
  mkdir((link.prepare(), link.root + "/robot/JOBS").c_str(), 0755);
  write_file(link.root + "/robot/JOBS/OPEN2.JBI", job);
  ASSERT_TRUE(link.start({"--upload-header", "02,001"}));
  ASSERT_EQ(link.connect(), 0);
  ASSERT_EQ(link.table.upload_job(0, "OPEN2"), 0);
  EXPECT_EQ(read_file(link.root + "/MUP/OPEN2.JBI"), job);
  // A refusal is still one: a first block that is also the last.
  EXPECT_GE(link.table.upload_job(0, "NOSUCH"), 1000);
}

TEST(JobTransferFaults, BrokenDownloadReportsAndTheNextOneSucceeds) {
  Link link(Transport::udp);
  ASSERT_TRUE(link.start({"--fault", "drop:ack:5"}));
  ASSERT_EQ(link.connect(), 0);
  const std::string job = job_text("LONG", 100);
  write_file(link.root + "/mdown/LONG.JBI", job);
  EXPECT_NE(link.table.download_job(0, "LONG") & 2, 0);
  EXPECT_FALSE(file_exists(link.root + "/robot/JOBS/LONG.JBI"));
  ASSERT_EQ(link.table.download_job(0, "LONG"), 0);
  EXPECT_EQ(link.robot_job("LONG"), job);
}

TEST(JobTransferFaults, FailedUploadLeavesNoJobUnderItsName) {
  for (const char* fault : {"drop:data:4", "corrupt:data:3"}) {
    Link link(Transport::udp);
    const std::string job = job_text("UP", 100);
    mkdir((link.prepare(), link.root + "/robot/JOBS").c_str(), 0755);
    write_file(link.root + "/robot/JOBS/UP.JBI", job);
    ASSERT_TRUE(link.start({"--fault", fault}));
    ASSERT_EQ(link.connect(), 0);
    EXPECT_NE(link.table.upload_job(0, "UP"), 0) << fault;
    EXPECT_FALSE(file_exists(link.root + "/MUP/UP.JBI")) << fault;
    EXPECT_FALSE(file_exists(link.root + "/MUP/UP.JBI.part")) << fault;
    ASSERT_EQ(link.table.upload_job(0, "UP"), 0) << fault;
    EXPECT_EQ(read_file(link.root + "/MUP/UP.JBI"), job) << fault;
  }
}

// ---- a scripted controller, for replies the simulation never gives ----

using Bytes = std::vector<unsigned char>;
using trusk::DLE, trusk::ENQ, trusk::EOT, trusk::ETB, trusk::ETX, trusk::NAK, trusk::SOH,
    trusk::STX;

Bytes block(const std::string& header, const std::string& text, bool last) {
  Bytes b;
  if (!header.empty()) {
    b.push_back(SOH);
    b.insert(b.end(), header.begin(), header.end());
  }
  b.push_back(STX);
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(last ? ETX : ETB);
  return b;
}

class ScriptedController {
 public:
  // reply: the blocks answered to every message; eot_for_reply: hand the
  // line back without a reply; nak_blocks: refuse every block received.
  std::vector<Bytes> reply;
  bool eot_for_reply = false;
  bool nak_blocks = false;

  bool start() {
    std::mt19937 rng(static_cast<unsigned>(getpid()));
    for (int tries = 0; tries < 200 && port_ == 0; tries++) {
      const int base = 20000 + static_cast<int>(rng() % 40000);
      fd_[0] = bind_port(base);
      fd_[1] = fd_[0] >= 0 ? bind_port(base + 6) : -1;
      if (fd_[1] >= 0) port_ = base;
      else if (fd_[0] >= 0) close(fd_[0]);
    }
    if (!port_) return false;
    thread_ = std::thread([this] { run(); });
    return true;
  }
  ~ScriptedController() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : fd_)
      if (fd >= 0) close(fd);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int blocks_received() const { return blocks_; }

 private:
  static int bind_port(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    return -1;
  }
  void send(int i, const Bytes& payload, bool sum) {
    Bytes f{static_cast<unsigned char>(i ? 6 : 0), 0,
            static_cast<unsigned char>(payload.size() + (sum ? 2 : 0)), 0};
    f.insert(f.end(), payload.begin(), payload.end());
    if (sum) {
      unsigned s = 0;
      for (size_t k = 1; k < payload.size(); k++) s += payload[k];
      f.push_back(s & 255);
      f.push_back((s >> 8) & 255);
    }
    sendto(fd_[i], f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&peer_[i]), sizeof peer_[i]);
  }
  void run() {
    char digit = '0';
    size_t next = 0;
    bool replying = false;
    while (!stop_) {
      pollfd p[2] = {{fd_[0], POLLIN, 0}, {fd_[1], POLLIN, 0}};
      if (poll(p, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; i++) {
        if (!(p[i].revents & POLLIN)) continue;
        unsigned char b[2048];
        socklen_t len = sizeof peer_[i];
        const ssize_t n = recvfrom(fd_[i], b, sizeof b, 0, reinterpret_cast<sockaddr*>(&peer_[i]), &len);
        if (n < 5) continue;
        const Bytes pl(b + 4, b + n);
        if (i == 0) {
          if (pl[0] == 0x01) send(0, {0x01, 0x80, 0, 0}, false);
          if (pl[0] == 0x03) send(0, {0x03, 0x80, 0x06, 0, 0, 0}, false);
          if (pl[0] == 0x05) send(0, {0x05, 0x80, 0x06, 0, 0, 0}, false);
          if (pl[0] == 0x02) send(0, {0x02, 0x80, 0, 0}, false);
          continue;
        }
        auto ack = [&] {
          send(1, {DLE, static_cast<unsigned char>(digit)}, false);
          digit = digit == '0' ? '1' : '0';
        };
        if (pl[0] == ENQ) {
          digit = '0';
          replying = false;
          ack();
        } else if (pl[0] == SOH || pl[0] == STX) {
          blocks_++;
          if (nak_blocks) send(1, {NAK}, false);
          else ack();
        } else if (pl[0] == EOT) {
          replying = true;
          next = 0;
          send(1, {ENQ}, false);
        } else if (pl[0] == DLE && replying) {
          if (eot_for_reply || next >= reply.size()) {
            replying = false;
            send(1, {EOT}, false);
          } else {
            send(1, reply[next++], true);
          }
        }
      }
    }
  }

  int fd_[2] = {-1, -1};
  int port_ = 0;
  sockaddr_in peer_[2]{};
  std::atomic<bool> stop_{false};
  std::atomic<int> blocks_{0};
  std::thread thread_;
};

class Scripted : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.prepare());
    link.fill_table();
  }
  void connect() {
    ASSERT_TRUE(peer.start());
    link.address = peer.address();
    ASSERT_EQ(link.connect(), 0);
  }
  Link link{Transport::udp};
  ScriptedController peer;
};

TEST_F(Scripted, EotInPlaceOfTheReplyIsNoSuccess) {
  peer.eot_for_reply = true;
  connect();
  int v = -1;
  EXPECT_EQ(link.table.read_i_var(0, 1, &v), 64);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(link.table.hold(0, 1), 64);
}

TEST_F(Scripted, ReplyHeaderDecidesBetweenDataAndRefusal) {
  peer.reply = {block("90,000", "2030\r", true)};
  connect();
  int v = -1;
  EXPECT_EQ(link.table.read_i_var(0, 1, &v), 2030);
  unsigned short status[2] = {7, 7};
  EXPECT_EQ(link.table.read_status(0, status), 2030);
  EXPECT_EQ(status[0], 7);
  // An acceptance where data was asked for carries no data.
  peer.reply = {block("90,000", "0000\r", true)};
  EXPECT_EQ(link.table.read_i_var(0, 1, &v), 64);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(link.table.hold(0, 1), 0);
}

TEST_F(Scripted, DirectoryJoinsSplitNamesAndRefusesPathNames) {
  peer.reply = {block("90,001", "AA,B", false), block("", "B,CC", false),
                block("", ",../EVIL,sub/JOB,DD", false), block("", ",EE\r", true)};
  connect();
  std::vector<std::string> names;
  char name[100];
  for (int r = link.table.first_job_name(0, name, sizeof name); r == 0;
       r = link.table.next_job_name(0, name, sizeof name))
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"AA", "BB", "CC", "DD", "EE"}));
}

TEST_F(Scripted, DirectoryRefusedInItsFirstBlock) {
  peer.reply = {block("90,000", "2090\r", true)};
  connect();
  char name[100] = "unchanged";
  EXPECT_EQ(link.table.first_job_name(0, name, sizeof name), 2090);
  EXPECT_STREQ(name, "unchanged");
  EXPECT_EQ(link.table.next_job_name(0, name, sizeof name), 2048);
}

TEST_F(Scripted, HeadingRefusedForeverEndsAfterTenRecoveries) {
  peer.nak_blocks = true;
  connect();
  EXPECT_EQ(link.table.servo(0, 1), 1);
  EXPECT_EQ(peer.blocks_received(), 11);
}

// Ends a process of a test's own with 0 when its checks held, else with 1
// and each failed check on stderr, where the test running it shows them.
[[noreturn]] void exit_with_checks() {
  const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); i++) {
    const testing::TestPartResult& part = result->GetTestPartResult(i);
    if (part.failed())
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                   part.line_number(), part.message());
  }
  std::fflush(stderr);
  std::_Exit(result->Failed() ? 1 : 0);
}

// In a process of its own: the library opens its sockets once, for its
// life, so only a library no link has used yet has none.
TEST(LinkSetUp, FailuresAreReportedNotHidden) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto checks = [] {
    Link link(Transport::udp);
    ASSERT_TRUE(link.prepare());
    link.fill_table();
    // No local address lies on that network: no sockets, and it says so.
    EXPECT_EQ(link.table.set_address(0, "203.0.113.9"), 1);
    EXPECT_EQ(link.table.set_address(10, "127.0.0.1"), 1024);
    EXPECT_EQ(link.table.connect_ethernet(-1, "127.0.0.1"), 1024);
    // A command too long for one frame goes nowhere.
    ASSERT_EQ(link.table.set_address(0, "127.0.0.1:20000"), 0);
    EXPECT_EQ(link.table.start_job(0, std::string(1000, 'J').c_str()), -1);
    // Without a clock no transaction starts (it could never time out).
    link.table.time_fn = nullptr;
    Trusk_Feedbacks(&link.table);
    EXPECT_EQ(link.table.hold(0, 1), 1);
    EXPECT_EQ(Pink(), 888);
  };
  EXPECT_EXIT(
      {
        checks();
        exit_with_checks();
      },
      ::testing::ExitedWithCode(0), "");
}

// A link to the simulated controller that has made one exchange (HOLD 1),
// its frames in the log beside the working folder.
class LinkLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.start());
    path = link.root + "/logs/Log.csv";
    ASSERT_EQ(link.connect(), 0);
    ASSERT_EQ(link.table.hold(0, 1), 0);
  }
  Link link{Transport::udp};
  std::string path;
};

// The lines of an exchange are written together when it ends, and before
// any wait for a frame that does not come at once: while the program waits
// on a slow robot, the log already holds the request it waits on.
TEST(LinkLogWhileWaiting, HoldsTheFramesSentSoFar) {
  Link link(Transport::udp);
  link.preset("VAR 1 6 77\n");
  ASSERT_TRUE(link.start({"--fault", "delay:data:1", "--delay-ms", "1500"}));
  ASSERT_EQ(link.connect(), 0);
  const std::string path = link.root + "/logs/Log.csv";
  std::atomic<bool> seen{false};
  // Watches for a second and a fifth only: the reply comes after 1.5 s.
  std::thread watcher([&] {
    for (int i = 0; i < 120 && !seen; ++i) {
      if (read_file(path).find("SAVEV 1,6") != std::string::npos) seen = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  int v = -1;
  EXPECT_EQ(link.table.read_i_var(0, 6, &v), 0);
  watcher.join();
  EXPECT_EQ(v, 77);
  EXPECT_TRUE(seen) << "the request was not in the log while its reply was awaited";
  EXPECT_NE(read_file(path).find("[Rob 0-Rec Rob-6],[6,"), std::string::npos) << "and the reply after it";
}

TEST_F(LinkLog, FramesAreLoggedBesideTheWorkingFolder) {
  const std::string log = read_file(path);
  EXPECT_NE(log.find("[Rob 0-Sending-6],[6,1,ENQ_5]"), std::string::npos) << log;
  EXPECT_NE(log.find("[Rob 0-Rec Rob-6],[6,2,ACK_x10,30]"), std::string::npos) << log;
  EXPECT_TRUE(traced("Hi There"));
}

// The log removed while the program runs (by hand, by a clean-up): the next
// exchange makes it again, from its first line on.
TEST_F(LinkLog, ARemovedLogIsMadeAgainByTheNextExchange) {
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_EQ(link.table.hold(0, 0), 0);
  const std::string log = read_file(path);
  EXPECT_EQ(log.rfind("[Rob 0-Sending-6],[6,1,ENQ_5]", 0), 0u) << log;
  EXPECT_NE(log.find("HOLD 0"), std::string::npos) << log;
}

// A cell that runs for weeks logs every frame: the log that reached its
// size is kept as the one before and a new one goes on, so the two files
// never hold much more than twice the size.
TEST_F(LinkLog, AFullLogIsKeptAsTheOneBeforeAndANewOneStarted) {
  const long max = 4L * 1024 * 1024;
  {
    // Days of frames, as the log holds them by now.
    std::ofstream days(path, std::ios::app);
    const std::string line = "[Rob 0-Sending-6],[6,1,ENQ_5]\n";
    for (long n = 0; n < max; n += static_cast<long>(line.size())) days << line;
  }
  ASSERT_EQ(link.table.hold(0, 0), 0);  // its lines fill the log
  ASSERT_EQ(link.table.hold(0, 1), 0);  // its lines start the next one
  const std::string before = read_file(link.root + "/logs/Log.csv.1");
  const std::string now = read_file(path);
  EXPECT_GE(static_cast<long>(before.size()), max);
  EXPECT_LT(static_cast<long>(before.size()), max + 4096);
  EXPECT_LT(now.size(), 4096u);
  EXPECT_EQ(now.rfind("[Rob 0-", 0), 0u) << "a whole line first: " << now;
  EXPECT_NE(now.find("HOLD 1"), std::string::npos) << "the newest exchange is in the new log: " << now;
}

}  // namespace
