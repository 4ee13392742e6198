// Opening the measurement editor on a 'Mezure' item: the editor's copy of
// the item, its picture, its program built and run once, the calibration
// the item names. The editor window itself hands its chart, its run and its
// find tree in through the hooks below.
#pragma once

#include "app/vision/measurement_records.h"

class TRChart;

// The editor's copy of the opened item, the picture it measures (row 0 the
// bottom line of the file) and 1 once its program was built and run.
extern sUser mezure_item;
extern sPicture edit_picture;
extern int mez_editor_ready;

// Set by the editor window: its picture chart, the run of a program, the
// filling of its find tree and of its colour grid. Unset, the opener uses
// no chart and traces once that the run or the tree is not available.
struct sMez_Editor_Hooks {
  TRChart* (*chart)() = nullptr;
  void (*run)(int run_flags, sPicture* picture, mez_program* program) = nullptr;
  void (*fill_find_tree)() = nullptr;
  void (*fill_colour_grid)() = nullptr;
};
extern sMez_Editor_Hooks mez_editor_hooks;

// Loads a bitmap file into edit_picture (blue, green, red, row 0 the bottom
// line) and shows find 0; a missing or unreadable file leaves the picture
// as it was. 0 when loaded, -1 otherwise.
int load_picture_file(TRChart* chart, const char* path);
// Makes the 'Calibration' item of that name (letter case ignored) the
// current calibration; an empty name or one no item bears keeps the
// current one. 1 when it was replaced.
int select_calibration_by_name(const char* name);
// The current calibration becomes a copy of the whole item.
void make_current_calibration(const sUser* item);
// Opens the editor on a copy of the item: the copy, its picture
// "<group folder>/<Name>.bmp", the editor's program (flags 1), the
// calibration its "Calibration:" names, one run, the find tree. The item
// itself is not changed. 0.
int open_measurement_editor(const sUser* item);
