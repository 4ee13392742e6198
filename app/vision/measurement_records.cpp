#include "app/vision/measurement_records.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/vision/edge_line_tools.h"
#include "app/vision/tool_marks.h"

int selected_find = -1;
double light_level = 1.0;

S0buffer find_edge_points = heap_buffer("tx_FI_PTS", sizeof(sMatrix), FIND_EDGE_POINTS);
int find_pass_ends[3] = {0, 0, 0};

mez_tool mezure_tools[MEZ_TOOL_ROWS] = {};

namespace {

// The rows of the tools built so far, entered when the program loads.
bool enter_tools() {
  mezure_tools[20] = mez_tool{"Find", find_property_tags, tool_find, 11, 20};
  mezure_tools[23] = mez_tool{"Find_3rds", find_property_tags, tool_find_3rds, 10, 20};
  return true;
}
const bool tools_entered = enter_tools();

constexpr double DEGREES = 3.141592653589793 / 180.0;
constexpr double LONGEST_WINDOW = 1200;

// Brightness 0..255 of the pixel at the truncated position, or -1 outside.
int brightness_at(const sPicture* picture, double x, double y) {
  const unsigned char* p = picture_pixel(picture, static_cast<int>(x), static_cast<int>(y));
  if (p == nullptr) return -1;
  if (picture->bytes_per_pixel < 3) return p[0];
  unsigned char m = p[0] > p[1] ? p[0] : p[1];
  return m > p[2] ? m : p[2];
}

void add_edge_point(double x, double y) {
  sMatrix point = matrix_create_4x4_transform("Edge");
  point.elements[0][3] = x;
  point.elements[1][3] = y;
  add_to_buffer(&find_edge_points, &point);
}

// The first step of brightness on the scan line across the window at t;
// true with its position when there is one.
bool scan_across(const sPicture* picture, const mez_find* find, double t, double* x,
                 double* y) {
  const find_window& w = find->window;
  int polarity = static_cast<int>(find->numbers[7]);
  double contrast = find->numbers[9] > 1 ? find->numbers[9] : 1;
  int depth = static_cast<int>(w.depth);
  double base_x = w.x + t * w.along_x, base_y = w.y + t * w.along_y;
  int before = brightness_at(picture, base_x, base_y);
  for (int s = 1; s < depth; s++) {
    double px = base_x + s * w.across_x, py = base_y + s * w.across_y;
    int now = brightness_at(picture, px, py);
    if (before >= 0 && now >= 0) {
      int step = now - before;
      bool counts = polarity == 1 ? step >= contrast
                    : polarity == 2 ? -step >= contrast
                                    : std::abs(step) >= contrast;
      if (counts) {
        // Half-way between the two samples of the step.
        *x = base_x + (s - 0.5) * w.across_x;
        *y = base_y + (s - 0.5) * w.across_y;
        return true;
      }
    }
    before = now;
  }
  return false;
}

}  // namespace

mez_program make_mez_program() {
  mez_program program{};
  program.graphics = heap_buffer("tx_Graphics", sizeof(graphic_mark), 100);
  return program;
}

int32_t mez_result_colour(const mez_program*, int index) {
  return index == selected_find ? 0xFF00 : 0x8000;
}

void set_find_number(mez_find* find, int k, double value) {
  if (find == nullptr || k < 0 || k >= MEZ_FIND_PROPERTIES) return;
  find->numbers[k] = value;
  std::snprintf(find->texts[k], MEZ_TEXT_SIZE, "%8.05f", value);
}

void compute_find_window(mez_find* find) {
  if (find == nullptr) return;
  find_window& w = find->window;
  w.x = find->numbers[0];
  w.y = find->numbers[1];
  w.width = find->numbers[2];
  w.depth = find->numbers[3];
  w.angle = find->numbers[4];
  w.along_x = std::cos(w.angle * DEGREES);
  w.along_y = std::sin(w.angle * DEGREES);
  w.across_x = -w.along_y;
  w.across_y = w.along_x;
}

sPoint find_edge_point(int i) {
  const sMatrix* m = static_cast<const sMatrix*>(position_in_buffer(&find_edge_points, i));
  if (m == nullptr) return sPoint{};
  return sPoint{m->elements[1][3], m->elements[0][3], 1, 0};
}

void collect_find_edges(const sPicture* picture, mez_find* find, int index, int,
                        mez_program* program) {
  find_pass_ends[0] = find_pass_ends[1] = find_pass_ends[2] = 0;
  if (find == nullptr) return;
  quick_allocate_buffer(&find_edge_points);
  set_find_number(find, 18, 0);
  set_find_number(find, 19, 0);
  compute_find_window(find);
  const bool draw = program != nullptr && index == selected_find &&
                    (program->display_flags & MEZ_DISPLAY_EDGE_DOTS) != 0;
  auto keep = [&](double t) {
    double x, y;
    if (num_in_buffer(&find_edge_points) >= FIND_EDGE_POINTS) return;
    if (!scan_across(picture, find, t, &x, &y)) return;
    add_edge_point(x, y);
    if (draw) {
      program->line_colour = program->edge_colour;
      add_graphic_point(program, 1, static_cast<int>(x), static_cast<int>(y), 3, 3);
    }
  };
  double length = find->window.width;
  if (length > LONGEST_WINDOW) length = LONGEST_WINDOW;
  if (length < 0) length = 0;
  for (int i = 0; i <= 100; i++) keep(length * i / 100);
  find_pass_ends[0] = num_in_buffer(&find_edge_points);
  int minus = static_cast<int>(find->numbers[5]);
  if (minus >= 2)
    for (int t = 1; t <= minus; t++) keep(-t);
  find_pass_ends[1] = num_in_buffer(&find_edge_points);
  int plus = static_cast<int>(find->numbers[6]);
  if (plus >= 2)
    for (int t = 1; t <= plus; t++) keep(length + t);
  find_pass_ends[2] = num_in_buffer(&find_edge_points);
}

const mez_tool* find_mez_tool(const char* name) {
  if (name == nullptr) return nullptr;
  for (const mez_tool& tool : mezure_tools)
    if (tool.name != nullptr && std::strcmp(tool.name, name) == 0) return &tool;
  return nullptr;
}
