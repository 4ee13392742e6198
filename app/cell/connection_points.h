// Connection points of a conveyor's block of boxes ("B") and of a gripper's
// footprint ("G"): ten named points of a rectangle each, in the plane of
// the conveyor (mm, X along its width, Y along its depth). A tool names one
// point of each list in "World_Connection:", "Grip_Connection:" and
// "Place_Connection:"; from them come the shift of the world point between
// the taught block and the block handled, the tool matrix of a flexibly
// defined gripper and the place at which the gripper is drawn over the
// conveyor. The tool page offers the names of the lists as its choices.
#pragma once

#include <cstdio>

#include "app/cell/tools.h"
#include "shared/matrix.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

constexpr int CONNECTION_NAME_SIZE = 80;
constexpr int CONNECTION_POINTS = 10;

struct connection_point {
  char name[CONNECTION_NAME_SIZE];
  sMatrix offset;  // a pure translation "lab": the point within its shape
  sMatrix base;    // the placement of the shape
};

// The points of the last block of boxes and of the last gripper built;
// every build empties its list first.
extern S0buffer box_points;
extern S0buffer gripper_points;

// Empties the list and adds the ten points of a rectangle size_x by size_y
// at height z, each named from the letter and placed on the base.
void make_connection_points(S0buffer* list, const char* letter, const sMatrix& base, int size_x, int size_y,
                            int z);
// Both lists with their ten names, every point at the origin.
void init_conveyor_shapes();
// The ten "B" points of the block of boxes the eight box values describe.
void make_box_points(S0buffer* list, sUser* conveyor, sUser* tool, const sBox_Teaching& boxes);
// The block the tool was taught with (its "Boxs_Teaching:" row) into
// box_points. 0.
int make_teach_box_points(sUser* conveyor, sUser* tool);
// The block handled: the conveyor's offset "Mesila:" added to the box
// values' offsets, into box_points. 0.
int make_run_box_points(sUser* conveyor, sUser* tool, sBox_Teaching boxes);
// The gripper's footprint ("Dimensions:" X and Y) centred on the tool
// origin into gripper_points. true.
bool make_gripper_points(sUser* conveyor, sUser* tool);
// The oldest point of that name (false when there is none; out untouched).
bool find_connection_point(S0buffer* list, const char* name, connection_point* out);
// The base moved by the point's offset; the base's rotation.
sMatrix connection_point_position(const connection_point& point);
// Position of a less the position of b (translation); a's base rotation.
sMatrix connection_point_difference(const connection_point& a, const connection_point& b);
void set_connection_point_offset(connection_point* point, double x, double y, double z);
// The gripper origin that puts the tool's grip point on its world point,
// with the lists as they stand; false (out untouched) when either name is
// not found.
bool gripper_wave_position(sUser* tool, sMatrix* out);
// The translation of the tool's world point from the taught block to the
// block of the box values, its two positions noted in the text file. When
// the point cannot be found in either block the zero translation comes
// back, nothing is noted and *found (when asked) is false: a zero shift is
// also a real answer, so a caller must ask.
sMatrix conveyor_connection_shift(sUser* conveyor, sUser* tool, const sBox_Teaching& boxes, FILE* text,
                                  bool* found = nullptr);
// The "New Tool" of a flexibly defined gripper: its grip point moved by
// the place point's distance from the world point, turned over (180 about
// X) and lowered by the box height. false when a connection point is
// missing (out untouched, nothing noted).
bool make_flexible_gripper_tool(sUser* conveyor, sUser* tool, const sBox_Teaching& boxes, FILE* text,
                                sMatrix* out);
