// Object_Locate: where an object of the find's colour lies inside its
// turned window. The window is sampled on a square grid; every sample
// usable in the picture is given the colour class nearest to its colour
// (all three colour bytes, not the find's channel), and the samples of the
// find's class count into the x and y histograms. The results are the
// median picture x and y of those samples.
//
// Properties: 0..4 the window (origin, width, depth, angle), 5..7 unused,
// 8 the grid step (at least 1), 9 and 10 kept without effect; results 11
// and 12 the median x and y (0 when no sample counted).
#pragma once

#include "app/vision/measurement_records.h"

// The handler of the tool table; returns the find.
mez_find* object_locate_tool(const sPicture* picture, mez_find* find, int index,
                             mez_program* program);
// Values 18 and 19 of the find and the grey, x and y histograms cleared,
// then the window's scan lines step pixels apart counted (nothing for a
// depth of 2 or less or a width of 0).
void scan_colour_class(const sPicture* picture, mez_find* find, int index, mez_program* program,
                       int step);
// One scan line at width position w: the samples step pixels apart whose
// class is the find's counted by column and row, with a dot at each for
// the shown find in the edge-dots display when marks is set. Leaves the
// mark colour green.
void scan_colour_line(const sPicture* picture, mez_find* find, int index, int w, int marks,
                      mez_program* program, int step);
