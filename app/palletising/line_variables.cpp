/*
 * Turns a line index into the robot variable numbers, user frames and job file names that belong
 * to it, and reports how path checks and robot writes went. The numbers derive from the line's
 * slot, read through line_slot_of, and a missing slot travels up through the number functions as
 * -1, which callers must test before use. The two reporting functions write to the info window
 * and, on failure only, keep a reason text for the initialisation.
 */
#include "app/palletising/line_variables.h"

#include <cstdlib>

#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/trace_format.h"
#include "app/store/object_paths.h"
#include "shared/folders.h"
#include "shared/text_utils.h"

namespace {

const char* app_value(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v ? v : "";
}

}  // namespace

// A missing or unreadable setting reads as 0 and so gives 20; "12" gives 20 too, and "30" gives
// 30.
int vars_per_line() {
  const int v = atoi(app_value("Robot_Vars_Per_Line:"));
  return v < LINE_VARS_MIN ? LINE_VARS_MIN : v;
}

int line_slot_of(int line) {
  if (line < 0 || line >= pall_line_count()) return -1;
  // Called for its effect on line_robot_slot, so it must stay ahead of the read below.
  get_line_robot(line);
  return line_robot_slot[line];
}

int line_var_base(int line) {
  const int s = line_slot_of(line);
  return s < 0 ? -1 : vars_per_line() * s;
}

// With V = 20, slot 2 and offset 42 the number is 82. The base is tested before adding, because -1
// + 42 would pass for a real number in another line's block.
int line_var_number(int line, int offset) {
  const int base = line_var_base(line);
  return base < 0 ? -1 : base + offset;
}

// Slot 1 owns frames 5 to 8 for k from 1 to 4, and slot 2 begins at 9.
int line_user_frame(int line, int k) {
  const int s = line_slot_of(line);
  return s < 0 ? -1 : 4 * s + k;
}

int line_frames_rows() {
  s1P* frames = item_slot(&pall_app_item, PALL_APP_FIELD_FRAMES);
  return frames ? table_row_count(frames) : 0;
}

// With 3 rows, slot 2 owns frames 7, 8 and 9. Adding a row to the table therefore renumbers the
// frames of each slot above 0.
int line_programmed_frame(int line, int row) {
  const int s = line_slot_of(line);
  return s < 0 ? -1 : s * line_frames_rows() + row + 1;
}

// Zero and location lie side by side, 4 apart per row: base + 42 and 43, then 46 and 47. With V =
// 20, rows 0 to 4 stay within the line's own numbers; row 5 would give base + 63, which is the
// next slot's row 0.
int line_programmed_location(int line, int row) { return line_var_number(line, 4 * row + 43); }

int line_programmed_zero(int line, int row) { return line_var_number(line, 4 * row + 42); }

int line_frame_mode() {
  const bool programmed = atoi(app_value("Robot_Frames_Usage:")) != 0 && line_frames_rows() > 0;
  return programmed ? FRAMES_PROGRAMMED : FRAMES_DEFAULT;
}

bool line_jobs_to_file() { return is_switch_on(app_value("To_File:")); }

bool line_init_ends_alarms() { return is_switch_on(app_value("Init_Ends_Line_Alarms:")); }

const char* line_paper_cycle(int line) {
  sUser* item = get_pall_line(line);
  const char* v = item ? get_item_field_value(item, "Paper_Cycle:", 0) : nullptr;
  return v ? v : "";
}

double line_frame_distance_mm() {
  if (num_robot_items < 1) return 50;
  const char* v = get_item_field_value(&robot_items[0], "mm_frame_calculation:", 0);
  const double mm = v ? atof(v) : 0;
  return mm > 0 ? mm : 50;
}

int check_line_path(sUser* item, const char* path, bool frame, sMatrix* out) {
  get_obj_matrix(out, item, path, 1);
  const bool valid = out->valid != 0;
  const int code = frame ? (valid ? PALL_MSG_GET_FRAME_OK : PALL_MSG_GET_FRAME_FAIL)
                         : (valid ? PALL_MSG_GET_LOCATION_OK : PALL_MSG_GET_LOCATION_FAIL);
  pall_info_text_msg(path, code);
  // The matrix is shown, and left in out, even when it is not valid; only the return value tells
  // the caller.
  pall_info_loc("", *out);
  if (valid) return 0;
  // The item and the field it could not resolve are the initialisation's
  // reason; the info window has the lines above.
  char text[300];
  format_text(text, sizeof text, "%s:%s %s", frame ? "No Frame" : "No Location", item ? item->Name : "", path);
  keep_pall_info_reason(text);
  return -1;
}

int report_line_write(int result, const char* path) {
  if (result == 0) {
    pall_info_msg(PALL_INFO_TEXT, PALL_MSG_OK);
    return 0;
  }
  pall_info(path);
  pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
  char text[300];
  format_text(text, sizeof text, "Robot Refused:%s", path);
  keep_pall_info_reason(text);
  return -1;
}

// The buffer must hold TEXT_SIZE characters, here and in the two name makers below.
void make_misc_vars_dir(char* buffer) { format_text(buffer, TEXT_SIZE, "%s/Misc_Vars", WORKING_DIRECTORY); }

void make_run_time_info_dir(char* buffer, int line) {
  format_text(buffer, TEXT_SIZE, "%s/Line %d - Run Time Info", WORKING_DIRECTORY, line);
}

void make_line_job_name(char* buffer, int line) {
  int s = line_slot_of(line);
  if (s < 0) s = 0;
  if (atoi(app_value("Download_Programs_Per_Line:")) == 0) {
    format_text(buffer, TEXT_SIZE, "KV%d.JBI", s);
    return;
  }
  format_text(buffer, TEXT_SIZE, "KV%d-%c.JBI", s, line_program_letter(line));
}

char line_program_letter(int line) {
  const char* program = line >= 0 && line < MAX_PALL_LINES ? source_segments[line].program_text : "";
  // get_types leaves the parts in the shared bits table, so bits[1] has to be read before another
  // text is split.
  get_types(program);
  int n = atoi(bits[1]);
  // Only a letter may follow: a number outside A..Z would put another
  // character, even a folder separator, into the file name.
  if (n < 0 || n > 25) n = 0;
  return static_cast<char>('A' + n);
}
