// Services the measurement tools share: marks in the program's graphics
// list, the three-number question and the option lists of the tools'
// option properties in the editor's property grid.
#pragma once

#include "app/vision/measurement_records.h"
#include "platform/vcl/vcl.h"

// Appends a mark in the program's current drawing style (fill colour, line
// colour, spare word); the list doubles its capacity when full. The list
// call's result.
int add_graphic_point(mez_program* program, int kind, int x, int y, int width, int height);

// Asks in the dialog dlog_3n for count (1..3) numbers, showing the values when show_values is
// non-zero. On OK (1) the shown values are read back (text that is no
// number gives 0); any other result is returned with the values untouched.
// Also known as `ask_three_numbers`.
int ask_three_values(const char* caption, int count, int show_values, const char* label_1,
                     const char* label_2, const char* label_3, double& value_1, double& value_2,
                     double& value_3);

// The property grid's editor-kind hooks of Find, Cracks_Loc, Filter and
// Blob_Locate: on the tool's option row the editor becomes the drop-down
// list (2) and the list its three translated option texts.
void find_option_list(TAdvStringGrid* grid, int row, int column, int& editor);
void cracks_option_list(TAdvStringGrid* grid, int row, int column, int& editor);
void filter_option_list(TAdvStringGrid* grid, int row, int column, int& editor);
void blob_option_lists(TAdvStringGrid* grid, int row, int column, int& editor);
