// Panel arrangement: a falling series of scales is tried in three ever
// finer passes; each candidate sizes, fills and flows the cells, and the
// first that fits ends the pass.
#include "app/screens/panel_arrangement.h"

#include <cmath>
#include <cstdio>

#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "platform/vcl/screen_controls.h"
#include "shared/lang_text.h"

namespace {

double& req(sMatrix& c, int d) { return c.elements[d][0]; }
double& pos(sMatrix& c, int d) { return c.elements[d][1]; }
double& size(sMatrix& c, int d) { return c.elements[d][2]; }

bool takes_part(const sMatrix& c) { return !(c.layout_flags & LAY_SKIP) && c.layout_area != 0; }

// Scale 1 makes the unfixed cells cover exactly the free area: with 480000 square pixels available
// and 120000 needed the factor is sqrt(4) = 2 for each side. When fixed cells use up the area, or
// nothing is scalable, it falls back to 0.8 of the scale.
void expand(sMatrix* cells, int count, double s, double available, double needed) {
  double f = available > 0 && needed != 0 ? s * std::sqrt(available / needed) : s * 0.8;
  for (int i = 0; i < count; ++i) {
    sMatrix& c = cells[i];
    if (!takes_part(c)) continue;
    for (int d = 0; d < 2; ++d) {
      bool fixed = (c.layout_flags & LAY_FIXED) || (d == 0 && (c.layout_flags & LAY_FIXED_WIDTH));
      size(c, d) = fixed ? req(c, d) : req(c, d) * f;
    }
  }
}

// Stretches or shrinks runs of equally wide cells so that whole columns fill the area's width.
// LAY_FILL_WIDTH_ONLY is not among the triggers, so it acts only together with one of them.
void fill_rows(sMatrix* cells, int count, double area_w) {
  for (int i = 0; i < count;) {
    sMatrix& g = cells[i];
    int flags = g.layout_flags;
    if (!takes_part(g) || !(flags & LAY_ROW_FILL_TRIGGERS) || size(g, 0) == 0) {
      ++i;
      continue;
    }
    double gw = size(g, 0);
    int j = 1;
    while (i + j < count && takes_part(cells[i + j]) && size(cells[i + j], 0) == gw &&
           !(cells[i + j].layout_flags & LAY_NEW_ROW))
      ++j;
    double r = area_w / gw;
    // Rounds up from a fraction of 0.3: 800 across with cells of 230 gives 3.48, so 4 columns of
    // 200. With LAY_COLUMNS_SNAP a run of 3 cells keeps 3 columns of 266 instead. The tests run in
    // order, so a later flag overrides an earlier one.
    int c = static_cast<int>(r + 0.7);
    if ((flags & LAY_COLUMNS_SNAP) && j >= c - 1 && j <= c + 2) c = j;
    if (flags & LAY_COLUMNS_WHOLE) c = std::max(1, static_cast<int>(r));
    if (flags & (LAY_RUN_ROW_WIDTH_ONLY | LAY_RUN_ROW)) c = std::max(1, j);
    if (flags & LAY_COLUMNS_2) c = 2;
    if (flags & LAY_COLUMNS_3) c = 3;
    if (flags & LAY_COLUMNS_HALF) c = (j + 1) / 2;
    if (c < 1) c = 1;
    int t = static_cast<int>(area_w) / c;
    double k = t / gw;
    bool width_only = flags & (LAY_FILL_WIDTH_ONLY | LAY_RUN_ROW_WIDTH_ONLY);
    for (int q = i; q < i + j; ++q) {
      size(cells[q], 0) *= k;
      if (!width_only) size(cells[q], 1) *= k;
    }
    i += j;
  }
}

void flow(sMatrix* cells, int count, double area_w) {
  int R = 0, C = 0;
  sMatrix* prev = nullptr;
  for (int i = 0; i < count; ++i) {
    sMatrix& c = cells[i];
    if (!takes_part(c)) continue;
    if (c.layout_flags & LAY_UNDER_ABOVE) {
      if (c.layout_flags & LAY_NEW_ROW) {
        ++R;
        C = 0;
      }
      // Looks for the cell already flowed into the row above at the same place, then takes over
      // its left edge and width and starts at its bottom.
      for (int q = 0; q < i; ++q) {
        sMatrix& a = cells[q];
        if (takes_part(a) && a.rows == R - 1 && a.cols == C) {
          pos(c, 0) = pos(a, 0);
          pos(c, 1) = pos(a, 1) + size(a, 1);
          size(c, 0) = size(a, 0);
          break;
        }
      }
    } else if (!prev) {
      pos(c, 0) = 0;
      pos(c, 1) = 0;
    } else {
      double x = pos(*prev, 0) + size(*prev, 0), y = pos(*prev, 1);
      // A cell may reach 8 pixels past the right edge before it is moved to the next row.
      if ((c.layout_flags & LAY_NEW_ROW) || x + size(c, 0) - 8 > area_w) {
        x = 0;
        y = pos(*prev, 1) + size(*prev, 1);
        ++R;
        C = 0;
      }
      pos(c, 0) = x;
      pos(c, 1) = y;
      if (c.layout_flags & LAY_CENTRE) pos(c, 0) = area_w * 0.5 - size(c, 0) * 0.5;
    }
    // The row and place are recorded for later LAY_UNDER_ABOVE cells, which search by them.
    c.rows = R;
    c.cols = C++;
    prev = &c;
  }
}

// Judges by the last cell that takes part. With none the answer is false, and the passes run
// through all their candidates.
bool fits(sMatrix* cells, int count, double area_w, double area_h) {
  for (int i = count - 1; i >= 0; --i) {
    sMatrix& c = cells[i];
    if (!takes_part(c)) continue;
    return pos(c, 0) + size(c, 0) - 1 <= area_w && pos(c, 1) + size(c, 1) <= area_h;
  }
  return false;
}

// Splits a placed cell's height with the LAY_SKIP cells right after it, which flow left unplaced:
// a height of 120 with two such cells gives three of 40, at offsets 0, 40 and 80.
void share(sMatrix* cells, int count) {
  for (int i = 0; i < count; ++i) {
    if (!(cells[i].layout_flags & LAY_SHARE_NEXT)) continue;
    int m = 1;
    while (i + m < count && (cells[i + m].layout_flags & LAY_SKIP)) ++m;
    double x = pos(cells[i], 0), y = pos(cells[i], 1), w = size(cells[i], 0),
           h = size(cells[i], 1) / m;
    for (int q = 0; q < m; ++q) {
      sMatrix& c = cells[i + q];
      pos(c, 0) = x;
      size(c, 0) = w;
      size(c, 1) = h;
      pos(c, 1) = y + q * h;
    }
    trace_number("Count ", m);
    i += m - 1;
  }
}

}  // namespace

int resize_just_one(sMatrix* cell, int dimensions, int margin, long flags) {
  if (!cell) return 0;
  for (int d = 0; d < dimensions && d < MATRIX_DIM; ++d) {
    double ratio = 1.0;
    if (flags & LAY_INSET_100) ratio = 1.0;
    if (flags & LAY_INSET_80) ratio = 0.8;
    if (flags & LAY_INSET_90) ratio = 0.9;
    if (flags & LAY_INSET_95) ratio = 0.95;
    // The inset is split evenly over both edges: size 200 with ratio 0.9 and margin 4 shrinks by
    // 24, so the position moves by 12 and 176 remain.
    double shrink = (1 - ratio) * size(*cell, d) + margin;
    pos(*cell, d) += shrink * 0.5;
    size(*cell, d) -= shrink;
  }
  return 0;
}

// Percentages in the cells are turned into pixels in place, so a cell array must be filled afresh
// before another call. A request with no area drops its cell from the flow.
int space_optimse_by_expansion(const sMatrix* area, int, sMatrix* cells, int count, int margin) {
  if (!area || !cells || count <= 0) return 0;
  const double area_w = area->elements[0][0], area_h = area->elements[1][0];
  const double dims[2] = {area_w, area_h};
  const double short_side = std::min(area_w, area_h);
  double available = area_w * area_h, needed = 0;
  for (int i = 0; i < count; ++i) {
    sMatrix& c = cells[i];
    int f = c.layout_flags;
    if (f & LAY_SKIP) continue;
    if (f & LAY_PCT_SCREEN) {
      req(c, 0) *= Screen->Width() * 0.01;
      req(c, 1) *= Screen->Height() * 0.01;
    }
    for (int d = 0; d < 2; ++d) {
      if (f & LAY_PCT_AREA) req(c, d) *= dims[d] * 0.01;
      if (f & LAY_PCT_SHORT_SIDE) req(c, d) *= short_side * 0.01;
      if (f & LAY_PCT_AREA_WIDTH) req(c, d) *= area_w * 0.01;
    }
    c.layout_area = req(c, 0) * req(c, 1);
    if (f & LAY_FIXED)
      available -= c.layout_area;
    else
      needed += c.layout_area;
  }

  // Candidates are counted down from the start of each pass, so that the
  // lower bound itself (the scale the previous pass ended on) is tried
  // again and no rounding of repeated subtraction skips it.
  auto pass = [&](double start, double low, double step) {
    // The small addend keeps 1.7 / 0.1 from being floored to 16 by rounding, so the first pass
    // tries 18 scales.
    int steps = static_cast<int>(std::floor((start - low) / step + 1e-6));
    for (int k = 0; k <= steps; ++k) {
      double s = start - k * step;
      expand(cells, count, s, available, needed);
      fill_rows(cells, count, area_w);
      flow(cells, count, area_w);
      if (fits(cells, count, area_w, area_h)) return s;
    }
    return start - (steps + 1) * step;
  };
  // If the first pass ends at 1.2, the second tries 1.3, 1.25 and 1.2; if that ends at 1.25, the
  // third goes from 1.3 down in steps of 0.005. The last scale is not needed, because the cells
  // themselves keep the layout last tried.
  double s = pass(2.0, 0.3, 0.1);
  s = pass(s + 0.1, s, 0.05);
  pass(s + 0.05, s, 0.005);

  share(cells, count);
  for (int i = 0; i < count; ++i) resize_just_one(&cells[i], 2, margin, cells[i].layout_flags);
  // Mirroring comes last, so that flowing, sharing and insetting can all work from the left: in an
  // area of 800, a cell at 100 that is 200 wide moves to 500.
  if (is_rtl_language(&Plint_Lang))
    for (int i = 0; i < count; ++i) pos(cells[i], 0) = area_w - pos(cells[i], 0) - size(cells[i], 0);
  return 0;
}
