// The copies of the set-up and of the application's robots that the robot
// operations read. The set-up item `Plint_Setup` belongs to the store; the
// robot items belong to the cell set-up, which defines them and fills them
// at start-up (app/cell/app_setup.cpp).
#pragma once

#include "app/plant_io/io_polling.h"   // find_item_by_name
#include "app/plant_io/serial_port.h"  // robot_serial_items
#include "app/shell/service_hooks.h"  // SETUP_FIELD_ONLINE
#include "app/store/store_groups.h"
#include "robot_link/pass_to_dll.h"
#include "shared/store_item.h"

// The robot items of the current application, 0 to num_robot_items - 1.
// Fields read: 1 "Simulate:", 3 "Controller:", 4 "Com_Type:",
// 10 "Delay_Comm:", 16 "Ethernet_IP:"; "Ethernet_Mode:" and "rob_Type:" by
// their keys.
extern sUser robot_items[MAX_ROBOTS];
extern int num_robot_items;
// Each robot's serial set-up (robot_serial_items, with the serial port
// wrapper): "Serial_Port:", "Serial_Baud:", "Serial_Data_Bits:",
// "Serial_Stop_Bits:", "Serial_Parity:" (fields 0 to 4).
static_assert(MAX_SERIAL_ROBOTS == MAX_ROBOTS);

constexpr int ROBOT_FIELD_SIMULATE = 1;
constexpr int ROBOT_FIELD_CONTROLLER = 3;
constexpr int ROBOT_FIELD_COM_TYPE = 4;
constexpr int ROBOT_FIELD_DELAY_COMM = 10;
constexpr int ROBOT_FIELD_ETHERNET_IP = 16;

// A field of robot r's item by number; empty for a robot index outside 0 to 9.
const char* robot_field(int r, int field);
