#include "app/palletising/line_monitor.h"

#include <cstdlib>
#include <cstring>

#include "app/pallet_design/adjust_layers_window.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/stage_times.h"
#include "app/palletising/cell_map.h"
#include "app/palletising/line_init.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_buttons.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_start.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_monitor.h"
#include "app/robot/item_locations.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/basics.h"
#include "app/shell/lang_warnings.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/auths.h"
#include "shared/lang_text.h"
#include "shared/names.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

sLangText line_dog_states[LINE_DOG_STATES] = {
    {"plan ", "plan "},
    {"MONITOR_PAL_LINE_Monitor_Robot", "MONITOR_PAL_LINE_Monitor_Robot"},
    {"MONITOR_PAL_LINE_Update_Scr", "MONITOR_PAL_LINE_Update_Scr"},
    {"MONITOR_PAL_LINE_ITCHUL_PRESSED", "MONITOR_PAL_LINE_ITCHUL_PRESSED"},
    {"MONITOR_PAL_LINE_ITCHUL_QN", "MONITOR_PAL_LINE_ITCHUL_QN"},
    {"MONITOR_PAL_LINE_ITCHUL_DO", "MONITOR_PAL_LINE_ITCHUL_DO"},
    {"MONITOR_PAL_ITCHUL_2", "MONITOR_PAL_ITCHUL_2"},
    {"MONITOR_PAL_LINE_OFF_PRESSED", "MONITOR_PAL_LINE_OFF_PRESSED"},
    {"MONITOR_PAL_LINE_ON_PRESSED", "MONITOR_PAL_LINE_ON_PRESSED"},
    {"MONITOR_PAL_LINE_SET_EMPTY", "MONITOR_PAL_LINE_SET_EMPTY"},
    {"MONITOR_PAL_LINE_SET_JUST_WOOD", "MONITOR_PAL_LINE_SET_JUST_WOOD"},
    {"MONITOR_PAL_LINE_SET_WOOD_AND_PAPER", "MONITOR_PAL_LINE_SET_WOOD_AND_PAPER"},
    {"MONITOR_PAL_LINE_CLEAR_BOXS", "MONITOR_PAL_LINE_CLEAR_BOXS"},
    {"MONITOR_PAL_LINE_OVERRIDE_PRESSED", "MONITOR_PAL_LINE_OVERRIDE_PRESSED"},
    {"MONITOR_PAL_LINE_ADJ_ON_PAL_PRESSED", "MONITOR_PAL_LINE_ADJ_ON_PAL_PRESSED"},
    {"MONITOR_PAL_LINE_EJECT_PRESSED", "MONITOR_PAL_LINE_EJECT_PRESSED"},
    {"MONITOR_PAL_LINE_RESET_PRESSED", "MONITOR_PAL_LINE_RESET_PRESSED"},
    {"plan ", "plan "},
    {"MONITOR_PAL_LINE_end ", "MONITOR_PAL_LINE_end "},
};

double line_refusal_seconds = 10.0;
void (*line_panel_refresh_hook)(int line, int choices_shown) = nullptr;

namespace {

constexpr long STEP_DONE = -100;

const char* robot0_value(const char* key) {
  const char* v = num_robot_items > 0 ? get_item_field_value(&robot_items[0], key, 0) : nullptr;
  return v ? v : "";
}

bool robot0_serial_make() {
  const char* make = robot0_value("rob_Type:");
  return strings_compare(make, "Toshiba") || strings_compare(make, "Adept") || strings_compare(make, "Staubli_V2");
}

void refresh_panel(int line, int choices_shown) {
  if (line_panel_refresh_hook) line_panel_refresh_hook(line, choices_shown);
}

bool line_is_active(int line) { return pall_work && pall_work->lines[line].line_active != 0; }

// A refusal of the initialise request: the timed message, and its reason
// in the info window after the request's own line.
void refuse_init(const char* title, const char* text) {
  pall_info_text(title, text);
  // The message line keeps it after the timed message went.
  char line[TEXT_SIZE];
  format_text(line, sizeof line, "%s - %s", title, text);
  flash_message_colours(line, 0xff, 0x80);
  show_msg_timed(title, text, nullptr, line_refusal_seconds);
}

// The pattern allows the line with its source, by its "Only_On:" rows (no
// rows: every line and source).
bool combination_allowed(sUser* pattern, int line) {
  S0buffer* rows = item_table_rows(pattern, "Only_On:");
  const int n = rows && rows->data ? num_in_buffer(rows) : 0;
  if (n == 0) return true;
  const int source = pall_line_to_source(line);
  for (int r = 0; r < n; r++) {
    const auto* row = static_cast<const sBLine*>(position_in_buffer(rows, r));
    if (get_indexed_option(bline_cell(row, 0)) - 1 == line && get_indexed_option(bline_cell(row, 1)) - 1 == source)
      return true;
  }
  return false;
}

int pattern_layer_count(sUser* pattern) { return table_row_count(item_slot(pattern, PAT_FIELD_LAYERS)); }

// One write of a line variable with its info line; the hold around it when
// the cell holds its robots for writes (released whatever the write gave).
using line_write = int (*)(sPass_To_Dll*, int, int, int);
int held_line_writes(int robot, std::initializer_list<std::pair<int, int>> writes, line_write write) {
  const bool hold = robot_writes_held();
  if (hold) robot_hold(&robot_driver_table, robot, 1);
  int result = 0;
  for (const auto& [number, value] : writes) {
    const int r = write(&robot_driver_table, robot, number, value);
    pall_info_msg(PALL_INFO_TEXT, r == 0 ? PALL_MSG_OK : PALL_MSG_FAILURE);
    if (r != 0) result = r;
  }
  if (hold) robot_hold(&robot_driver_table, robot, 0);
  return result;
}

// The initialise questions: 0 to go on, else the request stops at idle.
int init_questions(sPall_Line_Dog* d) {
  const int line = d->line_index;
  sUser* pattern = get_line_pallette(line);
  // Each refusal names the item and field it misses.
  char text[TEXT_SIZE];
  if (pattern == nullptr) {
    format_text(text, sizeof text, "Line %d Pallette %s Not Found", line + 1, pall_line_dogs[line].pattern_name);
    refuse_init("Invalid Pallet", text);
    return -1;
  }
  // A line whose robot is none of the cell's would write robot 0's
  // variables, and a pattern without layers gives the robot nothing to
  // build: neither reaches the robot.
  if (line_robot_unknown[line]) {
    sUser* line_item = get_pall_line(line);
    const char* robot = line_item ? get_item_field_value(line_item, "Robot:", 0) : nullptr;
    format_text(text, sizeof text, "Line Has No Robot: %s Robot: %s", line_item ? line_item->Name : "",
                robot ? robot : "");
    refuse_init("Invalid Line", text);
    return -1;
  }
  if (pattern_layer_count(pattern) == 0) {
    format_text(text, sizeof text, "Pattern Has No Layers: %s Layers:", pattern->Name);
    refuse_init("Invalid Pallet", text);
    return -1;
  }
  if (!combination_allowed(pattern, line)) {
    refuse_init("Invalid Combination", "אין אפשרות למשטח מקו הזנה לקו משטוח");
    return -1;
  }
  if (ask_warnings("on init") != 0) {
    pall_info_text("Not Confirmed", "on init");
    return -1;
  }
  const int warn = find_item_field(pattern, "Warn_Init:");
  if (warn >= 0 && ask_check_list(pattern, warn) != 0) {
    pall_info_text("Not Confirmed", "Warn_Init:");
    return -1;
  }
  return 0;
}

// On (1) or off (0) from the front page: the status button and the line's
// Selected.txt, the run mode of its robot, its area's cell map.
void switch_from_front(sPall_Line_Dog* d, int on) {
  const int line = d->line_index;
  if (on && check_line_source(line) != 0) return;
  if (switch_line_active(line, on) != 0) return;
  show_line_status_button(line, on ? LINE_MODE_STOP : LINE_MODE_RUN, 1);
  if (on) set_robot_request(d->robot_index, 75);
  if (line_area[line] >= 0) show_line_cell_map(line_area[line], 0);
}

void init_line_from_request(sPall_Line_Dog* d) {
  const int line = d->line_index;
  refresh_panel(line, 0);
  trace_text("IT");
  if (switch_line_active(line, 0) != 0) {
    pall_info_text("Switch Off", pall_msgs[PALL_MSG_FAILURE].tag);
    d->step = LINE_DOG_MONITOR;
    return;
  }
  if (init_pall_line(line) != 0) {
    // The line stays off and waits for another initialisation (its button
    // and file say so, init_pall_line); nothing more goes to its robot.
    pall_info_num(PALL_INFO_TEXT, pall_info_words("Line Left Off"), line + 1);
    d->step = LINE_DOG_MONITOR;
    return;
  }
  d->step = LINE_DOG_INIT_AFTER;
}

// One state; false ends the call.
bool run_state(sPall_Line_Dog* d) {
  const int line = d->line_index;
  // The line's variable block, looked up by the states that write to it
  // (the watchdog runs every tick, mostly in the state that only waits).
  const auto base = [line] { return line_var_base(line); };
  const int robot = d->robot_index;
  auto idle = [d] { d->step = LINE_DOG_MONITOR; };
  switch (d->step) {
    case LINE_DOG_PLAN: idle(); return false;
    case LINE_DOG_MONITOR:
      if (d->pending_counter == robot_data_counter) return false;
      d->pending_counter = robot_data_counter;
      d->step = LINE_DOG_UPDATE_SCREEN;
      return true;
    case LINE_DOG_UPDATE_SCREEN:
      update_stage_time_stats(line);
      refresh_panel(line, !line_is_active(line));
      idle();
      return true;
    case LINE_DOG_INIT_PRESSED:
      tracef("%s =%d", "Itchul ", line);
      attach_pall_info(false);
      pall_info_num(PALL_INFO_TRANSLATED, pall_info_words("Init Requested"), line + 1);
      d->step = check_line_source(line) != 0 ? LINE_DOG_MONITOR : LINE_DOG_INIT_QUESTIONS;
      if (d->step == LINE_DOG_MONITOR) pall_info_text("Source Conveyor", pall_msgs[PALL_MSG_FAILURE].tag);
      return true;
    case LINE_DOG_INIT_QUESTIONS: d->step = init_questions(d) != 0 ? LINE_DOG_MONITOR : LINE_DOG_INIT_DO; return true;
    case LINE_DOG_INIT_DO: init_line_from_request(d); return true;
    case LINE_DOG_INIT_AFTER: {
      const char* rise = get_item_field_value(&pall_app_item, "Rise_Init:", 0);
      if (rise && is_switch_on(rise) && robot0_serial_make()) send_robot_command_plain(1091);
      idle();
      return true;
    }
    case LINE_DOG_OFF_PRESSED:
    case LINE_DOG_ON_PRESSED:
      switch_from_front(d, d->step == LINE_DOG_ON_PRESSED);
      robot_data_counter++;
      idle();
      return true;
    case LINE_DOG_SET_EMPTY:
    case LINE_DOG_EJECT:
      if (base() >= 0)
        held_line_writes(robot, {{base() + LINE_D_PALLET_STAGE, d->step == LINE_DOG_EJECT ? LINE_STATE_EJECT : LINE_STATE_EMPTY}},
                         robot_write_d);
      idle();
      return true;
    case LINE_DOG_SET_JUST_WOOD:
    case LINE_DOG_SET_WOOD_AND_PAPER:
      if (base() >= 0)
        held_line_writes(robot,
                         {{base() + LINE_D_PALLET_STAGE,
                           d->step == LINE_DOG_SET_JUST_WOOD ? LINE_STATE_JUST_WOOD : LINE_STATE_WOOD_AND_PAPER}},
                         robot_write_d);
      d->step = LINE_DOG_CLEAR_BOXES;
      return true;
    case LINE_DOG_CLEAR_BOXES:
      if (base() >= 0) held_line_writes(robot, {{base() + LINE_D_LAYERS_DONE, 0}, {base() + LINE_D_PLACES_DONE, 0}}, robot_write_d);
      idle();
      return true;
    case LINE_DOG_OVERRIDE:
      tracef("%s =%d =%d =%d", "Line ", line, robot, base() + LINE_D_PALLET_STAGE);
      if (base() >= 0) held_line_writes(robot, {{base() + LINE_D_PALLET_STAGE, line_override_count[line]}}, robot_write_b);
      idle();
      return true;
    case LINE_DOG_ADJ_ON_PALL:
      show_adjust_layers(get_pall_line(line), robot, line);
      idle();
      return true;
    case LINE_DOG_RESET:
      if (get_pall_line(line)) wait_ms(500);
      idle();
      return true;
    case LINE_DOG_ERROR:
      trace_text("ERROR");
      d->step = LINE_DOG_END;
      return true;
    case LINE_DOG_END: d->active = 0; return false;
    default: trace_number("GOT TO BAD VAL", d->step); return false;
  }
}

bool registered(const sDog* dog) {
  for (const sDog* d : active_dogs)
    if (d == dog) return true;
  return false;
}

}  // namespace

int start_line_monitors() {
  trace_text("MONITOR_PAL_LINEP INIT");
  const int lines = pall_line_count();
  int unmonitored = 0;
  for (int n = 0; n < lines; n++) {
    sPall_Line_Dog* dog = &pall_line_dogs[n];
    dog->line_index = n;
    dog->robot_index = get_line_robot(n);
    make_run_time_info_dir(dog->run_time_folder, n);
    // Every line's watchdog carries the same name: a record registered
    // before keeps its slot and starts again.
    if (registered(dog)) {
      dog->step = LINE_DOG_PLAN;
      dog->active = 1;
      continue;
    }
    if (add_active_dog(0, "Monitor Pall", dog, pall_line_monitor_step, line_dog_states, LINE_DOG_STATES) == 0) {
      unmonitored++;
      tracef("%s =%d", "Line Not Monitored", n + 1);
    }
  }
  if (unmonitored > 0) {
    char text[120];
    format_text(text, sizeof text, "%d lines not monitored: the watchdog table is full", unmonitored);
    show_msg_timed("Monitor Pall", text, nullptr, line_refusal_seconds);
  }
  return unmonitored;
}

long pall_line_monitor_step(sDog* dog) {
  auto* d = static_cast<sPall_Line_Dog*>(dog);
  const int line = d->line_index;
  if (line < 0 || line >= MAX_PALL_LINES) return STEP_DONE;
  // The front page's request, one a tick in the order they were made.
  if (line_dog_request[line] != 0) {
    d->step = line_dog_request[line];
    next_line_request(line);
  }
  while (run_state(d)) {
  }
  return STEP_DONE;
}

int ask_line_empty_state(int line, const char* function) {
  if (line < 0 || line >= MAX_PALL_LINES || function == nullptr) return -1;
  static sLangText setup_screens{"Setup_Screens:"};
  if (!is_authorized(&setup_screens, 1)) return -1;
  struct Kind {
    const char* function;
    const char* question;
    int step;
  };
  static const Kind kinds[] = {{"Line is Empty", "Line Clear", LINE_DOG_SET_EMPTY},
                               {"Line_Has_Only_Wood_Base", "Line Just Wood", LINE_DOG_SET_JUST_WOOD},
                               {"Just_Base_And_Paper", "Line Just Wood And Paper", LINE_DOG_SET_WOOD_AND_PAPER}};
  const Kind* kind = nullptr;
  for (const Kind& k : kinds)
    if (strcmp(function, k.function) == 0) kind = &k;
  if (kind == nullptr) return -1;
  sLang_Warning w{};
  str_set(w.title, kind->question, sizeof w.title);
  str_set(w.file_name, kind->question, sizeof w.file_name);
  // Each translation is taken before the next one overwrites it.
  char cancel[64], doit[64];
  str_set(cancel, toto("PALL", "CANCEL").text, sizeof cancel);
  str_set(doit, toto("PALL", "DO").text, sizeof doit);
  w.buttons[0].caption = cancel;
  w.buttons[1].caption = doit;
  // A fixed buffer's slots follow its header at once.
  struct {
    S0buffer header;
    sWarning_Text slots[4];
  } texts{};
  init_fixed_buffer(&texts.header, "Line Qn", 0, 4, sizeof(sWarning_Text));
  char number[16];
  format_text(number, sizeof number, "%d", line + 1);
  add_warning_text(&texts.header, "{f1}", number);
  w.substitutions = &texts.header;
  const int answer = ask_warning(&w);
  trace_number("Anz", answer);
  // Only "DO" carries the request out: a cancelled question, a closed
  // window or a missing question file leave the line as it is.
  if (answer == 1) post_line_request(line, kind->step);
  return 0;
}
