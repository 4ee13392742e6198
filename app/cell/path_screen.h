// The paths group's store events: older path items brought into the table
// form on load (the contour line and the conditional paths), the drop-down
// choices of the "Path:" and "Ifs:" columns, and the selected path drawn on
// the object tab's chart.
#pragma once

#include "app/cell/path_steps.h"
#include "platform/vcl/screen_controls.h"
#include "shared/lang_text_record.h"
#include "shared/store_item.h"

// "Linear", "Joint" (movement types 0 and 1, translated in "PATHS"), then
// the condition variables "level", "step", "line", "obstruction".
constexpr int PATH_TEXTS = 6;
extern sLangText path_texts[PATH_TEXTS];

// The robot's degrees of freedom for older contour texts: -1 until asked,
// then kept for the run.
extern int robot_degf;
// The columns an older contour text carries, in order.
constexpr int MAX_CONTOUR_COLUMNS = 20;
struct sContour_Columns {
  int count;
  int columns[MAX_CONTOUR_COLUMNS];
};
extern sContour_Columns contour_columns;

// How a drop-down of "Relative_To" reads row r of the shown path's "Path:"
// table as the object tab's grid holds it: 0 when read. The object tab's
// grid by default.
extern int (*path_grid_row)(int row, sBLine* out);

long paths_Gui_FN(const char* text, long code, sUser* item);
// Start-up step: translates the movement types in "PATHS".
void wake_paths();
// Asks the degrees of freedom once ("Robot DegF", 0 to 7) and rebuilds
// contour_columns.
void robot_degf_menu();
// An older contour text as steps around the anchor, not composed.
sPath_Steps parse_contour_text(const char* text);
// Appends one "Path:" row built from an older step at its position.
void add_migrated_path_row(sUser* path, int position, const sPath_Step* step);
// The path in the X-Y plane: the anchor's square, the steps joined toward
// the anchor, each with its marker and position.
void draw_path_chart(TRChart* chart, sPath_Steps* steps);
