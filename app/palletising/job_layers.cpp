#include "app/palletising/job_layers.h"

#include <cstdlib>

#include "app/pallet_design/layer_places.h"
#include "app/palletising/job_info.h"
#include "app/palletising/job_steps.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"

namespace {

const char* field(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

bool known_cycle(int type) { return type >= CYCLE_IDLE && type <= CYCLE_PICK_AND_PLACE; }

const char* cycle_tag(int type) {
  static const char* const tags[] = {"Idle", "Pick", "Place", "Pick_And_Place"};
  return known_cycle(type) ? tags[type] : "";
}

// Whether two levels put a layer's boxes at the same X and Y, to the
// micrometre the job holds.
bool same_level_xy(const sMatrix& a, const sMatrix& b) {
  return job_micrometres(a.elements[0][3]) == job_micrometres(b.elements[0][3]) &&
         job_micrometres(a.elements[1][3]) == job_micrometres(b.elements[1][3]);
}

// Whether the steps of layers p and b tell the robot the same of the step
// after them: the next cycle type (the last place's is the next layer's
// first, 0 after the pallet's last layer) and each pick's next pick (the
// last pick's is the next layer's first, the pallet's last the first of
// layer 0). Both layers have the same layout, so only what follows them
// can differ.
bool same_next_steps(const sPall_Plan* plan, int p, int b) {
  const sPall_Layer& l = plan->layers[b];
  const sPall_Layer& e = plan->layers[p];
  for (int k = 0; k < l.place_count && k < PALL_MAX_PLACES; k++) {
    if (job_next_cycle_type(plan, p, k) != job_next_cycle_type(plan, b, k)) return false;
    if (l.places[k].pick_start && (e.places[k].next_pick_x != l.places[k].next_pick_x ||
                                   e.places[k].next_pick_y != l.places[k].next_pick_y))
      return false;
  }
  return true;
}

// The earlier layer whose places layer b repeats, -1 when none: the layer
// directly below is never taken. A layer followed by another layer than
// the earlier one (the pallet's last layer, after which nothing comes)
// keeps places of its own: the earlier layer's steps would announce its
// successor's first step to the robot. Without the locals a step's X and Y hold
// the level of the layer its places were written for, so a layer is only
// taken when its level stands at the same X and Y as b's: a layer with its
// own "Extra_x"/"Extra_y" (or a base zero that turns its height into X or
// Y) gets a places section of its own.
int identical_earlier_layer(const sJob_Inputs& in, int b, const sMatrix& level) {
  const sPall_Plan* plan = line_pall_plan(in.line);
  const sPall_Layer& l = plan->layers[b];
  for (int p = 0; p + 1 < b; p++) {
    if (plan->definition_index[p] != plan->definition_index[b]) continue;
    const sPall_Layer& e = plan->layers[p];
    bool same = true;
    for (int k = 0; k < l.place_count && same; k++)
      same = e.places[k].relative_place == l.places[k].relative_place &&
             e.places[k].connection_point == l.places[k].connection_point;
    if (same) same = same_next_steps(plan, p, b);
    if (same && !in.options.locals) same = same_level_xy(job_layer_level(in, p), level);
    if (same) return p;
  }
  return -1;
}

// The label, the step count and the jump table of a places section; the
// number of places.
int places_head(FILE* job, int b, const sPall_Layer& l, bool count_comment) {
  const int n = l.place_count < PALL_MAX_PLACES ? l.place_count : PALL_MAX_PLACES;
  job_line(job, "*PLACES%02d", b);
  if (count_comment) job_comment(job, "# of Steps");
  job_line(job, "SET D[I003] %ld", static_cast<long>(n));
  for (int k = 0; k < n; k++) job_line(job, "JUMP *L%02dP%02d IF D[I007]=%d", b, k, k);
  return n;
}

void step_banner(FILE* job, int b, int k, int type) {
  job_line(job, "'-");
  job_line(job, "'-- Cycle [%d,%d] %s", b, k, cycle_tag(type));
  job_line(job, "'-");
}

}  // namespace

sMatrix job_layer_level(const sJob_Inputs& in, int b) {
  const sPall_Plan* plan = line_pall_plan(in.line);
  double height = 0;
  get_variable("Product_Side_Z", in.line, &height);
  // A layer of boxes on their side is as high as its boxes lie; the others
  // are the product's height.
  double below = 0;
  for (int k = 0; k < b; k++) below += plan->layers[k].xz_swapped == 1 ? plan->layers[k].box_z : height;
  double z = below + plan->layer_paper[b].z_offset - plan->lip_offset[b] + plan->extra_z[b];
  if (field(&pall_app_item, "Op_Can_Set_Pall_Z:")[0] != 0) z += wood_extra_z;
  const sMatrix level = matrix_make_transform_from_coords("Level", plan->extra_x[b], plan->extra_y[b], z, 0, 0, 0);
  sMatrix zero;
  make_robot_pos_matrix(&zero, field(const_cast<sUser*>(&plan->base), "Zero_Location:"));
  if (!zero.valid) {
    trace_pair("Level Without Zero Location", plan->base.Name);
    return level;
  }
  return matrix_operate("Level", &zero, &level);
}

int check_job_plan(const sPall_Plan* plan) {
  sUser* base = const_cast<sUser*>(&plan->base);
  const double side_x = std::atof(field(base, "Side_X:"));
  const double side_y = std::atof(field(base, "Side_Y:"));
  for (int b = 0; b < plan->layer_count; b++) {
    const sPall_Layer& l = plan->layers[b];
    const bool fits = (l.box_x <= side_x && l.box_y <= side_y) || (l.box_x <= side_y && l.box_y <= side_x);
    if (!fits) {
      pall_info_int("Box Larger Than Pallet Base, Layer", b);
      return -1;
    }
    for (int k = 0; k < l.place_count && k < PALL_MAX_PLACES; k++) {
      const sPall_Place& p = l.places[k];
      if (!known_cycle(p.cycle_type)) {
        pall_info_int("Cycle Type ?", p.cycle_type);
        return -1;
      }
      uint32_t pick = 0, place = 0;
      sUser* align = p.align_name[0] != 0 ? get_item_by_name(GRP_ALIGNS, p.align_name) : nullptr;
      if (!step_tool_masks(&p, align, &pick, &place)) {
        pall_info_int("Tool Mask Beyond Bit 31, Layer", b);
        return -1;
      }
    }
  }
  return 0;
}

int write_job_layer(const sJob_Inputs& in, int b) {
  FILE* job = in.job;
  const sPall_Plan* plan = line_pall_plan(in.line);
  const sPall_Layer& l = plan->layers[b];
  const bool extra = in.options.extra_comments;
  const bool locals = in.options.locals;
  char banner[64];
  format_text(banner, sizeof banner, "'---- Layer %d    ", b);
  if (!in.options.no_comments) {
    job_line(job, "'-------------------");
    job_line(job, "%s", banner);
    job_line(job, "'-------------------");
  }
  pall_info(banner);
  job_line(job, "*LAYER%02d", b);
  if (l.xz_swapped == 1) {
    const double sides[3] = {l.box_x, l.box_y, l.box_z};
    for (int i = 0; i < 3; i++) {
      char real[64];
      job_line(job, "SET R[I%03d] %s", i, format_job_real(real, sides[i] * 1000.0));
    }
  }
  if (in.options.call_subline)
    job_line(job, "CALL JOB:LAYER_SIDE_INFO ARGF%d ARGF%d ", l.xz_swapped, l.next_xz_swapped);
  if (extra) job_comment(job, "Use paper this floor flag");
  job_line(job, "SET I[I009] %ld", static_cast<long>(plan->layer_paper[b].paper));
  const sMatrix level = job_layer_level(in, b);
  if (locals) {
    if (extra) job_comment(job, "Level Offsets");
    for (int r = 0; r < 3; r++) job_line(job, "SET LD%03d %d", r + 1, static_cast<int>(job_micrometres(level.elements[r][3])));
  }
  if (extra) job_comment(job, "Height");
  job_line(job, "SET D[I016] %ld", job_micrometres(level.elements[2][3]));
  if (!in.options.robot_calc_height) job_line(job, "SET D003 %ld", job_micrometres(level.elements[2][3]));
  const int same = identical_earlier_layer(in, b, level);
  if (same >= 0) {
    job_line(job, "JUMP *PLACES%02d", same);
    return 0;
  }
  int count = 0;
  if (l.has_order == 0) count = write_job_places(in, b, level);
  else if (l.has_order == 1) count = write_job_places_ordered(in, b, level);
  pall_info(count == 0 ? "OK" : "Fail");
  return count;
}

int write_job_places(const sJob_Inputs& in, int b, const sMatrix& level) {
  FILE* job = in.job;
  const sPall_Layer& l = line_pall_plan(in.line)->layers[b];
  const int n = places_head(job, b, l, in.options.extra_comments);
  int sum = 0;
  for (int k = 0; k < n; k++) {
    const int type = l.places[k].cycle_type;
    // A jump to a label that is not written would stop the robot's job;
    // such a place is refused before the job is written.
    if (!known_cycle(type)) {
      pall_info_int("Cycle Type ?", type);
      return sum + 1;
    }
    if (!in.options.no_comments) step_banner(job, b, k, type);
    job_line(job, "*L%02dP%02d", b, k);
    sum += write_job_step(in, b, k, level);
  }
  return sum;
}

int write_job_places_ordered(const sJob_Inputs& in, int b, const sMatrix& level) {
  FILE* job = in.job;
  const sPall_Layer& l = line_pall_plan(in.line)->layers[b];
  const int n = places_head(job, b, l, false);
  int sum = 0;
  for (int i = 0; i < n; i++) {
    job_line(job, "'-");
    job_line(job, "'-- Layer %d Place %d    ", b, i);
    job_line(job, "'-");
    job_line(job, "*L%02dP%02d", b, i);
    int p = 0;
    while (p < n && l.places[p].index != i + 1) p++;
    if (p >= n) {
      pall_info_int("BAD MOVE STEP", i);
      return 1;
    }
    sum += write_job_step(in, b, p, level);
  }
  return sum;
}
