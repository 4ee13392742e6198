// Line lookup: the line numbers of the palletising application and their
// input segments (source conveyors) both ways, the job slot of the line a
// segment feeds, the conveyor that feeds a line's box cycle, the check of
// the source conveyor an operator chose before the line is initialised,
// and two hooks of the front page: the click on an area's cell map and the
// reaction to a change of the logged-on user.
#pragma once

#include "app/screens/control_factory.h"  // sGraph_Event
#include "shared/store_item.h"

// Index of the first input segment (0.."Lines:"-1) whose title equals the
// line's "input_segment_title:"; -1 without a line item, -2 without a match.
int find_line_segment(int line);
// The line's input segment: the line itself while "Ask_Source_Conveyor:" is
// off, else find_line_segment.
int pall_line_to_source(int line);
// The first line whose input segment is s; -2 when none.
int find_segment_line(int segment);
// The line that segment s feeds; -2 when none.
int source_to_pall_line(int segment);
// The robot slot of the line that segment s feeds; -1 without one.
int source_line_slot(int segment);
// The conveyor (store group conveyors) named by "ConvSrc:" of the box cycle
// of the line that source s serves; null when there is none.
sUser* get_line_source_conveyor(int source);
// 0 when the line's chosen source conveyor is accepted or not asked for;
// -1 after a flashing message when it is unknown or taken by another line.
int check_line_source(int line);
// The click handler of an area's cell-map chart: a click on a robot, camera,
// conveyor or pallet line of the drawing brings its tab to the front of the
// area's process page control. 0.
int cell_map_click(sGraph_Event* event);
// Shows the developer controls and the Products tab by the level of the
// logged-on user.
void apply_pall_user_level();

// Two titles are equal when they begin alike and are equal apart from
// trailing blanks or tabs of the longer; an empty title equals only an
// empty one.
bool segment_titles_equal(const char* a, const char* b);
