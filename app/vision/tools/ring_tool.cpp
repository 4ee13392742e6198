#include "app/vision/tools/ring_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "app/shell/trace_format.h"
#include "app/vision/colour_convert.h"
#include "app/vision/find_services.h"
#include "app/vision/tools/light_meter_tool.h"
#include "app/vision/tool_marks.h"
#include "shared/percentiles.h"

ring_map ring_work_map = {};

namespace {

constexpr int32_t BLUE = 0xFF0000;
constexpr int32_t GREEN = 0x008000;
constexpr int32_t LIME = 0x00FF00;
constexpr int32_t YELLOW = 0x00FFFF;
constexpr int32_t AQUA = 0xFFFF00;
constexpr int32_t PALE_GREEN = 0xC0DCC0;

// A centre farther out than this places no pixel of any picture in the
// ring's reach that a radius within RADIUS_LIMIT could not reach as well:
// such finds process no pixel, and radii beyond the limit are held at it
// (every pixel of a picture lies well inside it).
constexpr double CENTRE_LIMIT = 1e7;
constexpr double RADIUS_LIMIT = 1e8;

// 256 bins of 32-bit counts and one spare empty bin, so that cutlist_long
// (which stops one bin short of its end) walks every byte up to 255: the
// rule of the 16-bit cutlist, without its bins wrapping past 32,767.
constexpr int BINS = 257;
struct byte_histograms {
  int32_t of[3][BINS];  // blue, green, red
};

// The processing frame: pixels 1..columns - 2, 1..rows - 2.
struct frame {
  long long right, bottom;
};

// The annulus of one pass: outer radius O and inner radius I.
struct annulus {
  long long outer, inner;
};

// Calls visit(q, dx, dy, x, y) for every pixel visit of the annulus around
// (cx, cy) that lies inside the processing frame, in the order of the rows
// dy = 0, 1, ... below O - 1, the quarters 0 to 3 of each row and dx from
// the inner to the outer bound. Rows and columns off the frame are cut
// away, not walked, so a huge annulus costs no more than the picture.
template <typename Visit>
void walk_annulus(long long cx, long long cy, annulus a, frame f, Visit visit) {
  if (f.right < 1 || f.bottom < 1) return;
  const double outer2 = static_cast<double>(a.outer) * a.outer;
  const double inner2 = static_cast<double>(a.inner) * a.inner;
  // Rows where cy + dy or cy - dy lies within 1..bottom.
  const long long dy_low = std::max(0LL, std::min(1 - cy, cy - f.bottom));
  const long long dy_end = std::min(a.outer - 1, std::max(f.bottom - cy, cy - 1) + 1);
  for (long long dy = dy_low; dy < dy_end; dy++) {
    const double dy2 = static_cast<double>(dy) * dy;
    const double xmax = std::sqrt(outer2 - dy2);
    const double xmin = dy < a.inner ? std::sqrt(inner2 - dy2) : 0.0;
    const long long dx_first = static_cast<long long>(xmin);
    const long long dx_end = static_cast<long long>(std::ceil(xmax));  // dx < xmax
    for (int q = 0; q < 4; q++) {
      const long long y = q < 2 ? cy + dy : cy - dy;
      if (y < 1 || y > f.bottom) continue;
      const bool right = q == 0 || q == 2;
      // Offsets whose column lies within 1..right.
      const long long lo = right ? 1 - cx : cx - f.right;
      const long long hi = right ? f.right - cx : cx - 1;
      const long long first = std::max(dx_first, lo);
      const long long end = std::min(dx_end, hi + 1);
      for (long long dx = first; dx < end; dx++)
        visit(q, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(right ? cx + dx : cx - dx),
              static_cast<int>(y));
    }
  }
}

// A real truncated toward zero and held within +-limit; no number gives 0.
long long held(double v, double limit) {
  if (std::isnan(v)) return 0;
  return static_cast<long long>(std::trunc(std::clamp(v, -limit, limit)));
}

// The work map sized for the picture: false when its cells cannot be had
// (the map then keeps its earlier cells).
bool size_work_map(int rows, int columns) {
  const size_t r = rows > 0 ? static_cast<size_t>(rows) : 0;
  const size_t c = columns > 0 ? static_cast<size_t>(columns) : 0;
  if (c != 0 && r > SIZE_MAX / sizeof(ring_cell) / c) return false;
  const size_t cells = r * c;
  if (cells > ring_work_map.capacity) {
    // Zeroed: no cell carries the number of a run yet.
    auto* grown = static_cast<ring_cell*>(std::calloc(cells, sizeof(ring_cell)));
    if (grown == nullptr) return false;
    std::free(ring_work_map.cells);
    ring_work_map.cells = grown;
    ring_work_map.capacity = cells;
  }
  ring_work_map.rows = rows > 0 ? rows : 0;
  ring_work_map.columns = columns > 0 ? columns : 0;
  if (++ring_work_map.run == 0) {
    // The run numbers wrapped: no cell may keep an old number.
    if (ring_work_map.cells != nullptr)
      std::memset(static_cast<void*>(ring_work_map.cells), 0,
                  ring_work_map.capacity * sizeof(ring_cell));
    ring_work_map.run = 1;
  }
  return true;
}

ring_cell& cell_of(int x, int y) {
  return ring_work_map.cells[static_cast<size_t>(y) * ring_work_map.columns + x];
}

// The colour sample of the bytes at the 20 % point of each histogram.
colour_sample reference_of(const byte_histograms& h) {
  unsigned char bytes[3];
  for (int b = 0; b < 3; b++) bytes[b] = static_cast<unsigned char>(cutlist_long(h.of[b], 20, BINS));
  return colour_sample_of_pixel(bytes);
}

// The colour bytes of pixel (x, y) of a readable picture, inside it; a
// grey picture's byte 0 copied into grey.
const unsigned char* bytes_at(const sPicture* picture, int x, int y, unsigned char grey[3]) {
  const unsigned char* p = picture->row_table[y] + static_cast<long>(x) * picture->bytes_per_pixel;
  if (picture->bytes_per_pixel >= 3) return p;
  grey[0] = grey[1] = grey[2] = p[0];
  return grey;
}

// The value of pixel (x, y), its largest byte over 255: the same
// single-precision value as its colour sample's. Taken from the cell when
// this run wrote it.
struct value_reader {
  const sPicture* picture;
  float operator()(int x, int y) const {
    const ring_cell& cell = cell_of(x, y);
    if (cell.run == ring_work_map.run) return cell.value;
    unsigned char grey[3];
    const unsigned char* p = bytes_at(picture, x, y, grey);
    return std::max(p[0], std::max(p[1], p[2])) / 255.0f;
  }
};

void ring_mark(mez_program* program, int32_t colour, int x, int y, int radius) {
  program->mark_template.mark_colour = colour;
  add_graphic_point(program, 1, x, y, radius, radius);
}

}  // namespace

mez_find* ring_tool(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr || program == nullptr) return nullptr;
  program->detail_colour = GREEN;
  const double* v = find->prop_values;
  const long long outer = held(v[3] < 2 ? 2 : v[3], RADIUS_LIMIT);
  const double low = v[2];
  bool readable = picture != nullptr && picture->row_table != nullptr &&
                  picture->bytes_per_pixel > 0;
  if (!size_work_map(readable ? picture->rows : 0, readable ? picture->columns : 0)) {
    trace_label("Fail Ring Alloc");
    return nullptr;
  }
  for (int y = 0; readable && y < picture->rows; y++) readable = picture->row_table[y] != nullptr;
  const int rows = readable ? picture->rows : 0, columns = readable ? picture->columns : 0;
  const float threshold = static_cast<float>(light_sample.value * v[6]);
  program->mark_template.mark_colour = BLUE;
  add_result_mark(program, 1, std::trunc(v[0]), std::trunc(v[1]), std::trunc(low),
                  std::trunc(low));
  add_result_mark(program, 1, std::trunc(v[0]), std::trunc(v[1]), std::trunc(v[3]),
                  std::trunc(v[3]));

  byte_histograms whole{}, quarter[4]{};
  int32_t flawed = 0, absolute = 0, relative = 0, edges = 0;
  const bool marks = (program->display_flags & RING_SHOW_MARKS) != 0 ||
                     find_shows_details(find, index, program);
  const bool centre_usable = std::fabs(v[0]) <= CENTRE_LIMIT && std::fabs(v[1]) <= CENTRE_LIMIT;
  const long long cx = held(v[0], CENTRE_LIMIT), cy = held(v[1], CENTRE_LIMIT);
  // A centre that is no number or far out processes nothing.
  const frame f{centre_usable ? columns - 2LL : 0, centre_usable ? rows - 2LL : 0};
  const annulus widened{outer + 5, held(low - 5, RADIUS_LIMIT)};
  const annulus ring{outer, held(low, RADIUS_LIMIT)};
  const float min_saturation = static_cast<float>(v[4]);
  // A zone radius beyond the picture's extent reaches the whole frame.
  const long long zone = std::min(held(v[5], RADIUS_LIMIT), 2LL + columns + rows);
  unsigned char grey[3];

  // Passes 0 and 1 over the widened annulus in one walk: the glare flags
  // (from the pixels' samples) and the histograms; the glare visits are
  // kept in their order, and their zones are marked once every cell of the
  // annulus has had its near-glare mark cleared.
  static std::vector<std::pair<int, int>> glare_visits;
  glare_visits.clear();
  walk_annulus(cx, cy, widened, f, [&](int q, int, int, int x, int y) {
    ring_cell& cell = cell_of(x, y);
    const unsigned char* p = bytes_at(picture, x, y, grey);
    // The saturation and value of the pixel's sample; its hue is not needed.
    float hue = 0, saturation, brightness;
    rgb_to_hsv(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, hue, saturation, brightness);
    cell.value = brightness;
    cell.run = ring_work_map.run;
    cell.glare = saturation < min_saturation && brightness > 0.7f ? 1 : 0;
    cell.near_glare = 0;
    byte_histograms& in_quarter = quarter[q];
    whole.of[0][p[0]]++;
    whole.of[1][p[1]]++;
    whole.of[2][p[2]]++;
    in_quarter.of[0][p[0]]++;
    in_quarter.of[1][p[1]]++;
    in_quarter.of[2][p[2]]++;
    if (cell.glare) glare_visits.emplace_back(x, y);
  });
  const double reach = static_cast<double>(zone) * zone;
  for (const auto& [x, y] : glare_visits) {
    if (marks) ring_mark(program, YELLOW, x, y, 5);
    const long long j_first = std::max(-zone, 1 - static_cast<long long>(y));
    const long long j_last = std::min(zone, f.bottom - y);
    const long long i_first = std::max(-zone, 1 - static_cast<long long>(x));
    const long long i_last = std::min(zone, f.right - x);
    for (long long j = j_first; j <= j_last; j++)
      for (long long i = i_first; i <= i_last; i++)
        if (static_cast<double>(i * i + j * j) <= reach) cell_of(x + i, y + j).near_glare = 1;
  }
  const colour_sample ring_reference = reference_of(whole);
  colour_sample quarter_reference[4];
  for (int q = 0; q < 4; q++) quarter_reference[q] = reference_of(quarter[q]);

  // Pass 2: the tests over the ring itself.
  const double edge_limit = v[8], relative_margin = v[7];
  // sqrt(s) > limit, with the root taken only near the limit's square.
  const double limit2 = edge_limit * edge_limit;
  const auto edge_over = [&](double s) {
    if (edge_limit < 0 || s > limit2 * (1 + 1e-9)) return true;
    if (s < limit2 * (1 - 1e-9)) return false;
    return std::sqrt(s) > edge_limit;
  };
  const value_reader value{picture};
  walk_annulus(cx, cy, ring, f, [&](int q, int dx, int dy, int x, int y) {
    int32_t colour = -1;
    bool flagged = false;
    const ring_cell& cell = cell_of(x, y);
    if (cell.glare) {
      colour = AQUA;
    } else if (cell.near_glare) {
      colour = PALE_GREEN;
    } else {
      const double nw = value(x - 1, y - 1), n = value(x, y - 1), ne = value(x + 1, y - 1);
      const double w = value(x - 1, y), c = value(x, y), e = value(x + 1, y);
      const double sw = value(x - 1, y + 1), s = value(x, y + 1), se = value(x + 1, y + 1);
      // Each side is summed before the difference, so a uniform
      // neighbourhood gives exactly 0.
      const double gx = (0.464 * (ne + se) + 0.959 * e) - (0.464 * (nw + sw) + 0.959 * w);
      const double gy = (0.464 * (sw + se) + 0.959 * s) - (0.464 * (nw + ne) + 0.959 * n);
      if ((gx != 0 || gy != 0) && edge_over(gx * gx + gy * gy)) {
        edges++;
        flagged = true;
        colour = LIME;
      }
      const double above_reference = std::max(0.0, c - quarter_reference[q].value);
      if (above_reference > relative_margin) {
        relative++;
        flagged = true;
        colour = GREEN;
      }
      if (std::max(0.0f, static_cast<float>(c) - threshold) > 0) {
        absolute++;
        flagged = true;
        colour = BLUE;
      }
    }
    if (flagged) flawed++;
    if (colour >= 0 && marks && dx % 2 == 0 && dy % 2 == 0) ring_mark(program, colour, x, y, 4);
  });

  set_prop_real(find, 9, absolute);
  set_prop_real(find, 10, relative);
  set_prop_real(find, 11, edges);
  set_prop_real(find, 13, flawed);
  set_prop_real(find, 12, ring_reference.value);
  find->result = flawed;
  return find;
}
