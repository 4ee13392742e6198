/*
 * Looks lines up in the tables of pall_switch_item and runs the front page's external selection
 * panel. The look-ups first test that the item is loaded, then walk its rows and compare the
 * numbers read from the cells. A press on the panel's button flips external_program_active, which
 * is then saved, passed on to the line displays and shown as the button's text. The panel's
 * controls are found afresh through front_screens and screens at each use, so these functions do
 * nothing, or answer null, while the page is not built.
 */
#include "app/palletising/line_switching.h"

#include <cstdlib>
#include <cstring>

#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_work.h"
#include "app/screens/control_factory.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "shared/lang_text.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

constexpr int SWITCH_FIELD_SWITCH = 0;
constexpr int SWITCH_FIELD_SHADOWS = 1;
constexpr int SWITCH_COL_LINE = 0, SWITCH_COL_THING = 1, SWITCH_COL_CONVEYOR = 2, SWITCH_COL_VARIABLE = 3;
constexpr int SHADOW_COL_SLAVE = 0, SHADOW_COL_MASTER = 1, SHADOW_COL_THING = 2;

bool switching() { return pall_switch_item.Name[0] != 0; }

// A missing table counts as 0 rows, so loops bounded by this count never ask switch_row for a row
// of it.
int switch_rows(int field) {
  s1P* slot = item_slot(&pall_switch_item, field);
  return slot ? table_row_count(slot) : 0;
}

const sBLine* switch_row(int field, int r) { return table_row(item_slot(&pall_switch_item, field), r); }

// A line or conveyor cell: "(%x) title", read as its number.
int cell_option(const sBLine* row, int col) { return get_indexed_option(bline_cell(row, col)); }

// "Thing:" cells hold "<number>, <text>".
int cell_thing(const sBLine* row, int col) { return static_cast<int>(atol_text(bline_cell(row, col))); }

// Never null, so a caller may test the first character directly.
const char* app_text(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v ? v : "";
}

// Entry n of a line list: the line's field as "(%x) text", or no entry.
long line_list_entry(int n, const char* key) {
  sUser* line = get_pall_line(n);
  if (line == nullptr) return 0;
  const char* title = get_item_field_value(line, key, 0);
  // A line without the field still gets an entry, its number with an empty text.
  str_set(Dynamic_Combo_Item, make_indexed_text(n, title ? title : ""), 900);
  trace_pair("Co Texdt", Dynamic_Combo_Item);
  return 1;
}

// The on/off button of the first area's "External_Selection" panel.
// The first control of a row of the first area's "External_Selection"
// panel: row 0 the on/off button, row 1 the grid.
TControl* external_panel_control(int row_index) {
  for (int i = 0; i < front_screen_count; i++) {
    const sFront_Screen& f = front_screens[i];
    if (f.area != 0 || f.area_external_panel < 0) continue;
    // The first front screen of area 0 with such a panel decides: if its page is not built the
    // answer is null, and no later front screen is tried.
    if (f.page < 0 || f.page >= SCREEN_SLOTS || screens[f.page] == nullptr) return nullptr;
    sScreen* s = screens[f.page];
    if (f.area_external_panel >= s->panel_count) return nullptr;
    TControl** row = s->panels[f.area_external_panel].row_controls[row_index];
    return row ? row[0] : nullptr;
  }
  return nullptr;
}

TControl* external_program_button() { return external_panel_control(0); }

}  // namespace

// Works in two passes. With the shadow rows 3 to 2 and then 2 to 1, source 3 becomes 2 and then 1;
// with the rows the other way round it stops at 2. The single pass also ends when rows point at
// each other.
int recognised_source_line(int source, int thing) {
  if (!switching()) return source;
  int c = source;
  for (int r = 0; r < switch_rows(SWITCH_FIELD_SHADOWS); r++) {
    const sBLine* row = switch_row(SWITCH_FIELD_SHADOWS, r);
    if (cell_thing(row, SHADOW_COL_THING) == thing && cell_option(row, SHADOW_COL_SLAVE) == c)
      c = cell_option(row, SHADOW_COL_MASTER);
  }
  int result = c;
  for (int r = 0; r < switch_rows(SWITCH_FIELD_SWITCH); r++) {
    const sBLine* row = switch_row(SWITCH_FIELD_SWITCH, r);
    const char* name = bline_cell(row, SWITCH_COL_VARIABLE);
    const int conveyor = cell_option(row, SWITCH_COL_CONVEYOR);
    double value = 0;
    // A row waits for its variable only while that variable exists.
    const bool enabled = name[0] == 0 || get_variable(name, conveyor, &value) != 0 || value != 0.0;
    if (enabled && cell_thing(row, SWITCH_COL_THING) == thing && conveyor == c) {
      result = cell_option(row, SWITCH_COL_LINE);
      tracef("%s =%d =%d", "Recognised Src", r, result);
    }
  }
  return result;
}

sUser* recognised_source_line_item(int source, int thing) { return get_pall_line(recognised_source_line(source, thing)); }

bool find_shadow_slave(int line, int* slave) {
  if (!switching()) return false;
  for (int r = 0; r < switch_rows(SWITCH_FIELD_SHADOWS); r++) {
    const sBLine* row = switch_row(SWITCH_FIELD_SHADOWS, r);
    if (cell_option(row, SHADOW_COL_MASTER) == line) {
      // The slave may be null when only the yes or no matters; it is left untouched when the
      // answer is false.
      if (slave) *slave = cell_option(row, SHADOW_COL_SLAVE);
      return true;
    }
  }
  return false;
}

// The row's thing is not compared, so a line that is a slave for paper alone also answers true.
bool is_shadow_slave(int line) {
  if (!switching()) return false;
  for (int r = 0; r < switch_rows(SWITCH_FIELD_SHADOWS); r++)
    if (cell_option(switch_row(SWITCH_FIELD_SHADOWS, r), SHADOW_COL_SLAVE) == line) return true;
  return false;
}

// The menu query is answered before text is tested, so it needs no text; 0 stands for "Yes" in the
// set-up and 1 for anything else. For a list, text names the list and Dynamic_Combo_Num the entry
// wanted.
long Pall_Switch_Gui_FN(const char* text, long code, sUser*) {
  if (code == GUI_MENU_QUERY)
    return strings_compare(get_item_field_value(&Plint_Setup_Application, "Use_Line_Switching:", 0), "Yes") ? 0 : 1;
  if (code != GUI_COMBO_ITEM || text == nullptr) return 0;
  const int n = Dynamic_Combo_Num;
  trace_number("Dynamo", n);
  if (strings_compare(text, "Variable.")) return Var_Combo_Prepare(nullptr, 0);
  if (strings_compare(text, "Products_Li")) return line_list_entry(n, "input_segment_title:");
  if (strings_compare(text, "Conveyor") || strings_compare(text, "Slave_Li") || strings_compare(text, "Master_Li"))
    return line_list_entry(n, "Line_Title:");
  return 0;
}

long external_selections_Gui_FN(const char*, long, sUser*) { return 0; }

long external_selection_panel_event(const char*, long code, sUser* event) {
  if (event == nullptr) return 0;
  if (code == GUI_COLOUR_QUERY) return clWhite;
  if (code != GUI_BUTTON) return 0;
  const int row = event->group_index, button = event->event_index;
  trace_number("Pressed Row", row);
  trace_number("Pressed Button R", button);
  if (row == 0 && button == 0) {
    // The flag changes first, since both the saved file and the button's text are made from its
    // new value.
    external_program_active = external_program_active == 0 ? 1 : 0;
    write_misc_vars();
    apply_line_activity();
  }
  return 0;
}

void apply_line_activity() {
  if (app_text("External_Selection:")[0] == 0) return;
  const int lines = pall_line_count();
  for (int line = 0; line < lines; line++) {
    // The null test must come first, as it guards the access to lines. Without working data each
    // line counts as not active and gets 1.
    const int shown = pall_work == nullptr || pall_work->lines[line].line_active == 0 ? 1 : 0;
    refresh_line_display(line, shown);
    tracef("%s =%d =%d", "Line Activity", line, shown);
  }
  show_external_program_state();
}

void show_external_program_state() {
  if (TControl* button = external_program_button())
    set_control_text(button, external_program_active ? "מופעל" : "מופסק");
}

// The panel passed in is not used: the button is looked up through the screen tables, so the page
// must already be entered there.
void fill_external_selection_panel(int area, sScreen_Panel*) {
  if (area == 0) show_external_program_state();
}

// The cast also gives null when the control in that place is not a grid.
TStringGrid* external_selection_grid() { return dynamic_cast<TStringGrid*>(external_panel_control(1)); }
