// The records of a measurement program that the measurement tools share:
// a find (one tool's properties and results), the program (drawing style,
// display switches, graphics list, chart), the tool table, the edge points
// of a Find window and the run's light level. Only what the tools read and
// write is held here; the program runner and the editor fill in the rest.
#pragma once

#include <cstdint>

#include "app/vision/picture_view.h"
#include "shared/matrix.h"
#include "shared/points_lines.h"
#include "shared/ring_buffer.h"

class TRChart;

constexpr int MEZ_TEXT_SIZE = 900;
constexpr int MEZ_FIND_PROPERTIES = 40;
constexpr int MEZ_FIND_POINTS = 40;

// Display switches of a program run in the editor.
constexpr int32_t MEZ_DISPLAY_SINGLE = 1;
constexpr int32_t MEZ_DISPLAY_EDGE_DOTS = 2;
constexpr int32_t MEZ_DISPLAY_DIFFERENCE = 4;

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

struct mez_find {
  char title[MEZ_TEXT_SIZE];
  double numbers[MEZ_FIND_PROPERTIES];             // the evaluated properties
  char texts[MEZ_FIND_PROPERTIES][MEZ_TEXT_SIZE];  // the property texts
  int32_t channel;       // MEZ_CHANNEL_*, 7 when the find sets none
  int32_t colour_class;  // index into the program's colour table
  int32_t side_bits;     // option bits 1, 2, 4
  double result;
  double result_2;
  char failure[MEZ_TEXT_SIZE];  // non-empty: the find failed
  int32_t point_count;
  sPoint points[MEZ_FIND_POINTS];
  find_window window;
};

// One mark of the graphics list; colours 0x00BBGGRR.
struct graphic_mark {
  int32_t kind;  // 0 line to (width, height), 1 ellipse, 2 dot, 3 cross, 4 other
  int32_t x, y;
  int32_t width, height;
  int32_t fill_colour;
  int32_t line_colour;
  int32_t spare;
};

struct mez_program {
  int32_t line_colour;  // the current drawing style, copied into every mark
  int32_t fill_colour;
  int32_t spare;
  int32_t edge_colour;    // the colour of collected edge points
  int32_t display_flags;  // MEZ_DISPLAY_*
  S0buffer graphics;      // graphic_mark, emptied at the start of every run
  TRChart* chart;         // null when the program has none
};

// A measurement program with an empty graphics list of its own.
mez_program make_mez_program();

// The index of the find selected in the editor; details are drawn for it
// only (-1 none).
extern int selected_find;
// 1.0 at the start of every run, then the measured brightness.
extern double light_level;

// The colour of a Find tool's fitted line: green 0xFF00 for the selected
// find, else 0x8000.
int32_t mez_result_colour(const mez_program* program, int index);

// Stores the value as number k and "%8.05f" of it as text k.
void set_find_number(mez_find* find, int k, double value);
// The window of the find from its properties; every tool calls it first.
void compute_find_window(mez_find* find);

// The edge points of a Find window ("tx_FI_PTS", up to 900 transforms whose
// translation is the point's picture position) and the number of points
// after each of the three passes of the collection.
constexpr int FIND_EDGE_POINTS = 900;
extern S0buffer find_edge_points;
extern int find_pass_ends[3];
// The picture position of edge point i (0 the oldest).
sPoint find_edge_point(int i);

// Collects the edge points of the find's window: pass 0 along the window
// (every 1 % of its length, at most 1200 pixels long), pass 1 outward from
// its start to property 5 pixels and pass 2 outward from its far end to
// property 6 pixels (each only when that is 2 or more). On every scan line
// across the window the first step in brightness of at least property 9
// (0..255) counts, rising only for polarity (property 7) 1, falling only
// for 2. Numbers 18 and 19 become 0; each kept point is drawn for the
// selected find while the edge-dots switch is on.
void collect_find_edges(const sPicture* picture, mez_find* find, int index, int mode,
                        mez_program* program);

// A row of the tool table: the handler takes (picture, find, find index,
// program) and returns the find.
using mez_tool_handler = mez_find* (*)(const sPicture* picture, mez_find* find, int index,
                                       mez_program* program);
struct mez_tool {
  const char* name;
  const char* const* property_texts;
  mez_tool_handler handler;
  int properties;
  int texts;
};
constexpr int MEZ_TOOL_ROWS = 40;
extern mez_tool mezure_tools[MEZ_TOOL_ROWS];
// The row of the tool of that name, or null.
const mez_tool* find_mez_tool(const char* name);
