// A run of the tray cell through its real controls, robot 0 a Motoman on the
// simulated controller over UDP: the start-up connects the robot, the
// operator chooses a batch, initialises (the serial link reset, "STOP", one
// cycle record), sends the robot home while running and stops the run.
// Pictures of the page running and stopped go to build/screens.
#include <gtest/gtest.h>

#include <QImage>

#include "app/pick_place/pp_start.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/event_log.h"
#include "shared/variables.h"
#include "tests/pick_place/run/robot_cycle.h"
#include "tests/pick_place/run/tray_cell.h"

// The library's clock (its header's presence probe clashes with the robot
// link's, which the controller fixture brings in).
ONDARA_API double sys_time_ms();

namespace {

using namespace tray_test;

class TrayCycle : public RobotCycle {
 protected:
  static double variable(const char* name) {
    double value = -1;
    get_variable(name, 0, &value);
    return value;
  }
  static std::string event_log() { return app_setup_test::read_file(log_file_path(0)); }
};

TEST_F(TrayCycle, ChooseInitialiseHomeAndStopThroughTheControls) {
  ASSERT_TRUE(link.start());
  Tray_Cell cell;
  cell.online = "On";
  cell.robot_address = link.address;
  start_tray_cell(cell);
  ASSERT_EQ(screens[now_tab(0)], &tray_screen);
  EXPECT_NE(robot_driver_table.connect_ethernet, nullptr) << "robot 0's driver is installed";
  EXPECT_EQ(robot_connected[0], 1) << "the start-up connected the robot";

  choose_batch("Order_Brackets");
  ASSERT_TRUE(tray_rows_shown());
  ASSERT_TRUE(run_until([] { return tray_button(0)->widget()->isVisible(); }));
  EXPECT_EQ(tray_look(0).caption, "INI");

  // A reply waiting from before and a busy link: the initialisation resets it.
  str_set(robot_replies[5].text, "OLD REPLY", ROBOT_LINE_SIZE);
  robot_link_free = 0;
  const int records = num_in_buffer(&pp_cycle_ring);
  const double before = sys_time_ms();
  press_tray(0);
  const double after = sys_time_ms();
  EXPECT_EQ(robot_replies[5].text[0], 0);
  EXPECT_EQ(robot_link_free, 1);
  // A Motoman has no serial message link: resetting it marks nothing lost.
  EXPECT_EQ(robot_comm_state[0], 1);
  EXPECT_EQ(variable("Communication_Robot"), 1);
  EXPECT_EQ(variable("Robot_Com_Alarm"), 0) << "the robot's link alarm was raised";
  EXPECT_EQ(event_log().find("Robot Serial Link Lost"), std::string::npos) << event_log();
  EXPECT_EQ(tray_start_mode[0], 1);
  EXPECT_EQ(tray_look(0).caption, "STOP");
  EXPECT_EQ(tray_look(0).colour, clYellow);
  for (int k = 1; k < TRAY_BUTTONS; k++) {
    EXPECT_EQ(tray_look(k).colour, clInactiveBorder) << k;
    EXPECT_EQ(tray_look(k).cursor, crNo) << k;
  }
  ASSERT_EQ(num_in_buffer(&pp_cycle_ring), records + 1);
  const auto* record = static_cast<const sPP_Cycle_Record*>(position_in_buffer(&pp_cycle_ring, records));
  EXPECT_EQ(record->event_code, 16);
  EXPECT_GE(record->time_ms, before);
  EXPECT_LE(record->time_ms, after);
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(front->widget(), "tray_front_running"))).isNull());

  // Looking inactive, "Home:" still acts.
  press_tray(1);
  expect_sent_home();
  EXPECT_EQ(tray_start_mode[0], 1);

  press_tray(0);
  EXPECT_EQ(tray_start_mode[0], 2);
  EXPECT_EQ(tray_look(0).caption, "RUN");
  for (int k = 0; k < TRAY_BUTTONS; k++) {
    EXPECT_EQ(tray_look(k).colour, clBlue) << k;
    EXPECT_EQ(tray_look(k).cursor, crDefault) << k;
  }
  EXPECT_EQ(num_in_buffer(&pp_cycle_ring), records + 1) << "Home and Stop append no record";
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(front->widget(), "tray_front_stopped"))).isNull());
}

}  // namespace
