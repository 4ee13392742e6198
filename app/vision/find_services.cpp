#include "app/vision/find_services.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/store/object_paths.h"
#include "app/vision/tool_marks.h"
#include "platform/vcl/screen_controls.h"

int32_t grey_histogram[GREY_HISTOGRAM_SIZE];
int32_t x_histogram[SEARCH_LIMIT];
int32_t y_histogram[SEARCH_LIMIT];

namespace {

constexpr int32_t GREEN = 0x8000;
constexpr int32_t RED = 0xFF;
constexpr int32_t SCRATCH_PROGRAM = 16;
constexpr int FRAME_TEXT_SIZE = 12;

// Geometry values beyond this are no picture position: a picture is a few
// thousand pixels, and the angle would have lost every digit below a turn.
constexpr double GEOMETRY_LIMIT = 1e7;

bool usable_number(double v) { return std::isfinite(v) && std::fabs(v) <= GEOMETRY_LIMIT; }

// A picture position that converts to whole numbers without overflow.
bool whole_position(double v) { return std::isfinite(v) && std::fabs(v) < 2e9; }

// Whose chart gets texts.
bool editor_program(const mez_program* program) {
  return (program->flags & MEZ_EDITOR_PROGRAM) != 0;
}

const char* find_name(const mez_find* find) { return find->name; }

// The text of a field of the current calibration, empty when there is none.
const char* calibration_text(const char* field) {
  const char* text = get_obj_attribute(&calibration_item, field, 0);
  return text != nullptr ? text : "";
}

}  // namespace

double scale_by_x_pixel_size(double pixels) {
  return std::strtod(calibration_text("X_Pixel_Size:"), nullptr) * pixels;
}

double scale_by_y_pixel_size(double pixels) {
  return std::strtod(calibration_text("Y_Pixel_Size:"), nullptr) * pixels;
}

sMatrix picture_point_to_world(double x, double y) {
  const sMatrix world = matrix_make_transform_from_coords(
      "World", scale_by_x_pixel_size(x), scale_by_y_pixel_size(y), 0, 0, 0, 0);
  // The store's location reader refuses an empty text; here it means the
  // picture plane lies at the world's origin.
  const char* text = calibration_text("Frame:");
  while (*text == ' ' || *text == '\t') text++;
  sMatrix frame;
  if (*text == 0)
    frame = matrix_make_transform_from_coords("Frame", 0, 0, 0, 0, 0, 0);
  else
    make_matrix_from_loc_string(&frame, "Frame", text);
  return matrix_operate("Rez_F", &frame, &world);
}

image_context make_image_context(const sPicture* picture, int channel) {
  image_context image{};
  if (picture == nullptr) return image;
  image.rows = picture->rows;
  image.columns = picture->columns;
  image.bytes_per_pixel = picture->bytes_per_pixel;
  image.row_table = picture->row_table;
  image.channel = channel;
  if (image.row_table == nullptr) image.rows = image.columns = 0;
  return image;
}

bool find_geometry_usable(const mez_find* find) {
  if (find == nullptr) return false;
  for (int k = 0; k < 5; k++)
    if (!usable_number(find->prop_values[k])) return false;
  return true;
}

int search_extent(double extent) {
  if (!(extent < SEARCH_LIMIT)) return std::isnan(extent) ? 0 : SEARCH_LIMIT;
  if (extent <= -1) return -1;
  return static_cast<int>(extent);
}

bool find_local_point(const mez_find* find, double d, double w, double* x, double* y) {
  const sMatrix point = find_point_frame(find, d, w);
  *x = point.elements[0][3];
  *y = point.elements[1][3];
  return point.valid != 0 && whole_position(*x) && whole_position(*y);
}

bool find_shows_details(const mez_find*, int number, const mez_program* program) {
  return program != nullptr && number == amez_shown_num &&
         (program->display_flags & MEZ_DISPLAY_EDGE_DOTS) != 0;
}

void add_search_mark(mez_program* program, int kind, double x1, double y1, double x2,
                     double y2) {
  if (program == nullptr) return;
  if (!whole_position(x1) || !whole_position(y1) || !whole_position(x2) || !whole_position(y2))
    return;
  add_graphic_point(program, kind, static_cast<int>(x1), static_cast<int>(y1),
                    static_cast<int>(x2), static_cast<int>(y2));
}

void add_chart_text(mez_program* program, double x, double y, int size, const char* text) {
  if (program == nullptr || program->chart == nullptr || !editor_program(program)) return;
  TRChart* chart = program->chart;
  const int kept = chart->TextSize;
  chart->TextSize = size;
  chart->Text(x, y, String(text != nullptr ? text : ""));
  chart->TextSize = kept;
}

void draw_find_frame(const image_context*, mez_find* find, int number, mez_program* program) {
  if (find == nullptr) return;
  set_find_frames(find);
  if (program == nullptr) return;
  const bool shown = number == amez_shown_num;
  const bool drawn = (program->display_flags & SCRATCH_PROGRAM) == 0 &&
                     ((program->display_flags & MEZ_DISPLAY_SINGLE) == 0 || shown) &&
                     find_geometry_usable(find);
  if (drawn) {
    double x0, y0, x, y;
    find_local_point(find, 0, 0, &x0, &y0);
    program->mark_template.mark_colour = RED;
    add_search_mark(program, 1, x0, y0, 5, 5);
    program->mark_template.mark_colour = find_mark_colour;
    add_chart_text(program, x0, y0, FRAME_TEXT_SIZE, find_name(find));
    if (find_local_point(find, find->prop_values[3], 0, &x, &y)) {
      add_search_mark(program, 0, x0, y0, x, y);
      add_search_mark(program, 1, x, y, 3, 3);
      add_chart_text(program, x, y, FRAME_TEXT_SIZE, "Y");
    }
    const double width = find->prop_values[2];
    auto axis = [&](double w, const char* text) {
      if (!find_local_point(find, 0, w, &x, &y)) return;
      add_search_mark(program, 0, x0, y0, x, y);
      add_chart_text(program, x, y, FRAME_TEXT_SIZE, text);
    };
    axis(width, "X");
    if (shown && find->prop_values[5] != 0) axis(-find->prop_values[5], "FM");
    if (shown && find->prop_values[6] != 0) axis(width + find->prop_values[6], "FP");
  }
  program->mark_template.mark_colour = find_mark_colour;
}

void count_pixels_in_range(const image_context* image, mez_find* find, int number, int marks,
                           mez_program* program, int low, int high, int step) {
  if (find == nullptr) return;
  set_prop_real(find, 18, 0.0);
  set_prop_real(find, 19, 0.0);
  set_find_frames(find);
  std::memset(grey_histogram, 0, sizeof grey_histogram);
  std::memset(x_histogram, 0, sizeof x_histogram);
  std::memset(y_histogram, 0, sizeof y_histogram);
  if (image == nullptr) return;
  walk_find_lines(find, step, [&](int w) {
    count_line_pixels_in_range(image, find, number, w, marks, program, low, high, step);
  });
}

void count_line_pixels_in_range(const image_context* image, mez_find* find, int number, int w,
                                int marks, mez_program* program, int low, int high, int step) {
  if (image == nullptr || find == nullptr || step < 1) return;
  const int end = search_extent(find->prop_values[3]);
  // The mark colour turns green for every sample position, sampled or not.
  if (program != nullptr && end > 0) program->mark_template.mark_colour = GREEN;
  const bool dots = marks != 0 && find_shows_details(find, number, program);
  walk_scan_line(image, find, w, step, [&](int, double x, double y) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const int v = picture_sample(image, ix, iy);
    if (v < low || v > high) return;
    grey_histogram[v]++;
    if (ix < SEARCH_LIMIT) x_histogram[ix]++;
    if (iy < SEARCH_LIMIT) y_histogram[iy]++;
    if (dots) add_search_mark(program, 1, x, y, 2, 2);
  });
}
