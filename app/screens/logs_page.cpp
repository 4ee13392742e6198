/*
 * Builds a tab with one panel holding a grid and four buttons, and refills the grid when a button
 * is pressed. open_logs_tab hands the static tables to add_screen and keeps the grid it finds in
 * the built row; log_grid_event, named in the panel's definition, sets the shared category mask
 * and calls fill_log_grid. The built flag and the grid pointer are file state, so forget_logs_tab
 * must run before the tab can be built again.
 */
#include "app/screens/logs_page.h"

#include <cstring>

#include "app/screens/control_factory.h"
#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/event_log.h"
#include "app/shell/trace_format.h"
#include "shared/lang_text.h"

namespace {

constexpr int LOG_PANEL_FLAGS = LAY_PCT_AREA | LAY_FIXED;

sScreen_Panel log_panels[1] = {};
sLangText log_buttons[4] = {
    {"Alarms", "Alarms"}, {"Com", "Com"}, {"Lots", "Lots"}, {"Users", "Users"}};
sRow_Def log_rows[2] = {
    {"grid", CTL_GRID, 1, LAY_PCT_AREA | LAY_NEW_ROW, 90, 100, nullptr, nullptr, 0},
    {"buttons", CTL_GLOW_BUTTON, 4, LAY_PCT_AREA | LAY_NEW_ROW, 8, 20, nullptr, log_buttons, 0},
};
sPanel_Def log_panel_def = {"", 100, 100, 0, 0, log_rows, 2, log_grid_event};
// No margin: the single panel fills the tab.
sScreen log_screen = {"LogTab", log_panels, 1, 0, nullptr, "", nullptr};
bool logs_tab_built = false;
TStringGrid* log_grid = nullptr;

}  // namespace

void open_logs_tab() {
  if (logs_tab_built) return;
  logs_tab_built = true;
  log_panels[0].definition = &log_panel_def;
  log_panels[0].flags = LOG_PANEL_FLAGS;
  int slot = add_screen(&log_screen);
  if (slot < 0) return;
  trace_number("$$$$XX  Log Tab", slot);
  if (log_panels[0].panel) log_panels[0].panel->Visible = true;
  TControl** grid_row = log_panels[0].row_controls[0];
  log_grid = grid_row ? dynamic_cast<TStringGrid*>(grid_row[0]) : nullptr;
  // The grid stays hidden until a button is pressed, and the language callback below refills it
  // only when it is visible.
  if (log_grid) log_grid->Visible = false;
  // A language change turns the grid's reading direction and shows its
  // headings and type names in the new language at once.
  add_fresh_text_fn("logs page texts", [] {
    translate_event_log_texts();
    if (!log_grid) return;
    log_grid->BiDiMode = language_bidi_mode();
    if (log_grid->Visible) fill_log_grid(0, log_grid);
  });
}

TStringGrid* logs_tab_grid() { return log_grid; }

void forget_logs_tab() {
  logs_tab_built = false;
  log_grid = nullptr;
  log_panels[0] = sScreen_Panel{};
}

long log_grid_event(const char* text, long code, sUser*) {
  if (code == GUI_COLOUR_QUERY) return clWhite;
  if (code != GUI_BUTTON || !text) return 0;
  trace_label("Pressed");
  trace_label(text);
  // A text that matches none of the four leaves the mask as it was, yet the grid is still shown
  // and refilled.
  if (!strcmp(text, "Alarms"))
    log_category_mask = LOG_CAT_ALARMS;
  else if (!strcmp(text, "Users"))
    log_category_mask = LOG_CAT_USERS;
  else if (!strcmp(text, "Com"))
    log_category_mask = LOG_CAT_COM;
  else if (!strcmp(text, "Lots"))
    log_category_mask = LOG_CAT_LOTS;
  if (!log_grid) return 0;
  log_grid->Visible = true;
  fill_log_grid(0, log_grid);
  return 0;
}
