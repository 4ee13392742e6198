// Pieces shared by the geometry code inside the library (not exported):
// degree and radian conversions, the point maker and the trace lines.
// Degrees at every interface; radians only inside the functions.
#pragma once

#include <cmath>
#include <cstdio>

#include "shared/host_callbacks.h"
#include "shared/library_trace.h"
#include "shared/points_lines.h"
#include "shared/text_utils.h"

namespace geometry_common {

constexpr double PI = 3.141592653589793;

inline double radians(double degrees) { return degrees * PI / 180.0; }

inline double degrees(double radians) { return radians * 180.0 * (1.0 / PI); }

// atan2 in degrees; both arguments exactly 0 give 0 without calling atan2.
inline double degrees_atan2(double y, double x) {
  if (y == 0 && x == 0) return 0;
  return degrees(std::atan2(y, x));
}

inline sPoint point(double y, double x, int32_t valid) { return sPoint{y, x, valid, 0}; }

// Euclidean distance over (y, x); equal points give 0 without a square root.
inline double point_distance(sPoint a, sPoint b) {
  const double dy = a.y - b.y, dx = a.x - b.x;
  if (dy == 0 && dx == 0) return 0;
  return std::sqrt(dy * dy + dx * dx);
}

// The trace lines of the geometry code, through the library's trace family
// (formatted only while the host's trace switch is on).
inline void trace_value(const char* label, double value) { dll_tracef("%s =%6.8f", label, value); }

inline void trace_count(const char* label, int n) { dll_trace_int(label, n); }

inline void trace_text(const char* text) { dll_tracef("%s", text ? text : ""); }

}  // namespace geometry_common
