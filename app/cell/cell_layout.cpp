/*
 * Draws a work area's "Items:" table as a map on a chart and records the drawn elements per area.
 * make_layout prepares the chart and the shared offsets and span, then walks the rows twice: pass
 * 0 draws shapes and pass 1 captions, so that no later shape covers a caption. Each row is placed
 * relative to a base matrix; a list row draws another work area with its own position as the new
 * base. The drawing helpers rely on the shared values, so make_layout has to set them first.
 */
#include "app/cell/cell_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/cell/work_area_groups.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/store/operator_change.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/item_pictures.h"
#include "app/store/store_groups.h"
#include "app/store/watched_variables.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

// There must be one initialiser per area: if LAYOUT_AREAS grew alone, the added lists would lack
// the element size and capacity given here. The storage itself is allocated by element_list on
// first use.
S0buffer layout_element_lists[LAYOUT_AREAS] = {
    heap_buffer("tx_Pad", sizeof(layout_element), LAYOUT_ELEMENTS),
    heap_buffer("tx_Pad", sizeof(layout_element), LAYOUT_ELEMENTS),
    heap_buffer("tx_Pad", sizeof(layout_element), LAYOUT_ELEMENTS),
    heap_buffer("tx_Pad", sizeof(layout_element), LAYOUT_ELEMENTS),
    heap_buffer("tx_Pad", sizeof(layout_element), LAYOUT_ELEMENTS),
    heap_buffer("tx_Pad", sizeof(layout_element), LAYOUT_ELEMENTS),
    heap_buffer("tx_Pad", sizeof(layout_element), LAYOUT_ELEMENTS),
    heap_buffer("tx_Pad", sizeof(layout_element), LAYOUT_ELEMENTS),
};

layout_offset layout_title_offset = {0, 0};
layout_offset layout_ptitle_offset = {0, 0};
int layout_transparent = 0;
// Set by a full drawing and kept for later partial ones; the size of a sensor element is taken
// from it.
double layout_span = 0;
// Raised once before the two passes and once after them, so starting from 0 it is odd while
// make_layout draws and even otherwise.
int layout_drawing_count = 0;

namespace {

constexpr TColor CONVEYOR_GREY = 6710886;

// Columns of a row of "Items:".
enum Items_Column {
  COL_VARIABLE,
  COL_VALUE,
  COL_COLOR,
  COL_CAPTION,
  COL_ID,
  COL_UNIT,
  COL_X,
  COL_Y,
  COL_RZ,
  COL_DX,
  COL_DY,
  COL_LIST
};

bool is_set(const char* text) { return text != nullptr && text[0] != 0; }

// Gives an empty text instead of null, so the results can go straight to atoi, atof and strchr; a
// missing field thus counts as 0.
const char* field(sUser* item, const char* key) {
  const char* value = get_item_field_value(item, key, 0);
  return value ? value : "";
}

int whole_field(sUser* item, const char* key) { return std::atoi(field(item, key)); }

// "x,y": each part a whole number, a missing part 0.
layout_offset offset_of(const char* text) {
  layout_offset offset{std::atoi(text), 0};
  if (const char* comma = std::strchr(text, ',')) offset.y = std::atoi(comma + 1);
  return offset;
}

// Null means either an area out of range or a failed allocation, and callers have to test for it.
S0buffer* element_list(int area) {
  if (area < 0 || area >= LAYOUT_AREAS) return nullptr;
  S0buffer* list = &layout_element_lists[area];
  if (list->data == nullptr && allocate_buffer(list) != 0) return nullptr;
  return list;
}

void empty_element_list(int area) {
  if (S0buffer* list = element_list(area)) {
    // Only the counters go back to 0; the storage is kept for the next drawing.
    list->count = 0;
    list->write_index = 0;
  }
}

// The last column of a transform holds its shift, so rows 0 and 1 of column 3 are x and y.
double x_of(const sMatrix& m) { return m.elements[0][3]; }
double y_of(const sMatrix& m) { return m.elements[1][3]; }

// The position of matrix_drawing(position, x, y), which is all a conveyor's
// step line draws of it: the position column of the product, summed in the
// product's order, so the drawing is the same number for number.
void drawing_point(const sMatrix* position, double x, double y, double* px, double* py) {
  if (!position->valid || position->rows != 4 || position->cols != 4) {
    const sMatrix m = matrix_drawing(position, x, y);
    *px = x_of(m);
    *py = y_of(m);
    return;
  }
  // With a shift of (100, 50) and no rotation, the point (10, 20) becomes (110, 70). The terms
  // with 0.0 and 1.0 look idle but belong to the full product and keep the sums equal to it.
  const auto& e = position->elements;
  *px = e[0][0] * x + e[0][1] * y + e[0][2] * 0.0 + e[0][3] * 1.0;
  *py = e[1][0] * x + e[1][1] * y + e[1][2] * 0.0 + e[1][3] * 1.0;
}

void caption_at(TRChart* chart, double x, double y, const char* caption, int size) {
  chart->TextSize = size;
  chart->Text(x, y, String(caption));
}

void red_caption(TRChart* chart, double x, double y, const char* caption) {
  chart->DataCol = LAYOUT_RED;
  caption_at(chart, x, y, caption, 12);
}

// A row's display condition: both variables must exist and hold the same
// value; both are watched whatever the outcome. A row with either cell
// empty always shows.
bool row_shows(const char* first, const char* second) {
  if (!is_set(first) || !is_set(second)) return true;
  sVar* a = get_pnt_variable(first, 0);
  sVar* b = get_pnt_variable(second, 0);
  // When either variable does not exist the row is hidden, and neither of them is put on watch.
  if (a == nullptr || b == nullptr) return false;
  add_watched_variable(a);
  add_watched_variable(b);
  return a->value == b->value;
}

void draw_row(TRChart* chart, const sBLine* row, layout_draw_callback callback, int pass,
              const sMatrix* base, int area) {
  if (!row_shows(bline_cell(row, COL_VARIABLE), bline_cell(row, COL_VALUE))) return;
  const double px = std::atof(bline_cell(row, COL_X)), py = std::atof(bline_cell(row, COL_Y));
  const double rz = std::atof(bline_cell(row, COL_RZ));
  const double dx = std::atof(bline_cell(row, COL_DX)), dy = std::atof(bline_cell(row, COL_DY));
  sMatrix place = matrix_make_transform_from_coords("AVal", px, py, 0, 0, 0, rz);
  // Makes the row's place relative to its base: with an unrotated base at (1000, 500), a row at
  // (200, 100) lands on (1200, 600).
  const sMatrix position = matrix_operate("With Base", base, &place);
  // The size travels as the shift of an unrotated matrix, so the helpers read dx and dy back with
  // x_of and y_of.
  const sMatrix extent = matrix_make_transform_from_coords("AVal", dx, dy, 0, 0, 0, 0);
  const char* colour_text = bline_cell(row, COL_COLOR);
  // The colour cell is a decimal number; an empty one means green.
  const TColor colour = is_set(colour_text) ? std::atoi(colour_text) : LAYOUT_GREEN;
  const int unit = std::atoi(bline_cell(row, COL_UNIT));
  const int kind = layout_kind_of(bline_cell(row, COL_ID));
  const char* caption = bline_cell(row, COL_CAPTION);
  const double x = x_of(position), y = y_of(position);
  const double tx = x + layout_title_offset.x, ty = y + layout_title_offset.y;
  switch (kind) {
    case LAYOUT_ROBOT:
      if (pass == 0) {
        dll_tracef("%s =%d", " XXXXX Draw Robot", pass);
        draw_layout_robot(chart, &position, area);
      } else {
        red_caption(chart, tx, ty, caption);
      }
      break;
    case LAYOUT_CAMERA:
      if (pass == 0)
        draw_layout_camera(chart, &position, area);
      else
        red_caption(chart, tx, ty, caption);
      break;
    case LAYOUT_CONVEYOR:
    case LAYOUT_CONVEYOR_DIRECTION:
      if (pass == 0) {
        draw_layout_conveyor(chart, &position, &extent, area);
      } else {
        chart->DataCol = LAYOUT_BLUE;
        chart->FillCol = LAYOUT_BLUE;
        if (kind == LAYOUT_CONVEYOR_DIRECTION) {
          chart->LineWidth = 3;
          // The arrow runs along the middle of the belt from 5/8 to 7/8 of its length, clear of
          // the caption at the centre: with dy = 800 it goes from 500 to 700 and the caption sits
          // at 400. The points pass through the position matrix, so they turn with the conveyor.
          const sMatrix from = matrix_drawing(&position, dx * 0.5, dy * 5 / 8);
          const sMatrix to = matrix_drawing(&position, dx * 0.5, dy * 7 / 8);
          chart->Arrow(x_of(from), y_of(from), x_of(to), y_of(to), 20);
        }
        const sMatrix middle = matrix_drawing(&position, dx * 0.5, dy * 0.5);
        caption_at(chart, x_of(middle), y_of(middle), caption, 14);
      }
      break;
    case LAYOUT_SENSE:
      dll_tracef("%s =%d", " XXXXX Draw Sense", pass);
      if (pass == 0)
        draw_layout_sense(chart, &position, area);
      else
        red_caption(chart, x, y, caption);
      break;
    case LAYOUT_BOX:
      if (pass == 0)
        draw_layout_box(chart, &position, &extent, colour, area);
      else
        red_caption(chart, tx, ty, caption);
      break;
    case LAYOUT_TEXT:
      if (pass == 1) red_caption(chart, tx, ty, caption);
      break;
    case LAYOUT_LIST: {
      // The nested rows are drawn in the same pass with this row's position as their base, so
      // moving or turning the list row moves them all. Lists must not lead back to a work area
      // already being drawn, as the nesting ends only where no further list row shows.
      const char* list = bline_cell(row, COL_LIST);
      if (sUser* nested = is_set(list) ? get_item_by_name(GRP_WORK_AREAS, list) : nullptr)
        draw_layout_items(chart, nested, callback, pass, &position, area);
      break;
    }
    default:  // Pall_Line, Lines and unknown kinds draw nothing of their own
      break;
  }
  // Runs for each row that shows, in both passes and for kinds drawn by no case above, after the
  // row's own drawing.
  if (callback) callback(chart, kind, unit, &position, &extent, pass, area);
}

}  // namespace

// Skips to the first hexadecimal digit and reads from there in base 16: "#12" gives 18. Letters a
// to f count as digits too, so "Code 3" stops at the C and gives 12. Null or a text without such a
// digit gives 0.
int layout_kind_of(const char* id_text) {
  if (id_text == nullptr) return 0;
  const char* p = id_text;
  while (*p && !std::isxdigit(static_cast<unsigned char>(*p))) p++;
  return *p ? static_cast<int>(std::strtol(p, nullptr, 16)) : 0;
}

int num_layout_elements(int area) {
  // Asking for the count allocates nothing; an area not drawn yet simply has 0 elements.
  if (area < 0 || area >= LAYOUT_AREAS || layout_element_lists[area].data == nullptr) return 0;
  return layout_element_lists[area].count;
}

// The pointer leads into the area's list, whose entries are replaced when make_layout draws that
// area again, so it should not be kept across drawings.
const layout_element* nth_layout_element(int area, int n) {
  if (area < 0 || area >= LAYOUT_AREAS) return nullptr;
  return static_cast<const layout_element*>(position_in_buffer(&layout_element_lists[area], n));
}

void add_layout_element(TRChart*, layout_element element, int area) {
  S0buffer* list = element_list(area);
  // A full list drops the element without a message; the shape itself is still drawn.
  if (list == nullptr || list->count >= list->capacity) return;
  int same = 0;
  for (int i = 0; i < list->count; i++)
    if (static_cast<const layout_element*>(position_in_buffer(list, i))->kind == element.kind)
      same++;
  // Elements are numbered from 0 within their kind, in drawing order: after one robot and one
  // camera, a second camera gets number 1. Any number passed in by the caller is replaced.
  element.number = same;
  add_to_buffer(list, &element);
}

void draw_layout_robot(TRChart* chart, const sMatrix* position, int area) {
  // The reach comes from robot 0, whichever robot the row stands for, and is 0 if the field is
  // missing. A reach of 1000 records an element of size 1010 and draws a circle of radius 200.
  const double reach = std::atof(field(&robot_items[0], "Rob_Max_Reach:"));
  const double x = x_of(*position), y = y_of(*position);
  // The element takes y before x, the reverse of the chart calls; the other helpers fill it in the
  // same order.
  add_layout_element(chart, {y, x, reach * 1.01, LAYOUT_ROBOT, 0}, area);
  chart->TransparentItems = layout_transparent != 0;
  chart->FillCol = LAYOUT_GREY;
  chart->TransparentItems = false;
  chart->FillCol = LAYOUT_BLUE;
  const double r = reach * 0.2;
  chart->Ellipse(x - r, y - r, x + r, y + r);
}

void draw_layout_camera(TRChart* chart, const sMatrix* position, int area) {
  const double x = x_of(*position), y = y_of(*position);
  add_layout_element(chart, {y, x, 450, LAYOUT_CAMERA, 0}, area);
  chart->FillCol = LAYOUT_GREEN;
  // The camera has a fixed size of 900 by 600 around its position. Only the position is used, so a
  // rotated row does not turn the picture.
  chart->Rectangle(x - 450, y - 300, x + 450, y + 300);
  chart->FillCol = LAYOUT_BLUE;
  chart->Ellipse(x - 200, y - 200, x + 200, y + 200);
}

void draw_layout_box(TRChart* chart, const sMatrix* position, const sMatrix* extent, TColor colour,
                     int) {
  const double x = x_of(*position), y = y_of(*position);
  const double dx = x_of(*extent), dy = y_of(*extent);
  chart->FillCol = colour;
  // The extent counts from the centre to each side, so dx = 100 draws a box 200 wide. A conveyor
  // differs: there dx is the whole width, measured from its corner.
  chart->Rectangle(x - dx, y - dy, x + dx, y + dy);
}

void draw_layout_conveyor(TRChart* chart, const sMatrix* position, const sMatrix* extent,
                          int area) {
  const double dx = x_of(*extent), dy = y_of(*extent);
  chart->DataCol = CONVEYOR_GREY;
  chart->FillCol = CONVEYOR_GREY;
  chart->DataCol = LAYOUT_GREEN;
  chart->FillCol = LAYOUT_GREEN;
  chart->LineWidth = 4;
  for (double side : {0.0, dx}) {
    // Both ends go through the position matrix, so the belt follows the row's rotation. The
    // position is its corner, with the width along local x and the length along local y.
    const sMatrix a = matrix_drawing(position, side, 0);
    const sMatrix b = matrix_drawing(position, side, dy);
    chart->Line(x_of(a), y_of(a), x_of(b), y_of(b));
  }
  // The recorded point lies halfway along the side at dx, not at the centre of the belt.
  const sMatrix middle = matrix_drawing(position, dx, dy / 2);
  add_layout_element(chart, {y_of(middle), x_of(middle), 500, LAYOUT_CONVEYOR, 0}, area);
  // Cross lines stand a tenth of the length apart, held between 2 and 40: dy = 300 gives 30, and
  // dy = 1000 gives 100, cut to 40, which draws 25 lines. The lower limit matters because a stride
  // rounded down to 0 would never end the loop.
  double step = 0.1 * dy;
  if (step > 40) step = 40;
  if (step < 2) step = 2;
  const int stride = static_cast<int>(step);
  const int length = static_cast<int>(dy);
  // A length of zero or less draws no cross lines.
  for (int t = 0; t < length; t += stride) {
    double ax, ay, bx, by;
    drawing_point(position, 0, t, &ax, &ay);
    drawing_point(position, dx, t, &bx, &by);
    chart->Line(ax, ay, bx, by);
  }
  // The chart keeps its line width between calls, so it is set back for the rows that follow.
  chart->LineWidth = 1;
}

void draw_layout_sense(TRChart* chart, const sMatrix* position, int area) {
  // Draws nothing itself; it records an element one eighth of the map's span in size, so a span of
  // 4000 gives 500.
  add_layout_element(chart, {y_of(*position), x_of(*position), layout_span * 0.125, LAYOUT_SENSE, 0},
                     area);
}

void draw_layout_items(TRChart* chart, sUser* work_area, layout_draw_callback callback, int pass,
                       const sMatrix* base, int area) {
  // The watched list is not emptied here: a nested work area, the second
  // pass or the next area would drop what the rows before it compared, and
  // a change of those variables would then never redraw the map. The
  // watched records are kept once per variable with their latest value;
  // the whole-cell redraw empties the list.
  if (work_area == nullptr) return;
  s1P* items = item_slot(work_area, WORK_AREA_FIELD_ITEMS);
  if (items == nullptr) return;
  const int rows = num_in_buffer(&items->blines);
  for (int r = 0; r < rows; r++)
    if (const auto* row = static_cast<const sBLine*>(position_in_buffer(&items->blines, r)))
      draw_row(chart, row, callback, pass, base, area);
}

// Returns -1 only for an area out of range; a missing work area or chart gives 0, as a finished
// drawing does. With full at 0, the background, ranges and chart size of the last full drawing
// stay in use.
int make_layout(TRChart* chart, sUser* work_area, layout_draw_callback callback, int full,
                int area) {
  if (area < 0 || area >= LAYOUT_AREAS) {
    dll_tracef("%s =%d", "LAYOUT AREA REFUSED, beyond the cell's 8 areas", area);
    return -1;
  }
  if (work_area == nullptr) return 0;
  // A transform of zeros neither shifts nor turns, so the outermost rows are placed directly in
  // map coordinates.
  const sMatrix zoffs = matrix_make_transform_from_coords("zoffs", 0, 0, 0, 0, 0, 0);
  const bool technician = current_user_level() >= 1;
  dll_tracef("%s %s", "####### MAKE LAYOUT", work_area->Name);
  Make_sure_Var_List_is_init();
  layout_title_offset = offset_of(field(work_area, "title_offset:"));
  layout_ptitle_offset = offset_of(field(work_area, "ptitle_offs:"));
  layout_transparent = whole_field(work_area, "Transp:");
  // Emptied once per drawing, not per pass or nested list, because they all add to the same list.
  // It comes before the chart test, so a call without a chart still clears the area.
  empty_element_list(area);
  if (chart == nullptr) return 0;
  // Hidden while it is rebuilt and shown again only at the end, so half-drawn states do not
  // appear.
  chart->Visible = false;
  chart->ClearGraf();
  for (int j = 1; j <= TRChart::TEXT_LABELS; j++) chart->TextLabel(j).Caption = String();
  if (full) {
    char path[TEXT_SIZE];
    if (find_item_picture(path, GRP_WORK_AREAS, work_area->Name)) {
      dll_tracef("%s %s", "######### FILE", path);
      chart->SetBackgroundImage(String(path));
    } else {
      dll_tracef("%s %s", "######### NO LAY FILE", work_area->Name);
    }
    const int x_low = whole_field(work_area, "X_Min:"), x_high = whole_field(work_area, "X_Max:");
    const int y_low = whole_field(work_area, "Y_Min:"), y_high = whole_field(work_area, "Y_Max:");
    chart->Scale1X.DecPlaces = 0;
    chart->Scale1Y.DecPlaces = 0;
    chart->Scale1X.RangeLow = x_low;
    chart->Scale1X.RangeHigh = x_high;
    chart->Scale1Y.RangeLow = y_low;
    chart->Scale1Y.RangeHigh = y_high;
    layout_span = std::max(std::abs(x_high - x_low), std::abs(y_high - y_low));
    dll_tracef("%s =%d", "WK X LOW", x_low);
    chart->WindCol = LAYOUT_GREY;
    chart->Scale1X.ColorScale = LAYOUT_WHITE;
    chart->Scale1Y.ColorScale = LAYOUT_WHITE;
    const int plot_width = chart->Width - chart->LRim - chart->RRim;
    const int plot_height = chart->Height - chart->TRim - chart->BRim;
    const double x_range = x_high - x_low, y_range = y_high - y_low;
    // An empty range allows no scale, so the work ends here with the chart still hidden and no
    // elements recorded.
    if (x_range == 0 || y_range == 0) return 0;
    const double sx = plot_width / x_range, sy = plot_height / y_range;
    // One side shrinks so that both axes get the same scale and round shapes stay round. With a
    // plot of 800 by 400 and ranges of 4000 by 1000, sx is 0.2 and sy 0.4, so the plot height
    // becomes 1000 * 0.2 = 200.
    if (sx > sy)
      chart->Width = chart->LRim + chart->RRim + static_cast<int>(x_range * sy);
    else if (sx < sy)
      chart->Height = chart->BRim + chart->TRim + static_cast<int>(y_range * sx);
    chart->ChartCol = LAYOUT_GREY;
  }
  // Users of level 1 and above get margins around the plot; for others it fills the whole chart.
  if (technician) {
    chart->BRim = 40;
    chart->TRim = 10;
    chart->LRim = 40;
    chart->RRim = 10;
  } else {
    chart->BRim = 0;
    chart->TRim = 0;
    chart->LRim = 0;
    chart->RRim = 0;
  }
  layout_drawing_count++;
  for (int pass = 0; pass < 2; pass++)
    draw_layout_items(chart, work_area, callback, pass, &zoffs, area);
  layout_drawing_count++;
  chart->ShowGraf();
  chart->Visible = true;
  return 0;
}
