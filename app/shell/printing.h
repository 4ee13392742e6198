// Printing by percentages of the printable area of a framed page, and the
// memo lines of the statistics, debug and information pages.
#pragma once

#include <cstdint>

#include "platform/vcl/vcl.h"

extern float print_margin;
extern float print_width, print_height;
extern TRect print_frame;
extern int print_page_number;
extern int print_line;

void print_begin(TPrinterOrientation orientation);
void print_font_size(int points);
void print_text_at(float x, float y, const char* text);
void print_line_from_to(float x1, float y1, float x2, float y2);
void print_lines(TStrings* list, float x, float y, float step);
void print_column_text(float column, const char* text);
void print_next_line();
void print_end();
// The printer point of a position given in percent.
int print_x(float x);
int print_y(float y);

void memo_prepare(TMemo* memo);
void memo_add(TMemo* memo, const char* text);
void memo_add_rule(TMemo* memo);
void memo_add_pair(TMemo* memo, const char* a, const char* b);
void memo_add_two(TMemo* memo, const char* a, const char* b);
void memo_add_value(TMemo* memo, const char* text, int value);
void memo_add_bits(TMemo* memo, const int16_t* flags, int n);
void memo_add_indexed(TMemo* memo, const char* prefix, int number, int value, const char* name,
                      const char* extra);
