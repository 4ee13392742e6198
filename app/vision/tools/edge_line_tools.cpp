/*
 * Fits a straight line through the edge points of a find's window and locates where the edge ends
 * on both sides. Both tools only choose a fit option and pass on to find_edge_line, which has the
 * points collected, fits them and writes line, middle point and ends into properties 11 to 19.
 * collect_edge_points has to come first, because find_edge_point and edge_pass_ends are read after
 * it. The points lie in one sequence: the main points up to edge_pass_ends[0], then the two end
 * passes.
 */
#include "app/vision/tools/edge_line_tools.h"

#include <cmath>

#include "platform/vcl/curve_fit.h"
#include "app/vision/edge_search.h"
#include "app/vision/tool_marks.h"
#include "shared/lang_text.h"

namespace {

constexpr double OUTLIER_PIXELS = 3.0;
constexpr int REFINEMENTS = 10;
constexpr int32_t RED = 0xFF;

// y = k x + d in the library's line record (gradient and intercept).
sLine line_of(double k, double d) {
  sLine line{};
  line.gradient = k;
  line.intercept = d;
  line.valid = LINE_VALID;
  return line;
}

// The mean point of the main points first .. last - 1; false when there
// is none.
bool mean_point(int first, int last, sPoint* mean) {
  if (last <= first) return false;
  double x = 0, y = 0;
  for (int i = first; i < last; i++) {
    sPoint p = find_edge_point(i);
    x += p.x;
    y += p.y;
  }
  *mean = sPoint{y / (last - first), x / (last - first), 1, 0};
  return true;
}

// The end candidate of one end pass: the last of its points that lies on
// the line.
void end_of_pass(int first, int last, sPoint candidate, double k, double d, double quality,
                 int x_number, mez_find* find, mez_program* program) {
  // An empty pass writes and marks nothing, so its two properties keep the values they had.
  if (last <= first) return;
  for (int i = first; i < last; i++) {
    sPoint p = find_edge_point(i);
    // With a usable fit the point is moved vertically onto the line, so the test below holds and
    // the last point of the pass wins: k 0.5 and d 10 turn (20, 23) into (20, 20). Otherwise only
    // points within one pixel of the line, measured vertically, replace the candidate passed in.
    if (quality > 0.01) p.y = k * p.x + d;
    if (std::fabs(p.y - (k * p.x + d)) < 1) candidate = p;
  }
  find->prop_values[x_number] = candidate.x;
  find->prop_values[x_number + 1] = candidate.y;
  mark_prop_set(find, x_number);
  mark_prop_set(find, x_number + 1);
  add_graphic_point(program, 1, static_cast<int>(candidate.x), static_cast<int>(candidate.y), 3,
                    3);
}

}  // namespace


// The fit is made at the first call and shared by its callers, so entered points outlive a call;
// find_edge_line calls Init before each set of points it enters.
TCurveFit* find_curve_fit() {
  static TCurveFit fit(nullptr);
  return &fit;
}

mez_find* tool_find(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr) return find;
  int option = get_indexed_option(find->prop_texts[10]);
  if (option < 0 || option > 2) option = FIND_STANDARD;
  find_edge_line(picture, find, index, option, program);
  return find;
}

mez_find* tool_find_3rds(const sPicture* picture, mez_find* find, int index,
                         mez_program* program) {
  if (find == nullptr) return find;
  find_edge_line(picture, find, index, FIND_VIA_ENDS, program);
  return find;
}

void find_edge_line(const sPicture* picture, mez_find* find, int index, int option,
                    mez_program* program) {
  if (find == nullptr || program == nullptr) return;
  program->detail_colour = 0x8000;
  // The searches read the byte of each pixel at the find's output channel.
  const image_context image = make_image_context(picture, find->output_pane);
  collect_edge_points(&image, find, index, program, true);
  const int n = edge_pass_ends[0];
  // The line starts as the values stored in the find. With one main point or none no fit replaces
  // them, and the end passes are tested against that stored line.
  double k = find->prop_values[11], d = find->prop_values[12], quality = find->prop_values[13];
  // Without a line the end passes start from the one main point, if any.
  sPoint a = find_edge_point(0), b = a;
  TCurveFit* fit = find_curve_fit();
  if (n > 1) {
    sPoint middle = find_edge_point(n / 2);
    set_prop_real(find, 14, middle.x);
    set_prop_real(find, 15, middle.y);
    if (option == FIND_STANDARD || option == FIND_SIMPLE) {
      fit->Init();
      for (int i = 0; i < n; i++) {
        sPoint p = find_edge_point(i);
        fit->EnterStatValue(p.x, p.y);
      }
      fit->CalcLinFit(k, d, quality);
    }
    if (option == FIND_STANDARD) {
      // Each round tests all main points against the latest line, so a point rejected earlier can
      // come back once the line has moved. There is no early stop.
      for (int round = 0; round < REFINEMENTS; round++) {
        fit->Init();
        sLine line = line_of(k, d);
        for (int i = 0; i < n; i++) {
          sPoint p = find_edge_point(i);
          if (find_distance_of_point_from_line(line, p) < OUTLIER_PIXELS) {
            fit->EnterStatValue(p.x, p.y);
            continue;
          }
          program->mark_template.mark_colour = RED;
          program->mark_template.mark_fill_colour = RED;
          if (program->display_flags & MEZ_DISPLAY_EDGE_DOTS)
            add_graphic_point(program, 2, static_cast<int>(p.x), static_cast<int>(p.y), 2, 2);
        }
        // With two points or fewer left the previous line stands, as too little remains to refit.
        if (fit->NumData() > 2) fit->CalcLinFit(k, d, quality);
      }
    }
    if (option == FIND_VIA_ENDS) {
      sPoint first_mean, second_mean;
      // The middle point belongs to neither half: nine points give the means of 0..3 and 5..8. Two
      // points leave the second half empty, and the stored line remains.
      if (mean_point(0, n / 2, &first_mean) && mean_point(n / 2 + 1, n, &second_mean)) {
        sLine line = make_line_from_2_points(first_mean, second_mean);
        if (line.valid) {
          k = line.gradient;
          d = line.intercept;
          // A fixed figure, not a measured one; being above 0.01 it makes end_of_pass move its
          // points onto the line.
          quality = 0.75;
        }
      }
    }
    set_prop_real(find, 11, k);
    set_prop_real(find, 12, d);
    set_prop_real(find, 13, quality);
    a = find_edge_point(0);
    b = find_edge_point(n - 1);
    // Via the ends, the end points keep their y and x is solved from the line, which needs a slope
    // other than 0: k 2, d 10 and y 50 give x 20. The standard fit keeps x and moves y; the simple
    // fit leaves the points as found.
    if (option == FIND_VIA_ENDS && k != 0) {
      a.x = (a.y - d) / k;
      b.x = (b.y - d) / k;
    } else if (option == FIND_STANDARD && quality > 0.01) {
      a.y = k * a.x + d;
      b.y = k * b.x + d;
    }
    program->mark_template.mark_colour = result_colour(program, index);
    add_graphic_point(program, 0, static_cast<int>(a.x), static_cast<int>(a.y),
                      static_cast<int>(b.x), static_cast<int>(b.y));
  }
  // The first pass falls back on the first main point and the second on the last, so a and b must
  // already be adjusted to the line.
  end_of_pass(edge_pass_ends[0], edge_pass_ends[1], a, k, d, quality, 16, find, program);
  end_of_pass(edge_pass_ends[1], edge_pass_ends[2], b, k, d, quality, 18, find, program);
  for (int number = 16; number <= 19; number++) set_prop_real(find, number, find->prop_values[number]);
}
