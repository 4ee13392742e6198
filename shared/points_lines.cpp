/*
 * Computes lines, crossings, perpendiculars and fits in slope-intercept form from points held y
 * first. The geometry operations take and return records by value and lean on line_throo_point and
 * intersection_of_lines for the common steps. The line buffer functions share the ring buf_PTS:
 * zero_line_buf empties it, add_point_to_line_buf fills it, and classify_line_buf or
 * mark_distances then works on what it holds. Both of these overwrite the tag of each buffered
 * point, so the marks of one are lost once the other runs.
 */
#include "shared/points_lines.h"

#include <cmath>
#include <cstdio>

#include "shared/geometry_common.h"
#include "shared/host_callbacks.h"
#include "shared/text_utils.h"

using geometry_common::degrees;
using geometry_common::degrees_atan2;
using geometry_common::point;
using geometry_common::point_distance;
using geometry_common::radians;
using geometry_common::trace_count;

S0buffer buf_PTS = heap_buffer("tx_FI_PTS", static_cast<int>(sizeof(sPoint)), 1000);

namespace {

// Distance in single precision, as the line buffer measures its runs.
float float_distance(const sPoint& a, const sPoint& b) {
  return static_cast<float>(point_distance(a, b));
}

// Points into the ring's own storage, so a tag written through it stays with the buffered point.
// It is null outside the held positions, so callers keep i below the count.
sPoint* buffered(int i) { return static_cast<sPoint*>(position_in_buffer(&buf_PTS, i)); }

// Mean point of the buffered points first .. last (inclusive).
sPoint buffered_mean(int first, int last) {
  sPoint m{};
  for (int i = first; i <= last; i++) {
    m.y += buffered(i)->y;
    m.x += buffered(i)->x;
  }
  const int n = last - first + 1;
  // An empty range skips the division and leaves valid at 0.
  if (n > 0) {
    m.y /= n;
    m.x /= n;
    m.valid = 1;
  }
  return m;
}

}  // namespace

void sLine::calculate_angle() { angle = gradient == 0 ? 0 : degrees_atan2(gradient, 1); }

sLine line_throo_point(double m, sPoint P) {
  sLine line{};
  line.gradient = m;
  line.intercept = P.y - m * P.x;
  line.mid = P;
  line.valid = LINE_VALID;
  return line;
}

sLine make_line_from_2_points(sPoint P1, sPoint P2) {
  const double dx = P2.x - P1.x, dy = P2.y - P1.y;
  // Equal x means a vertical line or the same point twice; neither has a gradient to hold.
  if (dx == 0) return sLine{};
  sLine line{};
  line.gradient = dy / dx;
  line.angle = degrees_atan2(line.gradient, 1);
  line.mid = point((P1.y + P2.y) / 2, (P1.x + P2.x) / 2, 0);
  line.intercept = line.mid.y - line.gradient * line.mid.x;
  line.first = P1;
  line.second = P2;
  line.valid = LINE_VALID;
  return line;
}

sLine make_perpendicular_from_2_points(sPoint P1, sPoint P2) {
  sLine line = make_line_from_2_points(P1, P2);
  // The perpendicular of a horizontal line is vertical, and -1 / gradient would divide by zero.
  if (!line.valid || line.gradient == 0) {
    line.valid = 0;
    return line;
  }
  line.gradient = -1 / line.gradient;
  // The old intercept belongs to the old gradient; this one keeps the turned line on the middle
  // point.
  line.intercept = line.mid.y - line.gradient * line.mid.x;
  return line;
}

sLine make_perpendicular_from_gradient_and_point(double m, sPoint P) {
  if (m == 0) {
    sLine flat = line_throo_point(0, P);
    flat.valid = 0;
    return flat;
  }
  return line_throo_point(-1 / m, P);
}

sPoint intersection_of_lines(sLine L1, sLine L2) {
  // Exactly equal gradients, coincident lines included, would divide by zero below. Otherwise y =
  // 2x + 1 and y = -x + 4 meet at x = (4 - 1) / (2 + 1) = 1, y = 3.
  if (L1.gradient == L2.gradient) return sPoint{};
  const double x = (L2.intercept - L1.intercept) / (L1.gradient - L2.gradient);
  return point(L1.gradient * x + L1.intercept, x, LINE_VALID);
}

sLine connect_line(sLine L1, sLine L2) {
  sLine line = L1;
  if (L1.gradient != 0) {
    const sLine across = line_throo_point(-1 / L1.gradient, L1.mid);
    line.gradient = across.gradient;
    line.intercept = across.intercept;
    line.angle = 0;
    line.second = intersection_of_lines(across, L2);
  } else {
    // The perpendicular of a horizontal line is vertical: marked by the
    // gradient 999999, its foot is the point of L2 straight above or below.
    line.gradient = 999999;
    line.second = point(L2.gradient * L1.mid.x + L2.intercept, L1.mid.x, LINE_VALID);
  }
  line.first = L1.mid;
  line.valid = LINE_VALID;
  return line;
}

sLine central_axis(sLine L1, sLine L2) {
  sLine axis{};
  axis.mid = intersection_of_lines(L1, L2);
  // With a horizontal line on either side no axis is made: valid stays 0, while mid holds the
  // crossing if there is one.
  if (L1.gradient == 0 || L2.gradient == 0) return axis;
  if (!axis.mid.valid) {
    // Parallel lines have no intersection; their central axis is the line
    // midway between them.
    return line_throo_point(L1.gradient,
                            point((L1.intercept + L2.intercept) / 2, 0, LINE_VALID));
  }
  // The angles are averaged, not the gradients: gradients 1 and 2 are 45 and 63.4 degrees, so the
  // axis lies at 54.2 degrees with gradient 1.39, not 1.5.
  const double a = (degrees(std::atan(L1.gradient)) + degrees(std::atan(L2.gradient))) * 0.5;
  return line_throo_point(std::tan(radians(a)), axis.mid);
}

sPoint move_on_line(sLine L, sPoint P, double d) {
  // The arctangent stays within -90 to 90 degrees, so its cosine is not negative: a positive d
  // moves towards larger x, a negative one towards smaller x.
  const double t = std::atan(L.gradient);
  return point(P.y + d * std::sin(t), P.x + d * std::cos(t), 0);
}

// Joins the means of the points left and right of the mean x for the gradient, then puts the line
// through the overall mean. For (x, y) of (0, 0), (1, 1), (2, 2), (3, 5) the group means are (0.5,
// 0.5) and (2.5, 3.5), which gives gradient 1.5 and intercept 2 - 1.5 * 1.5 = -0.25.
sLine points_line(const sPoint* P, int n) {
  if (P == nullptr || n <= 0) return sLine{};
  sPoint mean{};
  for (int i = 0; i < n; i++) {
    mean.y += P[i].y;
    mean.x += P[i].x;
  }
  mean.y /= n;
  mean.x /= n;
  sPoint lower{}, upper{};
  int n_lower = 0, n_upper = 0;
  for (int i = 0; i < n; i++) {
    // A point exactly at the mean x counts in both groups.
    if (P[i].x <= mean.x) {
      lower.y += P[i].y;
      lower.x += P[i].x;
      n_lower++;
    }
    if (P[i].x >= mean.x) {
      upper.y += P[i].y;
      upper.x += P[i].x;
      n_upper++;
    }
  }
  lower = n_lower ? point(lower.y / n_lower, lower.x / n_lower, 0) : mean;
  upper = n_upper ? point(upper.y / n_upper, upper.x / n_upper, 0) : mean;
  if (upper.x == lower.x) return sLine{};
  sLine line{};
  line.gradient = (upper.y - lower.y) / (upper.x - lower.x);
  line.intercept = mean.y - line.gradient * mean.x;
  line.mid = mean;
  line.first = lower;
  line.second = upper;
  line.valid = LINE_VALID;
  return line;
}

double find_distance_of_point_from_line(sLine L, sPoint P, sPoint* foot) {
  sPoint at;
  if (L.gradient == 0) {
    // A horizontal line: the foot lies straight above or below P.
    at = point(L.intercept, P.x, LINE_VALID);
  } else {
    // For y = x and P at x 2, y 0 the perpendicular is y = -x + 2, the foot x 1, y 1 and the
    // distance 1.41.
    at = intersection_of_lines(line_throo_point(-1 / L.gradient, P), L);
  }
  if (foot) *foot = at;
  return point_distance(P, at);
}

// ------------------------------------------------------------ line buffer

void zero_line_buf() { quick_allocate_buffer(&buf_PTS); }

void add_point_to_line_buf(sPoint P) {
  // quick_allocate_buffer also empties the ring, so it may run here only while there is no
  // storage. A full ring takes no further point.
  if (buf_PTS.data == nullptr) quick_allocate_buffer(&buf_PTS);
  add_to_buffer(&buf_PTS, &P);
}

// Fits a line to the longest run by joining the means of its two halves. With x at 0, 1, 2, 10, 11
// on one level and gap 2 the tags become 0, 0, 0, 1, 1, and the line joins point 0 to the mean of
// points 1 and 2.
sLine classify_line_buf(double gap) {
  const int count = num_in_buffer(&buf_PTS);
  for (int i = 0; i < count; i++) buffered(i)->tag = 0;
  trace_count("buf_PTS.num_items", count);
  if (count < 2) return sLine{};

  // Runs of neighbours no further than gap apart; each point's tag is its run.
  int run = 0, run_start = 0;
  int best_start = 0, best_end = 0, best_length = 0;
  auto close_run = [&](int end) {
    // The strict comparison keeps the earliest of equally long runs.
    if (end - run_start + 1 > best_length) {
      best_length = end - run_start + 1;
      best_start = run_start;
      best_end = end;
    }
  };
  for (int i = 1; i < count; i++) {
    const float d = float_distance(*buffered(i - 1), *buffered(i));
    geometry_common::trace_value("Dist", d);
    if (d > gap) {
      close_run(i - 1);
      run++;
      run_start = i;
    }
    buffered(i)->tag = run;
  }
  // No gap follows the last run, so the loop has not closed it.
  close_run(count - 1);

  const int s = best_start, e = best_end, m = (s + e) / 2;
  if (dll_trace_on()) {
    snprintf(guse, sizeof guse, "%s:%d:%d:%d", "Nums", s, m, e);
    ongo_dll_add(guse);
    snprintf(guse, sizeof guse, "%s:%d:%d", "Scores", m - s, e - m + 1);
    ongo_dll_add(guse);
  }
  // A run of one or two points has m equal to s and so an empty first half; a line needs three.
  if (m - s <= 0 || e - m + 1 <= 0) return sLine{};
  return make_line_from_2_points(buffered_mean(s, m - 1), buffered_mean(m, e));
}

void mark_distances() {
  const int count = num_in_buffer(&buf_PTS);
  for (int i = 0; i < count; i++) buffered(i)->tag = 500;
  trace_count("buf_PTS.num_items", count);
  for (int i = 1; i + 1 < count; i++) {
    const float before = float_distance(*buffered(i - 1), *buffered(i));
    const float after = float_distance(*buffered(i), *buffered(i + 1));
    buffered(i)->tag = static_cast<int32_t>(before > after ? before : after);
  }
}
