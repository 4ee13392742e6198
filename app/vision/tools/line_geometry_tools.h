// The line geometry and point distance tools: they read no picture, only
// the lines that earlier finds of the same run fitted (y = k x + d in
// values 11 and 12 of the find a line property names, its middle point in
// values 14 and 15) and the current calibration.
//
// A line property's text names the find; of the finds that ran so far in
// this run (tx_FIND) the last one whose name equals it (letter case counts,
// trailing blanks or tabs ignored) holds the line; without one the line is
// missing and the tool writes nothing. Distances are in world units, join
// points in picture pixels.
#pragma once

#include "app/vision/measurement_records.h"

// The find of the run so far that the text names, the later of namesakes;
// null when none does.
const mez_find* ran_find_named(const char* name);

// lr_angle (line 2's angle less line 1's, degrees), lr_avg_angle and the
// lines' crossing; the result is the angle plus lr_offset.
mez_find* line_relationship_tool(const sPicture* picture, mez_find* find, int index,
                                 mez_program* program);
// The distance between line 0 and line 1 along the perpendicular of line 0
// through its middle point, with both joins.
mez_find* lines_distance_tool(const sPicture* picture, mez_find* find, int index,
                              mez_program* program);
// The width of the strip between lines 1 and 2 across their central axis
// where line 0 crosses it, with both joins.
mez_find* line_cross_width_tool(const sPicture* picture, mez_find* find, int index,
                                mez_program* program);
// The mean distance of two points from a line.
mez_find* distance_points_from_line_tool(const sPicture* picture, mez_find* find, int index,
                                         mez_program* program);
// The distance between two points; no result, no label.
mez_find* distance_between_points_tool(const sPicture* picture, mez_find* find, int index,
                                       mez_program* program);
