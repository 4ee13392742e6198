// What the runs of both pick-and-place cells with a serial robot share:
// robot 0 an "Adept" on the simulated serial robot over a socat pair, the
// main timer stopped and the program clock held still once the cell has
// started, so that a test drives the ticks and moves the clock (the robot's
// 20 s stop time passes without waiting); the tests wait only for the
// robot's bytes.
#pragma once

#include "app/robot/robot_sequences.h"
#include "tests/pick_place/run/generic_cell.h"
#include "tests/robot_serial/serial_fixture.h"

namespace serial_cycle_test {

using serial_test::SimulatedRobot;

constexpr int ROBOT_PORT = 44;

// The fields of a command line as numbers.
inline std::vector<long> fields(const std::string& line) {
  std::vector<long> out;
  for (std::string_view w : split_words(line, ',')) out.push_back(std::atol(std::string(w).c_str()));
  return out;
}

// A cell of either kind whose robot 0 is an "Adept" on the robot's line.
template <typename Cell>
Cell serial_adept_cell(const char* online) {
  Cell cell;
  cell.online = online;
  cell.robot_type = "Adept";
  cell.serial_port = ROBOT_PORT;
  return cell;
}

class SerialRobotCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair.ready());
    com_device_set(ROBOT_PORT, pair.a());
    // The lines of this test are numbered from the start, as after a start
    // of the program.
    robot_command_sequence = 1;
    // No robot machine of an earlier test runs on in this one.
    for (sRobot_Machine* m : {static_cast<sRobot_Machine*>(&reset_com_machine),
                              static_cast<sRobot_Machine*>(&move_machine),
                              static_cast<sRobot_Machine*>(&alarm_mode_machine)})
      m->dog.active = 0;
    // Nor does a horn an earlier test's robot never got.
    robot_horn_unsent = false;
  }
  void TearDown() override {
    stopwatch(1);
    serial_port_close(&robot_serial_ports[0]);
    com_device_set(ROBOT_PORT, nullptr);
  }
  // Called once the cell has started.
  static void take_the_clock() {
    front->Timer1->Enabled = false;
    serial_test::freeze_clock();
  }
  static void advance(int ms) { serial_test::advance_clock(ms); }
  // One main-loop pass: the link's task, the watchdogs, the window events.
  static void tick() {
    serial_test::serial_tick();
    QCoreApplication::processEvents();
  }
  static bool settle(const std::function<bool()>& done) {
    for (int i = 0; i < 300; i++) {
      tick();
      if (done()) return true;
      if (robot_serial_ports[0].port) robot_serial_ports[0].port->WaitForData(20);
    }
    return false;
  }
  // The link reset that a press started, confirmed by the robot: its stop
  // time passes, and the next tick lets its starter see the end.
  static void reset_confirmed() {
    tick();
    ASSERT_TRUE(settle([] { return robot_link_free == 1; }));
    advance(20100);
    tick();
    ASSERT_EQ(reset_com_machine.dog.active, 0);
    EXPECT_EQ(reset_com_machine.dog.error, 0);
    tick();
  }
  // The same when the set-up is not online: nothing to confirm.
  static void reset_offline() {
    tick();
    advance(20100);
    tick();
    EXPECT_EQ(reset_com_machine.dog.active, 0);
    EXPECT_EQ(reset_com_machine.dog.error, 0) << "the reset counts as succeeded";
    tick();
  }
  // The robot never confirms: the reset fails 2 s after the stop time.
  static void reset_unanswered() {
    serial_test::run_out_unanswered_reset(tick);
    ASSERT_EQ(reset_com_machine.dog.error, -1);
    tick();
  }
  static bool robot_got(const SimulatedRobot& robot, int command) {
    const std::vector<std::string> lines = robot.lines();
    return !lines.empty() && fields(lines.back())[0] == command;
  }
  // "Home:" went out as the 1069 position line and the robot answered "OK".
  static void expect_moved_home(const SimulatedRobot& robot) {
    ASSERT_TRUE(settle([] { return move_machine.dog.active == 0; }));
    EXPECT_EQ(move_machine.dog.error, 0) << "the robot answered the move with \"OK\"";
    ASSERT_TRUE(robot_got(robot, 1069));
    EXPECT_EQ(fields(robot.lines().back()).size(), 10u) << "X, Y, Z, three angles and the height";
  }
  // "Rgo:" after its link reset: 1060 with mode 3, value 0 and the count 2.
  static void expect_alarm_mode_3(const SimulatedRobot& robot) {
    reset_confirmed();
    ASSERT_TRUE(settle([&] { return robot_got(robot, 1060); }));
    const std::vector<long> modes = fields(robot.lines().back());
    ASSERT_EQ(modes.size(), 10u);
    EXPECT_EQ(modes[3], 3);
    EXPECT_EQ(modes[4], 0);
    EXPECT_EQ(modes[9], 2);
  }
  // The Dogs page's row of the watchdog, redrawn on a tick while it is shown.
  static std::pair<std::string, std::string> dogs_row(const sDog* dog) {
    Win_Ongo->Pages->ActivePageIndex = 1;
    tick();
    for (int i = 0; i < MAX_DOGS; i++)
      if (active_dogs[i] == dog)
        return {String(Win_Ongo->dgList->Cells[1][i]).utf8(), String(Win_Ongo->dgList->Cells[4][i]).utf8()};
    return {};
  }
  // Nothing reached the robot.
  static void expect_nothing_sent(const SimulatedRobot& robot) {
    EXPECT_FALSE(robot_serial_ports[0].port && robot_serial_ports[0].port->WaitForData(100));
    EXPECT_EQ(robot.lines(), std::vector<std::string>{});
  }
  SerialPair pair;
};

}  // namespace serial_cycle_test
