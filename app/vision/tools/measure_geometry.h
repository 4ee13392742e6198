// The plane geometry the measurement tools measure with: distances
// between two picture points in pixels and in the world units of the
// current calibration, the chart position of a label between two points,
// and lines that may stand vertical (the perpendicular of a horizontal
// line), with their crossings.
//
// Picture points go into the library's sPoint as they are (y the row, x
// the column); a line y = gradient x + intercept is the library's sLine.
#pragma once

#include "shared/points_lines.h"

// sqrt(dx^2 + dy^2); exactly 0 when both differences are 0.
double pixel_distance(double dx, double dy);
// The pixel differences scaled each by its own pixel size of the current
// calibration before they are squared; exactly 0 when both scaled
// differences are 0.
double world_distance(double dx, double dy);
// The label position between (x1, y1) and (x2, y2): each sum cut toward
// zero, then halved by whole-number division. False, with nothing written,
// when a sum is no number or beyond the range of whole numbers.
bool middle_position(double x1, double y1, double x2, double y2, int* x, int* y);
// A position cut toward zero; false when it is no number or beyond the
// range of whole numbers.
bool whole_position_of(double v, int* whole);

// A line of the picture: y = gradient x + intercept, or, when vertical is
// set, the vertical x = at_x.
struct picture_line {
  sLine line;
  bool vertical;
  double at_x;
};

// The line y = k x + d.
picture_line sloped_line(double k, double d);
// The perpendicular through p of a line with the gradient: the vertical
// through p for gradient 0.
picture_line perpendicular_through(double gradient, sPoint p);
// Where the two lines cross; false when they do not (equal gradients, or
// both vertical).
bool crossing_point(const picture_line& a, const picture_line& b, sPoint* p);
