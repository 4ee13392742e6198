/*
 * Derives the x pitch of a part and fills the part and container frames that the placement later
 * measures with. The width rule has to run first, because the column offsets use the Part_Two_XX
 * it leaves behind. The templates serve both record types, with container_xx and container_yy
 * bridging their differing length fields.
 */
#include "app/pick_place/arrange_layout.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "app/shell/trace.h"
#include "app/shell/trace_format.h"

// Casting a double beyond the int range is undefined in C++, so such values are caught before the
// cast.
int truncate_to_int(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

namespace {

// With Part_XX 100, a Part_Two_XX of 150 gives a pitch of 75; 0, 90 or 250 becomes 200 and the
// pitch stays 100. Running it again changes nothing.
template <class Layout>
void width_rule(Layout& l) {
  l.part_xx_used = l.Part_XX;
  if (l.Part_Two_XX == 0) {
    l.Part_Two_XX = l.Part_XX * 2.0;
  } else if (l.Part_Two_XX * 0.5 < l.Part_XX && l.Part_Two_XX > l.Part_XX) {
    l.part_xx_used = l.Part_Two_XX * 0.5;
  } else {
    l.Part_Two_XX = l.Part_XX * 2.0;
  }
}

const char* const width_labels[ARRANGE_GRID] = {nullptr, "NARROW", "MIDDLE", "WIDE"};

// For widths 100 and 150 the columns lie at 0, 50, 75 and 100; without nesting, columns 1 to 3 all
// lie at 100.
template <class Layout>
double column_offset(const Layout& l, int column) {
  switch (column) {
    case 1: return l.Part_Two_XX - l.Part_XX;
    case 2: return l.Part_Two_XX * 0.5;
    case 3: return l.Part_XX;
    default: return 0;
  }
}

double row_offset(double part_yy, int row) {
  switch (row) {
    case 1: return part_yy * 0.45;
    case 2: return part_yy;
    default: return 0;
  }
}

// The column must be 1 to 3, as label 0 is null.
void trace_width(int column, double offset) {
  if (ongo_trace_on) trace_number(width_labels[column], truncate_to_int(offset));
}

template <class Layout>
void frames(Layout& l) {
  for (int c = 0; c < 2; c++)
    for (int r = 0; r < 2; r++)
      l.co_frames[r][c] = matrix_make_transform_from_coords(
          "CO", c == 1 ? container_xx(l) : 0, r == 1 ? container_yy(l) : 0, 0, 0, 0, 0);
  for (int c = 0; c < ARRANGE_GRID; c++) {
    const double x = column_offset(l, c);
    if (c > 0) trace_width(c, x);
    for (int r = 0; r < 3; r++) {
      char name[MATRIX_NAME_SIZE];
      snprintf(name, sizeof name, "C-%d-%d", r, c);
      l.c_frames[r][c] = matrix_make_transform_from_coords(name, x, row_offset(l.Part_YY, r), 0, 0,
                                                          0, 0);
    }
  }
}

template <class Layout>
void widths(const Layout& l) {
  for (int c = 1; c < ARRANGE_GRID; c++) trace_width(c, column_offset(l, c));
}

}  // namespace

void apply_part_width_rule(sArrange_Layout& layout) { width_rule(layout); }
void apply_part_width_rule(sTray_Layout& layout) { width_rule(layout); }
void build_container_frames(sArrange_Layout& layout) { frames(layout); }
void build_container_frames(sTray_Layout& layout) { frames(layout); }
void trace_part_widths(const sArrange_Layout& layout) { widths(layout); }
void trace_part_widths(const sTray_Layout& layout) { widths(layout); }
