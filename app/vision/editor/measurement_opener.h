// Opening the measurement editor on a 'Mezure' item: the editor's copy of
// the item, its picture, its program built and run once, its histograms,
// the calibration the item names. The editor window itself hands its
// chart, its run and its find tree in through the hooks below.
#pragma once

#include "app/vision/measurement_records.h"
#include "platform/vcl/chart_controls.h"

class TRChart;

// The editor's copy of the opened item, the picture it measures and 1 once
// its program was built and run. The picture owns no pixels: its rows
// point into the scan lines of editor_bitmap, row 0 the bottom line, until
// the next picture is loaded.
extern sUser mezure_item;
// Also known as `editor_picture`.
extern sPicture edit_picture;
// Also known as `editor_ready`.
extern int mez_editor_ready;
// The bitmap the editor's picture was loaded into; it stays loaded until
// another file loads.
extern TBitmap editor_bitmap;

// Set by the editor window: its picture chart (asking shows the window),
// the run of a program, the filling of its find tree and of its colour
// grid, its first pages and its histogram charts drawn from the picture.
// Unset, the opener uses no chart and traces once that the run or the
// tree is not available.
struct sMez_Editor_Hooks {
  TRChart* (*chart)() = nullptr;
  void (*run)(int run_flags, sPicture* picture, mez_program* program) = nullptr;
  void (*fill_find_tree)() = nullptr;
  void (*fill_colour_grid)() = nullptr;
  void (*show_first_pages)() = nullptr;
  void (*draw_histograms)(const sPicture* picture) = nullptr;
};
extern sMez_Editor_Hooks mez_editor_hooks;

// The bytes a pixel of the format takes in the editor's picture.
int pixel_format_bytes(TPixelFormat format);
// The pixel format's name, "pfDevice" .. "pfCustom".
const char* pixel_format_name(TPixelFormat format);

// Loads a bitmap file into editor_bitmap and the chart's background and
// points edit_picture's rows at it; shows find 0. Formats whose pixels do
// not fill whole bytes, and the device and custom formats, become 24 bits.
// A missing file, or one that is no picture (said in a message naming
// it), leaves the bitmap and the background as they were; edit_picture is
// built again from the bitmap either way. 0 when the file loaded, -1
// otherwise.
int load_picture_file(TRChart* chart, const char* path);
// Makes the 'Calibration' item of that name (letter case ignored) the
// current calibration; an empty name or one no item bears keeps the
// current one. 1 when it was replaced.
int select_calibration_by_name(const char* name);
// The calibration a program names becomes current; an empty name (also
// none) or one no item bears leaves no calibration current, so the program
// measures in pixels, with the trace and info line "Calibration Not Found
// [name]: Measuring In Pixels". 1 when one was found.
int choose_program_calibration(const char* name);
// The current calibration becomes a copy of the whole item.
void make_current_calibration(const sUser* item);
// The second stage of the opening: the copy of the item, the picture from
// the path, the program (flags 1, drawing into the chart), the histograms,
// the calibration, the chart's scales over the picture and one run. 0.
int prepare_measurement_editor(TRChart* chart, const sUser* item, const char* path);
// Opens the editor on a copy of the item: the task "Mmezure", the window
// with its first pages, the colour grid, the texts, the second stage with
// the picture "<group folder>/<Name>.bmp", the find tree. The item itself
// is not changed. 0.
int open_measurement_editor(const sUser* item);
