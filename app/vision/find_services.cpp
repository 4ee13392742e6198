#include "app/vision/find_services.h"

#include <algorithm>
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

// Without a current calibration a pixel is the unit.
double scale_by_x_pixel_size(double pixels) {
  if (calibration_item.Name[0] == 0) return pixels;
  return std::strtod(calibration_text("X_Pixel_Size:"), nullptr) * pixels;
}

double scale_by_y_pixel_size(double pixels) {
  if (calibration_item.Name[0] == 0) return pixels;
  return std::strtod(calibration_text("Y_Pixel_Size:"), nullptr) * pixels;
}

sMatrix calibration_frame() {
  // The store's location reader refuses an empty text; here it means the
  // picture plane lies at the world's origin.
  const char* text = calibration_text("Frame:");
  while (*text == ' ' || *text == '\t') text++;
  sMatrix frame;
  if (*text == 0)
    frame = matrix_make_transform_from_coords("Frame", 0, 0, 0, 0, 0, 0);
  else
    make_matrix_from_loc_string(&frame, "Frame", text);
  return frame;
}

sMatrix picture_point_to_world(double x, double y) {
  const sMatrix world = matrix_make_transform_from_coords(
      "World", scale_by_x_pixel_size(x), scale_by_y_pixel_size(y), 0, 0, 0, 0);
  const sMatrix frame = calibration_frame();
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

bool find_point_at(const mez_find* find, double d, double w, double* x, double* y) {
  const sMatrix point = find_point_frame(find, d, w);
  *x = point.elements[0][3];
  *y = point.elements[1][3];
  return point.valid != 0 && whole_position(*x) && whole_position(*y);
}

namespace {

uint64_t bits_of(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

}  // namespace

scan_offsets scan_line_offsets(double dx, double dy, double depth, int step, int end) {
  static struct {
    uint64_t dx, dy, depth;
    int step = 0, end = -1;
    double x[SEARCH_LIMIT], y[SEARCH_LIMIT];
  } table;
  if (end > SEARCH_LIMIT) end = SEARCH_LIMIT;
  if (step < 1) step = 1;
  if (table.end != end || table.step != step || table.dx != bits_of(dx) ||
      table.dy != bits_of(dy) || table.depth != bits_of(depth)) {
    for (int t = 0; t < end; t += step) {
      table.x[t] = dx * t / depth;
      table.y[t] = dy * t / depth;
    }
    table.dx = bits_of(dx);
    table.dy = bits_of(dy);
    table.depth = bits_of(depth);
    table.step = step;
    table.end = end;
  }
  return {table.x, table.y};
}

bool find_shows_details(const mez_find*, int number, const mez_program* program) {
  return program != nullptr && number == amez_shown_num &&
         (program->display_flags & MEZ_DISPLAY_EDGE_DOTS) != 0;
}

void add_result_mark(mez_program* program, int kind, double x1, double y1, double x2,
                     double y2) {
  if (program == nullptr) return;
  if (!whole_position(x1) || !whole_position(y1) || !whole_position(x2) || !whole_position(y2))
    return;
  add_graphic_point(program, kind, static_cast<int>(x1), static_cast<int>(y1),
                    static_cast<int>(x2), static_cast<int>(y2));
}

void add_chart_text(mez_program* program, double x, double y, int size, const char* text) {
  if (program == nullptr || program->chart == nullptr || !editor_program(program)) return;
  program->chart->Text(x, y, size, String(text != nullptr ? text : ""));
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
    find_point_at(find, 0, 0, &x0, &y0);
    program->mark_template.mark_colour = RED;
    add_result_mark(program, 1, x0, y0, 5, 5);
    program->mark_template.mark_colour = find_mark_colour;
    add_chart_text(program, x0, y0, FRAME_TEXT_SIZE, find_name(find));
    if (find_point_at(find, find->prop_values[3], 0, &x, &y)) {
      add_result_mark(program, 0, x0, y0, x, y);
      add_result_mark(program, 1, x, y, 3, 3);
      add_chart_text(program, x, y, FRAME_TEXT_SIZE, "Y");
    }
    const double width = find->prop_values[2];
    auto axis = [&](double w, const char* text) {
      if (!find_point_at(find, 0, w, &x, &y)) return;
      add_result_mark(program, 0, x0, y0, x, y);
      add_chart_text(program, x, y, FRAME_TEXT_SIZE, text);
    };
    axis(width, "X");
    if (shown && find->prop_values[5] != 0) axis(-find->prop_values[5], "FM");
    if (shown && find->prop_values[6] != 0) axis(width + find->prop_values[6], "FP");
  }
  program->mark_template.mark_colour = find_mark_colour;
}

namespace {

// The lines first..last - 1 of an axis-parallel band counted row by row,
// when each line keeps its column over the whole scan and all start on the
// same row (x0 + the offset then truncates to one column for every t, which
// the ends of the offsets' range show, as the sum grows with the offset).
// False, and nothing counted, when the band is not such a band.
bool count_rows_across(const image_context* image, const scan_offsets& offsets,
                       const double* x0, const double* y0, int first, int last, int end,
                       int step, int low, int high, int32_t (*parts)[256]) {
  constexpr int MOST = SEARCH_LIMIT;
  if (last - first > MOST) return false;
  for (int l = first + 1; l < last; l++)
    if (std::memcmp(&y0[l], &y0[first], sizeof(double)) != 0) return false;
  double low_offset = offsets.x[0], high_offset = offsets.x[0];
  for (int t = step; t < end; t += step) {
    low_offset = std::min(low_offset, offsets.x[t]);
    high_offset = std::max(high_offset, offsets.x[t]);
  }
  const double right = image->columns - 2, bottom = image->rows - 2;
  long at[MOST];
  int column[MOST], n = 0;
  for (int l = first; l < last; l++) {
    const double a = x0[l] + low_offset, b = x0[l] + high_offset;
    // A line wholly beyond one edge reads nothing; one that starts beyond
    // one edge and ends beyond the other crosses the picture, column by
    // column: not a band.
    if ((a < 2 && b < 2) || (a >= right && b >= right)) continue;
    const bool in_a = a >= 2 && a < right, in_b = b >= 2 && b < right;
    if (!in_a || !in_b || static_cast<int>(a) != static_cast<int>(b)) return false;
    column[n] = static_cast<int>(a);
    at[n] = static_cast<long>(column[n]) * image->bytes_per_pixel + image->channel;
    n++;
  }
  const bool readable = image->channel >= 0 && image->channel < image->bytes_per_pixel;
  // Every sample's value goes into the part histograms, kept or not (the
  // caller adds only the range's values to the grey histogram), and the
  // kept ones are summed per line, so that no sample waits on a branch
  // whose way the picture's noise decides. An empty range (low above high)
  // keeps nothing: no byte lies at 256.
  const int from = low > high ? 256 : std::max(low, 0);
  const unsigned span = low > high ? 0u : static_cast<unsigned>(std::min(high, 255) - from);
  int32_t kept[MOST] = {};
  auto in_range = [&](int v) { return static_cast<int>(static_cast<unsigned>(v - from) <= span); };
  // A group of readable rows side by side, each line's kept count summed
  // once for the group.
  auto count_rows = [&]<int ROWS>(const int* ys) {
    const unsigned char* rows[ROWS];
    int counted[ROWS] = {};
    for (int m = 0; m < ROWS; m++) rows[m] = image->row_table[ys[m]];
    for (int k = 0; k < n; k++) {
      int in_group = 0;
      for (int m = 0; m < ROWS; m++) {
        const int v = rows[m][at[k]];
        parts[(k + 2 * m) & 7][v]++;
        const int in = in_range(v);
        in_group += in;
        counted[m] += in;
      }
      kept[k] += in_group;
    }
    for (int m = 0; m < ROWS; m++)
      if (ys[m] < SEARCH_LIMIT) y_histogram[ys[m]] += counted[m];
  };
  constexpr int GROUP = 2;
  int held[GROUP], holding = 0;  // readable rows waiting for their group
  for (int t = 0; t < end; t += step) {
    const double y = y0[first] + offsets.y[t];
    if (!(y >= 2 && y < bottom)) continue;
    const int iy = static_cast<int>(y);
    if (readable && image->row_table[iy] != nullptr) {
      held[holding++] = iy;
      if (holding == GROUP) {
        count_rows.template operator()<GROUP>(held);
        holding = 0;
      }
      continue;
    }
    // Every sample of the row reads 0.
    parts[0][0] += n;
    if (in_range(0) == 0) continue;
    for (int k = 0; k < n; k++) kept[k]++;
    if (iy < SEARCH_LIMIT) y_histogram[iy] += n;
  }
  for (int m = 0; m < holding; m++) count_rows.template operator()<1>(&held[m]);
  for (int k = 0; k < n; k++)
    if (column[k] < SEARCH_LIMIT) x_histogram[column[k]] += kept[k];
  return true;
}

// The counts of count_pixels_in_range over a band of lines, each line
// sampled at the positions its own scan would take. Neighbouring lines
// whose offsets are the same to the last digit (most of them: the offsets
// change only where the lines' start positions reach another power of two)
// are taken together, row by row.
void count_band_pixels_in_range(const image_context* image, const mez_find* find,
                                const int* widths, int lines, int low, int high, int step) {
  constexpr int MOST = SEARCH_LIMIT;
  if (lines > MOST || step < 1 || !find_geometry_usable(find)) return;
  const double depth = find->prop_values[3];
  const int end = search_extent(depth);
  if (end <= 0) return;
  static double x0[MOST], y0[MOST], dx[MOST], dy[MOST];
  int n = 0;
  for (int l = 0; l < lines; l++) {
    double x1, y1;
    if (!find_point_at(find, 0, widths[l], &x0[n], &y0[n]) ||
        !find_point_at(find, depth, widths[l], &x1, &y1))
      continue;
    dx[n] = x1 - x0[n];
    dy[n] = y1 - y0[n];
    n++;
  }
  const double right = image->columns - 2, bottom = image->rows - 2;
  const bool readable = image->channel >= 0 && image->channel < image->bytes_per_pixel;
  const long bytes = image->bytes_per_pixel, channel = image->channel;
  // The row and its count are kept while the row stays the same (the lines
  // of an axis-parallel window cross a row side by side); the values go
  // into four part histograms in turn, so that a run of one value does not
  // wait on its own count.
  static int32_t parts[8][256];
  std::memset(parts, 0, sizeof parts);
  int part = 0;  // the fallback's turn among the part histograms
  for (int first = 0; first < n;) {
    int last = first + 1;
    while (last < n && std::memcmp(&dx[last], &dx[first], sizeof(double)) == 0 &&
           std::memcmp(&dy[last], &dy[first], sizeof(double)) == 0)
      last++;
    const scan_offsets offsets = scan_line_offsets(dx[first], dy[first], depth, step, end);
    if (count_rows_across(image, offsets, x0, y0, first, last, end, step, low, high, parts)) {
      first = last;
      continue;
    }
    int row_index = -1, row_count = 0;
    const unsigned char* row = nullptr;
    for (int t = 0; t < end; t += step) {
      for (int l = first; l < last; l++) {
        const double x = x0[l] + offsets.x[t];
        const double y = y0[l] + offsets.y[t];
        if (!(x >= 2 && x < right && y >= 2 && y < bottom)) continue;
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        if (iy != row_index) {
          if (row_index >= 0 && row_index < SEARCH_LIMIT) y_histogram[row_index] += row_count;
          row_index = iy;
          row_count = 0;
          row = readable ? image->row_table[iy] : nullptr;
        }
        const int v = row ? row[ix * bytes + channel] : 0;
        if (v < low || v > high) continue;
        parts[part][v]++;
        part = (part + 1) & 3;
        if (ix < SEARCH_LIMIT) x_histogram[ix]++;
        row_count++;
      }
    }
    if (row_index >= 0 && row_index < SEARCH_LIMIT) y_histogram[row_index] += row_count;
    first = last;
  }
  for (int v = std::max(low, 0); v <= std::min(high, 255); v++)
    for (const int32_t* part_histogram : parts) grey_histogram[v] += part_histogram[v];
}

}  // namespace

void start_pixel_count(mez_find* find) {
  set_prop_real(find, 18, 0.0);
  set_prop_real(find, 19, 0.0);
  std::memset(grey_histogram, 0, sizeof grey_histogram);
  std::memset(x_histogram, 0, sizeof x_histogram);
  std::memset(y_histogram, 0, sizeof y_histogram);
}

void count_pixels_in_range(const image_context* image, mez_find* find, int number, int marks,
                           mez_program* program, int low, int high, int step) {
  if (find == nullptr) return;
  start_pixel_count(find);
  set_find_frames(find);
  if (image == nullptr) return;
  // Dots are drawn in the order of the scan; the counts alone do not depend
  // on it, so they are taken across a band of lines at a time, which at
  // angle 0 reads each picture row once instead of every line crossing them.
  if ((marks != 0 && find_shows_details(find, number, program)) || step < 1) {
    walk_find_lines(find, step, [&](int w) {
      count_line_pixels_in_range(image, find, number, w, marks, program, low, high, step);
    });
    return;
  }
  constexpr int BAND = SEARCH_LIMIT;
  int band[BAND], lines = 0;
  auto count_band = [&] {
    count_band_pixels_in_range(image, find, band, lines, low, high, step);
    lines = 0;
  };
  walk_find_lines(find, step, [&](int w) {
    if (program != nullptr && search_extent(find->prop_values[3]) > 0)
      program->mark_template.mark_colour = GREEN;
    band[lines++] = w;
    if (lines == BAND) count_band();
  });
  if (lines > 0) count_band();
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
    if (dots) add_result_mark(program, 1, x, y, 2, 2);
  });
}
