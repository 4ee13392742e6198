#include "app/pick_place/generic_run.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/pick_place/pp_run_screen.h"
#include "app/pick_place/pp_start.h"
#include "app/pick_place/xgeneric_dog.h"
#include "app/robot/location_conversions.h"
#include "app/robot/robot_link_setup.h"
#include "app/robot/robot_sequences.h"
#include "app/robot/robot_serial_link.h"
#include "app/screens/control_factory.h"
#include "app/shell/start_steps.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

int32_t generic_status = 0;
int32_t pp_continue_allowed = 0;
sUser pp_part_item;
sUser generic_run_stamp;

namespace {

sLangText run_buttons[GENERIC_BUTTONS] = {
    {"Start:", "התחל"},
    {"Home:", "נקודת אפס"},
    {"Eject:", "החלף מגש"},
    {"Rgo:", "בטוח"},
};

sRow_Def run_rows[4] = {
    {"pictures", CTL_PICTURE, 2, 0x202, 25, 45, nullptr, nullptr, 0},
    {"labels", CTL_LABEL, 2, 0x2102, 5, 45, nullptr, nullptr, 0},
    {"meters", CTL_METER, 6, 0x12, 12, 30, nullptr, nullptr, 0},
    {"buttons", CTL_GLOW_BUTTON, GENERIC_BUTTONS, 0x42c10, 8, 45, nullptr, run_buttons, 0},
};

sScreen_Panel run_panels[1] = {{&generic_run_panel, 0x40801}};

// The status texts of "Start:", by status, each in a buffer of its own.
constexpr int STATUS_TEXT_SIZE = 450;
char status_texts[4][STATUS_TEXT_SIZE] = {"", "STOP", "RUN", "INI:"};

// The counters of the run stamp; nothing counts them yet.
long stamp_items = 0, stamp_shelves = 0, stamp_generics = 0;

const char* const stamp_keys[RUN_STAMP_FIELDS] = {"Date:", "Time_Start:", "Time_End:", "Mana:",
                                                  "Part:", "Items:", "Shelves:", "generics:"};
// A stamp value holds at most 899 characters.
constexpr int STAMP_VALUE_LIMIT = 900;
enum { STAMP_DATE, STAMP_START, STAMP_END, STAMP_MANA, STAMP_PART, STAMP_ITEMS, STAMP_SHELVES, STAMP_GENERICS };

// The panel of the run screen, only while the run screen is the first
// screen opened: with no run screen, or another screen first, no screen is
// changed.
sScreen_Panel* run_panel() { return first_screen_panel(&RunTab); }

TAdvGlowButton* run_button(sScreen_Panel* panel, int index) {
  return panel_control<TAdvGlowButton>(panel, GENERIC_BUTTON_ROW, index);
}

void set_stamp(int field, const char* value) {
  s1P& slot = generic_run_stamp.param_slots[field];
  str_set(slot.key, stamp_keys[field], sizeof slot.key);
  snprintf(slot.value, STAMP_VALUE_LIMIT, "%s", value ? value : "");
}

void stamp_time(int field) {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[40];
  snprintf(text, sizeof text, "%d:%d", local.tm_hour, local.tm_min);
  set_stamp(field, text);
}

// INI: a fresh stamp with the date, the start time and the job.
void stamp_run_start() {
  memset(static_cast<void*>(&generic_run_stamp), 0, sizeof generic_run_stamp);
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[40];
  snprintf(text, sizeof text, "%d/%d/%02d", local.tm_mday, local.tm_mon + 1, local.tm_year % 100);
  set_stamp(STAMP_DATE, text);
  stamp_time(STAMP_START);
  set_stamp(STAMP_MANA, pp_job_item.Name);
  set_stamp(STAMP_PART, pp_job_item.param_slots[0].value);
}

// Stop: the end time and the counters.
void stamp_run_end() {
  stamp_time(STAMP_END);
  const long counters[3] = {stamp_items, stamp_shelves, stamp_generics};
  for (int k = 0; k < 3; k++) {
    char text[24];
    snprintf(text, sizeof text, "%ld", counters[k]);
    set_stamp(STAMP_ITEMS + k, text);
  }
}

void start_pressed() {
  trace_label("I + ETC Pressed");
  switch (generic_status) {
    case 3:
      trace_label("INI Pressed");
      end_pp_robot_work();
      stamp_run_start();
      generic_state_running();
      add_pp_cycle_record(16);
      break;
    case 1:
      trace_label("Stop Pressed");
      stamp_run_end();
      generic_state_stopped();
      break;
    case 2:
      trace_label("Cont Pressed");
      if (pp_continue_allowed) {
        generic_state_continue();
        add_pp_cycle_record(16);
      }
      break;
    default:
      break;
  }
}

}  // namespace

sPanel_Def generic_run_panel = {"Pick_and_Place", 97, 97, 1, 0, run_rows, 4, generic_screen_fn};
sScreen RunTab = {"RunTab", run_panels, 1, 0, nullptr, "", nullptr};

sLayered_Menu generic_app_menu[GENERIC_MENU_ENTRIES] = {
    {0, 0, "Parts etc"},
    {1, GRP_GENERICS, nullptr},
    {1, GRP_ASSORTED_IOS, nullptr},
    {1, GRP_ASSORTED_LOCATIONS, nullptr},
    {1, GRP_GENERICS, nullptr},
    {0, 0, "App Related"},
    {1, GRP_GENERIC_ONE_PALL_GRAPHICS, nullptr},
    {0, 0, "TFL Related"},
    {1, GRP_TOOLS, nullptr},
    {1, GRP_FRAMES, nullptr},
    {1, GRP_LOCATIONS, nullptr},
    {1, GRP_PATHS, nullptr},
    {1, GRP_CONVEYORS, nullptr},
    {1, GRP_CAMERAS, nullptr},
    {1, GRP_LIGHTINGS, nullptr},
};

sLangText pick_place_texts[PICK_PLACE_TEXTS] = {
    {"Button INIT+ON+OFF"}, {"Finnished"}, {"Speed"}, {"Safe"}, {"Home 1"},
    {"Home 2"},             {"Log"},       {"CANCEL"}, {"DO"},
};

void set_generic_buttons_enabled(int running) {
  sScreen_Panel* panel = run_panel();
  if (!panel || !panel->definition) return;
  const int count = panel->definition->rows[GENERIC_BUTTON_ROW].count;
  for (int k = 0; k < count; k++) {
    TAdvGlowButton* button = run_button(panel, k);
    if (button) mark_pp_button(button, k == 0 || running == 0);
  }
}

int32_t show_generic_status(int32_t panel, int32_t status) {
  // The run screen has one panel, and the status is that panel's.
  if (panel != 0 || status < 0 || status > 3) return 0;
  TAdvGlowButton* start = run_button(run_panel(), 0);
  if (!start) return 0;
  show_pp_start_caption(start, "xgeneric", status_texts[status], status == 1);
  generic_status = status;
  // The caption follows a language change.
  add_fresh_text_fn("generic start caption", [] { show_generic_status(0, generic_status); });
  return 0;
}

int generic_state_running() {
  set_generic_buttons_enabled(1);
  show_generic_status(0, 1);
  return 0;
}

int generic_state_stopped() {
  set_generic_buttons_enabled(0);
  show_generic_status(0, 2);
  return 0;
}

int generic_state_continue() {
  set_generic_buttons_enabled(1);
  show_generic_status(0, 1);
  return 0;
}

long generic_screen_fn(const char* text, long code, sUser*) {
  if (code & GUI_SELECTOR_CHANGED) {
    end_pp_robot_work();
    return select_generic_job(text);
  }
  if (!(code & GUI_BUTTON) || text == nullptr) return 0;
  if (strings_compare(text, "Start:")) {
    start_pressed();
  } else if (strings_compare(text, "Home:")) {
    trace_label("Home Pressed");
    go_home();
  } else if (strings_compare(text, "Eject:")) {
    trace_label("Eject Pressed");
    start_xgeneric_dog();
  } else if (strings_compare(text, "Rgo:")) {
    trace_label("Rgo Pressed");
    end_pp_robot_work();
    send_alarm_modes_3();
  }
  return 0;
}

int select_generic_job(const char* name) {
  sUser* job = get_item_by_name(GRP_GENERICS, name);
  show_generic_status(0, 3);
  if (!job) return 0;
  memcpy(static_cast<void*>(&pp_job_item), job, sizeof pp_job_item);
  buf_check(&pp_job_item.params);
  memcpy(static_cast<void*>(&pp_part_item), job, sizeof pp_part_item);
  buf_check(&pp_part_item.params);
  return 1;
}

void init_generic_pp_app() {
  toto_list("X_PICK_PLACE", pick_place_texts, PICK_PLACE_TEXTS);
  open_screen(&RunTab);
  // The title follows a language change from the start, whether or not
  // anything has been chosen in the screen's list.
  add_fresh_text_fn("generic run title", [] { caption_pp_panel_title(&RunTab); });
  set_layered_engineering_menu(generic_app_menu, GENERIC_MENU_ENTRIES);
  fill_first_screen_list(&RunTab, GRP_GENERICS, nullptr);
  // "Home:", "Eject:" and "Rgo:" reach a serial robot over its message link,
  // as in a tray cell.
  if (robot0_is_serial_make()) {
    start_step("rs_init");
    open_robot_serial_link();
  } else {
    // Nothing else in a pick-and-place cell starts the robot driver or
    // connects the robots.
    start_cell_robots();
  }
}
