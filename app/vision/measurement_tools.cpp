#include "app/vision/measurement_tools.h"

#include <cmath>
#include <cstdio>

#include "app/shell/trace_format.h"
#include "app/vision/measurement_editor.h"
#include "platform/vcl/screen_controls.h"

image_grid measurement_grid;
mez_colour_class mez_colour_table[MEZ_COLOUR_CLASSES];
int mez_colour_count = 0;

int classify_colour(int32_t channel, const float values[8]) {
  int nearest = -1;
  double best = 0;
  for (int i = 0; i < mez_colour_count && i < MEZ_COLOUR_CLASSES; i++) {
    double distance = 0;
    for (int k = 0; k < 8; k++)
      if (channel & (1 << k)) distance += std::fabs(values[k] - mez_colour_table[i].values[k]);
    if (nearest < 0 || distance < best) {
      nearest = i;
      best = distance;
    }
  }
  return nearest;
}

void show_find_position(const mez_find* find, mez_program* program, int x, int y, int, int) {
  if (find == nullptr || find->title[0] == 0) return;
  char text[MEZ_TEXT_SIZE + 40];
  std::snprintf(text, sizeof text, "%s=%d,%d", find->title, x, y);
  trace_pair("Posit", text);
  if (program == nullptr || program->chart == nullptr) return;
  TRChart* chart = program->chart;
  const int size = chart->TextSize;
  const TColor colour = chart->DataCol;
  chart->TextSize = 12;
  chart->DataCol = program->mark_template.mark_colour;
  chart->Text(x, picture_to_chart_y(chart, y), String(text));
  chart->TextSize = size;
  chart->DataCol = colour;
}
