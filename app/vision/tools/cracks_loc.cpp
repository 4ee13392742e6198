// Cracks_Loc: thin dark straight lines in a window. Dark cells darker than
// their neighbours across the chosen directions are crack cells; lines
// through evenly spread crack cells near the ideal angle are kept, and the
// crack cells close to a line that has enough of them are counted.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/shell/trace_format.h"
#include "app/vision/edge_search.h"
#include "app/vision/tools/measurement_tools.h"
#include "app/vision/tool_marks.h"
#include "platform/vcl/screen_controls.h"
#include "shared/percentiles.h"

S0buffer crack_points = heap_buffer("Points", sizeof(sPoint), CRACK_RING_SIZE);
S0buffer crack_lines = heap_buffer("Lines", sizeof(sLine), CRACK_RING_SIZE);

namespace {

constexpr double RADIANS = 180.0 / 3.141592653589793;
constexpr int SAMPLES = 15;
constexpr int32_t GREEN = 0x8000;
constexpr int32_t RED = 0xFF;
constexpr int32_t BLUE = 0xFF0000;

// A null data pointer means the ring has no storage yet, so the first call allocates it and later
// calls take the quick path.
void empty(S0buffer* ring) {
  if (ring->data == nullptr)
    allocate_buffer(ring);
  else
    quick_allocate_buffer(ring);
}

// A full ring drops further records, so the ones found first are those kept.
void add(S0buffer* ring, const void* record) {
  if (num_in_buffer(ring) < ring->capacity) add_to_buffer(ring, record);
}

sPoint* crack_point(int i) { return static_cast<sPoint*>(position_in_buffer(&crack_points, i)); }

}  // namespace

// Works on the cells tool_cracks_loc has put in crack_points: joins sampled cells in pairs, keeps
// the lines near the ideal angle, and returns how many different cells lie close to a line with
// enough support. Five cells or fewer give 0 before crack_lines is touched.
int find_crack_lines(mez_find* find, int, mez_program* program, int, int, double, int min_count,
                     int x0, int y0, int step, double) {
  const int n = num_in_buffer(&crack_points);
  if (find == nullptr || n <= 5) return 0;
  empty(&crack_lines);
  const double ideal = find->prop_values[11], tolerance = find->prop_values[12];
  const double variance = find->prop_values[9];
  sPoint samples[SAMPLES];
  // The cells were added row by row, so even spacing in the ring spreads the samples down the
  // window: 150 cells give indices 0, 10, .. 140. With fewer than 15 cells some samples repeat;
  // such a pair shares its column and is skipped below.
  for (int i = 0; i < SAMPLES; i++) samples[i] = *crack_point(n * i / SAMPLES);
  for (int i = 0; i < SAMPLES - 1; i++)
    for (int k = i + 1; k < SAMPLES; k++) {
      const sPoint& a = samples[k];
      const sPoint& b = samples[i];
      // The line row = k column + d: a pair in one column has none.
      if (a.x == b.x) continue;
      sLine line = make_line_from_2_points(a, b);
      const double angle = std::atan((a.y - b.y) / (a.x - b.x)) * RADIANS;
      tracef("%s =%d", "Angle ", static_cast<int>(angle));
      // A line's direction repeats every 180 degrees, so the difference is folded into -90..90.
      // Ideal 85 and angle -88 differ by 173, which folds to -7 and passes a tolerance of 10.
      double deviation = ideal - angle;
      while (deviation > 90) deviation -= 180;
      while (deviation < -90) deviation += 180;
      if (std::fabs(deviation) < tolerance) {
        tracef("%s =%d", "Adding", static_cast<int>(angle));
        add(&crack_lines, &line);
      } else {
        tracef("%s =%d", "Rejecting", static_cast<int>(angle));
      }
    }
  // The tags make a cell near several lines count once, so they must be cleared before the first
  // line is tried.
  for (int p = 0; p < n; p++) crack_point(p)->tag = 0;
  int flagged = 0;
  for (int l = 0; l < num_in_buffer(&crack_lines); l++) {
    const sLine line = *static_cast<sLine*>(position_in_buffer(&crack_lines, l));
    int count = 0;
    for (int p = 0; p < n; p++)
      if (find_distance_of_point_from_line(line, *crack_point(p)) < variance) count++;
    // The support has to exceed min_count: with a minimum of 20, a line with 20 near cells is
    // dropped and one with 21 is kept.
    if (count <= min_count) continue;
    for (int p = 0; p < n; p++) {
      sPoint* point = crack_point(p);
      if (find_distance_of_point_from_line(line, *point) >= variance) continue;
      if (program != nullptr) {
        program->mark_template.mark_colour = RED;
        // Points are held in grid cells, and marks need picture pixels: with x0 100 and step 3,
        // column 20 is drawn at 160.
        add_graphic_point(program, 2, static_cast<int>(x0 + step * point->x),
                          static_cast<int>(y0 + step * point->y), 2, 2);
      }
      if (point->tag == 0) flagged++;
      point->tag = 1;
    }
  }
  return flagged;
}

// Samples the window into the shared measurement_grid, derives a darkness limit from the window's
// own values, and collects the cells that are both darker than it and contrasted enough.
// find_crack_lines then turns those cells into the count, stored in result and result_extra.
mez_find* tool_cracks_loc(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr) return find;
  const int x0 = trunc_value(find->prop_values[0]), y0 = trunc_value(find->prop_values[1]);
  int step = trunc_value(find->prop_values[4]);
  step = step < 1 ? 1 : step > 25 ? 25 : step;
  set_find_frames(find);
  int rows = 0, columns = 0;
  if (!bounded_window_cells(picture, find, step, &rows, &columns)) return find;
  image_grid& grid = measurement_grid;
  grid.resize(rows, columns);
  // The gradients change no working value, so the histogram of the values
  // may follow them.
  grid.sample_with_gradients(picture, y0, x0, step, find->class_flags);

  uint16_t histogram[256] = {};
  for (int row = 0; row < rows; row++)
    for (int column = 0; column < columns; column++) {
      // Values are spread over 256 bins, 0.5 falling in bin 128; a value of 1.0 would give bin 256
      // and is left out. A count stops at 65535 instead of wrapping to 0.
      const int bin = static_cast<int>(grid.value_at(row, column) * 256);
      if (bin >= 0 && bin < 256 && histogram[bin] < UINT16_MAX) histogram[bin]++;
    }
  // cutlist answers with a bin number; dividing by 256 brings it back to the scale of the cell
  // values, so bin 64 becomes 0.25.
  const double dark_level = cutlist(histogram, trunc_value(find->prop_values[10]), 256) / 256.0;
  tracef("%s =%6.8f", "lolev", dark_level);
  const double threshold = find->prop_values[6];
  grid.trace_direction_histogram(static_cast<float>(threshold));

  empty(&crack_points);
  // The contrast distance stays within the grid.
  const int r = std::clamp(trunc_value(find->prop_values[5]), 0, std::max(rows, columns));
  const int directions = trunc_value(find->prop_values[8]);
  // Property 8 is a set of bits: 1 is vertical only, 2 horizontal only, and 4 means both, as does
  // 3. With both, the two contrasts are summed and the sum meets the same threshold as a single
  // one.
  const bool vertical = (directions & (1 | 4)) != 0, horizontal = (directions & (2 | 4)) != 0;
  const bool show = program != nullptr && index == amez_shown_num &&
                    (program->display_flags & MEZ_DISPLAY_EDGE_DOTS) != 0;
  // A margin of r cells is left out on each side, so a grid with 2r rows or columns, or fewer,
  // yields no crack cells.
  for (int row = r; row < rows - r; row++)
    for (int column = r; column < columns - r; column++) {
      if (grid.value_at(row, column) >= dark_level) continue;
      double c = vertical ? grid.vertical_contrast(row, column, r) : 0;
      if (horizontal) c += grid.horizontal_contrast(row, column, r);
      if (c <= threshold) continue;
      // sPoint takes y before x, so the row comes first; find_crack_lines relies on x being the
      // column.
      const sPoint point{static_cast<double>(row), static_cast<double>(column), 1, 0};
      add(&crack_points, &point);
      if (show) {
        program->mark_template.mark_colour = BLUE;
        add_graphic_point(program, 2, x0 + step * column, y0 + step * row, 2, 2);
      }
    }

  const int count = find_crack_lines(find, index, program, rows, columns, threshold,
                                     trunc_value(find->prop_values[7]), x0, y0, step, dark_level);
  find->result = count;
  find->result_extra = count;
  if (program != nullptr) {
    program->mark_template.mark_colour = program->mark_template.mark_fill_colour = GREEN;
    if (program->chart != nullptr) {
      TRChart* chart = program->chart;
      chart->TransparentItems = true;
      // The chart's y axis grows upwards while picture rows grow downwards, so rows are subtracted
      // from the top of the range: top 480 and y0 100 give 380.
      const double top = chart->Scale1Y.RangeHigh;
      chart->Rectangle(x0, top - y0, x0 + trunc_value(find->prop_values[2]), top - (y0 + trunc_value(find->prop_values[3])));
    }
  }
  return find;
}
