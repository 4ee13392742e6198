// The cell map: an area's cell layout on the front page with what the
// palletising application adds for each robot of the layout: every line the
// robot serves by its pallet (the bottom layer as planned), an information
// label, and the line's paper and wood stations; a "Lines" item adds an
// overview of the incoming lines. The pallets become clickable elements of
// the area (kind Pall_Line).
#pragma once

#include "app/cell/cell_layout.h"
#include "app/pallet_design/layer_places.h"
#include "platform/vcl/screen_controls.h"
#include "shared/matrix.h"

// The cell map chart of each area's front page; the front page fills the
// table as it makes the charts. An area without a chart draws nothing.
extern TRChart* cell_map_charts[LAYOUT_AREAS];

// 0 at program start; a full drawing sets it to 1, and while it is 1 a
// changed watched variable redraws the maps.
extern int cell_map_redraw_armed;

// What the map reads of the line selection, the cameras, the plans and the
// box cycles, answered by the palletising runtime (hook_cell_map_to_lines).
// A slot nobody set is traced once as not available and draws nothing.
struct sCell_Map_Hooks {
  int (*line_mode)(int line) = nullptr;
  const char* (*source_title)(int line) = nullptr;
  int (*camera_index)(int line) = nullptr;
  const char* (*camera_title)(int camera) = nullptr;
  sPall_Layer* (*bottom_layer)(int line) = nullptr;
  sUser* (*box_cycle)(int line) = nullptr;
};
extern sCell_Map_Hooks cell_map_hooks;

// Redraws area a's map (f: with the chart set-up, and arming the redraw).
void show_line_cell_map(int area, int full);
// The drawing callback handed to make_layout.
int map_draw_callback(TRChart* chart, int kind, int unit, const sMatrix* position,
                      const sMatrix* extent, int pass, int area);
void draw_map_lines_overview(TRChart* chart, const sMatrix* position, const sMatrix* extent);
void draw_map_robot_lines(TRChart* chart, int robot, const sMatrix* position, int pass, int area);
// Puts the text into the chart's first hidden text label at the axis point
// -> 0 (all 29 in use: nothing shown).
int show_map_label(TRChart* chart, int x, int y, const char* text, TColor colour);
void draw_map_station(TRChart* chart, const sMatrix* robot, const sMatrix* station,
                      const char* name, int pass);

// The robot watchdog's check: when a watched variable is gone or differs
// from its live value and the redraw is armed, redraws the map of every row
// of the application's "Areas:" -> 1; else 0.
int check_cell_map_variables();
