// The robot locations of the boxes while a line's job is generated: the put
// location on the destination conveyor, the pick location on the source
// conveyor and the pick flange, the flange position that grips there with
// the line's picking tool. The flange depends on the kind of gripper: a
// plain one takes the taught location off its teaching tool, a gripper that
// holds the boxes from the top adds the held group's box offset, and a
// flexibly defined gripper builds its tool from connection points.
#pragma once

#include <cstdio>

#include "shared/matrix.h"
#include "shared/store_item.h"

// The values of the group of boxes picked at once: three unused values,
// the box size X, Y, Z in mm and the boxes held along X and along Y.
constexpr int BOX_VALUES = 8;
constexpr int BOX_SIZE_X = 3;
constexpr int BOX_SIZE_Y = 4;
constexpr int BOX_SIZE_Z = 5;
constexpr int BOX_HELD_X = 6;
constexpr int BOX_HELD_Y = 7;
struct sBox_Values {
  float v[BOX_VALUES];
};

// The pattern's put location: "Place_Loc:" of the pattern, else "Loc:" of
// the conveyor. 0, or -1 ("Put_Location Invalid") with out untouched.
int get_put_location(sUser* pattern, sUser* conveyor, char* name, sMatrix* out);
// The pick location: the pattern's "Pick_Loc:" item, else the conveyor's
// "Loc:" item. 0 (the matrix may still be invalid); -1 ("FAIL pick") when
// there is no location item.
int get_pick_location(sUser* pattern, sUser* conveyor, sUser** location, char* name, sMatrix* out);
// The pick flange of a plain gripper: the pick location taken off the tool
// it was taught with. 0, or -1 after its text in the info window.
int determine_pick_loc(sUser* pattern, sUser* conveyor, char* name, sMatrix* flange);
// A gripper that holds the boxes from the top: the pick location moved by
// the box offset of the conveyor's "Use_Tool_Calc:" tool, the tool matrix
// of the picking tool for the held boxes, and the flange that holds it,
// shifted for a conveyor aligned right. Notes go into the side file.
// 0, or -1 after its text in the info window.
int tool_and_pick_loc(const sBox_Values& boxes, sUser* pattern, sUser* conveyor, sUser* tool_item,
                      char* name, sMatrix* tool, sMatrix* flange, FILE* side);
// A flexibly defined gripper: the pick location moved by the connection
// shift of the conveyor's "Use_Tool_Calc:" tool, and that tool built from
// its connection points. 0; -1 when the conveyor names no tool, the pick
// location is not valid or a connection point is missing.
int flexible_tool_and_pick_loc(const sBox_Values& boxes, sUser* pattern, sUser* conveyor,
                               sUser* tool_item, char* name, sMatrix* tool, sMatrix* pick,
                               FILE* side);

// The "Boxs Offst" transform of a tool for the held boxes, from the first
// row of its "Boxs_Calc:" table; the zero transform without rows.
sMatrix job_box_offset_matrix(sUser* tool_item, const sBox_Values& boxes);

// A trace line "<label> =X,Y,Z ... ROTS ..." of a matrix.
void trace_job_matrix(const char* label, sMatrix m);
// A note line of the side file: the formatted text and a newline.
void side_note(FILE* side, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "label <location text>" into the side file; an invalid matrix gives an
// empty location text.
void side_note_loc(FILE* side, const char* label, const sMatrix& m);
