/*
 * Describes the fields of the one-pallet graphics items and brings items of older set-up versions
 * into that form when they load. The field table is handed to the store at registration; later the
 * store's events arrive at the callback. A load event turns the old numbered button, meter and
 * counter lines into table rows and saves the item, and a combo event prepares the list of
 * variables.
 */
#include "app/pick_place/pp_graphics.h"

#include <cstring>

#include "app/pick_place/pp_store.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/field_definitions.h"
#include "app/store/group_callbacks.h"
#include "app/store/store_groups.h"
#include "shared/section_reader.h"
#include "shared/text_cut.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

using namespace field_definitions;

sLangText generic_button_functions[GENERIC_BUTTON_FUNCTION_COUNT] = {
    FIELD_OPTION("Button INIT+ON+OFF"),
    FIELD_OPTION("Line End"),
    FIELD_OPTION("Button Override Arriving Signal"),
    FIELD_OPTION("Button Pallete is Finnished"),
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

namespace {

constexpr const char* BIT_INDEX = "Bit Index";

sTitles infos_columns[] = {text("Caption."), dynamic("Variable.", BIT_INDEX), text("Units.")};
sTitles checks_columns[] = {text("Caption."), text("Robot_Variable_Type.", BIT_INDEX),
                            text("Robot_Variable_Num.", BIT_INDEX), dynamic("Variable.", BIT_INDEX)};
// Four tables share these columns: function buttons, meters, counters and robot buttons. A change
// here alters them all, and the cell numbers below depend on "Caption." and "Function." staying
// first and second.
sTitles button_columns[] = {
    text("Caption."),
    options("Function.", generic_button_functions),
    text("Warn_Dir."),
    dynamic("Variable."),
    text("Robot_Variable_Type.", "Optional"),
    text("Robot_Variable_Num.", BIT_INDEX),
};

constexpr int BUTTON_CAPTION_CELL = 0, BUTTON_FUNCTION_CELL = 1;
constexpr int FUNCTION_BUTTONS_SLOT = 11, METERS_SLOT = 12, COUNTERS_SLOT = 13;
// The last version that is still converted: an item at exactly 1.9799 is, one at 1.98 is not.
constexpr double CONVERTED_VERSION = 1.9799;

struct Old_List {
  const char* count_key;
  const char* line_key;  // with %d, numbered from 1
  int slot;
};

void convert_list(sUser* item, const Old_List& list) {
  const char* count = getshoot(list.count_key);
  // Without a count line the table stays as it is; a count of zero or less gets past this test but
  // adds no rows.
  if (count == nullptr) return;
  int n = atol_text(count);
  tracef("%s =%d", item->Name, n);
  // Limits the loop whatever number the item's text holds; the rows up to the limit are still
  // made.
  if (n > GENERIC_GRAPHICS_MAX_OLD_ROWS) {
    tracef("%s %d refused: %d rows made", list.count_key, n, GENERIC_GRAPHICS_MAX_OLD_ROWS);
    n = GENERIC_GRAPHICS_MAX_OLD_ROWS;
  }
  s1P* slot = item_slot(item, list.slot);
  if (slot == nullptr) return;
  // Set up only when there is no storage yet, so rows already in the table are kept and the
  // converted ones are added behind them.
  if (slot->blines.data == nullptr) init_s1p_buffers(slot);
  // The old lines count from 1: with a count of 3 and "Button[%d]:" the keys are "Button[1]:" to
  // "Button[3]:".
  for (int i = 1; i <= n; i++) {
    sBLine row;
    zero_bline(&row);
    char key[64];
    format_text(key, sizeof key, list.line_key, i);
    // A missing line still produces an empty row, so the rows after it keep their old numbers.
    if (const char* old = getshoot(key)) {
      char cell[GENERIC_GRAPHICS_MAX_OLD_TEXT + 1];
      copy_whole_characters(cell, old, GENERIC_GRAPHICS_MAX_OLD_TEXT);
      // The old form had one text per button, which now fills both cells: "Home 1" becomes the
      // caption "Home 1" and the function "Home 1".
      add_twig_to_bline(&row, BUTTON_CAPTION_CELL, cell);
      add_twig_to_bline(&row, BUTTON_FUNCTION_CELL, cell);
    }
    add_bline(slot, &row);
  }
}

}  // namespace

// An entry's position is its slot number in the item. "Function_Buttons:", "Meters:" and
// "Counters:" stand at 11, 12 and 13, the slots the conversion writes to, so an entry inserted
// ahead of them requires those constants to move too.
sTitles generic_graphics_fields[GENERIC_GRAPHICS_FIELD_COUNT] = {
    field("Front_Graphical_Layout:", nullptr, nullptr, TYPE_OPTIONS, nullptr, 2),
    text("Div_Now:"),
    text("Details_Area:"),
    text("Graphs_Area:"),
    text("Meters_Area:"),
    text("Counters_Area:"),
    text("Buttons_Area:"),
    text("Buttons_On_A_Line:"),
    text("Generic_App_Lines_Of_Buttons:"),
    table("Infos:", infos_columns, "Check Boxs"),
    table("Checks:", checks_columns, "Check Boxs"),
    table("Function_Buttons:", button_columns, "Function Buttons"),
    table("Meters:", button_columns, "Meters"),
    table("Counters:", button_columns, "Counters"),
    table("Robot_Buttons:", button_columns, "Function Buttons"),
};

void register_generic_graphics_group() {
  give_group_fields(GRP_GENERIC_ONE_PALL_GRAPHICS, generic_graphics_fields);
}

long generic_One_Pall_Graphics_Gui_FN(const char* text, long code, sUser* item) {
  if (code & GUI_LOADED) {
    // Written as a negated comparison so that a version that is not a number also counts as not
    // old and the item is left alone.
    if (item == nullptr || !(item->Setup_Version <= CONVERTED_VERSION)) return 0;
    const Old_List lists[] = {{"Num_Buttons:", "Button[%d]:", FUNCTION_BUTTONS_SLOT},
                              {"Num_Meters:", "Meter[%d]:", METERS_SLOT},
                              {"Num_Counters:", "Counter[%d]:", COUNTERS_SLOT}};
    for (const Old_List& list : lists) convert_list(item, list);
    // Saved once, after all three lists, so the stored item never has only some of them converted.
    save_migrated_item(GRP_GENERIC_ONE_PALL_GRAPHICS, item);
    return 0;
  }
  if (code & GUI_COMBO_ITEM) {
    if (text != nullptr && strings_compare(text, "Variable.")) return Var_Combo_Prepare(nullptr, 0);
    return 0;
  }
  return 0;
}
