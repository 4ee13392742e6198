#include "app/palletising/pall_start.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/pallet_design/pall_debug_page.h"
#include "app/pallet_design/stage_times.h"
#include "app/palletising/line_frames.h"
#include "app/palletising/line_init.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_switching.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/development_menus.h"
#include "app/shell/front.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/lang_text.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

// A nonzero result from set_variable means the value was not stored; the variable is then created
// with it, so callers need not know whether it exists yet.
void set_or_make(const char* name, int index, double value) {
  if (set_variable(name, index, value) != 0) make_variable(name, index, value);
}

// mkdir makes a single level, so the parent folder has to exist before this is called for a
// subfolder.
void make_folder(const char* folder) {
  if (!dir_exist_qn(folder)) mkdir(folder, 0777);
}

int add_sample(int stage) {
  add_stage_time_sample(0, sStage_Sample{stage, 10000.0, 0});
  return 0;
}

}  // namespace

void register_pall_dev_menus() {
  add_menu_items("MGRP_Pall_Stats", {"Done Base"}, menu_done_base);
  add_menu_items("MGRP_Pall_Stats", {"Done Paper"}, menu_done_paper);
  add_menu_items("MGRP_Pall_Stats", {"Done Box"}, menu_done_box);
  add_menu_items("MGRP_Pall_Stats", {"Add B+P+B   "}, menu_add_base_paper_box);
  add_menu_items("MGRP_Pall_Debug", {"Generate_Jobs"}, generate_all_pattern_jobs);
  register_rec_menu();
}

void load_misc_vars() {
  char folder[TEXT_SIZE], path[TEXT_SIZE];
  make_misc_vars_dir(folder);
  format_text(path, sizeof path, "%s/Misc_Vars.txt", folder);
  FILE* f = fopen(path, "r");
  // Without the file the globals and variables keep the values they had before the call.
  if (f == nullptr) return;
  char line[900];
  while (fgets(line, sizeof line, f)) {
    rtrail(line);
    get_broke(line);
    const char* key = broke[0][0];
    // atoi gives 0 for a value that does not start with a number, so such a line sets its key to
    // 0.
    const int value = atoi(broke[0][1]);
    if (strings_compare(key, "Wood_Extra_Z")) {
      wood_extra_z = value;
      set_or_make("Wood_Extra_Z", 0, value);
    } else if (strings_compare(key, "External_Program_Active")) {
      external_program_active = value;
      set_or_make("External_Program_Active", 0, value);
      // Called after both the global and the variable hold the new value, so the lines are brought
      // in step with the state just read.
      apply_line_activity();
    }
  }
  fclose(f);
}

void refresh_pall_texts() {
  trace_text(" run_p_fresh_texts ");
  // The two calls split the one table at entry 22: "PALL" fills the 30 entries 22 to 51,
  // "PALL_MSGS" the 22 entries 0 to 21. Moving the boundary constant shifts both ranges together.
  toto_list("PALL", pall_msgs + PALL_MSG_FIRST_PALL, PALL_MSG_COUNT - PALL_MSG_FIRST_PALL);
  toto_list("PALL_MSGS", pall_msgs, PALL_MSG_FIRST_PALL);
}

void reset_stats_now() {}

int set_line_active(int line, int state) {
  const int robot = get_line_robot(line);
  // The variable takes the state before the robot is asked and keeps it whatever the robot
  // answers; only the run-time flag waits for result 0.
  set_or_make("Line_Active", line, state);
  const int base = line_var_base(line);
  // A negative base means the line has no robot variables of its own, so nothing is sent and the
  // out-of-range code is returned.
  const int result = base < 0 ? ROBOT_OUT_OF_RANGE : robot_write_d(&robot_driver_table, robot, base + LINE_D_ACTIVE, state);
  tracef("%s =%d", "ONOF", result);
  if (result == 0 && pall_work) pall_work->lines[line].line_active = state;
  return result;
}

int switch_line_active(int line, int state) {
  // Read once and kept, so that the hold and the release below always come as a pair even if the
  // setting changes in between.
  const bool hold = robot_writes_held();
  const int robot = get_line_robot(line);
  if (hold) robot_hold(&robot_driver_table, robot, 1);
  int result = set_line_active(line, state);
  int slave = -1;
  // The slave is touched only after the line itself was written. When the slave fails, its code is
  // what the caller gets, not the result of switching the first line off again.
  if (result == 0 && find_shadow_slave(line, &slave) && slave >= 0 && slave < MAX_PALL_LINES) {
    result = set_line_active(slave, state);
    // The pair runs together or not at all: a master switched on whose
    // slave refused goes off again, or its robot would run it while its
    // button still offers to switch it on. (Switched off, it stays off.)
    if (result != 0 && state != 0) set_line_active(line, 0);
  }
  if (hold) robot_hold(&robot_driver_table, robot, 0);
  return result;
}

const char* make_tmp_jobs_dir() {
  static char folder[TEXT_SIZE];
  // The folders are made from the outside in, one level per call. The buffer is static, so the
  // returned text lasts only until the next call rewrites it.
  str_set(folder, "../TMP", sizeof folder);
  make_folder(folder);
  format_text(folder, sizeof folder, "%s/%s", "../TMP", Plint_Setup_Application.Name);
  make_folder(folder);
  const double version = program_version;
  const int major = static_cast<int>(version);
  // Four decimals of the version become a whole number, the 0.5 rounding away floating-point
  // error: 3.0512 gives 30512, and modulo 10000 leaves 512, so the folder is "3-512". Leading
  // zeros are not kept.
  const int minor = static_cast<int>(version * 10000 + 0.5) % 10000;
  format_text(folder, sizeof folder, "%s/%s/%d-%d", "../TMP", Plint_Setup_Application.Name, major, minor);
  make_folder(folder);
  return folder;
}

int generate_all_pattern_jobs() {
  const char* folder = make_tmp_jobs_dir();
  int failed = 0;
  const int count = num_items_in_group(GRP_PALLETTE);
  for (int i = 0; i < count; i++) {
    sUser* pattern = get_item_by_index(GRP_PALLETTE, i);
    // A name that would lead out of the folder writes no file.
    if (pattern == nullptr || !is_safe_item_name(pattern->Name)) continue;
    char file[TEXT_SIZE];
    format_text(file, sizeof file, "%s.jbi", pattern->Name);
    show_msg("Generate", folder, file, 1);
    set_product_variables(pattern->Name, 0);
    if (write_line_robot_frames(0, 0, pattern, folder, file) != 0) failed++;
  }
  // Line 0 takes its own pattern's values again.
  set_product_variables(nullptr, 0);
  hide_msg();
  return failed;
}

int menu_done_base() { return add_sample(0); }
int menu_done_paper() { return add_sample(1); }
int menu_done_box() { return add_sample(2); }
// Adds the three samples in stage order 0, 1, 2: base, paper, box.
int menu_add_base_paper_box() {
  for (int stage = 0; stage < 3; stage++) add_sample(stage);
  return 0;
}
