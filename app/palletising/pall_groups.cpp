/*
 * Describes the palletising item groups to the item store: option lists and field tables come
 * first, and register_pall_groups attaches them, then fills in the yes/no choices and registers
 * the module and its hooks. The Gui_FN callbacks react to event codes on single items, naming
 * conveyor roles or bringing items of older setup versions up to date. The get_line functions turn
 * a line number into its pattern or product, using the names held in pall_line_dogs. Field
 * positions in the tables are part of the contract, since yes_no_fields refers to them by number.
 */
#include "app/palletising/pall_groups.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/pallet_design/adjust_layers_window.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/line_switching.h"
#include "app/palletising/pall_hooks.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/shell/trace_format.h"
#include "app/store/field_definitions.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/library_trace.h"
#include "shared/file_copy.h"
#include "shared/file_tests.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"

// State per line, indexed 0 to MAX_PALL_LINES - 1. The getters at the end read pattern_name and
// product_name from it to look items up by name.
sPall_Line_Dog pall_line_dogs[MAX_PALL_LINES];
// A line's own copy of its pattern item. get_line_pallette hands it out while its name and file
// date still equal those of the stored item.
sUser pall_line_copies[MAX_PALL_LINES];

namespace {

using namespace field_definitions;

constexpr int GRP_NAMES_LIST = 6;

// ------------------------------------------------------------ option lists

sLangText Types_Product_List[] = {FIELD_OPTION("Pallet"), FIELD_OPTION("Conditional_Pallet")};
sLangText Types_Frames_Usage[] = {FIELD_OPTION("Default"), FIELD_OPTION("Programmed")};
// These words are built into the conveyor role names by name_frames_rows, so rewording an entry
// changes names such as "Base_Lift_2" the next time they are made.
sLangText Types_Handling[] = {FIELD_OPTION("Base"), FIELD_OPTION("Paper"), FIELD_OPTION("Product")};
// The second part of the role names; the same care applies as for Types_Handling.
sLangText Types_Stage[] = {FIELD_OPTION("Lift"), FIELD_OPTION("Place")};
sLangText Types_Thing[] = {FIELD_OPTION("Wood"), FIELD_OPTION("Paper"), FIELD_OPTION("Product")};
sLangText Types_Button_Functions[] = {
    FIELD_OPTION("Button INIT+ON+OFF"),
    FIELD_OPTION("Line End"),
    FIELD_OPTION("Button Override Arriving Signal"),
    FIELD_OPTION("Button Pallete is Finnished"),
    FIELD_OPTION("Dropped_Procedure"),
    FIELD_OPTION("++"),
    FIELD_OPTION("Line is Empty"),
    FIELD_OPTION("Line_Has_Only_Wood_Base"),
    FIELD_OPTION("Just_Base_And_Paper"),
    FIELD_OPTION("Home 1"),
    FIELD_OPTION("Home 2"),
    FIELD_OPTION("Log"),
    FIELD_OPTION("Reset"),
    FIELD_OPTION("Pulse_Out"),
    FIELD_OPTION("Set_Num_Layers"),
    FIELD_OPTION("Set_Width"),
    FIELD_OPTION("Feed_Boxs"),
    FIELD_OPTION("Robot_Hold_Off"),
    FIELD_OPTION("Set_Robot_Var"),
    FIELD_OPTION("Robot_Top"),
    FIELD_OPTION("Cancel_Alarm"),
    FIELD_OPTION("Adj_On_Pall"),
    FIELD_OPTION("Set_Pall_Hi"),
};
sLangText Types_Line_Information[] = {FIELD_OPTION("Product"), FIELD_OPTION("Line Warning"),
                                      FIELD_OPTION("Sourceed From"), FIELD_OPTION("Pallet_ID"),
                                      FIELD_OPTION("line_active")};
sLangText Types_Line_Numbers[] = {FIELD_OPTION("Boxs_On_Line"), FIELD_OPTION("Pallet"),
                                  FIELD_OPTION("Boxs_Incoming"), FIELD_OPTION("Boxs_Buffered")};
sLangText Types_Line_Buttons[] = {FIELD_OPTION("Handle_Alarm")};
sLangText Types_Tikk[] = {FIELD_OPTION("Modbus"), FIELD_OPTION("Telegrams")};

// ------------------------------------------------------------ group 31

sTitles Product_Fields[] = {
    text("Title:"),
    text("Num:"),
    numbered("List:", Types_Product_List),
    // The callback names the group of the arrangement (patterns or
    // conditional patterns).
    field("Arrange:", nullptr, nullptr, TYPE_LINK | TYPE_REF_GROUP, nullptr, GRP_PALLETTE),
    text("Hight:"),
    text("Layers:"),
};
// The product group keeps a pointer to this array, so it has to live as long as the program.
sLangText Product_Buttons[] = {{"Import:", "Import", nullptr, nullptr, 0, {}}};

// ------------------------------------------------------------ group 32

sTitles Pall_App_Frames_Cols[] = {
    text("Name"),
    numbered("Handling", Types_Handling),
    numbered("Stage", Types_Stage),
    text("Index"),
};
// The first text repeats the title of the "Lines:" field in the table below, so the two have to be
// spelled alike.
sRepeat_Rule lines_rule{"Lines:", "#", ""};
// Positions count from 0 and yes_no_fields depends on them: "Ask_Num_Left:" is 5, "To_File:" is
// 13, "Reject_Line:" is 32. A field inserted in the middle shifts those behind it, and the ranges
// there must move too. The linked_options entries name no list here; set_pall_yes_no_options
// supplies it. The repeated field stands last, so it cannot displace the fixed ones.
sTitles One_Pall_App_Fields[] = {
    link("Graphics:", GRP_ONE_PALL_GRAPHICS),
    link("Diversion:", GRP_PALL_SWITCH),
    link("External_Selection:", GRP_EXTERNAL_SELECTIONS),
    text("Lines:"),
    integer("Speed_Per_Line:"),
    linked_options("Ask_Num_Left:"),
    text("Op_Can_Set_Pall_Z:"),
    linked_options("Ask_Source_Conveyor:"),
    linked_options("Puz_Mode:"),
    linked_options("Ask_Op_Camera:"),
    linked_options("Ask_Base:"),
    text("Adjust_Max_XY:", "Allow Adjust X,Y mm"),
    text("Adjust_Max_Z:", "Allow Adjust Z   mm"),
    linked_options("To_File:"),
    linked_options("Jobs_Extra_Comments:"),
    linked_options("Jobs_No_Comments:"),
    linked_options("Pall_App_Jobs_Optimise_Paths:"),
    linked_options("Init_Ends_Line_Alarms:"),
    linked_options("Pall_App_Jobs_Use_Locals:"),
    linked_options("Jobs_Call_Subline:", "Add Call with subline"),
    linked_options("Pall_App_Jobs_No_Tool_Info:"),
    linked_options("Pall_App_Jobs_XMIDOT:", "Add Call to XMIDOT"),
    linked_options("Pall_App_Jobs_Robot_Calc_Hight:", "Robot Calculates ot_Calc_Hight"),
    linked_options("Allow_Re_Initialise:"),
    linked_options("Rise_Init:"),
    linked_options("Remainder_Calc_Old:"),
    integer("Robot_Vars_Per_Line:"),
    integer("Robot_Net_Bytes_Per_Line:"),
    integer("Line_Count_Subtract:", "Subtract for count"),
    integer("Download_Programs_Per_Line:"),
    numbered("Robot_Frames_Usage:", Types_Frames_Usage),
    link("Outputs:", GRP_NAMES_LIST),
    linked_options("Reject_Line:"),
    table("Frames:", Pall_App_Frames_Cols, "Outputs (Optional)"),
    repeated(link("Line:", GRP_ONE_PALL_LINE), &lines_rule),
};

// ------------------------------------------------------------ group 33

sTitles Infos_Cols[] = {text("Caption."), dynamic("Variable.", "Bit Index"), text("Units.")};
sTitles Checks_Cols[] = {text("Caption."), text("Robot_Variable_Type."),
                         text("Robot_Variable_Num."), dynamic("Variable.")};
// Shared by the "Function_Buttons:", "Meters:", "Counters:" and "Robot_Buttons:" tables, so a
// change of column here reaches all four.
sTitles Button_Cols[] = {
    text("Caption."),
    options("Function.", Types_Button_Functions),
    text("Warn_Dir."),
    dynamic("Variable."),
    text("Robot_Variable_Type.", "Optional"),
    text("Robot_Variable_Num.", "Bit Index"),
};
sTitles Line_Information_Cols[] = {numbered("Info.", Types_Line_Information)};
sTitles Line_Numbers_Cols[] = {numbered("Info.", Types_Line_Numbers)};
sTitles Line_Buttons_Cols[] = {numbered("Graf_But.", Types_Line_Buttons)};
sTitles Tikkshoret_Cols[] = {numbered("tikk_type.", Types_Tikk), dynamic("tikk_def.")};
// Positions 0 and 2 are the yes/no fields listed in yes_no_fields; "Div_Now:" between them is
// plain text, which is why they form two ranges.
sTitles One_Pall_Graphics_Fields[] = {
    linked_options("Front_Graphical_Layout:"),
    text("Div_Now:"),
    linked_options("Display_Right_To_Left:"),
    text("Details_Area:"),
    text("Graphs_Area:"),
    text("Meters_Area:"),
    text("Counters_Area:"),
    text("Buttons_Area:"),
    text("Buttons_On_A_Line:"),
    text("Pall_App_Lines_Of_Buttons:"),
    table("Infos:", Infos_Cols, "Check Boxs"),
    table("Checks:", Checks_Cols, "Check Boxs"),
    table("Function_Buttons:", Button_Cols),
    table("Meters:", Button_Cols),
    table("Counters:", Button_Cols),
    table("Robot_Buttons:", Button_Cols),
    table("Line_Information:", Line_Information_Cols, "Central Display"),
    table("Line_Numbers:", Line_Numbers_Cols),
    table("Line_Buttons:", Line_Buttons_Cols),
    table("Tikkshoret:", Tikkshoret_Cols),
};

// ------------------------------------------------------------ groups 34, 35

sTitles Pall_Locations_Fields[] = {link("Home:", GRP_LOCATIONS, "home:")};

sTitles Line_Conveyors_Cols[] = {text("Name"), link("Conveyor", GRP_CONVEYORS)};
sTitles Valid_In_Cols[] = {link("Valid_In", GRP_ONE_PALL_LINE)};
// Both repeated fields of the line table use this rule, so the extra wood bases and their cycles
// follow the same number.
sRepeat_Rule extra_wood_rule{"Num_Extra_Wood:", "#", ""};
sTitles One_Pall_Line_Fields[] = {
    text("Line_Title:", "Line Title - Display"),
    text("input_segment_title:", "Title Input Coteret"),
    colour("display_color:", "Color Display"),
    link("Robot:", GRP_ROBOTS, nullptr, "Robot responsible for line"),
    link("Hight_Sensor:", GRP_TOOLS),
    link("Wood_Cycle:", GRP_LOC_CYCLE),
    link("Paper_Cycle:", GRP_LOC_CYCLE),
    link("Box_Cycle:", GRP_LOC_CYCLE),
    text("Num_Extra_Wood:", "Number of layers"),
    table("Conveyors:", Line_Conveyors_Cols, "Outputs (Optional)"),
    table("Valid_In_Lines:", Valid_In_Cols),
    repeated(link("Extra_Wood_Base:", GRP_PALL_BASE), &extra_wood_rule),
    repeated(link("Extra_Wood_Cycle:", GRP_LOC_CYCLE), &extra_wood_rule),
};

// ------------------------------------------------------------ groups 37 to 40

sTitles Pall_Cats_Fields[] = {
    text("Cat_Title:"),
    colour("display_color:"),
    integer("Cat_Grp:", nullptr, "Cat_Grp X:"),
    integer("Cat_Nth:", nullptr, "Cat_Nth X:"),
};

// The seven yes/no fields take positions 0 to 6 and the numbers begin at 7. A further yes/no field
// belongs among the first ones, with the range in yes_no_fields widened to match.
sTitles Pall_Optimise_Fields[] = {
    linked_options("Opt_No_Weave:"), linked_options("Opt_weave_x:"), linked_options("Opt_weave_y:"),
    linked_options("Opt_plus_x:"),   linked_options("Opt_plus_y:"),  linked_options("Opt_rot_180:"),
    linked_options("Opt_dual_pick:"), integer("Opt_min_x_boxs:"),    integer("Opt_max_x_boxs:"),
    integer("Opt_min_y_boxs:"),       integer("Opt_max_y_boxs:"),    integer("Opt_spill:"),
};

sTitles Switch_Cols[] = {dynamic("Products_Li"), numbered("Thing:", Types_Thing),
                         dynamic("Conveyor"), dynamic("Variable.")};
sTitles Shadows_Cols[] = {dynamic("Slave_Li"), dynamic("Master_Li"), numbered("Thing:", Types_Thing)};
sTitles Pall_Switch_Fields[] = {
    table("Switch:", Switch_Cols, "Switches"),
    table("Shadows:", Shadows_Cols, "Slaves"),
};

sTitles Pall_Speeds_Fields[] = {
    integer("Gen_Speed:"), integer("Oil_Speed:"), integer("Empty_Speed:"),
    integer("Delicate_Speed:"), real("Grip_Time:"), real("Release_Time:"),
};

// ------------------------------------------------------------ yes/no fields

// The yes/no fields by group and field number.
struct Yes_No_Fields {
  // Group number as passed to store_group; first and last are both inside the range, so a single
  // field has them equal.
  int group;
  int first;
  int last;
};
// Split wherever another kind of field intervenes. For the application, 7 to 10 runs from
// "Ask_Source_Conveyor:" to "Ask_Base:", then 11 and 12 are left out because the two "Adjust_Max"
// fields hold millimetres, and 13 to 25 goes on from "To_File:" to "Remainder_Calc_Old:".
const Yes_No_Fields yes_no_fields[] = {
    {GRP_PALL_BASE, 7, 7},         {GRP_PALL_OPTIMISE, 0, 6},    {GRP_ONE_PALL_APP, 5, 5},
    {GRP_ONE_PALL_APP, 7, 10},     {GRP_ONE_PALL_APP, 13, 25},   {GRP_ONE_PALL_APP, 32, 32},
    {GRP_ONE_PALL_GRAPHICS, 0, 0}, {GRP_ONE_PALL_GRAPHICS, 2, 2}, {GRP_HISTORYS, 0, 3},
};

// ------------------------------------------------------------ table cells

S0buffer* table_rows(sUser* item, int field) {
  s1P* slot = item_slot(item, field);
  // The address of the slot's own rows, not a copy: what is written through it changes the item.
  return slot ? &slot->blines : nullptr;
}

sBLine* table_row(S0buffer* rows, int r) {
  return rows ? static_cast<sBLine*>(position_in_buffer(rows, r)) : nullptr;
}

// Zero for an absent table, so loops over its rows simply do not run.
int row_count(S0buffer* rows) { return rows ? num_in_buffer(rows) : 0; }

// The names of the programmed frames' conveyor roles: handling, stage and
// index, as "Base_Lift_2".
void name_frames_rows(sUser* item) {
  // Handling and stage are stored with a number in front, which has to be cut off before joining.
  // Cells "1,Base", "2,Lift" and "2" give "Base_Lift_2"; an empty index cell counts as 0. The
  // result overwrites whatever name the row had.
  S0buffer* rows = table_rows(item, PALL_APP_FIELD_FRAMES);
  for (int r = 0; r < row_count(rows); r++) {
    sBLine* row = table_row(rows, r);
    char name[TEXT_SIZE];
    format_text(name, sizeof name, "%s_%s_%1d", skip_number_prefix(bline_cell(row, FRAMES_COLUMN_HANDLING)),
                skip_number_prefix(bline_cell(row, FRAMES_COLUMN_STAGE)),
                atoi(bline_cell(row, FRAMES_COLUMN_INDEX)));
    add_twig_to_bline(row, FRAMES_COLUMN_NAME, name);
  }
}

// Items older than the graphics group kept the front page's layout in the
// application item: a graphics item of the same name is made from the same
// file, and the application names it.
void split_graphics_from_application(sUser* item) {
  // Works on files first and on the loaded item afterwards. The copy is taken before the
  // application is saved, so the graphics item starts from the file as it stood before this
  // change.
  dll_tracef("%s ", "Copied");
  sAny_Group* apps = store_group(GRP_ONE_PALL_APP);
  sAny_Group* graphics = store_group(GRP_ONE_PALL_GRAPHICS);
  if (apps == nullptr || graphics == nullptr) return;
  // The target folder has to exist before the copy below.
  if (!dir_exist_qn(graphics->folder)) mkdir(graphics->folder, 0777);
  char source[TEXT_SIZE];
  // An item may sit in a subfolder of its group: group folder "apps" and item folder "north" give
  // "apps/north". The copy itself goes straight into the graphics folder, without that subfolder.
  if (item->folder[0])
    format_text(source, sizeof source, "%s/%s", apps->folder, item->folder);
  else
    str_set(source, apps->folder, sizeof source);
  copy_file_to_Diff_Dir(item->file_name, source, graphics->folder);
  // Links are held by name, and the copied file keeps the application's file name, so the item's
  // own name serves as the link.
  if (s1P* slot = item_slot(item, PALL_APP_FIELD_GRAPHICS)) str_set(slot->value, item->Name, SLOT_VALUE_SIZE);
  dll_tracef("%s ", "RESAVED");
  // Saved last, so that the new link is written to the file.
  Save_Any_Item(apps, item);
}

}  // namespace

// The field tables must be attached before set_pall_yes_no_options, which writes into the groups'
// fields and passes over a group that has none yet.
void register_pall_groups() {
  give_group_fields(GRP_PRODUCT, Product_Fields);
  if (sAny_Group* products = store_group(GRP_PRODUCT)) {
    products->buttons = Product_Buttons;
    // Set by hand; it has to agree with the number of entries in Product_Buttons.
    products->button_count = 1;
  }
  give_group_fields(GRP_ONE_PALL_APP, One_Pall_App_Fields);
  give_group_fields(GRP_ONE_PALL_GRAPHICS, One_Pall_Graphics_Fields);
  give_group_fields(GRP_PALL_LOCATIONS, Pall_Locations_Fields);
  give_group_fields(GRP_ONE_PALL_LINE, One_Pall_Line_Fields);
  give_group_fields(GRP_PALL_CATS, Pall_Cats_Fields);
  give_group_fields(GRP_PALL_OPTIMISE, Pall_Optimise_Fields);
  give_group_fields(GRP_PALL_SWITCH, Pall_Switch_Fields);
  give_group_fields(GRP_PALL_SPEEDS, Pall_Speeds_Fields);
  set_pall_yes_no_options();
  register_pall_module();
  hook_pall_groups();
}

// Gives the listed fields the two-entry yes/no list and returns that list. Running it again writes
// the same values, so repeating it does no harm.
sLangText* set_pall_yes_no_options() {
  for (const Yes_No_Fields& f : yes_no_fields) {
    sAny_Group* group = store_group(f.group);
    // A group without fields is skipped silently. This matters for GRP_PALL_BASE and GRP_HISTORYS,
    // which register_pall_groups does not give fields: they must have theirs by the time this
    // runs.
    if (group == nullptr || group->fields == nullptr) continue;
    // The second test cuts off a range that reaches past the group's last field.
    for (int k = f.first; k <= f.last && k < group->field_count; k++) {
      group->fields[k].options = Types_Yes_No;
      group->fields[k].count = 2;
    }
  }
  return Types_Yes_No;
}

// On GUI_TEACH it renews the role names that One_Pall_Line_Gui_FN later copies into the lines. On
// GUI_LOADED it upgrades by setup version: an item at 2.0 gets just the adjustment limits, one at
// 1.4 also has its graphics split off. Other codes change nothing.
long One_Pall_App_Gui_FN(const char*, long code, sUser* item) {
  if (item == nullptr) return 0;
  if (code == GUI_TEACH) {
    name_frames_rows(item);
  } else if (code == GUI_LOADED) {
    // Replaces the limits whatever they held. It comes before the split because the split saves
    // the item, and the limits are then saved along with it.
    if (item->Setup_Version < 2.515) {
      if (s1P* xy = item_slot(item, PALL_APP_FIELD_ADJUST_MAX_XY)) str_set(xy->value, "25", SLOT_VALUE_SIZE);
      if (s1P* z = item_slot(item, PALL_APP_FIELD_ADJUST_MAX_Z)) str_set(z->value, "30", SLOT_VALUE_SIZE);
    }
    if (item->Setup_Version < 1.4422) split_graphics_from_application(item);
  }
  return 0;
}

// Names the line's conveyors after the frames of the current application, pall_app_item, matching
// them by row number. The order of rows in both tables therefore has to agree.
long One_Pall_Line_Gui_FN(const char*, long code, sUser* item) {
  if (code != GUI_TEACH || item == nullptr) return 0;
  S0buffer* conveyors = table_rows(item, PALL_LINE_FIELD_CONVEYORS);
  S0buffer* frames = table_rows(&pall_app_item, PALL_APP_FIELD_FRAMES);
  // The shorter table decides: with 4 conveyors and 6 frames, rows 0 to 3 are named. Surplus
  // conveyor rows keep the name they have.
  const int rows = std::min(row_count(conveyors), row_count(frames));
  for (int r = 0; r < rows; r++)
    add_twig_to_bline(table_row(conveyors, r), 0, bline_cell(table_row(frames, r), FRAMES_COLUMN_NAME));
  return 0;
}

long Pall_Locations_Gui_FN(const char*, long, sUser*) { return 0; }
long Pall_Optimise_Gui_FN(const char*, long, sUser*) { return 0; }

// Answers a menu query with 1 while the application's show-history field is empty and with 0 once
// it holds text. The words are not compared, so "No" gives 0 just as "Yes" does.
long Pall_Cats_Gui_FN(const char*, long code, sUser*) {
  if (code != GUI_MENU_QUERY) return 0;
  const char* history = item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_SHOW_HISTORY);
  return history[0] ? 0 : 1;
}

// Looks up the stored pattern by the name the line holds; a line number out of range gives null.
sUser* get_line_pallette_item(int line) {
  if (line < 0 || line >= MAX_PALL_LINES) return nullptr;
  return get_item_by_name(GRP_PALLETTE, pall_line_dogs[line].pattern_name);
}

// Prefers the line's own copy over the stored item. If the stored pattern has been given another
// file date, or the line has changed to another pattern, the comparison fails and the stored item
// is returned. Callers may thus receive either object and should not assume which one they are
// changing.
sUser* get_line_pallette(int line) {
  sUser* stored = get_line_pallette_item(line);
  // Also covers a line number out of range, so the index into pall_line_copies below is valid.
  if (stored == nullptr) return nullptr;
  sUser* copy = &pall_line_copies[line];
  if (strings_compare(stored->Name, copy->Name) && strings_compare(stored->file_date, copy->file_date))
    return repoint_item(copy);
  return stored;
}

// Null has several causes: a line out of range, product selection not set to "Yes" in the
// application, or no product found under the line's name.
sUser* get_line_product(int line) {
  if (line < 0 || line >= MAX_PALL_LINES) return nullptr;
  const char* use = item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_USE_PRODUCTS_SELECTION);
  if (!strings_compare(use, "Yes")) return nullptr;
  return get_item_by_name(GRP_PRODUCT, pall_line_dogs[line].product_name);
}

// Returns the part behind the first comma, without leading blanks: "3, Paper" gives "Paper". The
// result points into the given text and lasts no longer than it does; null gives an empty string.
const char* skip_number_prefix(const char* text) {
  if (text == nullptr) return "";
  int i = 0;
  while (i < 20 && text[i] && text[i] != ',') i++;
  // The comma must be among the first 20 characters. A shorter text without one, such as "Paper",
  // yields its end, an empty string, and not the word itself; a longer one yields what follows its
  // first 20 characters.
  if (i >= 20 || text[i] == 0) return text + i;
  i++;
  while (text[i] == ' ' || text[i] == '\t') i++;
  return text + i;
}
