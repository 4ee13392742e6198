/*
 * Sends the geometry for picking up and setting down a pallet base to the line's robot and writes
 * matching lines into the job. The entry point picks a cycle item by the pattern's base, and the
 * cycle is then written for the source conveyor first and the destination second. For each
 * conveyor the approach heights come first, then the user frame, then the location in that frame.
 * A failure is logged and ends the sequence with -1, leaving earlier writes in place. When
 * programmed frames are in use, only the approach heights are written.
 */
#include "app/palletising/base_cycle.h"

#include <cstdlib>

#include "app/cell/path_steps.h"
#include "app/palletising/line_frames.h"
#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"

namespace {

// A missing item or field reads as empty text, so callers can test the first character without a
// null check.
const char* field(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

// The point distance of the frame writes: the first robot's
// "mm_frame_calculation:" when above 0, else 50 mm.
double frame_distance() {
  double d = 0;
  if (const char* v = get_item_field_value(&robot_items[0], "mm_frame_calculation:", 0))
    d = std::atof(v);
  return d > 0 ? d : BASE_FRAME_DISTANCE_MM;
}

// A failure of the base cycle: which conveyor, then what failed.
int base_failure(const char* side, int message) {
  // The result is always -1, so a caller can log and return in one statement.
  pall_info(side);
  pall_info_msg(PALL_INFO_TEXT, message);
  return -1;
}

// The result of one robot write; writes are left out while the generation
// may not reach the robot.
int base_write_frame(const char* side, int robot, int frame, const sMatrix& m) {
  // Writes that are switched off count as success, so the job lines that follow are still
  // produced.
  if (!job_writes_to_robot) return 0;
  if (robot_write_user_frame(&robot_driver_table, robot, frame, m,
                             static_cast<float>(frame_distance())) != 0)
    return base_failure(side, PALL_MSG_FAILURE);
  pall_info_msg(PALL_INFO_TEXT, PALL_MSG_OK);
  return 0;
}

// The location is given relative to the user frame passed here; the callers write that frame
// first.
int base_write_location(const char* side, int robot, int n, const sMatrix& m, int frame) {
  if (!job_writes_to_robot) return 0;
  if (robot_write_location(&robot_driver_table, robot, n, m, frame) != 0)
    return base_failure(side, PALL_MSG_FAILURE);
  pall_info_msg(PALL_INFO_TEXT, PALL_MSG_OK);
  return 0;
}

// Frame and location of one conveyor of the cycle: both must be valid.
sUser* conveyor_geometry(sUser* cycle, const char* side, sMatrix* F, sMatrix* P, int* result) {
  // The verdict is in *result, not in the returned item: a conveyor can be found and still have an
  // invalid frame or location. The frame is checked first, so one failure is reported even when
  // both are invalid.
  sUser* frame_item = nullptr;
  sUser* conveyor = get_path_frame_location(cycle, side, &frame_item, F, P);
  *result = 0;
  if (!F->valid) *result = base_failure(side, PALL_MSG_GET_FRAME_FAIL);
  else if (!P->valid) *result = base_failure(side, PALL_MSG_GET_LOCATION_FAIL);
  return conveyor;
}

// The heights of a location's approach path, when it names one. A path
// that cannot give them (missing, faulty, not three steps before its anchor
// and one after) would leave the robot the heights of an earlier job for
// this base: the cycle fails.
int base_approach_heights(const char* side, int line, int robot, sUser* location, int first, FILE* job) {
  const char* path = field(location, "Path:");
  // A location without a path is a success and writes no heights; the test order keeps the writer
  // from being called with no path.
  if (path[0] == 0 || write_path_z_variables(line, robot, location, first, job) == 0) return 0;
  pall_info(side);
  pall_info_fault("PATH ?", path);
  return -1;
}

}  // namespace

// Slots 0, 1 and 2 give frames 2, 6 and 10. The result is even, so it never meets the source frame
// 23.
int line_user_frame(int slot) { return 4 * slot + 2; }

sUser* get_path_frame_location(sUser* item, const char* path, sUser** frame_item, sMatrix* F,
                               sMatrix* P) {
  // Marked invalid before the look-up, so an early return cannot leave the caller with
  // usable-looking matrices. *frame_item is not touched in that case, so the caller must set it
  // beforehand.
  F->valid = 0;
  P->valid = 0;
  sUser* target = get_obj_reference(item, path, 0);
  if (target == nullptr) {
    trace_pair("FAIL Get Line ", path);
    return nullptr;
  }
  if (frame_item) *frame_item = get_obj_reference(target, "Frame:", 0);
  get_obj_matrix(F, target, "Frame:,Frame:", 0);
  get_obj_matrix(P, target, "Loc:,Location:", 0);
  return target;
}

int write_sete_position(int n, sMatrix m, FILE* job) {
  // The angles are read from the world column, which this call fills. The matrix is passed by
  // value, so the caller's own is unchanged.
  if (m.valid) matrix_calculate_and_fill_Rotations(&m);
  // Elements 1 to 3 are the position and 4 to 6 the angles: an X of 12.5 mm at P018 becomes "SETE
  // P018 (1) 12500".
  for (int e = 0; e < 3; e++)
    job_line(job, "SETE P%03d (%d) %ld", n, e + 1, job_micrometres(m.elements[e][3]));
  for (int e = 0; e < 3; e++)
    job_line(job, "SETE P%03d (%d) %ld", n, e + 4, job_angle_units(m.elements[e][MATRIX_WORLD_COLUMN]));
  return 0;
}

int write_height_sensor_offset(int, sUser* line_item, FILE* job) {
  double z = 0;
  if (line_item != nullptr && field(line_item, "Hight_Sensor:")[0] != 0) {
    sMatrix sensor;
    get_tool_from_path(&sensor, line_item, "Hight_Sensor:", 0);
    if (sensor.valid) {
      z = sensor.elements[2][3];
      tracef("%s =%6.3f", "Hight Z", z);
    }
  }
  // The line is written even without a usable sensor, as 0, so the job always sets this variable.
  // A sensor Z of 350.5 mm gives -350500.
  job_line(job, "SET D[I%03d] %ld", JOB_D_SENSOR, -job_micrometres(z));
  return 0;
}

int write_wood_cycle_locations(int line, sUser*, sUser*, sUser* cycle, FILE* job) {
  const int vars = vars_per_line();
  const int robot = get_line_robot(line);
  // A line with no slot on its robot is treated as slot 0.
  const int slot = line_robot_slot[line] < 0 ? 0 : line_robot_slot[line];
  const int destination_frame = line_user_frame(slot);
  const bool programmed = programmed_frames_in_use();
  trace_label("SET WOO CYCLE  ");
  trace_number("WD SRC Frame", BASE_SOURCE_FRAME);
  trace_number("WD SRC LOc", BASE_SOURCE_POSITION);
  trace_number("!!! OFF rob", slot);

  // The location item is needed even with programmed frames, because it names the approach path.
  sUser* source_location = get_obj_reference(cycle, "ConvSrc:,Loc:", 0);
  if (source_location == nullptr) return base_failure("ConvSrc:", PALL_MSG_GET_LOCATION_FAIL);
  if (base_approach_heights("ConvSrc:", line, robot, source_location, BASE_SOURCE_PATH_R, job) != 0) return -1;
  // Programmed frames leave the source frame and position on the robot as they are, and no SETE
  // lines are written for them.
  if (!programmed) {
    sMatrix F, P;
    int r;
    conveyor_geometry(cycle, "ConvSrc:", &F, &P, &r);
    if (r != 0) return r;
    if (base_write_frame("ConvSrc:", robot, BASE_SOURCE_FRAME, F) != 0) return -1;
    if (base_write_location("ConvSrc:", robot, BASE_SOURCE_POSITION, P, BASE_SOURCE_FRAME) != 0)
      return -1;
    write_sete_position(BASE_SOURCE_POSITION, P, job);
    // P018 is the same number for every line, while this second copy depends on the slot. If vars
    // is 50, slot 1 has its source at P090, its zero location at P091 and its destination at P093.
    const int own = vars * slot + BASE_SOURCE_LINE_POSITION;
    if (base_write_location("ConvSrc:", robot, own, P, BASE_SOURCE_FRAME) != 0) return -1;
    write_sete_position(own, P, job);
  }

  trace_number("Offset in this rob", slot);
  trace_number("WD DST Frame", destination_frame);
  trace_number("WD DST LOc", vars * slot + BASE_DESTINATION_POSITION);
  sUser* destination_location = get_obj_reference(cycle, "ConvDst:,Loc:", 0);
  if (destination_location == nullptr) return base_failure("ConvDst:", PALL_MSG_GET_LOCATION_FAIL);
  if (base_approach_heights("ConvDst:", line, robot, destination_location, BASE_DESTINATION_PATH_R, job) != 0)
    return -1;
  // The destination heights are already written here; only the frame and locations are left out.
  if (programmed) return 0;

  sMatrix F, P;
  int r;
  sUser* destination = conveyor_geometry(cycle, "ConvDst:", &F, &P, &r);
  if (r != 0) return r;
  // The frame goes first because the location below refers to it, and the SETE lines follow only
  // when both writes succeed.
  if (base_write_frame("ConvDst:", robot, destination_frame, F) != 0) return -1;
  const int own = vars * slot + BASE_DESTINATION_POSITION;
  if (base_write_location("ConvDst:", robot, own, P, destination_frame) != 0) return -1;
  write_sete_position(own, P, job);

  // The zero location is optional: without this field the cycle ends successfully and its position
  // number is not written.
  if (destination != nullptr && field(destination, "Zero_Location:")[0] != 0) {
    sMatrix Z;
    get_obj_matrix(&Z, destination, "Zero_Location:,Location:", 1);
    pall_info_text_msg("ConvDst:", Z.valid ? PALL_MSG_GET_LOCATION_OK : PALL_MSG_GET_LOCATION_FAIL);
    pall_info_loc("", Z);
    // The angles are filled before the trace so that it shows them; an invalid location is traced
    // too, before the cycle fails.
    if (Z.valid) matrix_calculate_and_fill_Rotations(&Z);
    tracef("%s %6.2f,%6.2f,%6.2f %6.2f,%6.2f,%6.2f", "ZERO Hi LOCATION", Z.elements[0][3],
           Z.elements[1][3], Z.elements[2][3], Z.elements[0][MATRIX_WORLD_COLUMN],
           Z.elements[1][MATRIX_WORLD_COLUMN], Z.elements[2][MATRIX_WORLD_COLUMN]);
    // The robot job places every base from this location: an invalid one
    // or one that did not reach the robot fails the cycle.
    if (!Z.valid) return -1;
    if (base_write_location("ConvDst:", robot, vars * slot + BASE_ZERO_POSITION, Z,
                            destination_frame) != 0)
      return -1;
  }
  return 0;
}

int write_wood_cycle(int line, sUser* pattern, sUser* line_item, FILE* job) {
  if (pattern == nullptr) return -1;
  // The base must exist even for a line that uses its ordinary cycle, where the base plays no part
  // in the choice.
  sUser* base = get_item_by_name(GRP_PALL_BASE, field(pattern, "Base:"));
  if (base == nullptr) return -1;
  // A count other than 0 switches to the numbered list, and the ordinary cycle is then not used,
  // not even when no entry names the base.
  const int extra = atol_text(field(line_item, "Num_Extra_Wood:"));
  if (extra != 0) {
    for (int i = 1; i <= extra; i++) {
      char key[64];
      format_text(key, sizeof key, "Extra_Wood_Base[%d]:", i);
      // The first entry naming the base decides: if Extra_Wood_Base[2]: is the first match, the
      // cycle is taken from Extra_Wood_Cycle[2]:.
      if (!strings_compare(base->Name, field(line_item, key))) continue;
      format_text(key, sizeof key, "Extra_Wood_Cycle[%d]:", i);
      sUser* cycle = get_obj_reference(line_item, key, 0);
      // An entry that names the base but has no cycle means nothing to write, and counts as
      // success.
      return cycle ? write_wood_cycle_locations(line, pattern, line_item, cycle, job) : 0;
    }
    return 0;
  }
  sUser* cycle = line_item ? get_obj_reference(line_item, "Wood_Cycle:", 0) : nullptr;
  trace_label("!!!! Set Wood");
  if (cycle == nullptr) return 0;
  trace_label("!!!! Set Wood #2");
  return write_wood_cycle_locations(line, pattern, line_item, cycle, job);
}
