// The copies of the set-up and of the application's robots that the robot
// operations read. The set-up item `Plint_Setup` belongs to the store; the
// robot items belong to the cell set-up, which fills them at start-up; until
// that is built they are defined here (robot_cell_items.cpp) and move with
// their owner then.
#pragma once

#include "app/shell/service_hooks.h"  // SETUP_FIELD_ONLINE
#include "app/store/store_groups.h"
#include "robot_link/pass_to_dll.h"
#include "shared/store_item.h"

// The robot items of the current application, 0 to num_robot_items - 1.
// Fields read: 1 "Simulate:", 3 "Controller:".
extern sUser robot_items[MAX_ROBOTS];
extern int num_robot_items;

constexpr int ROBOT_FIELD_SIMULATE = 1;
constexpr int ROBOT_FIELD_CONTROLLER = 3;
