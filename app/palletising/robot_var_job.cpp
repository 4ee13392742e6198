/*
 * Turns a line's pallet plan into numbered lists of pick points, place points and steps, and sends
 * them to the robot. The generator first writes the line's speeds, times, box sizes and layer
 * count into robot variables, then has the collectors walk the plan layer by layer and place by
 * place, and only then transfers the lists. A step names its points by their index in the lists,
 * so equal points are stored once. The three lists are global and are set up anew for each
 * collection, so only one job can be built at a time.
 */
#include "app/palletising/robot_var_job.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/cell/path_steps.h"
#include "app/palletising/job_info.h"
#include "app/palletising/job_paths.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_talk.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/names.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

// The steps hold indexes into the two point lists, so points must not be removed or reordered
// between collecting and sending.
S0buffer pick_points = heap_buffer("tx_PorP", sizeof(pallet_point), PALLET_POINTS_CAPACITY);
S0buffer place_points = heap_buffer("tx_PorP", sizeof(pallet_point), PALLET_POINTS_CAPACITY);
S0buffer pallet_steps = heap_buffer("tx_Robot_pp_item", sizeof(pallet_step), PALLET_POINTS_CAPACITY);

namespace {

// Gives "" for a null item or an absent field, never null, so callers can pass the result to atof
// or test its first character directly.
const char* field(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

// Compares field by field because the bytes behind a name's terminator may differ between equal
// matrices. The elements must match bit for bit: 500.0 and 500.0000001 make two different points.
bool same_matrix(const sMatrix& a, const sMatrix& b) {
  if (std::strncmp(a.name, b.name, MATRIX_NAME_SIZE) != 0 ||
      std::strncmp(a.parent_name, b.parent_name, MATRIX_NAME_SIZE) != 0 ||
      std::strncmp(a.child_name, b.child_name, MATRIX_NAME_SIZE) != 0)
    return false;
  if (a.rows != b.rows || a.cols != b.cols || a.valid != b.valid || a.config != b.config) return false;
  return std::memcmp(a.elements, b.elements, sizeof a.elements) == 0;
}

bool same_point(const pallet_point& a, const pallet_point& b) {
  return a.reserved_a == b.reserved_a && a.reserved_b == b.reserved_b && a.sub_line == b.sub_line &&
         a.reserved_c == b.reserved_c && a.lift_path == b.lift_path && a.rolls == b.rolls &&
         a.tool_mask == b.tool_mask && a.reserved_d == b.reserved_d && same_matrix(a.location, b.location);
}

// Clears the whole record, so that fields nobody sets, the reserved ones included, are 0 in every
// point and do not make same_point tell equal points apart.
pallet_point zero_point() {
  pallet_point p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  return p;
}

// The align's special pick path, when it names a path.
sUser* align_pick_path(sUser* align) {
  const char* name = field(align, "Pick_Path:");
  return align && name[0] != 0 ? get_item_by_name(GRP_PATHS, name) : nullptr;
}

double clamp(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }

// A test job (the generation's robot writes off) reaches no robot: its
// writes and requests pass as done and only the report is written.
bool to_robot() { return job_writes_to_robot != 0; }
int write_r(int robot, int n, double v) { return to_robot() ? robot_write_r(&robot_driver_table, robot, n, v) : 0; }
int write_d(int robot, int n, int v) { return to_robot() ? robot_write_d(&robot_driver_table, robot, n, v) : 0; }
int write_b(int robot, int n, int v) { return to_robot() ? robot_write_b(&robot_driver_table, robot, n, v) : 0; }

// A group of variable writes: their results add up.
struct Write_Group {
  int robot;
  int sum = 0;
  // A failed write does not stop the writes after it; the caller tests the sum once, when the
  // group is through.
  void r(int n, double v) { sum += write_r(robot, n, v); }
};

// Null values are sent as four zeros, and a null location leaves the position zeroed. The caller's
// out record is filled after the exchange even when that failed; in a test job it holds just what
// was put in here.
int talk(const char* name, int code, int index, const int values[4], const sMatrix* location,
         robot_talk_rec* out) {
  robot_talk_rec q{};
  str_set(q.label, name, sizeof q.label);
  q.flags = code;
  q.last = index;
  for (int k = 0; k < 4; k++) q.values[k] = values ? values[k] : 0;
  if (location) q.position = *location;
  const int r = to_robot() ? robot_talk(&q) : 0;
  if (out) *out = q;
  return r;
}

// The matrix comes by value, so filling in its rotations does not alter the stored point.
void point_report(FILE* job, const char* label, int n, sMatrix m) {
  if (m.valid) matrix_calculate_and_fill_Rotations(&m);
  const auto& e = m.elements;
  // Whole millimetres and degrees, rounded: 499.99999 is 500.
  auto whole = [](double v) { return static_cast<int>(std::lround(v)); };
  job_line(job, "%s [%d] <%d,%d,%d, %d,%d,%d >", label, n, whole(e[0][3]), whole(e[1][3]), whole(e[2][3]),
           whole(e[0][MATRIX_WORLD_COLUMN]), whole(e[1][MATRIX_WORLD_COLUMN]), whole(e[2][MATRIX_WORLD_COLUMN]));
}

// The report is a text file of the job's folder: its lines end as the
// job file's do.
void note(FILE* job, const char* text) { job_line(job, "%s", text); }

}  // namespace

// Returns the index of the first equal point, or appends the point: A, B, A gives 0, 1, 0. A full
// list still finds the points it holds; -1 comes only for a new point that has no room.
int find_or_add_record(S0buffer* buf, const pallet_point& point) {
  const int n = num_in_buffer(buf);
  for (int i = 0; i < n; i++)
    if (same_point(*static_cast<const pallet_point*>(position_in_buffer(buf, i)), point)) return i;
  if (n >= buf->capacity) return -1;
  add_to_buffer(buf, &point);
  return n;
}

// Builds the pick point, the place point and the step of one place. The points go into the lists
// first, because the step needs their indexes. Returns 0, the geometry's error, or -1 when a list
// is full.
int collect_step_points(const sJob_Inputs& in, int layer, int place) {
  sStep_Geometry g;
  const int r = compute_step_geometry(STEP_COLLECTOR, in, layer, place, &g);
  if (r != 0) return r;
  const sPall_Place* p = g.place;
  const bool tool_info = !pall_app_option("Pall_App_Jobs_No_Tool_Info:");
  pallet_point pick = zero_point(), put = zero_point();
  pallet_step step{};
  pick.sub_line = p->align_sub_line;
  sUser* path = align_pick_path(g.align);
  if (path != nullptr) {
    const int k = add_lift_path(path->Name);
    // A result of 0 or below leaves lift_path at the 0 it got from zero_point.
    if (k > 0) pick.lift_path = k;
  }
  step.cycle_type = p->cycle_type;
  // Looks one place ahead within the layer; the last place gets 0, also when another layer
  // follows.
  step.next_cycle_type = place + 1 < g.layer->place_count ? g.layer->places[place + 1].cycle_type : 0;
  step.boxes_x = p->boxes_x;
  step.boxes_y = p->boxes_y;
  if (p->pick_start) {
    step.next_pick_x = p->next_pick_x;
    step.next_pick_y = p->next_pick_y;
  }
  if (p->cycle_type & CYCLE_PICK) {
    // Without a special pick path the pick counts as one tool step.
    step.tool_steps = path ? make_path_steps(path, in.line).tool_count : 1;
    // rolls takes part in same_point, so picks at one location with different rolls become
    // separate points.
    if (g.tool_type == TOOL_VARIABLE_Y) pick.rolls = g.rolls;
    if (tool_info) {
      pick.tool_mask = static_cast<int>(g.pick_mask);
      // In a combined cycle both points carry the pick mask; the place mask is used only for a
      // cycle that places without picking.
      if (p->cycle_type == CYCLE_PICK_AND_PLACE) put.tool_mask = static_cast<int>(g.pick_mask);
    }
    pick.location = g.pick;
  }
  // A cycle that does not place ends here: neither its pick point nor a step is stored.
  if (!(p->cycle_type & CYCLE_PLACE)) return 0;
  if (p->cycle_type == CYCLE_PLACE && tool_info) put.tool_mask = static_cast<int>(g.place_mask);
  put.location = g.drop;
  step.pick_point = find_or_add_record(&pick_points, pick);
  step.place_point = find_or_add_record(&place_points, put);
  step.layer = layer;
  // A pallet cut short at a full list would be palletised incompletely
  // while the robot believes it whole.
  if (step.pick_point < 0 || step.place_point < 0 || num_in_buffer(&pallet_steps) >= pallet_steps.capacity) {
    pall_info_int("Pallet Lists Full, Layer", layer);
    return -1;
  }
  add_to_buffer(&pallet_steps, &step);
  return 0;
}

// Needs an existing plan and a layer below its layer count, as neither is tested here. A place
// that fails adds its result to the sum and the remaining places are still collected.
int collect_layer_points(const sJob_Inputs& in, int layer) {
  const sPall_Layer& l = line_pall_plan(in.line)->layers[layer];
  int sum = 0;
  for (int k = 0; k < l.place_count && k < PALL_MAX_PLACES; k++)
    if (l.places[k].cycle_type >= CYCLE_IDLE && l.places[k].cycle_type <= CYCLE_PICK_AND_PLACE)
      sum += collect_step_points(in, layer, k);
  return sum;
}

// Allocates the lists before anything is added. Without a plan nothing is collected and the result
// is 0.
int collect_pallet_points(const sJob_Inputs& in) {
  quick_allocate_buffer(&pick_points);
  quick_allocate_buffer(&place_points);
  quick_allocate_buffer(&pallet_steps);
  // The pallet's own layers: the layouts of "Pall_Layers:" are fewer than
  // the layers whenever a layout repeats.
  const sPall_Plan* plan = line_pall_plan(in.line);
  int sum = 0;
  for (int k = 0; plan != nullptr && k < plan->layer_count; k++) {
    sum += collect_layer_points(in, k);
    tracef("%s =%d", "Collect Probs", sum);
  }
  return sum;
}

// Works in a fixed order: line variables, collection, reset, pick points, place points, steps,
// pick paths. The first failure that is checked ends the job with its result, and what was written
// before stays in the robot. Without a pattern it returns 0 and writes nothing.
int generate_toshiba_robot_pallet_job(int line, sUser*, sUser* pattern, sPall_Plan* plan, sUser* tool_item,
                                      sUser* source, sMatrix tool, sMatrix put, double rolls, double stop,
                                      line_geometry* geometry, FILE* job) {
  trace_text("generate_toshiba_robot_pallet_job");
  if (pattern == nullptr) return 0;
  const int robot = get_line_robot(line);
  // Start of the line's variable block, by the line's slot on its robot: slot 2 starts at 2 x
  // vars_per_line() + LINE_VARS_OFFSET. A negative slot counts as slot 0.
  const int base = vars_per_line() * (line_robot_slot[line] < 0 ? 0 : line_robot_slot[line]) + LINE_VARS_OFFSET;

  double general = 0.8, oil = 0.5, empty = 1.0, delicate = 0.4, grip = 0.4, release = 0.4;
  sUser* speeds = field(pattern, "Speeds:")[0] != 0 ? get_item_by_name(GRP_PALL_SPEEDS, field(pattern, "Speeds:")) : nullptr;
  if (speeds != nullptr) {
    // Percent to factor, held within 0.1 to 1.0: 85 gives 0.85, 5 gives 0.1 and 150 gives 1.0.
    // Once a speeds item is found the defaults above no longer count: an empty field reads as 0
    // and gives 0.1.
    auto speed = [&](const char* key) { return clamp(std::atof(field(speeds, key)) / 100.0, 0.1, 1.0); };
    general = speed("Gen_Speed:");
    oil = speed("Oil_Speed:");
    empty = speed("Empty_Speed:");
    delicate = speed("Delicate_Speed:");
    // The times are not divided by 100, only held within 0 to 2; an empty field gives 0, not the
    // default 0.4.
    grip = clamp(std::atof(field(speeds, "Grip_Time:")), 0, 2);
    release = clamp(std::atof(field(speeds, "Release_Time:")), 0, 2);
  }
  tracef("%s =%6.8f", "gen SPEED", general);
  tracef("%s =%6.8f", "OIL SPEED", oil);
  tracef("%s =%6.8f", "empty SPEED", empty);
  tracef("%s =%6.8f", "delicate_speed", delicate);
  tracef("%s =%6.8f", "grip_secs", grip);
  tracef("%s =%6.8f", "release_secs", release);

  Write_Group speed_writes{robot};
  speed_writes.r(base + 13, general);
  speed_writes.r(base + 12, oil);
  speed_writes.r(base + 14, empty);
  speed_writes.r(base + 15, delicate);
  if (speed_writes.sum != 0) {
    pall_info("Write Speeds Problems");
    return speed_writes.sum;
  }
  Write_Group times{robot};
  times.r(base + 16, grip);
  times.r(base + 17, release);
  if (times.sum != 0) {
    pall_info("Write Grip Problems");
    return times.sum;
  }
  trace_text("Set release_secs");
  Write_Group flap{robot};
  flap.r(base + 18, std::atof(field(&plan->base, "Flaps:")));
  trace_text("Flap Z");
  if (flap.sum != 0) {
    pall_info("Write Flap Problems");
    return flap.sum;
  }
  if (sVar* v = get_pnt_variable("Op_Request_Robot_Speed", robot)) {
    write_r(robot, 6, v->value);
    write_r(robot, 9, v->value);
  }
  double height = 0;
  get_variable("Product_Side_Z", line, &height);
  write_r(robot, base, std::atof(field(pattern, "Box_Side_X:")));
  write_r(robot, base + 1, std::atof(field(pattern, "Box_Side_Y:")));
  write_r(robot, base + 2, height);
  S0buffer* layer_rows = item_table_rows(pattern, "Layers:");
  const int rows = layer_rows && layer_rows->data ? num_in_buffer(layer_rows) : 0;
  // Takes the smaller of the declared layer count and the rows present: 8 layers with 5 rows gives
  // 5.
  int layers = pattern->layer_count < rows ? pattern->layer_count : rows;
  if (layers < 0) layers = 0;
  // R and D variables are separate sets, so this does not overwrite the height in R base + 2.
  int r = write_d(robot, base + 2, layers);
  if (r != 0) {
    pall_info("Write Layers Problems");
    return r;
  }
  r = write_b(robot, base + 9, sum_output_bits(line, pattern));
  if (r != 0) {
    pall_info("Write Vals Problems");
    return r;
  }

  const sJob_Inputs in{geometry, line, pattern, job, nullptr, tool_item, tool, put, rolls, stop, source, nullptr,
                       read_job_options()};
  // Collecting comes before the reset, so a plan that cannot be collected, or does not fit the
  // lists, ends the job while the robot's point lists are still untouched.
  r = collect_pallet_points(in);
  if (r != 0) {
    pall_info("collect_pallet_points Problems");
    return r;
  }

  pall_info("Reset");
  r = talk("reset", 0x100 | ROBOT_TALK_WRITE, 0, nullptr, nullptr, nullptr);
  if (r != 0) return r;
  pall_info("Send Lift");
  for (int i = 0; i < num_in_buffer(&pick_points); i++) {
    const pallet_point* p = static_cast<const pallet_point*>(position_in_buffer(&pick_points, i));
    robot_talk_rec done{};
    r = talk("Write Lift", 0x200 | ROBOT_TALK_WRITE, i, nullptr, &p->location, &done);
    // Reports the position from the record as it stands after the exchange, and does so before the
    // result is tested, so that a point that failed is in the report too.
    point_report(job, "Write Lift", i, done.position);
    if (r != 0) {
      note(job, "Lift Prob ");
      return r;
    }
  }
  for (int i = 0; i < num_in_buffer(&place_points); i++) {
    const pallet_point* p = static_cast<const pallet_point*>(position_in_buffer(&place_points, i));
    point_report(job, "Write Put", i, p->location);
    r = talk("Write pUT", 0x400 | ROBOT_TALK_WRITE, i, nullptr, &p->location, nullptr);
    if (r != 0) {
      note(job, "Write Prob ");
      return r;
    }
  }
  for (int i = 0; i < num_in_buffer(&pallet_steps); i++) {
    const pallet_step* s = static_cast<const pallet_step*>(position_in_buffer(&pallet_steps, i));
    // Points go over as indexes: if four places share one pick point, the fourth step has pick 0
    // and place 3. The layer counts from 0, as collected.
    const int values[4] = {s->pick_point, s->place_point, s->layer, s->tool_steps};
    job_line(job, "Write PP [%d] <Npick %d,Nplace %d, nlevel %d, ntargets %d >", i, values[0], values[1], values[2],
             values[3]);
    r = talk("Write pUT", 0x800 | ROBOT_TALK_WRITE, i, values, nullptr, nullptr);
    if (r != 0) {
      note(job, "Cycle Prob ");
      return r;
    }
  }
  for (int k = 0; k < lift_path_names.count; k++) {
    const char* name = lift_path_names.names[k];
    sUser* path = get_item_by_name(GRP_PATHS, name);
    if (path == nullptr) {
      pall_info_fault("NO PATH ?", name);
      return -5;
    }
    // The paths are worked out only now, after the points and steps have been sent. A path with
    // failures ends the job with the number of failures as its result.
    const sPath_Steps steps = make_path_steps(path, line);
    if (steps.fail_count != 0) {
      pall_info_fault("PATH ?", name);
      return steps.fail_count;
    }
    // Only the number of tool steps is sent for a path; the other three values stay 0.
    const int values[4] = {steps.tool_count, 0, 0, 0};
    job_line(job, "Write Pth Pick [%d] <ntargets %d, -- %d, -- %d, -- %d >", k, values[0], 0, 0, 0);
    r = talk("Write Pick Path", 0x1000 | ROBOT_TALK_WRITE, k, values, nullptr, nullptr);
    if (r != 0) {
      note(job, "Cycle Prob ");
      return r;
    }
  }
  return 0;
}
