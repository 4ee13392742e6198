// A run of the generic cell through its real controls, robot 0 a Motoman
// on the simulated controller over UDP: the start-up connects the robot,
// the operator chooses a job (and a name no container bears), initialises,
// sends the robot home while running, presses "Rgo:", stops, presses
// "Start:" again, and continues where a continue is allowed. Pictures of the
// page with no job, running and stopped go to build/screens.
#include <gtest/gtest.h>

#include <QImage>

#include "app/pick_place/pp_start.h"
#include "shared/watchdog.h"
#include "tests/pick_place/run/generic_cell.h"
#include "tests/pick_place/run/robot_cycle.h"

// The library's clock (its header's presence probe clashes with the robot
// link's, which the controller fixture brings in).
ONDARA_API double sys_time_ms();

namespace {

using namespace generic_test;

const sPP_Cycle_Record* newest_record() {
  const int n = num_in_buffer(&pp_cycle_ring);
  return n > 0 ? static_cast<const sPP_Cycle_Record*>(position_in_buffer(&pp_cycle_ring, n - 1)) : nullptr;
}

bool watchdog_active(const char* name) {
  for (sDog* d : active_dogs)
    if (d && d->active && std::string(d->name) == name) return true;
  return false;
}

void expect_all_available() {
  for (int k = 0; k < GENERIC_BUTTONS; k++) {
    EXPECT_EQ(look(k).cursor, crDefault) << k;
    EXPECT_EQ(look(k).colour, clBlue) << k;
  }
}

std::string grab(const char* name) {
  run_for(50);
  return save_grab(front->widget(), name);
}

class GenericCycle : public RobotCycle {};

TEST_F(GenericCycle, ChooseInitialiseHomeStopAndContinueThroughTheControls) {
  ASSERT_TRUE(link.start());
  Generic_Cell cell;
  cell.online = "On";
  cell.robot_address = link.address;
  start_generic_cell(cell);
  ASSERT_EQ(screens[now_tab(0)], &RunTab);
  EXPECT_NE(robot_driver_table.connect_ethernet, nullptr) << "robot 0's driver is installed";
  EXPECT_EQ(robot_connected[0], 1) << "the start-up connected the robot";
  EXPECT_FALSE(QImage(QString::fromStdString(grab("generic_run_no_job"))).isNull());

  clear_traces();
  choose_job("Crate");
  EXPECT_TRUE(rows_shown());
  EXPECT_EQ(generic_status, 3);
  EXPECT_EQ(look(0).caption, "INI");
  EXPECT_EQ(look(0).colour, clBlue);
  EXPECT_STREQ(pp_job_item.Name, "Crate");

  choose_job("Nobody");
  EXPECT_FALSE(rows_shown());
  EXPECT_EQ(generic_status, 3);
  EXPECT_STREQ(pp_job_item.Name, "Crate");
  choose_job("Crate");
  ASSERT_TRUE(rows_shown());
  ASSERT_TRUE(run_until([] { return button(0)->widget()->isVisible(); }));

  const int records = num_in_buffer(&pp_cycle_ring);
  const double before = sys_time_ms();
  press(0);
  const double after = sys_time_ms();
  EXPECT_EQ(generic_status, 1);
  EXPECT_EQ(look(0).caption, "STOP");
  EXPECT_EQ(look(0).colour, clYellow);
  for (int k = 1; k < GENERIC_BUTTONS; k++) {
    EXPECT_EQ(look(k).colour, clInactiveBorder) << k;
    EXPECT_EQ(look(k).cursor, crNo) << k;
  }
  ASSERT_EQ(num_in_buffer(&pp_cycle_ring), records + 1);
  EXPECT_EQ(newest_record()->event_code, 16);
  EXPECT_GE(newest_record()->time_ms, before);
  EXPECT_LE(newest_record()->time_ms, after);
  EXPECT_STREQ(generic_run_stamp.param_slots[3].value, "Crate");
  EXPECT_STREQ(generic_run_stamp.param_slots[4].value, "Crate") << "the job's title";
  EXPECT_FALSE(QImage(QString::fromStdString(grab("generic_run_running"))).isNull());

  // Marked not available, "Home:" still acts.
  press(1);
  expect_sent_home();

  // A Motoman takes no alarm mode.
  press(3);
  EXPECT_FALSE(watchdog_active("AL_MODE"));
  EXPECT_EQ(generic_status, 1);

  press(0);
  EXPECT_EQ(generic_status, 2);
  EXPECT_EQ(look(0).caption, "RUN");
  expect_all_available();
  EXPECT_STRNE(generic_run_stamp.param_slots[2].value, "");
  EXPECT_STREQ(generic_run_stamp.param_slots[5].value, "0");
  EXPECT_FALSE(QImage(QString::fromStdString(grab("generic_run_stopped"))).isNull());

  clear_traces();
  press(0);
  EXPECT_EQ(pressed_traces(), (std::vector<std::string>{"I + ETC Pressed ", "Cont Pressed "}));
  EXPECT_EQ(generic_status, 2);
  EXPECT_EQ(num_in_buffer(&pp_cycle_ring), records + 1);

  pp_continue_allowed = 1;
  press(0);
  EXPECT_EQ(generic_status, 1);
  EXPECT_EQ(look(0).caption, "STOP");
  EXPECT_EQ(look(2).cursor, crNo);
  ASSERT_EQ(num_in_buffer(&pp_cycle_ring), records + 2);
  EXPECT_EQ(newest_record()->event_code, 16);
}

}  // namespace
