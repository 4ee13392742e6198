#include "app/vision/tools/locate_tools.h"

#include <cstring>

#include "app/shell/trace_format.h"
#include "app/vision/anchor_signature.h"
#include "app/vision/tools/edge_line_tools.h"
#include "app/vision/edge_search.h"
#include "app/vision/value_labels.h"
#include "platform/vcl/curve_fit.h"
#include "shared/percentiles.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

uint16_t tip_histogram[SEARCH_LIMIT];

namespace {

constexpr int32_t GREEN = 0x8000;
constexpr int32_t BLUE = 0xFF0000;
// Locate's tip: the x percentile of the outline, then the points within
// TIP_BACK of it in x, then those within TIP_BAND of their median y.
constexpr int TIP_PERCENT = 60;
constexpr int TIP_BACK = 20;
constexpr int TIP_BAND = 30;
// Gross_Locate's lines lie trunc(0.5 % of the width) apart.
constexpr double GROSS_LINE_SHARE = 0.005;
// Font_Locate's local levels sample four times coarser than its scan.
constexpr int LEVEL_STEP_FACTOR = 4;
constexpr int CENTRAL_HALF_WIDTH = 100;

// Slots the tools read.
constexpr int POLARITY = 7;
constexpr int CUT_OFF = 8;
constexpr int STEP = 9;

// A sampling step of at least 1; beyond the longest line it samples
// position 0 only, as any larger step does.
int step_of(double value) {
  const int step = trunc_value(value);
  if (step < 1) return 1;
  return step > SEARCH_LIMIT ? SEARCH_LIMIT : step;
}

// A percent of at least 1.
int percent_of(double value) {
  const int percent = trunc_value(value);
  return percent < 1 ? 1 : percent;
}

// The picture x or y of edge point i.
double point_x(int i) { return find_edge_point(i).x; }
double point_y(int i) { return find_edge_point(i).y; }

// Counts coordinate(i) of the first n edge points for which keep(i) holds
// into the tip histogram (whole pixels 0..1199 only) and returns its
// percentile.
template <typename Coordinate, typename Keep>
int tip_percentile(int n, int percent, Coordinate coordinate, Keep keep) {
  std::memset(tip_histogram, 0, sizeof tip_histogram);
  for (int i = 0; i < n; i++) {
    if (!keep(i)) continue;
    const int cell = trunc_value(coordinate(i));
    if (cell >= 0 && cell < SEARCH_LIMIT) tip_histogram[cell]++;
  }
  return cutlist(tip_histogram, percent, SEARCH_LIMIT);
}

bool every_point(int) { return true; }

// The searches read the byte of each pixel at the find's output channel.
image_context picture_of(const sPicture* picture, const mez_find* find) {
  return make_image_context(picture, find->output_pane);
}

// A located point into the two result slots from first, with its label.
void report_position(mez_find* find, mez_program* program, int first, int x, int y) {
  set_prop_real(find, first, x);
  set_prop_real(find, first + 1, y);
  draw_position_label(find, program, x, y, x, y);
}

}  // namespace

mez_find* locate_tool(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr) return find;
  if (program != nullptr) program->detail_colour = GREEN;
  const image_context image = picture_of(picture, find);
  collect_edge_points(&image, find, index, program);
  const int n = edge_pass_ends[0];
  if (n <= 1) return find;
  const int a = tip_percentile(n, TIP_PERCENT, point_x, every_point);
  const int b = tip_percentile(n, 50, point_y,
                               [&](int i) { return trunc_value(point_x(i)) >= a - TIP_BACK; });
  const int c = tip_percentile(n, 50, point_x, [&](int i) {
    const int d = b - trunc_value(point_y(i));
    return (d < 0 ? -d : d) < TIP_BAND;
  });
  report_position(find, program, 10, c, b);
  trace_number("TIPX A", a);
  trace_number("TIPy A", b);
  trace_number("TIPX B", c);
  return find;
}

// Each line of it is a `scan_gross_edge_line`.
void scan_gross_edges(const image_context* image, mez_find* find, int index,
                      mez_program* program) {
  if (find == nullptr) return;
  draw_find_frame(image, find, index, program);
  set_prop_real(find, 18, 0.0);
  set_prop_real(find, 19, 0.0);
  find_curve_fit()->Init();
  quick_allocate_buffer(&tx_FI_PTS);
  const int step = step_of(GROSS_LINE_SHARE * find->prop_values[2]);
  walk_find_lines(find, step,
                  [&](int w) { find_preferred_edge_on_line(image, find, index, w, program); });
  edge_pass_ends[0] = edge_pass_ends[1] = edge_pass_ends[2] = num_in_buffer(&tx_FI_PTS);
}

mez_find* gross_locate_tool(const sPicture* picture, mez_find* find, int index,
                            mez_program* program) {
  if (find == nullptr) return find;
  const int px = percent_of(find->prop_values[10]);
  const int py = percent_of(find->prop_values[11]);
  const image_context image = picture_of(picture, find);
  scan_gross_edges(&image, find, index, program);
  const int n = edge_pass_ends[0];
  if (n <= 1) return find;
  const int x = tip_percentile(n, px, point_x, every_point);
  const int y = tip_percentile(n, py, point_y, every_point);
  trace_number("TIPX A", x);
  trace_number("TIPy A", y);
  report_position(find, program, 12, x, y);
  return find;
}

mez_find* weight_locate_tool(const sPicture* picture, mez_find* find, int index,
                             mez_program* program) {
  if (find == nullptr) return find;
  const int cut = percent_of(find->prop_values[CUT_OFF]);
  const int step = step_of(find->prop_values[STEP]);
  const bool dark = strings_compare(find->prop_texts[POLARITY], "Light_To_Dark") != 0;
  const image_context image = picture_of(picture, find);
  set_find_frames(find);
  const int level = measure_brightness(&image, find, index, program, cut);
  if (program != nullptr) {
    program->mark_template.mark_colour = BLUE;
    program->mark_template.mark_fill_colour = BLUE;
  }
  count_pixels_in_range(&image, find, index, 1, program, dark ? 0 : level, dark ? level : 255,
                        step);
  report_position(find, program, 12, cutlist_long(x_histogram, 50, SEARCH_LIMIT),
                  cutlist_long(y_histogram, 50, SEARCH_LIMIT));
  return find;
}

void scan_dark_features(const image_context* image, mez_find* find, int index,
                        mez_program* program, int step) {
  if (find == nullptr) return;
  start_pixel_count(find);
  walk_find_lines(find, step, [&](int w) {
    count_enclosed_dark_pixels_on_line(image, find, index, w, 1, program, step);
  });
}

mez_find* font_locate_tool(const sPicture* picture, mez_find* find, int index,
                           mez_program* program) {
  if (find == nullptr) return find;
  const int step = step_of(find->prop_values[STEP]);
  const image_context image = picture_of(picture, find);
  draw_find_frame(&image, find, index, program);
  // Without its level table the search cannot be made (traced).
  if (!make_tile_levels(&image, find, LEVEL_STEP_FACTOR * step)) return find;
  make_tile_noise();
  scan_dark_features(&image, find, index, program, step);
  auto central = [](const int32_t* histogram, int percent) {
    return cutlist_central(histogram, percent, SEARCH_LIMIT, CENTRAL_HALF_WIDTH);
  };
  report_position(find, program, 12, central(x_histogram, 50), central(y_histogram, 50));
  set_prop_real(find, 14, central(x_histogram, 80) - central(x_histogram, 20));
  set_prop_real(find, 15, central(y_histogram, 80) - central(y_histogram, 20));
  return find;
}
