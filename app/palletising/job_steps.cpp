/*
 * Turns one step of a pallet plan into job lines: it gathers the step's geometry, sets the
 * variables for the pick and the place, and ends with a jump. A step that only picks goes to the
 * lift paths, one that places goes on to the put-path dispatcher. Paths used here are added to the
 * shared name lists, so steps must be written before the path sections.
 */
#include "app/palletising/job_steps.h"

#include <cstdlib>

#include "app/palletising/job_paths.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/shell/basics.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"

namespace {

// A missing item or value becomes an empty text, so callers can test its first character or
// convert it to 0 without a null check.
const char* field(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

// Programmed frames: Handling "Product", Stage "Lift".
constexpr int FRAME_HANDLING_PRODUCT = 2;
constexpr int FRAME_STAGE_LIFT = 0;

}  // namespace

// An empty next layer also gives 0, even when a later one has places. Layer and place must lie
// within the plan.
int job_next_cycle_type(const sPall_Plan* plan, int layer, int place) {
  const sPall_Layer& l = plan->layers[layer];
  if (place + 1 < l.place_count) return l.places[place + 1].cycle_type;
  if (layer + 1 < plan->layer_count && plan->layers[layer + 1].place_count > 0)
    return plan->layers[layer + 1].places[0].cycle_type;
  return 0;
}

int write_job_step(const sJob_Inputs& in, int layer, int place, const sMatrix& level) {
  FILE* job = in.job;
  const bool extra = in.options.extra_comments;
  const bool locals = in.options.locals;
  const bool no_tool_info = in.options.no_tool_info;
  auto comment = [&](const char* text) {
    if (extra) job_comment(job, text);
  };

  sStep_Geometry g;
  int r = step_geometry_lookups(STEP_WRITER, in, layer, place, &g);
  if (r != 0) return r;
  if (!in.options.programmed_frames) comment("Pick & Place - Empty");
  r = step_geometry_locations(STEP_WRITER, in, &g);
  if (r != 0) return r;
  const sPall_Place* p = g.place;

  // A step whose gripper computes its flange only when it picks has none
  // here: the note shows an empty location.
  side_note_loc(in.side, "Loc_Pick_Actual", g.pick_unadjusted);

  const int sub_line = p->align_sub_line;
  if (sub_line != 0) {
    comment("Incoming Sub Line");
    job_line(job, "SET I[I%03d] %d", JOB_I_SUB_LINE, sub_line);
    const int n = find_programmed_frame_row(FRAME_HANDLING_PRODUCT, FRAME_STAGE_LIFT, sub_line);
    if (n < 0) {
      pall_info("Frames Place ?");
      return -1;
    }
    // A line without a slot uses slot 0. With slot 1, n = 2 and 50 variables per line, D gets 50 +
    // 8 + 42 = 100, while the line above it reads through I011.
    const int slot = line_robot_slot[in.line] < 0 ? 0 : line_robot_slot[in.line];
    // Copies a whole position, so it must stay ahead of the SETE lines that replace X, Y and Z for
    // a pick.
    job_line(job, "SET P%03d P[I%03d]", JOB_P_LIFT_FINAL, 4 * n + 3);
    job_line(job, "SET D%03d %d", JOB_D_LIFT_REFERENCE, vars_per_line() * slot + 4 * n + 42);
  }

  if (g.align != nullptr && field(g.align, "Pick_Path:")[0] != 0) {
    if (sUser* path = get_item_by_name(GRP_PATHS, field(g.align, "Pick_Path:"))) {
      const int k = add_lift_path(path->Name);
      // Index 0 is the block that the lift dispatcher reaches without a jump, and -1 means a full
      // list; neither is selected here.
      if (k > 0) {
        comment("Special Pick Path");
        if (locals) job_line(job, "SET LI%03d %d", JOB_I_LIFT_PATH, k);
        else job_line(job, "SET I[I%03d] %d", JOB_I_LIFT_PATH, k);
      }
    }
  }

  comment("Cycle type");
  job_line(job, "SET I%03d %ld", 23, static_cast<long>(p->cycle_type));
  job_line(job, "SET I%03d %ld", 24, static_cast<long>(job_next_cycle_type(g.plan, layer, place)));
  comment("Boxs X & Y");
  job_line(job, "SET I%03d %ld", 32, static_cast<long>(p->boxes_x));
  job_line(job, "SET I%03d %ld", 38, static_cast<long>(p->boxes_y));
  if (p->pick_start) {
    job_line(job, "SET I%03d %ld", 33, static_cast<long>(p->next_pick_x));
    job_line(job, "SET I%03d %ld", 34, static_cast<long>(p->next_pick_y));
  }

  // The cycle type is tested as bits, so a step that picks and places passes both this test and
  // the place test below.
  if (p->cycle_type & CYCLE_PICK) {
    if (g.tool_type == TOOL_VARIABLE_Y) {
      comment("# of Rolls");
      job_line(job, "SET I039 %ld", static_cast<long>(g.rolls));
    }
    if (!no_tool_info) {
      comment("Tools");
      job_line(job, "SET I%03d %ld", 27, static_cast<long>(g.pick_mask));
      // One mask serves both halves of a combined step; a step that only places writes its own
      // I037 further down.
      if (p->cycle_type == CYCLE_PICK_AND_PLACE) job_line(job, "SET I%03d I%03d", 37, 27);
    }
    const double add_h = std::atof(field(g.step_conveyor, "Add_H:"));
    if (add_h != 0) g.pick.elements[2][3] += add_h;
    for (int e = 0; e < 3; e++)
      job_line(job, "SETE P%03d (%d) %ld", JOB_P_LIFT_FINAL, e + 1, job_micrometres(g.pick.elements[e][3]));
  }

  if (!(p->cycle_type & CYCLE_PLACE)) {
    job_line(job, "JUMP *LPATHS");
    return 0;
  }
  if (p->cycle_type == CYCLE_PLACE && !no_tool_info)
    job_line(job, "SET I%03d %ld", 37, static_cast<long>(g.place_mask));
  if (locals) {
    // ADD changes the variable in place, so LD001, LD002 and, further down, D003 must hold the
    // layer's level again before another step's lines run, or the offsets would add up.
    job_line(job, "ADD LD001 %ld", job_micrometres(g.drop.elements[0][3]));
    job_line(job, "SETE P035 (1) LD001");
    job_line(job, "ADD LD002 %ld", job_micrometres(g.drop.elements[1][3]));
    job_line(job, "SETE P035 (2) LD002");
  } else {
    // Without the layer's locals the level's X and Y go into the place
    // itself, so that both modes put the box at the same spot; a layer
    // whose level stands elsewhere has its own places (job_layers).
    job_line(job, "SETE P035 (1) %ld", job_micrometres(level.elements[0][3] + g.drop.elements[0][3]));
    job_line(job, "SETE P035 (2) %ld", job_micrometres(level.elements[1][3] + g.drop.elements[1][3]));
  }
  job_line(job, "ADD D003 %ld", job_micrometres(g.drop.elements[2][3]));
  job_line(job, "SETE P035 (3) D003");
  // Only the third angle is set; elements 4 and 5 of P035 keep what they had.
  job_line(job, "SETE P035 (6) %ld",
           job_angle_units(g.drop.elements[2][MATRIX_WORLD_COLUMN]));
  return write_job_put_path_select(in.line, job, p->path, locals);
}
