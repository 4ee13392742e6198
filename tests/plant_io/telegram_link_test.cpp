// The plant telegram link with the plant played by a TCP client on
// 127.0.0.1: telegrams from the disk store in the order the sub-messages
// arose, confirmations, resends, drops, reconnects and a restart, replies
// from the wrong ids or a wrong address refused, and garbled or short
// replies that do not shift the ones after them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/plant_io/telegram_link.h"
#include "shared/folders.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

namespace fs = std::filesystem;

namespace {

// The plant's end of the link.
struct Plant {
  int sock = -1;
  std::string pending;
  // receive_buffer: the socket's receive buffer in bytes, 0 the system's.
  bool connect_to(int port, int receive_buffer = 0) {
    sock = socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0)
      setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  void close_link() {
    if (sock >= 0) ::close(sock);
    sock = -1;
    pending.clear();
  }
  // Whole telegrams received so far, without waiting.
  void take() {
    char buf[4096];
    for (;;) {
      pollfd p{sock, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return;
      const ssize_t n = recv(sock, buf, sizeof buf, 0);
      if (n <= 0) return;
      pending.append(buf, n);
    }
  }
  void send_text(const std::string& bytes) {
    ASSERT_EQ(send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void confirm(const telegram_rec& t) {
    telegram_rec reply = t;
    telegram_make_reply(reply);
    send_text(std::string(reply.bytes, TELEGRAM_SIZE));
  }
  bool closed_by_server() {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    return recv(sock, &c, 1, MSG_PEEK) == 0;
  }
};

class TelegramLink : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("telegram_link_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    // The event log, where a link that falls is logged.
    fs::create_directories(root / "logs");
    str_set(WORKING_DIRECTORY, (root / "work").c_str(), TEXT_SIZE);
    telegram_store = telegram_store_state{};
  }
  void TearDown() override {
    plant.close_link();
    close_telegram_link();
    fs::remove_all(root);
    telegram_store = telegram_store_state{};  // its names point into root
  }

  void start(bool confirm, const char* plant_address = "") {
    telegram_settings s;
    str_set(s.server_address, "127.0.0.1", sizeof s.server_address);
    s.server_port = 0;
    s.active = true;
    s.expect_confirm = confirm;
    s.resend_ms = 300;
    str_set(s.plant_address, plant_address, sizeof s.plant_address);
    ASSERT_EQ(open_telegram_link(s), 0);
    port = telegram_link.server.pbox_own.port;
    ASSERT_GT(port, 0);
  }

  // One poll cycle's sub-messages, barcodes "B<n>" numbered on.
  void cycle(int count) {
    for (int i = 0; i < count; i++) {
      const std::string barcode = "B" + std::to_string(next++);
      telegram_sub_values v;
      v.message_type = "SCAN_IN";
      v.line_in = 1;
      v.barcode = barcode.c_str();
      ASSERT_TRUE(queue_sub_message(v));
    }
    flush_outgoing_telegram();
  }

  // Steps the server until the plant holds a whole telegram or ms pass.
  bool receive(telegram_rec& out, double ms = 3000) {
    const double until = sys_time_ms() + ms;
    while (sys_time_ms() < until) {
      serve_telegram_link();
      plant.take();
      while (plant.pending.size() >= TELEGRAM_SIZE) {
        std::memcpy(out.bytes, plant.pending.data(), TELEGRAM_SIZE);
        plant.pending.erase(0, TELEGRAM_SIZE);
        if (telegram_sub_count(out) > 0) return true;  // chatter is not looked at
      }
      usleep(5000);
    }
    return false;
  }

  // The server awaiting confirmations, a first telegram received by the
  // plant and the reply that confirms it.
  void first_telegram_and_its_reply(telegram_rec& t, telegram_rec& reply) {
    start(true);
    cycle(1);
    ASSERT_TRUE(plant.connect_to(port));
    ASSERT_TRUE(receive(t));
    reply = t;
    telegram_make_reply(reply);
  }

  void steps(double ms) {
    const double until = sys_time_ms() + ms;
    while (sys_time_ms() < until) {
      serve_telegram_link();
      usleep(5000);
    }
  }

  static std::vector<std::string> barcodes(const telegram_rec& t) {
    std::vector<std::string> out;
    for (int i = 0; i < telegram_sub_count(t); i++) {
      std::string b(telegram_slot(t, i) + SUB_BARCODE, TELEGRAM_BARCODE_WIDTH);
      out.push_back(b.substr(0, b.find(' ')));
    }
    return out;
  }

  fs::path root;
  Plant plant;
  int port = 0;
  int next = 0;
};

TEST_F(TelegramLink, EverySubMessageArrivesOnceAcrossDropsAndARestart) {
  start(true);
  cycle(3);
  cycle(12);  // more than ten in one cycle
  steps(100);
  ASSERT_TRUE(plant.connect_to(port));
  std::vector<std::string> confirmed;
  telegram_rec t;
  ASSERT_TRUE(receive(t));
  EXPECT_EQ(std::string(t.bytes, 16), "HWOPQDAR0001D WT");
  EXPECT_EQ(telegram_sub_count(t), 10);
  plant.confirm(t);
  for (auto& b : barcodes(t)) confirmed.push_back(b);
  // Not confirmed: sent again after the resend wait with the same counter.
  telegram_rec second;
  ASSERT_TRUE(receive(second));
  EXPECT_EQ(telegram_counter(second), 2);
  EXPECT_EQ(telegram_sub_count(second), 5);
  telegram_rec again;
  ASSERT_TRUE(receive(again));
  EXPECT_EQ(std::string(again.bytes, TELEGRAM_SIZE), std::string(second.bytes, TELEGRAM_SIZE));
  // The plant goes away before confirming; new boxes arise meanwhile.
  plant.close_link();
  steps(100);
  cycle(2);
  ASSERT_TRUE(plant.connect_to(port));
  telegram_rec after;
  ASSERT_TRUE(receive(after));
  EXPECT_EQ(telegram_counter(after), 3);
  plant.confirm(after);
  for (auto& b : barcodes(after)) confirmed.push_back(b);
  // The program restarts with one telegram unconfirmed.
  cycle(1);
  telegram_rec before_restart;
  ASSERT_TRUE(receive(before_restart));
  EXPECT_EQ(telegram_counter(before_restart), 4);
  plant.close_link();
  close_telegram_link();
  telegram_store = telegram_store_state{};
  start(true);
  ASSERT_TRUE(plant.connect_to(port));
  telegram_rec restarted;
  ASSERT_TRUE(receive(restarted));
  EXPECT_EQ(telegram_counter(restarted), 5);  // the counter goes on
  plant.confirm(restarted);
  for (auto& b : barcodes(restarted)) confirmed.push_back(b);
  steps(200);
  std::vector<std::string> expected;
  for (int i = 0; i < next; i++) expected.push_back("B" + std::to_string(i));
  EXPECT_EQ(confirmed, expected);
  EXPECT_FALSE(telegram_store_exists());
}

TEST_F(TelegramLink, ThreeSendsWithoutAReplyDropTheClient) {
  start(true);
  cycle(1);
  ASSERT_TRUE(plant.connect_to(port));
  telegram_rec t;
  for (int i = 0; i < 3; i++) ASSERT_TRUE(receive(t));
  steps(500);
  EXPECT_TRUE(telegram_chat_has("Disconnecting - No Confirm"));
  EXPECT_TRUE(plant.closed_by_server());
  plant.close_link();
  ASSERT_TRUE(plant.connect_to(port));
  ASSERT_TRUE(receive(t));
  EXPECT_EQ(telegram_counter(t), 2);
  EXPECT_EQ(barcodes(t), std::vector<std::string>{"B0"});
}

TEST_F(TelegramLink, WrongIdsAndGarbageAreRefusedAndDoNotShiftLaterReplies) {
  telegram_rec t, reply;
  first_telegram_and_its_reply(t, reply);
  ASSERT_FALSE(HasFatalFailure());
  // Right counter and kind from a stranger's ids: refused.
  telegram_rec stranger = reply;
  std::memcpy(stranger.bytes, "XXXX", 4);
  plant.send_text(std::string(stranger.bytes, TELEGRAM_SIZE));
  // Garbage, then a reply cut short, then the whole reply.
  plant.send_text("garbage!");
  plant.send_text(std::string(reply.bytes, 300));
  plant.send_text(std::string(reply.bytes, TELEGRAM_SIZE));
  steps(200);
  EXPECT_EQ(telegram_link.confirmed, 1);
  EXPECT_GE(telegram_link.rx.refused, 2);
  EXPECT_TRUE(telegram_chat_has("Confirm Received"));
  // A reply of another counter is not a confirmation.
  cycle(1);
  ASSERT_TRUE(receive(t));
  telegram_rec other = t;
  telegram_make_reply(other);
  std::memcpy(other.bytes + TLG_COUNTER, "0077", 4);
  plant.send_text(std::string(other.bytes, TELEGRAM_SIZE));
  steps(100);
  EXPECT_EQ(telegram_link.confirmed, 1);
  EXPECT_TRUE(telegram_chat_has("Unexpected Message"));
}

// A flood of telegrams from the plant ahead of a confirmation: the server
// takes what waits in a step, so the confirmation is seen at once and not
// after steps of four telegrams each; a late second confirmation is dropped
// and the next telegram is confirmed as usual.
TEST_F(TelegramLink, AFloodOfTelegramsDelaysNoConfirmationAndALateOneCostsNothing) {
  telegram_rec t, reply;
  first_telegram_and_its_reply(t, reply);
  ASSERT_FALSE(HasFatalFailure());
  telegram_rec other = reply;
  std::memcpy(other.bytes + TLG_COUNTER, "0077", 4);
  std::string flood;
  for (int i = 0; i < 40; i++) flood.append(other.bytes, TELEGRAM_SIZE);
  plant.send_text(flood + std::string(reply.bytes, TELEGRAM_SIZE));
  int steps_taken = 0;
  while (telegram_link.confirmed == 0 && steps_taken < 20) {
    pollfd p{telegram_link.server.channels[0].sock, POLLIN, 0};
    poll(&p, 1, 100);
    serve_telegram_link();
    steps_taken++;
  }
  EXPECT_EQ(telegram_link.confirmed, 1);
  EXPECT_LE(steps_taken, 2) << "steps until the confirmation behind 40 telegrams was seen";
  // The same confirmation again, late: no confirmation of the next one.
  plant.send_text(std::string(reply.bytes, TELEGRAM_SIZE));
  cycle(1);
  ASSERT_TRUE(receive(t));
  EXPECT_EQ(telegram_link.confirmed, 1);
  plant.confirm(t);
  steps(100);
  EXPECT_EQ(telegram_link.confirmed, 2) << "the next telegram's own confirmation";
  EXPECT_FALSE(plant.closed_by_server());
}

TEST_F(TelegramLink, OnlyTheConfiguredPlantAddressIsServed) {
  start(false, "127.0.0.2");
  cycle(1);
  ASSERT_TRUE(plant.connect_to(port));
  steps(200);
  EXPECT_GE(telegram_link.refused_clients, 1);
  EXPECT_FALSE(telegram_link.link_connected);
  EXPECT_TRUE(telegram_store_exists());
}

TEST_F(TelegramLink, WithoutConfirmationsEachTelegramGoesOutOnce) {
  start(false);
  cycle(2);
  cycle(3);
  ASSERT_TRUE(plant.connect_to(port));
  telegram_rec t;
  ASSERT_TRUE(receive(t));
  EXPECT_EQ(barcodes(t), (std::vector<std::string>{"B0", "B1", "B2", "B3", "B4"}));
  cycle(1);
  ASSERT_TRUE(receive(t));
  EXPECT_EQ(barcodes(t), std::vector<std::string>{"B5"});
  EXPECT_FALSE(receive(t, 300));
  EXPECT_EQ(telegram_poll_period(0.05), 100);
  EXPECT_EQ(telegram_poll_period(2.5), 2500);
}

TEST_F(TelegramLink, TelegramsCutShortByAFullSocketArriveWholeAndInOrder) {
  start(false);
  ASSERT_TRUE(plant.connect_to(port, 1024));
  steps(100);
  ASSERT_TRUE(telegram_link.link_connected);
  const int small = 1024;
  setsockopt(telegram_link.server.channels[0].sock, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  for (int i = 0; i < 8; i++) cycle(10);
  // The plant reads nothing for a while: the socket fills and a telegram
  // goes out in parts.
  bool cut = false;
  for (int i = 0; i < 200 && !cut; i++) {
    serve_telegram_link();
    cut = telegram_link.partial_sent > 0;
  }
  EXPECT_TRUE(cut);
  std::vector<std::string> got;
  std::vector<int> counters;
  const double until = sys_time_ms() + 5000;
  while (got.size() < 80 && sys_time_ms() < until) {
    serve_telegram_link();
    plant.take();
    while (plant.pending.size() >= TELEGRAM_SIZE) {
      telegram_rec t;
      std::memcpy(t.bytes, plant.pending.data(), TELEGRAM_SIZE);
      plant.pending.erase(0, TELEGRAM_SIZE);
      ASSERT_EQ(std::string(t.bytes, 8), "HWOPQDAR");
      counters.push_back(telegram_counter(t));
      for (auto& b : barcodes(t)) got.push_back(b);
    }
    usleep(2000);
  }
  std::vector<std::string> expected;
  for (int i = 0; i < 80; i++) expected.push_back("B" + std::to_string(i));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(counters, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
