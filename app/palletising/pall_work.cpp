/*
 * Keeps the run-time tables that tie palletising lines to robots and screen areas, and starts the
 * module that uses them. The start copies the application's items out of the store, and the line
 * count, the line items and the options are then read from those copies. From them it builds the
 * robot table and the area table, then the pages, and last restores each line's selection and
 * starts the monitors. The order matters, since each step reads what the earlier ones filled in,
 * and a missing item or unusable button setting ends the start early. The lookups by line number
 * can be called later on, and asking for a line's robot rebuilds the robot table each time.
 */
#include "app/palletising/pall_work.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/palletising/line_services.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/line_monitor.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/pall_start.h"
#include "app/palletising/robot_monitor.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/message_line.h"
#include "app/store/operator_change.h"
#include "app/pallet_design/pallet_pattern.h"
#include "platform/vcl/system_beep.h"
#include "shared/chat_viewer.h"
#include "shared/lang_text.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_front_page.h"
#include "app/palletising/pall_hooks.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/robot_net_monitor.h"
#include "app/palletising/show_map_tab.h"
#include "app/pallet_design/products.h"
#include "app/plant_io/io_polling.h"
#include "app/plant_io/pall_work_hooks.h"
#include "app/shell/front.h"
#include "shared/setup_items.h"
#include "app/pallet_design/history_tab.h"
#include "app/pallet_design/pall_line_hooks.h"
#include "app/pallet_design/production_records.h"
#include "app/pallet_design/production_stats.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/trace_format.h"
#include "app/store/store_browser.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "shared/library_trace.h"
#include "shared/host_callbacks.h"
#include "shared/names.h"
#include "shared/text_utils.h"

// Null until the first start allocates it; a later start keeps the same block, and with it the
// lines' run-time flags. Code that can run before the start has to test it.
sPall_Work* pall_work = nullptr;
sSource_Segment source_segments[MAX_PALL_LINES];
uint8_t robot_net_changed[MAX_ROBOTS];
int robot_net_read_index = 0;
// This and the items below are copies of store items taken at the start, so a later edit in the
// store is not seen here until they are copied again.
sUser pall_app_item;
// An empty Name means the application uses no external selection; pall_switch_item follows the
// same rule for switching.
sUser pall_external_selection_item;
sUser pall_graphics_item;
sUser pall_switch_item;
// Holds 0 for a line whose robot is unknown as well as for a line of robot 0; line_robot_unknown
// tells the two apart.
int line_robot[MAX_PALL_LINES];
// The line's place among the lines of its robot, counted from 0, or -1 when its robot is unknown
// or already serves its full number of lines.
int line_robot_slot[MAX_PALL_LINES];
// The reverse of line_robot and line_robot_slot: robot_lines[r][s] is the line in slot s of robot
// r. Only the first robot_line_count[r] entries count, because a rebuild clears the counts and
// leaves old entries behind them.
int robot_lines[MAX_ROBOTS][MAX_LINES_PER_ROBOT];
int robot_line_count[MAX_ROBOTS];
// Set only when no robot item matches the line's robot name. A line refused because its robot is
// full has 0 here and is known by its slot of -1.
uint8_t line_robot_unknown[MAX_PALL_LINES];
int line_area[MAX_PALL_LINES];
int line_area_index[MAX_PALL_LINES];
// 1 for a line that has an item. Needed because a line without one also shows area 0 and index 0.
uint8_t line_present[MAX_PALL_LINES];
// For a present line n, area_lines[line_area[n]][line_area_index[n]] is n again, and
// area_line_items holds its item at the same place.
int area_lines[PALL_AREAS][MAX_PALL_LINES];
sUser* area_line_items[PALL_AREAS][MAX_PALL_LINES];
int area_line_count[PALL_AREAS];
sLine_Choice_Rows line_choice_rows;

#define HEADING(t) {0, 0, t}
#define GROUP(g) {1, g, nullptr}
// A leading 0 marks a heading and 1 a store group. The order is also a rule: the start finds the
// last four entries by position, and a menu without cameras is this same table cut short.
sLayered_Menu pall_layered_menu[PALL_MENU_ENTRIES] = {
    HEADING("Durovazod Related"),
    GROUP(GRP_ONE_PALL_APP),
    GROUP(GRP_ONE_PALL_GRAPHICS),
    GROUP(GRP_ONE_PALL_LINE),
    GROUP(GRP_PALL_BASE),
    GROUP(GRP_PALL_CATS),
    GROUP(GRP_PALLETTE),
    HEADING("Durovazod Options"),
    GROUP(GRP_PALL_OPTIMISE),
    GROUP(GRP_EXTERNAL_SELECTIONS),
    GROUP(GRP_PALL_SWITCH),
    GROUP(GRP_COND_PALLS),
    GROUP(GRP_HISTORYS),
    HEADING("TFL Related"),
    GROUP(GRP_TOOLS),
    GROUP(GRP_FRAMES),
    GROUP(GRP_LOCATIONS),
    GROUP(GRP_LOC_LIST),
    HEADING("Paths And Movements Related"),
    GROUP(GRP_PATHS),
    GROUP(GRP_LOC_CYCLE),
    GROUP(GRP_CONVEYORS),
    GROUP(GRP_ALIGNS),
    GROUP(GRP_PALL_SPEEDS),
    HEADING("Measurements via Camera"),
    GROUP(GRP_MEZURE),
    GROUP(GRP_CALIBRATION),
    // The measurement groups below are found by their names at start-up.
    GROUP(-1),
    GROUP(-1),
    GROUP(-1),
    GROUP(-1),
};
// Must stay in step with the last four menu entries, both in number and in order: name k goes into
// entry PALL_MENU_ENTRIES - 4 + k.
const char* const measurement_group_names[] = {"List_of_Mesurement_Faces", "Font", "List_of_Anchors", "Anchor"};
#undef HEADING
#undef GROUP

namespace {

void copy_item(sUser* to, const sUser* from) {
  // Page by page: the item's empty pages are neither read nor written.
  copy_pages(to, from, sizeof(sUser));
  // Has to follow the copy, which carries over the source item's pointer values as they stand.
  repoint_item(to);
}

// The item of the group named by the application's field, copied when found.
sUser* copy_named(int group, int field, sUser* to) {
  // An empty field or an unknown name returns null and leaves the target as it was, so a caller
  // that must not see an old item clears the target's name first. The item returned is the store's
  // own, not the copy.
  const char* name = item_field_value(&pall_app_item, field);
  sUser* item = name[0] ? get_item_by_name(group, name) : nullptr;
  if (item) copy_item(to, item);
  return item;
}

// A line refused from its robot's table is told once per run.
bool refusal_told[MAX_PALL_LINES];

}  // namespace

// The count set in the application, held within 0 to MAX_PALL_LINES: -2 gives 0, and a count above
// the limit gives the limit. Loops that use it can therefore index the per-line tables directly.
int pall_line_count() {
  const int n = atol_text(item_field_value(&pall_app_item, PALL_APP_FIELD_LINES));
  return n < 0 ? 0 : n > MAX_PALL_LINES ? MAX_PALL_LINES : n;
}

sUser* get_pall_line(int n) {
  if (n < 0 || n >= pall_line_count()) return nullptr;
  char key[32];
  format_text(key, sizeof key, "Line[%d]:", n + 1);
  return get_obj_reference(&pall_app_item, key, 0);
}

int build_line_robot_table() {
  std::memset(robot_line_count, 0, sizeof robot_line_count);
  const int lines = pall_line_count();
  for (int n = 0; n < lines; n++) {
    line_robot[n] = 0;
    bool found = false;
    if (sUser* line = get_pall_line(n)) {
      const char* robot = item_field_value(line, PALL_LINE_FIELD_ROBOT);
      // The first robot item with a matching name wins; robots beyond MAX_ROBOTS are not looked
      // at, so a line naming one of them counts as unknown.
      for (int r = 0; r < num_robot_items && r < MAX_ROBOTS; r++) {
        if (strings_compare(robot_items[r].Name, robot)) {
          line_robot[n] = r;
          found = true;
          break;
        }
      }
    }
    line_robot_unknown[n] = found ? 0 : 1;
    if (!found) {
      // Robot 0's block is no home for a line of an unknown robot.
      line_robot_slot[n] = -1;
      continue;
    }
    const int r = line_robot[n];
    if (robot_line_count[r] >= MAX_LINES_PER_ROBOT) {
      // No slot: its robot variables and frames would be another line's.
      line_robot_slot[n] = -1;
      // The table is rebuilt with every get_line_robot call, so without this flag the same warning
      // would come up again and again.
      if (!refusal_told[n]) {
        refusal_told[n] = true;
        format_text(guse, TEXT_SIZE, "line %d: robot %s serves %d lines already", n + 1,
                    robot_items[r].Name, MAX_LINES_PER_ROBOT);
        dll_warn("Palletising Line Refused", guse);
      }
      continue;
    }
    line_robot_slot[n] = robot_line_count[r];
    // The count is read as the new slot before it is raised; the check above keeps it below
    // MAX_LINES_PER_ROBOT here.
    robot_lines[r][robot_line_count[r]] = n;
    robot_line_count[r]++;
  }
  return 0;
}

// The table is rebuilt first, so the answer follows the items as they are now. The result 0 also
// stands for a line out of range or with an unknown robot, so a caller who must tell these from
// robot 0 has to check further.
int get_line_robot(int line) {
  build_line_robot_table();
  if (line < 0 || line >= pall_line_count()) return 0;
  return line_robot[line];
}


namespace {

// A key the application item does not have counts as switched off.
bool app_option(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v && is_switch_on(v);
}

int app_number(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v ? atol_text(v) : 0;
}


int graphics_number(int field) { return atol_text(item_field_value(&pall_graphics_item, field)); }

// Robot 0's make stands for the cell.
bool serial_message_robot() {
  if (num_robot_items < 1) return false;
  const char* type = get_item_field_value(&robot_items[0], "rob_Type:", 0);
  if (type == nullptr) return false;
  return strings_compare(type, "Toshiba") || strings_compare(type, "Adept") || strings_compare(type, "Staubli_V2");
}

// Lines, areas and robot lines beyond the tables are refused, each once.
void report_unknown_robots() {
  const int lines = pall_line_count();
  for (int n = 0; n < lines; n++) {
    // Reads the marks left by build_line_robot_table, which must have run before. A line without
    // an item is passed over here, as assign_lines_to_areas traces it.
    if (!line_robot_unknown[n] || get_pall_line(n) == nullptr) continue;
    format_text(guse, TEXT_SIZE, "line %d: its robot %s is none of the cell's", n + 1,
                item_field_value(get_pall_line(n), PALL_LINE_FIELD_ROBOT));
    dll_warn("Palletising Line Refused", guse);
  }
  // The field is read directly because pall_line_count already cuts the number to the limit and
  // would hide the excess.
  const int asked = atol_text(item_field_value(&pall_app_item, PALL_APP_FIELD_LINES));
  if (asked > MAX_PALL_LINES) tracef("%s =%d =%d", "Lines Refused", asked, MAX_PALL_LINES);
}

}  // namespace

// Finds a table of the item by its exact key, scanning until the first missing slot. A null item
// or an unknown key gives null.
s1P* item_table_slot(sUser* item, const char* key) {
  for (int k = 0; item && k < ITEM_MAX_SLOTS; k++) {
    s1P* slot = item_slot(item, k);
    if (slot == nullptr) break;
    if (std::strcmp(slot->key, key) == 0) return slot;
  }
  return nullptr;
}

// 0 means either that the item has no such table or that the table is empty; callers here treat
// the two alike.
int table_rows(sUser* item, const char* key) {
  s1P* slot = item_table_slot(item, key);
  return slot ? table_row_count(slot) : 0;
}

// The name must match exactly. -1 is returned for an unknown name, the same value the menu table
// holds before its groups are found.
int store_group_named(const char* name) {
  for (int g = 0; g < NUM_STORE_GROUPS; g++) {
    const sAny_Group* group = store_group(g);
    if (group && std::strcmp(group->name, name) == 0) return g;
  }
  return -1;
}

// Numbers the choice rows of a line's panel without gaps, a choice not offered keeping -1. With
// only "Ask_Base:" and "Ask_Source_Conveyor:" on, base is 0, product 1, source 2 and count 3. The
// product always has a row, so count is at least 1. The order of the statements is the order of
// the rows.
void compute_line_choice_rows() {
  sLine_Choice_Rows& c = line_choice_rows;
  c = sLine_Choice_Rows{-1, -1, -1, -1, -1, -1, 0};
  if (app_option("Ask_Base:")) c.base = c.count++;
  if (app_number("Download_Programs_Per_Line:") != 0) c.program = c.count++;
  c.product = c.count++;
  if (app_option("Ask_Source_Conveyor:")) c.source = c.count++;
  if (table_rows(&Plint_Setup_Application, "Source_Barcode:") > 0) c.barcode = c.count++;
  if (app_option("Ask_Op_Camera:")) c.camera = c.count++;
}

// Sorts the lines into areas by the robot each one names. All the tables are cleared first, so it
// can run again at a later start without leaving old lines behind.
void assign_lines_to_areas() {
  std::memset(line_area, 0, sizeof line_area);
  std::memset(line_area_index, 0, sizeof line_area_index);
  std::memset(line_present, 0, sizeof line_present);
  std::memset(area_lines, 0, sizeof area_lines);
  std::memset(static_cast<void*>(area_line_items), 0, sizeof area_line_items);
  std::memset(area_line_count, 0, sizeof area_line_count);
  s1P* areas = item_slot(&Plint_Setup_Application, APPLICATION_FIELD_AREAS);
  const int rows = areas ? table_row_count(areas) : 0;
  if (rows > PALL_AREAS) tracef("%s =%d =%d", "Areas Refused", rows, PALL_AREAS);
  const int lines = pall_line_count();
  for (int n = 0; n < lines; n++) {
    sUser* line = get_pall_line(n);
    if (line == nullptr) {
      trace_number("No Line Item", n);
      continue;
    }
    const char* robot = item_field_value(line, PALL_LINE_FIELD_ROBOT);
    int area = 0;
    // The search does not stop at a match: a robot named in areas 0 and 2 puts its line in area 2.
    // A robot named in no area leaves the line in area 0.
    for (int a = 0; a < rows && a < PALL_AREAS; a++) {
      const sBLine* row = table_row(areas, a);
      for (int k = 0; k < AREA_ROBOT_COLUMNS; k++)
        if (strings_compare(bline_cell(row, AREAS_COLUMN_ROBOT1 + k), robot)) area = a;
    }
    // The count before adding is the line's index. Each line is added once at most, so an area
    // cannot outgrow its MAX_PALL_LINES places.
    const int at = area_line_count[area];
    area_lines[area][at] = n;
    area_line_items[area][at] = line;
    line_area[n] = area;
    line_present[n] = 1;
    line_area_index[n] = at;
    area_line_count[area]++;
    tracef("%s =%d =%d", "Area Line", n, area);
  }
}

void init_durovazod_module() {
  // Pages and columns exist only after a complete start, and no robot
  // request of an earlier start waits.
  clear_front_registry();
  clear_watchdog_requests();
  // A line's chosen product and its pattern are in use (the store browser's
  // "In Use?"), though only the line's run-time files name them.
  running_names_item = [](const char* name) {
    // Runs each time the store asks, so it answers from the products and patterns the lines have
    // at that moment.
    for (int l = 0; l < pall_line_count() && l < MAX_PALL_LINES; l++)
      if (std::strcmp(pall_line_dogs[l].product_name, name) == 0 || std::strcmp(pall_line_copies[l].Name, name) == 0)
        return true;
    return false;
  };
  if (serial_message_robot()) {
    for (int i = 0; i < 10; i++) system_beep();
    trace_label("rs_init");
    open_robot_serial_link();
  }
  // The menu follows the application's "Use_Vision:", exactly "Yes".
  const char* use_vision = get_item_field_value(&Plint_Setup_Application, "Use_Vision:", 0);
  const int menu = use_vision && strings_compare(use_vision, "Yes") ? PALL_MENU_ENTRIES : PALL_MENU_WITHOUT_CAMERAS;
  // Must come before the menu is handed over below. A group whose name is not in the store leaves
  // -1 in its entry.
  for (int k = 0; k < 4; k++)
    pall_layered_menu[PALL_MENU_ENTRIES - 4 + k].group = store_group_named(measurement_group_names[k]);
  set_layered_engineering_menu(pall_layered_menu, menu);
  tracef("%s =%d", "$$$$$ PALLeT M", menu);
  tracef("%s =%d", "#### DUROvAzod", num_in_mlist_menu);
  if (pall_work == nullptr) {
    // calloc zeroes the block, so line_active starts at 0 for every line until a selection file or
    // a switch says otherwise.
    pall_work = static_cast<sPall_Work*>(std::calloc(1, sizeof(sPall_Work)));
    if (pall_work == nullptr) {
      dll_tracef("%s", "FAIL ALLOC PALL mem");
      return;
    }
  }
  sUser* application = get_first_item(GRP_ONE_PALL_APP);
  if (application == nullptr) {
    dll_tracef("%s", "FAIL ZAPP");
    return;
  }
  copy_item(&pall_app_item, application);
  // An item the application no longer names must not answer from an
  // earlier start: without a name there is no switching or external
  // selection.
  pall_external_selection_item.Name[0] = 0;
  pall_switch_item.Name[0] = 0;
  if (item_field_value(&pall_app_item, PALL_APP_FIELD_EXTERNAL_SELECTION)[0])
    copy_named(GRP_EXTERNAL_SELECTIONS, PALL_APP_FIELD_EXTERNAL_SELECTION, &pall_external_selection_item);
  // The graphics item is required, as the button checks and tables below read it; the switching
  // and external selection items may be missing.
  if (copy_named(GRP_ONE_PALL_GRAPHICS, PALL_APP_FIELD_GRAPHICS, &pall_graphics_item) == nullptr) {
    dll_tracef("%s", "GRAPH FAIL ???");
    return;
  }
  copy_named(GRP_PALL_SWITCH, PALL_APP_FIELD_DIVERSION, &pall_switch_item);
  // The plant links' own start (open_plant_links) opens the telegram and
  // external selection links after the module's start.
  compute_line_choice_rows();
  // These three checks stand before build_button_tables so that the tables are not built from a
  // count below 1.
  if (graphics_rows(GRAPHICS_FIELD_FUNCTION_BUTTONS) < 1) {
    flash_message("Number of Buttons <1");
    return;
  }
  if (graphics_number(GRAPHICS_FIELD_BUTTONS_ON_A_LINE) < 1) {
    flash_message("Number of Buttons On Line <1");
    return;
  }
  if (graphics_number(GRAPHICS_FIELD_LINES_OF_BUTTONS) < 1) {
    flash_message("Number of Buttons Lines <1");
    return;
  }
  if (build_button_tables() != 0) {
    flash_message("Memory Button Alloc Error");
    return;
  }
  // Covers every possible line, not only those configured, so a line added later within the limit
  // already has its first button page and an override of 100.
  for (int line = 0; line < MAX_PALL_LINES; line++) {
    line_button_page[line] = 0;
    line_override_count[line] = 100;
  }
  trace_label("PaLL App && ");
  // The report needs the marks this call sets, so the two stay in this order.
  build_line_robot_table();
  report_unknown_robots();
  assign_lines_to_areas();
  hook_pall_module();
  // Without a front window the page is not built, but the line tables and the rest of the start go
  // on.
  if (front != nullptr) build_pall_front_page();
  // The line watchdogs refresh their line's panel after each change of state.
  line_panel_refresh_hook = [](int line, int choices_shown) { refresh_line_display(line, choices_shown); };
  for (int line = 0; line < pall_line_count(); line++) {
    // The saved selection is read before the panel is drawn, so that the first display shows it.
    read_selected_file(0, line);
    // A line restored running shows its choices as its watchdog does after
    // robot data: as labels, so that its product is not changed under the
    // running robot before the first data come.
    refresh_line_display(line, pall_work->lines[line].line_active == 0);
  }
  // The file's external program state is applied to the lines as soon as it is read, so this waits
  // until the line tables are built.
  load_misc_vars();
  if (use_vision && strings_compare(use_vision, "Yes")) {
    // The camera page comes from a hook its owner may have left unset; then the start only traces
    // this and goes on.
    if (pall_owner_hooks.start_camera_tuning) pall_owner_hooks.start_camera_tuning();
    else trace_not_available("build_video_tuning_tab");
  }
  // Any text in this field builds the tab, unlike the products selection below, which asks for
  // "Yes".
  if (item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_SHOW_HISTORY)[0]) build_history_tab();
  // The Show_Map tab shows what the plant link sees: only with a plant link;
  // it places the lines by their robots, so it follows the line tables.
  if (table_rows(&Plint_Setup_Application, "Telegram:") > 0) build_show_map_tab();
  if (strings_compare(item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_USE_PRODUCTS_SELECTION), "Yes"))
    show_products_tab(1);
  start_robot_monitor();
  register_robot_net_monitor();
  // Applied once for the operator present now; the hook on the next line repeats it whenever the
  // operator changes.
  apply_pall_user_level();
  operator_change_hook = apply_pall_user_level;
  // Puts refresh_pall_texts on the list of the language switch, so that the message table follows
  // a change of language.
  add_fresh_text_fn("run_p_fresh_texts", refresh_pall_texts);
  stats_time_now(0);
}

// Only stores the start function; nothing is opened or allocated until the application calls it.
void register_pall_module() { app_modules.durovazod = init_durovazod_module; }
