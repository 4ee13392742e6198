/*
 * Draws one pallet layer on a chart, seen from above and turned by a view matrix. draw_pall_base
 * sets the scales and the view from the pallet's size and orientation and hands over to
 * draw_pall_layer, which draws the pallet, its corner labels and the place groups; positions pass
 * through on_chart on their way to the chart. Unless told otherwise, draw_pall_layer keeps copies
 * of view, pattern and layer, and redraw_layer uses that kept view with the scales already on the
 * chart, so a full drawing has to come first. Drawing also refreshes place_hit_rects.
 */
#include "app/pallet_design/pallet_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/cell/path_steps.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/screens/chart_scales.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_grid.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/store_item.h"
#include "shared/text_utils.h"

// Counts from 0, while the number drawn on a group counts from 1.
int selected_place = 0;
// Two opposite corners of each drawn place, x before y, in chart units cut to whole numbers. They
// are not sorted: in a turned view the first corner can be the larger one, so a hit test must
// accept either order.
int place_hit_rects[PALL_MAX_PLACES][4];
sMatrix dpal_draw_view;
sUser dpal_draw_item;
sPall_Layer dpal_draw_layer;

namespace {

// TColor holds blue, green and red from the high byte down, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr TColor CHART_GREY = 0x808080;
constexpr TColor PALLET_FILL = 0x008080;  // olive
constexpr TColor GROUP_FILL = 0x008000;   // dark green
constexpr TColor GROUP_LINE = 0x00FF00;   // lime
constexpr TColor GRID_COLOUR = 0x00FFFF;  // yellow
constexpr TColor OUTLINE_RED = 0x0000FF;
constexpr TColor WHITE = 0xFFFFFF;
constexpr TColor BLACK = 0x000000;
constexpr TColor ARROW_BLUE = 0xFF0000;
constexpr int CROSS_HAIR_DASH_DOT_DOT = 4;
constexpr int PATH_FIELD_IFS_INSTEAD = 3;

// In the order of the CORNER_ indexes, since draw_pall_layer uses one index for the frame and its
// name.
const char* const corner_names[4] = {"0", "+X", "+Y", "+XY"};

// Layouts are drawn from a scratch layer kept for the program's life.
sPall_Layer view_layer;

struct Point {
  double x, y;
};

double pos_x(const sMatrix* m) { return m->elements[0][3]; }
double pos_y(const sMatrix* m) { return m->elements[1][3]; }

// A pallet position on the chart: view x position.
Point on_chart(const sMatrix* view, double x, double y) {
  // Turns the position and then shifts it; height plays no part. With a view of 90 degrees, (100,
  // 0) lands on (0, 100) and (0, 50) on (-50, 0), which is why draw_pall_base gives that case a
  // negative X range.
  const auto& e = view->elements;
  return {e[0][0] * x + e[0][1] * y + e[0][3], e[1][0] * x + e[1][1] * y + e[1][3]};
}
Point on_chart(const sMatrix* view, const sMatrix* m) { return on_chart(view, pos_x(m), pos_y(m)); }

// The view's turn about the vertical axis, cut to whole degrees; a turn a
// rounding error short of a whole degree counts as that degree.
int view_angle(const sMatrix* view) {
  // Works on a copy, because the call writes the rotations into the matrix it is given.
  sMatrix v = *view;
  v.cols = MATRIX_DIM;
  matrix_calculate_and_fill_Rotations(&v);
  const double a = v.elements[2][MATRIX_WORLD_COLUMN];
  // The nudge goes away from zero, so it works for negative turns too: 89.9999999999 becomes 90,
  // while 89.5 still gives 89.
  return static_cast<int>(std::trunc(a + std::copysign(1e-9, a)));
}

// Filled rectangles and bars lie parallel to the chart's axes, so they fit only a view turned by
// quarter turns. -90 passes as well, its remainder being 0.
bool square_view(const sMatrix* view) { return view_angle(view) % 90 == 0; }

// The step is multiplied on the right, so dx and dy run along the frame's own axes: in a frame
// turned by 90 degrees, dx moves along the pallet's Y.
sMatrix moved(const sMatrix* m, double dx, double dy) {
  const sMatrix step = matrix_make_transform_from_coords("Moved", dx, dy, 0, 0, 0, 0);
  return matrix_operate("Moved", m, &step);
}

// The position of moved(m, dx, dy), which is all a grid line draws of it:
// the position column of m times the step, summed in the order of the
// transform product, so the drawing is the same number for number.
Point moved_position(const sMatrix* m, double dx, double dy) {
  // The short sum holds for a valid 4 x 4 matrix; anything else takes the full product, so its
  // outcome stays that of matrix_operate.
  if (!m->valid || m->rows != 4 || m->cols != 4) {
    const sMatrix r = moved(m, dx, dy);
    return {pos_x(&r), pos_y(&r)};
  }
  const auto& e = m->elements;
  return {e[0][0] * dx + e[0][1] * dy + e[0][2] * 0.0 + e[0][3] * 1.0,
          e[1][0] * dx + e[1][1] * dy + e[1][2] * 0.0 + e[1][3] * 1.0};
}

sUser* pattern_base(sUser* pattern) {
  sUser* base = get_item_by_name(GRP_PALL_BASE, item_field_value(pattern, PAT_FIELD_BASE));
  if (base == nullptr) trace_label("HWOP _FAIL");
  return base;
}

// Text other than the three names is read as a number. draw_pall_base sets scale ranges for 0, 90,
// 180 and 270 and leaves them alone for other values.
int base_orientation(sUser* base) {
  const char* text = item_field_value(base, BASE_FIELD_ORIENT);
  if (strings_compare(text, "Orient_Pall_90")) return 90;
  if (strings_compare(text, "Orient_Pall_180")) return 180;
  if (strings_compare(text, "Orient_Pall_270")) return 270;
  return atol_text(text);
}

void set_cross_hair(TRChart* chart) { chart->CrossHairSetup(1, OUTLINE_RED, 0, CROSS_HAIR_DASH_DOT_DOT, 1); }

// A twelfth of the longer pallet side, so labels and circles grow with the pallet: 1200 x 800
// gives 100.
double size_unit(const sPall_Layer* layer) {
  const sMatrix* xy = &layer->pallet_frames[CORNER_XY];
  return std::max(pos_x(xy), pos_y(xy)) / 12;
}

void draw_chart_line(TRChart* chart, const sMatrix* view, Point a, Point b) {
  const Point p = on_chart(view, a.x, a.y), q = on_chart(view, b.x, b.y);
  chart->Line(p.x, p.y, q.x, q.y);
}

struct Group_Colours {
  TColor fill, grid;
};

void draw_group_fill(TRChart* chart, const sMatrix* view, const sPall_Place* place, int index,
                     int flags, Group_Colours c) {
  if (flags & DRAW_FILLED_GROUPS) {
    chart->FillCol = c.fill;
    chart->DataCol = c.grid;
    draw_frame_rectangle(chart, view, &place->final[CORNER_ORIGIN], &place->final[CORNER_XY]);
  }
  // Stored even when the group is not filled, so that outlined places have a hit area too.
  store_place_hit_rect(index, view, &place->final[CORNER_ORIGIN], &place->final[CORNER_XY]);
}

void draw_group_grid(TRChart* chart, const sMatrix* view, const sPall_Layer* layer,
                     const sPall_Place* place, int flags, Group_Colours c) {
  const sMatrix* f = place->final;
  chart->DataCol = c.grid;
  for (int yy = 0; yy < place->boxes_y; yy++)
    for (int xx = 0; xx < place->boxes_x; xx++) {
      // Offsets are measured from the group's origin corner along its own axes, so the grid turns
      // with the group.
      const double x0 = xx * place->box_dx, y0 = yy * place->box_dy;
      const double x1 = x0 + place->box_dx, y1 = y0 + place->box_dy;
      const Point a = moved_position(&f[0], x0, y0), b = moved_position(&f[0], x1, y0);
      const Point d = moved_position(&f[0], x0, y1), e = moved_position(&f[0], x1, y1);
      draw_chart_line(chart, view, a, b);
      draw_chart_line(chart, view, a, d);
      draw_chart_line(chart, view, b, e);
      draw_chart_line(chart, view, d, e);
    }
  // The group's outline goes over the grid lines just drawn along the same edges, so it has to
  // come after them.
  chart->DataCol = GROUP_LINE;
  draw_frame_line(chart, view, &f[CORNER_ORIGIN], &f[CORNER_X]);
  draw_frame_line(chart, view, &f[CORNER_ORIGIN], &f[CORNER_Y]);
  draw_frame_line(chart, view, &f[CORNER_XY], &f[CORNER_X]);
  draw_frame_line(chart, view, &f[CORNER_XY], &f[CORNER_Y]);
  // Pulls the cross a ninth of a box inside the corners, 40 for a box side of 360. The signs below
  // point inwards from each corner.
  const double sx = layer->box_x / 9, sy = layer->box_y / 9;
  const sMatrix a = moved(&f[CORNER_ORIGIN], sx, sy), b = moved(&f[CORNER_X], -sx, sy);
  const sMatrix d = moved(&f[CORNER_Y], sx, -sy), e = moved(&f[CORNER_XY], -sx, -sy);
  chart->DataCol = c.grid;
  // The two diagonals of the group. The bar that follows runs along the group's own Y near its
  // origin side, so it shows which way the group is turned.
  draw_frame_line(chart, view, &a, &e);
  draw_frame_line(chart, view, &b, &d);
  if (flags & DRAW_FILLED_GROUPS) draw_frame_bar(chart, view, &a, &d);
}

void draw_group_labels(TRChart* chart, const sMatrix* view, const sPall_Place* place, int index,
                       int labels, double M) {
  const sMatrix* f = place->final;
  if (labels) {
    // The largest X and Y of the four corners decide which way each label is shifted. The corners
    // are compared on the pallet because a turned group may have any of them at the far side.
    double max_x = pos_x(&f[0]), max_y = pos_y(&f[0]);
    for (int j = 1; j < 4; j++) {
      max_x = std::max(max_x, pos_x(&f[j]));
      max_y = std::max(max_y, pos_y(&f[j]));
    }
    for (int j = 0; j < 4; j++) {
      char text[32];
      // Place 3 with j = 1 reads "3-B", the same number and letter that place corner references
      // use.
      format_text(text, sizeof text, "%d-%c", index + 1, 'A' + j);
      // Corners at the far side move back by half a unit and the others forward, which keeps the
      // labels inside the group. The tolerance of 1 lets corners that differ by rounding count as
      // level.
      const double dx = pos_x(&f[j]) >= max_x - 1 ? -0.5 * M : 0.5 * M;
      const double dy = pos_y(&f[j]) >= max_y - 1 ? -0.5 * M : 0.5 * M;
      draw_frame_label(chart, view, &f[j], text, 9, dx, dy, GROUP_LINE, BLACK);
    }
  }
  // The centre lies halfway between two opposite corners, whatever the group's turn. The circle
  // and number are drawn with or without corner labels.
  sMatrix middle = f[CORNER_ORIGIN];
  str_set(middle.name, "Trans", MATRIX_NAME_SIZE);
  middle.elements[0][3] = (pos_x(&f[CORNER_ORIGIN]) + pos_x(&f[CORNER_XY])) / 2;
  middle.elements[1][3] = (pos_y(&f[CORNER_ORIGIN]) + pos_y(&f[CORNER_XY])) / 2;
  chart->DataCol = GROUP_FILL;
  chart->FillCol = WHITE;
  draw_frame_circle(chart, view, &middle, 0, 0, static_cast<int>(0.8 * M));
  char number[16];
  format_text(number, sizeof number, "%d", index + 1);
  // Dot colour 0 leaves the white circle visible behind the number.
  draw_frame_label(chart, view, &middle, number, 8, 0, 0, 0, GROUP_FILL);
}

// A path without rows in its "ifs" table gets one blue arrow. Otherwise each row names a path to
// use instead and gets a red arrow, and the path itself is not drawn: two rows give two red arrows
// and no blue one.
void draw_group_paths(TRChart* chart, const sMatrix* view, const sPall_Place* place, int flags) {
  if (!(flags & DRAW_FILLED_GROUPS) || place->path[0] == 0) return;
  sUser* path = get_item_by_name(GRP_PATHS, place->path);
  if (path == nullptr) return;
  s1P* ifs = item_slot(path, PATH_FIELD_IFS);
  const int rows = table_row_count(ifs);
  if (rows == 0) {
    draw_place_path_arrow(chart, view, place->path, place, ARROW_BLUE);
    return;
  }
  for (int r = 0; r < rows; r++)
    draw_place_path_arrow(chart, view, bline_cell(table_row(ifs, r), PATH_FIELD_IFS_INSTEAD), place,
                          OUTLINE_RED);
}

}  // namespace

// p0 and p3 must be opposite corners, with p1 and p2 between them; in another order the lines
// would cross the area. The text, if there is any, starts from the centre.
void draw_frame_outline(TRChart* chart, const sMatrix* view, const sMatrix* p0, const sMatrix* p1,
                        const sMatrix* p2, const sMatrix* p3, const char* text) {
  draw_frame_line(chart, view, p0, p1);
  draw_frame_line(chart, view, p0, p2);
  draw_frame_line(chart, view, p1, p3);
  draw_frame_line(chart, view, p2, p3);
  if (text == nullptr || text[0] == 0) return;
  const Point m = on_chart(view, (pos_x(p0) + pos_x(p3)) / 2, (pos_y(p0) + pos_y(p3)) / 2);
  chart->TextSize = 12;
  chart->Text(m.x, m.y, text);
}

// Draws nothing in a view that is not square, as two corners would then span the wrong area.
void draw_frame_rectangle(TRChart* chart, const sMatrix* view, const sMatrix* a, const sMatrix* b) {
  if (!square_view(view)) return;
  const Point p = on_chart(view, a), q = on_chart(view, b);
  chart->Rectangle(p.x, p.y, q.x, q.y);
}

void draw_frame_line(TRChart* chart, const sMatrix* view, const sMatrix* a, const sMatrix* b) {
  const Point p = on_chart(view, a), q = on_chart(view, b);
  chart->Line(p.x, p.y, q.x, q.y);
}

// The plain line is drawn in every view and the bar is added where the view is square.
void draw_frame_bar(TRChart* chart, const sMatrix* view, const sMatrix* a, const sMatrix* b) {
  draw_frame_line(chart, view, a, b);
  if (!square_view(view)) return;
  const Point p = on_chart(view, a), q = on_chart(view, b);
  chart->Bar3D(p.x, p.y, q.x, q.y, 2, 45);
}

// dx and dy are pallet distances added before the view is applied, so the shift turns with the
// pallet.
void draw_frame_label(TRChart* chart, const sMatrix* view, const sMatrix* point, const char* text,
                      int size, double dx, double dy, TColor dot, TColor text_colour) {
  const Point p = on_chart(view, pos_x(point) + dx, pos_y(point) + dy);
  // Colour 0 stands for no dot, so a black one cannot be asked for.
  if (dot != 0) {
    const int ends[4] = {std::abs(static_cast<int>(chart->Scale1X.RangeLow)),
                         std::abs(static_cast<int>(chart->Scale1X.RangeHigh)),
                         std::abs(static_cast<int>(chart->Scale1Y.RangeLow)),
                         std::abs(static_cast<int>(chart->Scale1Y.RangeHigh))};
    // Ties the dot to the scale instead of the pallet: ranges of -100 to 1300 and -100 to 900 give
    // 1300 / 27, cut to 48.
    const int r = *std::max_element(ends, ends + 4) / 27;
    chart->DataCol = dot;
    chart->FillCol = dot;
    chart->Ellipse(p.x - r, p.y - r, p.x + r, p.y + r);
  }
  chart->DataCol = text_colour;
  chart->TextSize = size;
  chart->Text(p.x, p.y, text ? text : "");
}

void draw_frame_circle(TRChart* chart, const sMatrix* view, const sMatrix* point, double dx,
                       double dy, double radius) {
  const Point p = on_chart(view, pos_x(point) + dx, pos_y(point) + dy);
  chart->Ellipse(p.x - radius, p.y - radius, p.x + radius, p.y + radius);
}

void draw_frame_arrow(TRChart* chart, const sMatrix* view, const sMatrix* a, const sMatrix* b,
                      int head) {
  const Point p = on_chart(view, a), q = on_chart(view, b);
  chart->Arrow(p.x, p.y, q.x, q.y, head);
}

// An index outside the table is ignored. The entry is overwritten at each drawing, so it matches
// the view drawn last.
void store_place_hit_rect(int index, const sMatrix* view, const sMatrix* a, const sMatrix* b) {
  if (index < 0 || index >= PALL_MAX_PLACES) return;
  const Point p = on_chart(view, a), q = on_chart(view, b);
  int* hit = place_hit_rects[index];
  hit[0] = static_cast<int>(p.x);
  hit[1] = static_cast<int>(p.y);
  hit[2] = static_cast<int>(q.x);
  hit[3] = static_cast<int>(q.y);
}

void draw_place_path_arrow(TRChart* chart, const sMatrix* view, const char* name,
                           const sPall_Place* place, TColor colour) {
  sUser* path = get_item_by_name(GRP_PATHS, name);
  if (path == nullptr) return;
  // One record serves all calls, so nothing may hold a step of it beyond the next call.
  static sPath_Steps steps;
  steps = make_path_steps(path, 0);
  const sPath_Step* approach = path_step_at(&steps, -1);
  // Without a valid step before the place there is no direction to show, so no arrow is drawn.
  if (steps.before_count < 1 || !approach->matrix.valid) return;
  const sMatrix* middle = &place->final[CORNER_MIDDLE];
  sMatrix e = *middle, s = *middle;
  // The approach offset is added along the pallet's axes and is not turned with the place. The
  // arrow runs from there to a quarter of the way out from the centre: an offset of 200 gives an
  // arrow from 200 to 50, which leaves room for the place number.
  e.elements[0][3] += pos_x(&approach->matrix);
  e.elements[1][3] += pos_y(&approach->matrix);
  s.elements[0][3] = 0.75 * pos_x(middle) + 0.25 * pos_x(&e);
  s.elements[1][3] = 0.75 * pos_y(middle) + 0.25 * pos_y(&e);
  chart->DataCol = colour;
  draw_frame_arrow(chart, view, &e, &s, 15);
}

void draw_pall_layer(sUser* pattern, sPall_Layer* layer, TRChart* chart, const sMatrix* view,
                     int labels, int flags) {
  if (chart == nullptr || layer == nullptr || pattern_base(pattern) == nullptr) return;
  const sMatrix v = *view;
  // The kept copies serve the editor's redraws; an item copy is over half a
  // megabyte, so a drawing that is not the editor's keeps nothing.
  if (!(flags & DRAW_UNKEPT)) {
    dpal_draw_view = v;
    // The kept item may itself be the pattern being drawn, and then there is nothing to copy.
    // After a byte copy, pointers inside the item could still lead into the source, so
    // repoint_item has to follow.
    if (pattern != &dpal_draw_item) {
      copy_pages(&dpal_draw_item, pattern, sizeof dpal_draw_item);
      repoint_item(&dpal_draw_item);
    }
    if (layer != &dpal_draw_layer)
      copy_pages(&dpal_draw_layer, layer, sizeof dpal_draw_layer);
  }
  const double M = size_unit(layer);
  const sMatrix* frames = layer->pallet_frames;
  chart->TransparentItems = false;
  chart->FillCol = PALLET_FILL;
  if (flags & DRAW_FILLED_PALLET) {
    chart->DataCol = PALLET_FILL;
    draw_frame_rectangle(chart, &v, &frames[CORNER_ORIGIN], &frames[CORNER_XY]);
  }
  if (labels) {
    for (int j = 0; j < 4; j++) {
      const double dx = (j == CORNER_X || j == CORNER_XY) ? 0.35 * M : -0.5 * M;
      const double dy = (j == CORNER_Y || j == CORNER_XY) ? 0.5 * M : -0.5 * M;
      draw_frame_label(chart, &v, &frames[j], corner_names[j], 12, dx, dy, GROUP_LINE, BLACK);
    }
  }
  // The selected place is drawn in the second pass so that it lies over its neighbours. Within a
  // pass each stage covers all places before the next begins, which keeps one group's fill from
  // hiding another's grid, labels or arrows. This order holds without DRAW_SELECTED too; that flag
  // changes the colours only.
  for (int pass = 0; pass < 2; pass++) {
    for (int stage = 0; stage < 4; stage++) {
      for (int p = 0; p < layer->place_count && p < PALL_MAX_PLACES; p++) {
        const sPall_Place* place = &layer->places[p];
        if (!(place->cycle_type & CYCLE_PLACE)) continue;
        if ((p == selected_place) != (pass == 1)) continue;
        const bool lit = (flags & DRAW_SELECTED) && p == selected_place;
        const Group_Colours c = lit ? Group_Colours{GROUP_LINE, GROUP_FILL}
                                    : Group_Colours{GROUP_FILL, GRID_COLOUR};
        if (stage == 0) draw_group_fill(chart, &v, place, p, flags, c);
        if (stage == 1) draw_group_grid(chart, &v, layer, place, flags, c);
        if (stage == 2) draw_group_labels(chart, &v, place, p, labels, M);
        if (stage == 3) draw_group_paths(chart, &v, place, flags);
      }
    }
  }
  // Comes last so that groups reaching the edge do not cover the pallet's outline.
  chart->DataCol = OUTLINE_RED;
  draw_frame_outline(chart, &v, &frames[CORNER_ORIGIN], &frames[CORNER_X], &frames[CORNER_Y],
                     &frames[CORNER_XY], nullptr);
}

void draw_pall_base(sUser* pattern, sPall_Layer* layer, TRChart* chart, int labels, int flags) {
  sUser* base = pattern_base(pattern);
  if (base == nullptr || chart == nullptr || layer == nullptr) return;
  const double Ex = pos_x(&layer->pallet_frames[CORNER_XY]);
  const double Ey = pos_y(&layer->pallet_frames[CORNER_XY]);
  // The margin makes room for the corner labels, so a drawing without labels has none.
  const double M = labels ? std::max(Ex, Ey) / 12 : 0;
  chart->Visible = false;
  const int orientation = base_orientation(base);
  chart->ChartCol = CHART_GREY;
  // A chart without width or a pallet without extent gives no usable scale; the chart then stays
  // hidden.
  if (chart->Width == 0 || Ex == 0 || Ey == 0) return;
  TRChartScale& X = chart->Scale1X;
  TRChartScale& Y = chart->Scale1Y;
  // The pallet turns about its origin, so each orientation moves it to another quadrant and the
  // ranges follow. A labelled 1200 x 800 pallet has M = 100: at 0 degrees X runs from -100 to
  // 1300, at 90 degrees X runs from -900 to 100 and Y from -100 to 1300.
  switch (orientation) {
    case 0: X.RangeLow = -M, X.RangeHigh = Ex + M, Y.RangeLow = -M, Y.RangeHigh = Ey + M; break;
    case 90: X.RangeLow = -Ey - M, X.RangeHigh = M, Y.RangeLow = -M, Y.RangeHigh = Ex + M; break;
    case 180: X.RangeLow = -Ex - M, X.RangeHigh = M, Y.RangeLow = -Ey - M, Y.RangeHigh = M; break;
    case 270: X.RangeLow = -M, X.RangeHigh = Ey + M, Y.RangeLow = -Ex - M, Y.RangeHigh = M; break;
    default: break;
  }
  const sMatrix view = matrix_make_transform_from_coords("Rotation", 0, 0, 0, 0, 0, orientation);
  if (!labels) chart->LRim = chart->RRim = chart->TRim = chart->BRim = 0;
  // Has to follow the ranges and rims set above, and comes before anything is drawn to those
  // scales.
  chart_equal_scales(chart);
  chart->Visible = true;
  chart->ClearGraf();
  set_cross_hair(chart);
  draw_pall_layer(pattern, layer, chart, &view, labels, flags);
  chart->ShowGraf();
}

// Leaves the scales as they are, so the chart must still carry those of the drawing that left the
// kept view. The chart is hidden while it is rebuilt.
void redraw_layer(sUser* pattern, sPall_Layer* layer, TRChart* chart, int labels, int flags) {
  if (chart == nullptr) return;
  const sMatrix view = dpal_draw_view;
  chart->Visible = false;
  chart->ClearGraf();
  set_cross_hair(chart);
  draw_pall_layer(pattern, layer, chart, &view, labels, flags);
  chart->ShowGraf();
  chart->Visible = true;
}

void draw_pattern_layout_view(sUser* item) {
  if (item == nullptr) return;
  sObject_Grid* shown = current_object_grid();
  if (shown == nullptr || shown->field_index != PAT_FIELD_LAYOUT) return;
  // nth counts from 1, as pattern_layout_table takes it, while compute_layer_places gets the same
  // layout counted from 0.
  const int o = shown->nth;
  compute_layer_places(&view_layer, item, pattern_layout_table(item, o), o - 1, -1);
  TRChart* chart = object_tab_chart();
  if (chart == nullptr) return;
  chart->Visible = true;
  // Drawn without DRAW_UNKEPT, so the kept view, pattern and layer become those of this layout.
  draw_pall_base(item, &view_layer, chart, 0, DRAW_FILLED_GROUPS);
}
