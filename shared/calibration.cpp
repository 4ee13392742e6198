/*
 * Finds how a camera picture is scaled, placed and turned against the world, from points known in
 * both. calibrate_xy averages the factors that solve_set gets from sets of point pairs, writes the
 * scaled points back into the caller's array, and takes the mean turn from those, so the factors
 * must come first. calibrate_with_known_relation needs just two points and sets the factors alone.
 * Errors come back as constant texts.
 */
#include "shared/calibration.h"

#include <cmath>
#include <cstdio>

#include "shared/geometry_common.h"

using geometry_common::degrees_atan2;
using geometry_common::point_distance;
using geometry_common::trace_count;
using geometry_common::trace_value;

namespace {

const char* const TOO_FEW = "Calibration Too Few Points Error";
const char* const DIVISION = "Calibration Division Error";
const char* const SIGN = "Calibration Sign Error";

// Zero counts as positive, so a num of 0 over a negative den is a sign error.
bool signs_differ(double num, double den) { return (num >= 0) != (den >= 0); }

double square(double v) { return v * v; }

// One set of two point pairs: the factors for which both pairs' scaled
// picture distances equal their world distances, D^2 = fx^2 dx^2 + fy^2 dy^2.
const char* solve_set(const sPoint_nc* P, int n, int s, double* fx, double* fy) {
  auto wrapped = [n](int i) { return i < 0 ? i + n : i; };
  const sPoint_nc& p1 = P[1];
  // Indexes below 0 wrap to the end. With n = 4, set 0 pairs 1-0 and 2-1, set 1 pairs 1-3 and 2-0,
  // set 2 pairs 1-2 and 2-3.
  const sPoint_nc& q1 = P[wrapped(0 - s)];
  const sPoint_nc& p2 = P[2];
  const sPoint_nc& q2 = P[wrapped(1 - s)];
  const double dx1 = p1.image.x - q1.image.x, dy1 = p1.image.y - q1.image.y;
  const double dx2 = p2.image.x - q2.image.x, dy2 = p2.image.y - q2.image.y;
  const double D1 = square(point_distance(p1.world, q1.world));
  const double D2 = square(point_distance(p2.world, q2.world));

  // Eliminating fx^2 from the two equations leaves fy^2 = num / den. den is 0 when both pairs have
  // the same |dx|:|dy|, as the diagonals of a square do.
  const double num = D2 * dx1 * dx1 - D1 * dx2 * dx2;
  const double den = dx1 * dx1 * dy2 * dy2 - dx2 * dx2 * dy1 * dy1;
  if (den == 0) return DIVISION;
  if (signs_differ(num, den)) return SIGN;
  *fy = std::sqrt(num / den);

  const double num2 = D1 - *fy * *fy * dy1 * dy1;
  const double den2 = dx1 * dx1;
  if (den2 == 0) return DIVISION;
  if (signs_differ(num2, den2)) return SIGN;
  *fx = std::sqrt(num2 / den2);
  return nullptr;
}

// Into (-180, 180].
double wrap_angle(double a) {
  a = std::fmod(a, 360.0);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}

}  // namespace

const char* calibrate_xy(sPoint_nc* P, int n, sCalibration* cal) {
  if (P == nullptr || cal == nullptr || n < 3) return TOO_FEW;

  double sum_x = 0, sum_y = 0;
  int sets = 0;
  const char* first_error = nullptr;
  // Set n - 1 would pair points 1 and 2 with themselves, so the loop stops before it.
  for (int s = 0; s <= n - 2; s++) {
    double fx = 0, fy = 0;
    const char* error = solve_set(P, n, s, &fx, &fy);
    if (s == 0) first_error = error;
    if (error) continue;
    sum_x += fx;
    sum_y += fy;
    sets++;
  }
  if (sets == 0) return first_error;
  const double factor_x = sum_x / sets, factor_y = sum_y / sets;
  trace_value("Cal factor_x", factor_x);
  trace_value("Cal factor_y", factor_y);
  // A zero factor maps the whole picture onto a line: no calibration.
  if (factor_x == 0 || factor_y == 0) return DIVISION;
  cal->factor_x = factor_x;
  cal->factor_y = factor_y;

  for (int i = 0; i < n; i++) {
    P[i].scaled = P[i].image;
    P[i].scaled.x = P[i].image.x * factor_x;
    P[i].scaled.y = P[i].image.y * factor_y;
  }

  // Mean turn from the scaled picture to the world over all pairs. Each
  // difference is taken next to the first one, so that differences either
  // side of +-180 (or near 360) average to the turn they stand for.
  double sum = 0, first = 0;
  int pairs = 0;
  for (int p = 0; p < n; p++) {
    for (int k = p + 1; k < n; k++) {
      const double dy = P[k].scaled.y - P[p].scaled.y, dx = P[k].scaled.x - P[p].scaled.x;
      const double wy = P[k].world.y - P[p].world.y, wx = P[k].world.x - P[p].world.x;
      if (dy == 0 || dx == 0 || wy == 0 || wx == 0) continue;
      const double image_angle = degrees_atan2(dy, dx);
      const double world_angle = degrees_atan2(wy, wx);
      trace_count("Points", p);
      trace_value("image_angle", image_angle);
      trace_value("world_angle", world_angle);
      trace_value("diff_angle", world_angle - image_angle);
      const double diff = image_angle - world_angle;
      if (pairs == 0) first = wrap_angle(diff);
      // With first = 179 and a diff of -179, the wrapped step is 2 and 181 is added, so the mean
      // is 180 and not 0.
      sum += first + wrap_angle(diff - first);
      pairs++;
    }
  }
  // Without a usable pair, zero keeps the value the caller had in it.
  if (pairs > 0)
    cal->zero = matrix_make_transform_from_coords("Zero ", P[0].world.x, P[0].world.y, 0, 0, 0,
                                                  wrap_angle(sum / pairs));
  return nullptr;
}

const char* calibrate_with_known_relation(const sPoint_nc* P, int n, int flags,
                                          sCalibration* cal, double kx, double ky,
                                          double distance) {
  if (P == nullptr || cal == nullptr || n < 2) return TOO_FEW;
  if (kx == 0 || ky == 0) kx = ky = 1;
  const double L = std::hypot(kx * (P[1].image.x - P[0].image.x),
                              ky * (P[1].image.y - P[0].image.y));
  // Two picture points in one place carry no scale.
  if (L == 0) return DIVISION;
  if ((flags & 3) == 3) {
    // L is measured in pixels weighted by the ratio. With kx:ky = 2:1, points 200 pixels apart
    // along x and a distance of 50, L is 400, s is 0.125 and the factors are 0.25 and 0.125.
    const double s = distance / L;
    cal->factor_x = kx * s;
    cal->factor_y = ky * s;
  }
  return nullptr;
}
