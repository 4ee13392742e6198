// The store groups of the cell's robots and conveyors: their fields, the
// robot page's job transfer buttons, the conveyor page's "Edit:" button and
// the variable lists of both.
#pragma once

#include "shared/store_item.h"

constexpr int ROBOT_FIELDS = 30;
constexpr int CONVEYOR_FIELDS = 17;
// Fields other code reads by number.
constexpr int ROBOT_FIELD_ROB_TYPE = 2;
constexpr int CONVEYOR_FIELD_MESILA = 3;
constexpr int CONVEYOR_FIELD_IFS = 16;

// The conveyor window of the palletising runtime, shown by a conveyor page's
// "Edit:"; installed at start-up by the runtime that has it, null until then.
extern void (*incoming_conveyor_window)(sUser* conveyor);

void register_robot_groups();

// On load an item of an older version that still has its "Connection:"
// line gets its robot make from it and is saved again. On the buttons
// "UpLoad:" and "DownLoad:" every job of the robot whose page is shown goes
// to the PC or to the robot, when that robot is one of the application's
// Motoman robots; otherwise the engineer is told why nothing happens. The
// alarm variable's list offers the variable names.
long Robots_Gui_FN(const char* text, long code, sUser* item);
// "Edit:" shows the conveyor window for the item; "Var." and "Var2." of the
// conditions offer the variable names.
long conveyors_Gui_FN(const char* text, long code, sUser* item);

// The robot of the application (index into robot_items) that the item is,
// by its name; -1 when it is none of them.
int application_robot_index(const sUser* item);
