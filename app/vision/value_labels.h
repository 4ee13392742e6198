// The result labels of the measurement tools: a find's value or point as
// a short text on the program's chart beside the place it was measured,
// at size 12, moved by the find's label offsets (cells 8 and 9 in x and
// y). Programs without a chart get no label.
#pragma once

#include "app/vision/find_services.h"

// The colour that draw_value_label gives the marks the tool adds after it.
constexpr int32_t VALUE_LABEL_COLOUR = 0x2A2AA5;

// "<title>[ <extra>]=<value>": the value rounded to a multiple of 10 to
// the power digits (0, -1 or -2; halves to the even neighbour) and shown
// right-aligned in five characters with -digits decimals. Sets the mark
// colour to VALUE_LABEL_COLOUR whenever the program has a chart; draws
// nothing for an empty title without an extra text. The unit flag has no
// effect.
// Also known as `chart_value_label`.
void draw_value_label(const mez_find* find, mez_program* program, int x, int y,
                      const char* extra, double value, int digits, int unit_flag);
// The same label, the mark colour left as it was.
// Also known as `chart_plain_value_label`.
void draw_value_label_keep_colour(const mez_find* find, mez_program* program, int x, int y,
                                  const char* extra, double value, int digits);
// "<title>=<x>,<y>" of the point cut toward zero, traced with "Posit"
// (also without a chart); nothing for an empty title.
// Also known as `show_find_position` and `chart_position_label`.
void draw_position_label(const mez_find* find, mez_program* program, int x, int y,
                         double point_x, double point_y);
// "X=[x reading]" at the picture's horizontal middle on the line of the
// find's y offset and "Y=[y reading]" at its vertical middle in the
// column of its x offset; the title is not looked at.
// Also known as `chart_xy_labels`.
void draw_xy_value_labels(const mez_find* find, mez_program* program,
                          const image_context* picture, double x_reading, double y_reading);
