// What the runs of both pick-and-place cells through their real controls
// share: robot 0 a Motoman on the simulated controller over UDP, its link
// closed after each run, and the check that "Home:" sent it home.
#pragma once

#include <gtest/gtest.h>

#include "app/pick_place/generic_run.h"
#include "app/robot/item_locations.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_link_setup.h"
#include "app/store/store_groups.h"
#include "tests/robot_link/link_fixture.h"

class RobotCycle : public ::testing::Test {
 protected:
  void TearDown() override {
    pp_continue_allowed = 0;
    robot_close_all(&robot_driver_table);
    robot_driver_table = sPass_To_Dll{};
    robot_connected[0] = 0;
  }
  link_test::Link link{link_test::Transport::udp};
};

// The controller holds the taught "Home" in P006 and the move request 69 in
// D006.
inline void expect_sent_home() {
  const sMatrix home = get_item_robot_pos(GRP_LOCATIONS, "Home", "Location:");
  ASSERT_TRUE(home.valid);
  sMatrix held{};
  ASSERT_EQ(robot_read_p(&robot_driver_table, 0, 6, &held), 0);
  for (int axis = 0; axis < 3; axis++) EXPECT_NEAR(held.elements[axis][3], home.elements[axis][3], 1e-3) << axis;
  int move = 0;
  ASSERT_EQ(robot_read_d(&robot_driver_table, 0, 6, &move), 0);
  EXPECT_EQ(move, 69);
}
