// The program's store groups: their records, the field definitions of the
// groups whose fields the store itself knows, and the table by group number.
#include <cstring>

#include "app/shell/service_hooks.h"
#include "app/store/group_callbacks.h"
#include "app/store/group_folders.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "comms/library_groups.h"
#include "shared/item_file_kept.h"
#include "shared/lang_text.h"
#include "shared/names.h"
#include "shared/text_utils.h"

// The text fills the first two strings of the entry, and the other members start null, zero or
// empty. Unlike STORE_GROUP, this macro stays defined to the end of the file.
#define OPTION(t) {t, t, nullptr, nullptr, 0, {}}
// These four lists have a fixed size, and option_links repeats that size by hand as its count, so
// an added entry also needs the count changed in each row that uses the list.
sLangText Types_Yes_No[2] = {OPTION("No"), OPTION("Yes")};
sLangText Types_On_Off[2] = {OPTION("Off"), OPTION("On")};
// Positions 0 and 1 read the same as in Types_On_Off; position 2 adds the third choice.
sLangText Types_On_Off_Sim[3] = {OPTION("Off"), OPTION("On"), OPTION("Simulate")};
sLangText Types_Rotation[4] = {OPTION("0"), OPTION("90"), OPTION("180"), OPTION("270")};

namespace {

// Option lists of the store's own fields.
sLangText Types_Users[] = {OPTION("Operator"), OPTION("Site Technician"), OPTION("Site Engineer"),
                           OPTION("System Integrator"), OPTION("System Developer")};
// Kept by hand beside the unsized Types_Users: an entry added there stays out of reach of the
// fields until this number is raised too.
constexpr int NUM_USER_TYPES = 5;

// The Type_App: field states this list's length as a literal 3, so the two change together.
sLangText Types_App[] = {OPTION("Pick And Place On a Tray"), OPTION("Durovazod"),
                         OPTION("Generic_Robot_Interface")};

sLangText Types_Horn[] = {OPTION("Horn Off"), OPTION("Horn Via PC IO"), OPTION("Horn Via Robot IO")};

// A field: key and caption, hint, type flags, options or columns, count.
constexpr sTitles field(const char* key, const char* caption, const char* hint, int type,
                        void* options, int count) {
  // The options pointer is untyped because the type decides what it points to: sLangText entries
  // for an options field, sTitles columns for a table. The count is then the number of those
  // entries. The fourth and sixth members start null and 0 for every field built here.
  return sTitles{key, caption, hint, nullptr, type, 0, options, count};
}
// A type of 0 sets no flag, which makes a plain text field. The key doubles as the caption,
// punctuation included.
constexpr sTitles text_field(const char* key, const char* hint = nullptr) {
  return field(key, key, hint, 0, nullptr, 0);
}
// A link has no list of its own, so the count member carries the number of the group linked to:
// link_field("Conveyor.", 24) stores 24, the position of vconveyors_B in Any_Groups. Check for
// TYPE_LINK before treating the count as a length, since the options pointer is null here.
constexpr sTitles link_field(const char* key, int group, const char* caption = nullptr) {
  return field(key, caption ? caption : key, nullptr, TYPE_LINK, nullptr, group);
}
constexpr sTitles int_field(const char* key) {
  return field(key, key, nullptr, TYPE_INTEGER, nullptr, 0);
}
// The option list is linked in when the program loads.
constexpr sTitles linked_options_field(const char* key) {
  // Null and 0 hold until link_library_groups writes both from the matching row of option_links. A
  // field made this way but given no row there keeps an empty list.
  return field(key, key, nullptr, TYPE_OPTIONS, nullptr, 0);
}
constexpr sTitles user_type_field(const char* key, const char* hint) {
  return field(key, key, hint, TYPE_OPTIONS, Types_Users, NUM_USER_TYPES);
}
// N is deduced from the array, so adding a column needs no count changed, unlike the field counts
// in the STORE_GROUP lines. Just the address of the array is stored, so two fields given the same
// array share its definitions.
template <int N>
constexpr sTitles table_field(const char* key, sTitles (&columns)[N],
                              const char* caption = nullptr) {
  return field(key, caption ? caption : key, nullptr, TYPE_TABLE, columns, N);
}

// Like the other field arrays, this one is not const, because link_library_groups changes
// definitions in place.
sTitles Operators_Fields[] = {
    text_field("Code:", "perform start"),
    user_type_field("Type:", "Type of User"),
};

// These levels offer the same list as an operator's Type: field, so a change to Types_Users shows
// in both groups.
sTitles Auths_Fields[] = {
    user_type_field("Run_Screens:", "Operator Level needed for access to run screens"),
    user_type_field("Setup_Screens:", "Operator Level needed for access to setup screens"),
    user_type_field("Log_Screens:", "Operator Level needed for access to log  screens"),
    user_type_field("Robot_Speed:", nullptr),
};

// The four measures are plain text fields without TYPE_INTEGER, so code that needs numbers has to
// convert them.
sTitles Layouts_Fields[] = {
    text_field("Top:"),
    text_field("Left:"),
    text_field("Width:"),
    text_field("Height:"),
};

// The closing dot or colon is part of a key and is compared with it: "Active." is a column of the
// Telegram: table, while "Active:" is a field of the Modbus group.
sTitles Conveyors_Cols[] = {link_field("Conveyor.", 24)};
sTitles Areas_Cols[] = {
    text_field("Area_Title."), link_field("Work_Area.", GRP_WORK_AREAS),
    link_field("Robot1.", GRP_ROBOTS), link_field("Robot2.", GRP_ROBOTS),
    link_field("Robot3.", GRP_ROBOTS),
};
sTitles Modbus_Cols[] = {text_field("Title."), link_field("Modbus.", 14)};
// Active. and Expect_Confirm. get their list through option_links rows that name both the
// Telegram: field and the column. Renaming either key just here leaves the column without options,
// and nothing reports it.
sTitles Telegram_Cols[] = {
    text_field("Title."),
    link_field("Telegram.", GRP_ETHERNET),
    linked_options_field("Active."),
    text_field("Poll_Seconds."),
    linked_options_field("Expect_Confirm."),
    text_field("Chatter_Seconds."),
    text_field("Confirm_Seconds."),
    text_field("Disconnect_Idle."),
    link_field("Test_Client.", GRP_ETHERNET),
};
sTitles Source_Barcode_Cols[] = {text_field("Title."), text_field("Code.")};

// The record vApplications_B states 20 for this array by hand. With a field added and that number
// unchanged, the last entry would be missed by every loop that runs to field_count.
sTitles Applications_Fields[] = {
    text_field("Installation:"),
    text_field("Backup_Drive:"),
    text_field("Other_Files:"),
    field("Type_App:", "Type App:", nullptr, TYPE_OPTIONS, Types_App, 3),
    link_field("Device_IO:", 13),
    link_field("Layout:", GRP_LAYOUTS, "Screen Layout:"),
    int_field("Monitor_Times:"),
    link_field("Alarm_Mechanism:", GRP_ALARM),
    int_field("Scan_Net_Secs:"),
    linked_options_field("Use_Line_Switching:"),
    link_field("Show_History:", 54),
    linked_options_field("Use_Products_Selection:"),
    linked_options_field("Use_Vision:"),
    link_field("Vision:", 50),
    int_field("Extras:"),
    table_field("Conveyors:", Conveyors_Cols),
    table_field("Areas:", Areas_Cols),
    table_field("Modbus:", Modbus_Cols),
    table_field("Telegram:", Telegram_Cols),
    table_field("Source_Barcode:", Source_Barcode_Cols, "Source_Barcode"),
};

sTitles Available_Langs_Cols[] = {link_field("Language.", GRP_LANGUAGES)};

// Sound: and Ongo: are linked to the two-entry Types_On_Off, but Online: to the three-entry
// Types_On_Off_Sim.
sTitles Setups_Fields[] = {
    linked_options_field("Sound:"),
    linked_options_field("Ongo:"),
    link_field("Authorization:", GRP_AUTHS),
    link_field("Lang:", GRP_LANGUAGES),
    link_field("Application:", GRP_APPLICATIONS),
    linked_options_field("Online:"),
    int_field("polling_ms:"),
    int_field("Log_Days:"),
    link_field("Def_User:", GRP_OPERATORS),
    table_field("Available_Langs:", Available_Langs_Cols, "Langs:"),
};

// The variable names are offered by the group's callback.
sTitles Alarm_Items_Cols[] = {
    text_field("Title."),
    field("Variable.", "Variable.", nullptr, TYPE_RUNTIME_CHOICE, nullptr, 0),
    int_field("Index."),
    link_field("List:", GRP_STATUS_LISTS),
};
sTitles ALARM_Fields[] = {
    field("Horn_Mode:", "Horn_Mode:", nullptr, TYPE_OPTIONS, Types_Horn, 3),
    field("Horn_V:", "Horn_V:", nullptr, TYPE_RUNTIME_CHOICE, nullptr, 0),
    table_field("Items:", Alarm_Items_Cols),
};

sTitles Status_Items_Cols[] = {text_field("Num."), text_field("Title."), text_field("fname.")};
sTitles Status_Lists_Fields[] = {table_field("Items:", Status_Items_Cols)};

// Loc_Type: repeats the length of this list as a literal 2.
sLangText Types_Loc[] = {OPTION("Default"), OPTION("Sensed Location")};
sTitles Locations_Fields[] = {
    link_field("Robot:", GRP_ROBOTS),
    field("Loc_Type:", "Loc_Type:", nullptr, TYPE_OPTIONS, Types_Loc, 2),
    link_field("Frame:", GRP_FRAMES),
    link_field("Tool:", GRP_TOOLS),
    link_field("Path:", GRP_PATHS),
    field("Location:", "Location:", nullptr, TYPE_RELATIVE_LOCATION, nullptr, 0),
};

// The I/O device, Modbus device and assorted I/O groups; their callbacks
// and buttons come from the plant I/O at start-up.
sLangText Types_IO_Devices[] = {
    OPTION("IO_Device_Advantech_DAQ"),  OPTION("IO_Device_Advantech_Classic"),
    OPTION("IO_Device_Advantech_BioDaq"), OPTION("IO_Device_IA_Serial"),
    OPTION("IO_Device_IA_Serial_1622"), OPTION("IO_Device_IA_Serial_2115"),
    OPTION("IO_Device_IA_Serial_3126")};
sLangText Types_Port_Direction[] = {OPTION("Input"), OPTION("Output"), OPTION("In_And_Out")};
sLangText Types_Read_Write[] = {OPTION("Read"), OPTION("Write")};
// Two type flags joined in one value: Device_Type:, In_Or_Out. and RW. carry both bits, while
// fields made by user_type_field or linked_options_field carry TYPE_OPTIONS alone.
constexpr int NUMBERED = TYPE_OPTIONS | TYPE_NUMBERED_OPTIONS;
sTitles Port_List_Cols[] = {text_field("Title."),
                            field("In_Or_Out.", "In_Or_Out.", nullptr, NUMBERED, Types_Port_Direction, 3)};
// Both dev_in_list: and dev_ot_list: point at this one array, so a column changed here changes in
// both tables.
sTitles Var_Block_Cols[] = {int_field("Bit_Index."), int_field("Bits."), link_field("Vars.", GRP_NAMES)};
// Both dev_jet_in_list: and dev_jet_ot_list: point at this one array. That is why option_links
// names just the first: filling Bit_Any. and Invert. there fills them for the second table as
// well. If the second table got columns of its own, it would need rows of its own.
sTitles Bit_Link_Cols[] = {
    text_field("Label."),
    field("Port.", "Port.", nullptr, TYPE_RUNTIME_CHOICE, nullptr, 0),
    int_field("Port_Bit."),
    field("Var.", "Var.", nullptr, TYPE_RUNTIME_CHOICE, nullptr, 0),
    int_field("index."),
    int_field("Var_Bit."),
    linked_options_field("Bit_Any."),
    linked_options_field("Invert."),
};
// Two lengths are typed by hand for this group: the 7 of Types_IO_Devices in the first field, and
// the 15 fields of this array in the record vPC_Cards_B.
sTitles PC_Cards_Fields[] = {
    field("Device_Type:", "Device_Type:", nullptr, NUMBERED, Types_IO_Devices, 7),
    text_field("Card_Name:"),
    link_field("Serial:", GRP_SERIAL),
    int_field("deviceNumber:"),
    int_field("Num_Ports:"),
    int_field("Inputs:"),
    int_field("Outputs:"),
    text_field("U_State:"),
    text_field("Inp_Perf:"),
    linked_options_field("Config_Ports:"),
    table_field("port_list:", Port_List_Cols),
    table_field("dev_in_list:", Var_Block_Cols),
    table_field("dev_ot_list:", Var_Block_Cols),
    table_field("dev_jet_in_list:", Bit_Link_Cols),
    table_field("dev_jet_ot_list:", Bit_Link_Cols),
};
sTitles Registers_Cols[] = {
    text_field("Group."), text_field("Block_ID."), int_field("Read_Frequency."),
    int_field("From."),   int_field("Length."),
    field("RW.", "RW.", nullptr, NUMBERED, Types_Read_Write, 2),
};
// Active: and Verbose: are linked under the literal group number 14, so moving vModbus_B within
// Any_Groups would cut them off from their list.
sTitles Modbus_Fields[] = {
    link_field("Ethernet:", GRP_ETHERNET),
    int_field("Num_Registers:"),
    linked_options_field("Active:"),
    linked_options_field("Verbose:"),
    int_field("Poll_ms:"),
    text_field("Application:"),
    table_field("Registers:", Registers_Cols),
};
sTitles Assorted_ios_Fields[] = {
    int_field("Traffic_Red:"), int_field("Traffic_Yellow:"), int_field("Traffic_Green:"),
    int_field("Alarm:"),       int_field("Horn:"),
    field("Stop:", "Stop:", "Wait Signal", TYPE_INTEGER, nullptr, 0),
};

}  // namespace

// One group record: name, caption (also the title's tag), folder template,
// callback, fields and their count, flags. The item ring gets its size when
// the group is loaded.
#define STORE_GROUP(var, nm, cap, tmpl, cb, flds, nflds, fl)                                 \
  sAny_Group var = {nm,     {cap, cap, nullptr, nullptr, 0, {}}, tmpl, cb, nullptr, flds, nflds, \
                    nullptr, 0, nullptr, 0, fl, 0, "", heap_buffer(nm, sizeof(sUser), 0)}

// The number after the field array must equal its length. Too small a number hides the last
// fields; too large a one lets find_definition read past the end of the array.
STORE_GROUP(vOperators_B, "Operators", "Operators", "STUB\\Users", Operators_Gui_FN, Operators_Fields, 2, 0);
STORE_GROUP(vAuths_B, "Auths", "Auths", "STUB\\Auths", Auths_Gui_FN, Auths_Fields, 4, 0);
STORE_GROUP(vLayouts_B, "Layouts", "Layouts", "STUB\\Layouts", nullptr, Layouts_Fields, 4, 0);
STORE_GROUP(vApplications_B, "Applications", "Applications", "STUB\\Applications", Applications_Gui_FN, Applications_Fields, 20, 0);
STORE_GROUP(vSetups_B, "Setups", "Setups", "STUB\\Setups", Setups_Gui_FN, Setups_Fields, 10, 0);
STORE_GROUP(vALARM_B, "ALARM", "ALARM", "STUB\\ALARM", ALARM_Gui_FN, ALARM_Fields, 3, 0);
STORE_GROUP(vStatus_Lists_B, "Status Lists", "Status Lists", "STUB\\Status Lists", Status_Lists_Gui_FN, Status_Lists_Fields, 1, 0);
// Null fields with a count of 0 are a valid state: find_definition and key_of_folder_sibling both
// test the pointer before they loop. The record is not const, so definitions can be set in it
// later.
STORE_GROUP(vWork_Areas_B, "Work_Areas", "Work_Areas", "STUB\\Work_Areas", nullptr, nullptr, 0, 0);
STORE_GROUP(vRobots_B, "Robots", "Robots", "STUB\\Robots", nullptr, nullptr, 0, 0);
// The name and the folder are independent strings, here "PC Cards" and "Devices". Deciding which
// groups share files goes by the folder template alone.
STORE_GROUP(vPC_Cards_B, "PC Cards", "PC Cards", "STUB\\Devices", nullptr, PC_Cards_Fields, 15, 0);
STORE_GROUP(vModbus_B, "Modbus", "Modbus", "STUB\\Modbus", nullptr, Modbus_Fields, 7, 0);
STORE_GROUP(vAssorted_ios_B, "Assorted_ios", "Assorted IO", "STUB\\General IO", nullptr, Assorted_ios_Fields, 6, 0);
STORE_GROUP(vAssorted_Locations_B, "Assorted_Locations", "Assorted Locations", "STUB\\Assorted Locations", nullptr, nullptr, 0, 0);
STORE_GROUP(vLoc_Cycle_B, "Loc_Cycle", "Loc Cycles", "STUB\\Cycle", nullptr, nullptr, 0, 2);
STORE_GROUP(vLoc_List_B, "Loc_List", "Loc_List", "STUB\\Loc_List", nullptr, nullptr, 0, 0);
STORE_GROUP(vTools_B, "Tools", "Tools", "STUB\\grippers", nullptr, nullptr, 0, 0);
STORE_GROUP(vAligns_B, "Aligns", "Aligns", "STUB\\Align", Aligns_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vlightings_B, "lightings", "Lighting Setups", "STUB\\lightings", nullptr, nullptr, 0, 0);
STORE_GROUP(vfixed_points_B, "fixed_points", "Locations - Absolute", "STUB\\fixed points", nullptr, nullptr, 0, 0);
STORE_GROUP(vframes_B, "frames", "Frames", "STUB\\frames", nullptr, nullptr, 0, 0);
STORE_GROUP(vconveyors_B, "conveyors", "Conveyors", "STUB\\conveyors", nullptr, nullptr, 0, 2);
STORE_GROUP(vtrays_B, "trays", "Trays", "STUB\\trays", trays_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vLocations_B, "Locations", "Locations", "STUB\\locations", nullptr, Locations_Fields, 6, 0);
STORE_GROUP(vpaths_B, "paths", "Paths", "STUB\\paths", paths_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vparts_B, "parts", "Parts", "STUB\\parts", parts_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vPP_To_Tray_App_Details_B, "PP_To_Tray_App_Details", "Pick & Place Details", "STUB\\Apps", PP_To_Tray_App_Details_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vBatch_B, "Batch", "Batch", "STUB\\Batchs", nullptr, nullptr, 0, 0);
STORE_GROUP(vProduct_B, "Product", "Product", "STUB\\Products", Product_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vOne_Pall_App_B, "One_Pall_App", "Palletising Applications", "STUB\\One_Pall_Apps", One_Pall_App_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vOne_Pall_Graphics_B, "One_Pall_Graphics", "Palletising Graphics", "STUB\\One_Pall_Graphics", One_Pall_Graphics_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vPall_Locations_B, "Pall_Locations", "Palletising Location's", "STUB\\Pall_Locations", Pall_Locations_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vOne_Pall_Line_B, "One_Pall_Line", "Palletising Lines", "STUB\\One_Pall_Lines", One_Pall_Line_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vPall_Base_B, "Pall_Base", "Pallete Base", "STUB\\Pall_Bases", Pall_Base_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vPall_Cats_B, "Pall_Cats", "Pall_Cats", "STUB\\Pall_Cats", Pall_Cats_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vPall_Optimise_B, "Pall_Optimise", "Pall_Optimise", "STUB\\Pall_Optimise", Pall_Optimise_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vPall_Switch_B, "Pall_Switch", "Palletising Switchs", "STUB\\Pall_Switchs", Pall_Switch_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vPall_Speeds_B, "Pall_Speeds", "Pall_Speeds", "STUB\\Pall_Speeds", Pall_Speeds_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vPallette_B, "Pallette", "Pallette", "STUB\\Pallettes", Pallette_Gui_FN, nullptr, 0, 2);
STORE_GROUP(vMezure_B, "Mezure", "Mezure", "STUB\\Mezures", Mezure_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vFudge_Tables_B, "Fudge_Tables", "Fudge_Tables", "STUB\\Fudge_Tables", Fudge_Tables_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vFont_B, "Font", "Font", "STUB\\Fonts", Font_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vAnchor_B, "Anchor", "Anchor", "STUB\\Anchors", Anchor_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vList_of_Anchors_B, "List_of_Anchors", "List_of_Anchors", "STUB\\List_of_Anchors", List_of_Anchors_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vList_of_Mesurement_Faces_B, "List_of_Mesurement_Faces", "List_of_Mesurement_Faces", "STUB\\List_of_Mesurement_Faces", List_of_Mesurement_Faces_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vCalibration_B, "Calibration", "Calibration", "STUB\\Calibrations", Calibration_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vpics_B, "pics", "pics", "STUB\\pics", pics_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vVision_B, "Vision", "Vision", "STUB\\Vision", Vision_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vCameras_B, "Cameras", "Cameras", "STUB\\Cameras", Cameras_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vCam_Params_B, "Cam_Params", "Cam_Params", "STUB\\Cam_Params", Cam_Params_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vexternal_selections_B, "external_selections", "external_selections", "STUB\\external_selections", external_selections_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vhistorys_B, "historys", "historys", "STUB\\historys", historys_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vCond_Palls_B, "Cond_Palls", "Cond_Palls", "STUB\\Cond_Palls", Cond_Palls_Gui_FN, nullptr, 0, 0);
STORE_GROUP(vgenerics_B, "generics", "generics", "STUB\\generics", generics_Gui_FN, nullptr, 0, 0);
// Name, caption and folder template repeat those of vOne_Pall_Graphics_B; the callback differs.
// The equal templates make the two groups siblings for key_of_folder_sibling, so changing the
// template of one must change the other's as well.
STORE_GROUP(vgeneric_One_Pall_Graphics_B, "One_Pall_Graphics", "Palletising Graphics", "STUB\\One_Pall_Graphics", generic_One_Pall_Graphics_Gui_FN, nullptr, 0, 0);

#undef STORE_GROUP

// A group's number is its position here, counted from 0: vOperators_B is 0, vPC_Cards_B 13 and
// vconveyors_B 24. Link fields and option_links use such numbers, some as literals, so an entry
// inserted or removed in the middle shifts the targets of all later ones. Null entries hold their
// places to keep the numbering.
sAny_Group* Any_Groups[NUM_STORE_GROUPS] = {
    &vOperators_B,
    &vAuths_B,
    &vLayouts_B,
    nullptr,
    &vApplications_B,
    &vSetups_B,
    nullptr,
    nullptr,
    &vALARM_B,
    &vStatus_Lists_B,
    &vWork_Areas_B,
    nullptr,
    &vRobots_B,
    &vPC_Cards_B,
    &vModbus_B,
    &vAssorted_ios_B,
    &vAssorted_Locations_B,
    &vLoc_Cycle_B,
    &vLoc_List_B,
    &vTools_B,
    &vAligns_B,
    &vlightings_B,
    &vfixed_points_B,
    &vframes_B,
    &vconveyors_B,
    &vtrays_B,
    &vLocations_B,
    &vpaths_B,
    &vparts_B,
    &vPP_To_Tray_App_Details_B,
    &vBatch_B,
    &vProduct_B,
    &vOne_Pall_App_B,
    &vOne_Pall_Graphics_B,
    &vPall_Locations_B,
    &vOne_Pall_Line_B,
    &vPall_Base_B,
    &vPall_Cats_B,
    &vPall_Optimise_B,
    &vPall_Switch_B,
    &vPall_Speeds_B,
    &vPallette_B,
    &vMezure_B,
    &vFudge_Tables_B,
    &vFont_B,
    &vAnchor_B,
    &vList_of_Anchors_B,
    &vList_of_Mesurement_Faces_B,
    &vCalibration_B,
    &vpics_B,
    &vVision_B,
    &vCameras_B,
    &vCam_Params_B,
    &vexternal_selections_B,
    &vhistorys_B,
    &vCond_Palls_B,
    &vgenerics_B,
    &vgeneric_One_Pall_Graphics_B,
};

// Null is the answer both for a number out of range and for an entry that holds no group, so
// callers need one test. The table is read at each call, which lets entries assigned by
// link_library_groups be seen from then on.
sAny_Group* store_group(int number) {
  if (number < 0 || number >= NUM_STORE_GROUPS) return nullptr;
  return Any_Groups[number];
}

namespace {

// The option lists that the yes/no, on/off and rotation fields of the groups
// receive when the program loads: group, field key, column key of a table
// field (or null), list and its count.
struct Option_Link {
  // Used as an index into Any_Groups without a range check, so it must be a valid group number.
  int group;
  const char* key;
  // When set, the key names the table and the list goes to this column of it; when null, the list
  // goes to the field itself.
  const char* column;
  sLangText* options;
  // Must not exceed the length of the list, as nothing compares the two.
  int count;
};

// Each key made with linked_options_field above has its row here, those in the shared bit columns
// through dev_jet_in_list:. Rows for groups 28 and 20 name fields that this file does not define:
// while those records have null fields, the rows are skipped.
const Option_Link option_links[] = {
    {28, "OverLapping:", nullptr, Types_Yes_No, 2},
    {13, "dev_jet_in_list:", "Bit_Any.", Types_Yes_No, 2},
    {13, "dev_jet_in_list:", "Invert.", Types_Yes_No, 2},
    {13, "Config_Ports:", nullptr, Types_On_Off, 2},
    {14, "Active:", nullptr, Types_Yes_No, 2},
    {14, "Verbose:", nullptr, Types_Yes_No, 2},
    {20, "Boxs_Rotation:", nullptr, Types_Rotation, 4},
    {GRP_SETUPS, "Sound:", nullptr, Types_On_Off, 2},
    {GRP_SETUPS, "Ongo:", nullptr, Types_On_Off, 2},
    {GRP_SETUPS, "Online:", nullptr, Types_On_Off_Sim, 3},
    {GRP_APPLICATIONS, "Telegram:", "Active.", Types_Yes_No, 2},
    {GRP_APPLICATIONS, "Telegram:", "Expect_Confirm.", Types_Yes_No, 2},
    {GRP_APPLICATIONS, "Use_Line_Switching:", nullptr, Types_Yes_No, 2},
    {GRP_APPLICATIONS, "Use_Products_Selection:", nullptr, Types_Yes_No, 2},
    {GRP_APPLICATIONS, "Use_Vision:", nullptr, Types_Yes_No, 2},
};

// Finds a field in a group or a column in a table, as both are sTitles arrays. The comparison is
// exact, including letter case, and the first match wins. A null array gives null, but the key
// searched for must not be null.
sTitles* find_definition(sTitles* defs, int n, const char* key) {
  for (int i = 0; defs != nullptr && i < n; i++)
    if (defs[i].key != nullptr && std::strcmp(defs[i].key, key) == 0) return &defs[i];
  return nullptr;
}

// Runs when the program loads, before any window exists.
const int library_groups_linked = (link_library_groups(), 1);

}  // namespace

// Running this again is harmless: the same rows write the same lists and counts, and a table's own
// column count is never overwritten. A repeated call therefore also serves definitions that were
// absent the first time.
void link_library_groups() {
  // A group whose fields come with its own subsystem has no definition of
  // the key yet; its link is made once the definition exists.
  for (const Option_Link& link : option_links) {
    sAny_Group* group = Any_Groups[link.group];
    if (group == nullptr) continue;
    sTitles* def = find_definition(group->fields, group->field_count, link.key);
    // Traced for {13, "dev_jet_in_list:", "Bit_Any."}: the first search finds the table field,
    // whose count is its 8 columns. The second searches those columns and moves def to Bit_Any.,
    // so the count of 2 written below lands on the column and the table keeps its 8.
    if (def != nullptr && link.column != nullptr)
      def = find_definition(title_columns(def), def->count, link.column);
    // Covers a missing field as well as a missing column, so one absent definition does not stop
    // the remaining rows.
    if (def == nullptr) continue;
    // The list and its length are set together, since a reader walks the one by the other.
    def->options = link.options;
    def->count = link.count;
  }
  // Just addresses are stored, so these four records may still be waiting for their own
  // initialisation when this runs at load. The option loop has already finished by now, so a row
  // for one of these groups would meet whatever its entry held before.
  Any_Groups[GRP_LANGUAGES] = &vLang_B;
  Any_Groups[GRP_NAMES] = &vNames_B;
  Any_Groups[GRP_ETHERNET] = &vEthernet_B;
  Any_Groups[GRP_SERIAL] = &vSerial_B;
}

namespace {

// The store as the shell's services reach it, filled in when the program
// loads.
const bool services_hooked = [] {
  // An address is handed over, not a copy, so the shell sees later changes to Plint_Setup.
  service_hooks.setup_item = &Plint_Setup;
  // Each lambda fixes the group number and leaves the name to the caller. The search happens at
  // the call, not at load, when the groups hold no items yet. A null or unknown name gives null,
  // and letter case does not matter.
  service_hooks.alarm_item = [](const char* name) { return get_item_by_name(GRP_ALARM, name); };
  service_hooks.status_list = [](const char* name) {
    return get_item_by_name(GRP_STATUS_LISTS, name);
  };
  service_hooks.language_item = [](const char* name) {
    return get_item_by_name(GRP_LANGUAGES, name);
  };
  service_hooks.item_reader = &item_reader;
  service_hooks.translate_groups = translate_all_groups;
  return true;
}();

}  // namespace

namespace {

// Groups whose folder templates agree read the same item files, each under
// its own field list (the two "One_Pall_Graphics" groups): a save through
// one keeps the lines and tables of the fields only another defines. A key
// that no group of the folder has is dropped as before.
int key_of_folder_sibling(const sAny_Group* group, const char* key) {
  // Answers 1 when another group with the same folder template defines the key, otherwise 0. The
  // group's own fields are not consulted, so 0 does not mean that the key is unknown to the group
  // itself.
  if (group == nullptr || key == nullptr) return 0;
  // The live table is walked at every question, so groups and fields set after load are taken into
  // account.
  for (const sAny_Group* other : Any_Groups) {
    // The null test has to come first, as the table has empty entries. Templates must agree
    // exactly, including letter case, to count as one folder.
    if (other == nullptr || other == group ||
        std::strcmp(other->folder_template, group->folder_template) != 0)
      continue;
    // A sibling whose fields are still null contributes no keys, and the search goes on to the
    // next group.
    for (int k = 0; other->fields != nullptr && k < other->field_count; k++)
      if (other->fields[k].key != nullptr && std::strcmp(other->fields[k].key, key) == 0) return 1;
  }
  return 0;
}

// The variable exists for the sake of its initialiser, which registers the function at load; the
// comma operator then yields true whatever the call returns.
const bool folder_siblings_hooked = (set_item_kept_key_question(key_of_folder_sibling), true);

}  // namespace
