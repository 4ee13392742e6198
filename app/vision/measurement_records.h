// The records of a measurement program that the whole measurement machinery
// shares: a find (one step: its row's fixed cells, one tool's properties and
// its results), the program (its item, its finds, the marks of a run, the
// chart) and the table of the 34 measurement tools; with the run's light
// level.
#pragma once

#include <cstdint>

#include "app/vision/picture_view.h"
#include "shared/lang_text_record.h"
#include "shared/matrix.h"
#include "shared/points_lines.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

class TRChart;

constexpr int MEZ_NAME_SIZE = 80;   // names, types and titles: 79 characters
constexpr int MEZ_TEXT_SIZE = 900;  // cell and property texts: 899 characters
constexpr int MEZ_FIXED_CELLS = 15;
constexpr int MEZ_FIND_PROPERTIES = 40;
constexpr int MEZ_PROPERTY_VALUES = 70;
constexpr int MEZ_FIND_POINTS = 40;
constexpr int MEZ_PROGRAM_FINDS = 40;
constexpr int MEZ_FUDGE_RESULTS = 40;

// Display switches of a program run in the editor.
constexpr int32_t MEZ_DISPLAY_SINGLE = 1;
constexpr int32_t MEZ_DISPLAY_EDGE_DOTS = 2;
constexpr int32_t MEZ_DISPLAY_DIFFERENCE = 4;

// Program flags.
constexpr int32_t MEZ_EDITOR_PROGRAM = 1;
constexpr int32_t MEZ_EXIT_PROGRAM = 2;
constexpr int32_t MEZ_DRAW_INTO_PICTURE = 4;

// Channel codes; any other value is brightness.
constexpr int32_t MEZ_CHANNEL_RED = 128;
constexpr int32_t MEZ_CHANNEL_GREEN = 256;
constexpr int32_t MEZ_CHANNEL_BLUE = 512;

// The window of a find, from its origin (properties 0 and 1), its length
// along the edge (2), depth across it (3) and rotation in degrees (4).
// A position t along and s across lies at origin + t along + s across.
struct find_window {
  double x, y;
  double width, depth;
  double angle;
  double along_x, along_y;    // unit vector along the window
  double across_x, across_y;  // unit vector across it, along + 90 degrees
};

// One find, a plain record copied whole; zero-filled before it is built.
// Property k (inputs first, then results) uses entry k of prop_values,
// prop_texts and prop_vars.
struct mez_find {
  char name[MEZ_NAME_SIZE];
  char title[MEZ_NAME_SIZE];
  char type_name[MEZ_NAME_SIZE];
  double cell_values[MEZ_FIXED_CELLS];             // the fixed cells 0..14 as numbers
  char cell_texts[MEZ_FIXED_CELLS][MEZ_TEXT_SIZE];  // and as texts
  int32_t thing_index;      // the Things row of cell 4, set at each run
  int32_t class_flags;      // cell 5, 7 when 0, set at each run
  double cell6_number;      // cell 6, set at each run
  int32_t input_pane;       // the Panes row named by cell 10
  int32_t output_pane;      // cell 11
  int32_t polarity_option;  // the option number of cell 14, set at each run
  double prop_values[MEZ_PROPERTY_VALUES];
  char prop_texts[MEZ_FIND_PROPERTIES][MEZ_TEXT_SIZE];  // expression or formatted result
  char prop_vars[MEZ_FIND_PROPERTIES][MEZ_TEXT_SIZE];   // variable receiving the value; empty none
  sMatrix origin_frame;  // "Origin" at (property 0, property 1)
  sMatrix offset_frame;  // "Rez_F"
  double run_ms;         // the handler's time at the last run, floored to 0.1 ms
  double result_extra;
  double result_score;
  double result;
  double corrected_result;  // result plus the correction-table offset
  char error_text[MEZ_TEXT_SIZE];  // non-empty: the find failed and does not run
  // 1 for each property the find's tool wrote in this run: a result it did
  // not write still holds the row's (an earlier picture's) value.
  uint8_t results_set[MEZ_FIND_PROPERTIES];
  int32_t point_count;
  // Also known as `point_list`.
  sPoint points[MEZ_FIND_POINTS];
  // Work area of the window computation, rebuilt by set_find_frames.
  find_window window;
};

// One mark of the graphic items, and the shape of the drawing style a
// program copies into every mark; colours 0x00BBGGRR. Kind 0 is a line from
// (x1, y1) to (x2, y2), 1 an ellipse at (x1, y1) with radii x2 and y2.
struct graphic_mark {
  int32_t kind;
  int32_t x1, y1, x2, y2;
  int32_t mark_fill_colour;
  int32_t mark_colour;
  int32_t spare;
};

struct mez_program {
  int32_t flags;  // MEZ_EDITOR_PROGRAM, MEZ_EXIT_PROGRAM, MEZ_DRAW_INTO_PICTURE
  sUser item;     // the 'Mezure' item the program was built from
  S0buffer finds;  // "tx_edit", mez_find in row order, 40
  graphic_mark mark_template;  // its two colours go into every added mark
  S0buffer graphic_items;      // "graphic_its", 2000, doubles when full
  TRChart* chart;              // null when the program has none
  int32_t display_flags;       // MEZ_DISPLAY_*
  int32_t detail_colour;       // the colour of the shown find's detail marks
  double fudge_results[MEZ_FUDGE_RESULTS];  // raw result per correction thing
};

// A measurement program with an empty list of graphic items of its own.
mez_program make_mez_program();
// Gives a program its own empty lists of finds and graphic items.
void make_mez_lists(mez_program* program);

// The current 'Calibration' item of the measurement: the tools convert
// pixels into world units with it.
extern sUser calibration_item;

// The number of the find shown in the measurement editor (0 at start, -1
// while the editor's root is selected); details are drawn for it only.
extern int amez_shown_num;
// The colour of the current find's marks (copied into the mark template
// before its tool runs) and of its result marks: red and lime for the
// find shown in the editor, green otherwise.
extern int32_t find_mark_colour;
extern int32_t find_result_colour;
// 1.0 at the start of every run, then the level a Light_Meter find
// measured; the colour classes and Circle_Loc scale by it.
// Also known as `light_level`.
extern double light_level_factor;

// The colour of a Find tool's fitted line: green 0xFF00 for the selected
// find, else 0x8000.
int32_t result_colour(const mez_program* program, int index);

// The result setters: property k as its value and its text. A real is
// shown "%8.05f", a whole number "%d"; a text keeps at most 899 characters
// and its value is its leading whole number (0 without one). A k outside
// the find's properties stores nothing.
// The setters mark the property as written in this run.
// Also known as `set_find_real`.
void set_prop_real(mez_find* find, int k, double value);
// Also known as `set_find_int`.
void set_prop_int(mez_find* find, int k, int value);
// Also known as `set_find_text`.
void set_prop_text(mez_find* find, int k, const char* text);
// Marks property k as written in this run (a tool that writes the value
// alone).
void mark_prop_set(mez_find* find, int k);
// Whether property k of the find holds a value of this run: an input (the
// run evaluated its text) or a result its tool wrote. A result it did not
// write holds the row's value, measured on another picture.
bool prop_is_current(const mez_find* find, int k);
// The find's frames (and its window) from its origin (values 0, 1), depth
// (3) and angle (4); every tool and search calls it first.
// Also known as `make_find_origin`.
void set_find_frames(mez_find* find);
// The picture position of depth position a and width position b of the
// find, in the translation of the transform "Rez_F": origin + a along the
// angle + 90 degrees + b along the angle. Needs the find's origin frame.
sMatrix find_point_frame(const mez_find* find, double a, double b);

// A tool's handler: (picture, find, the find's index in the ring, program);
// returns the find that holds the results, or null when the tool produced
// nothing.
using mez_tool_handler = mez_find* (*)(const sPicture* picture, mez_find* find, int index,
                                       mez_program* program);

// One measurement tool, static data. Its labels are n_props language texts
// whose tags name the properties, inputs first.
struct mezure_tool {
  char name[52];
  sLangText* prop_labels;
  mez_tool_handler handler;
  int32_t n_inputs;
  int32_t n_props;  // never below n_inputs
};

constexpr int MEZ_TOOL_COUNT = 34;
constexpr int MEZ_FIND_TOOL = 20;  // the Find tool, which stands in for unknown names
extern mezure_tool* const mezure_tools[MEZ_TOOL_COUNT];

// The first tool, in table order, whose name equals the text (letter case
// counts, trailing blanks or tabs ignored); null when none does.
const mezure_tool* tool_named(const char* name);
// The tool of the find's type name; the Find tool when no tool bears it.
const mezure_tool* find_tool_by_type(const mez_find* find);
