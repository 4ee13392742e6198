#include "app/vision/tools/width_tools.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/shell/trace_format.h"
#include "app/vision/edge_search.h"
#include "app/vision/find_services.h"
#include "app/vision/tools/measure_geometry.h"
#include "app/vision/value_labels.h"
#include "shared/circle_fit.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

namespace {

constexpr int32_t RED = 0xFF;
constexpr int32_t GREEN = 0x8000;
constexpr int DEFAULT_CONTRAST = 8;
constexpr double PROFILE_STEP = 0.2;
constexpr int SLICES = 10;
constexpr int32_t NO_FRAMES = 16;
constexpr int FIRST_EDGE = 1;

// The results of Width.
constexpr int WIDTH_PIXELS = 10, WIDTH_MICRON = 11, WIDTH_END1_X = 12;
// The results of Hist_Width.
constexpr int HW_PIXELS = 10, HW_MICRON = 11;

// Scratch finds of the tools: a find is about 87 KB, so the copies live on
// the heap, made once and kept.
mez_find* scratch_find(std::unique_ptr<mez_find>& kept) {
  if (!kept) kept = std::make_unique<mez_find>();
  return kept.get();
}

// The mean point of the main-scan edge points; false when there is none.
bool mean_main_point(double* x, double* y) {
  const int n = edge_pass_ends[0];
  if (n <= 0) return false;
  double sx = 0, sy = 0;
  for (int i = 0; i < n; i++) {
    const sPoint p = find_edge_point(i);
    sx += p.x;
    sy += p.y;
  }
  *x = sx / n;
  *y = sy / n;
  return true;
}

// The line between the ends in the find's result colour and the label of
// the value at its middle.
void draw_measured_line(const mez_find* find, mez_program* program, double x1, double y1,
                        double x2, double y2, double value, int digits) {
  program->mark_template.mark_colour = find_result_colour;
  add_result_mark(program, 0, x1, y1, x2, y2);
  int x, y;
  if (middle_position(x1, y1, x2, y2, &x, &y))
    draw_value_label(find, program, x, y, nullptr, value, digits, 1);
}

// The contrast of property 9: its whole part when 1..255, else 8.
int contrast_of(const mez_find* find) {
  const double v = find->prop_values[9];
  return v >= 1 && v < 256 ? static_cast<int>(v) : DEFAULT_CONTRAST;
}

// Whether a profile step of difference d passes the polarity letter, the
// best so far and the contrast.
bool step_qualifies(int d, char letter, int best, int contrast) {
  if (letter == 'L' && d >= 0) return false;
  if (letter == 'D' && d <= 0) return false;
  const int a = std::abs(d);
  return a > best && a > contrast;
}

}  // namespace

mez_find* width_tool(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr || program == nullptr) return find;
  static std::unique_ptr<mez_find> kept;
  mez_find* scan = scratch_find(kept);
  const image_context image = make_image_context(picture, find->output_pane);
  // "Any" and every other text measure dark-to-light first.
  const bool light_first = strings_compare(find->prop_texts[7], "Light_To_Dark") != 0;
  double ends[2][2] = {{0, 0}, {0, 0}};
  bool found[2] = {false, false};
  for (int pass = 0; pass < 2; pass++) {
    *scan = *find;
    const bool light_to_dark = (pass == 0) == light_first;
    str_set(scan->prop_texts[7], light_to_dark ? "Light_To_Dark" : "Dark_To_Light",
            MEZ_TEXT_SIZE);
    program->detail_colour = pass == 0 ? RED : GREEN;
    collect_edge_points(&image, scan, index, program);
    found[pass] = mean_main_point(&ends[pass][0], &ends[pass][1]);
  }
  const double x1 = ends[0][0], y1 = ends[0][1], x2 = ends[1][0], y2 = ends[1][1];
  set_prop_real(find, WIDTH_END1_X, x1);
  set_prop_real(find, WIDTH_END1_X + 1, y1);
  set_prop_real(find, WIDTH_END1_X + 2, x2);
  set_prop_real(find, WIDTH_END1_X + 3, y2);
  if (!found[0] || !found[1]) {
    // A missing end would be the picture's origin: the width fails, so
    // that no limit passes it and finds that refer to it fail.
    set_prop_real(find, WIDTH_PIXELS, 0);
    set_prop_real(find, WIDTH_MICRON, 0);
    find->result = 0;
    str_set(find->error_text, "Not Found", MEZ_TEXT_SIZE);
    return find;
  }
  set_prop_real(find, WIDTH_PIXELS, pixel_distance(x2 - x1, y2 - y1));
  set_prop_real(find, WIDTH_MICRON, world_distance(x2 - x1, y2 - y1));
  find->result = find->prop_values[WIDTH_MICRON];
  draw_measured_line(find, program, x1, y1, x2, y2, find->result, 0);
  return find;
}

mez_find* hist_width_tool(const sPicture* picture, mez_find* find, int index,
                          mez_program* program) {
  if (find == nullptr || program == nullptr) return find;
  static std::unique_ptr<mez_find> kept;
  mez_find* profile_find = scratch_find(kept);
  *profile_find = *find;
  const int option = get_indexed_option(find->prop_texts[8]);
  const int contrast = contrast_of(find);
  const char letter = find->prop_texts[7][0];
  const double entries = find->prop_values[3] / PROFILE_STEP;
  const int count = entries >= 1 && entries < 2e9 ? static_cast<int>(entries) : 0;
  const image_context image = make_image_context(picture, find->output_pane);
  // A profile that could not be had computes no entry.
  cross_profile_length = 0;
  build_cross_profile(&image, profile_find, index, PROFILE_STEP, program);
  if (count < 3) return find;
  // Entries whose lines lie beyond the picture are 0.
  auto entry = [](int i) { return i < cross_profile_length ? cross_profile[i] : 0.0; };
  // Beyond the computed entries every difference is 0: the searches end
  // one entry past them.
  const int length = cross_profile_length;
  int best = 0, first = 0;
  for (int i = 2; i < count - 2 && i <= length; i++) {
    const int d = static_cast<int>(entry(i) - entry(i - 1));
    if (!step_qualifies(d, letter, best, contrast)) continue;
    best = std::abs(d);
    first = i;
    if (option == FIRST_EDGE) break;
  }
  best = 0;
  int second = 0;
  for (int i = count - 2 < length - 1 ? count - 2 : length - 1; i > 2; i--) {
    const int d = static_cast<int>(entry(i) - entry(i + 1));
    if (!step_qualifies(d, letter, best, contrast)) continue;
    best = std::abs(d);
    second = i;
    if (option == FIRST_EDGE) break;
  }
  tracef("%s =%6.8f", "Fist X", static_cast<double>(first));
  tracef("%s =%6.8f", "Fist Y", static_cast<double>(second));
  set_find_frames(find);
  if (second <= first) return find;
  const double along = 0.5 * find->prop_values[3];
  double x1, y1, x2, y2;
  if (!find_point_at(find, PROFILE_STEP * first, along, &x1, &y1) ||
      !find_point_at(find, PROFILE_STEP * second, along, &x2, &y2))
    return find;
  set_prop_real(find, HW_PIXELS, pixel_distance(x2 - x1, y2 - y1));
  set_prop_real(find, HW_MICRON, world_distance(x2 - x1, y2 - y1));
  find->result = find->prop_values[HW_MICRON];
  draw_measured_line(find, program, x1, y1, x2, y2, find->result, -1);
  return find;
}

mez_find* belly_tool(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr || program == nullptr) return find;
  // The slices measure in a scratch program without frames or marks, whose
  // own list of marks is dropped afterwards; it shares the chart, so their
  // value labels stay. The program holds its item, about 600 KB: the copy
  // lives on the heap.
  auto scratch = std::make_unique<mez_program>(*program);
  scratch->display_flags = NO_FRAMES;
  scratch->graphic_items = heap_buffer("graphic_its", sizeof(graphic_mark), 2000);
  auto slice = std::make_unique<mez_find>();
  const image_context image = make_image_context(picture, find->output_pane);
  set_find_frames(find);
  draw_find_frame(&image, find, index, program);
  const double xx = find->prop_values[0], yy = find->prop_values[1];
  const double width = find->prop_values[2];
  sPoint points[SLICES] = {};
  for (int k = 0; k < SLICES; k++) {
    double sx, sy;
    if (!find_point_at(find, 0, 0.1 * k * width, &sx, &sy)) continue;
    *slice = *find;
    set_prop_real(slice.get(), 0, sx);
    set_prop_real(slice.get(), 1, sy);
    set_prop_real(slice.get(), 2, 0.1 * width);
    width_tool(picture, slice.get(), index, scratch.get());
    const double w = slice->result;
    if (w == 0) continue;
    const double h = 0.5 * w, d = world_distance(sx - xx, sy - yy);
    points[k] = sPoint{d, h, LINE_VALID, 0};
    tracef("%s =%6.8f", "XX =", h);
    tracef("%s =%6.8f", "YY =", d);
  }
  release_buffer(&scratch->graphic_items);
  // A slice without its point gives no circle: its place would hold no
  // defined value.
  for (int k : {1, 3, 6, 9})
    if (!points[k].valid) return find;
  const sCircle circle = find_centre_of_circle_4(points[1], points[3], points[6], points[9]);
  if (circle.valid) find->result = circle.radius;
  return find;
}
