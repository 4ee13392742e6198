// What production reporting needs to know of the palletising lines. The
// palletising module owns the lines, their robots and work areas and fills
// this record at start-up; until it does, every answer is the quiet default:
// no lines, robot 0, variable block 0, no work area, a line fed by the input
// segment of its own number, empty names.
#pragma once

constexpr int MAX_PALL_LINES = 30;

// The pallet plan figures the stage times use.
struct sStage_Plan {
  int bring_base;          // 0 or 1 base cycles per pallet
  int paper_layers;        // paper sheets per pallet
  int total_places;        // place cycles per pallet
  int total_boxes;         // boxes per pallet
  double boxes_per_place;  // boxes per place cycle, as the plan has it (540 in 32: 16.875)
};

struct sPall_Line_Hooks {
  // "Lines:" of the palletising application.
  int (*line_count)();
  // The index of the line's robot in robot_items.
  int (*line_robot)(int line);
  // The first variable of the line's robot variable block:
  // max("Robot_Vars_Per_Line:", 20) x the line's slot among its robot's lines.
  int (*line_var_base)(int line);
  // The line's work area is active.
  bool (*line_active)(int line);
  // The input segment that feeds the line, negative when there is none.
  int (*line_to_source)(int line);
  // The line that an input segment feeds, negative when none matches.
  int (*source_to_line)(int source);
  // The product and pattern names held in the line record of that index.
  const char* (*line_product_name)(int line);
  const char* (*line_pattern_name)(int line);
  // "Pall_Cat:" of the pattern of that input segment, null without one.
  const char* (*source_category)(int source);
  // The line item's "Line_Title:".
  const char* (*line_title)(int line);
  // The robot's counters of the line, as read by the robot poll, for the
  // line's work area.
  void (*robot_counts_read)(int line, int pallets, int units);
  // The line's pallet plan; false while the work areas are not allocated.
  bool (*line_plan)(int line, sStage_Plan* out);
  // A stage sample of the line arrived (the line record counts them down).
  void (*stage_sample_added)(int line);
};

extern sPall_Line_Hooks pall_line_hooks;

// The hooks with their defaults; line and source numbers outside 0..29
// give the negative "none" answers.
int line_hook_count();
int line_hook_robot(int line);
int line_hook_var_base(int line);
bool line_hook_active(int line);
int line_hook_source(int line);
int line_hook_of_source(int source);
const char* line_hook_product(int line);
const char* line_hook_pattern(int line);
const char* line_hook_category(int source);
const char* line_hook_title(int line);
