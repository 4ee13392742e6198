// The serial message link with the test as the robot: the command lines
// with their sequence numbers and sums, the position line, sending offline,
// and the classification, storing, finding and removing of the robot's
// lines.
#include "tests/robot_serial/serial_fixture.h"

#include <fstream>
#include <memory>

#include "shared/tokenizer.h"

using namespace serial_test;

namespace {

class SerialLink : public SerialCell {
 protected:
  PtyPeer robot{pair.b()};
  // The robot's limits of refused lines, as its set-up gives them.
  static void set_resends(const char* count, const char* ms) {
    add_slot(&robot_items[0], "Com_Resends:", count);
    add_slot(&robot_items[0], "Com_Resend_ms:", ms);
  }
  void feed(const std::string& bytes) {
    robot.send(bytes);
    // The line has crossed the pair once the port holds its last byte.
    const double until = sys_time_ms() + 2000;
    while (sys_time_ms() < until && serial_port_bytes_waiting(&robot_serial_ports[0]) <
                                        static_cast<int>(bytes.size()))
      usleep(1000);
    service_robot_serial_link();
  }
};

}  // namespace

TEST_F(SerialLink, CommandLinesCarryTheirSequenceAndSum) {
  struct Case {
    const char* make;
    int start_sequence;
    int command, last;
    const char* line;
  } cases[] = {
      {"Toshiba", 1, 1061, 0, "1061,2,63,0,0,0,0,0"},
      {"Adept", 1, 1061, 0, "1061,2,63,0,0,0,0,0,0,0"},
      {"Staubli_V2", 1, 1061, 0, "1061,2,63,0,0,0,0,0,0,0"},
      // After 998 comes 1: 1068 + 1 + 6 - 1000.
      {"Adept", 998, 1068, 6, "1068,1,75,0,0,0,0,0,0,6"},
      {"Toshiba", 997, 1068, 6, "1068,998,1072,0,0,0,0,6"},
      // Motoman robots still get lines of six values.
      {"Motoman", 1, 1062, 0, "1062,2,64,0,0,0,0,0,0,0"},
  };
  for (const Case& c : cases) {
    make_robot(c.make);
    robot_command_sequence = c.start_sequence;
    if (c.last) send_robot_command_with(c.command, c.last);
    else send_robot_command_plain(c.command);
    EXPECT_EQ(robot.line(), c.line) << c.make;
    EXPECT_STREQ(robot_in_flight, c.line);
    EXPECT_EQ(robot_link_free, 0);
  }
  // Values: sum = command + sequence - 1000 + values + last, in 32 bits.
  make_robot("Toshiba");
  robot_command_sequence = 1;
  const int values[6] = {5, -7, 2147483647, 1, 99, 99};
  send_robot_command(1063, values, 6001);
  EXPECT_EQ(robot.line(), "1063,2,-2147477584,5,-7,2147483647,1,6001");
}

TEST_F(SerialLink, PositionLinesByMake) {
  const sMatrix p = matrix_make_transform_from_coords("P", 100.005, -20.5, 0.009, 0, 0, 0);
  make_robot("Toshiba");
  send_robot_position(1069, p);
  // X, Y, Z truncated toward zero, the world RZ, then the extra 200.
  EXPECT_EQ(robot.line(), "1069,2,8221,10000,-2050,0,0,200");
  EXPECT_TRUE(traced("$$ Tosh Rot =0"));

  make_robot("Adept");
  set_robot("Safe_Hite:", "350");
  const sMatrix q = matrix_make_Euler_ZYZ_transform_from_coords("Q", 10, 20, 30, 40, 50, 60);
  send_robot_position(1077, q);
  const std::string line = robot.line();
  std::vector<std::string_view> f = split_words(line, ',');
  ASSERT_EQ(f.size(), 10u) << line;
  EXPECT_EQ(f[0], "1077");
  EXPECT_EQ(f[1], "3");
  EXPECT_EQ(f[3], "1000");
  EXPECT_EQ(f[4], "2000");
  EXPECT_EQ(f[5], "3000");
  EXPECT_EQ(f[9], "350");
  long sum = 1077 + 3 - 1000;
  for (size_t i = 3; i < f.size(); i++) sum += std::atol(std::string(f[i]).c_str());
  EXPECT_EQ(std::to_string(sum), f[2]);
  for (int i = 6; i < 9; i++) {
    const double angle = std::atol(std::string(f[i]).c_str()) / 100.0;
    EXPECT_NEAR(angle, 40 + 10 * (i - 6), 0.011) << line;
  }

  make_robot("Motoman");
  send_robot_position(1069, p);
  EXPECT_EQ(robot.line(200), "") << "no position line for a Motoman robot";
}

TEST_F(SerialLink, OfflineLinesAreTracedAndDropped) {
  set_setup(SETUP_FIELD_ONLINE, "Simulate");
  send_robot_command_plain(1061);
  EXPECT_EQ(robot.line(200), "");
  EXPECT_STREQ(robot_in_flight, "");
  EXPECT_EQ(robot_link_free, 1);
  EXPECT_TRUE(traced("Send Direct 1061,2,63,0,0,0,0,0,0,0"));
}

TEST_F(SerialLink, ConfirmationReadyAndModeReports) {
  for (int& v : robot_mode_values) v = 0;
  send_robot_command_plain(1061);
  ASSERT_EQ(robot.line(), "1061,2,63,0,0,0,0,0,0,0");
  feed("7 REC\r");
  EXPECT_STREQ(robot_in_flight, "");
  EXPECT_EQ(robot_link_free, 0);
  traces.clear();
  send_robot_command_plain(1061);
  robot.line();
  EXPECT_FALSE(traced("Confirmation Missing"));
  EXPECT_TRUE(traced("CANNOT SND"));

  // The ready rule comes before the comment rule; with no delay the link is
  // free at the end of the same pass.
  feed("* R start\r");
  EXPECT_EQ(robot_link_free, 1);

  feed("Mode 9 SET 4 77\r");
  feed("Mode 9 SET 10 5\r");
  EXPECT_EQ(robot_mode_values[4], 77);
  for (int i = 0; i < ROBOT_MODE_VALUES; i++) EXPECT_EQ(robot_mode_values[i], i == 4 ? 77 : 0) << i;
  feed("MIRROR 1061,2\r* a comment\r");
  EXPECT_EQ(find_robot_reply("MIRROR"), nullptr);
  EXPECT_EQ(find_robot_reply("*"), nullptr);
  EXPECT_EQ(find_robot_reply("Mode"), nullptr);
}

TEST_F(SerialLink, AReadyReportAgesForTheReadyDelay) {
  set_robot("Com_Ready_Delay:", "300");
  send_robot_command_plain(1061);
  robot.line();
  const double start = sys_time_ms();
  feed("R\r");
  EXPECT_EQ(robot_link_free, 0);
  ASSERT_TRUE(run_until([] { return robot_link_free == 1; }, 2000));
  EXPECT_GE(sys_time_ms() - start, 300);
}

TEST_F(SerialLink, ARefusedLineIsSentAgainAfterTheReadyDelay) {
  set_robot("Com_Ready_Delay:", "200");
  send_robot_command_plain(1061);
  ASSERT_EQ(robot.line(), "1061,2,63,0,0,0,0,0,0,0");
  const double start = sys_time_ms();
  feed("REC 2 ERR\r");
  EXPECT_GE(sys_time_ms() - start, 200);
  EXPECT_EQ(robot.line(), "1061,2,63,0,0,0,0,0,0,0");
  bool retry = false;
  for (const auto& [kind, text] : trace_kinds)
    retry |= kind == 1 && text == "RETRY 1061,2,63,0,0,0,0,0,0,0";
  EXPECT_TRUE(retry);
}

TEST_F(SerialLink, RepliesAreStoredFoundInSlotOrderAndRemovedByWordZero) {
  feed("HERE 100 200 300\r");
  robot_reply* here = find_robot_reply("HERE");
  ASSERT_NE(here, nullptr);
  EXPECT_STREQ(pars[1], "100");
  here->text[0] = 0;

  feed("OK 1 first\r9 OK second\r");
  robot_reply* first = find_robot_reply("OK");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->text, "OK 1 first");
  first->text[0] = 0;
  robot_reply* second = find_robot_reply("OK");
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->text, "9 OK second");

  feed("OK 1 again\r");
  remove_robot_replies("OK");
  EXPECT_TRUE(traced("GARBAGE REMOVED OK 1 again"));
  ASSERT_NE(find_robot_reply("OK"), nullptr) << "word 1 \"OK\" is not removed";
  remove_robot_replies(nullptr);
  EXPECT_EQ(find_robot_reply("OK"), nullptr);

  // A line ended by a line feed only is never complete.
  feed("VAL 3 OK\n");
  EXPECT_EQ(find_robot_reply("VAL"), nullptr);
  // The tail of an over-long line is dropped; the rest is kept.
  feed("\r");
  remove_robot_replies(nullptr);
  feed("LONG " + std::string(1000, 'x') + "\r");
  robot_reply* long_line = find_robot_reply("LONG");
  ASSERT_NE(long_line, nullptr);
  EXPECT_EQ(std::strlen(long_line->text), static_cast<size_t>(ROBOT_RECEIVE_MAX));
}

TEST_F(SerialLink, AFullReplyStoreDropsNewLines) {
  for (int i = 0; i < ROBOT_REPLY_SLOTS; i++) feed("KEEP " + std::to_string(i) + "\r");
  feed("LOST 1\r");
  EXPECT_EQ(find_robot_reply("LOST"), nullptr);
  robot_reply* k = find_robot_reply("KEEP");
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->text, "KEEP 0");
}

TEST_F(SerialLink, OpeningRegistersTheServiceTask) {
  set_setup(SETUP_FIELD_POLLING, "25");
  robot_replies[3].text[0] = 'x';
  robot_link_free = 0;
  open_robot_serial_link();
  EXPECT_EQ(robot_link_free, 1);
  EXPECT_EQ(robot_replies[3].text[0], 0);
  bool found = false;
  for (int i = 0; i < SYS_prance.capacity; i++) {
    const prs& e = SYS_prance.entries[i];
    if (std::strcmp(e.name, "Get rs232") != 0) continue;
    found = true;
    EXPECT_EQ(e.period, 25);
    EXPECT_EQ(e.fn, service_robot_serial_link);
  }
  EXPECT_TRUE(found);
}

namespace {

int lines_in(const std::string& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string l; std::getline(in, l);) n++;
  return n;
}

}  // namespace

TEST_F(SerialLink, ARefusedLineIsResentOnlyWhileTheRobotsResendsLast) {
  struct Case {
    const char* count;
    const char* ms;
    int copies;  // the line and its resends
  } cases[] = {{"3", "60000", 4}, {"", "", 4}, {"0", "60000", 1}, {"1000", "300", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("resends ") + c.count + " within " + c.ms);
    make_robot("Adept");
    set_resends(c.count, c.ms);
    reset_robot_serial_link();
    traces.clear();
    comm_states.clear();
    const std::string log = cell_folder + "/logs/log.txt";
    const int logged_before = lines_in(log);
    send_robot_command_with(1058, 0);
    const int sequence = robot_last_sequence();
    int copies = 0;
    const double start = sys_time_ms();
    for (std::string line = robot.line(); !line.empty(); line = robot.line(300)) {
      copies++;
      if (c.copies == 0) usleep(20000);  // the time limit: the robot refuses slowly
      feed("REC " + std::to_string(sequence) + " ERR\rR\r");
      ASSERT_LT(copies, 200) << "the resends never end";
    }
    if (c.copies > 0) EXPECT_EQ(copies, c.copies);
    else EXPECT_LT(sys_time_ms() - start, 1500) << copies << " copies";
    EXPECT_TRUE(robot_line_given_up(sequence));
    EXPECT_STREQ(robot_in_flight, "") << "nothing is kept for a resend";
    EXPECT_FALSE(comm_states.empty());
    if (!comm_states.empty()) {
      EXPECT_EQ(comm_states.back(), std::make_pair(0, 0)) << "link alarm";
    }
    int retry_lines = 0, burst_lines = 0;
    for (const std::string& t : traces) {
      retry_lines += t.rfind("RETRY", 0) == 0;
      burst_lines += t.rfind("Robot Refused Line Given Up", 0) == 0;
    }
    EXPECT_EQ(retry_lines, copies > 1 ? 1 : 0) << "one trace line for the burst's resends";
    EXPECT_EQ(burst_lines, 1);
    // The line, the first refusal, the first resend, the end of the burst
    // and the robot's last ready report: the event log does not grow with
    // the resends.
    EXPECT_LE(lines_in(log) - logged_before, 5);
  }
}

// The link writes every line at once, so the robot's refusal of a line can
// come after the next line went out: what it refused is given up, and the
// line now in flight is neither sent a second time nor touched.
TEST_F(SerialLink, ARefusalOfAnEarlierLineResendsNothingAndGivesThatLineUp) {
  send_robot_command_plain(1061);
  const int stop = robot_last_sequence();
  ASSERT_EQ(std::atoi(robot.line().c_str()), 1061);
  send_robot_command_plain(1062);
  const int mode = robot_last_sequence();
  const std::string mode_line = robot.line();
  ASSERT_EQ(std::atoi(mode_line.c_str()), 1062);
  feed("REC " + std::to_string(stop) + " ERR\r");
  EXPECT_EQ(robot.line(300), "") << "the line in flight went out a second time";
  EXPECT_TRUE(robot_line_given_up(stop));
  EXPECT_FALSE(robot_line_given_up(mode));
  EXPECT_EQ(robot_in_flight, mode_line);
  // The line in flight keeps its own resend.
  feed("REC " + std::to_string(mode) + " ERR\r");
  EXPECT_EQ(robot.line(), mode_line);
}

// The confirmation of the line before leaves the line in flight waiting for
// its own: when the robot then refuses it, it goes out again.
TEST_F(SerialLink, AConfirmationOfAnEarlierLineKeepsTheLineInFlightForItsResend) {
  send_robot_command_plain(1061);
  const int stop = robot_last_sequence();
  robot.line();
  send_robot_command_plain(1062);
  const int mode = robot_last_sequence();
  const std::string mode_line = robot.line();
  feed(std::to_string(stop) + " REC\r");
  EXPECT_TRUE(robot_line_confirmed(stop));
  EXPECT_FALSE(robot_line_confirmed(mode));
  EXPECT_EQ(robot_in_flight, mode_line);
  feed("REC " + std::to_string(mode) + " ERR\r");
  EXPECT_EQ(robot.line(), mode_line) << "the refused line was not sent again";
  feed(std::to_string(mode) + " REC\r");
  EXPECT_TRUE(robot_line_confirmed(mode));
  EXPECT_STREQ(robot_in_flight, "");
}

TEST_F(SerialLink, AGivenUpCommandIsNeverSentAgainAndItsLateReplyAnswersNothing) {
  // Given up before the robot confirmed it: its refusal sends nothing again.
  send_robot_command_plain(1062);
  const int first = robot_last_sequence();
  ASSERT_FALSE(robot.line().empty());
  // Not confirmed, yet the robot may have it: the stop goes out at once.
  forget_robot_command(first, "OK", true);
  EXPECT_EQ(std::atoi(robot.line().c_str()), 1061) << "the stop command";
  feed(std::to_string(robot_last_sequence()) + " REC\rR\r");
  feed("REC " + std::to_string(first) + " ERR\r");
  EXPECT_EQ(robot.line(300), "") << "a given-up command went out again";

  // Confirmed after it was given up: the stop went out already, and its
  // late reply, named by its sequence number, is traced and not stored.
  feed(std::to_string(first) + " REC\rR\r");
  EXPECT_TRUE(traced("Late Confirmation =" + std::to_string(first)));
  EXPECT_EQ(robot.line(300), "") << "one stop for the command";
  feed(std::to_string(first) + " OK MODE 1\r");
  EXPECT_TRUE(traced("Late Reply " + std::to_string(first) + " OK MODE 1"));
  EXPECT_EQ(find_robot_reply("OK"), nullptr);
  // A reply of the same name to another command is still a reply.
  feed("12 OK MODE 0\r");
  EXPECT_NE(find_robot_reply("OK"), nullptr);
  remove_robot_replies(nullptr);

  // Confirmed, then given up: the stop goes out with the give-up; a reply
  // without a sequence number ("CMOVED 1058 OK") is the one it owed.
  send_robot_command_with(1058, 0);
  const int eject = robot_last_sequence();
  ASSERT_EQ(std::atoi(robot.line().c_str()), 1058);
  feed(std::to_string(eject) + " REC\rR\r");
  EXPECT_TRUE(robot_line_confirmed(eject));
  forget_robot_command(eject, "CMOVED", true);
  EXPECT_EQ(std::atoi(robot.line().c_str()), 1061);
  feed("CMOVED 1058 OK\r");
  EXPECT_TRUE(traced("Late Reply CMOVED 1058 OK"));
  EXPECT_EQ(find_robot_reply("CMOVED"), nullptr);
  // Owed once: the next "CMOVED" answers whoever waits for it.
  feed("CMOVED 1058 OK\r");
  EXPECT_NE(find_robot_reply("CMOVED"), nullptr);
}

TEST_F(SerialLink, TheLinkKnowsWhenItsPortIsReallyOpenAndOpensItAgain) {
  robot_reopen_interval_ms = 100;
  EXPECT_TRUE(robot_serial_link_open());
  // The far end goes: the hang-up is seen, the link shows lost, and a line
  // written meanwhile is given up rather than kept for later.
  pair.cut();
  ASSERT_TRUE(run_until([] { return !robot_serial_link_open(); }, 2000));
  EXPECT_TRUE(traced("Robot Serial Link Lost Hung Up"));
  ASSERT_FALSE(comm_states.empty());
  EXPECT_EQ(comm_states.back(), std::make_pair(0, 0));
  send_robot_command_with(1058, 0);
  EXPECT_TRUE(robot_line_given_up(robot_last_sequence()));
  EXPECT_STREQ(robot_in_flight, "");
  EXPECT_EQ(count_traced("Robot Serial Link Lost Hung Up") +
                count_traced("Robot Serial Link Lost Port Not Open"),
            1)
      << "the loss is told once";
  // A device the system refuses leaves the record closed.
  serial_port_rec refused{TEST_PORT, 9600, 8, 1, 0, 0, &serial};
  com_device_set(TEST_PORT, "/tmp/no such robot line");
  EXPECT_NE(serial_port_open(&refused), 0);
  EXPECT_EQ(refused.open, 0);
  com_device_set(TEST_PORT, pair.a());
  // The pair made again under the same links: the link opens it by itself.
  ASSERT_TRUE(pair.remake());
  ASSERT_TRUE(run_until([] { return robot_serial_link_open(); }, 3000));
  EXPECT_TRUE(traced("Robot Serial Link Open"));
  PtyPeer again{pair.b()};
  send_robot_command_plain(1061);
  EXPECT_EQ(std::atoi(again.line().c_str()), 1061);
}

TEST_F(SerialLink, AResetForARobotWithoutAMessageLinkOpensNoPortAndMarksNothingLost) {
  // A Motoman talks over its driver: it has no serial line of its own.
  serial_port_close(&robot_serial_ports[0]);
  robot_serial_ports[0] = serial_port_rec{};
  make_robot("Motoman");
  str_set(robot_replies[5].text, "OLD REPLY", ROBOT_LINE_SIZE);
  robot_link_free = 0;
  traces.clear();
  comm_states.clear();
  const int losses = robot_link_losses();
  reset_robot_serial_link();
  EXPECT_EQ(robot_replies[5].text[0], 0) << "the reply store is emptied";
  EXPECT_EQ(robot_link_free, 1);
  EXPECT_FALSE(robot_serial_link_open());
  EXPECT_EQ(comm_states, (std::vector<std::pair<int, int>>{})) << "the robot's link was shown lost";
  EXPECT_EQ(robot_link_losses(), losses);
  EXPECT_FALSE(traced("Robot Serial Link Lost Port Not Open"));
  std::ifstream log(cell_folder + "/logs/log.txt");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(logged.find("Robot Serial Link Lost"), std::string::npos) << logged;
}

TEST_F(SerialLink, AResetStopsAMoveUnderWayAndForgetsNothingOfIt) {
  struct Case {
    const char* name;
    bool moving;
    bool answered;
  } cases[] = {{"a move under way", true, false},
               {"a move answered", true, true},
               {"a command that moves nothing", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traces.clear();
    send_robot_command_with(1058, 0);
    const int sent = robot_last_sequence();
    ASSERT_EQ(std::atoi(robot.line().c_str()), 1058);
    feed(std::to_string(sent) + " REC\rR\r");
    if (c.moving) note_robot_move(sent);
    if (c.answered) robot_command_answered(sent);
    const bool stops = c.moving && !c.answered;
    reset_robot_serial_link();
    const std::string line = robot.line(stops ? 2000 : 300);
    EXPECT_EQ(line.empty() ? 0 : std::atoi(line.c_str()), stops ? 1061 : 0) << line;
    if (!line.empty()) feed(std::to_string(robot_last_sequence()) + " REC\rR\r");
    // The reset forgot nothing: the command is still known, and its reply,
    // once it is given up, is a late one.
    EXPECT_TRUE(robot_line_confirmed(sent));
    forget_robot_command(sent, "CMOVED", false);
    feed("CMOVED 1058 OK\r");
    EXPECT_TRUE(traced("Late Reply CMOVED 1058 OK"));
    EXPECT_EQ(find_robot_reply("CMOVED"), nullptr);
  }
}

TEST_F(SerialLink, ALinkLostUnderAMoveOwesTheRobotAStopThatGoesBeforeAnyOtherLine) {
  struct Case {
    const char* name;
    bool reopened_by_a_line;  // else by the link's own retry
  } cases[] = {{"the link opens again by itself", false}, {"a line is sent first", true}};
  // The robot on the line: the fixture's, then one on each pair made again.
  std::unique_ptr<PtyPeer> peer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    robot_reopen_interval_ms = c.reopened_by_a_line ? 600000 : 100;
    send_robot_command_with(1069, 0);
    const int move = robot_last_sequence();
    ASSERT_EQ(std::atoi((peer ? *peer : robot).line().c_str()), 1069);
    note_robot_move(move);
    pair.cut();
    peer.reset();
    ASSERT_TRUE(run_until([] { return !robot_serial_link_open(); }, 2000));
    ASSERT_TRUE(pair.remake());
    peer = std::make_unique<PtyPeer>(pair.b());
    if (c.reopened_by_a_line) {
      send_robot_command_plain(1066);
    } else {
      ASSERT_TRUE(run_until([] { return robot_serial_link_open(); }, 3000));
    }
    EXPECT_EQ(std::atoi(peer->line().c_str()), 1061) << "the robot's first line";
    if (c.reopened_by_a_line) {
      EXPECT_EQ(std::atoi(peer->line().c_str()), 1066);
    }
    EXPECT_TRUE(traced("Owed Stop"));
    // Owed once.
    send_robot_command_plain(1066);
    EXPECT_EQ(std::atoi(peer->line().c_str()), 1066);
  }
}
