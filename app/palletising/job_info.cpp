/*
 * Turns item fields and line variables into the SET lines that load the robot job's variables, one
 * block after another into the same open file. Field texts are read through small helpers that
 * turn missing data into an empty text or 0, then scaled, limited and printed. Two blocks sit
 * between a conditional JUMP and its label, so the robot decides at run time whether to execute
 * them, while the text is written either way. A writer that fails does not stop the section: the
 * later lines still follow and the first failure is returned. Writing the section also resets the
 * line's extra gripper opening in the shared work state.
 */
#include "app/palletising/job_info.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/palletising/base_cycle.h"
#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/names.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

// Never returns null, so callers may test the first character or convert the text directly; a
// missing item or field converts to 0.
const char* field(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

double real_field(sUser* item, const char* key) { return std::atof(field(item, key)); }

// "SET R[Innn] <value %7.5E>".
void indirect_real(FILE* job, int index, double value) {
  char text[40];
  job_line(job, "SET R[I%03d] %s", index, format_job_real(text, value));
}

// Percent to a fraction held within 0.1 and 1.0: 80 gives 0.8, 150 gives 1.0, and a missing field,
// read as 0, gives 0.1, so a speed never becomes zero.
double clamp_speed(double percent) {
  const double v = percent / 100.0;
  if (v <= 0.1) return 0.1;
  if (v >= 1.0) return 1.0;
  return v;
}

// The first failure of a section's writers; a later success never hides it.
int keep_failure(int so_far, int result) { return so_far != 0 ? so_far : result; }

}  // namespace

char* format_job_real(char* buffer, double value) {
  // The longest finite result, such as -1.00000E+308, takes 13 characters and its terminator,
  // which fits the 16; 400 becomes 4.00000E+02.
  format_text(buffer, 16, "%7.5E", value);
  return buffer;
}

// Adds each named variable's whole value, shifted to its row's bit index: value 1 at index 0 and 1
// at index 3 give 1 + 8 = 9. Because it adds rather than ORs, overlapping values carry into higher
// bits. Without an outputs item the sum is 0, which is not a failure.
int sum_output_bits(int line, sUser* pattern) {
  if (pattern == nullptr) return -1;
  const char* outputs = field(&pall_app_item, "Outputs:");
  sUser* names = outputs[0] ? get_item_by_name(GRP_NAMES, outputs) : nullptr;
  if (names == nullptr) return 0;
  S0buffer* rows = item_table_rows(names, "nm_list:");
  uint32_t sum = 0;
  for (int r = 0; rows != nullptr && r < num_in_buffer(rows); r++) {
    const sBLine* row = static_cast<const sBLine*>(position_in_buffer(rows, r));
    const char* name = bline_cell(row, NAME_COL_NAME);
    if (atol_text(bline_cell(row, NAME_COL_BITS)) == 0 || name[0] == 0) continue;
    double value = 0;
    if (get_variable(name, line, &value) != 0) continue;
    // The mask keeps the shift within 0 to 31, as a 32-bit shift by more is undefined; index 33
    // acts as 1.
    const int shift = atol_text(bline_cell(row, NAME_COL_BIT_INDEX)) & 31;
    // Going through a signed 64-bit integer lets a negative value wrap to its 32-bit pattern;
    // converting a negative double straight to unsigned is undefined.
    sum += static_cast<uint32_t>(static_cast<int64_t>(std::trunc(value))) << shift;
  }
  const int result = static_cast<int>(sum);
  trace_text("%%%%%%%%%%%%%%%%%%%%");
  tracef("%s =%d", "Vsum ", result);
  trace_text("%%%%%%%%%%%%%%%%%%%%");
  return result;
}

int write_job_outputs_byte(int line, sUser* pattern, FILE* job) {
  const int sum = sum_output_bits(line, pattern);
  if (sum < 0) return sum;
  // Only the low eight bits reach the byte variable: a sum of 300 is written as 44.
  job_line(job, "SET B[I%03d] %d", 9, sum & 255);
  return 0;
}

int write_job_speeds_info(int robot, FILE* job) {
  // A robot number out of range leaves no item, so both limits read 0 and rise to their minimums,
  // 300 and 5.
  sUser* item = robot >= 0 && robot < MAX_ROBOTS ? &robot_items[robot] : nullptr;
  if (!pall_app_option("Jobs_No_Comments:")) job_line(job, "'--Speeds Info ---");
  double linear = real_field(item, "rob_Max_Linear_Speed:");
  if (linear < 300) linear = 300;
  if (linear > 2400) linear = 2400;
  double joint = real_field(item, "rob_Max_Joint_Speed:");
  if (joint < 5) joint = 5;
  if (joint > 100) joint = 100;
  job_line(job, "SET R%03d %8.3f", 7, linear * 10);
  job_line(job, "SET R%03d %8.3f", 8, joint * 100);
  job_line(job, "SET R%03d %8.3f", 11, real_field(&pall_app_item, "Speed_Per_Line:") / 100.0);
  return 0;
}

int write_job_info_section(int line, sUser* line_item, sUser* pattern, FILE* job) {
  const int robot = get_line_robot(line);
  int result = 0;
  if (!pall_app_option("Jobs_No_Comments:")) {
    job_line(job, "'-------------------");
    job_line(job, "'---- Info        ");
    job_line(job, "'-------------------");
  }
  indirect_real(job, 0, real_field(pattern, "Box_Side_X:") * 1000);
  indirect_real(job, 1, real_field(pattern, "Box_Side_Y:") * 1000);
  double height = 0;
  get_variable("Product_Side_Z", line, &height);
  indirect_real(job, 2, height * 1000);
  if (sUser* base = get_item_by_name(GRP_PALL_BASE, field(pattern, "Base:"))) {
    const int type = atol_text(field(base, "Pallet_Type_ID:"));
    // With no base or type 0 no line is written, so this section leaves that variable as it was.
    if (type != 0) job_line(job, "SET B[I%03d] %d", 19, type & 255);
  }
  result = keep_failure(result, write_height_sensor_offset(line, line_item, job));
  job_line(job, "JUMP *SKIP_WD IF D[I%03d]>0", JOB_D_SKIP_BASE);
  result = keep_failure(result, write_wood_cycle(line, pattern, line_item, job));
  job_line(job, "*SKIP_WD");
  job_line(job, "JUMP *SKIP_FI IF D[I%03d]>0", JOB_D_SKIP_INFO);
  job_line(job, "'--Code  Info ---");
  const int id = pattern ? pattern->Obj_ID : 0;
  if (id > JOB_I_VARIABLE_MAX || id < -JOB_I_VARIABLE_MAX - 1) {
    // Cut to 16 bits it would name another pattern to the robot.
    pall_info_int("Obj_ID ?", id);
    result = keep_failure(result, -1);
  } else {
    job_line(job, "SET I[I%03d] %d", JOB_I_PATTERN_ID, id);
  }
  result = keep_failure(result, write_job_outputs_byte(line, pattern, job));
  write_job_speeds_info(robot, job);

  double general = 0.8, oil = 0.5, empty = 1.0;
  sUser* speeds = get_item_by_name(GRP_PALL_SPEEDS, field(robot >= 0 && robot < MAX_ROBOTS
                                                               ? &robot_items[robot]
                                                               : nullptr,
                                                           "Speeds_etc:"));
  // A speeds name in the pattern replaces the robot's choice even when no such item exists; the
  // defaults above then apply, not the robot's speeds.
  if (field(pattern, "Speeds:")[0] != 0)
    speeds = get_item_by_name(GRP_PALL_SPEEDS, field(pattern, "Speeds:"));
  if (speeds != nullptr) {
    // Once an item is found the defaults are gone: a field missing from it gives 0.1.
    general = clamp_speed(real_field(speeds, "Gen_Speed:"));
    oil = clamp_speed(real_field(speeds, "Oil_Speed:"));
    empty = clamp_speed(real_field(speeds, "Empty_Speed:"));
  }
  tracef("%s =%6.8f", "gen SPEED", general);
  tracef("%s =%6.8f", "OIL SPEED", oil);
  tracef("%s =%6.8f", "empty SPEED", empty);
  indirect_real(job, 10, 0.5);
  indirect_real(job, 9, 0.0);
  indirect_real(job, 13, general);
  indirect_real(job, 12, oil);
  indirect_real(job, 14, empty);
  // The call comes after the speed values so that they are already set when that job runs.
  job_line(job, "CALL JOB:CSPEED");
  if (pall_app_option("Jobs_Extra_Comments:")) job_comment(job, "Midot - X,Y,Z");
  indirect_real(job, 3, real_field(pattern, "Pall_Box_Weight:"));
  indirect_real(job, 4, real_field(pattern, "Bottles:"));
  indirect_real(job, 5, real_field(pattern, "Pall_Bottle_Size:"));
  // A squeeze of 5 percent gives the factor 0.95; a missing field gives 1.
  indirect_real(job, 7, 1 - real_field(pattern, "Squeeze:") / 100.0);
  job_line(job, "SET R[I%03d] 0", 8);
  if (pall_work != nullptr && line >= 0 && line < MAX_PALL_LINES)
    pall_work->lines[line].extra_gripper_opening = 0.0;
  job_line(job, "*SKIP_FI");
  return result;
}
