// The table of the 58 store groups, indexed by group number, and the
// start-up step that gives every group its folder and loads it.
#pragma once

#include "shared/setup_items.h"
#include "shared/store_item.h"

constexpr int NUM_STORE_GROUPS = 58;

// Group numbers other code names.
constexpr int GRP_OPERATORS = 0;
constexpr int GRP_AUTHS = 1;
constexpr int GRP_LAYOUTS = 2;
constexpr int GRP_LANGUAGES = 3;
constexpr int GRP_APPLICATIONS = 4;
constexpr int GRP_SETUPS = 5;
constexpr int GRP_NAMES = 6;
constexpr int GRP_ETHERNET = 7;
constexpr int GRP_ALARM = 8;
constexpr int GRP_STATUS_LISTS = 9;
constexpr int GRP_WORK_AREAS = 10;
constexpr int GRP_SERIAL = 11;
constexpr int GRP_ROBOTS = 12;
constexpr int GRP_PC_CARDS = 13;
constexpr int GRP_MODBUS = 14;
constexpr int GRP_ASSORTED_IOS = 15;
constexpr int GRP_ASSORTED_LOCATIONS = 16;
constexpr int GRP_LOC_CYCLE = 17;
constexpr int GRP_LOC_LIST = 18;
constexpr int GRP_TOOLS = 19;
constexpr int GRP_ALIGNS = 20;
constexpr int GRP_LIGHTINGS = 21;
constexpr int GRP_FIXED_POINTS = 22;
constexpr int GRP_FRAMES = 23;
constexpr int GRP_CONVEYORS = 24;
constexpr int GRP_TRAYS = 25;
constexpr int GRP_LOCATIONS = 26;
constexpr int GRP_PATHS = 27;
constexpr int GRP_PARTS = 28;
constexpr int GRP_PP_TO_TRAY_APP_DETAILS = 29;
constexpr int GRP_BATCH = 30;
constexpr int GRP_PRODUCT = 31;
constexpr int GRP_ONE_PALL_APP = 32;
constexpr int GRP_ONE_PALL_GRAPHICS = 33;
constexpr int GRP_PALL_LOCATIONS = 34;
constexpr int GRP_ONE_PALL_LINE = 35;
constexpr int GRP_PALL_BASE = 36;
constexpr int GRP_PALL_CATS = 37;
constexpr int GRP_PALL_OPTIMISE = 38;
constexpr int GRP_PALL_SWITCH = 39;
constexpr int GRP_PALL_SPEEDS = 40;
constexpr int GRP_PALLETTE = 41;
constexpr int GRP_MEZURE = 42;
constexpr int GRP_FUDGE_TABLES = 43;
constexpr int GRP_ANCHOR = 45;
constexpr int GRP_LIST_OF_ANCHORS = 46;
constexpr int GRP_CALIBRATION = 48;
constexpr int GRP_PICS = 49;
constexpr int GRP_VISION = 50;
constexpr int GRP_CAMERAS = 51;
constexpr int GRP_CAM_PARAMS = 52;
constexpr int GRP_EXTERNAL_SELECTIONS = 53;
constexpr int GRP_HISTORYS = 54;
constexpr int GRP_COND_PALLS = 55;
constexpr int GRP_GENERICS = 56;
constexpr int GRP_GENERIC_ONE_PALL_GRAPHICS = 57;

extern sAny_Group* Any_Groups[NUM_STORE_GROUPS];


// Option lists of yes/no, on/off and rotation fields: "No", "Yes"; "Off",
// "On"; "Off", "On", "Simulate"; "0", "90", "180", "270".
extern sLangText Types_Yes_No[2];
extern sLangText Types_On_Off[2];
extern sLangText Types_On_Off_Sim[3];
extern sLangText Types_Rotation[4];

// The group of that number, or null outside 0..57 (and for a library slot
// not filled).
sAny_Group* store_group(int number);

// The set-up item (group 5) to start with; "Default" unless the command
// line names another (read by the program entry, which defines it).
extern char startup_setup_name[ITEM_TEXT_SIZE];
// The application's folder, "<app data>/Applications/<application>", or
// empty when the set-up names no application.
extern char application_folder[ITEM_TEXT_SIZE];

// Links the option lists into their field definitions and enters the library
// groups into their slots. Runs once when the program loads; calling it
// again changes nothing.
void link_library_groups();

void assemble_groups();
// Lets the user choose the application of a new set-up when the start-up
// set-up item does not exist.
void ask_new_setup();
int set_group_folders_and_load();
int translate_all_groups();
