// The pallet job of a line for robots of the second make ("Toshiba",
// "Adept", "Staubli_V2"): speeds, times and box sizes as the line's robot
// variables, and the pallet as numbered lists that the robot's own program
// works through, sent one request at a time by robot talk: the distinct
// pick points, the distinct place points, the steps that pair them on a
// layer, and the lift paths. The job file gets one report line per request.
#pragma once

#include <cstdio>

#include "app/palletising/step_geometry.h"
#include "shared/ring_buffer.h"

// One pick or place point; points are equal when every field is.
struct pallet_point {
  int reserved_a, reserved_b;
  sMatrix location;  // pick flange or drop location; all zero for no pick
  int sub_line;
  int reserved_c;
  int lift_path;  // the align's special pick path, 0 for the line's own
  int rolls;
  int tool_mask;
  int reserved_d;
};

// One step of the pallet.
struct pallet_step {
  int pick_point, place_point, layer, tool_steps, cycle_type, next_cycle_type, boxes_x, boxes_y,
      next_pick_x, next_pick_y;
};

constexpr int PALLET_POINTS_CAPACITY = 200;
extern S0buffer pick_points;
extern S0buffer place_points;
extern S0buffer pallet_steps;

// The number of an equal record (oldest first, from 0), else the record is
// appended and its number given; -1 when the ring is full.
int find_or_add_record(S0buffer* buf, const pallet_point& point);

// The points and step of one place: 0, the step geometry's -5 or -1, or -1
// ("Pallet Lists Full") when a ring of 200 cannot take it.
int collect_step_points(const sJob_Inputs& in, int layer, int place);
// Every place of a layer whose cycle type is one of the four: the sum.
int collect_layer_points(const sJob_Inputs& in, int layer);
// Empties the three lists and collects every layer of the line's plan.
int collect_pallet_points(const sJob_Inputs& in);

// Writes the line's variables and sends the lists: 0 when all was sent;
// the sum of a failed group of writes, the collection's result, -1 for a
// refused request, -5 for a lift path that is no path, or a lift path's
// count of errors.
int generate_toshiba_robot_pallet_job(int line, sUser* line_item, sUser* pattern, sPall_Plan* plan,
                                      sUser* tool_item, sUser* source, sMatrix tool, sMatrix put,
                                      double rolls, double stop, line_geometry* geometry, FILE* job);
