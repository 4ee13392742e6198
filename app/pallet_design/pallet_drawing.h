// Pallet and layer drawing: the pallet base and one computed layer drawn on a
// chart in pallet millimetres, turned by the base's orientation; the hit
// rectangles of the places drawn, for mouse work on the drawing; and the
// layout view of a pattern item on the object tab's chart.
#pragma once

#include "app/pallet_design/layer_places.h"
#include "platform/vcl/screen_controls.h"
#include "shared/matrix.h"
#include "shared/store_item.h"

// Drawing flags.
constexpr int DRAW_FILLED_GROUPS = 1;  // filled group rectangles, 3-D bars, path arrows
constexpr int DRAW_FILLED_PALLET = 2;
constexpr int DRAW_SELECTED = 4;
// A drawing that is not the editor's (the cell map's pallets): the pattern,
// layer and view are not kept as the last layer drawing.
constexpr int DRAW_UNKEPT = 8;

// The selected place (0-based) and, per place index, the chart positions of
// the group's origin corner and +XY corner cut to integers.
extern int selected_place;
extern int place_hit_rects[PALL_MAX_PLACES][4];
// Copies of the last layer drawing.
extern sMatrix dpal_draw_view;
extern sUser dpal_draw_item;
extern sPall_Layer dpal_draw_layer;

void draw_pall_base(sUser* pattern, sPall_Layer* layer, TRChart* chart, int labels, int flags);
void draw_pall_layer(sUser* pattern, sPall_Layer* layer, TRChart* chart, const sMatrix* view,
                     int labels, int flags);
void redraw_layer(sUser* pattern, sPall_Layer* layer, TRChart* chart, int labels, int flags);

void draw_frame_outline(TRChart* chart, const sMatrix* view, const sMatrix* p0, const sMatrix* p1,
                        const sMatrix* p2, const sMatrix* p3, const char* text);
void draw_frame_rectangle(TRChart* chart, const sMatrix* view, const sMatrix* a, const sMatrix* b);
void draw_frame_line(TRChart* chart, const sMatrix* view, const sMatrix* a, const sMatrix* b);
void draw_frame_bar(TRChart* chart, const sMatrix* view, const sMatrix* a, const sMatrix* b);
void draw_frame_label(TRChart* chart, const sMatrix* view, const sMatrix* point, const char* text,
                      int size, double dx, double dy, TColor dot, TColor text_colour);
void draw_frame_circle(TRChart* chart, const sMatrix* view, const sMatrix* point, double dx,
                       double dy, double radius);
void draw_frame_arrow(TRChart* chart, const sMatrix* view, const sMatrix* a, const sMatrix* b,
                      int head);
void store_place_hit_rect(int index, const sMatrix* view, const sMatrix* a, const sMatrix* b);
void draw_place_path_arrow(TRChart* chart, const sMatrix* view, const char* path,
                           const sPall_Place* place, TColor colour);

// The layout page of the object tab now shown, drawn on its chart.
void draw_pattern_layout_view(sUser* item);
