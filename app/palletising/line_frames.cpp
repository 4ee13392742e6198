/*
 * Prepares one palletising line: it sends paper positions and frames to the robot, generates the
 * line's job and then sends the variables that go with it. With write at 0 the paths are still
 * resolved and the job generator still runs, but the direct robot writes here are left out. The
 * frame step comes before the generator, which takes its drop origin from the pallet zero location
 * in the shared record. A separate function writes the heights of a location's contour into a job.
 */
#include "app/palletising/line_frames.h"

#include "app/cell/path_steps.h"
#include "app/palletising/box_cycle_frames.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/step_geometry.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace_format.h"
#include "app/store/object_paths.h"
#include "shared/text_utils.h"

// Indexed by the line counted from 0. The name is stored just before generation, so it is there
// even when the generator fails; a null name is kept as empty text.
char line_job_file_names[MAX_PALL_LINES][100];

namespace {

// Paper positions need the default frame mode, jobs that are not kept to a file, and a paper cycle
// with a name. Otherwise both paper functions do nothing and report success.
bool has_paper(int line) { return line_frame_mode() == FRAMES_DEFAULT && !line_jobs_to_file() && line_paper_cycle(line)[0]; }

void line_path(char* out, int size, int line, const char* rest) {
  format_text(out, size, "Line[%d]:,%s", line + 1, rest);
}

// The paper source, then (after the alarm byte) the paper destination.
int write_paper_source(int line, int robot, int write) {
  if (!has_paper(line)) return 0;
  char path[120];
  line_path(path, sizeof path, line, "Paper_Cycle:,ConvSrc:,Loc:,Location:");
  sMatrix location{};
  // Resolved whether or not anything is sent, so that a run with write at 0 still finds a broken
  // path.
  if (check_line_path(&pall_app_item, path, false, &location) != 0) return -1;
  if (write && report_line_write(robot_write_p(&robot_driver_table, robot, PAPER_SOURCE_P, location), path) != 0)
    return -1;
  return 0;
}

int write_paper_destination(int line, int robot, int write) {
  if (!has_paper(line)) return 0;
  const int frame_number = line_user_frame(line, LINE_FRAME_PAPER_DEST);
  const int location_number = line_var_number(line, LINE_P_PAPER_DEST);
  tracef("%s =%d", "PP DST Frame", frame_number);
  tracef("%s =%d", "PP DST LOc", location_number);
  const float distance = static_cast<float>(line_frame_distance_mm());
  char path[120];
  line_path(path, sizeof path, line, "Paper_Cycle:,ConvDst:,Frame:,Frame:");
  sMatrix frame{};
  if (check_line_path(&pall_app_item, path, true, &frame) != 0) return -1;
  // The location further down refers to this frame by its number, so the frame is sent first.
  if (write && report_line_write(robot_write_user_frame(&robot_driver_table, robot, frame_number, frame, distance),
                                 path) != 0)
    return -1;
  line_path(path, sizeof path, line, "Paper_Cycle:,ConvDst:,Loc:,Location:");
  sMatrix location{};
  if (check_line_path(&pall_app_item, path, false, &location) != 0) return -1;
  if (write && report_line_write(robot_write_location(&robot_driver_table, robot, location_number, location,
                                                      frame_number),
                                 path) != 0)
    return -1;
  return 0;
}

}  // namespace

// Stops at the first failure and takes nothing back, so the robot may by then hold new paper
// positions or frames while the later values are still the old ones. The result is 0, -1, or
// whatever the frame step returned.
int write_line_robot_frames(int line, int write, sUser* pattern, const char* job_folder, const char* job_file_name) {
  sLine_Frames record{};
  const int robot = get_line_robot(line);
  tracef("%s =%d", "mms_frame", static_cast<int>(line_frame_distance_mm()));
  char path[64];
  format_text(path, sizeof path, "Line[%d]:", line + 1);
  sUser* line_item = get_obj_reference(&pall_app_item, path, 1);
  if (line_item == nullptr || line_slot_of(line) < 0) {
    trace_text("FAIL Get Line ");
    char text[300];
    // The reference can fail although a name is stored, so the message shows that text to tell a
    // wrong name from an empty field.
    const char* named = get_item_field_value(&pall_app_item, path, 0);
    format_text(text, sizeof text, "%s %s %s", pall_app_item.Name, path, named ? named : "");
    pall_info_fault("Missing", text);
    return -1;
  }
  if (write_paper_source(line, robot, write) != 0) return -1;
  trace_text("End Line Alarms");
  // The robot call stands last in the condition, so the byte is cleared only with the option on
  // and write set.
  if (line_init_ends_alarms() && write &&
      robot_write_b(&robot_driver_table, robot, line_var_number(line, LINE_B_END_ALARMS), 0) != 0) {
    keep_pall_info_reason("Robot Refused:End_Alarms");
    return -1;
  }
  trace_text("**** N3");
  if (write_paper_destination(line, robot, write) != 0) return -1;
  if (write) {
    pall_info_msg_stage(PALL_MSG_DOWNLOAD_FRAMES);
    wait_seconds(1);
  }
  // Three cases share the record: programmed frames, box cycle frames, or, for a job kept to a
  // file in default mode, the zero location alone.
  if (!line_jobs_to_file()) {
    const int result = line_frame_mode() == FRAMES_PROGRAMMED
                           ? setup_robot_programmed_frames(&record, robot, line, write, line_item, pattern)
                           : write_box_cycle_frames(&record, robot, line, write, line_item, pattern);
    if (result != 0) return result;
  } else if (sUser* cycle = line_frame_mode() == FRAMES_DEFAULT ? get_line_box_cycle(line) : nullptr) {
    // A job for the file alone writes no frames, yet its drops still start
    // at the pallet zero of the box cycle's destination.
    if (destination_zero_location(get_obj_reference(cycle, "ConvDst:", 0), &record) != 0) return -1;
  }
  pall_info_msg_stage(PALL_MSG_GENERATE_JOB);
  str_set(line_job_file_names[line], job_file_name ? job_file_name : "", sizeof line_job_file_names[line]);
  trace_pair("Gen Job", line_job_file_names[line]);
  // The generator keeps its own geometry record: the step geometry takes
  // the drop origin from its pallet zero location.
  line_geometry geometry{};
  geometry.m[LINE_GEOMETRY_PALLET_ZERO] = record.zero_location;
  if (generate_line_jobs(line, line_item, pattern, &geometry, job_folder, job_file_name, write) != 0) {
    pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
    return -1;
  }
  sPall_Plan* plan = line_pall_plan(line);
  // Read after the generator has run; a line without a plan counts as paper mode 0.
  const int paper_mode = plan ? plan->paper_mode : 0;
  pall_info_int("Write Paper YN", paper_mode);
  if (!write) return 0;
  if (report_line_write(robot_write_i(&robot_driver_table, robot, line_var_number(line, LINE_I_PAPER_MODE), paper_mode),
                        "Paper_Mode") != 0)
    return -1;
  pall_info("Init Box Var");
  // Box variables are sent only when jobs go to the robot; for a job kept to a file the paper mode
  // is the last value written.
  if (!line_jobs_to_file()) return write_box_variables(robot, line, write, line_item, pattern);
  return 0;
}

// Stores four heights in consecutive R variables: those of the three steps before the anchor and
// of the one after it. A contour that is missing, unresolved or of another length gives -1 before
// any line is written.
int write_path_z_variables(int line, int, sUser* location, int first, FILE* job) {
  const char* rule = "----------------------------";
  trace_text(rule);
  trace_pair("***LOC Z_PATH", location ? location->Name : "");
  trace_text(rule);
  sPath_Steps steps{};
  if (!get_obj_contour(line, location, "Path:,Contour:", &steps)) {
    trace_text("*** FAIL PATH move_path");
    return -1;
  }
  if (steps.fail_count > 0) {
    trace_text("*** ERRS PATH move_path");
    return -1;
  }
  // The variable numbers are fixed by position, so exactly three steps must come before the
  // anchor; with two, for example, there would be no step -3 for the variable numbered first.
  if (steps.status != 0 || steps.before_count != 3) {
    trace_text("Wrong Before Not 3 move_path");
    return -1;
  }
  // Checked whole before the first line, so that a path that does not fit
  // leaves the job without a partial set of heights.
  if (steps.after_count != 1) {
    trace_text("Wrong After Not 1 move_path");
    return -1;
  }
  for (int position = -1; position >= -3; position--) {
    const double z = path_step_at(&steps, position)->matrix.elements[2][3];
    // With first = 10, step -1 goes to R012, -2 to R011 and -3 to R010, so the numbers rise
    // towards the anchor although the loop runs away from it.
    const int number = first + 3 + position;
    tracef("%s:%d:%d", "Write Z", number, static_cast<int>(z));
    job_line(job, "SET R%03d %8.3f", number, z);
  }
  const double z = path_step_at(&steps, 1)->matrix.elements[2][3];
  tracef("%s:%d:%d", "Write Aft Z", first + 3, static_cast<int>(z));
  // The step after the anchor takes the next number, R013 in that example; the anchor's own height
  // is not written.
  job_line(job, "SET R%03d %8.3f", first + 3, z);
  return 0;
}
