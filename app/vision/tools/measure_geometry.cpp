/*
 * Stateless calculations, apart from the calibration behind the pixel-size scaling; sloped_line
 * and perpendicular_through build the lines that crossing_point intersects, steered by their
 * vertical flag.
 */
#include "app/vision/tools/measure_geometry.h"

#include <cmath>

#include "app/vision/find_services.h"

double pixel_distance(double dx, double dy) {
  if (dx == 0 && dy == 0) return 0;
  return std::sqrt(dx * dx + dy * dy);
}

double world_distance(double dx, double dy) {
  const double sx = scale_by_x_pixel_size(dx), sy = scale_by_y_pixel_size(dy);
  if (sx == 0 && sy == 0) return 0;
  return std::sqrt(sx * sx + sy * sy);
}

bool whole_position_of(double v, int* whole) {
  // The bound lies below the largest 32-bit int, so the cast cannot overflow.
  if (!std::isfinite(v) || std::fabs(v) >= 2e9) return false;
  *whole = static_cast<int>(v);
  return true;
}

bool middle_position(double x1, double y1, double x2, double y2, int* x, int* y) {
  int sum_x, sum_y;
  // Sums 7.3 and -3.5 become 7 and -3, then halve to 3 and -1.
  if (!whole_position_of(x1 + x2, &sum_x) || !whole_position_of(y1 + y2, &sum_y)) return false;
  *x = sum_x / 2;
  *y = sum_y / 2;
  return true;
}

picture_line sloped_line(double k, double d) {
  picture_line l{};
  l.line.gradient = k;
  l.line.intercept = d;
  l.line.valid = 1;
  return l;
}

picture_line perpendicular_through(double gradient, sPoint p) {
  picture_line l{};
  // A vertical has no finite gradient, so it is kept as an x and line stays zeroed.
  if (gradient == 0) {
    l.vertical = true;
    l.at_x = p.x;
  } else {
    l.line = make_perpendicular_from_gradient_and_point(gradient, p);
  }
  return l;
}

bool crossing_point(const picture_line& a, const picture_line& b, sPoint* p) {
  if (a.vertical && b.vertical) return false;
  if (a.vertical || b.vertical) {
    // With x = 10, the line y = 0.5 x + 2 gives y = 7; sPoint takes y first.
    const double x = a.vertical ? a.at_x : b.at_x;
    const sLine& other = a.vertical ? b.line : a.line;
    *p = sPoint{other.gradient * x + other.intercept, x, LINE_VALID, 0};
    return true;
  }
  const sPoint q = intersection_of_lines(a.line, b.line);
  if (!q.valid) return false;
  *p = q;
  return true;
}
