// Runs of the generic cell through its real controls with robot 0 an
// "Adept" on the simulated serial robot: the start-up opens the robot's
// message link; choose, INI, "Home:" (the 1069 position line and the
// robot's "OK"), "Eject:" (the link reset's 1061 and the robot's ready
// report, then the stop mark), "Rgo:" (1060 with mode 3, value 0 and the
// count 2) and Stop. A reset the robot never confirms stops the run; a cell
// that simulates sends nothing.
#include "app/pick_place/xgeneric_dog.h"
#include "app/shell/message_line.h"
#include "app/shell/start_steps.h"
#include "tests/pick_place/run/serial_robot_cycle.h"

namespace {

using namespace generic_test;
using namespace serial_cycle_test;

class GenericEject : public SerialRobotCycle {
 protected:
  static void start(const char* online) {
    start_generic_cell(serial_adept_cell<Generic_Cell>(online));
    take_the_clock();
    choose_job("Crate");
    press(0);
    ASSERT_EQ(generic_status, 1);
  }
};

void expect_all_available() {
  for (int k = 0; k < GENERIC_BUTTONS; k++) {
    EXPECT_EQ(look(k).cursor, crDefault) << k;
    EXPECT_EQ(look(k).colour, clBlue) << k;
  }
}

TEST_F(GenericEject, ChooseInitialiseHomeEjectRgoAndStopWithASerialRobot) {
  SimulatedRobot robot(pair.b(), "Adept");
  start("On");
  ASSERT_EQ(robot_serial_ports[0].open, 1) << "the start-up opened the robot's message link";
  EXPECT_EQ(robot_serial_ports[0].port_number, ROBOT_PORT);
  EXPECT_TRUE(std::any_of(start_steps_passed, start_steps_passed + num_start_steps_passed,
                          [](const char* step) { return std::string(step) == "rs_init"; }));
  EXPECT_EQ(robot_connected[0], 0) << "not connected over the host-control driver";

  press(1);
  expect_moved_home(robot);

  press(2);
  reset_confirmed();
  EXPECT_EQ(robot.lines().back(), "1061,3,64,0,0,0,0,0,0,0");
  EXPECT_EQ(xgeneric_dog.dog.stop, 1);
  EXPECT_EQ(xgeneric_dog.dog.active, 1);
  EXPECT_EQ(xgeneric_dog.dog.error, 0);
  EXPECT_EQ(generic_status, 1) << "the run goes on";

  press(3);
  expect_alarm_mode_3(robot);

  press(0);
  EXPECT_EQ(generic_status, 2);
  EXPECT_EQ(look(0).caption, "RUN");
  expect_all_available();
}

// The horn on the robot's I/O (alarm mode 2, the 1060 line with the pair 2, 1)
// follows the alarms once the robot answers again, whatever the alarm count
// does meanwhile.
TEST_F(GenericEject, AnAlarmRaisedWhileTheRobotIsSilentSoundsTheHornOnceItAnswers) {
  // The robot's first two ready reports are lost: the link resets of the
  // horn's first sends fail.
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "ready:2"});
  Generic_Cell cell = serial_adept_cell<Generic_Cell>("On");
  cell.horn_mode = "Horn Via Robot IO";
  start_generic_cell(cell);
  take_the_clock();
  // The shell's once-a-second task, the robot's link and the watchdogs on
  // the program clock.
  auto run_seconds = [](int seconds) {
    for (int ms = 0; ms < seconds * 1000; ms += 200) {
      if (ms % 1000 == 0) dog_msg_task();
      tick();
      if (robot_serial_ports[0].port) robot_serial_ports[0].port->WaitForData(5);
      advance(200);
    }
  };
  auto horn_lines = [&] {
    std::vector<std::vector<long>> out;
    for (const std::string& l : robot.lines_of(1060)) {
      const std::vector<long> f = fields(l);
      if (f.size() == 10 && f[3] == 2) out.push_back(f);
    }
    return out;
  };
  ASSERT_EQ(set_variable("Door_Alarm", 0, 1), 0);
  run_seconds(120);
  std::vector<std::vector<long>> horn = horn_lines();
  ASSERT_FALSE(horn.empty()) << "the horn never reached the robot";
  EXPECT_EQ(horn.back()[4], 1) << "the horn sounds while the door alarm stands";
  EXPECT_TRUE(front->pan_alarms->Visible);

  // Once the robot has it, nothing more goes out while nothing changes.
  const size_t lines = robot.lines().size();
  run_seconds(60);
  EXPECT_EQ(robot.lines().size(), lines);
}

TEST_F(GenericEject, AResetTheRobotNeverConfirmsStopsTheRun) {
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "all"});
  start("On");
  press(2);
  reset_unanswered();
  EXPECT_EQ(xgeneric_dog.dog.error, 1);
  EXPECT_EQ(xgeneric_dog.dog.active, 0);
  EXPECT_EQ(generic_status, 2);
  EXPECT_EQ(look(0).caption, "RUN");
  expect_all_available();
  EXPECT_EQ(dogs_row(&xgeneric_dog.dog), std::make_pair(std::string("XGENERIC X"), std::string("ERR ")));
}

TEST_F(GenericEject, ACellThatSimulatesSendsNothingAndTheResetSucceeds) {
  SimulatedRobot robot(pair.b(), "Adept");
  start("Simulate");
  press(2);
  reset_offline();
  EXPECT_EQ(xgeneric_dog.dog.stop, 1);
  press(3);
  tick();
  EXPECT_EQ(alarm_mode_machine.dog.active, 0) << "no alarm mode without the link online";
  expect_nothing_sent(robot);
  EXPECT_EQ(generic_status, 1);
}

}  // namespace
