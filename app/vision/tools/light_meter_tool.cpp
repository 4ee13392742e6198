#include "app/vision/tools/light_meter_tool.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/shell/trace_format.h"
#include "app/vision/measurement_run.h"
#include "app/vision/tools/tool_pixels.h"
#include "app/vision/value_labels.h"
#include "platform/vcl/screen_controls.h"
#include "shared/percentiles.h"

colour_sample light_sample = {};

namespace {

constexpr int32_t BLUE = 0xFF0000;
constexpr int32_t RED = 0x0000FF;
constexpr int32_t GREEN = 0x008000;

// The grid step of an extent: a twentieth of it, at least 1, truncated.
double grid_step(double extent) {
  const double step = extent * 0.05;
  return step < 1 ? 1 : std::trunc(step);
}

// The first grid position start + k step (k = 0, 1, ...) at or beyond 0:
// the positions before it lie off the picture.
double first_inside(double start, double step) {
  if (start >= 0) return start;
  return start + std::ceil(-start / step) * step;
}

// A real as a chart position cut toward zero; false when it is beyond the
// whole numbers.
bool whole(double v, int* out) {
  if (!(std::fabs(v) < 2e9)) return false;
  *out = static_cast<int>(v);
  return true;
}

// The rectangle and its label on the program's chart, in the colour of the
// level against the limits.
void chart_level(const sPicture* picture, mez_find* find, mez_program* program, double x0,
                 double y0, double level) {
  const double width = find->prop_values[2], depth = find->prop_values[3];
  // The limits are fractions of full brightness, like the level.
  const char* label = "X";
  int32_t colour = GREEN;
  if (level < find->prop_values[4])
    colour = BLUE;
  else if (level > find->prop_values[5])
    colour = RED;
  else
    label = "";
  TRChart* chart = program->chart;
  // The chart's colour for what follows: the rectangle and the label, which
  // is written in the mark colour.
  program->mark_template.mark_colour = colour;
  const TColor kept = chart->DataCol;
  const bool transparent = chart->TransparentItems;
  chart->DataCol = colour;
  // A frame: the picture inside stays seen.
  chart->TransparentItems = true;
  chart->Rectangle(x0, chart_y_of_row(chart, picture, y0), x0 + width,
                   chart_y_of_row(chart, picture, y0 + depth));
  chart->TransparentItems = transparent;
  chart->DataCol = kept;
  int x, y;
  if (whole(x0 + width * 0.5, &x) && whole(y0 + depth * 0.5, &y))
    draw_value_label_keep_colour(find, program, x, y, label, level, -2);
}

}  // namespace

mez_find* light_meter_tool(const sPicture* picture, mez_find* find, int, mez_program* program) {
  if (find == nullptr) return nullptr;
  const double x0 = std::trunc(find->prop_values[0]);
  const double y0 = std::trunc(find->prop_values[1]);
  const double x_end = x0 + find->prop_values[2];
  const double y_end = y0 + find->prop_values[3];
  const double column_step = grid_step(find->prop_values[2]);
  const double row_step = grid_step(find->prop_values[3]);
  set_find_frames(find);

  // At most 40 x 40 grid points: 16-bit counts hold them.
  uint16_t histograms[3][256];
  std::memset(histograms, 0, sizeof histograms);
  if (picture != nullptr && std::isfinite(x0) && std::isfinite(y0)) {
    // The grid positions off the picture are passed over, not walked.
    const double x_stop = x_end > picture->columns ? picture->columns : x_end;
    const double y_stop = y_end > picture->rows ? picture->rows : y_end;
    unsigned char grey[3];
    for (double y = first_inside(y0, row_step); y < y_stop; y += row_step)
      for (double x = first_inside(x0, column_step); x < x_stop; x += column_step) {
        const unsigned char* p =
            pixel_colour(picture, static_cast<int>(x), static_cast<int>(y), grey);
        if (p == nullptr) continue;
        for (int b = 0; b < 3; b++) histograms[b][p[b]]++;
      }
  }
  unsigned char median[3];
  for (int b = 0; b < 3; b++) median[b] = static_cast<unsigned char>(cutlist(histograms[b], 50, 256));
  light_sample = colour_sample_of_pixel(median);
  const double level = light_sample.value;

  set_prop_real(find, 6, level);
  light_level_factor = level;
  tracef("%s =%6.8f", "Light_Level", level);
  find->result = level;
  if (program != nullptr && program->chart != nullptr)
    chart_level(picture, find, program, x0, y0, level);
  return find;
}
