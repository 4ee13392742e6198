// Runs of the tray cell through its real controls with robot 0 an "Adept"
// on the simulated serial robot: choose a batch, INI, "Home:" (the 1069
// position line and the robot's "OK"), "Eject:" (the link reset's 1061 and
// the robot's ready report, then the eject 1058 and the robot's "OK": the
// run goes on), "Rgo:" (1060 with mode 3, value 0 and the count 2) and
// Stop. A "NOK" reply stops the run and shows why; a cell that simulates
// sends nothing and its eject succeeds. Under faults: a robot that refuses
// the eject, one that answers after the limit, and a serial line pulled and
// put back under the running cell.
#include <memory>

#include "app/pick_place/xtray_dog.h"
#include "app/shell/event_log.h"
#include "shared/variables.h"
#include "tests/pick_place/run/serial_robot_cycle.h"
#include "tests/pick_place/run/tray_cell.h"

namespace {

using namespace tray_test;
using namespace serial_cycle_test;

class TrayEject : public SerialRobotCycle {
 protected:
  static void start(const char* online,
                    std::vector<std::pair<std::string, std::string>> robot_fields = {}) {
    Tray_Cell cell = serial_adept_cell<Tray_Cell>(online);
    cell.robot_fields = std::move(robot_fields);
    start_tray_cell(cell);
    take_the_clock();
    choose_batch("Order_Brackets");
    press_tray(0);
    ASSERT_EQ(tray_start_mode[0], 1);
  }
};

void expect_all_available() {
  for (int k = 0; k < TRAY_BUTTONS; k++) {
    EXPECT_EQ(tray_look(k).colour, clBlue) << k;
    EXPECT_EQ(tray_look(k).cursor, crDefault) << k;
  }
}

TEST_F(TrayEject, ChooseInitialiseHomeEjectRgoAndStopWithASerialRobot) {
  SimulatedRobot robot(pair.b(), "Adept");
  start("On");

  press_tray(1);
  expect_moved_home(robot);

  press_tray(2);
  reset_confirmed();
  ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
  std::vector<long> commands;
  for (const std::string& line : robot.lines()) commands.push_back(fields(line)[0]);
  EXPECT_EQ(commands, (std::vector<long>{1069, 1061, 1058})) << "home, the link reset, the eject";
  EXPECT_EQ(xtray_dog.dog.error, 0);
  EXPECT_EQ(tray_start_mode[0], 1) << "the run goes on";
  EXPECT_EQ(tray_look(0).caption, "STOP");

  press_tray(3);
  expect_alarm_mode_3(robot);

  press_tray(0);
  EXPECT_EQ(tray_start_mode[0], 2);
  EXPECT_EQ(tray_look(0).caption, "RUN");
  expect_all_available();
}

TEST_F(TrayEject, ANokReplyStopsTheRunAndShowsTheRobotsWords) {
  SimulatedRobot robot(pair.b(), "Adept", {"--eject-reply", "CMOVED 1058 NOK E17 Tray_Jam"});
  start("On");
  press_tray(2);
  reset_confirmed();
  ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
  EXPECT_EQ(xtray_dog.dog.error, 1);
  EXPECT_EQ(tray_start_mode[0], 2);
  EXPECT_EQ(tray_look(0).caption, "RUN");
  expect_all_available();
  EXPECT_EQ(front->msg1->Caption.get().utf8(), "Eject Failed E17 Tray_Jam");
  EXPECT_EQ(dogs_row(&xtray_dog.dog), std::make_pair(std::string("XTRAY X"), std::string("ERR ")));
}

TEST_F(TrayEject, ACellThatSimulatesSendsNothingAndTheEjectSucceeds) {
  SimulatedRobot robot(pair.b(), "Adept");
  start("Simulate");
  press_tray(2);
  reset_offline();
  EXPECT_EQ(xtray_dog.dog.active, 0);
  EXPECT_EQ(xtray_dog.dog.error, 0);
  EXPECT_EQ(tray_start_mode[0], 1);
  expect_nothing_sent(robot);
}

int log_lines() {
  std::ifstream in(log_file_path(0));
  int n = 0;
  for (std::string l; std::getline(in, l);) n++;
  return n;
}

double robot_link_shown() {
  double link = -1;
  get_variable("Communication_Robot", 0, &link);
  return link;
}

bool traced_line(const std::string& line) {
  for (const std::string& t : trace_texts())
    if (t == line) return true;
  return false;
}

bool has_line(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// The robot finished a tray change ("EJECT <seq>"; a stopped one is
// "EJECT STOPPED <seq>").
bool ejected(const SimulatedRobot& robot) {
  for (const std::string& l : robot.moves())
    if (l.rfind("EJECT ", 0) == 0 && l.find("STOPPED") == std::string::npos) return true;
  return false;
}

TEST_F(TrayEject, ARefusedEjectIsGivenUpAndTheRobotNeverEjectsAfterTheFailure) {
  // The robot refuses four copies of the eject; a fifth would be carried
  // out. The robot's set-up allows three resends.
  SimulatedRobot robot(pair.b(), "Adept", {"--refuse-command", "1058:4"});
  start("On", {{"Com_Resends:", "3"}});
  const int logged = log_lines();
  press_tray(2);
  reset_confirmed();
  ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
  EXPECT_EQ(xtray_dog.dog.error, 1);
  EXPECT_EQ(front->msg1->Caption.get().utf8(), "Eject Failed Robot Refused The Command");
  EXPECT_EQ(tray_start_mode[0], 2) << "the run stopped";
  EXPECT_EQ(robot_link_shown(), 0) << "the robot's link shows the alarm";
  // A minute of the cell afterwards: no copy of the eject reaches the robot.
  for (int i = 0; i < 20; i++) {
    advance(3000);
    tick();
    if (robot_serial_ports[0].port) robot_serial_ports[0].port->WaitForData(10);
  }
  EXPECT_EQ(robot.lines_of(1058).size(), 4u) << "the eject and its three resends";
  EXPECT_EQ(robot.moves(), std::vector<std::string>{}) << "the robot ejected after the failure";
  EXPECT_LE(log_lines() - logged, 16) << "the logs grew with the refusals";
}

TEST_F(TrayEject, ARobotAnsweringAfterTheMoveLimitIsStoppedAndItsLateReplyAnswersNothing) {
  struct Case {
    bool ignores_stop;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ignores_stop ? "the robot goes on" : "the robot stops");
    std::vector<std::string> args = {"--eject-delay", "1500"};
    if (c.ignores_stop) args.push_back("--eject-ignores-stop");
    SimulatedRobot robot(pair.b(), "Adept", args);
    start("On", {{"Reply_Limit_ms:", "500"}, {"Move_Limit_ms:", "1000"}});
    press_tray(2);
    reset_confirmed();
    ASSERT_TRUE(settle([] { return robot_line_confirmed(xtray_dog.sent_sequence); }));
    advance(900);
    tick();
    EXPECT_EQ(xtray_dog.dog.active, 1) << "a confirmed eject is bounded by the move limit";
    advance(200);
    tick();
    EXPECT_EQ(xtray_dog.dog.error, 1);
    EXPECT_EQ(front->msg1->Caption.get().utf8(), "Eject Failed No Answer From Robot");
    // The stop goes out; the robot's late answer comes in real time.
    ASSERT_TRUE(settle([&] { return robot.lines_of(1061).size() == 2; }));
    // The clock stands still; the robot's delay passes in real time.
    for (int i = 0; i < 200; i++) {
      tick();
      usleep(10000);
    }
    EXPECT_EQ(robot.lines_of(1058).size(), 1u);
    if (c.ignores_stop) {
      EXPECT_TRUE(ejected(robot));
      EXPECT_TRUE(traced_line("Late Reply CMOVED 1058 OK"));
      EXPECT_EQ(find_robot_reply("CMOVED"), nullptr) << "the late reply answers nothing";
    } else {
      EXPECT_FALSE(ejected(robot)) << "the robot ejected after the failure";
      EXPECT_TRUE(has_line(robot.moves(), "EJECT STOPPED"));
    }
    stopwatch(1);
  }
}

TEST_F(TrayEject, ASerialLinePulledAndPutBackOpensAgainAndTheNextEjectSucceeds) {
  auto robot = std::make_unique<SimulatedRobot>(pair.b(), "Adept");
  start("On");
  press_tray(2);
  reset_confirmed();
  ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
  ASSERT_EQ(xtray_dog.dog.error, 0);
  EXPECT_EQ(robot_link_shown(), 1);

  // The pair is removed: the link sees the hang-up and shows it.
  pair.cut();
  robot.reset();
  ASSERT_TRUE(settle([] { return !robot_serial_link_open(); }));
  EXPECT_EQ(robot_link_shown(), 0);
  // A reset on the dead link fails, and with it the eject.
  press_tray(2);
  tick();
  advance(20100);
  tick();
  tick();
  EXPECT_EQ(reset_com_machine.dog.error, -1);
  EXPECT_EQ(xtray_dog.dog.error, 1);

  // The pair is made again under the same names: the link opens it by
  // itself, and the next eject goes through without a restart.
  ASSERT_TRUE(pair.remake());
  robot = std::make_unique<SimulatedRobot>(pair.b(), "Adept");
  advance(robot_reopen_interval_ms + 100);
  ASSERT_TRUE(settle([] { return robot_serial_link_open(); }));
  choose_batch("Order_Brackets");
  press_tray(2);
  reset_confirmed();
  ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
  EXPECT_EQ(xtray_dog.dog.error, 0);
  std::vector<long> commands;
  for (const std::string& line : robot->lines()) commands.push_back(fields(line)[0]);
  EXPECT_EQ(commands, (std::vector<long>{1061, 1058}));
  EXPECT_EQ(robot->moves().size(), 1u);
  EXPECT_EQ(robot_link_shown(), 1);
}

}  // namespace
