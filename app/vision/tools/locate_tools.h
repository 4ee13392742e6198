// The locate tools: where an edge or a mark lies inside a find's turned
// window, in picture pixels. Each gathers points in the window, counts
// their picture x and y in histograms and reports percentiles of them:
// Locate the tip of the outline its edge points form, Gross_Locate chosen
// percentiles of coarser edge points, Weight_Locate the median of the
// pixels darker (or brighter) than the window's own level, Font_Locate the
// middle and the spread of small dark marks enclosed by lighter pixels.
//
// Properties 0..6 are the window (origin, width, depth, angle, end
// extensions), 7 the polarity text; the tools' further properties and
// results are in the order of their labels in the tool table.
#pragma once

#include <cstdint>

#include "app/vision/find_services.h"
#include "app/vision/measurement_records.h"

// The tip histogram of Locate and Gross_Locate, cleared before each use.
extern uint16_t tip_histogram[SEARCH_LIMIT];

// The handlers of the tool table; each returns the find.
mez_find* locate_tool(const sPicture* picture, mez_find* find, int index, mez_program* program);
mez_find* gross_locate_tool(const sPicture* picture, mez_find* find, int index,
                            mez_program* program);
mez_find* weight_locate_tool(const sPicture* picture, mez_find* find, int index,
                             mez_program* program);
mez_find* font_locate_tool(const sPicture* picture, mez_find* find, int index,
                           mez_program* program);

// Gross_Locate's scan: the frame drawn, values 18 and 19 cleared, the
// tools' curve fit reset, then one preferred edge at most on each scan line
// every max(trunc(0.5 % of the width), 1) pixels; edge_pass_ends[0] is the
// number of points.
void scan_gross_edges(const image_context* image, mez_find* find, int index,
                      mez_program* program);
// Font_Locate's scan: values 18 and 19 and the three histograms cleared,
// then the enclosed dark pixels of the scan lines step pixels apart counted
// into them (with dots for the shown find). Needs the tile levels.
void scan_dark_features(const image_context* image, mez_find* find, int index,
                        mez_program* program, int step);
