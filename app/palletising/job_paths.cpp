/*
 * Writes the part of a job that selects a path at run time and loads its positions. Places list
 * put paths by name and store the list index in a job variable; the dispatchers compare it and
 * jump to the section labelled with that number. In the job, control runs from *PLACES through
 * *PATH sections to *LPATHS and ends at the RET of a *LPATH block. The lists and the flag are
 * shared state: empty them first, write the places next, then the put paths and last the lift
 * paths.
 */
#include "app/palletising/job_paths.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

sJob_Path_Names put_path_names;
sJob_Path_Names lift_path_names;

namespace {

// Whether a put path of this generation has approach positions; they begin
// at P030, the fifth lift depart position.
bool put_approaches_written = false;

// The speed column of a path's "Path:" table.
constexpr int PATH_COL_SPEED = 8;

// Columns of a path's "Ifs:" table.
constexpr int IFS_COL_VAR = 0;
constexpr int IFS_COL_CONDITION = 1;
constexpr int IFS_COL_VALUE = 2;
constexpr int IFS_COL_INSTEAD = 3;

int add_name(sJob_Path_Names* list, const char* name) {
  if (find_job_path(list, name) >= 0) return 0;
  if (list->count >= JOB_PATH_NAMES) return 1;
  str_set(list->names[list->count++], name ? name : "", JOB_PATH_NAME_SIZE);
  return 0;
}

// The three translation elements of position n.
void write_position_xyz(FILE* job, int n, const sMatrix& m) {
  for (int e = 0; e < 3; e++) job_line(job, "SETE P%03d (%01d) %ld", n, e + 1, job_micrometres(m.elements[e][3]));
}

// Refuses a path whose approach or depart steps the job's position
// variables cannot hold.
bool path_fits(sUser* path) {
  // Without a single anchor there are no counts to compare, so the path passes here; both callers
  // have already refused a path with failed steps.
  int before = 0, after = 0;
  if (!path_side_counts(path, &before, &after)) return true;
  if (before <= JOB_MAX_PATH_STEPS && after <= JOB_MAX_PATH_STEPS) return true;
  pall_info_fault("PATH STEPS ?", path->Name);
  tracef("%s %s =%d,%d", "Too many steps", path->Name, before, after);
  return false;
}

int robot_degrees_of_freedom(int robot) {
  if (robot < 0 || robot >= MAX_ROBOTS) return 0;
  const char* v = get_item_field_value(&robot_items[robot], "Deg_Freedom:", 0);
  return v ? atol_text(v) : 0;
}

int line_robot_index(int line) { return get_line_robot(line); }

// One approach or depart of a put path: motion, the reference copy and
// the position's elements in the job's units.
int write_put_position(int line, FILE* job, int n, sPath_Step step) {
  // Fills the world angles that the last loop reads. The step is a copy, so the caller's steps
  // stay as they were.
  matrix_calculate_and_fill_Rotations(&step.matrix);
  const int robot = line_robot_index(line);
  const int r = write_position_motion(job, nullptr, robot, n, step);
  if (r != 0) return r;
  // The whole reference is copied first and single elements are replaced after it; the other way
  // round the copy would wipe them out. Without more than three degrees of freedom, the
  // reference's angles stay.
  job_line(job, "SET P%03d P%03d", n, place_reference_position);
  write_position_xyz(job, n, step.matrix);
  if (robot_degrees_of_freedom(robot) > 3) {
    for (int e = 0; e < 3; e++)
      job_line(job, "SETE P%03d (%01d) %ld", n, e + 4, job_angle_units(step.matrix.elements[e][MATRIX_WORLD_COLUMN]));
  }
  return 0;
}

// One lift approach or depart: motion, the lift reference copy and X, Y, Z.
int write_lift_position(FILE* job, FILE* side, int robot, int n, sPath_Step step) {
  const int r = write_position_motion(job, side, robot, n, step);
  if (r != 0) return r;
  // The D variable holds the number of the reference position when the job runs; write_job_step
  // changes it for an incoming sub line. The angles stay those of the reference.
  job_line(job, "SET P%03d P[D%03d]", n, JOB_D_LIFT_REFERENCE);
  write_position_xyz(job, n, step.matrix);
  return 0;
}

sBLine* row_of(S0buffer* rows, int r) {
  return rows ? static_cast<sBLine*>(position_in_buffer(rows, r)) : nullptr;
}

int rows_in(s1P* slot) {
  return slot != nullptr && slot->blines.data != nullptr ? num_in_buffer(&slot->blines) : 0;
}

// Line and v both count from 0. An operator outside these six gives false, so its row writes no
// jump.
bool line_condition_holds(const char* condition, int line, int v) {
  if (strings_compare(condition, "<")) return line < v;
  if (strings_compare(condition, ">")) return line > v;
  if (strings_compare(condition, "<>")) return line != v;
  if (strings_compare(condition, "=")) return line == v;
  if (strings_compare(condition, "<=")) return line <= v;
  if (strings_compare(condition, ">=")) return line >= v;
  return false;
}

}  // namespace

// Lookups stop at count, so the old texts may stay. The flag must go too, or an earlier job's put
// approaches could make write_lift_paths refuse a path without a clash.
void clear_job_path_names() {
  put_path_names.count = 0;
  lift_path_names.count = 0;
  put_approaches_written = false;
}

// Cuts the name to the stored length before comparing; otherwise a longer name would not match its
// own entry and would be listed again.
int find_job_path(const sJob_Path_Names* list, const char* name) {
  if (name == nullptr) return -1;
  char cut[JOB_PATH_NAME_SIZE];
  str_set(cut, name, JOB_PATH_NAME_SIZE);
  for (int i = 0; i < list->count; i++)
    if (strings_compare(list->names[i], cut)) return i;
  return -1;
}

int add_put_path(const char* name) {
  if (find_job_path(&put_path_names, name) < 0 && put_path_names.count < JOB_PATH_NAMES)
    trace_pair("ADDING PATH", name);
  return add_name(&put_path_names, name);
}

int add_lift_path(const char* name) {
  if (find_job_path(&lift_path_names, name) < 0) {
    if (lift_path_names.count >= JOB_PATH_NAMES) return -1;
    trace_pair("**** ADDING PATH ==", name);
    add_name(&lift_path_names, name);
  }
  return find_job_path(&lift_path_names, name);
}

// ------------------------------------------------------------ motion lines

int job_software_version(int robot) {
  // A robot without the field counts as version 0.
  if (robot < 0 || robot >= MAX_ROBOTS) return -1;
  const char* v = get_item_field_value(&robot_items[robot], "Robot_Jobs_Software_Version:", 0);
  const int version = v ? atol_text(v) : 0;
  return version >= 0 && version <= 2 ? version : -1;
}

// Packs two settings into one byte variable: the level, capped at 8, plus 16 for a movement other
// than 0. Precision 10 with movement 1 gives 8 + 16 = 24. Negative levels are refused earlier, in
// write_position_motion.
int write_position_precision(FILE* job, FILE*, int, int n, sPath_Step step) {
  int precision = step.values[PATH_COL_PRECISION];
  if (precision > 8) precision = 8;
  if (step.values[PATH_COL_MOVEMENT] != 0) precision += 16;
  job_line(job, "SET B%03d %d", n, precision);
  return 0;
}

// The base speed is read when the job runs, from D[I011] or D[I010] by movement, and the speed
// column is a percentage of it: 30 gives a factor of 0.3. R000 is scratch, and movement gets its
// own R variable instead of being packed into B.
int write_position_motion_v0(FILE* job, FILE*, int, int n, sPath_Step step) {
  const int* v = step.values;
  job_line(job, v[PATH_COL_MOVEMENT] != 0 ? "SET R000 D[I011]" : "SET R000 D[I010]");
  job_line(job, "MUL R000 %f", v[PATH_COL_SPEED] * 0.01);
  job_line(job, "SET D%03d R000", n);
  // The precision is a positioning level; beyond the highest level it is
  // the highest, as in the other forms.
  job_line(job, "SET B%03d %d", n, v[PATH_COL_PRECISION] > 8 ? 8 : v[PATH_COL_PRECISION]);
  job_line(job, "SET R%03d %d", n, v[PATH_COL_MOVEMENT]);
  return 0;
}

int write_position_motion_v1(FILE* job, FILE* side, int robot, int n, sPath_Step step) {
  write_position_precision(job, side, robot, n, step);
  job_line(job, "SET D%03d %d", n, step.values[PATH_COL_SPEED]);
  return 0;
}

// The variables change roles here: R takes the speed and D the tool, where version 1 keeps the
// speed in D. The version must therefore match the jobs on the robot that read them.
int write_position_motion_v2(FILE* job, FILE* side, int robot, int n, sPath_Step step) {
  write_position_precision(job, side, robot, n, step);
  job_line(job, "SET R%03d %d", n, step.values[PATH_COL_SPEED]);
  job_line(job, "SET D%03d %d", n, step.tool);
  return 0;
}

int write_position_motion(FILE* job, FILE* side, int robot, int n, sPath_Step step) {
  const int version = job_software_version(robot);
  if (version < 0) {
    pall_info_int("Robot_Jobs_Software_Version ?", robot);
    return -1;
  }
  if (step.values[PATH_COL_PRECISION] < 0) {
    pall_info_int("Precision ?", n);
    return -1;
  }
  // A speed of 0 stands for 30, in this copy of the step alone.
  if (step.values[PATH_COL_SPEED] == 0) step.values[PATH_COL_SPEED] = 30;
  if (version == 0) return write_position_motion_v0(job, side, robot, n, step);
  if (version == 1) return write_position_motion_v1(job, side, robot, n, step);
  return write_position_motion_v2(job, side, robot, n, step);
}

// Keeps the index of the first row labelled "0" and counts further ones. Five rows with the anchor
// at index 3 give before = 3 and after = 5 - 3 - 1 = 1. On false both outputs are left untouched.
bool path_side_counts(sUser* path, int* before, int* after) {
  s1P* table = item_slot(path, PATH_FIELD_PATH);
  const int rows = rows_in(table);
  int anchor = -1, anchors = 0;
  for (int r = 0; r < rows; r++) {
    const sBLine* row = row_of(&table->blines, r);
    if (row != nullptr && strings_compare(bline_cell(row, PATH_COL_LABEL), "0") && anchors++ == 0)
      anchor = r;
  }
  if (anchors != 1) return false;
  *before = anchor;
  *after = rows - anchor - 1;
  return true;
}

// ------------------------------------------------------------ put paths

int write_job_put_path_select(int, FILE* job, const char* name, bool locals) {
  // Listing the name gives it a number and makes write_job_put_paths write its section, so places
  // must be written before the put paths.
  add_put_path(name);
  const int i = find_job_path(&put_path_names, name);
  if (i < 0) return 1;
  if (locals)
    job_line(job, "SET LI%03d %d", JOB_I_PUT_PATH, i);
  else
    job_line(job, "SET I[I%03d] %d", JOB_I_PUT_PATH, i);
  job_line(job, "JUMP *PLACES");
  return 0;
}

// Each row becomes a jump to its target's section, tried from top to bottom in the job, so the
// first one that holds wins. The last row jumps whatever its condition says, which gives the path
// a way out when no other row holds.
int write_job_path_conditions(int line, FILE* job, sUser* path) {
  trace_pair("C PATH", path->Name);
  s1P* table = item_slot(path, PATH_FIELD_IFS);
  const int rows = rows_in(table);
  for (int r = 0; r < rows; r++) {
    const sBLine* row = row_of(&table->blines, r);
    char var[TEXT_SIZE], condition[TEXT_SIZE], value[TEXT_SIZE], target[TEXT_SIZE];
    str_set(var, bline_cell(row, IFS_COL_VAR), TEXT_SIZE);
    str_set(condition, bline_cell(row, IFS_COL_CONDITION), TEXT_SIZE);
    str_set(value, bline_cell(row, IFS_COL_VALUE), TEXT_SIZE);
    str_set(target, bline_cell(row, IFS_COL_INSTEAD), TEXT_SIZE);
    rtrail(var);
    rtrail(condition);
    rtrail(value);
    if (strings_compare(condition, "==")) str_set(condition, "=", TEXT_SIZE);
    // The target is listed before its condition is looked at, so even a line row that does not
    // hold needs an existing path. A new name lands at the end of the list, where the loop in
    // write_job_put_paths still reaches it.
    add_put_path(target);
    const int j = find_job_path(&put_path_names, target);
    if (j < 0) return 1;
    if (r == rows - 1) {
      job_line(job, "JUMP *PATH%02d", j);
      continue;
    }
    trace_pair("Var", var);
    trace_pair("cnd", condition);
    trace_pair("valu", value);
    const int number = atol_text(value);
    if (!strcasecmp(var, "obstruction")) {
      job_line(job, "CALL JOB:IS_OBS_");
      job_line(job, "JUMP *PATH%02d IF B000 %s %d", j, condition, number);
    } else if (!strcasecmp(var, "level")) {
      // The table counts levels and steps from 1, the job from 0: level > 3 becomes D[I006] > 2.
      job_line(job, "JUMP *PATH%02d IF D[I006] %s %d", j, condition, number - 1);
    } else if (!strcasecmp(var, "step")) {
      if (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '.') {
        job_line(job, "JUMP *PATH%02d IF D[I007] %s %d", j, condition, number - 1);
      } else if (!strcasecmp(value, "first")) {
        job_line(job, "JUMP *PATH%02d IF D[I007] %s %d", j, condition, 0);
      } else if (!strcasecmp(value, "last")) {
        // The last step is the count in D[I003] less one, worked out in D000 when the job runs: 12
        // steps give index 11.
        job_line(job, "SET D000 D[I003]");
        job_line(job, "DEC D000");
        job_line(job, "JUMP *PATH%02d IF D[I007] %s D000", j, condition);
      } else {
        pall_info_fault("STEP ?", value);
        return -1;
      }
    } else if (!strcasecmp(var, "line")) {
      // The line is known during generation, so the comparison is settled here and the job gets a
      // plain jump or nothing. Line index 1 with the row "= 2" compares 1 with 1 and holds.
      const bool holds = line_condition_holds(condition, line, number - 1);
      tracef("%s =%d", "Rezult", holds ? 1 : 0);
      if (holds) job_line(job, "JUMP *PATH%02d", j);
    }
  }
  return 0;
}

int write_job_path_positions(int line, FILE* job, sUser* path) {
  sPath_Steps steps = make_path_steps(path, line);
  if (steps.fail_count != 0) {
    pall_info_fault("PATH ?", path->Name);
    return steps.fail_count;
  }
  if (!path_fits(path)) return -1;
  const int n = steps.before_count, m = steps.after_count;
  job_line(job, "'-- Approachs ---");
  job_line(job, "SET I%03d  %ld", JOB_I_PUT_APPROACHES, static_cast<long>(n));
  // The approach farthest from the anchor gets the lowest number: with n = 3, k = 2 takes step -1
  // and k = 0 takes step -3.
  for (int k = n - 1; k >= 0; k--) {
    const int r = write_put_position(line, job, JOB_P_PUT_FIRST + k, *path_step_at(&steps, k - n));
    if (r != 0) return r;
  }
  if (n > 0) put_approaches_written = true;
  job_line(job, "'-- Final Place  ---");
  // Only motion parameters are written: the place itself changes from step to step and is set by
  // write_job_step.
  const int r = write_position_motion(job, nullptr, line_robot_index(line), JOB_P_PUT_FINAL,
                                      *path_step_at(&steps, 0));
  if (r != 0) return r;
  job_line(job, "'-- Departs  ---");
  job_line(job, "SET I%03d  %ld", JOB_I_PUT_DEPARTS, static_cast<long>(m));
  for (int k = 0; k < m; k++) {
    const int d = write_put_position(line, job, JOB_P_PUT_DEPART + k, *path_step_at(&steps, k + 1));
    if (d != 0) return d;
  }
  job_line(job, "JUMP *LPATHS");
  return 0;
}

int write_job_put_paths(int line, FILE* job) {
  const bool locals = pall_app_option("Pall_App_Jobs_Use_Locals:");
  job_line(job, "*PLACES");
  // Positions loaded earlier are kept when the path index is unchanged and the skip variable is
  // above 0; the job then goes straight to the lift paths. Otherwise it reaches *PLIST, by the
  // jump or by falling through.
  if (pall_app_option("Pall_App_Jobs_Optimise_Paths:")) {
    if (locals)
      job_line(job, "JUMP *PLIST IF LI%03d<>LI%03d", JOB_I_PUT_PATH, JOB_I_LAST_PUT_PATH);
    else
      job_line(job, "JUMP *PLIST IF I[I%03d]<>I[I%03d]", JOB_I_PUT_PATH, JOB_I_LAST_PUT_PATH);
    job_line(job, "JUMP *LPATHS IF D[I%03d]>0", JOB_D_SKIP_INFO);
  }
  job_line(job, "*PLIST");
  // Taken before conditions add names: the dispatcher covers the paths that places select, and
  // later ones are reached through the jumps of their conditions.
  const int listed = put_path_names.count;
  for (int i = 0; i < listed; i++) {
    if (locals)
      job_line(job, "JUMP *PATH%02d IF LI%03d=%d", i, JOB_I_PUT_PATH, i);
    else
      job_line(job, "JUMP *PATH%02d IF I[I%03d]=%d", i, JOB_I_PUT_PATH, i);
  }
  // Paths that conditions add on the way get their sections in the same pass.
  for (int i = 0; i < put_path_names.count; i++) {
    const char* name = put_path_names.names[i];
    sUser* path = get_item_by_name(GRP_PATHS, name);
    pall_info_text("PUT PATH", name);
    if (path == nullptr) {
      pall_info_fault("BAD PATH", name);
      return 1;
    }
    const sPath_Steps steps = make_path_steps(path, line);
    if (steps.fail_count != 0) {
      pall_info_fault("FAIL PATH ??", path->Name);
      return steps.fail_count;
    }
    job_line(job, "*PATH%02d", i);
    int r = 0;
    // A filled "Ifs:" table comes first, so a path that has both tables gets no positions written.
    if (rows_in(item_slot(path, PATH_FIELD_IFS)) > 0)
      r = write_job_path_conditions(line, job, path);
    else if (rows_in(item_slot(path, PATH_FIELD_PATH)) > 0)
      r = write_job_path_positions(line, job, path);
    else
      job_line(job, "JUMP *LPATHS");  // a path without rows must not run into the next
    if (r != 0) return r;
  }
  return 0;
}

// ------------------------------------------------------------ lift paths

int write_lift_paths(line_geometry*, int line, FILE* job, FILE* side) {
  const bool locals = pall_app_option("Pall_App_Jobs_Use_Locals:");
  const int robot = get_line_robot(line);
  job_line(job, "*LPATHS");
  if (pall_app_option("Pall_App_Jobs_Optimise_Paths:")) {
    if (locals)
      job_line(job, "JUMP *LLIST IF LI%03d<>LI%03d", JOB_I_LAST_LIFT_PATH, JOB_I_LIFT_PATH);
    else
      job_line(job, "JUMP *LLIST IF I[I%03d]<>I[I%03d]", JOB_I_LAST_LIFT_PATH, JOB_I_LIFT_PATH);
    // The sub line counts as well as the path, because it changes the reference from which the
    // lift positions were copied.
    job_line(job, "JUMP *LLIST IF I%03d<>I[I%03d]", JOB_I_START_SUB_LINE, JOB_I_SUB_LINE);
    job_line(job, "RET IF D[I%03d]>0", JOB_D_SKIP_INFO);
  }
  job_line(job, "*LLIST");
  const int count = lift_path_names.count;
  // Index 0 gets no jump: a value that matches nothing falls through to *LPATH00, the first block
  // after the list, so the path listed first is the default.
  for (int k = 1; k < count; k++) {
    if (locals)
      job_line(job, "JUMP *LPATH%02d IF LI%03d=%d", k, JOB_I_LIFT_PATH, k);
    else
      job_line(job, "JUMP *LPATH%02d IF I[I%03d]=%d", k, JOB_I_LIFT_PATH, k);
  }
  for (int k = 0; k < count; k++) {
    const char* name = lift_path_names.names[k];
    sUser* path = get_item_by_name(GRP_PATHS, name);
    if (path == nullptr) {
      pall_info_fault("NO PATH ?", name);
      return -5;
    }
    tracef("%s %s", "YYYYY OK  PATH", name);
    sPath_Steps steps = make_path_steps(path, line);
    if (steps.fail_count != 0) {
      pall_info_fault("PATH ?", name);
      return steps.fail_count;
    }
    if (!path_fits(path)) return -1;
    const int a = steps.before_count, d = steps.after_count;
    // The flag is set while the put paths are written, so this test works only when they come
    // first.
    if (d >= JOB_MAX_PATH_STEPS && put_approaches_written) {
      // Its fifth depart and the put paths' first approach are both P030.
      pall_info_fault("P030 ?", name);
      return -1;
    }
    job_line(job, "*LPATH%02d", k);
    job_line(job, "SET I%03d  %ld", JOB_I_LIFT_APPROACHES, static_cast<long>(a));
    job_line(job, "'-- Approachs Lift ---");
    for (int j = 0; j < a; j++) {
      // With a = 3, j = 0 writes step -1 to JOB_P_LIFT_FIRST + 2 and j = 2 writes step -3 to
      // JOB_P_LIFT_FIRST, the same order as for put approaches.
      const int r = write_lift_position(job, side, robot, JOB_P_LIFT_FIRST - 1 + a - j,
                                        *path_step_at(&steps, -(j + 1)));
      if (r != 0) return r;
    }
    job_line(job, "'-- Final  Lift  ---");
    int r = write_position_motion(job, side, robot, JOB_P_LIFT_FINAL, *path_step_at(&steps, 0));
    if (r != 0) return r;
    job_line(job, "'-- Departs Lift  ---");
    job_line(job, "SET I%03d  %ld", JOB_I_LIFT_DEPARTS, static_cast<long>(d));
    for (int j = 0; j < d; j++) {
      r = write_lift_position(job, side, robot, JOB_P_LIFT_DEPART + j, *path_step_at(&steps, j + 1));
      if (r != 0) return r;
    }
    // Ends the block; without it the job would run into the next path's block and overwrite the
    // positions just loaded.
    job_line(job, "RET");
  }
  return 0;
}
