/*
 * Turns the loaded set-up item and its application item into the cell's working tables and starts
 * the module for the application's type. The group callbacks come first: as items load, they keep
 * the current pair in Plint_Setup and Plint_Setup_Application and bring older items up to date.
 * The set-up item has to load before its application, because the application callback compares
 * names with Plint_Setup and takes old values from setup_values. After loading, setup_setup
 * applies the switches and languages and calls setup_application, which numbers the robots; the
 * serial links then follow those numbers.
 */
#include "app/cell/app_setup.h"

#include <cstdlib>
#include <cstring>

#include "app/plant_io/io_board.h"
#include "app/plant_io/serial_port.h"
#include "app/robot/robot_cell_items.h"
#include "app/screens/logs_page.h"
#include "app/screens/screens.h"
#include "app/shell/alarms.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/link_icons.h"
#include "app/shell/trace_format.h"
#include "app/store/auths.h"
#include "app/store/field_definitions.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "shared/library_trace.h"
#include "shared/file_tests.h"
#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/item_file.h"
#include "shared/lang_text.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

// Entries 0 to num_robot_items - 1 are in use; the index n is also the robot's place in
// robot_area, robot_area_slot and robot_serial_items.
sUser robot_items[MAX_ROBOTS];
int num_robot_items = 0;
sUser history_setup_item;
sUser work_area_items[MAX_WORK_AREAS];
// These tables are two views of one numbering: area_robots[robot_area[n]][robot_area_slot[n]] == n
// for each robot taken, so a change to one needs the matching change in the others.
int robot_area[MAX_ROBOTS];
int robot_area_slot[MAX_ROBOTS];
int area_robots[MAX_AREAS][MAX_ROBOTS];
int area_robot_count[MAX_AREAS];
S0buffer setup_values = heap_buffer("tx_IREP", sizeof(sSetup_Value), MAX_SETUP_VALUES);
sApp_Modules app_modules;

namespace {


// A value read from an item is "set" when it is not empty.
bool is_set(const char* value) { return value != nullptr && value[0] != 0; }

void copy_item(sUser* to, const sUser* from) {
  // The order matters: repoint_item works on the bytes just copied, and its work would be
  // overwritten if it ran before the copy.
  copy_pages(to, from, sizeof(sUser));
  repoint_item(to);
}

// A field of the named set-up item (not the copy: the step reads the store).
const char* setup_attribute(const char* key) {
  return find_group_attribute(GRP_SETUPS, startup_setup_name, key);
}

// The main window takes the place and size of the application's screen
// layout, in percent of the screen; a layout of the whole screen maximises
// it, so that a window manager fits it between its own bars.
void apply_screen_layout() {
  const char* name = get_obj_attribute(&Plint_Setup, "Application:,Layout:", 1);
  sUser* layout = is_set(name) ? get_item_by_name(GRP_LAYOUTS, name) : nullptr;
  if (!front || !layout) return;
  auto percent = [layout](const char* key) {
    const char* v = get_item_field_value(layout, key, 0);
    return v ? atoi(v) : 0;
  };
  const int top = percent("Top:"), left = percent("Left:");
  const int width = percent("Width:"), height = percent("Height:");
  const int sw = Screen->Width(), sh = Screen->Height();
  // A missing field reads as 0, so a layout without a width or height leaves the window as it is.
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return;
  // Multiplying before dividing keeps the whole-number percentages: on a screen 1920 wide, Left 25
  // and Width 50 give x = 480 and width = 960, while 25 / 100 on its own would be 0.
  front->SetBounds(sw * left / 100, sh * top / 100, sw * width / 100, sh * height / 100);
  if (left == 0 && top == 0 && width >= 100 && height >= 100) front->WindowState = wsMaximized;
}

// A row or robot that the working tables have no room for is told to the
// engineer, not written past the tables.
void refuse(const char* what, int row, const char* name) {
  // Rows count from 0 in the code and from 1 in the message, so r = 8 is reported as row 9.
  format_text(guse, TEXT_SIZE, "Areas: row %d %s%s%s", row + 1, what, name ? " " : "",
              name ? name : "");
  dll_warn("Application Areas Refused", guse);
}

// An empty cell or an unknown name uses up no number, so numbers stay without gaps: cells "A", "",
// "B" give A number 0, slot 0 and B number 1, slot 1. A robot named twice is taken twice. The
// caller must have checked that row is below MAX_AREAS.
void take_robot(int row, const char* name) {
  sUser* robot = is_set(name) ? get_item_by_name(GRP_ROBOTS, name) : nullptr;
  if (robot == nullptr) return;  // no number for a robot that is not there
  const int n = num_robot_items;
  if (n >= MAX_ROBOTS) {
    refuse("robot beyond the application's 10 robots:", row, name);
    return;
  }
  copy_item(&robot_items[n], robot);
  robot_area[n] = row;
  robot_area_slot[n] = area_robot_count[row];
  // The slot cannot run past its row: each area has room for MAX_ROBOTS entries and the test above
  // limits the robots of all areas together to that number.
  area_robots[row][area_robot_count[row]] = n;
  area_robot_count[row]++;
  // The variables carry the robot's number as their index, so they are made only once the robot
  // has been accepted.
  make_variable("Communication_Robot", n, 0);
  make_variable("Robot_Com_Alarm", n, 0);
  make_variable("Robot_Gen_Alarm", n, 0);
  make_variable("Robot_Speed", n, 0.5);
  make_variable("Op_Request_Robot_Speed", n, 0);
  num_robot_items++;
}

void take_areas_and_robots() {
  // Only the counts are reset; the tables keep their old entries, so readers must stay within
  // num_robot_items and area_robot_count.
  num_robot_items = 0;
  std::memset(area_robot_count, 0, sizeof area_robot_count);
  s1P* areas = item_slot(&Plint_Setup_Application, APPLICATION_FIELD_AREAS);
  const int rows = areas ? num_in_buffer(&areas->blines) : 0;
  for (int r = 0; r < rows; r++) {
    const sBLine* row = static_cast<const sBLine*>(position_in_buffer(&areas->blines, r));
    if (row == nullptr) continue;
    // The loop goes on after a refusal so that each surplus row gets its own warning; with 10
    // rows, rows 9 and 10 are both reported.
    if (r >= MAX_AREAS) {
      refuse("beyond the cell's 8 areas:", r, bline_cell(row, AREAS_COLUMN_TITLE));
      continue;
    }
    const char* area = bline_cell(row, AREAS_COLUMN_WORK_AREA);
    // The copy goes to the row's own index, not to the next free one, so work_area_items[r] and
    // area_robots[r] describe the same row even when an earlier row names no work area.
    if (sUser* item = is_set(area) ? get_item_by_name(GRP_WORK_AREAS, area) : nullptr)
      copy_item(&work_area_items[r], item);
    for (int c = 0; c < AREA_ROBOT_COLUMNS; c++) take_robot(r, bline_cell(row, AREAS_COLUMN_ROBOT1 + c));
  }
}

void take_serial_links() {
  // Depends on take_areas_and_robots having filled robot_items; a robot without a known serial
  // item is passed over and keeps its number.
  for (int n = 0; n < num_robot_items; n++) {
    const char* name = item_field_value(&robot_items[n], ROBOT_FIELD_SERIAL);
    sUser* serial = is_set(name) ? get_item_by_name(GRP_SERIAL, name) : nullptr;
    if (serial == nullptr) continue;
    dll_trace_text("Serial &&&&& ", serial->Name);
    // The port step below is handed only n, so the serial item must already be stored under that
    // number.
    copy_item(&robot_serial_items[n], serial);
    robot_serial_port_from_item(n);
  }
}

void start_application_module() {
  const char* application = setup_attribute("Application:");
  if (application == nullptr) return;
  dll_trace_text("Application", application);
  const char* type = find_group_attribute(GRP_APPLICATIONS, application, "Type_App:");
  if (type == nullptr) {
    dll_trace_text("Unknown Application", application);
    return;
  }
  dll_trace_text("Application TYPE", type);
  // Stays null both for a type that matches none of the names and for a module nobody filled in;
  // either way nothing is started.
  void (*start)() = nullptr;
  if (strings_compare(type, "Pick And Place On a Tray"))
    start = app_modules.tray_pp;
  else if (strings_compare(type, "Generic_Robot_Interface"))
    start = app_modules.generic_pp;
  else if (strings_compare(type, "Durovazod"))
    start = app_modules.durovazod;
  if (start) start();
}

// The header line of the file being loaded, when it is present.
const char* header(const char* key) { return getshoot(key); }

// Items written before the areas and conveyors were tables kept them as
// numbered header lines; they become one more row of each table.
void rebuild_old_tables(sUser* item) {
  sBLine row;
  zero_bline(&row);
  // One cell per column of the areas table: title, work area and three robots. A cell left null is
  // not written to the row, so the title stays empty.
  const char* cells[5] = {};
  cells[AREAS_COLUMN_WORK_AREA] = header("Work_Area:");
  cells[AREAS_COLUMN_ROBOT1] = header("Robot:");
  if (const char* count = header("Num_Robots:")) {
    char key[32];
    const int n = atoi(count);
    // Robot[1] goes to column 2, in place of the plain "Robot:" value, Robot[2] to column 3 and
    // Robot[3] to column 4. A fourth would need column 5, so it is only traced.
    for (int i = 1; i <= n; i++) {
      format_text(key, sizeof key, "Robot[%01d]:", i);
      if (i + 1 < 5)
        cells[i + 1] = header(key);
      else if (header(key))
        dll_trace_text("Robot Not In Areas", header(key));
    }
  }
  for (int c = 0; c < 5; c++)
    if (is_set(cells[c])) add_twig_to_bline(&row, c, cells[c]);
  // The row is added even when no old header was found; it then counts as an area without robots.
  add_bline(item_slot(item, APPLICATION_FIELD_AREAS), &row);
  if (const char* count = header("Num_Conveyors:")) {
    char key[32];
    const int n = atoi(count);
    for (int i = 1; i <= n; i++) {
      // The row is used again for each conveyor and still holds the previous cells, so it is
      // cleared first. A gap in the numbering adds no row.
      zero_bline(&row);
      format_text(key, sizeof key, "Conveyor[%01d]:", i);
      const char* conveyor = header(key);
      if (conveyor == nullptr) continue;
      add_twig_to_bline(&row, 0, conveyor);
      add_bline(item_slot(item, APPLICATION_FIELD_CONVEYORS), &row);
    }
  }
}

// The language texts of the application's type when the application-data
// folder has them, else the installation's.
void set_language_folder(sUser* application) {
  format_text(LANG_DIRECTORY, TEXT_SIZE, "%s/%s/Texts", APP_DIRECTORY,
              item_field_value(application, APPLICATION_FIELD_TYPE_APP));
  dll_trace_text("TRY LANG_DIRECTORY", LANG_DIRECTORY);
  static char found[TEXT_SIZE];
  // The path is resolved into a separate buffer, so LANG_DIRECTORY is not read and written by the
  // same call. If either test fails, the installation's folder replaces the attempted path.
  if (dir_exist_qn(LANG_DIRECTORY) && existing_path(LANG_DIRECTORY, found, TEXT_SIZE))
    str_set(LANG_DIRECTORY, found, TEXT_SIZE);
  else
    format_text(LANG_DIRECTORY, TEXT_SIZE, "%s/Langs", BASE_DIRECTORY);
  dll_trace_text("#### TEXTS DIR", LANG_DIRECTORY);
  dll_trace_text("#### TEXTS DIR", LANG_DIRECTORY);
}

}  // namespace

int add_setup_value(const char* key, const char* value) {
  // The first call allocates the list; if that fails, the list check's result goes back to the
  // caller.
  if (setup_values.data == nullptr && allocate_buffer(&setup_values) != 0) return buf_check(&setup_values);
  // A full list is refused before anything is added, which keeps the earliest records, the ones
  // get_setup_value finds first. Repeated keys are stored as separate records.
  if (num_in_buffer(&setup_values) >= MAX_SETUP_VALUES) return buf_check(&setup_values);
  sSetup_Value record{};
  str_set(record.key, key ? key : "", SETUP_VALUE_KEY_SIZE);
  str_set(record.value, value ? value : "", SETUP_VALUE_SIZE);
  return add_to_buffer(&setup_values, &record);
}

// The result points into the list itself and is not a copy, so callers must neither change nor
// free it.
const char* get_setup_value(const char* key) {
  if (key == nullptr) return nullptr;
  const int n = num_in_buffer(&setup_values);
  for (int i = 0; i < n; i++) {
    const sSetup_Value* record = static_cast<const sSetup_Value*>(position_in_buffer(&setup_values, i));
    if (record && strings_compare(record->key, key)) return record->value;
  }
  return nullptr;
}

void setup_setup() {
  if (front) {
    // The main window has no menu bar here; the pages fill the work area.
    front->Atabs->Align = alClient;
  }
  reload_languages();
  // The variable list has to be ready before setup_application, because taking a robot creates
  // variables.
  Make_sure_Var_List_is_init();
  Refresh_Var_List();
  const char* auths = setup_attribute("Authorization:");
  if (is_set(auths) && get_item_by_name(GRP_AUTHS, auths)) take_auths_item(auths);
  // Without the field the present switch is kept; with it, anything other than "On" turns the
  // sound off. The next switch follows the same rule.
  if (const char* sound = setup_attribute("Sound:")) sound_on = strings_compare(sound, "On") ? 1 : 0;
  if (const char* ongo = setup_attribute("Ongo:"))
    trace_window_at_start = strings_compare(ongo, "On") ? 1 : 0;
  setup_application();
}

void setup_application() {
  // Cleared first so that an application without a known card does not keep the card of an earlier
  // run.
  std::memset(static_cast<void*>(&io_device_item), 0, sizeof io_device_item);
  dll_trace_text("SETUP &&&&& ", Plint_Setup.Name);
  const char* alarms = item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_ALARM_MECHANISM);
  if (is_set(alarms) && take_alarm_setup(alarms) == 0)
    dll_trace_text("SETUP Plint_Alarm_Mechanism ", alarm_setup_item.Name);
  const char* history = item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_SHOW_HISTORY);
  if (sUser* item = is_set(history) ? get_item_by_name(GRP_HISTORYS, history) : nullptr) {
    copy_item(&history_setup_item, item);
    dll_trace_text("SETUP Plint_History_Params ", history_setup_item.Name);
  }
  take_areas_and_robots();
  const char* card = item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_DEVICE_IO);
  // The lookup only decides whether the card exists and gives its name for the trace; the copying
  // call takes no argument.
  if (sUser* item = is_set(card) ? get_item_by_name(GRP_PC_CARDS, card) : nullptr) {
    dll_trace_text("IO Device && ", item->Name);
    copy_io_device_item();
  }
  take_serial_links();
  apply_screen_layout();
  // The module starts after the robots, card, serial links and window have been handled, so it can
  // rely on the working tables.
  start_application_module();
  // Without a set-up item the program only lets the engineer choose the
  // application; the users come with it.
  if (Plint_Setup.Name[0]) {
    show_users_tab();
    open_logs_tab();
  }
  call_fresh_text_fns();
}

// The language of the set-up's first available language becomes current.
int reload_languages() {
  add_lang_menu();
  set_language(0);
  wake_fresh_texts();
  // Waking the callbacks makes their list anew: the screens' own one, which
  // a screen made before the languages registered, comes first again.
  add_fresh_text_fn("sfront_fresh_texts", sfront_fresh_texts);
  return 0;
}

long Setups_Gui_FN(const char*, long code, sUser* item) {
  if (code != GUI_LOADED) return 0;
  dll_tracef("%s ", "Load ");
  if (item == nullptr) return 0;
  // Applies to any set-up item of that age, not just the current one, and comes before the copy so
  // that Plint_Setup gets the 80 as well. Nothing is saved here, so the change is in memory only.
  if (item->Setup_Version <= 1.4837)
    if (char* polling = get_item_field_value(item, "polling_ms:", 0)) str_set(polling, "80", SLOT_VALUE_SIZE);
  if (!strings_compare(item->Name, startup_setup_name)) return 0;
  // The callback may be handed Plint_Setup itself, and then there is nothing to copy.
  if (item != &Plint_Setup) copy_item(&Plint_Setup, item);
  dll_trace_text("Load", item->Name);
  const char* key = nullptr;
  const char* value = nullptr;
  for (int n = 0; get_nth_shoot(n, &key, &value); n++) add_setup_value(key, value);
  return 0;
}

// Two upgrades depend on the item's version: below 3.1092 the tables are rebuilt for any
// application, and below 1.7185 the current application also takes values from the set-up. Version
// 1.5 can get both, version 2.0 only the tables. Both come before the copy, so the working item
// holds the upgraded data.
long Applications_Gui_FN(const char*, long code, sUser* item) {
  if (code != GUI_LOADED || item == nullptr) return 0;
  bool changed = false;
  if (item->Setup_Version < 3.1092) {
    changed = true;
    rebuild_old_tables(item);
  }
  if (strings_compare(item->Name, item_field_value(&Plint_Setup, SETUP_FIELD_APPLICATION))) {
    if (item->Setup_Version < 1.7185) {
      for (int field : {APPLICATION_FIELD_DEVICE_IO, APPLICATION_FIELD_VISION}) {
        s1P* slot = item_slot(item, field);
        // A value the application already has wins; only an empty slot is filled, from the set-up
        // header line with the slot's own key.
        if (slot == nullptr || slot->value[0]) continue;
        const char* old = get_setup_value(slot->key);
        if (!is_set(old)) continue;
        str_set(slot->value, old, SLOT_VALUE_SIZE);
        changed = true;
        dll_trace_text("edited", old);
      }
    }
    if (item != &Plint_Setup_Application) copy_item(&Plint_Setup_Application, item);
    set_language_folder(&Plint_Setup_Application);
  }
  // Saving comes last, so one write carries the results of both upgrades.
  if (changed) {
    dll_trace_text("RESAVED", item->Name);
    Save_Any_Item(Any_Groups[GRP_APPLICATIONS], item);
  }
  return 0;
}

long Aligns_Gui_FN(const char*, long, sUser*) { return 0; }
long PP_To_Tray_App_Details_Gui_FN(const char*, long, sUser*) { return 0; }

namespace {

using namespace field_definitions;


// register_app_setup_groups reaches into this table by position: "Boxs_Rotation:" must stay at
// index 1.
sTitles Aligns_Fields[] = {
    integer("Sub_Line:", "Boxs arrive on a given sub line"),
    linked_options("Boxs_Rotation:", "Boxs Are Rotated by specific amount"),
    text("Tool_Offs:", "Offset Tools sent to robot ?"),
    text("Tool_Extras:", "Activate extra tools"),
    link("Pick_Path:", GRP_PATHS, "Path:"),
    text("Grip_Div:", "Which Gripper point to use"),
    real("Offs_mm:", "Additional offset in mm"),
    real("Box_Offs:", "Additional Box offset"),
    integer("Place_X_Add_Tool_Box:", "Add to Tool On place X"),
    integer("Place_Y_Add_Tool_Box:", "Add to Tool On place Y"),
    real("Add_Teeth:", "Add Teeth"),
};

// The rule names the "Cameras:" field of the table below and is passed by address, so it is kept
// at file level rather than as a temporary.
sRepeat_Rule cameras_rule{"Cameras:", "#", ""};
sTitles PP_To_Tray_App_Details_Fields[] = {
    link("Assorted_IOs:", GRP_ASSORTED_IOS, "Assorted IOs:"),
    link("Assorted_Locs:", GRP_ASSORTED_LOCATIONS, "Assorted Locations:"),
    link("Supply:", GRP_CONVEYORS, "Supply Conveyor:"),
    link("Removal:", GRP_CONVEYORS, "Removal Conveyor:"),
    link("Pick_Path:", GRP_PATHS),
    link("Place_Path:", GRP_PATHS),
    text("Cameras:"),
    repeated(link("Camera:", GRP_CAMERAS), &cameras_rule),
};


}  // namespace

void register_app_setup_groups() {
  give_group_fields(GRP_ALIGNS, Aligns_Fields);
  give_group_fields(GRP_PP_TO_TRAY_APP_DETAILS, PP_To_Tray_App_Details_Fields);
  // Index 1 is "Boxs_Rotation:"; the count must match the number of choices in Types_Rotation.
  Aligns_Fields[1].options = Types_Rotation;
  Aligns_Fields[1].count = 4;
}
