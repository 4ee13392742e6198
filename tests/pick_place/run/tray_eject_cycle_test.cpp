// Runs of the tray cell through its real controls with robot 0 an "Adept"
// on the simulated serial robot: choose a batch, INI, "Home:" (the 1069
// position line and the robot's "OK"), "Eject:" (the link reset's 1061 and
// the robot's ready report, then the eject 1058 and the robot's "OK": the
// run goes on), "Rgo:" (1060 with mode 3, value 0 and the count 2) and
// Stop. A "NOK" reply stops the run and shows why; a cell that simulates
// sends nothing and its eject succeeds.
#include "app/pick_place/xtray_dog.h"
#include "tests/pick_place/run/serial_robot_cycle.h"
#include "tests/pick_place/run/tray_cell.h"

namespace {

using namespace tray_test;
using namespace serial_cycle_test;

class TrayEject : public SerialRobotCycle {
 protected:
  static void start(const char* online) {
    Tray_Cell cell;
    cell.online = online;
    cell.robot_type = "Adept";
    cell.serial_port = ROBOT_PORT;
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

}  // namespace
