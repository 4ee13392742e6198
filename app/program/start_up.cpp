// The start-up sequence.
#include "app/program/start_up.h"

#include <unistd.h>

#include <cfenv>
#include <cstring>

#include "app/cell/cell_groups.h"
#include "app/cell/cell_start.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/production_records.h"
#include "app/palletising/incoming_conveyor.h"
#include "app/palletising/line_init.h"
#include "app/palletising/pall_start.h"
#include "app/palletising/pall_work.h"
#include "app/pick_place/pp_groups.h"
#include "app/pick_place/pp_start.h"
#include "app/plant_io/plant_io_start.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_start.h"
#include "app/screens/screens.h"
#include "app/shell/alarms.h"
#include "app/shell/event_log.h"
#include "app/shell/front.h"
#include "shared/lang_text.h"
#include "app/shell/lang_choice.h"
#include "app/shell/link_icons.h"
#include "app/shell/main_loop.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/store/operator_change.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "app/store/store_menus.h"
#include "app/vision/part_models.h"
#include "app/vision/vision_start.h"
#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "shared/watchdog.h"

void register_host_callbacks() {
  cKey_Base keys{};
  keys.trace_switch = &ongo_trace_on;
  keys.trace_line = log_line;
  keys.dog_row = show_dog_row;
  keys.task_row = show_task_row;
  keys.fatal = fatal_box;
  // A library warning shows for its 10 seconds without holding the tick.
  keys.warn = show_warning_10s;
  keys.program_version = &program_version;
  keys.user_name = operator_item.Name;
  keys.number = 6;
  keys.question = is_trace_page_shown;
  store_zero_functions(keys);
  // The robot layer reports each link state; the shell keeps it in
  // "Communication_Robot" and shows the robot's icon.
  robot_comm_state_display = set_robot_communication;
}

void screens_init() {
  prs task{};
  str_set(task.name, "Get dog_msg", sizeof task.name);
  task.flags = PRANCE_REPLACE;
  task.clock_type = 0;
  task.period = 1000;
  task.fn = dog_msg_task;
  add_any_prance(&SYS_prance, task);
}

namespace {

void set_program_folders() {
  static char cwd[TEXT_SIZE];
  current_dir(cwd);
  str_set(WORKING_DIRECTORY, cwd, TEXT_SIZE);
  format_text(BASE_DIRECTORY, TEXT_SIZE, "%s/..", WORKING_DIRECTORY);
  format_text(APP_DIRECTORY, TEXT_SIZE, "%s/APP_DATA", BASE_DIRECTORY);
  // The run variables ("Run Time Info") belong to this installation.
  str_set(AUTO_DATA_DIRECTORY, WORKING_DIRECTORY, TEXT_SIZE);
  // So are the settings the window toolkit keeps (its file dialogs').
  keep_toolkit_settings_in(WORKING_DIRECTORY);
}

bool application_has_modbus() {
  const s1P* modbus = item_slot(&Plint_Setup_Application, APPLICATION_FIELD_MODBUS);
  return modbus && modbus->blines.count > 0;
}

struct sNamed_Step {
  const char* name;  // null: registered without a step name
  void (*step)();
};

// The development menus, in the order the engineering menu lists them.
const sNamed_Step development_menus[] = {
    {"development_backup", [] { development_backup(); register_new_app_menu(); }},
    {"development_names", add_names_menu},
    {"development_line", register_mezure_menu},
    {"development_any_data", development_any_data},
    {"development_pall", register_pall_dev_menus},
    {"development_telegrams", add_telegram_menu},
    {"development_disk_telegrams", add_disk_telegram_menu},
    {"development_visi", register_vision_menu},
    {"development_sidur_list", development_sidur_list},
    {"development_moto", add_robot_development_menus},
    {"development_pall_app", development_pall_app},
    {nullptr, add_io_development_menu},
    {nullptr, register_gval_menu},
    {nullptr, register_event_grid_menu},
};

// After a stop signal the steps left are not run: the program is ending,
// and they would start the cell on a store whose load stopped. Traced once.
bool start_up_stopped() {
  static bool traced = false;
  if (stop_signal_seen() == 0) return false;
  if (!traced) {
    traced = true;
    trace_number("Start-Up Stopped After Step", num_start_steps_passed);
  }
  return true;
}

void run_named(const char* name, void (*step)()) {
  if (start_up_stopped()) return;
  if (name) start_step(name);
  step();
}

// The screens the steps add take their texts once, before the splash goes
// (and when the sequence stops early).
struct Screen_Texts_Held {
  bool held = true;
  Screen_Texts_Held() { hold_screen_texts(); }
  ~Screen_Texts_Held() { release(); }
  void release() {
    if (held) release_screen_texts();
    held = false;
  }
};

}  // namespace

void register_subsystem_groups() {
  register_plant_io_groups();
  register_app_setup_groups();
  register_pallet_design_groups();
  register_history_group();
  register_pall_groups();
  register_incoming_conveyor();
  register_pick_place_apps();
  register_pick_place_groups();
  register_cell_groups();
  register_vision_groups();
  register_parts_group();
}

void run_start_up_steps() {
  Screen_Texts_Held screen_texts;
  num_start_steps_passed = 0;
  register_host_callbacks();
  // Invalid operations, division by zero, overflow, underflow and precision
  // give infinities or not-a-number values instead of raising.
  fedisableexcept(FE_ALL_EXCEPT);
  count_program_runs();
  set_program_folders();
  // The link icons' pictures lie beside the working folder.
  load_comm_images();
  start_step("dog_init");
  dog_init(0);
  start_step("Prance");
  prance_init();
  run_named("screens_init", screens_init);
  run_named("reset_picb", reset_picb);
  register_subsystem_groups();
  run_named("assemble_groups", assemble_groups);
  run_named("setup_setup", setup_setup);
  run_named("wake_paths", wake_paths);
  run_named("wake_objects_handling", wake_objects_handling);
  run_named("wake_mezure", [] { register_fudge_things(); });
  run_named("gogo_names", gogo_names);
  run_named("wake_up_alarms", wake_up_alarms);
  run_named("wake_up_log", wake_up_log);
  run_named("wake_up_io_bord", wake_up_io_bord);
  trace_pair("Plint_Setup_Application", Plint_Setup_Application.Name);
  if (!start_up_stopped() && application_has_modbus()) run_named("wake_up_modbus", wake_up_modbus);
  run_named("poll_io_Initiate", poll_io_Initiate);
  // The plant links stand here until the palletising module starts them.
  run_named(nullptr, open_plant_links);
  for (const sNamed_Step& menu : development_menus) run_named(menu.name, menu.step);
  if (start_up_stopped()) return;
  screen_texts.release();
  show_info_line(nullptr);
  if (Win_Ongo) {
    // The trace window starts in the work area, below the main window's
    // header, so that the alarms and messages stay readable; it is put
    // there whatever a window before it was moved to.
    Win_Ongo->Visible = false;
    place_trace_window();
    // It changes sides with the reading direction.
    add_fresh_text_fn("trace window place", place_trace_window);
    Win_Ongo->Visible = trace_window_at_start != 0;
    ongo_trace_on = Win_Ongo->Visible ? 1 : 0;
  }
  if (form_about) form_about->Hide();
  // The command line's operator first, then the set-up's default user, so
  // that the default user is the one logged on at the end.
  log_on_at_start(startup_operator_name);
  if (start_up_stopped()) return;
  log_on_at_start(item_field_value(&Plint_Setup, SETUP_FIELD_DEF_USER));
  if (front && front->Atabs->PageCount() > 0) front->Atabs->ActivePageIndex = 0;
}
