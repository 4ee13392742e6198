#include "app/vision/edge_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "app/shell/trace_format.h"
#include "app/vision/anchor_signature.h"
#include "app/vision/tools/edge_line_tools.h"
#include "app/vision/tool_marks.h"
#include "platform/vcl/curve_fit.h"
#include "shared/lang_text.h"
#include "shared/percentiles.h"
#include "shared/text_utils.h"

int line_samples[SEARCH_LIMIT];
S0buffer tx_FI_PTS = heap_buffer("tx_FI_PTS", sizeof(sMatrix), EDGE_POINT_CAPACITY);
int edge_pass_ends[3];
double* cross_profile = nullptr;
int cross_profile_capacity = 0;
int cross_profile_length = 0;
int32_t tile_noise = 0;

namespace {

constexpr int NOT_SAMPLED = -1;
constexpr int COARSE_STEP = 5;
constexpr int PREFERRED_STEP = 2;
constexpr int DEFAULT_CONTRAST = 8;
constexpr int FIRST_EDGE_MODE = 1;
// How far beyond the inner area a line may lie before it can no longer
// reach it (the unit directions come from rounded transforms).
constexpr double REACH_MARGIN = 1.0;
// The ground's noise: NOISE_FACTOR x the NOISE_PERCENT percentile of the
// samples' rises over their tiles' levels; the 84th percentile lies one
// standard deviation above the middle.
constexpr int NOISE_PERCENT = 84;
constexpr int NOISE_FACTOR = 3;

bool inside_inner_area(const image_context* image, double x, double y) {
  return x >= 2 && x < image->columns - 2 && y >= 2 && y < image->rows - 2;
}

int nearest_value(const image_context* image, double x, double y) {
  return picture_sample(image, static_cast<int>(x), static_cast<int>(y));
}

double bilinear_value(const image_context* image, double x, double y) {
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const double fx = x - ix, fy = y - iy;
  return picture_sample(image, ix, iy) * (1 - fx) * (1 - fy) +
         picture_sample(image, ix + 1, iy) * fx * (1 - fy) +
         picture_sample(image, ix, iy + 1) * (1 - fx) * fy +
         picture_sample(image, ix + 1, iy + 1) * fx * fy;
}

// A scan line across the find at width position p: start A, the step
// from A to B = local (depth, p), and A's transform for the edge points.
struct scan_line {
  double x0, y0, dx, dy, depth;
  sMatrix start;
  bool usable;
};

scan_line make_scan_line(const mez_find* find, double p) {
  scan_line line{};
  if (!find_geometry_usable(find)) return line;
  line.depth = find->prop_values[3];
  double x1, y1;
  line.start = find_point_frame(find, 0, p);
  line.usable = find_point_at(find, 0, p, &line.x0, &line.y0) &&
                find_point_at(find, line.depth, p, &x1, &y1);
  line.dx = x1 - line.x0;
  line.dy = y1 - line.y0;
  return line;
}

void sample_point(const scan_line& line, double k, double* x, double* y) {
  *x = line.x0 + line.dx * k / line.depth;
  *y = line.y0 + line.dy * k / line.depth;
}

// Whether find_edge_on_line refines the points of turned scan lines (the
// Find tools ask for it).
bool refine_turned_edges = false;

// The position along a turned scan line, between samples k - 1 and k, where
// the step found at k crosses the middle of the levels beside it (samples
// k - 2 and k + 1), read between the pixels: on a turned line the step's
// sample index lies up to a pixel beside the edge. A line along a row or a
// column keeps its index.
double refined_edge_index(const image_context* image, const scan_line& line, int k) {
  const double along = 1e-9 * std::fabs(line.depth);
  if (!refine_turned_edges || std::fabs(line.dx) <= along || std::fabs(line.dy) <= along) return k;
  double v[4];
  for (int j = 0; j < 4; j++) {
    double x, y;
    sample_point(line, k - 2 + j, &x, &y);
    if (!inside_inner_area(image, x, y) || !inside_inner_area(image, x + 1, y + 1)) return k;
    v[j] = bilinear_value(image, x, y);
  }
  const double middle = (v[0] + v[3]) / 2, rise = v[2] - v[1];
  if (!(std::fabs(rise) > 0)) return k;
  return k - 1 + std::clamp((middle - v[1]) / rise, 0.0, 1.0);
}

// The nearest-pixel value of sample k, or NOT_SAMPLED outside the inner area.
int nearest_sample(const image_context* image, const scan_line& line, int k) {
  if (!line.usable) return NOT_SAMPLED;
  double x, y;
  sample_point(line, k, &x, &y);
  return inside_inner_area(image, x, y) ? nearest_value(image, x, y) : NOT_SAMPLED;
}

int bilinear_sample(const image_context* image, const scan_line& line, int k) {
  if (!line.usable) return NOT_SAMPLED;
  double x, y;
  sample_point(line, k, &x, &y);
  return inside_inner_area(image, x, y) ? static_cast<int>(bilinear_value(image, x, y))
                                        : NOT_SAMPLED;
}

// The polarity of property 7: -1 falling values only, 1 rising only, 0 both.
int polarity_of(const mez_find* find) {
  const char first = find->prop_texts[7][0];
  return first == 'L' ? -1 : first == 'D' ? 1 : 0;
}

// The strength of the step from sample k - t to sample k, or -1 when one
// of them has no sample or the step has the other sign.
int step_strength(int k, int t, int polarity) {
  const int w = line_samples[k], u = line_samples[k - t];
  if (w == NOT_SAMPLED || u == NOT_SAMPLED) return -1;
  const int d = w - u;
  if ((polarity < 0 && d >= 0) || (polarity > 0 && d <= 0)) return -1;
  return std::abs(d);
}

// The index of the strongest (in mode 1 the first) step above the
// threshold among samples start + step, start + 2 step, ... below end;
// -1 when there is none.
int scan_stage(int start, int end, int step, int threshold, int polarity, int mode) {
  int best = 0, best_index = -1;
  for (int k = start + step; k < end; k += step) {
    const int s = step_strength(k, step, polarity);
    if (s > best && s > threshold) {
      best = s;
      best_index = k;
      if (mode == FIRST_EDGE_MODE) break;
    }
  }
  return best_index;
}

void store_edge_point(const scan_line& line, double k, bool shown, int32_t colour,
                      bool set_colour, mez_program* program) {
  double x, y;
  sample_point(line, k, &x, &y);
  sMatrix point = line.start;
  point.elements[0][3] = x;
  point.elements[1][3] = y;
  add_to_buffer(&tx_FI_PTS, &point);
  if (!shown) return;
  if (set_colour) program->mark_template.mark_colour = colour;
  add_result_mark(program, 1, x, y, 3, 3);
}

// The range of positions, along the unit direction (ux, uy) from the
// find's origin, that the inner area covers; false when the find places
// no point.
bool inner_area_span(const image_context* image, const mez_find* find, double ux, double uy,
                     double* low, double* high) {
  double ox, oy;
  if (!find_geometry_usable(find) || !find_point_at(find, 0, 0, &ox, &oy)) return false;
  const double xs[2] = {2.0, image->columns - 2.0}, ys[2] = {2.0, image->rows - 2.0};
  *low = INFINITY;
  *high = -INFINITY;
  for (double x : xs)
    for (double y : ys) {
      const double along = (x - ox) * ux + (y - oy) * uy;
      if (along < *low) *low = along;
      if (along > *high) *high = along;
    }
  *low -= REACH_MARGIN;
  *high += REACH_MARGIN;
  return true;
}

// The spans of the inner area along the find's width and along its depth.
bool width_span(const image_context* image, const mez_find* find, double* low, double* high) {
  const double a = find->prop_values[4] * 3.141592653589793 / 180.0;
  return inner_area_span(image, find, std::cos(a), std::sin(a), low, high);
}

bool depth_span(const image_context* image, const mez_find* find, double* low, double* high) {
  const double a = (find->prop_values[4] + 90) * 3.141592653589793 / 180.0;
  return inner_area_span(image, find, std::cos(a), std::sin(a), low, high);
}

}  // namespace

int trunc_value(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2e9) return 2000000000;
  if (v <= -2e9) return -2000000000;
  return static_cast<int>(v);
}

sPoint find_edge_point(int i) {
  const sMatrix* m = static_cast<const sMatrix*>(position_in_buffer(&tx_FI_PTS, i));
  if (m == nullptr) return sPoint{};
  return sPoint{m->elements[1][3], m->elements[0][3], 1, 0};
}

void make_tile_noise() {
  tile_noise = 0;
  if (tile_levels == nullptr) return;
  // The counters follow the levels, 256 per tile in the levels' order.
  const auto* counters = reinterpret_cast<const uint16_t*>(
      tile_levels + sizeof(int32_t) * TILE_COUNT * TILE_COUNT);
  // rises[d]: the samples d above their tile's level; the rest lie at or
  // below it. Only tiles with a level count (the full ones).
  int64_t rises[256] = {}, samples = 0, at_or_below = 0;
  for (int i = 0; i < TILE_COUNT; i++)
    for (int j = 0; j < TILE_COUNT; j++) {
      const int level = tile_level(i, j);
      if (level <= 0) continue;
      const uint16_t* tile = counters + 256 * (TILE_COUNT * i + j);
      for (int g = 0; g < 256; g++) {
        samples += tile[g];
        if (g > level)
          rises[g - level] += tile[g];
        else
          at_or_below += tile[g];
      }
    }
  const int64_t target = NOISE_PERCENT * samples / 100;
  int64_t sum = at_or_below;
  for (int d = 1; d < 256 && sum < target; d++) {
    sum += rises[d];
    if (sum >= target) tile_noise = NOISE_FACTOR * d;
  }
}

void count_enclosed_dark_pixels_on_line(const image_context* image, const mez_find* find,
                                        int number, int p, int marks, mez_program* program,
                                        int step) {
  if (image == nullptr || find == nullptr || step < 1) return;
  int contrast = trunc_value(find->prop_values[9]);
  if (contrast < 1) contrast = 1;
  const bool dots = marks != 0 && find_shows_details(find, number, program);
  const double right = image->columns - 2, bottom = image->rows - 2;
  const bool readable = image->channel >= 0 && image->channel < image->bytes_per_pixel;
  const long bytes = image->bytes_per_pixel, channel = image->channel;
  // A row of the picture, null where it reads 0 (no row, or no such channel).
  auto row_of = [&](int iy) { return readable ? image->row_table[iy] : nullptr; };
  auto byte_at = [&](const unsigned char* row, int ix) {
    return row != nullptr ? static_cast<int>(row[ix * bytes + channel]) : 0;
  };
  // The probes of one direction, nearest first, at the sample plus
  // sign x distance along the row or the column, each position taken in
  // reals and truncated as the sample's own. A probe beyond the inner area
  // ends the direction, unlit; the way back toward the sample stays inside.
  int limit = 0, tile_row = -1;
  auto lit_along_row = [&](double x, const unsigned char* row, int sign) {
    for (int distance = 4; distance <= 44; distance += 5) {
      const double px = x + sign * distance;
      if (sign > 0 ? !(px < right) : !(px >= 2)) return false;
      if (byte_at(row, static_cast<int>(px)) >= limit) return true;
    }
    return false;
  };
  auto lit_along_column = [&](int ix, double y, int sign) {
    for (int distance = 4; distance <= 44; distance += 5) {
      const double py = y + sign * distance;
      if (sign > 0 ? !(py < bottom) : !(py >= 2)) return false;
      if (byte_at(row_of(static_cast<int>(py)), ix) >= limit) return true;
    }
    return false;
  };
  walk_scan_line(image, find, p, step, [&](int k, double x, double y) {
    if (k >> 5 != tile_row) {
      tile_row = k >> 5;
      limit = tile_level(tile_row, p >> 5) - std::max(contrast, tile_noise);
    }
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const unsigned char* row = row_of(iy);
    const int v = byte_at(row, ix);
    if (v > limit) return;
    if (!lit_along_row(x, row, 1) || !lit_along_row(x, row, -1) ||
        !lit_along_column(ix, y, 1) || !lit_along_column(ix, y, -1))
      return;
    grey_histogram[v]++;
    if (ix < SEARCH_LIMIT) x_histogram[ix]++;
    if (iy < SEARCH_LIMIT) y_histogram[iy]++;
    if (dots) add_result_mark(program, 1, x, y, 2, 2);
  });
}

void find_preferred_edge_on_line(const image_context* image, const mez_find* find, int number,
                                 int p, mez_program* program) {
  if (image == nullptr || find == nullptr) return;
  int threshold = trunc_value(find->prop_values[8]);
  if (threshold < 1) threshold = 1;
  double factor = 1;
  if (strings_compare(find->prop_texts[9], "Later")) factor = 0.5;
  if (strings_compare(find->prop_texts[9], "Earlier")) factor = 2;
  const int polarity = polarity_of(find);
  const scan_line line = make_scan_line(find, p);
  const int end = search_extent(find->prop_values[3]);
  for (int k = 0; k < end; k += PREFERRED_STEP) line_samples[k] = nearest_sample(image, line, k);
  int best = 0, best_index = 0;
  for (int k = PREFERRED_STEP; k < end; k += PREFERRED_STEP) {
    const int s = step_strength(k, PREFERRED_STEP, polarity);
    if (s <= threshold) continue;
    const int u = line_samples[k - PREFERRED_STEP];
    bool confirmed = true;
    for (int j = 1; j <= 2 && confirmed; j++) {
      const int after = k + PREFERRED_STEP * j;
      // Indexes at or beyond the end of the scan count as not sampled.
      const int z = after < end ? line_samples[after] : NOT_SAMPLED;
      confirmed = z != NOT_SAMPLED && std::abs(z - u) >= threshold;
    }
    if (!confirmed) continue;
    if (static_cast<int>(best * factor) < s) {
      best = s;
      best_index = k;
    }
  }
  if (best > threshold)
    store_edge_point(line, best_index, find_shows_details(find, number, program), 0, false,
                     program);
}

void find_edge_on_line(const image_context* image, const mez_find* find, int number, int p,
                       mez_program* program) {
  if (image == nullptr || find == nullptr) return;
  const int mode = get_indexed_option(find->prop_texts[8]);
  int threshold = trunc_value(find->prop_values[9]);
  if (threshold < 1 || threshold > 255) threshold = DEFAULT_CONTRAST;
  const int polarity = polarity_of(find);
  const scan_line line = make_scan_line(find, p);
  const int end = search_extent(find->prop_values[3]);
  for (int k = 0; k < end; k += COARSE_STEP) line_samples[k] = nearest_sample(image, line, k);
  const int coarse = scan_stage(0, end, COARSE_STEP, threshold, polarity, mode);
  if (coarse < 0) return;
  const int start = coarse - COARSE_STEP > 0 ? coarse - COARSE_STEP : 0;
  const int fine_end = coarse + COARSE_STEP < end ? coarse + COARSE_STEP : end;
  for (int k = start; k < fine_end; k++) line_samples[k] = bilinear_sample(image, line, k);
  const int fine = scan_stage(start, fine_end, 1, threshold, polarity, mode);
  if (fine < 0) return;
  const bool shown = find_shows_details(find, number, program);
  store_edge_point(line, refined_edge_index(image, line, fine), shown, shown ? program->detail_colour : 0, true,
                   program);
}

void collect_edge_points(const image_context* image, mez_find* find, int number,
                         mez_program* program, bool refine_turned) {
  if (find == nullptr) return;
  draw_find_frame(image, find, number, program);
  set_prop_real(find, 18, 0.0);
  set_prop_real(find, 19, 0.0);
  find_curve_fit()->Init();
  quick_allocate_buffer(&tx_FI_PTS);
  edge_pass_ends[0] = edge_pass_ends[1] = edge_pass_ends[2] = 0;
  if (!(find->prop_values[3] > 2)) return;
  const double width = find->prop_values[2];
  int step = trunc_value(0.01 * width);
  if (step < 1) step = 1;
  const int width_end = search_extent(width);
  refine_turned_edges = refine_turned;
  for (int p = 0; p < width_end; p += step) find_edge_on_line(image, find, number, p, program);
  edge_pass_ends[0] = num_in_buffer(&tx_FI_PTS);

  // The extensions are not limited to 1200 pixels: they stop where their
  // scan lines can no longer reach the picture, so that a huge extension
  // ends at once with the same points.
  double low = 0, high = 0;
  const bool reach = image != nullptr && width_span(image, find, &low, &high);
  const double end_minus = find->prop_values[5];
  edge_pass_ends[1] = edge_pass_ends[0];
  if (reach && std::fabs(end_minus) >= 2) {
    const int last = -trunc_value(end_minus);
    for (int p = 0; p > last && p >= low; p--) find_edge_on_line(image, find, number, p, program);
    edge_pass_ends[1] = num_in_buffer(&tx_FI_PTS);
  }
  const double end_plus = find->prop_values[6];
  edge_pass_ends[2] = edge_pass_ends[1];
  if (reach && std::fabs(end_plus) >= 2) {
    const int last = trunc_value(width + end_plus);
    for (int p = trunc_value(width); p < last && p <= high; p++)
      find_edge_on_line(image, find, number, p, program);
    edge_pass_ends[2] = num_in_buffer(&tx_FI_PTS);
  }
  refine_turned_edges = false;
}

double mean_brightness_along_line(const image_context* image, const mez_find* find, double q,
                                  double step) {
  if (image == nullptr || find == nullptr || !(step > 0)) return 0;
  double low, high;
  if (!depth_span(image, find, &low, &high) || q < low || q > high) return 0;
  if (!width_span(image, find, &low, &high)) return 0;
  const double width = find->prop_values[2];
  double x0, y0, x1, y1;
  if (!find_point_at(find, q, 0, &x0, &y0) || !find_point_at(find, q, width, &x1, &y1))
    return 0;
  const double dx = x1 - x0, dy = y1 - y0;
  int count = 0;
  double sum = 0;
  // The walk stops where the line leaves the picture for good.
  for (double t = 0; t < width && t <= high; t += step) {
    const double x = x0 + dx * t / width, y = y0 + dy * t / width;
    if (!inside_inner_area(image, x, y)) continue;
    count++;
    sum += bilinear_value(image, x, y);
  }
  return count > 0 ? sum / count : 0;
}

namespace {

// The lines of a profile whose window runs along the picture's rows: they
// then share their x positions and each keeps to one y, so a line's
// bilinear sum is the y-weighted sum of two rows' sums of x-interpolated
// values, and each row's sum is taken once for the whole profile instead of
// once for each of the lines that read it. A line that does not lie so goes
// to mean_brightness_along_line. The tables are kept between profiles.
struct row_profile {
  const image_context* image = nullptr;
  const mez_find* find = nullptr;
  double step = 1;
  double x0 = 0, x1 = 0, width = 0;
  double depth_low = 0, depth_high = 0;
  bool along_rows = false;
  std::vector<int> offsets;  // byte offsets of the samples' left pixels in a row
  std::vector<double> fractions;
  std::vector<double> sums;
  std::vector<char> summed;

  void prepare(const image_context* picture, const mez_find* window, double sample_step) {
    image = picture;
    find = window;
    step = sample_step;
    along_rows = false;
    width = find->prop_values[2];
    double low, high, y0, y1;
    if (image == nullptr || image->row_table == nullptr || image->channel < 0 ||
        image->channel >= image->bytes_per_pixel)
      return;
    if (!depth_span(image, find, &depth_low, &depth_high) ||
        !width_span(image, find, &low, &high))
      return;
    if (!find_point_at(find, 0, 0, &x0, &y0) || !find_point_at(find, 0, width, &x1, &y1) ||
        y1 != y0)
      return;
    // The sample positions of every line, walked as a single line walks them.
    offsets.clear();
    fractions.clear();
    const double dx = x1 - x0;
    for (double t = 0; t < width && t <= high; t += step) {
      const double x = x0 + dx * t / width;
      if (!(x >= 2 && x < image->columns - 2)) continue;
      const int ix = static_cast<int>(x);
      offsets.push_back(ix * image->bytes_per_pixel + image->channel);
      fractions.push_back(x - ix);
    }
    sums.assign(image->rows, 0.0);
    summed.assign(image->rows, 0);
    along_rows = true;
  }

  double row_sum(int y) {
    if (summed[y]) return sums[y];
    const unsigned char* row = image->row_table[y];
    double sum = 0;
    if (row != nullptr) {
      const int bytes = image->bytes_per_pixel;
      for (size_t i = 0; i < offsets.size(); i++) {
        const double f = fractions[i];
        sum += row[offsets[i]] * (1 - f) + row[offsets[i] + bytes] * f;
      }
    }
    summed[y] = 1;
    sums[y] = sum;
    return sum;
  }

  double mean_at(double q) {
    if (!along_rows) return mean_brightness_along_line(image, find, q, step);
    if (q < depth_low || q > depth_high) return 0;
    double lx0, ly0, lx1, ly1;
    if (!find_point_at(find, q, 0, &lx0, &ly0) || !find_point_at(find, q, width, &lx1, &ly1))
      return 0;
    if (lx0 != x0 || lx1 != x1 || ly1 != ly0)
      return mean_brightness_along_line(image, find, q, step);
    if (!(ly0 >= 2 && ly0 < image->rows - 2) || offsets.empty()) return 0;
    const int iy = static_cast<int>(ly0);
    const double fy = ly0 - iy;
    double sum = (1 - fy) * row_sum(iy);
    if (fy != 0) sum += fy * row_sum(iy + 1);
    return sum / static_cast<double>(offsets.size());
  }
};

}  // namespace

void build_cross_profile(const image_context* image, mez_find* find, int number, double step,
                         mez_program* program) {
  if (find == nullptr) return;
  if (!(step > 0)) step = 1;
  draw_find_frame(image, find, number, program);
  set_prop_real(find, 18, 0.0);
  set_prop_real(find, 19, 0.0);
  const double entries = find->prop_values[3] / step;
  const int n = trunc_value(entries);
  if (n <= 2) return;
  // Entries whose lines lie beyond the picture are 0; the profile stops
  // before them, so that a huge depth asks for no huge storage.
  int length = 0;
  double low, high;
  if (image != nullptr && depth_span(image, find, &low, &high) && high >= 0)
    length = high / step + 1 < n ? trunc_value(high / step) + 1 : n;
  if (cross_profile_capacity < length) {
    double* grown = new (std::nothrow) double[length];
    if (grown == nullptr) return;
    delete[] cross_profile;
    cross_profile = grown;
    cross_profile_capacity = length;
  }
  static row_profile lines;
  lines.prepare(image, find, step);
  for (int i = 0; i < length; i++) cross_profile[i] = lines.mean_at(i * step);
  cross_profile_length = length;
}
