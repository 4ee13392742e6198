/*
 * Formats the measured values and points of a find and draws them on the program's chart. The two
 * value functions share value_label and differ in whether the mark colour is set; the position and
 * X/Y labels build their own texts. All texts end in write_label, which turns the picture position
 * into a chart position, so callers check for a chart before they call it.
 */
#include "app/vision/value_labels.h"

#include <cmath>
#include <cstdio>

#include "app/shell/trace_format.h"
#include "app/vision/editor/measurement_editor.h"
#include "platform/vcl/screen_controls.h"

namespace {

constexpr int LABEL_TEXT_SIZE = 12;
constexpr int LABEL_BUFFER = 900;

bool has_chart(const mez_program* program) {
  return program != nullptr && program->chart != nullptr;
}

// A text at a picture position on the chart, in the current mark colour.
void write_label(mez_program* program, double x, double y, const char* text) {
  // The chart's text size and colour are shared with its other drawing, so they are saved here and
  // put back after the text.
  TRChart* chart = program->chart;
  const int size = chart->TextSize;
  const TColor colour = chart->DataCol;
  chart->TextSize = LABEL_TEXT_SIZE;
  chart->DataCol = program->mark_template.mark_colour;
  chart->Text(x, picture_to_chart_y(chart, y), String(text));
  chart->TextSize = size;
  chart->DataCol = colour;
}

// A reading cut toward zero; readings beyond the whole numbers are held
// at their ends, no number reads 0.
int cut_to_whole(double v) {
  // Tested first because a NaN fails both comparisons below, and converting it or an out-of-range
  // value to int is undefined.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

// Rounds first and prints afterwards: 2.5 with digits 0 has the unit 1, goes to the even 2 and
// shows as "=    2"; 3.14159 with digits -2 has the unit 0.01 and shows as "= 3.14".
void value_label(const mez_find* find, mez_program* program, int x, int y, const char* extra,
                 double value, int digits, bool set_colour) {
  if (find == nullptr) return;
  const double unit = std::pow(10.0, digits);
  // nearbyint rounds halves to the even neighbour.
  const double rounded = std::nearbyint(value / unit) * unit;
  if (!has_chart(program)) return;
  // Set before the test for an empty title, so later marks take the colour even when no label is
  // drawn. write_label reads the same colour.
  if (set_colour) program->mark_template.mark_colour = VALUE_LABEL_COLOUR;
  if (find->title[0] == 0 && extra == nullptr) return;
  char text[LABEL_BUFFER];
  // The precision is the negated digits, so -2 prints two decimals. A text beyond the buffer is
  // cut.
  std::snprintf(text, sizeof text, "%s%s%s=%5.*f", find->title, extra != nullptr ? " " : "",
                extra != nullptr ? extra : "", -digits, rounded);
  write_label(program, x + find->cell_values[8], y + find->cell_values[9], text);
}

}  // namespace

void draw_value_label(const mez_find* find, mez_program* program, int x, int y,
                      const char* extra, double value, int digits, int) {
  value_label(find, program, x, y, extra, value, digits, true);
}

void draw_value_label_keep_colour(const mez_find* find, mez_program* program, int x, int y,
                                  const char* extra, double value, int digits) {
  value_label(find, program, x, y, extra, value, digits, false);
}

void draw_position_label(const mez_find* find, mez_program* program, int x, int y,
                         double point_x, double point_y) {
  if (find == nullptr || find->title[0] == 0) return;
  char text[LABEL_BUFFER];
  std::snprintf(text, sizeof text, "%s=%d,%d", find->title, cut_to_whole(point_x),
                cut_to_whole(point_y));
  trace_pair("Posit", text);
  if (!has_chart(program)) return;
  write_label(program, x + find->cell_values[8], y + find->cell_values[9], text);
}

void draw_xy_value_labels(const mez_find* find, mez_program* program,
                          const image_context* picture, double x_reading, double y_reading) {
  if (find == nullptr || picture == nullptr || !has_chart(program)) return;
  char text[LABEL_BUFFER];
  std::snprintf(text, sizeof text, "X=[%5.03f]", x_reading);
  // The offset serves as the position itself here and is not added to a measured point. A picture
  // 640 columns wide puts the X text at 320.
  write_label(program, picture->columns / 2, find->cell_values[9], text);
  std::snprintf(text, sizeof text, "Y=[%5.03f]", y_reading);
  write_label(program, find->cell_values[8], picture->rows / 2, text);
}
