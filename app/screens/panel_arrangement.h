// The arrangement of rectangles on the screens: panels in their page,
// controls in their panel, charts in a display area. Cells are sMatrix
// records: element (d, 0) the requested size in dimension d (0 across,
// 1 down), (d, 1) the position and (d, 2) the size in pixels worked out;
// rows and cols the cell's layout row and place in it.
#pragma once

#include "shared/matrix.h"

constexpr int LAY_CENTRE = 0x1;
constexpr int LAY_NEW_ROW = 0x2;
constexpr int LAY_COLUMNS_SNAP = 0x4;
constexpr int LAY_COLUMNS_WHOLE = 0x8;
constexpr int LAY_COLUMNS_HALF = 0x10;
constexpr int LAY_FILL_WIDTH_ONLY = 0x20;
constexpr int LAY_COLUMNS_2 = 0x40;
constexpr int LAY_COLUMNS_3 = 0x80;
constexpr int LAY_UNDER_ABOVE = 0x100;
constexpr int LAY_RUN_ROW_WIDTH_ONLY = 0x200;
constexpr int LAY_RUN_ROW = 0x400;
constexpr int LAY_INSET_100 = 0x800;
constexpr int LAY_INSET_80 = 0x1000;
constexpr int LAY_INSET_90 = 0x2000;
constexpr int LAY_INSET_95 = 0x4000;
constexpr int LAY_FIXED = 0x8000;
constexpr int LAY_FIXED_WIDTH = 0x10000;
constexpr int LAY_PCT_SCREEN = 0x20000;
constexpr int LAY_PCT_AREA = 0x40000;
constexpr int LAY_PCT_SHORT_SIDE = 0x80000;
constexpr int LAY_PCT_AREA_WIDTH = 0x100000;
constexpr int LAY_SHARE_NEXT = 0x2000000;
constexpr int LAY_SKIP = 0x4000000;
// The flags that start a row fill.
constexpr int LAY_ROW_FILL_TRIGGERS = 0x6DC;

// Finds the largest scale at which the cells, flowed left to right into
// layout rows, fit the area; then shares, insets by margin and mirrors for
// right-to-left languages. Returns 0.
int space_optimse_by_expansion(const sMatrix* area, int dimensions, sMatrix* cells, int count,
                               int margin);
// Insets one cell by margin pixels and the ratio its flags choose. Returns 0.
int resize_just_one(sMatrix* cell, int dimensions, int margin, long flags);
