// The geometry of one pick-and-place step of a line's pallet plan: the
// conveyor the step picks from, the pick flange, the drop location on the
// pallet, the step's own tool matrix adjusted for the kind of gripper, the
// gripper travel of a variable box holder and the bit masks of the gripper
// tools in use. One computation serves the INFORM step writer and, in a
// reduced form, the point collector of the robot-variable job.
#pragma once

#include <cstdint>
#include <cstdio>

#include "app/pallet_design/pallet_plan.h"
#include "app/palletising/job_locations.h"
#include "app/palletising/motoman_job.h"

// The kinds of gripper by a tool's "TType:".
constexpr int TOOL_OTHER = -1;
constexpr int TOOL_STANDARD = 0;
constexpr int TOOL_VARIABLE_Y = 1;
constexpr int TOOL_DUAL_Y = 2;
constexpr int TOOL_SYMETRIC_ROW = 3;
constexpr int TOOL_HELD_TOP = 4;
constexpr int TOOL_FLEXIBLE = 5;
constexpr int TOOL_BOTTLE_HOLDER = 6;
// The type of a tool: a number, or one of the seven option texts; any
// other text is TOOL_OTHER.
int step_tool_type(sUser* tool_item);

// Which caller the geometry is computed for.
constexpr int STEP_WRITER = 0;
constexpr int STEP_COLLECTOR = 1;

// What the generator hands every step of the job unchanged.
struct sJob_Inputs {
  line_geometry* geometry;  // the line's frames; element 8 is the pallet zero
  int line;
  sUser* pattern;
  FILE* job;
  FILE* side;
  sUser* tool_item;
  sMatrix tool;  // the compound tool
  sMatrix put;   // the put location on the destination conveyor
  double rolls;  // the source conveyor's "Rolls:" and "Stop:" in mm
  double stop;
  sUser* source;
  sUser* destination;
  sJob_Options options;  // the application's options, read when the job began
};
// Element of the line geometry that holds the pallet zero location.
constexpr int LINE_GEOMETRY_PALLET_ZERO = 8;

struct sStep_Geometry {
  sPall_Plan* plan;
  const sPall_Layer* layer;
  const sPall_Place* place;
  sUser* align;            // the place's align item, or null
  sUser* step_conveyor;    // the conveyor this step picks from
  int tool_type;
  sMatrix tool_dim;        // the tool's "Dimensions:"
  sBox_Values boxes;
  sMatrix pick;            // the pick flange, adjusted for the gripper
  sMatrix pick_unadjusted; // as the pick operation gave it (invalid when none ran)
  sMatrix tool;            // the step's tool matrix
  sMatrix offs;            // the align's tool box offset (valid only with an align)
  sMatrix drop;            // the drop location (valid only when the step places)
  int tool_offset;
  uint32_t pick_mask;
  uint32_t place_mask;
  int rolls;               // a variable box holder's number of rolls N
  double travel;           // and its travel W in mm
};

// The look-ups and the step conveyor: 0, or -5 with its text in the info
// window.
int step_geometry_lookups(int variant, const sJob_Inputs& in, int layer, int place, sStep_Geometry* g);
// The rest of the step after its look-ups: 0, or -1 with its text.
int step_geometry_locations(int variant, const sJob_Inputs& in, sStep_Geometry* g);
// Both halves.
int compute_step_geometry(int variant, const sJob_Inputs& in, int layer, int place, sStep_Geometry* g);

// The tool masks of a place: false when a bit would lie beyond bit 31.
bool step_tool_masks(const sPall_Place* place, sUser* align, uint32_t* pick_mask, uint32_t* place_mask);
