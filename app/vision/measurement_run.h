// The run of a built measurement program over one picture: each find's
// run-time fields and input properties, its condition, its tool, its time,
// the variables it writes, its correction and its copy in tx_FIND; before
// the finds the run-wide state is reset (marks, result ring, colour
// classes, corrections, light level), after them the marks are drawn on the
// program's chart and, when the program asks for it, into the picture.
#pragma once

#include <cstdint>

#include "app/vision/colour_classes.h"  // colour_class, COLOUR_CLASS_LIMIT
#include "app/vision/fudge_tables.h"
#include "app/vision/measurement_records.h"

// Run flags: stop at the first find whose property evaluation failed (the
// editor's runs; the exit measurement passes 0).
constexpr int MEZ_RUN_STOP_ON_ERROR = 1;

// The run's colour classes, from the rows of the item's "Colors:" table.
extern colour_class colour_classes[COLOUR_CLASS_LIMIT];
extern int colour_class_count;

// The editor's display switches of Single_Button, Edge_Dots_Button and
// DifPic (0 or 1); the editor's runs turn them into the display flags.
extern int display_switches[3];
// The display flags the switches give: single display 1, edge dots 2,
// difference picture 4.
int32_t editor_display_flags();
// The key of the correction lookup: the find's raw result in the group of
// its correction thing, the other group not in use.
extern fudge_entry fudge_keys;
// The millisecond clock of the run's timing (sys_time_ms; tests set their
// own).
extern double (*measurement_clock)();

// Runs every find of the program once, in ring order.
void run_measurement_program(int run_flags, sPicture* picture, mez_program* program);
// Runs one find's tool; index is the find's position in the program's ring.
void run_find_tool(sPicture* picture, mez_find* find, int index, mez_program* program);
// Paints every graphic item into the picture's bytes; outside pixels are
// skipped.
void draw_items_into_picture(sPicture* picture, mez_program* program);
// One colour (0x00BBGGRR) into pixel (x, y): blue, green and red bytes, or
// one grey byte in a picture of one byte a pixel; outside, nothing.
void put_picture_pixel(sPicture* picture, int x, int y, int colour);
// Draws every graphic item on the program's chart and shows it.
void draw_items_on_chart(const sPicture* picture, mez_program* program);
// The chart position of picture row y: the chart's top is the picture's
// first line (row 0, or the last row of a picture stored bottom up).
double chart_y_of_row(const TRChart* chart, const sPicture* picture, double y);
// The index of the item's "Things:" row whose name equals the text; 0 when
// none does.
int thing_row_index(sUser* item, const char* name);
// Rebuilds colour_classes from the first 500 rows of the item's "Colors:".
void build_colour_classes(sUser* item);
