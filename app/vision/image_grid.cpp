#include "app/vision/image_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <xmmintrin.h>

#include "app/shell/trace_format.h"
#include "app/vision/colour_convert.h"

namespace {

// The four neighbours in the order fills and walks take them: above,
// below, left, right.
constexpr int AREA_STEPS[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

struct area_frame {
  int32_t row;
  int32_t column;
  int32_t next;  // the neighbour to try next
};

// The gradient's weighted difference of two sides of three cells each.
// Each side is summed on its own before the difference, so a uniform
// neighbourhood gives exactly 0.
inline float weighted_difference(float a0, float a1, float a2, float b0, float b1, float b2) {
  const float a = 0.464f * a0 + 0.959f * a1 + 0.464f * a2;
  const float b = 0.464f * b0 + 0.959f * b1 + 0.464f * b2;
  return a - b;
}

// atan2(y, x) in degrees, 0..360, of four cells at once, within about
// 1e-5 degrees of the library's: the angle of the smaller over the larger
// side reduced to at most tan(pi / 8), a polynomial there, then the
// octant put back. Lanes of 0, 0 give no number; the caller sets them.
typedef float four_floats __attribute__((vector_size(16)));
typedef int32_t four_ints __attribute__((vector_size(16)));

inline four_floats four_abs(four_floats v) {
  return reinterpret_cast<four_floats>(reinterpret_cast<four_ints>(v) & 0x7fffffff);
}

inline four_floats four_of(float v) { return four_floats{v, v, v, v}; }

// The colour fields of four pixels (red, green, blue 0..1) as rgb_to_hsv
// and the two hue axes give them for a sampled cell, the same numbers, with
// selects in place of branches: a noisy picture changes the branch a pixel
// takes from one pixel to the next. Returns the brightness.
inline four_floats colour_fields(four_floats red, four_floats green, four_floats blue,
                                 four_floats* hue, four_floats* saturation,
                                 four_floats* yellow_blue, four_floats* red_green) {
  const four_floats zero = four_of(0), one = four_of(1);
  // As std::max and std::min take them.
  const four_floats green_blue_max = green < blue ? blue : green;
  const four_floats largest = red < green_blue_max ? green_blue_max : red;
  const four_floats green_blue_min = blue < green ? blue : green;
  const four_floats smallest = green_blue_min < red ? green_blue_min : red;
  const four_floats delta = largest - smallest;
  const four_ints red_top = red == largest;
  const four_ints green_top = ~red_top & (green == largest);
  const four_floats numerator = red_top ? green - blue : green_top ? blue - red : red - green;
  const four_floats base = green_top ? four_of(2) : four_of(4);
  // A grey or black pixel keeps hue 0 (the quotient is then not used).
  const four_floats quotient = numerator / (delta > 0 ? delta : one);
  four_floats h = (red_top ? quotient : base + quotient) * 60;
  h = h < 0 ? h + 360 : h;
  h = delta > 0 ? h : zero;
  *hue = h;
  *saturation = largest > 0 ? delta / (largest > 0 ? largest : one) : zero;
  const four_floats up_to_60 = 2.0f / 3.0f + h / 180;
  const four_floats up_to_240 = 1 - (h - 60) / 180;
  const four_floats beyond = (h - 240) / 180;
  *yellow_blue = h <= 60 ? up_to_60 : h <= 240 ? up_to_240 : beyond;
  *red_green = h <= 120 ? 1 - h / 120 : (h - 120) / 240;
  return largest;
}

// Four vectors of four fields each turned into four vectors of one pixel's
// four fields.
inline void transpose_four(four_floats a, four_floats b, four_floats c, four_floats d,
                           four_floats out[4]) {
  const four_floats ab_low = __builtin_shuffle(a, b, four_ints{0, 4, 1, 5});
  const four_floats cd_low = __builtin_shuffle(c, d, four_ints{0, 4, 1, 5});
  const four_floats ab_high = __builtin_shuffle(a, b, four_ints{2, 6, 3, 7});
  const four_floats cd_high = __builtin_shuffle(c, d, four_ints{2, 6, 3, 7});
  out[0] = __builtin_shuffle(ab_low, cd_low, four_ints{0, 1, 4, 5});
  out[1] = __builtin_shuffle(ab_low, cd_low, four_ints{2, 3, 6, 7});
  out[2] = __builtin_shuffle(ab_high, cd_high, four_ints{0, 1, 4, 5});
  out[3] = __builtin_shuffle(ab_high, cd_high, four_ints{2, 3, 6, 7});
}

inline four_floats direction_degrees(four_floats y, four_floats x) {
  const four_floats ax = four_abs(x), ay = four_abs(y);
  const four_floats larger = ax > ay ? ax : ay, smaller = ax > ay ? ay : ax;
  four_floats t = smaller / larger;
  const four_floats folded = (t - 1) / (t + 1);
  const four_ints reduced = t > 0.41421356f;
  t = reduced ? folded : t;
  const four_floats z = t * t;
  four_floats a = (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z -
                   3.33329491539e-1f) * z * t + t;
  a = reduced ? a + 0.78539816f : a;
  a = ay > ax ? 1.57079633f - a : a;
  a = x < 0 ? 3.14159265f - a : a;
  a = y < 0 ? -a : a;
  four_floats degrees = a * static_cast<float>(180.0 / M_PI);
  degrees = degrees < 0 ? degrees + 360 : degrees;
  return degrees >= 360 ? degrees - 360 : degrees;
}

bool inside_picture(const sPicture* picture, int x) { return x >= 0 && x < picture->columns; }

float contrast(float a, float b, float m) {
  if (a == 0 || b == 0) return 0;
  float smaller = (a - m) < (b - m) ? (a - m) : (b - m);
  float larger = a > b ? a : b;
  return smaller * 100 / larger;
}

}  // namespace

image_grid::image_grid(int rows, int columns) { resize(rows, columns); }

image_grid::~image_grid() {
  std::free(cells);
  std::free(histogram);
  std::free(areas);
}

void image_grid::resize(int new_rows, int new_columns) {
  if (new_rows < 0) new_rows = 0;
  if (new_columns < 0) new_columns = 0;
  long count = static_cast<long>(new_rows) * new_columns;
  if (count > cell_capacity || cells == nullptr) {
    grid_cell* grown = static_cast<grid_cell*>(
        std::realloc(cells, static_cast<size_t>(count > 0 ? count : 1) * sizeof(grid_cell)));
    if (grown == nullptr) {
      rows = columns = 0;
      return;
    }
    cells = grown;
    cell_capacity = static_cast<int32_t>(count > 0 ? count : 1);
  }
  rows = new_rows;
  columns = new_columns;
}

void image_grid::resize_and_clear(int new_rows, int new_columns) {
  resize(new_rows, new_columns);
  clear();
}

void image_grid::clear() {
  if (rows != 0 && columns != 0 && cells != nullptr)
    std::memset(cells, 0, static_cast<size_t>(rows) * columns * sizeof(grid_cell));
  boundary_count = 0;
}

void image_grid::set_origin(int new_origin_row, int new_origin_column, int new_step) {
  origin_row = new_origin_row;
  origin_column = new_origin_column;
  step = new_step;
}

namespace {

// byte / 255 of every byte value, computed once.
const std::array<float, 256>& byte_fractions() {
  static const auto scaled = [] {
    std::array<float, 256> table{};
    for (int b = 0; b < 256; b++) table[b] = b / 255.0f;
    return table;
  }();
  return scaled;
}

// The colour fields lie side by side in a cell, red to hue and the hue's
// axes to brightness: each four of them are written at once.
static_assert(offsetof(grid_cell, hue) == offsetof(grid_cell, red) + 12 &&
                  offsetof(grid_cell, hue_yellow_blue) == offsetof(grid_cell, red) + 16 &&
                  offsetof(grid_cell, brightness) == offsetof(grid_cell, red) + 28,
              "a cell's colour fields follow one another");
static_assert(offsetof(grid_cell, magnitude) == offsetof(grid_cell, direction) + 4,
              "a cell's magnitude follows its direction");

// The gradients' blocks run over a whole block, also past the row's end
// (into the value rows' zero tail; those results are not kept), so that the
// compiler can take several cells at once.
constexpr int GRADIENT_BLOCK = 64;

}  // namespace

// What sampling needs of the picture, worked out once for all rows.
struct image_grid::sampling {
  const sPicture* picture;
  bool readable;
  int bytes;
  int first, last;  // the columns whose pixel lies inside the picture, [first, last)
  int working;      // the channel that gives the working value, 3 the brightness
};

image_grid::sampling image_grid::start_sampling(const sPicture* picture, int channel) const {
  sampling s{};
  s.picture = picture;
  s.readable = picture != nullptr && picture->row_table != nullptr;
  s.bytes = s.readable ? picture->bytes_per_pixel : 0;
  // x moves one way along a row, so the columns inside lie side by side.
  if (s.readable) {
    while (s.first < columns && !inside_picture(picture, step * s.first + origin_column))
      s.first++;
    s.last = s.first;
    while (s.last < columns && inside_picture(picture, step * s.last + origin_column)) s.last++;
  }
  s.working = channel == 128 ? 0 : channel == 256 ? 1 : channel == 512 ? 2 : 3;
  return s;
}

void image_grid::sample_row(const sampling& s, int r, float* values) {
  const std::array<float, 256>& scaled = byte_fractions();
  const auto blank = [values](grid_cell* line, int c) {
    grid_cell* const cell = &line[c];
    cell->red = cell->green = cell->blue = 0;
    cell->hue = cell->hue_yellow_blue = cell->hue_red_green = 0;
    cell->saturation = cell->brightness = cell->value = 0;
    if (values != nullptr) values[c] = 0;
  };
  const sPicture* const picture = s.picture;
  const int y = step * r + origin_row;
  const unsigned char* row =
      s.readable && y >= 0 && y < picture->rows ? picture->row_table[y] : nullptr;
  grid_cell* const line = &cells[static_cast<long>(r) * columns];
  if (row == nullptr) {
    for (int c = 0; c < columns; c++) blank(line, c);
    return;
  }
  for (int c = 0; c < s.first; c++) blank(line, c);
  for (int c = s.last; c < columns; c++) blank(line, c);
  for (int c0 = s.first; c0 < s.last; c0 += 4) {
    const int n = std::min(4, s.last - c0);
    four_floats channels[4] = {};  // red, green, blue, then the brightness
    const auto pixel_of = [&](int i) {
      return row + static_cast<long>(step * (c0 + i) + origin_column) * s.bytes;
    };
    if (n == 4) {
      // Four whole pixels: each channel is put together in registers (lane
      // by lane through memory, its load would wait for the four stores).
      const unsigned char* const p[4] = {pixel_of(0), pixel_of(1), pixel_of(2), pixel_of(3)};
      const auto lanes = [&](int byte) {
        return four_floats{scaled[p[0][byte]], scaled[p[1][byte]], scaled[p[2][byte]],
                           scaled[p[3][byte]]};
      };
      if (s.bytes >= 3) {
        channels[2] = lanes(0);
        channels[1] = lanes(1);
        channels[0] = lanes(2);
      } else {
        channels[0] = channels[1] = channels[2] = lanes(0);
      }
    } else {
      for (int i = 0; i < n; i++) {
        const unsigned char* pixel = pixel_of(i);
        if (s.bytes >= 3) {
          channels[2][i] = scaled[pixel[0]];
          channels[1][i] = scaled[pixel[1]];
          channels[0][i] = scaled[pixel[2]];
        } else {
          channels[0][i] = channels[1][i] = channels[2][i] = scaled[pixel[0]];
        }
      }
    }
    four_floats hue, saturation, yellow_blue, red_green;
    channels[3] = colour_fields(channels[0], channels[1], channels[2], &hue, &saturation,
                                &yellow_blue, &red_green);
    four_floats first_four[4], second_four[4];
    transpose_four(channels[0], channels[1], channels[2], hue, first_four);
    transpose_four(yellow_blue, red_green, saturation, channels[3], second_four);
    for (int i = 0; i < n; i++) {
      char* const cell = reinterpret_cast<char*>(&line[c0 + i]);
      std::memcpy(cell + offsetof(grid_cell, red), &first_four[i], sizeof(four_floats));
      std::memcpy(cell + offsetof(grid_cell, hue_yellow_blue), &second_four[i], sizeof(four_floats));
      line[c0 + i].value = channels[s.working][i];
      if (values != nullptr) values[c0 + i] = channels[s.working][i];
    }
  }
}

void image_grid::sample_picture(const sPicture* picture, int new_origin_row,
                                int new_origin_column, int new_step, int channel) {
  set_origin(new_origin_row, new_origin_column, new_step);
  if (cells == nullptr) return;
  const sampling s = start_sampling(picture, channel);
  for (int r = 0; r < rows; r++) sample_row(s, r, nullptr);
}

void image_grid::sample_with_gradients(const sPicture* picture, int new_origin_row,
                                       int new_origin_column, int new_step, int channel) {
  set_origin(new_origin_row, new_origin_column, new_step);
  if (cells == nullptr) return;
  const sampling s = start_sampling(picture, channel);
  if (rows < 3 || columns < 3) {
    for (int r = 0; r < rows; r++) sample_row(s, r, nullptr);
    return;
  }
  // Each row's gradients are worked out as soon as the row below it is
  // sampled, from the values just sampled, while its cells are still in
  // the cache: the cells are passed over once, not twice.
  const size_t padded = static_cast<size_t>(columns) + GRADIENT_BLOCK + 2;
  std::vector<float> buffers(3 * padded, 0.0f);
  float* above = buffers.data();
  float* here = above + padded;
  float* below = here + padded;
  sample_row(s, 0, above);
  sample_row(s, 1, here);
  for (int r = 1; r <= rows - 2; r++) {
    sample_row(s, r + 1, below);
    gradient_row(r, above, here, below);
    float* const oldest = above;
    above = here;
    here = below;
    below = oldest;
  }
}

grid_cell* image_grid::cell_at(int row, int column) {
  if (!inside(row, column)) return nullptr;
  return &cells[static_cast<long>(row) * columns + column];
}

float image_grid::value_at(int row, int column) {
  grid_cell* cell = cell_at(row, column);
  return cell != nullptr ? cell->value : 0;
}

void image_grid::set_value(int row, int column, float value) {
  if (grid_cell* cell = cell_at(row, column)) cell->value = value;
}

void image_grid::set_colour(int row, int column, float red, float green, float blue, float hue,
                            float hue_yellow_blue, float hue_red_green, float saturation,
                            float brightness) {
  grid_cell* cell = cell_at(row, column);
  if (cell == nullptr) return;
  cell->red = red;
  cell->green = green;
  cell->blue = blue;
  cell->hue = hue;
  cell->hue_yellow_blue = hue_yellow_blue;
  cell->hue_red_green = hue_red_green;
  cell->saturation = saturation;
  cell->brightness = brightness;
}

int image_grid::label_at(int row, int column) {
  grid_cell* cell = cell_at(row, column);
  return cell != nullptr ? cell->label : 0;
}

void image_grid::set_label(int row, int column, int label) {
  grid_cell* cell = cell_at(row, column);
  if (cell == nullptr) return;
  cell->label = label;
  cell->stamp = 0;
}

float image_grid::horizontal_contrast(int row, int column, int distance) {
  return contrast(value_at(row, column + distance), value_at(row, column - distance),
                  value_at(row, column));
}

float image_grid::vertical_contrast(int row, int column, int distance) {
  return contrast(value_at(row + distance, column), value_at(row - distance, column),
                  value_at(row, column));
}

float image_grid::gradient_x(int r, int c) {
  return weighted_difference(value_at(r - 1, c + 1), value_at(r, c + 1), value_at(r + 1, c + 1),
                             value_at(r - 1, c - 1), value_at(r, c - 1), value_at(r + 1, c - 1));
}

float image_grid::gradient_y(int r, int c) {
  return weighted_difference(value_at(r + 1, c - 1), value_at(r + 1, c), value_at(r + 1, c + 1),
                             value_at(r - 1, c - 1), value_at(r - 1, c), value_at(r - 1, c + 1));
}

void image_grid::gradient_row(int r, const float* above, const float* here, const float* below) {
  float gxs[GRADIENT_BLOCK], gys[GRADIENT_BLOCK];
  float directions[GRADIENT_BLOCK], magnitudes[GRADIENT_BLOCK];
  grid_cell* const line = &cells[static_cast<long>(r) * columns];
  for (int c0 = 1; c0 <= columns - 2; c0 += GRADIENT_BLOCK) {
    const float* const a = above + c0;
    const float* const h = here + c0;
    const float* const b = below + c0;
    for (int i = 0; i < GRADIENT_BLOCK; i++) {
      gxs[i] = weighted_difference(a[i + 1], h[i + 1], b[i + 1], a[i - 1], h[i - 1], b[i - 1]);
      gys[i] = weighted_difference(b[i - 1], b[i], b[i + 1], a[i - 1], a[i], a[i + 1]);
    }
    for (int i = 0; i < GRADIENT_BLOCK; i += 4) {
      four_floats gx, gy;
      std::memcpy(&gx, gxs + i, sizeof gx);
      std::memcpy(&gy, gys + i, sizeof gy);
      const four_ints flat = (gx == 0) & (gy == 0);
      const four_floats zero = {0, 0, 0, 0};
      const four_floats direction = flat ? zero : direction_degrees(gy, gx);
      // The square root of each lane, rounded as std::sqrt rounds it.
      const four_floats magnitude =
          reinterpret_cast<four_floats>(_mm_sqrt_ps(reinterpret_cast<__m128>(gx * gx + gy * gy)));
      std::memcpy(directions + i, &direction, sizeof direction);
      std::memcpy(magnitudes + i, &magnitude, sizeof magnitude);
    }
    const int n = std::min(GRADIENT_BLOCK, columns - 1 - c0);
    for (int i = 0; i < n; i++) {
      const float pair[2] = {directions[i], magnitudes[i]};
      std::memcpy(reinterpret_cast<char*>(&line[c0 + i]) + offsetof(grid_cell, direction), pair,
                  sizeof pair);
    }
  }
}

void image_grid::compute_gradients() {
  if (cells == nullptr || rows < 3 || columns < 3) return;
  // The values of three rows side by side, the oldest row's buffer taking
  // the next row: each cell's value is read once from the cells.
  const size_t width = static_cast<size_t>(columns);
  const size_t padded = width + GRADIENT_BLOCK + 2;
  std::vector<float> buffers(3 * padded, 0.0f);
  float* above = buffers.data();
  float* here = above + padded;
  float* below = here + padded;
  const auto take_values = [this, width](int r, float* to) {
    const grid_cell* from = &cells[static_cast<long>(r) * columns];
    for (size_t c = 0; c < width; c++) to[c] = from[c].value;
  };
  take_values(0, above);
  take_values(1, here);
  for (int r = 1; r <= rows - 2; r++) {
    take_values(r + 1, below);
    gradient_row(r, above, here, below);
    float* const oldest = above;
    above = here;
    here = below;
    below = oldest;
  }
}

void image_grid::size_direction_histogram(int bins) {
  if (bins < 0) bins = 0;
  if (bins != histogram_size || histogram == nullptr) {
    uint16_t* sized = static_cast<uint16_t*>(
        std::realloc(histogram, static_cast<size_t>(bins > 0 ? bins : 1) * sizeof(uint16_t)));
    if (sized == nullptr) return;
    histogram = sized;
    histogram_size = bins;
  }
  if (histogram_size > 0) std::memset(histogram, 0, histogram_size * sizeof(uint16_t));
}

void image_grid::trace_direction_histogram(float threshold) {
  size_direction_histogram(360);
  if (histogram_size != 360) return;
  for (int r = 1; r <= rows - 2; r++) {
    for (int c = 1; c <= columns - 2; c++) {
      grid_cell* cell = cell_at(r, c);
      if (!(cell->magnitude > threshold)) continue;
      int bin = static_cast<int>(cell->direction);
      if (bin >= 0 && bin < 360) histogram[bin]++;
    }
  }
  for (int bin = 0; bin < 360; bin++)
    if (histogram[bin] != 0) tracef("%s:%d:%d", "HIST", bin, histogram[bin]);
}

void image_grid::mark_strong_edges(float threshold, int colour) {
  for (int r = 1; r <= rows - 2; r++) {
    for (int c = 1; c <= columns - 2; c++) {
      grid_cell* cell = cell_at(r, c);
      cell->mark = 0;
      cell->label = 0;
      if (cell->magnitude > threshold) {
        cell->mark = colour;
        cell->label = -1;
      }
    }
  }
}

void image_grid::mark_opposite_edges(float distance, float threshold) {
  for (int r = 1; r <= rows - 2; r++) {
    for (int c = 1; c <= columns - 2; c++) {
      grid_cell* cell = cell_at(r, c);
      cell->mark = 0;
      if (!(cell->magnitude > threshold)) continue;
      double a = (cell->direction + 180.0) * M_PI / 180.0;
      int pr = r + static_cast<int>(distance * std::sin(a));
      int pc = c + static_cast<int>(distance * std::cos(a));
      grid_cell* partner = cell_at(pr, pc);
      if (partner == nullptr) continue;
      float difference = partner->direction - cell->direction;
      while (difference < 0) difference += 360;
      while (difference >= 360) difference -= 360;
      if (difference >= 175 && difference < 185) cell->mark = 255;
    }
  }
}

void image_grid::reset_areas(int capacity) {
  if (capacity < 3) capacity = 2;
  if (capacity != area_capacity || areas == nullptr) {
    grid_area* sized =
        static_cast<grid_area*>(std::realloc(areas, static_cast<size_t>(capacity) * sizeof(grid_area)));
    if (sized == nullptr) return;
    areas = sized;
    area_capacity = capacity;
    std::memset(areas, 0, static_cast<size_t>(capacity) * sizeof(grid_area));
  }
  area_count = 1;
  boundary_count = 0;
}

// Depth first with a stack of our own in place of the call stack: a cell
// is counted and labelled when its frame is pushed, its four neighbours
// are tried in order each once the one before has been filled, and the
// boundary test follows its neighbours. That is the visiting order of a
// recursive fill (which decides the seed fields, the boundary-point order
// and which points are dropped after the 2,000th) without its depth limit,
// so an area as large as the whole frame stays one area.
void image_grid::grow_area(int row, int column, grid_area& area) {
  static std::vector<area_frame> stack;
  stack.clear();
  auto enter = [&](int r, int c) {
    grid_cell* cell = cell_at(r, c);
    if (area.cells == 0) {
      area.min_row = area.max_row = r;
      area.min_column = area.max_column = c;
      area.seed_row = r;
      area.seed_column = c;
      area.label_value = cell->label;
    } else {
      if (r < area.min_row) area.min_row = r;
      if (r > area.max_row) area.max_row = r;
      if (c < area.min_column) area.min_column = c;
      if (c > area.max_column) area.max_column = c;
    }
    area.cells++;
    area.mean_row += r;
    area.mean_column += c;
    cell->label = area.number;
    cell->stamp = 0;
    stack.push_back(area_frame{r, c, 0});
  };
  enter(row, column);
  while (!stack.empty()) {
    area_frame& frame = stack.back();
    if (frame.next < 4) {
      int r = frame.row + AREA_STEPS[frame.next][0];
      int c = frame.column + AREA_STEPS[frame.next][1];
      frame.next++;
      if (inside(r, c) && label_at(r, c) == area.label_value) enter(r, c);
      continue;
    }
    int r = frame.row;
    int c = frame.column;
    stack.pop_back();
    bool boundary = false;
    for (const auto& s : AREA_STEPS)
      if (label_at(r + s[0], c + s[1]) == 0) boundary = true;
    if (!boundary) continue;
    int index = boundary_count + area.point_count;
    if (index < GRID_BOUNDARY_POINTS) {
      boundary_points[index] = grid_point{static_cast<double>(r), static_cast<double>(c)};
      area.point_count++;
    }
  }
}

void image_grid::label_areas() {
  min_area = static_cast<int32_t>(static_cast<long>(rows) * columns * min_area_percent / 100);
  reset_areas(1000);
  if (areas == nullptr) return;
  for (int r = 1; r <= rows - 2; r++) {
    for (int c = 1; c <= columns - 2; c++) {
      if (label_at(r, c) >= 0) continue;
      if (area_count >= area_capacity - 1) continue;
      grid_area& area = areas[area_count];
      area = grid_area{};
      area.number = area_count;
      area.first_point = boundary_count;
      area.point_count = 0;
      grow_area(r, c, area);
      if (area.cells > 0) {
        area.mean_row /= area.cells;
        area.mean_column /= area.cells;
        area.row_extent = area.max_row - area.min_row;
      }
      if (area.cells > min_area) {
        boundary_count += area.point_count;
        area_count++;
      }
    }
  }
}

// The same order as the fill, on a stack of our own and without its depth
// limit; depth is kept for callers that count their own levels.
void image_grid::walk_area(int row, int column, int area, int depth,
                           void (*callback)(int row, int column)) {
  (void)depth;
  if (area < 0 || area >= area_capacity) return;
  auto open = [&](int r, int c) {
    grid_cell* cell = cell_at(r, c);
    if (cell == nullptr || cell->label != area || cell->stamp == visit_stamp) return false;
    cell->stamp = visit_stamp;
    if (callback != nullptr) callback(r, c);
    return true;
  };
  if (!open(row, column)) return;
  std::vector<area_frame> stack;
  stack.push_back(area_frame{row, column, 0});
  while (!stack.empty()) {
    area_frame& frame = stack.back();
    if (frame.next >= 4) {
      stack.pop_back();
      continue;
    }
    int r = frame.row + AREA_STEPS[frame.next][0];
    int c = frame.column + AREA_STEPS[frame.next][1];
    frame.next++;
    if (open(r, c)) stack.push_back(area_frame{r, c, 0});
  }
}

int image_grid::next_visit_stamp() { return ++visit_stamp; }

grid_area* image_grid::largest_area() {
  if (area_count <= 1 || areas == nullptr) return nullptr;
  grid_area* best = &areas[1];
  for (int a = 2; a < area_count; a++)
    if (areas[a].cells > best->cells) best = &areas[a];
  return best;
}
