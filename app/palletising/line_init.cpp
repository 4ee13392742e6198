#include "app/palletising/line_init.h"

#include <string>

#include <cstdlib>

#include "app/pallet_design/layer_places.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/line_frames.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/line_monitor.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_switching.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/plant_io/ext_selection_link.h"
#include "app/plant_io/pall_work_hooks.h"
#include "app/robot/item_locations.h"
#include "app/robot/motocom_driver.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_jobs.h"
#include "app/shell/basics.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/front.h"
#include "app/shell/lang_warnings.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "shared/lang_text.h"
#include "shared/logs.h"
#include "shared/names.h"
#include "shared/text_utils.h"

sLine_Pallet_State line_pallet_states[MAX_PALL_LINES];

namespace {

sLog init_log;

const char* robot0_value(const char* key) {
  const char* v = num_robot_items > 0 ? get_item_field_value(&robot_items[0], key, 0) : nullptr;
  return v ? v : "";
}
const char* app_value(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v ? v : "";
}
bool robot0_motoman() { return strings_compare(robot0_value("rob_Type:"), "Motoman"); }
bool robot0_on(const char* key) { return is_switch_on(robot0_value(key)); }
bool app_on(const char* key) { return is_switch_on(app_value(key)); }

void failed() { pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE); }

// A step the robot refused: the failure, and what was refused as the
// reason when the step gave none of its own.
void refused(const char* what) {
  failed();
  if (pall_info_reason()[0]) return;
  char text[200];
  format_text(text, sizeof text, "Robot Refused:%s", what);
  keep_pall_info_reason(text);
}

// The hold around a write of the line's pallet (robot 0 a Motoman with
// "Hold_Write:" on).
bool hold_rule() { return robot0_motoman() && robot0_on("Hold_Write:"); }

// One read of a robot variable with its info lines.
int read_reported(int robot, bool integer, int number, int* out) {
  pall_info_msg(PALL_INFO_TEXT, PALL_MSG_GET_FROM_ROBOT);
  const int result = integer ? robot_read_i(&robot_driver_table, robot, number, out)
                             : robot_read_d(&robot_driver_table, robot, number, out);
  pall_info_msg(PALL_INFO_TEXT, result == 0 ? PALL_MSG_OK : PALL_MSG_FAILURE);
  return result;
}

int force_reads(int line, int robot, sUser* pattern) {
  const int base = line_var_base(line);
  int held = 0;
  int result = read_reported(robot, true, base + LINE_I_PATTERN_ID, &held);
  if (result != 0) return result;
  // The robot already builds a pallet of this pattern.
  if (held == pattern->Obj_ID) return 0;
  sLine_Pallet_State& s = line_pallet_states[line];
  const int reads[4][2] = {{LINE_D_ACTIVE, 0}, {LINE_D_PALLET_STAGE, 1}, {LINE_D_LAYERS_SINCE_INIT, 2},
                           {LINE_D_PATTERN_ID, 3}};
  int* into[4] = {&s.active, &s.pallet_stage, &s.layers_since_init, &s.pattern_id};
  for (const auto& r : reads) {
    result = read_reported(robot, false, base + r[0], into[r[1]]);
    if (result != 0) return result;
  }
  if (pall_work) pall_work->lines[line].line_active = s.active;
  if ((s.layers_since_init != 0 || s.pattern_id != 0) && s.pallet_stage < PALLET_STAGE_COMPLETED) {
    pall_info_num(PALL_INFO_TEXT, pall_info_words("Setting Pallet Completed"), line);
    result = robot_write_d(&robot_driver_table, robot, base + LINE_D_PALLET_STAGE, PALLET_STAGE_COMPLETED);
    pall_info_msg(PALL_INFO_TEXT, result == 0 ? PALL_MSG_OK : PALL_MSG_FAILURE);
    if (result == 0) s.pallet_stage = PALLET_STAGE_COMPLETED;
  }
  return result;
}

// The camera outputs belong to the exit measurement: cleared before the
// robot-side set-up, re-derived from the exit buffers after it.
void call_camera_outputs(void (*hook)(), const char* name) {
  if (hook) hook();
  else trace_not_available(name);
}

}  // namespace

Tdlog_info* open_progress_window() {
  if (dlog_info == nullptr) Application->CreateForm(dlog_info);
  return dlog_info;
}

int force_pallet_completed(int line, sUser* pattern) {
  const int robot = get_line_robot(line);
  if (hold_rule()) robot_hold(&robot_driver_table, robot, 1);
  pall_info_msg_stage(PALL_MSG_FORCE_FINNISH);
  trace_text("FORCE F");
  const int result = force_reads(line, robot, pattern);
  if (hold_rule()) robot_hold(&robot_driver_table, robot, 0);
  return result;
}

int complete_line_pallet(int line, sUser* pattern) {
  const int robot = get_line_robot(line);
  if (robot0_motoman()) return force_pallet_completed(line, pattern);
  const char* make = robot0_value("rob_Type:");
  if (strings_compare(make, "Toshiba") || strings_compare(make, "Adept") || strings_compare(make, "Staubli_V2"))
    return robot_write_d(&robot_driver_table, robot, line_var_number(line, LINE_D_PALLET_STAGE), PALLET_STAGE_CLOSED);
  return 0;
}

int init_line_robot(int line) {
  const int robot = get_line_robot(line);
  sUser* pattern = get_line_pallette(line);
  if (pattern == nullptr) {
    char text[TEXT_SIZE];
    format_text(text, sizeof text, "Line %d Pallette %s", line + 1, pall_line_dogs[line].pattern_name);
    pall_info_fault("Missing", text);
    failed();
    return -1;
  }
  // The robot finishes a pallet after the layers the job holds: those of
  // the pattern as the line runs it now, adjusted or not.
  set_product_layers(pattern, line);
  // A pattern whose places overlap, leave the pallet or name what is not
  // there is refused before anything goes to the robot.
  char fault[TEXT_SIZE];
  if (check_pattern_places(pattern, robot, fault, sizeof fault) != 0) {
    pall_info_fault(pattern->Name, fault);
    failed();
    return -1;
  }
  char folder[TEXT_SIZE], job[TEXT_SIZE];
  make_run_time_info_dir(folder, line);
  make_line_job_name(job, line);
  // The frames and the job are made once without the robot first: an item
  // or field the job needs and does not find refuses the initialisation
  // before anything is sent. The lines of that pass are shown only when it
  // fails; the second pass shows its own.
  hold_pall_info();
  const int checked = write_line_robot_frames(line, 0, pattern, folder, job);
  release_pall_info(checked != 0);
  if (checked != 0) {
    failed();
    return -1;
  }
  clear_pall_info_reason();
  pall_info_msg_stage(PALL_MSG_SET_TEACH);
  const bool to_file = line_jobs_to_file();
  const bool motoman = robot0_motoman();
  bool teach = false;
  if (!to_file) {
    int r = robot_status_flag(&robot_driver_table, robot, &teach);
    pall_info(teach ? "Robot In Teach Mode" : "Robot In Run Mode");
    r = 0;
    if (!teach && motoman && robot0_on("Hold_Jobs_Write:")) {
      r = robot_hold(&robot_driver_table, robot, 1);
      pall_info("HOLD Robot");
    }
    if (r == 0 && !teach && motoman && robot0_on("Jobs_Write_On_Teach:")) {
      pall_info("Set Robot to teach mode");
      r = robot_ensure_mode(&robot_driver_table, robot, &teach);
    }
    if (r != 0) {
      refused(teach ? "Teach Mode" : "Hold");
      return -1;
    }
    if (!app_on("Allow_Re_Initialise:") && complete_line_pallet(line, pattern) != 0) {
      refused("Pallet Completed");
      return -1;
    }
    pall_info_msg_stage(PALL_MSG_SET_FLAGS);
    const int number = line_var_number(line, LINE_I_LAYERS_SINCE_INIT);
    char text[120];
    format_text(text, sizeof text, "Write %c[%d] Var: %s:[%d]", 'I', number, "Layers_Since_Init", 0);
    pall_info(text);
    if (robot_write_i(&robot_driver_table, robot, number, 0) != 0) {
      refused("Layers_Since_Init");
      return -1;
    }
  }
  const int frames = write_line_robot_frames(line, 1, pattern, folder, job);
  if (frames != 0) {
    // The pass without the robot found everything: what failed now is the
    // robot's part, when the step named nothing else.
    if (!pall_info_reason()[0]) keep_pall_info_reason("Robot Refused:Frames And Job");
    return frames;
  }
  if (motoman && !to_file) {
    trace_text("Download");
    pall_info_msg_stage(PALL_MSG_DOWNLOAD_JOB);
    const int com = std::atoi(robot0_value("Com_Type:"));
    int r = 0;
    if (com == 0) r = robot_download_job_file(&robot_driver_table, robot, folder, job, 1, 0);
    else if (com == 1) r = motocom_download_job_file(robot, folder, job);
    if (r != 0) {
      refused(job);
      return -1;
    }
  }
  show_line_status_button(line, LINE_MODE_RUN, 1);
  pall_info_msg(PALL_INFO_TEXT, PALL_MSG_SUCCESFUL_COMPLETION);
  refresh_line_pallette(pall_line_dogs[line].pattern_name, line, 0);
  trace_text("Set Play");
  if (to_file) return 0;
  if (!teach && motoman && robot0_on("Hold_Jobs_Write:")) {
    // A robot that did not release its hold stands still with its job not
    // started: the line is not ready, and the initialisation says so.
    if (robot_hold(&robot_driver_table, robot, 0) != 0) {
      refused("Hold Off");
      return -1;
    }
    // A job the robot refused to start leaves the line where it was.
    pall_info("Start Job");
    if (robot_start_job(&robot_driver_table, robot, "") != 0) {
      refused("Start Job");
      return -1;
    }
  }
  if (teach) return 0;
  if (motoman && robot0_on("Jobs_Write_On_Teach:") && robot_select_mode(&robot_driver_table, robot, 1) != 0) {
    refused("Play Mode");
    return -1;
  }
  return 0;
}

namespace {

// The red message of a failed initialisation, with the step's reason when
// one was given: the progress window's lines go on with the robot
// watchdog's reads, and the reason would scroll out of sight.
void flash_failure() {
  static char text[1000];
  std::string failure = pall_msg_text(PALL_MSG_FAILURE);
  failure.erase(failure.find_last_not_of(' ') + 1);
  if (pall_info_reason()[0])
    format_text(text, sizeof text, "%s - %s", failure.c_str(), pall_info_reason());
  else
    format_text(text, sizeof text, "%s", failure.c_str());
  flash_message_colours(text, 0xff, 0x80);
}

}  // namespace

int init_pall_line(int line) {
  init_log.open_log("Pallet_Init.log", LOG_KEEP_OPEN);
  Tdlog_info* window = open_progress_window();
  attach_pall_info(true);
  pall_info_file = &init_log;
  clear_pall_info_reason();
  window->Hide();
  window->Show();
  // Opened by the program: beside the line's buttons and below the tabs.
  place_in_work_area_corner(window);
  pall_info_num(PALL_INFO_TRANSLATED, pall_msg_text(PALL_MSG_INIT_LINE), line + 1);
  call_camera_outputs(pall_owner_hooks.reset_all_camera_outputs, "reset_all_camera_outputs");
  int r = init_line_robot(line);
  if (r == 0 && app_value("External_Selection:")[0]) write_network_input_remember(line, 0);
  int slave = -1;
  const bool with_slave = r == 0 && find_shadow_slave(line, &slave);
  if (with_slave) {
    for (int i = 0; i < 3; i++) tracef("%s =%d", "slave_li", slave);
    r = init_line_robot(slave);
  }
  if (r == 0) {
    trace_text("$$$$ Setup");
    call_camera_outputs(pall_owner_hooks.continue_all_cameras, "continue_all_cameras");
  }
  if (r == 0) {
    // The message line shows it in the language of the moment, also after a
    // language change while it is shown.
    std::string done = pall_msgs[PALL_MSG_SUCCESFUL_COMPLETION].tag;
    done.erase(done.find_last_not_of(' ') + 1);
    flash_table_message("PALL_MSGS", done.c_str(), 0x8000, 0xff00);
  }
  else {
    // A step after the job was in (its start, the play mode, the slave)
    // fails after the line's button and Selected.txt said "RUN": the line,
    // and the slave it took with it, wait for another initialisation, also
    // after a restart.
    show_line_status_button(line, LINE_MODE_INIT, 1);
    if (with_slave) show_line_status_button(slave, LINE_MODE_INIT, 1);
    // The info window says what is missing as the message line does.
    show_pall_info_reason();
    flash_failure();
  }
  // Done well, the message line says so and the window goes; a failure
  // stays to be read.
  if (r == 0) window->Hide();
  pall_info_file = nullptr;
  init_log.close_log();
  return r;
}
