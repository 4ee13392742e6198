/*
 * Turns a line's palletising set-up into a robot job file. The generator resolves the line's
 * cycle, conveyors, plan, pick path, tool and put location first, and opens files only when all of
 * these are usable. It then hands over to one of two writers by robot make; the Motoman writer
 * emits header, start-up lines, layers, put paths and lift paths in that order and stops at the
 * first failure. Both files are written under temporary names and renamed at the end, and two
 * globals carry state to the sections while a writer runs.
 */
#include "app/palletising/motoman_job.h"

#include <strings.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/job_info.h"
#include "app/palletising/job_layers.h"
#include "app/palletising/job_locations.h"
#include "app/palletising/job_paths.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_var_job.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/names.h"
#include "shared/ring_buffer.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

// Holds the caller's choice while a writer runs. The generator sets it back to 1 afterwards, so a
// test generation does not leave it at 0.
int job_writes_to_robot = 1;
// Set by the Motoman writer before the first section is written, from the line's slot and, with
// programmed frames, from the row of the place frame.
int place_reference_position = 0;

namespace {

// A null item or a missing field reads as empty text, so callers can test the first character or
// convert the text without a null check.
const char* field(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

// Gives 0 for a null item, a missing table and a table without storage alike, so a caller cannot
// tell these from an empty table.
int table_rows_of(sUser* item, const char* key) {
  S0buffer* rows = item ? item_table_rows(item, key) : nullptr;
  return rows != nullptr && rows->data != nullptr ? num_in_buffer(rows) : 0;
}

// The pattern's layers: the rows of its "Layers:" table, no more than when
// it was loaded.
int pattern_layer_count(sUser* pattern) {
  const int rows = table_rows_of(pattern, "Layers:");
  const int count = pattern->layer_count < rows ? pattern->layer_count : rows;
  // A negative stored count becomes 0; the job then has no layer jumps and no layer sections.
  return count < 0 ? 0 : count;
}

// A failed generation: its line, also kept as the initialisation's reason.
int fail(const char* message, int result) {
  // The result is passed through unchanged, so a caller can log and leave in one statement.
  pall_info(message);
  keep_pall_info_reason(message);
  return result;
}

// A link the job needs that names no item it can use: the failure's line,
// then the item and field (and what the field holds) as the reason.
int fail_missing(const char* message, sUser* item, const char* key, int result) {
  pall_info(message);
  char text[TEXT_SIZE];
  format_text(text, sizeof text, "%s %s %s", item ? item->Name : "", key, field(item, key));
  pall_info_fault("Missing", text);
  return result;
}

// The make comes from the first robot item, whichever robot serves the line.
bool robot_make_is(const char* make) { return strings_compare(field(&robot_items[0], "rob_Type:"), make); }

// The job file is written beside its place and renamed over it when whole.
void temporary_name(char* out, int size, const char* path) { format_text(out, size, "%s.part", path); }

}  // namespace

// ------------------------------------------------------------ shared helpers

void job_line(FILE* file, const char* format, ...) {
  // The text is cut at 1999 characters. A null file is accepted: the line is formatted and then
  // dropped.
  char text[2000];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (file == nullptr) return;
  std::fputs(text, file);
  // CR LF is written explicitly, and the files are opened in binary mode, so the line ends are the
  // same on every platform.
  std::fputs("\r\n", file);
}

// The text goes in as an argument and not as the format, so a percent sign in it is printed as it
// stands.
void job_comment(FILE* file, const char* text) { job_line(file, "'^^^ %s ^^^", text); }

// A missing or empty field counts as off without asking is_switch_on.
bool pall_app_option(const char* key) {
  const char* v = field(&pall_app_item, key);
  return v[0] != 0 && is_switch_on(v);
}

int pall_app_integer(const char* key) { return atol_text(field(&pall_app_item, key)); }

// With "DX200" 45.5 degrees become 455000 units, with another controller 4550. A wrong factor
// would turn every angle of the job by a hundredfold error.
int job_angle_factor() {
  const char* controller = field(&robot_items[0], "Controller:");
  return strings_compare(controller, "DX") || strings_compare(controller, "DX200") ? 10000 : 100;
}

// Rounds to the nearest whole number, halves away from zero: 12.3456 mm gives 12345.6 and so
// 12346.
long job_micrometres(double mm) { return std::lround(mm * 1000.0); }

long job_angle_units(double degrees) { return std::lround(degrees * job_angle_factor()); }

// Both conditions are needed: with the usage switched on but an empty "Frames:" table the job
// falls back to the default positions.
bool programmed_frames_in_use() {
  return pall_app_integer("Robot_Frames_Usage:") != 0 && table_rows_of(&pall_app_item, "Frames:") > 0;
}

sJob_Options read_job_options() {
  sJob_Options o{};
  o.extra_comments = pall_app_option("Jobs_Extra_Comments:");
  o.no_comments = pall_app_option("Jobs_No_Comments:");
  o.locals = pall_app_option("Pall_App_Jobs_Use_Locals:");
  o.no_tool_info = pall_app_option("Pall_App_Jobs_No_Tool_Info:");
  o.call_subline = pall_app_option("Jobs_Call_Subline:");
  o.robot_calc_height = pall_app_option("Pall_App_Jobs_Robot_Calc_Hight:");
  o.programmed_frames = programmed_frames_in_use();
  return o;
}

// The row number itself is the result that matters, because the writer computes variable numbers
// from it. Moving rows in the table therefore changes the generated job, and of two equal rows the
// upper one counts.
int find_programmed_frame_row(int handling, int stage, int index) {
  S0buffer* rows = item_table_rows(&pall_app_item, "Frames:");
  for (int r = 0; rows != nullptr && rows->data != nullptr && r < num_in_buffer(rows); r++) {
    const sBLine* row = static_cast<const sBLine*>(position_in_buffer(rows, r));
    if (atol_text(bline_cell(row, FRAMES_COLUMN_HANDLING)) == handling &&
        atol_text(bline_cell(row, FRAMES_COLUMN_STAGE)) == stage &&
        atol_text(bline_cell(row, FRAMES_COLUMN_INDEX)) == index)
      return r;
  }
  return -1;
}

// ------------------------------------------------------------ line look-ups


// ------------------------------------------------------------ the writer

int write_motoman_job(int line, sUser* line_item, sUser* pattern, sUser* tool_item, sUser* source_conveyor,
                      sUser* destination_conveyor, sMatrix tool, sMatrix put, double rolls, double stop,
                      line_geometry* geometry, const char*, const char*, FILE* job, FILE* side) {
  // The generator has tested both conditions before it calls, so this return concerns other
  // callers: they get 0 and nothing is written.
  if (pattern == nullptr || !robot_make_is("Motoman")) return 0;
  const sJob_Options options = read_job_options();
  const bool locals = options.locals;
  const bool extra = options.extra_comments;
  // A line without a slot would give negative variable numbers below; the generator refuses such a
  // line before it gets here.
  const int slot = line_robot_slot[line] < 0 ? 0 : line_robot_slot[line];
  const int vars = vars_per_line();

  job_line(job, "/JOB");
  // Slot 3 with the program letter A is named KV3-A when programs are downloaded per line,
  // otherwise KV3.
  if (pall_app_integer("Download_Programs_Per_Line:") != 0)
    job_line(job, "//NAME KV%01d-%c", slot, line_program_letter(line));
  else
    job_line(job, "//NAME KV%01d", slot);
  job_line(job, "//POS");
  // All position counts are 0, which is why //INST follows at once with no position data between.
  job_line(job, "///NPOS 0,0,0,0,0,0");
  job_line(job, "//INST");
  job_line(job, "///DATE 2000/03/29 16:24");
  job_line(job, "///ATTR SC,RW");
  job_line(job, "///GROUP1 RB1");
  // The LI variables set below exist for the controller only when the header declares local
  // variables, so this line and those go by the same option.
  if (locals) job_line(job, "///LVARS 0,10,10,0,0,0,0");
  job_line(job, "NOP");
  // Clears D000 to D003. It must stay ahead of the lines that set D001 and D003, or their values
  // would be lost.
  job_line(job, "CLEAR D000 4");
  if (locals) {
    job_line(job, "SET LI%03d LI%03d", JOB_I_LAST_LIFT_PATH, JOB_I_LIFT_PATH);
    job_line(job, "SET LI%03d LI%03d", JOB_I_LAST_PUT_PATH, JOB_I_PUT_PATH);
    job_line(job, "SET LI%03d 0", JOB_I_LIFT_PATH);
    job_line(job, "SET LI%03d 0", JOB_I_PUT_PATH);
    job_line(job, "SET I[I%03d] 0", JOB_I_LAST_PUT_PATH);
  } else {
    // The previous call's path numbers are saved before the next two lines zero them. If the last
    // call used lift path 2, I[I002] becomes 2 and I[I000] becomes 0; in the other order both
    // would be 0.
    job_line(job, "SET I[I%03d] I[I%03d]", JOB_I_LAST_LIFT_PATH, JOB_I_LIFT_PATH);
    job_line(job, "SET I[I%03d] I[I%03d]", JOB_I_LAST_PUT_PATH, JOB_I_PUT_PATH);
    job_line(job, "SET I[I%03d] 0", JOB_I_LIFT_PATH);
    job_line(job, "SET I[I%03d] 0", JOB_I_PUT_PATH);
  }
  // The sub line is kept in I031 because I[I004] is set to 0 a few lines further down.
  job_line(job, "SET I%03d I[I%03d]", JOB_I_START_SUB_LINE, JOB_I_SUB_LINE);
  // One count serves the layer number, the jump lines and the sections, so the three agree.
  const int layers = pattern_layer_count(pattern);
  if (pall_app_option("To_File:")) {
    if (extra) job_comment(job, "Number of Layers");
    job_line(job, "SET I[%03d] %d", JOB_I_LAYER_COUNT, layers);
  }
  if (extra) job_comment(job, "Defaults Sub+Pick");
  job_line(job, "SET I[I%03d] %d", JOB_I_LINE_SLOT, source_line_slot(line));
  job_line(job, "SET I[I%03d] 0", JOB_I_SUB_LINE);
  job_line(job, "SET I[I%03d] 0", JOB_I_LIFT_PATH);
  if (extra) job_comment(job, "Speeds");
  // The percentage is moved to a real variable before the division, since an integer division
  // would lose the fraction: 85 becomes 0.85, where D007 / 100 would be 0.
  job_line(job, "SET R%03d D%03d", JOB_R_SPEED, JOB_D_SPEED);
  job_line(job, "DIV R%03d 100", JOB_R_SPEED);
  job_line(job, "SET R%03d R%03d", JOB_R_SPEED_COPY, JOB_R_SPEED);

  // The default positions have fixed places in the line's block: with 100 variables per line and
  // slot 1 the lift reference is 152 and the place reference 153.
  if (!programmed_frames_in_use()) {
    if (extra) job_comment(job, "Pick & Place - Empty -Default");
    job_line(job, "SET P025 P[I002]");
    job_line(job, "SET P035 P[I005]");
    job_line(job, "SET D%03d %d", JOB_D_LIFT_REFERENCE, vars * slot + 52);
    place_reference_position = vars * slot + 53;
  } else {
    if (extra) job_comment(job, "Pick & Place - Empty -Frames");
    // Each frame row takes four numbers. Row 2 reads its position through I011 (4 x 2 + 3), and
    // with 100 variables per line and slot 1 its reference is 100 + 8 + 42 = 150.
    const int k = find_programmed_frame_row(2, 0, 0);
    if (k < 0) return fail("Frames Lift ?", -1);
    job_line(job, "SET P025 P[I%03d]", 4 * k + 3);
    job_line(job, "SET D%03d %d", JOB_D_LIFT_REFERENCE, vars * slot + 4 * k + 42);
    const int m = find_programmed_frame_row(2, 1, 0);
    // The generator treats each non-zero result of this writer as a failure, so 1 here discards
    // the job just as -1 does above.
    if (m < 0) return fail("Frames Place ?", 1);
    job_line(job, "SET P035 P[I%03d]", 4 * m + 3);
    place_reference_position = vars * slot + 4 * m + 42;
  }

  // Every section must succeed: the first failure ends the job.
  int result = write_job_info_section(line, line_item, pattern, job);
  if (result != 0) {
    tracef("%s =%d", "Info Probs", result);
    return result;
  }
  if (pall_app_option("Pall_App_Jobs_XMIDOT:")) job_line(job, "CALL JOB:XMIDOT");
  job_line(job, "'-- Each Position ---");
  // Multiplies the value in R[I002] by the current layer, which counts from 0: with 150 and layer
  // 3, D003 becomes 450, and for layer 0 it is 0.
  if (options.robot_calc_height) {
    job_line(job, "SET D003 R[I002]");
    job_line(job, "MUL D003 D[I006]");
  }
  // The jumps for all layers stand ahead of the first section, so the robot goes straight to its
  // own layer: D[I006]=2 leads to *LAYER02.
  for (int n = 0; n < layers; n++) job_line(job, "JUMP *LAYER%02d IF D[I006]=%d", n, n);
  // The values are matched to the members of sJob_Inputs by position, so a change in that type's
  // order must be made here too.
  const sJob_Inputs inputs{geometry, line, pattern, job, side, tool_item, tool, put, rolls, stop,
                           source_conveyor, destination_conveyor, options};
  for (int n = 0; n < layers; n++) {
    result = write_job_layer(inputs, n);
    if (result != 0) {
      // The trace names the layer, counted from 0, while the return value carries the section's
      // own result.
      tracef("%s =%d", "Layer Probs", n);
      return result;
    }
  }
  result = write_job_put_paths(line, job);
  if (result != 0) {
    tracef("%s =%d", "Put Path Probs", result);
    return result;
  }
  result = write_lift_paths(geometry, line, job, side);
  if (result != 0) {
    tracef("%s =%d", "Lift Path Probs", result);
    return result;
  }
  // The label stands directly before END, so a jump to it leaves the job without running any
  // further section.
  job_line(job, "*EXIT");
  job_line(job, "END");
  return 0;
}

// ------------------------------------------------------------ the generator

int generate_line_jobs(int line, sUser* line_item, sUser* pattern, line_geometry* geometry,
                       const char* folder, const char* file_name, int write_to_robot) {
  // This test comes first because the line number indexes the per-line tables below.
  if (line < 0 || line >= MAX_PALL_LINES) return fail("FAIL LINE", -1);
  if (pattern == nullptr) return fail("FAIL PALL", -1);
  // The line keeps its own copy of the pattern. A byte copy takes over pointers as they stand, so
  // repoint_item must follow at once; a pattern that already is the line's copy is left alone.
  if (&pall_line_patterns[line] != pattern) {
    std::memcpy(static_cast<void*>(&pall_line_patterns[line]), pattern, sizeof(sUser));
    repoint_item(&pall_line_patterns[line]);
  }
  if (get_first_item(GRP_ONE_PALL_APP) == nullptr) return fail("FAIL ZAPP", -1);
  sUser* cycle = get_line_box_cycle(line);
  if (cycle == nullptr) return fail_missing("No Box Cycle", line_item, "Box_Cycle:", -5);
  sUser* source = get_line_source_conveyor(line);
  if (source == nullptr) return fail("FAIL Get Src Conveyor ", -1);
  sUser* destination = get_obj_reference(cycle, "ConvDst:", 0);
  if (destination == nullptr) return fail_missing("FAIL Get Dst Conveyor ", cycle, "ConvDst:", -1);
  // Any other make would get no job at all.
  const bool variables_job = robot_make_is("Toshiba") || robot_make_is("Adept") || robot_make_is("Staubli_V2");
  if (!robot_make_is("Motoman") && !variables_job) {
    pall_info_fault("FAIL Robot Type ", field(&robot_items[0], "rob_Type:"));
    return -1;
  }
  const int robot = get_line_robot(line);
  if (line_robot_slot[line] < 0) return fail("FAIL Line Slot", -1);
  // An unknown version would leave the robot's old motion values in place.
  if (!variables_job && job_software_version(robot) < 0)
    return fail("FAIL Robot_Jobs_Software_Version ", -1);
  // The id has to fit the robot's integer variable, whose range reaches one further below zero:
  // with a maximum of 32767 the lowest id accepted is -32768.
  if (pattern->Obj_ID > JOB_I_VARIABLE_MAX || pattern->Obj_ID < -JOB_I_VARIABLE_MAX - 1) {
    pall_info_int("Obj_ID ?", pattern->Obj_ID);
    return -1;
  }

  // Has to come before the pick path is added further down, or that name would be dropped again.
  clear_job_path_names();
  sPall_Plan* plan = line_pall_plan(line);
  if (plan == nullptr || compute_pall_plan(pattern, plan, robot) != 0)
    return fail("FAIL Pall Plan", -1);
  // A line without a product is no failure here; the totals are then simply not summed.
  if (strings_compare(field(&Plint_Setup_Application, "Use_Products_Selection:"), "Yes")) {
    if (sUser* product = get_line_product(line)) sum_pall_plan_totals(line, pattern, plan, product);
  }
  // The writer goes by the pattern's layer count, so a pattern of 5 layers with a plan of 4 is
  // refused before a section asks for a layer the plan lacks.
  if (pattern_layer_count(pattern) > plan->layer_count) {
    pall_info_int("Layers ?", pattern_layer_count(pattern));
    return -1;
  }
  if (check_job_plan(plan) != 0) return -1;

  // The pattern's own pick path goes before the source conveyor's. When neither field names one,
  // pick stays null and the job is made without adding a lift path.
  sUser* pick = field(pattern, "Pick_Path:")[0] != 0 ? get_obj_reference(pattern, "Pick_Path:", 0)
                                                     : get_obj_reference(source, "Path:", 0);
  // A pick path named and not there would leave the boxes lifted as no
  // path says.
  if (pick == nullptr && field(pattern, "Pick_Path:")[0] != 0)
    return fail_missing("FAIL Pick Path", pattern, "Pick_Path:", -1);
  if (pick == nullptr && field(pattern, "Pick_Path:")[0] == 0 && field(source, "Path:")[0] != 0)
    return fail_missing("FAIL Pick Path", source, "Path:", -1);
  if (pick != nullptr) add_lift_path(pick->Name);

  sUser* tool_item = nullptr;
  // A tool named by the pattern replaces the cycle's. If it cannot be found the generation fails
  // and does not fall back on the cycle's tool.
  if (field(pattern, "Tool:")[0] != 0) {
    tool_item = get_obj_reference(pattern, "Tool:", 0);
    if (tool_item == nullptr) return fail_missing("FAIL Get PALL Tool ", pattern, "Tool:", -1);
  } else {
    tool_item = get_obj_reference(cycle, "Tool:", 0);
    if (tool_item == nullptr) return fail_missing("FAIL Get Cycle Tool ", cycle, "Tool:", -1);
  }
  sMatrix tool;
  get_tool_from_path(&tool, tool_item, nullptr, 0);
  if (!tool.valid) return fail("FAIL Get gtool ", -1);
  if (field(pattern, "Drop_Factor:")[0] != 0) {
    sUser* drop_item = get_obj_reference(pattern, "Drop_Factor:", 0);
    if (drop_item == nullptr) return fail_missing("FAIL Get PALL Drop ", pattern, "Drop_Factor:", -1);
    sMatrix drop;
    get_tool_from_path(&drop, drop_item, nullptr, 0);
    if (!drop.valid) return fail("FAIL Get gdrop ", -1);
    // The drop frame is compounded as the second operand; the order matters, since matrix products
    // do not commute.
    tool = matrix_operate("Compound Tool", &tool, &drop);
  }
  // A conveyor without these fields gives 0 for both, which is no failure.
  const double rolls = std::atof(field(source, "Rolls:"));
  const double stop = std::atof(field(source, "Stop:"));
  sMatrix put;
  if (get_put_location(pattern, destination, nullptr, &put) != 0) {
    // The reason names the field that was in charge: the pattern's "Place_Loc:" when it is filled,
    // otherwise the destination's "Loc:".
    if (field(pattern, "Place_Loc:")[0] != 0) return fail_missing("FAIL Put Loc", pattern, "Place_Loc:", -1);
    return fail_missing("FAIL Put Loc", destination, "Loc:", -1);
  }

  // The buffers are twice the limit so that a path that is too long shows as such and is not cut
  // to a wrong name. 199 characters pass, 200 are refused.
  char job_path[JOB_PATH_SIZE * 2], side_path[JOB_PATH_SIZE * 2];
  format_text(job_path, sizeof job_path, "%s/%s", folder ? folder : "", file_name ? file_name : "");
  format_text(side_path, sizeof side_path, "%s/%s", folder ? folder : "", JOB_SIDE_FILE);
  if (lengthstr(job_path) >= JOB_PATH_SIZE || lengthstr(side_path) >= JOB_PATH_SIZE) {
    pall_info(job_path);
    return fail("Path Too Long", -1);
  }
  trace_pair("Use Dir", folder);
  struct stat st;
  // Creates the last folder level only. A failure is not tested here; it shows when the job file
  // cannot be opened.
  if (folder && stat(folder, &st) != 0) mkdir(folder, 0755);

  char job_temporary[JOB_PATH_SIZE * 2], side_temporary[JOB_PATH_SIZE * 2];
  temporary_name(job_temporary, sizeof job_temporary, job_path);
  temporary_name(side_temporary, sizeof side_temporary, side_path);
  pall_info("Opening Job File");
  FILE* job = std::fopen(job_temporary, "wb");
  if (job == nullptr) {
    pall_info(job_path);
    return fail("Couldnt Create", -1);
  }
  pall_info_text("Opened", job_path);
  FILE* side = std::fopen(side_temporary, "wb");
  if (side == nullptr) {
    // The job file is already open at this point, so it must be closed and its temporary removed
    // before leaving.
    std::fclose(job);
    std::remove(job_temporary);
    pall_info(side_path);
    return fail("Couldnt Create", -1);
  }
  pall_info_text("--Comments--", side_path);

  job_writes_to_robot = write_to_robot;
  tracef("%s =%d", "Rolls", static_cast<int>(rolls));
  // The variables job gets no side file, so that file stays empty, yet it is closed and renamed
  // like the other.
  int result = variables_job ? generate_toshiba_robot_pallet_job(line, line_item, pattern, plan, tool_item, source,
                                                                 tool, put, rolls, stop, geometry, job)
                             : write_motoman_job(line, line_item, pattern, tool_item, source, destination, tool,
                                                 put, rolls, stop, geometry, folder, file_name, job, side);
  job_writes_to_robot = 1;
  // Buffered text may reach the disk only at the close, so a full disk can show up here first.
  // Both files are closed before either result is judged.
  const bool written = std::fclose(job) == 0;
  const bool side_written = std::fclose(side) == 0;
  if (result == 0 && (!written || !side_written)) result = fail("Couldnt Create", -1);
  // The robot-variable job's file reports what reached the robot: it is
  // kept also when a request was refused, and it is never downloaded.
  bool keep = result == 0 || (variables_job && written && side_written);
  // The job file is renamed last, so a new job appears only after its side file is in place.
  if (keep && (std::rename(side_temporary, side_path) != 0 || std::rename(job_temporary, job_path) != 0)) {
    pall_info(job_path);
    result = fail("Couldnt Create", -1);
    keep = false;
  }
  if (!keep) {
    std::remove(job_temporary);
    std::remove(side_temporary);
  }
  return result;
}
