/*
 * Turns the front page's events into the run states of the tray application. A press of "Start:"
 * is read by the stored mode: it stops a running batch, continues a stopped one or initialises a
 * chosen one. The mode is stored only after the button has been found and captioned, so what a
 * press does matches what the button shows.
 */
#include "app/pick_place/tray_run.h"

#include "app/pick_place/generic_run.h"
#include "app/pick_place/pp_run_screen.h"
#include "app/pick_place/pp_start.h"
#include "app/pick_place/tray_start.h"
#include "app/pick_place/xtray_dog.h"
#include "app/robot/location_conversions.h"
#include "app/robot/robot_sequences.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/trace_format.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

int tray_start_mode[TRAY_PANELS] = {0};
char tray_start_captions[TRAY_START_MODES][TRAY_START_CAPTION_SIZE] = {"", "STOP", "RUN", "INI:"};

namespace {

// The cycle record of an initialised run.
constexpr int CYCLE_RUN_INITIALISED = 16;

void start_pressed() {
  trace_label("I + ETC Pressed");
  switch (tray_start_mode[0]) {
    case 1:
      trace_label("Stop Pressed");
      tray_stop();
      break;
    case 2:
      trace_label("Cont Pressed");
      // While the flag is off the press changes nothing: the mode stays 2 and the caption stays
      // "RUN".
      if (pp_continue_allowed) tray_continue();
      break;
    case 3:
      trace_label("INI Pressed");
      // Must come before tray_run: ending an eject under way leads to tray_stop, which would put a
      // run just started back into mode 2.
      end_pp_robot_work();
      reset_robot_serial_link();
      tray_run();
      add_pp_cycle_record(CYCLE_RUN_INITIALISED);
      pp_ini_hook();
      break;
    default:
      break;
  }
}

// The first character must match exactly, whatever strings_compare accepts, and a null text
// matches no tag.
bool is_tag(const char* text, const char* tag) { return text && text[0] == tag[0] && strings_compare(text, tag); }

}  // namespace

void set_tray_buttons_for_run(int running) {
  sScreen_Panel* panel = first_screen_panel(&tray_screen);
  if (!panel || !panel->definition) return;
  const int count = panel->definition->rows[TRAY_BUTTON_ROW].count;
  bool available = true;
  for (int i = 0; i < count; i++) {
    TAdvGlowButton* button = panel_control<TAdvGlowButton>(panel, TRAY_BUTTON_ROW, i);
    if (!button) continue;
    // From index 3 on the value is carried over: while running, "Rgo:" at index 3 looks
    // unavailable because "Eject:" at index 2 does.
    if (i < 3) available = i == 0 || running == 0;
    mark_pp_button(button, available);
  }
}

int set_tray_start_mode(int panel, int mode) {
  // The front page has one panel, and the mode is that panel's.
  if (panel != 0 || mode < 0 || mode >= TRAY_START_MODES) return 0;
  TAdvGlowButton* start = panel_control<TAdvGlowButton>(first_screen_panel(&tray_screen), TRAY_BUTTON_ROW, 0);
  if (!start) return 0;
  show_pp_start_caption(start, "xtray", tray_start_captions[mode], mode == 1);
  tray_start_mode[panel] = mode;
  // The caption follows a language change.
  add_fresh_text_fn("tray start caption", [] { set_tray_start_mode(0, tray_start_mode[0]); });
  return 0;
}

int tray_run() {
  set_tray_buttons_for_run(1);
  set_tray_start_mode(0, 1);
  return 0;
}

// The eject's error step calls this too, so a failed eject leaves the page stopped with "RUN" on
// the button.
int tray_stop() {
  set_tray_buttons_for_run(0);
  set_tray_start_mode(0, 2);
  return 0;
}

// Sets the same look and mode as tray_run; the link reset and the cycle record belong to the
// initialising press alone.
int tray_continue() {
  set_tray_buttons_for_run(1);
  set_tray_start_mode(0, 1);
  return 0;
}

long tray_gui_loop(const char* text, long code, sUser*) {
  if (code & GUI_SELECTOR_CHANGED) {
    // Ended before the choice, because a failing eject sets mode 2 and would overwrite the mode 3
    // that select_tray_batch sets.
    end_pp_robot_work();
    return select_tray_batch(text);
  }
  if (!(code & GUI_BUTTON)) return 0;
  if (is_tag(text, "Start:")) start_pressed();
  if (is_tag(text, "Home:")) {
    trace_label("Home Pressed");
    go_home();
  }
  if (is_tag(text, "Eject:")) {
    trace_label("Eject Pressed");
    start_xtray_dog();
  }
  if (is_tag(text, "Rgo:")) {
    trace_label("Rgo Pressed");
    end_pp_robot_work();
    send_alarm_modes_3();
  }
  return 0;
}
