#include "app/vision/tools/object_locate_tool.h"

#include <cstdint>
#include <cstring>

#include "app/vision/tools/colour_memo.h"
#include "app/vision/edge_search.h"
#include "app/vision/find_services.h"
#include "app/vision/measurement_run.h"
#include "app/vision/tool_marks.h"
#include "app/vision/tools/tool_pixels.h"
#include "app/vision/value_labels.h"
#include "shared/percentiles.h"

namespace {

constexpr int32_t BLUE = 0xFF0000;
constexpr int32_t GREEN = 0x008000;
constexpr int STEP = 8, X_RESULT = 11, Y_RESULT = 12;

// The run's classes as the tool classifies with them, prepared per run.
colour_class_table classes;
colour_class_memo memo;
// A scan line's pixels (at most SEARCH_LIMIT positions), where they lie and
// their things.
unsigned char line_pixels[3 * SEARCH_LIMIT];
int line_x[SEARCH_LIMIT], line_y[SEARCH_LIMIT];
int32_t line_things[SEARCH_LIMIT];

}  // namespace

void scan_colour_line(const sPicture* picture, mez_find* find, int index, int w, int marks,
                      mez_program* program, int step) {
  if (picture == nullptr || find == nullptr || step < 1) return;
  const image_context image = make_image_context(picture, 0);
  // The mark colour turns green for every sample position, usable or not.
  if (program != nullptr && search_extent(find->prop_values[3]) > 0)
    program->mark_template.mark_colour = GREEN;
  const bool dots = marks != 0 && find_shows_details(find, index, program);
  // A line scanned on its own classifies by its find's flags.
  if (memo.table == nullptr || memo.flags != find->class_flags) {
    prepare_colour_classes(&classes, colour_classes, colour_class_count);
    start_colour_memo(&memo, &classes, find->class_flags);
  }
  const int wanted = find->thing_index;
  // The line's pixels are gathered and classified as a row, then counted
  // and marked in the line's order.
  int count = 0;
  walk_scan_line(&image, find, w, step, [&](int, double x, double y) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    unsigned char grey[3];
    const unsigned char* pixel = pixel_colour(picture, ix, iy, grey);
    if (pixel == nullptr || count >= SEARCH_LIMIT) return;
    std::memcpy(&line_pixels[3 * count], pixel, 3);
    line_x[count] = ix;
    line_y[count++] = iy;
  });
  memo_colour_classes(&memo, line_pixels, count, line_things);
  for (int i = 0; i < count; i++) {
    if (line_things[i] != wanted) continue;
    const int ix = line_x[i], iy = line_y[i];
    if (ix < SEARCH_LIMIT) x_histogram[ix]++;
    if (iy < SEARCH_LIMIT) y_histogram[iy]++;
    if (dots) add_graphic_point(program, 1, ix, iy, 2, 2);
  }
}

void scan_colour_class(const sPicture* picture, mez_find* find, int index, mez_program* program,
                       int step) {
  if (find == nullptr) return;
  start_pixel_count(find);
  prepare_colour_classes(&classes, colour_classes, colour_class_count);
  start_colour_memo(&memo, &classes, find->class_flags);
  walk_find_lines(find, step, [&](int w) {
    scan_colour_line(picture, find, index, w, 1, program, step);
  });
}

mez_find* object_locate_tool(const sPicture* picture, mez_find* find, int index,
                             mez_program* program) {
  if (find == nullptr) return find;
  int step = trunc_value(find->prop_values[STEP]);
  step = step < 1 ? 1 : step > SEARCH_LIMIT ? SEARCH_LIMIT : step;
  set_find_frames(find);
  if (program != nullptr) {
    program->mark_template.mark_colour = BLUE;
    program->mark_template.mark_fill_colour = BLUE;
  }
  scan_colour_class(picture, find, index, program, step);
  const int x = cutlist_long(x_histogram, 50, SEARCH_LIMIT);
  const int y = cutlist_long(y_histogram, 50, SEARCH_LIMIT);
  set_prop_real(find, X_RESULT, x);
  set_prop_real(find, Y_RESULT, y);
  draw_position_label(find, program, x, y, x, y);
  return find;
}
