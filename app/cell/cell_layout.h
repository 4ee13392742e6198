// The cell layout drawing: a work area item drawn as a plan of the cell on a
// chart in millimetres, each row of its "Items:" table a robot, camera,
// conveyor, box, text, sensor or nested work area at its own position and
// turn. While drawing it records per area the clickable elements (robots,
// cameras, conveyors, sensors) and hands every row shown to the caller's
// drawing callback, through which the palletising cell map adds its lines.
#pragma once

#include "platform/vcl/screen_controls.h"
#include "shared/matrix.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

// The kinds of a display item ("ID.").
enum Layout_Kind {
  LAYOUT_ROBOT = 0,
  LAYOUT_CAMERA = 1,
  LAYOUT_CONVEYOR = 2,
  LAYOUT_PALL_LINE = 3,
  LAYOUT_LINES = 4,
  LAYOUT_SENSE = 5,
  LAYOUT_BOX = 6,
  LAYOUT_TEXT = 7,
  LAYOUT_LIST = 8,
  LAYOUT_CONVEYOR_DIRECTION = 9,
};

// The drawings' colours (red in the lowest byte).
constexpr TColor LAYOUT_GREY = 8421504;
constexpr TColor LAYOUT_WHITE = 16777215;
constexpr TColor LAYOUT_RED = 255;
constexpr TColor LAYOUT_BLUE = 16711680;
constexpr TColor LAYOUT_GREEN = 32768;

// One clickable element of an area's drawing.
struct layout_element {
  double y;
  double x;
  double pick_radius;  // a click nearer than this to (x, y) counts
  int kind;            // Layout_Kind
  int number;          // elements of the same kind the list held before this one
};

// One list per area 0..7 ("tx_Pad", 100 elements each, made on first use,
// emptied at the start of every drawing of the area).
constexpr int LAYOUT_AREAS = 8;
constexpr int LAYOUT_ELEMENTS = 100;
extern S0buffer layout_element_lists[LAYOUT_AREAS];

// Settings of the last drawing of any area.
struct layout_offset {
  int x, y;
};
extern layout_offset layout_title_offset;   // "title_offset:"
extern layout_offset layout_ptitle_offset;  // "ptitle_offs:"
extern int layout_transparent;              // "Transp:"
extern double layout_span;                  // larger whole range of X and Y, full drawings only
// Counts the starts and ends of make_layout's drawings (odd while one
// runs): what a callback looks up once per drawing it keeps with the count
// it was looked up for.
extern int layout_drawing_count;

// The caller's drawing callback: once per pass for every row shown, with the
// row's position and extent matrices in chart units.
typedef int (*layout_draw_callback)(TRChart* chart, int kind, int unit, const sMatrix* position,
                                    const sMatrix* extent, int pass, int area);

// Draws the work area on the chart (the full flag also sets the chart up:
// background picture, scales, colours, size) -> 0; -1 for an area outside
// 0..7, which is refused with a trace and draws nothing.
int make_layout(TRChart* chart, sUser* work_area, layout_draw_callback callback, int full,
                int area);
// One pass over the work area's rows under the base matrix, recursive for
// List rows.
void draw_layout_items(TRChart* chart, sUser* work_area, layout_draw_callback callback, int pass,
                       const sMatrix* base, int area);
// Numbers the element among those of its kind and appends it to the area's
// list (a full list, or an area outside 0..7, drops it).
void add_layout_element(TRChart* chart, layout_element element, int area);

void draw_layout_robot(TRChart* chart, const sMatrix* position, int area);
void draw_layout_camera(TRChart* chart, const sMatrix* position, int area);
void draw_layout_box(TRChart* chart, const sMatrix* position, const sMatrix* extent, TColor colour,
                     int area);
void draw_layout_conveyor(TRChart* chart, const sMatrix* position, const sMatrix* extent, int area);
void draw_layout_sense(TRChart* chart, const sMatrix* position, int area);

// The element list of an area (null outside 0..7 or before its first drawing).
int num_layout_elements(int area);
const layout_element* nth_layout_element(int area, int n);

// The kind of an "ID." text: its first run of hexadecimal digits; 0 without one.
int layout_kind_of(const char* id_text);
