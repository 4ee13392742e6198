// The width tools Width, Hist_Width and Belly: how wide something is in a
// find's window, measured along the window's depth (properties 0..6 the
// window, 7 the polarity text, 8 the weight option, 9 the contrast).
//
// Width takes the mean point of the edge points of each polarity and
// measures between the two; Hist_Width measures between the first steps
// of the window's brightness profile seen from either side; Belly runs
// Width on ten slices of its window and reports the radius of the circle
// through the slices' (position, half width) points.
#pragma once

#include "app/vision/measurement_records.h"

// Writes width_pixels, width_micron (also the result) and the two ends;
// the line between the ends and its label. A pass without edge points
// fails the find with "Not Found", both distances and the result 0.
mez_find* width_tool(const sPicture* picture, mez_find* find, int index, mez_program* program);
// Writes hw_pixels and hw_micron (also the result), the line and its
// label; nothing when no pair of steps is found.
mez_find* hist_width_tool(const sPicture* picture, mez_find* find, int index,
                          mez_program* program);
// The radius of the circle through slices 1, 3, 6 and 9 in world units as
// the result; the result stays as it was when there is no circle.
mez_find* belly_tool(const sPicture* picture, mez_find* find, int index, mez_program* program);
