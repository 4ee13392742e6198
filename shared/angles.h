// Degree and radian conversions of the geometry code (inside the library).
// Degrees at every interface; radians only inside the functions.
#pragma once

#include <cmath>

namespace geometry_angles {

constexpr double PI = 3.141592653589793;

inline double radians(double degrees) { return degrees * PI / 180.0; }

inline double degrees(double radians) { return radians * 180.0 * (1.0 / PI); }

// atan2 in degrees; both arguments exactly 0 give 0 without calling atan2.
inline double degrees_atan2(double y, double x) {
  if (y == 0 && x == 0) return 0;
  return degrees(std::atan2(y, x));
}

}  // namespace geometry_angles
