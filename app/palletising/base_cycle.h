// The base cycle of a palletising line: the robot takes an empty pallet
// base from its source conveyor and sets it down on the destination
// conveyor. The user frames and taught locations of both conveyors go to the
// line's robot and, as the same values, into the job as SETE lines; the Z
// values of both locations' approach paths become R lines; the height
// sensor's offset becomes one D line.
#pragma once

#include <cstdio>

#include "shared/matrix.h"
#include "shared/store_item.h"

// Robot numbers of the base cycle (slot: the line's place on its robot;
// V: the line's robot variables per line).
constexpr int BASE_SOURCE_FRAME = 23;     // user frame of the source conveyor
constexpr int BASE_SOURCE_POSITION = 18;  // P018, also at P(V x slot + 40)
constexpr int BASE_SOURCE_LINE_POSITION = 40;
constexpr int BASE_DESTINATION_POSITION = 43;  // P(V x slot + 43)
constexpr int BASE_ZERO_POSITION = 41;         // P(V x slot + 41)
constexpr int BASE_SOURCE_PATH_R = 12;         // R012..R015
constexpr int BASE_DESTINATION_PATH_R = 16;    // R016..R019
constexpr double BASE_FRAME_DISTANCE_MM = 50.0;

// The user frame of the line's destination conveyor: 4 x slot + 2.
int line_user_frame(int slot);

// Chooses the line's base cycle by the pattern's pallet base and writes it.
// -1 for a missing pattern or base, or when the chosen cycle fails; 0 also
// when the line has no cycle for this base.
int write_wood_cycle(int line, sUser* pattern, sUser* line_item, FILE* job);
// The base cycle itself: 0, or -1 after telling which conveyor and what
// failed ("Get_Frame_Fail", "Get_Location_Fail", "Failure").
int write_wood_cycle_locations(int line, sUser* pattern, sUser* line_item, sUser* cycle, FILE* job);
// The six SETE lines of Pn: X, Y, Z in micrometres, the angles in the
// controller's unit, each cut toward zero. 0.
int write_sete_position(int n, sMatrix m, FILE* job);
// "SET D[I017] <-(sensor Z x 1000)>", 0 without a sensor. 0.
int write_height_sensor_offset(int line, sUser* line_item, FILE* job);
// The item that the reference path leads to (a conveyor), its "Frame:"
// item, its frame F ("Frame:,Frame:") and location P ("Loc:,Location:");
// null with F and P invalid when the path leads nowhere.
sUser* get_path_frame_location(sUser* item, const char* path, sUser** frame_item, sMatrix* F,
                               sMatrix* P);
