#include "app/vision/tools/twig_tool.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/shell/trace_format.h"
#include "app/vision/edge_search.h"
#include "app/vision/find_services.h"
#include "app/vision/tool_marks.h"
#include "shared/percentiles.h"

namespace {

constexpr int32_t GREEN = 0x008000, LIME = 0x00FF00, BLUE = 0xFF0000, WHITE = 0xFFFFFF;
constexpr int BIG_X = 6, BIG_Y = 7, MAG = 8;

// The column colours of the current run.
colour_sample column_colours[TWIG_COLUMNS];

// The number of whole positions i = 0, 1, ... with i < extent, held at most.
int positions_below(double extent, int most) {
  if (!(extent > 0)) return 0;
  const double n = std::ceil(extent);
  return n > most ? most : static_cast<int>(n);
}

// The band's columns as colours: the lower median of each byte over the
// band's rows inside the picture less its outermost rows and columns; a
// column without samples is black. Rows and columns off the picture are
// not visited.
void read_column_colours(const sPicture* picture, int x0, int y0, int columns, double depth) {
  const int height = picture != nullptr ? picture->rows : 0;
  const int width = picture != nullptr ? picture->columns : 0;
  const int bytes = picture != nullptr ? picture->bytes_per_pixel : 0;
  // Rows y0 + j for j below the depth, within 1 .. height - 2.
  const long first_row = std::max(0L, 1L - y0);
  const long end_row = std::min(static_cast<long>(positions_below(depth, 2000000000)),
                                static_cast<long>(height) - 1 - y0);
  uint16_t histograms[3][256];
  for (int i = 0; i < columns; i++) {
    std::memset(histograms, 0, sizeof histograms);
    const long x = static_cast<long>(x0) + i;
    if (x >= 1 && x < width - 1 && bytes > 0)
      for (long j = first_row; j < end_row; j++) {
        const unsigned char* row = picture->row_table[y0 + j];
        if (row == nullptr) continue;
        const unsigned char* p = row + x * bytes;
        // A grey picture's one byte stands for all three.
        histograms[0][p[0]]++;
        histograms[1][p[bytes >= 3 ? 1 : 0]]++;
        histograms[2][p[bytes >= 3 ? 2 : 0]]++;
      }
    unsigned char median[3];
    for (int b = 0; b < 3; b++)
      median[b] = static_cast<unsigned char>(cutlist(histograms[b], 50, 256));
    column_colours[i] = colour_sample_of_pixel(median);
  }
}

}  // namespace

double twig_colour_distance(int flags, const colour_sample& a, const colour_sample& b) {
  double d = 0;
  if (flags & 0x001)
    d += std::fabs(a.hue_yellow - b.hue_yellow) + std::fabs(a.hue_red - b.hue_red);
  if (flags & 0x002) d += std::fabs(a.saturation - b.saturation);
  if (flags & 0x004) d += std::fabs(a.value - b.value);
  if (flags & 0x008) d += b.value > a.value ? b.value - a.value : 0.0;
  if (flags & 0x010) d += std::fabs(a.value - b.value);
  if (flags & 0x020) d += std::fabs(a.hue_red - b.hue_red);
  if (flags & 0x040) d += b.hue_red > a.hue_red ? b.hue_red - a.hue_red : 0.0;
  if (flags & 0x080) d += std::fabs(a.red - b.red);
  if (flags & 0x100) d += std::fabs(a.red - b.green);
  if (flags & 0x200) d += std::fabs(a.red - b.blue);
  return d;
}

mez_find* twig_tool(const sPicture* picture, mez_find* find, int, mez_program* program) {
  if (find == nullptr) return find;
  if (program != nullptr) program->detail_colour = GREEN;
  const int x0 = trunc_value(find->prop_values[0]);
  const int y0 = trunc_value(find->prop_values[1]);
  const double width = find->prop_values[2], depth = find->prop_values[3];
  // A negative twig width would put the half window before the table.
  int c = trunc_value(find->prop_values[4]);
  if (c < 0) c = 0;
  const int h = c / 2;
  const double m = find->prop_values[5];
  const int flags = find->class_flags;
  find->point_count = 0;
  if (program != nullptr) program->mark_template.mark_colour = WHITE;
  add_result_mark(program, 4, x0, y0, trunc_value(width), trunc_value(depth));

  const int columns = positions_below(width, TWIG_COLUMNS);
  int scored = trunc_value(width);
  if (scored > TWIG_COLUMNS) {
    scored = TWIG_COLUMNS;
    trace_number("Twig band cut to columns", TWIG_COLUMNS);
  }
  read_column_colours(picture, x0, y0, columns, depth);
  auto D = [&](int outer, int inner) {
    return twig_colour_distance(flags, column_colours[outer], column_colours[inner]);
  };
  // The scored columns keep i - h and i + h three columns inside the band.
  const int first = h + 3, end = std::min(columns, scored - c + h - 3);
  const double dot_y = std::trunc(y0 + depth / 2);

  for (int pass = 0; pass < TWIG_PASSES; pass++) {
    double best = 0;
    int best_i = -1;
    for (int i = first; i < end; i++) {
      const double x = static_cast<double>(x0) + i;
      const double s = D(i - h, i) + D(i + h, i) - 2 * D(i + h, i - h);
      // Every pass marks the steep columns again, as each pass walks them.
      if (D(i + 1, i - 1) > m / 2) {
        if (program != nullptr) program->mark_template.mark_colour = GREEN;
        add_result_mark(program, 2, x, dot_y, 2, 2);
      }
      if (!(s > m) || !(s > best)) continue;
      bool too_close = false;
      for (int k = 0; k < find->point_count && !too_close; k++)
        too_close = std::hypot(x - find->points[k].x, y0 - find->points[k].y) < c;
      if (too_close) continue;
      best = s;
      best_i = i;
    }
    if (best_i < 0) break;
    // The edges: the first column from each outer side that differs from
    // that side's outer column; without one the side's edge is the best
    // column itself.
    int left = best_i - h;
    while (left < best_i && !(D(best_i - h, left) > m / 3)) left++;
    int right = best_i + h;
    while (right > best_i && !(D(best_i + h, right) > m / 3)) right--;
    const double xc = (static_cast<double>(x0) + left + x0 + right) / 2;
    if (program != nullptr) program->mark_template.mark_colour = LIME;
    add_result_mark(program, 3, static_cast<double>(x0) + left, y0, 16, 16);
    add_result_mark(program, 3, static_cast<double>(x0) + right, y0, 16, 16);
    if (find->point_count == 0) {
      set_prop_real(find, BIG_X, xc);
      set_prop_real(find, BIG_Y, y0);
      set_prop_real(find, MAG, best);
    }
    if (find->point_count < MEZ_FIND_POINTS) {
      sPoint& p = find->points[find->point_count++];
      p = sPoint{};
      p.y = y0;
      p.x = xc;
    }
    if (program != nullptr) program->mark_template.mark_colour = BLUE;
    add_result_mark(program, 3, std::trunc(xc), y0, 10, 10);
  }
  return find;
}
