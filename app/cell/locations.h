// Taught locations and what is built on them: the load migrations of the
// groups "Locations" and "fixed_points", location cycles ("Loc_Cycle"),
// location lists ("Loc_List"), which read a set of locations from the
// robot's position variables or write them there in one press, and the
// load-position chart of the teach window. A location L is kept relative to
// its frame F and with its tool T; the robot's flange pose is
// P = F x L x inverse(T), and a pose read back is kept as
// L = inverse(F) x P x T (a frame or tool not named or not valid is left out).
#pragma once

#include "platform/vcl/screen_controls.h"
#include "shared/matrix.h"
#include "shared/store_item.h"

void register_location_groups();

// GUI_LOADED: the migrations of old location items (angle brackets, the
// older key "Gripper:").
long Locations_Gui_FN(const char* text, long code, sUser* item);
// GUI_LOADED: a fixed point of an old set-up becomes a location of its name.
long fixed_points_Gui_FN(const char* text, long code, sUser* item);
// GUI_COMBO_ITEM of "Var." and "Var2.": the variable names.
long Loc_Cycle_Gui_FN(const char* text, long code, sUser* item);
// GUI_BUTTON "Read:" and "Write:": the list's rows through the robot.
long Loc_List_Gui_FN(const char* text, long code, sUser* item);

// The application robot of that name: true with its index; false (after
// "Unknown Robot [%s] ? " with report set) when there is none.
bool check_loc_robot(const char* name, int* index, int report);

// The flange pose of a location and back, by the frame and tool given.
sMatrix location_to_flange(const sMatrix& location, const sMatrix& frame, const sMatrix& tool);

// The teach page's load-position chart of a location: the robot with its
// reach seen from the operator's side, the location, its load point and
// its stool.
void draw_load_positions(TRChart* chart, sMatrix location);
void draw_op_positions(TRChart* chart);
// Which base axis each chart axis shows after the last drawing (0 x, 1 y).
int load_chart_x_axis();
