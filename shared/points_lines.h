// Plane geometry for the measurement code: points, lines in slope-intercept
// form, intersections, perpendiculars, bisectors, distances, a line fit by
// group means and the longest straight run in the line buffer buf_PTS.
// Coordinates are in the caller's units (pixels or millimetres), angles in
// degrees. Records go in and out by value; "no line" and "no point" are
// records whose valid is 0.
#pragma once

#include <cstdint>

#include "shared/ondara_api.h"
#include "shared/ring_buffer.h"

// The valid mark of lines and of the points the line makers return ('V').
constexpr int32_t LINE_VALID = 86;

// A point: y first, then x, wherever it is stored, traced or passed.
struct sPoint {
  double y;
  double x;
  int32_t valid;  // 0 no point
  int32_t tag;    // free for the owner; the line buffer keeps run numbers here
};

// The line y = gradient x + intercept. A vertical line cannot be held.
struct sLine {
  double gradient;
  double angle;  // atan(gradient) in degrees, only where an operation sets it
  double intercept;
  sPoint mid;
  sPoint first;
  sPoint second;
  int32_t valid;  // LINE_VALID or 0

  ONDARA_API void calculate_angle();
};

// Ring of up to 1000 points named "tx_FI_PTS", on the heap.
extern ONDARA_API S0buffer buf_PTS;

ONDARA_API sLine line_throo_point(double m, sPoint P);
ONDARA_API sLine make_line_from_2_points(sPoint P1, sPoint P2);
ONDARA_API sLine make_perpendicular_from_2_points(sPoint P1, sPoint P2);
ONDARA_API sLine make_perpendicular_from_gradient_and_point(double m, sPoint P);
ONDARA_API sPoint intersection_of_lines(sLine L1, sLine L2);
ONDARA_API sLine connect_line(sLine L1, sLine L2);
ONDARA_API sLine central_axis(sLine L1, sLine L2);
ONDARA_API sPoint move_on_line(sLine L, sPoint P, double d);
ONDARA_API sLine points_line(const sPoint* P, int n);
// Distance of P from L; the foot of the perpendicular goes to *foot when given.
ONDARA_API double find_distance_of_point_from_line(sLine L, sPoint P, sPoint* foot = nullptr);

ONDARA_API void zero_line_buf();
ONDARA_API void add_point_to_line_buf(sPoint P);
ONDARA_API sLine classify_line_buf(double gap);
ONDARA_API void mark_distances();
