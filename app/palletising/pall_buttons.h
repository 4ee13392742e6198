// The palletising front page's buttons: the general robot panel, the line
// columns (selection boxes, function buttons, check boxes), the robot,
// camera and conveyor columns and the chart panel. A press becomes a
// request to the line's or robot's watchdog cycle, a robot variable write,
// a job start or hold, a variable or output change, or a product choice.
// Also the store callbacks of the graphics and robot speed groups.
#pragma once

#include "shared/store_item.h"

// Handlers take the pressed control's tag text, the event code (0x80
// pressed, 0x100 box text changed, 0x10000 colour query) and the event
// record, which carries the panel, row and button.
long general_buttons_event(const char* text, long code, sUser* event);
long line_column_event(const char* text, long code, sUser* event);
long robot_column_event(const char* text, long code, sUser* event);
// Also known as `camera_panel_button`.
long camera_column_event(const char* text, long code, sUser* event);
long conveyor_column_event(const char* text, long code, sUser* event);
long chart_panel_event(const char* text, long code, sUser* event);

// Requests the robot's run mode step with the value (75 on, 0 off, 91
// home 1, 92 home 2) for the robot. 0.
// Also known as `request_robot_run_mode`.
int set_robot_request(int robot, int value);

long One_Pall_Graphics_Gui_FN(const char* text, long code, sUser* item);
long Pall_Speeds_Gui_FN(const char* text, long code, sUser* item);
