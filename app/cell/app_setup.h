// The application set-up: at start-up the set-up item and its application
// item become the cell's working data (robots numbered by the application's
// areas, their serial links, the I/O card, the window's size, the module of
// the application's type); the callbacks of the set-up, application, align
// and pick-and-place details groups keep the current items and migrate old
// item files when they load.
#pragma once

#include "robot_link/pass_to_dll.h"  // MAX_ROBOTS
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

// Set-up item fields.
constexpr int SETUP_FIELD_APPLICATION = 4;
constexpr int SETUP_FIELD_DEF_USER = 8;
// Application item fields.
constexpr int APPLICATION_FIELD_TYPE_APP = 3;
constexpr int APPLICATION_FIELD_DEVICE_IO = 4;
constexpr int APPLICATION_FIELD_ALARM_MECHANISM = 7;
constexpr int APPLICATION_FIELD_SHOW_HISTORY = 10;
constexpr int APPLICATION_FIELD_USE_PRODUCTS_SELECTION = 11;
constexpr int APPLICATION_FIELD_VISION = 13;
constexpr int APPLICATION_FIELD_CONVEYORS = 15;
constexpr int APPLICATION_FIELD_AREAS = 16;
constexpr int APPLICATION_FIELD_MODBUS = 17;
// Columns of the "Areas:" table: title, work area, three robots.
constexpr int AREAS_COLUMN_TITLE = 0;
constexpr int AREAS_COLUMN_WORK_AREA = 1;
constexpr int AREAS_COLUMN_ROBOT1 = 2;
constexpr int AREA_ROBOT_COLUMNS = 3;
// Robot item fields read here (the robots group defines them).
constexpr int ROBOT_FIELD_SERIAL = 15;

// The tables of the working data hold this much; rows and robots beyond are
// refused with a warning.
constexpr int MAX_AREAS = 8;
constexpr int MAX_WORK_AREAS = 10;

// Copies of the application's history set-up and work areas (per row of
// "Areas:"), made once at start-up.
extern sUser history_setup_item;
extern sUser work_area_items[MAX_WORK_AREAS];
// Robot n came from row robot_area[n] of "Areas:", as its robot_area_slot[n]-th
// robot; per area its robots in order and their count.
extern int robot_area[MAX_ROBOTS];
extern int robot_area_slot[MAX_ROBOTS];
extern int area_robots[MAX_AREAS][MAX_ROBOTS];
extern int area_robot_count[MAX_AREAS];

// Every header line of the set-up item's file ("tx_IREP", 120 records), kept
// for the migration of old application items.
constexpr int SETUP_VALUE_KEY_SIZE = 50;
constexpr int SETUP_VALUE_SIZE = 200;
constexpr int MAX_SETUP_VALUES = 120;
struct sSetup_Value {
  char key[SETUP_VALUE_KEY_SIZE];
  char value[SETUP_VALUE_SIZE];
};
extern S0buffer setup_values;
// Appends key and value (cut to 49 and 199 characters); a full list drops
// the record. 0, or the list check's error bits.
int add_setup_value(const char* key, const char* value);
// The value of the oldest record of that key (exact, trailing blanks
// ignored), or null.
const char* get_setup_value(const char* key);

// The modules the application's "Type_App:" starts; the palletising and
// pick-and-place layers fill them in at start-up. A module not filled in is
// not started.
struct sApp_Modules {
  void (*durovazod)();   // "Durovazod"
  void (*tray_pp)();     // "Pick And Place On a Tray"
  void (*generic_pp)();  // "Generic_Robot_Interface"
};
extern sApp_Modules app_modules;

// The start-up step: switches of the set-up item, languages, authorisation,
// then the application.
void setup_setup();
void setup_application();
int reload_languages();

// Gives the align and pick-and-place details groups their fields.
void register_app_setup_groups();

long Setups_Gui_FN(const char* text, long code, sUser* item);
long Applications_Gui_FN(const char* text, long code, sUser* item);
long Aligns_Gui_FN(const char* text, long code, sUser* item);
long PP_To_Tray_App_Details_Gui_FN(const char* text, long code, sUser* item);
