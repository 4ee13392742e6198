// The Show_Map tab: the palletising cell as the plant link sees it, one
// column per robot (its name, communication and alarm state, a flow chart
// of which input segment feeds which of its lines) and per line a stack of
// information labels, counters and buttons that the palletising graphics
// item chooses; refreshed every second by "pr_Show_Map" while it is on top.
#pragma once

#include <cstdint>

#include "app/palletising/line_services.h"  // robot_map_fresh
#include "app/palletising/pall_work.h"
#include "app/screens/screens.h"

// The rows of the tab's one panel.
enum Show_Map_Row {
  MAP_ROW_ROBOTS,
  MAP_ROW_SEGMENTS,
  MAP_ROW_LINES,
  MAP_ROW_CHARTS,
  MAP_ROW_ROBOT_NAMES,
  MAP_ROW_COMMS,
  MAP_ROW_ALARMS,
  MAP_ROW_COUNTERS,
  MAP_ROW_INFOS,
  MAP_ROW_BUTTONS,
  MAP_ROWS
};

extern sScreen show_map_screen;
// The runs of "pr_Show_Map" while the tab was on top.
extern int show_map_runs;

// What the tab shows of the lines and robots, answered by the palletising
// runtime (hook_show_map_to_lines). A slot nobody set is traced once as not
// available and shows 0 or an empty text.
struct sShow_Map_Hooks {
  int (*robot_alarm)(int robot) = nullptr;
  int (*line_warning)(int line) = nullptr;
  int (*line_mode)(int line) = nullptr;
  const char* (*sourced_from)(int line) = nullptr;
  const char* (*pallet_id)(int line) = nullptr;
  int (*boxes_on_line)(int line) = nullptr;
  int (*pallet)(int line) = nullptr;
  int (*boxes_incoming)(int line) = nullptr;
  int (*boxes_buffered)(int line) = nullptr;
  void (*drop_procedure)(int line) = nullptr;
};
extern sShow_Map_Hooks show_map_hooks;

// Forgets the tab: it belongs to the main window that built it, and a new
// main window builds its own.
void forget_show_map_tab();
void build_show_map_tab();
int refresh_show_map();
void fill_show_map();
// The line panels' colours and titles, and the map's language texts.
void fill_line_heads();
void translate_map_texts();
void place_robot_columns();
void place_robot_lines(int robot);
void place_line_controls(int line);
void draw_robot_lines_chart(int robot);
long show_map_event(const char* name, long code, sUser* event);
// The control of a row, or null.
TControl* show_map_control(int row, int index);
