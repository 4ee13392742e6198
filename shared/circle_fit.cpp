#include "shared/circle_fit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "shared/geometry_common.h"
#include "shared/host_callbacks.h"
#include "shared/text_utils.h"

using geometry_common::degrees_atan2;
using geometry_common::point;
using geometry_common::point_distance;
using geometry_common::radians;
using geometry_common::trace_count;
using geometry_common::trace_text;
using geometry_common::trace_value;

double Circle_Allow_Rough = 0;
sCircle circle_demo = {};

namespace {

// The fits take at most this many starting points (and so candidates).
constexpr int MAX_STARTS = 250;

// Two directions whose sine is below this are taken as parallel.
constexpr double PARALLEL = 1e-12;

// Where the perpendicular bisectors of the chords A B and C D meet. The
// bisectors are solved as (B - A) . X = (B - A) . (A + B) / 2, which holds
// every direction: horizontal and vertical chords, and the vertical
// bisectors that a slope-intercept line cannot carry. A chord of zero length
// has no bisector (valid 0); parallel bisectors give no point (valid 0).
bool bisectors_meet(sPoint A, sPoint B, sPoint C, sPoint D, sPoint* centre) {
  const double a1 = B.x - A.x, b1 = B.y - A.y;
  const double a2 = D.x - C.x, b2 = D.y - C.y;
  if ((a1 == 0 && b1 == 0) || (a2 == 0 && b2 == 0)) return false;
  const double c1 = a1 * (A.x + B.x) / 2 + b1 * (A.y + B.y) / 2;
  const double c2 = a2 * (C.x + D.x) / 2 + b2 * (C.y + D.y) / 2;
  const double det = a1 * b2 - a2 * b1;
  if (std::fabs(det) <= PARALLEL * std::hypot(a1, b1) * std::hypot(a2, b2)) {
    *centre = sPoint{};
  } else {
    *centre = point((a1 * c2 - a2 * c1) / det, (c1 * b2 - c2 * b1) / det, LINE_VALID);
  }
  return true;
}

sCircle circle_from_bisectors(sPoint A, sPoint B, sPoint C, sPoint D, sPoint P1, sPoint P2,
                              sPoint P3) {
  sCircle circle{};
  if (!bisectors_meet(A, B, C, D, &circle.centre)) return circle;
  circle.valid = circle.centre.valid;
  if (circle.valid)
    circle.radius = (point_distance(circle.centre, P1) + point_distance(circle.centre, P2) +
                     point_distance(circle.centre, P3)) /
                    3;
  return circle;
}

// Sum of the smallest `take` distances from P[i] to all of P[0..n-1].
double cluster_score(const sPoint* P, int n, int i, int take, std::vector<double>& work) {
  work.resize(static_cast<size_t>(n));
  for (int j = 0; j < n; j++) work[j] = point_distance(P[i], P[j]);
  take = std::clamp(take, 0, n);
  // Only the sum of the smallest matters, not their order.
  if (take < n) std::nth_element(work.begin(), work.begin() + take, work.end());
  double sum = 0;
  for (int j = 0; j < take; j++) sum += work[j];
  return sum;
}

// Index of the point with the smallest score (the first on ties) and that score.
int most_central(const sPoint* P, int n, int take, double* best_score) {
  std::vector<double> work;
  int best = 0;
  for (int i = 0; i < n; i++) {
    const double score = cluster_score(P, n, i, take, work);
    if (i == 0 || score < *best_score) {
      *best_score = score;
      best = i;
    }
  }
  return best;
}

// Mean of the points within `limit` of P[centre].
sPoint mean_near(const sPoint* P, int n, int centre, double limit) {
  sPoint mean{};
  int count = 0;
  for (int i = 0; i < n; i++) {
    if (point_distance(P[i], P[centre]) <= limit) {
      mean.y += P[i].y;
      mean.x += P[i].x;
      count++;
    }
  }
  return point(mean.y / count, mean.x / count, 1);
}

}  // namespace

sCircle find_centre_of_circle(sPoint P1, sPoint P2, sPoint P3) {
  return circle_from_bisectors(P1, P2, P2, P3, P1, P2, P3);
}

sCircle find_centre_of_circle_4(sPoint P1, sPoint P2, sPoint P3, sPoint P4) {
  return circle_from_bisectors(P1, P2, P3, P4, P1, P2, P3);
}

sCircle find_circle(sPoint P1, double a1, sPoint P2, double a2) {
  // The radii through P1 and P2 as directions, so that a vertical radius
  // (90 degrees) needs no infinite gradient.
  const double d1x = std::cos(radians(a1)), d1y = std::sin(radians(a1));
  const double d2x = std::cos(radians(a2)), d2y = std::sin(radians(a2));
  const double det = d1x * d2y - d1y * d2x;
  sCircle circle{};
  if (std::fabs(det) <= PARALLEL) return circle;
  const double s = ((P2.x - P1.x) * d2y - (P2.y - P1.y) * d2x) / det;
  circle.centre = point(P1.y + s * d1y, P1.x + s * d1x, LINE_VALID);
  circle.valid = circle.centre.valid;
  circle.radius = (point_distance(circle.centre, P1) + point_distance(circle.centre, P2)) / 2;
  return circle;
}

sCircle find_best_circle(const sPoint* P, int n) {
  if (P == nullptr || n < 3) return sCircle{};
  std::vector<sPoint> candidates;
  for (int s = 0; s < std::min(n, MAX_STARTS); s++) {
    sPoint centre;
    if (bisectors_meet(P[s], P[(s + 1) % n], P[s], P[(s + 2) % n], &centre) && centre.valid)
      candidates.push_back(centre);
  }
  const int k = static_cast<int>(candidates.size());
  if (k > 4) {
    // Drop the extremes in y and x.
    int top = 0, right = 0, bottom = 0, left = 0;
    for (int i = 1; i < k; i++) {
      if (candidates[i].y > candidates[top].y) top = i;
      if (candidates[i].x > candidates[right].x) right = i;
      if (candidates[i].y < candidates[bottom].y) bottom = i;
      if (candidates[i].x < candidates[left].x) left = i;
    }
    for (int i : {top, right, bottom, left}) candidates[i].valid = 0;
  }
  sCircle circle{};
  int used = 0;
  for (const sPoint& c : candidates) {
    if (!c.valid) continue;  // dropped as an extreme
    circle.centre.y += c.y;
    circle.centre.x += c.x;
    used++;
  }
  if (used == 0) return sCircle{};
  circle.centre = point(circle.centre.y / used, circle.centre.x / used, 1);
  circle.radius = (point_distance(circle.centre, P[0]) + point_distance(circle.centre, P[1]) +
                   point_distance(circle.centre, P[2])) /
                  3;
  circle.valid = 1;
  return circle;
}

sCircle find_mint_circle(const sPoint* P, int n) {
  if (P == nullptr || n <= 0) return sCircle{};
  const int step = std::max(n / 12, 1);
  std::vector<sPoint> candidates;
  for (int s = 0; s < std::min(n, MAX_STARTS); s++) {
    sPoint centre;
    if (bisectors_meet(P[s], P[(s + step) % n], P[s], P[(s + 2 * step) % n], &centre) &&
        centre.valid)
      candidates.push_back(centre);
  }
  const int k = static_cast<int>(candidates.size());
  if (k <= 3) return sCircle{};

  // The densest cluster of candidate centres.
  double best_score = 0;
  const int best = most_central(candidates.data(), k, (4 * k) / 10, &best_score);
  sCircle circle{};
  circle.centre = mean_near(candidates.data(), k, best, 0.25 * best_score);
  circle.valid = 1;

  // Median distance of all points (sized to n, however many there are).
  std::vector<double> radii(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) radii[i] = point_distance(circle.centre, P[i]);
  std::nth_element(radii.begin(), radii.begin() + n / 2, radii.end());
  circle.radius = radii[n / 2];

  double rough = 0;
  for (int i = 0; i < n; i++) {
    const double deviation = std::fabs(circle.radius - radii[i]);
    if (deviation > Circle_Allow_Rough) rough += deviation;
  }
  circle.roughness = rough / n;
  return circle;
}

sPoint find_best_point(const sPoint* P, int n) {
  if (P == nullptr || n <= 0) return sPoint{};
  if (n < 4) {
    sPoint mean{};
    int count = 0;
    for (int i = 0; i < n; i++) {
      if (!P[i].valid) continue;
      mean.y += P[i].y;
      mean.x += P[i].x;
      count++;
    }
    return count ? point(mean.y / count, mean.x / count, 1) : sPoint{};
  }
  double best_score = 0;
  const int best = most_central(P, n, (5 * n) / 10, &best_score);
  return mean_near(P, n, best, best_score);
}

sPoint find_mid_point(const sPoint* P, int n) {
  if (P == nullptr || n <= 0) return sPoint{};
  sPoint mid = point(0, 0, 1);
  if (n <= 9) {
    for (int i = 0; i < n; i++) {
      mid.y += P[i].y;
      mid.x += P[i].x;
    }
    mid.y /= n;
    mid.x /= n;
  } else {
    // The middle half of the sorted values of each coordinate.
    std::vector<double> ys(static_cast<size_t>(n)), xs(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
      ys[i] = P[i].y;
      xs[i] = P[i].x;
    }
    std::sort(ys.begin(), ys.end());
    std::sort(xs.begin(), xs.end());
    const int h = n / 2, q = n / 4;
    const int from = std::max(h - q, 0), to = std::min(h + q, n - 1);
    for (int i = from; i <= to; i++) {
      mid.y += ys[i];
      mid.x += xs[i];
    }
    mid.y /= to - from + 1;
    mid.x /= to - from + 1;
  }
  if (dll_trace_on()) {
    snprintf(guse, sizeof guse, "%s:%d= X,Y %5.4f:%5.4f ", "RESULT", 0, mid.x, mid.y);
    ongo_dll_add(guse);
  }
  return mid;
}

sPoint rotate_around_centre(sPoint C, sPoint P, double a) {
  const double r = point_distance(P, C);
  if (r == 0) return sPoint{};
  const double t = degrees_atan2(P.y - C.y, P.x - C.x);
  return point(C.y + r * std::sin(radians(t + a)), C.x + r * std::cos(radians(t + a)), 1);
}

sCircle find_ellipse(const sPoint* P, sPoint C, double kx, double ky) {
  if (P == nullptr) return sCircle{};
  for (int i = 0; i < 4; i++) {
    const double dx = C.x - P[i].x, dy = C.y - P[i].y;
    if (std::fabs(kx * dx * dx + ky * dy * dy - 1) > 0.01) {
      trace_count("A", i);
      break;
    }
  }
  return sCircle{};
}

// ------------------------------------------------------------------ conic

namespace {

// Determinant of a 5x5 matrix by elimination with partial pivoting. Two
// equal rows stay equal through every step and so cancel to exactly 0.
double determinant5(double m[5][5]) {
  double det = 1;
  for (int c = 0; c < 5; c++) {
    int pivot = c;
    for (int r = c + 1; r < 5; r++)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    if (m[pivot][c] == 0) return 0;
    if (pivot != c) {
      std::swap(m[pivot], m[c]);
      det = -det;
    }
    det *= m[c][c];
    for (int r = c + 1; r < 5; r++) {
      const double factor = m[r][c] / m[c][c];
      for (int k = c; k < 5; k++) m[r][k] -= factor * m[c][k];
    }
  }
  return det;
}

}  // namespace

int toconic(const double* p0, const double* p1, const double* p2, const double* p3,
            const double* p4, double* a, double* b, double* c, double* d, double* e,
            double* f) {
  const double* p[5] = {p0, p1, p2, p3, p4};
  double rows[5][6];
  // Hadamard's bound: no 5x5 minor is larger than the product of the row
  // lengths; a minor below a tiny part of it is rounding, not a coefficient.
  double bound = 1;
  for (int i = 0; i < 5; i++) {
    if (p[i] == nullptr) return 0;
    const double x = p[i][0], y = p[i][1], w = p[i][2];
    const double row[6] = {x * x, x * y, y * y, x * w, y * w, w * w};
    double length = 0;
    for (int j = 0; j < 6; j++) {
      rows[i][j] = row[j];
      length += row[j] * row[j];
    }
    bound *= std::sqrt(length);
  }
  // Coefficient j is the signed minor without column j: the conic vanishes
  // at each of the five points (a row expanded against its own minors).
  double coef[6];
  for (int j = 0; j < 6; j++) {
    double minor[5][5];
    for (int i = 0; i < 5; i++)
      for (int k = 0, col = 0; k < 6; k++)
        if (k != j) minor[i][col++] = rows[i][k];
    coef[j] = (j % 2 ? -1 : 1) * determinant5(minor);
  }
  const double negligible = 1e-12 * bound;
  int lead = -1;
  for (int j = 0; j < 5 && lead < 0; j++)
    if (std::fabs(coef[j]) > negligible) lead = j;
  if (lead < 0) return 0;
  double* out[6] = {a, b, c, d, e, f};
  const double scale = coef[lead];
  // A coefficient within rounding of zero is zero: the same test that picks
  // the leading one, so no -1e-16 stands before the normalised 1.
  for (int j = 0; j < 6; j++)
    if (out[j]) *out[j] = j == lead ? 1 : std::fabs(coef[j]) <= negligible ? 0 : coef[j] / scale;
  return 1;
}

// ------------------------------------------------------------ test drivers

namespace {

std::mt19937& random_source() {
  static std::mt19937 source;
  return source;
}

void seed_from_clock() {
  random_source().seed(static_cast<unsigned>(
      std::chrono::system_clock::now().time_since_epoch().count()));
}

int random_below(int n) { return static_cast<int>(random_source()() % static_cast<unsigned>(n)); }

double random_angle() { return std::uniform_real_distribution<double>(0, 360)(random_source()); }

enum class Fit { four, best, mint, angles };

struct Series {
  Fit fit;
  int points;
  const char* finished;
};

// One series of random circles through one fit; each result into
// circle_demo, faults to the trace.
void run_series(const Series& series, int circles, bool unit_circle) {
  double total_error = 0;
  for (int n = 0; n < circles; n++) {
    const sPoint centre =
        point(random_below(10000) / 100.0, random_below(10000) / 100.0, 0);
    const double radius = unit_circle ? 1 : 1 + random_below(10000) / 100.0;
    sPoint pts[16];
    double angles[16];
    for (int i = 0; i < series.points; i++) {
      angles[i] = random_angle();
      pts[i] = point(centre.y + radius * std::sin(radians(angles[i])),
                     centre.x + radius * std::cos(radians(angles[i])), 1);
    }
    switch (series.fit) {
      case Fit::four: circle_demo = find_centre_of_circle_4(pts[0], pts[1], pts[2], pts[3]); break;
      case Fit::best: circle_demo = find_best_circle(pts, series.points); break;
      case Fit::mint: circle_demo = find_mint_circle(pts, series.points); break;
      case Fit::angles: circle_demo = find_circle(pts[0], angles[0], pts[1], angles[1]); break;
    }
    if (!circle_demo.valid) {
      trace_value("Y Centre", centre.y);
      trace_value("X Centre", centre.x);
      const char* labels[3][2] = {{"Y   [0] ", "X   [0] "}, {"Y   [1] ", "X   [1] "},
                                  {"Y   [2] ", "X   [2] "}};
      for (int i = 0; i < 3; i++) {
        trace_value(labels[i][0], pts[i].y);
        trace_value(labels[i][1], pts[i].x);
      }
      trace_text("INVALID RESULT");
      continue;
    }
    const double dy = circle_demo.centre.y - centre.y, dx = circle_demo.centre.x - centre.x;
    total_error += std::fabs(dy) + std::fabs(dx);
    if (std::fabs(dy) > 0.00001 || std::fabs(dx) > 0.00001) {
      trace_value("Y Centre", centre.y);
      trace_value("X Centre", centre.x);
      trace_value("Y Centre Diff", dy);
      trace_value("X Centre Diff", dx);
    }
  }
  if (dll_trace_on()) {
    snprintf(guse, sizeof guse, "%s =%6.14e", series.finished, total_error);
    ongo_dll_add(guse);
  }
}

}  // namespace

void circle_test() {
  seed_from_clock();
  const Series series[] = {{Fit::four, 4, "FINISHED 4 !!"},
                           {Fit::best, 6, "FINISHED NTH 12 !!"},
                           {Fit::mint, 16, "FINISHED MINT 16 !!"},
                           {Fit::angles, 2, "FINISHED CIRC ANGLES !!"}};
  for (const Series& s : series) run_series(s, 1000, false);
}

void test_ellipse() {
  seed_from_clock();
  run_series({Fit::four, 4, "FINISHED 4 !!"}, 1, true);
}

void test_con() {
  auto trial = [](double pts[5][3]) {
    double k[6] = {};
    const int ok = toconic(pts[0], pts[1], pts[2], pts[3], pts[4], &k[0], &k[1], &k[2], &k[3],
                           &k[4], &k[5]);
    if (!dll_trace_on()) return;
    trace_text(ok ? "success" : "toconic failed");
    snprintf(guse, sizeof guse, "%g %g %g %g %g %g\n", k[0], k[1], k[2], k[3], k[4], k[5]);
    ongo_dll_add(guse);
    char values[TEXT_SIZE] = "";
    for (int i = 0; i < 5; i++) {
      const double x = pts[i][0], y = pts[i][1], w = pts[i][2];
      char one[64];
      snprintf(one, sizeof one, "%g ",
               k[0] * x * x + k[1] * x * y + k[2] * y * y + k[3] * x * w + k[4] * y * w +
                   k[5] * w * w);
      add_string(values, one, sizeof values);
    }
    str_set(guse, values, sizeof guse);
    ongo_dll_add(guse);
  };
  double fixed[5][3] = {{1, 0, 1}, {0, 1, 1}, {-1, 0, 1}, {0, -1, 1}, {0.6, 0.8, 1}};
  trial(fixed);
  for (int n = 0; n < 100000; n++) {
    double pts[5][3];
    for (auto& p : pts)
      for (double& v : p) v = random_below(30);
    trial(pts);
  }
}
