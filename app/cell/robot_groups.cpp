/*
 * Defines the pages of the robots and conveyors store groups and answers what happens on them.
 * register_robot_groups hands each group its field table, callback and buttons; from then on a
 * page reports by a code together with the name of the field or button concerned. A robot button
 * first passes transfer_robot, which turns the page's item into an index into robot_items, and
 * only then do the jobs move through robot_driver_table. The same callback also brings older robot
 * items up to date when they are loaded.
 */
#include "app/cell/robot_groups.h"

#include <strings.h>

#include "app/cell/cell_groups.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_jobs.h"
#include "app/shell/basics.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

void (*incoming_conveyor_window)(sUser* conveyor) = nullptr;

namespace {

// Puts one word into both leading texts of an option. The buttons below are written out in full
// because their first text ends in a colon and their second does not.
#define OPTION(t) {t, t, nullptr, nullptr, 0, {}}
sLangText Types_Rob[] = {OPTION("Toshiba"), OPTION("Motoman"), OPTION("Adept"),
                         OPTION("Staubli_V2")};
sLangText Types_Controller[] = {OPTION("MRC"), OPTION("XRC"), OPTION("NX"), OPTION("DX"),
                                OPTION("DX200")};
sLangText Types_Com[] = {OPTION("via harnu plug"), OPTION("via motoman plug")};
sLangText Types_Direction[] = {OPTION("Travel X+"), OPTION("Travel X-"), OPTION("Travel Y+"),
                               OPTION("Travel Y-")};
sLangText Types_Alignment[] = {OPTION("Align Left X0"), OPTION("Align Right X +")};
sLangText Types_Condition[] = {OPTION("=="), OPTION(">"), OPTION(">="), OPTION("<"),
                               OPTION("<=")};
sLangText robot_buttons[] = {{"UpLoad:", "UpLoad", nullptr, nullptr, 0, {}},
                             {"DownLoad:", "DownLoad", nullptr, nullptr, 0, {}}};
sLangText conveyor_buttons[] = {{"Edit:", "Edit", nullptr, nullptr, 0, {}}};
#undef OPTION

// Shorthand for a field on the shared yes/no list, whose length of 2 is given here once for all
// such fields.
sTitles yes_no(const char* key, const char* hint = nullptr) {
  return cell_field(key, TYPE_OPTIONS, Types_Yes_No, 2, nullptr, hint);
}

// The order matters: ROBOT_FIELD_ROB_TYPE is 2, so "rob_Type:" must stay third, counted from 0. A
// new row needs ROBOT_FIELDS raised with it; a number set too high would leave zeroed entries at
// the end. The number after each option list is that list's length and has to follow it.
sTitles Robots_Fields[ROBOT_FIELDS] = {
    cell_field("Robot_Title:"),
    yes_no("Simulate:", "Simulate robot only"),
    cell_field("rob_Type:", TYPE_OPTIONS, Types_Rob, 4),
    cell_field("Controller:", TYPE_OPTIONS, Types_Controller, 5),
    cell_field("Com_Type:", TYPE_NUMBERED_OPTIONS, Types_Com, 2),
    cell_field("Robot_Jobs_Software_Version:", TYPE_REAL),
    cell_field("mm_frame_calculation:", TYPE_REAL),
    yes_no("Hold_Write:"),
    yes_no("Hold_Jobs_Write:"),
    yes_no("Jobs_Write_On_Teach:"),
    cell_field("Delay_Comm:"),
    cell_field("Deg_Freedom:", TYPE_INTEGER),
    cell_field("Safe_Hite:"),
    cell_field("Rob_Max_Reach:"),
    cell_field("Com_Ready_Delay:"),
    cell_link("Serial:", GRP_SERIAL),
    cell_field("Ethernet_IP:"),
    yes_no("DCI:"),
    cell_field("Ethernet_Mode:", 0, nullptr, 0, nullptr, "Type of User"),
    cell_field("rob_Max_Linear_Speed:", TYPE_REAL, nullptr, 0, nullptr, "Max Linear Speed"),
    cell_field("rob_Max_Joint_Speed:", TYPE_REAL, nullptr, 0, nullptr, "Max Joint  Speed"),
    cell_link("Speeds_etc:", GRP_PALL_SPEEDS),
    cell_field("Alarms_Var:", TYPE_RUNTIME_CHOICE),
    cell_field("rob_Op_Position:", TYPE_ABSOLUTE_LOCATION),
    cell_field("Remote_O:", TYPE_INTEGER, nullptr, 0, nullptr, "Remote Out"),
    cell_field("Alarm_I:", TYPE_INTEGER, nullptr, 0, nullptr, "Alarm In"),
    cell_field("Com_Resends:", TYPE_INTEGER, nullptr, 0, nullptr,
               "Resends of a refused line (empty: 3)"),
    cell_field("Com_Resend_ms:", TYPE_INTEGER, nullptr, 0, nullptr,
               "Time for the resends of a refused line, ms (empty: 3000)"),
    cell_field("Reply_Limit_ms:", TYPE_INTEGER, nullptr, 0, nullptr,
               "Wait for the robot's answer to a command, ms (empty: 5000)"),
    cell_field("Move_Limit_ms:", TYPE_INTEGER, nullptr, 0, nullptr,
               "Wait for the end of a move the robot confirmed, ms (empty: 60000)"),
};

// Column names end in a dot where field names end in a colon. conveyors_Gui_FN recognises "Var."
// and "Var2." by exactly these texts, so a renamed column loses its variable list.
sTitles Ifs_Cols[] = {
    cell_field("Var.", TYPE_RUNTIME_CHOICE),
    cell_field("Condition.", TYPE_OPTIONS, Types_Condition, 5, nullptr, "Bit Index"),
    cell_field("Var2.", TYPE_RUNTIME_CHOICE),
    cell_link("Instead:", GRP_CONVEYORS),
};

// "Mesila:" must stay at position 3 and "Ifs:" at 16, the numbers the header gives to other code.
// New fields therefore cannot simply be inserted before them.
sTitles conveyors_Fields[CONVEYOR_FIELDS] = {
    cell_field("Title:"),
    cell_field("Width_X:", TYPE_REAL),
    cell_field("Depth_Y:", TYPE_REAL),
    cell_field("Mesila:", TYPE_REAL),
    cell_field("Direction:", TYPE_OPTIONS, Types_Direction, 4),
    cell_field("Alignment:", TYPE_NUMBERED_OPTIONS, Types_Alignment, 2),
    cell_field("Forw_IO_Sequence:", TYPE_IO_SEQUENCE, nullptr, 0, "Step Sequence:"),
    cell_field("Forw_Program:", TYPE_INTEGER, nullptr, 0, "Step Programatically #"),
    cell_link("Frame:", GRP_FRAMES, nullptr, "Where to pick parts frames"),
    cell_link("Zero_Location:", GRP_LOCATIONS, nullptr, "Frame Zero"),
    cell_field("Add_H:", 0, nullptr, 0, nullptr, "Additional Height"),
    cell_link("Use_Tool_Calc:", GRP_TOOLS, "Tool_Calc:"),
    cell_link("Loc:", GRP_LOCATIONS),
    cell_link("Path:", GRP_PATHS),
    cell_field("Rolls:", TYPE_REAL),
    cell_field("Stop:", TYPE_REAL),
    cell_field("Ifs:", TYPE_TABLE, Ifs_Cols, 4, nullptr, "if(s)"),
};

// Items written before the make had its own field kept it in "Connection:".
constexpr double ROBOT_MAKE_FIELD_VERSION = 2.2873;

// getshoot is given a key and no item, so this belongs in the load callback, while the lines of
// the loaded item can still be looked up. An item at the limit version or above, one without the
// old line, or one without the make's slot is left as it is and not saved.
void take_make_from_connection(sUser* item) {
  if (item->Setup_Version >= ROBOT_MAKE_FIELD_VERSION) return;
  const char* connection = getshoot("Connection:");
  s1P* make = item_slot(item, ROBOT_FIELD_ROB_TYPE);
  if (!connection || !make) return;
  const bool kit = strings_compare(connection, "Motoman Serial Communication via Motocom32.dll");
  // There are just two outcomes: the one connection text above means Motoman, and every other text
  // makes the item an Adept. The make is set before the save so that the saved record holds it.
  str_set(make->value, kit ? "Motoman" : "Adept", SLOT_VALUE_SIZE);
  dll_trace_text("RESAVED", item->Name);
  Save_Any_Item(store_group(GRP_ROBOTS), item);
}

// The application's robot that a job transfer acts on, or -1 after telling
// the engineer why there is none.
int transfer_robot(const char* button, const sUser* item) {
  char message[ITEM_TEXT_SIZE + 100];
  const int r = application_robot_index(item);
  // A null item also ends up here, which is why the message tests it. Past this point item is
  // known to exist and its name is used without a test.
  if (r < 0) {
    format_text(message, sizeof message, "%s %s is not a robot of this application", button,
                item ? item->Name : "");
    flash_message(message);
    return -1;
  }
  // The make is read from the application's robot, not from the page's item, because that robot is
  // the one whose jobs would move.
  if (!strings_compare(get_item_field_value(&robot_items[r], "rob_Type:", 0), "Motoman")) {
    format_text(message, sizeof message, "%s %s is not a Motoman robot", button, item->Name);
    flash_message(message);
    return -1;
  }
  return r;
}

// Only a result of exactly 1 counts here, while the other comparisons in these functions accept
// any result but 0.
bool is_variable_list(const char* text, const char* key) { return strings_compare(text, key) == 1; }

}  // namespace

// Names are compared without regard to case and the first match wins. An empty name is refused
// beforehand, since it would otherwise match a robot entry that has no name.
int application_robot_index(const sUser* item) {
  if (!item || !item->Name[0]) return -1;
  // The second bound keeps the index below MAX_ROBOTS even if the count were larger.
  for (int r = 0; r < num_robot_items && r < MAX_ROBOTS; r++)
    if (strcasecmp(robot_items[r].Name, item->Name) == 0) return r;
  return -1;
}

// Only the request for the variable list can return something other than 0. A button returns 0
// whether or not a transfer was started; the reason for a refusal reaches the engineer through
// transfer_robot.
long Robots_Gui_FN(const char* text, long code, sUser* item) {
  if (code == GUI_LOADED && item) {
    take_make_from_connection(item);
  } else if (code == GUI_COMBO_ITEM) {
    if (is_variable_list(text, "Alarms_Var:")) return Var_Combo_Prepare(nullptr, 0);
  } else if (code == GUI_BUTTON && text) {
    // The record copy of each downloaded job is kept; its positions are sent.
    if (strings_compare(text, "UpLoad:")) {
      const int r = transfer_robot("UpLoad", item);
      if (r >= 0) robot_upload_all_jobs(&robot_driver_table, r);
    } else if (strings_compare(text, "DownLoad:")) {
      const int r = transfer_robot("DownLoad", item);
      if (r >= 0) robot_download_all_jobs(&robot_driver_table, r, 1, 0);
    }
  }
  return 0;
}

long conveyors_Gui_FN(const char* text, long code, sUser* item) {
  if (code == GUI_BUTTON && strings_compare(text, "Edit:")) {
    if (!item) return 0;
    // The pointer is tested at every press, so the window may be installed at any time after
    // registration. Without it the press leaves only a line in the trace.
    if (incoming_conveyor_window)
      incoming_conveyor_window(item);
    else
      trace_not_available("show_incoming_conveyor");
  } else if (code == GUI_COMBO_ITEM) {
    if (is_variable_list(text, "Var.") || is_variable_list(text, "Var2."))
      return Var_Combo_Prepare(nullptr, 0);
  }
  return 0;
}

// The closing numbers are the lengths of the button lists, 2 and 1, and must change with them.
void register_robot_groups() {
  set_cell_group(GRP_ROBOTS, Robots_Fields, ROBOT_FIELDS, Robots_Gui_FN, robot_buttons, 2);
  set_cell_group(GRP_CONVEYORS, conveyors_Fields, CONVEYOR_FIELDS, conveyors_Gui_FN,
                 conveyor_buttons, 1);
}
