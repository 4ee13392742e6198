// Twig: thin upright strips (twigs, stalks, stems) crossing a horizontal
// band of the picture, found by colour. Every column of the band becomes
// one colour, the per-byte lower median over its rows; a twig is a column
// that differs from the columns half a twig width to its left and right
// while those two resemble each other. The strongest is refined to its two
// edges; up to 39 twigs, strongest first, go into the find's points.
//
// Properties (all nine are inputs; the tool overwrites the last three):
// 0 and 1 the band's left column and top row, 2 its width in columns, 3 its
// depth in rows, 4 the twig width c (half window c / 2, also the least
// distance between two twigs), 5 the least score m; 6 the strongest twig's
// centre x, 7 the band's top row, 8 its score.
#pragma once

#include "app/vision/colour_classes.h"
#include "app/vision/measurement_records.h"

// The columns a band holds at most; a wider band is scored over its first
// this many.
constexpr int TWIG_COLUMNS = 1000;
// The twigs one run finds at most.
constexpr int TWIG_PASSES = 39;

// The distance between an outer (or reference) colour a and an inner one b:
// the sum of the terms the flags select, the same ten terms under the same
// bits as the colour classes': 0x001 both hue closenesses, 0x002 the
// saturation, 0x004 the value, 0x008 the value of b above a's only, 0x010
// the value again, 0x020 the closeness to red, 0x040 b's closeness to red
// above a's only, 0x080 red against red, 0x100 a's red against b's green,
// 0x200 a's red against b's blue. Higher bits have no effect.
double twig_colour_distance(int flags, const colour_sample& a, const colour_sample& b);

// The handler of the tool table; returns the find.
mez_find* twig_tool(const sPicture* picture, mez_find* find, int index, mez_program* program);
