// The copies of the set-up and of the application's robots that the robot
// operations read. The set-up item belongs to the store and the robot items
// to the cell set-up, which fill them at start-up; until those are built the
// records are defined here (robot_cell_items.cpp), and move with their
// owners then.
#pragma once

#include "robot_link/pass_to_dll.h"
#include "shared/store_item.h"

// The current set-up item. Field 5 "Online:": "Off", "On" or "Simulate".
extern sUser Plint_Setup;

// The robot items of the current application, 0 to num_robot_items - 1.
// Fields read: 1 "Simulate:", 3 "Controller:".
extern sUser robot_items[MAX_ROBOTS];
extern int num_robot_items;

constexpr int SETUP_FIELD_ONLINE = 5;
constexpr int ROBOT_FIELD_SIMULATE = 1;
constexpr int ROBOT_FIELD_CONTROLLER = 3;
