/*
 * Describes the fields, table columns and buttons of pallet patterns and pallet bases to the item
 * store, and answers the store's events for them. Registration hands the field lists and callbacks
 * to the two store groups; from then on pattern events arrive at one callback, which passes them
 * to the helpers here for drop-down entries, the variable table, conversion of old patterns and
 * the layout drawing. The application item and its lines are reached through hooks that start
 * empty, so the helpers test them before calling. Slot numbers used throughout depend on the order
 * of the field lists, and drop-down answers go back through the shared Dynamic_Combo_ variables.
 */
#include "app/pallet_design/pallet_pattern.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/cell/path_steps.h"
#include "app/pallet_design/adjust_layers_window.h"
#include "app/pallet_design/edit_pallet_window.h"
#include "app/pallet_design/layer_places.h"
#include "app/pallet_design/pall_line_hooks.h"
#include "app/pallet_design/pallet_drawing.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/lang_text.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

// Both functions are null until installed. Code that uses them has to cope with that, so a pattern
// can be loaded or edited with no application present.
sPallet_App_Hooks pallet_app_hooks;

namespace {

// The VARS_ columns index a pattern's "Vars:" rows, the NAMES_ columns the "nm_list:" rows of a
// Names item. Both have the name in cell 0, but the value is in cell 1 of the former and cell 3 of
// the latter.
constexpr int VARS_COL_NAME = 0;
constexpr int VARS_COL_VALUE = 1;
constexpr int NAMES_COL_NAME = 0;
constexpr int NAMES_COL_VALUE = 3;
constexpr int NAMES_COL_OPTIONS = 6;

#define OPTION(t) {t, t, nullptr, nullptr, 0, {}}
sLangText Types_Pall_Orient[4] = {OPTION("0 Degrees"), OPTION("90 Degrees"),
                                  OPTION("180 Degrees"), OPTION("270 Degrees")};
// The key "Edit:" is what Pallette_Gui_FN compares on a button event, so the two must change
// together.
sLangText Pallette_Buttons[1] = {{"Edit:", "Edit", nullptr, nullptr, 0, {}}};
#undef OPTION

// Builds one field or column entry; without a caption the key itself is shown. The meaning of
// count follows the type: the number of options for an option list, the number of columns for a
// table, and the store group for a link.
constexpr sTitles def(const char* key, int type = 0, int count = 0, void* options = nullptr,
                      const char* caption = nullptr, const char* hint = nullptr,
                      sRepeat_Rule* repeat = nullptr) {
  return sTitles{key, caption ? caption : key, hint, repeat, type, 0, options, count};
}
constexpr sTitles link(const char* key, int group, const char* caption = nullptr) {
  return def(key, TYPE_LINK, group, nullptr, caption);
}

char layouts_count_key[] = "Pall_Layers:";
// Ties the number of "Layout:" tables to the pattern's "Pall_Layers:" field.
sRepeat_Rule layouts_rule = {layouts_count_key, "#", ""};

sTitles Warn_Init_Cols[1] = {def("Line")};
sTitles Vars_Cols[2] = {def("Name"), def("Value", TYPE_RUNTIME_CHOICE)};
sTitles Layers_Cols[5] = {def("Step_Label"), def("Same_As", TYPE_RUNTIME_CHOICE), def("Extra_x"),
                          def("Extra_y"), def("Extra_Z")};
sTitles Only_On_Cols[2] = {def("Pal_Line", TYPE_RUNTIME_CHOICE),
                           def("In_Line", TYPE_RUNTIME_CHOICE)};
sTitles Layout_Cols[LAYOUT_COLUMNS] = {
    def("ID_Cycle"),
    def("cycle_type", TYPE_INDEXED_OPTIONS, 4, Types_Cycle, "Cycle Type"),
    def("Y_Align", TYPE_LINK, GRP_ALIGNS, nullptr, "Y Align"),
    def("boxs_x", 0, 0, nullptr, "X Boxs"),
    def("boxs_y", 0, 0, nullptr, "Y Boxs"),
    def("rot", 0, 0, nullptr, "Rotated"),
    def("sheka", 0, 0, nullptr, "Relative To"),
    def("con_pnt", 0, 0, nullptr, "Connection Point"),
    def("plus_x_mm", 0, 0, nullptr, "Plus X (mm)"),
    def("plus_y_mm", 0, 0, nullptr, "Plus Y (mm)"),
    def("plus_z_mm", 0, 0, nullptr, "Plus Z (mm)"),
    def("dplace", TYPE_LINK, GRP_PATHS, nullptr, "Path"),
    def("y_placed", 0, 0, nullptr, "Y Placed"),
    def("index", 0, 0, nullptr, "Index"),
};

}  // namespace

// The order is fixed by the PAT_FIELD_ constants, which are used directly as slot numbers:
// "Pall_Layers:" must stay entry 11 and "Vars:" entry 26. "Layout:" has to stay last, because its
// repeated tables take the slots from 29 on and would otherwise shift the fields after it.
sTitles Pallette_Fields[PAT_FIELD_COUNT] = {
    link("Base:", GRP_PALL_BASE),
    def("Box_Side_X:"),
    def("Box_Side_Y:"),
    def("Box_Side_Z:"),
    link("Speeds:", GRP_PALL_SPEEDS),
    def("On_Lines:"),
    def("Produce_Lines:"),
    def("Box_Lip_Z:"),
    def("Pall_Box_Weight:"),
    def("Pall_Bottle_Size:", TYPE_REAL),
    def("Use_Paper:"),
    def("Pall_Layers:", 0, 0, nullptr, nullptr, "Number of layers"),
    def("PNum:", TYPE_INTEGER),
    def("display_color:", TYPE_COLOUR),
    link("Pall_Cat:", GRP_PALL_CATS),
    def("Bottles:", TYPE_INTEGER),
    def("Squeeze:", TYPE_REAL),
    link("Tool:", GRP_TOOLS),
    link("Optimise:", GRP_PALL_OPTIMISE),
    link("Drop_Factor:", GRP_TOOLS),
    link("Pick_Path:", GRP_PATHS, "Path:"),
    link("Pick_Loc:", GRP_LOCATIONS, "pick_loc:"),
    link("Place_Loc:", GRP_LOCATIONS, "pick_loc:"),
    link("Template:", GRP_PALLETTE),
    def("Robot_Adjust:"),
    def("Warn_Init:", TYPE_TABLE | TYPE_TABLE_EXTRA, 1, Warn_Init_Cols, nullptr, "Warining on init"),
    def("Vars:", TYPE_TABLE, 2, Vars_Cols, nullptr, "Outputs (Optional)"),
    def("Layers:", TYPE_TABLE, 5, Layers_Cols, nullptr, "Layers definition"),
    def("Only_On:", TYPE_TABLE, 2, Only_On_Cols, nullptr, "Only On Lines"),
    def("Layout:", TYPE_TABLE, LAYOUT_COLUMNS, Layout_Cols, nullptr, nullptr, &layouts_rule),
};

// Positions must match the BASE_FIELD_ constants; "Pall_Orient:", for example, is entry 4.
sTitles Pall_Base_Fields[BASE_FIELD_COUNT] = {
    def("Pallet_Type_ID:", 0, 0, nullptr, nullptr, "Identification for PLC"),
    def("Side_X:", 0, 0, nullptr, "Side X:"),
    def("Side_Y:", 0, 0, nullptr, "Side Y:"),
    def("Paper_Thickness:", 0, 0, nullptr, "Paper_Thickness"),
    def("Pall_Orient:", TYPE_OPTIONS, 4, Types_Pall_Orient),
    def("Zero_Location:", TYPE_RELATIVE_LOCATION),
    def("Flaps:"),
    def("Bring_Base:", TYPE_OPTIONS, 2, Types_Yes_No),
};

// Layout 1 is slot 29 and layout 3 is slot 31. The slot found is accepted only if it really is a
// "Layout:" table with the same running number, so asking for a layout the pattern does not have
// gives null and not some other slot.
s1P* pattern_layout_table(sUser* pattern, int k) {
  if (k < 1) return nullptr;
  s1P* slot = item_slot(pattern, PAT_FIELD_LAYOUTS_BEFORE + k);
  if (slot == nullptr || slot->title_index != PAT_FIELD_LAYOUT || slot->nth != k) return nullptr;
  return slot;
}

int table_row_count(s1P* table) {
  return table != nullptr && table->blines.data != nullptr ? num_in_buffer(&table->blines) : 0;
}

// The bound comes from table_row_count, so a null table or one without storage gives null for any
// r. The pointer leads into the table's own buffer; copy the row before rebuilding the table.
sBLine* table_row(s1P* table, int r) {
  if (r < 0 || r >= table_row_count(table)) return nullptr;
  return static_cast<sBLine*>(position_in_buffer(&table->blines, r));
}

// Null and every other text, "1" included, count as off.
bool is_switch_on(const char* text) {
  return text && (!strcasecmp(text, "Yes") || !strcasecmp(text, "On") || !strcasecmp(text, "True"));
}

// Gives 0 to n - 1; for n of zero or less it gives 0, which also avoids a division by zero.
int random_below(int n) { return n > 0 ? std::rand() % n : 0; }

namespace {

// Messages are formatted here, not in the shared scratch text, which the
// trace and the message line they go to use for their own lines.
char message[TEXT_SIZE];

// The "nm_list:" table of a Names item.
s1P* names_list(sUser* names) {
  if (names == nullptr) return nullptr;
  repoint_item(names);
  const int n = num_in_buffer(&names->params);
  for (int i = 0; i < n; i++) {
    s1P* slot = static_cast<s1P*>(position_in_buffer(&names->params, i));
    if (strings_compare(slot->key, "nm_list:")) return slot;
  }
  return nullptr;
}

// The option list a declared variable names ("Options." of its Names row).
const char* variable_options(const char* variable) {
  const int items = num_items_in_group(GRP_NAMES);
  for (int i = 0; i < items; i++) {
    s1P* list = names_list(get_item_by_index(GRP_NAMES, i));
    const int rows = table_row_count(list);
    for (int r = 0; r < rows; r++) {
      const sBLine* row = table_row(list, r);
      if (!strcasecmp(bline_cell(row, NAMES_COL_NAME), variable))
        return bline_cell(row, NAMES_COL_OPTIONS);
    }
  }
  return "";
}

long line_entry(const char* key, int entry) {
  sUser* app = hook_value(pallet_app_hooks.application, "pall_application", nullptr);
  if (app == nullptr || !hook_available(pallet_app_hooks.line, "pall_line")) return 0;
  if (entry < 0 || entry >= atol_text(get_item_field_value(app, "Lines:", 0))) return 0;
  sUser* line = pallet_app_hooks.line(entry);
  if (line == nullptr) return 0;
  const char* title = get_item_field_value(line, key, 0);
  str_set(Dynamic_Combo_Item, make_indexed_text(entry + 1, title ? title : ""), TEXT_SIZE);
  return 1;
}

// Works in two steps: the variable named in the table row being edited (Dynamic_Combo_rr) leads to
// the name of its option list, and the entry then picks a row of that list. A row without a name,
// or with one that is no complete variable, offers no choices.
long value_entry(sUser* item, int entry) {
  const sBLine* row = table_row(item_slot(item, PAT_FIELD_VARS), Dynamic_Combo_rr);
  const char* name = row ? bline_cell(row, VARS_COL_NAME) : "";
  if (name[0] == 0 || find_complete_variable(name, 0) == nullptr) return 0;
  s1P* list = names_list(get_item_by_name(GRP_NAMES, variable_options(name)));
  const sBLine* option = table_row(list, entry);
  if (option == nullptr) return 0;
  // The number shown is the option's own value, not its position: a first row with value 7 is
  // numbered 7.
  str_set(Dynamic_Combo_Item,
          make_indexed_text(atol_text(bline_cell(option, NAMES_COL_VALUE)),
                            bline_cell(option, NAMES_COL_NAME)),
          TEXT_SIZE);
  return 1;
}

long combo_entry(const char* key, sUser* item) {
  const int entry = Dynamic_Combo_Num;
  if (strings_compare(key, "Pal_Line")) return line_entry("Line_Title:", entry);
  if (strings_compare(key, "In_Line")) return line_entry("input_segment_title:", entry);
  if (strings_compare(key, "Value")) return value_entry(item, entry);
  // Offers the layer numbers from 1 to the sum of both counts read from "Pall_Layers:". With
  // counts 3 and 2, entries 0 to 4 give "1" to "5" and entry 5 returns 0.
  if (strings_compare(key, "Same_As")) {
    int n, m;
    pall_layers_counts(item_field_value(item, PAT_FIELD_PALL_LAYERS), &n, &m);
    format_text(Dynamic_Combo_Item, TEXT_SIZE, "%d", entry + 1);
    return entry >= 0 && entry < n + m ? 1 : 0;
  }
  return 0;
}

// Keeps the "Vars:" rows in the order of the application's variable names,
// each keeping the value it had. Every row is kept while the table is
// rebuilt, so rows beyond the first fifty keep their values too.
void sync_pattern_vars(sUser* item) {
  sUser* app = pallet_app_hooks.application ? pallet_app_hooks.application() : nullptr;
  const char* outputs = app ? get_item_field_value(app, "Outputs:", 0) : nullptr;
  // Without a list of names there is nothing to compare with, so the rows stay as they are.
  if (outputs == nullptr || outputs[0] == 0) return;
  s1P* names = names_list(get_item_by_name(GRP_NAMES, outputs));
  if (names == nullptr) return;
  s1P* vars = item_slot(item, PAT_FIELD_VARS);
  if (vars == nullptr) return;
  const int count = table_row_count(vars), wanted = table_row_count(names);
  // Names are compared position by position, so the same names in another order also cause a
  // rebuild. When all agree the table is left untouched.
  bool differ = count != wanted;
  for (int i = 0; !differ && i < count; i++)
    differ = !strings_compare(bline_cell(table_row(vars, i), VARS_COL_NAME),
                              bline_cell(table_row(names, i), NAMES_COL_NAME));
  if (!differ) return;
  // Passing the limit only writes a trace line; the rebuild below goes on with all the rows.
  if (count > PATTERN_MAX_KEPT_VARS) {
    format_text(message, TEXT_SIZE, "Pattern %s: %d Vars Rows Kept (More Than %d)", item->Name, count,
                PATTERN_MAX_KEPT_VARS);
    trace_text(message);
  }
  // The rows are copied out before re_init_s1p_buffers resets the table they are stored in.
  std::vector<sBLine> kept(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) kept[static_cast<size_t>(i)] = *table_row(vars, i);
  re_init_s1p_buffers(vars);
  static sBLine row;
  // The application's list decides what remains. With rows A and B and wanted names B and C, the
  // result is B with its old value and C with an empty one; A is dropped. If a name occurs twice
  // among the old rows, the first one supplies the value.
  for (int r = 0; r < wanted; r++) {
    const char* name = bline_cell(table_row(names, r), NAMES_COL_NAME);
    const sBLine* same = nullptr;
    for (const sBLine& k : kept)
      if (strings_compare(bline_cell(&k, VARS_COL_NAME), name)) {
        same = &k;
        break;
      }
    if (same) {
      add_bline(vars, same);
      continue;
    }
    // The row is static and reused, so it is cleared to keep cells of the previous name out of the
    // new one.
    zero_bline(&row);
    add_twig_to_bline(&row, VARS_COL_NAME, name);
    add_bline(vars, &row);
  }
}

// A non-zero result from the rebuild ends the conversion with nothing saved. Otherwise the layer
// count is taken again, since the rows have changed since the callback counted them, and the
// pattern is written back to the store.
void convert_old_pattern(sUser* item) {
  if (rebuild_old_layer_rows(item) != 0) return;
  item->layer_count = table_row_count(item_slot(item, PAT_FIELD_LAYERS));
  trace_label("RESAVED");
  Save_Any_Item(store_group(GRP_PALLETTE), item);
}

// A pattern about to be saved ends the adjusted copies that lines made of
// it: the file date they are matched by counts only minutes, so a save in
// the same minute would otherwise leave a line on its old copy.
void end_line_adjustments(sUser* item) {
  if (!hook_available(adjust_line_hooks.line_copy, "line_copy")) return;
  for (int n = 0; n < MAX_PALL_LINES; n++) {
    sUser* copy = adjust_line_hooks.line_copy(n);
    // An emptied date no longer equals the date of a saved pattern. Copies are matched by name,
    // and those without a name are passed over.
    if (copy && copy->Name[0] && strings_compare(copy->Name, item->Name)) copy->file_date[0] = 0;
  }
}

}  // namespace

// Entry point for the events of a pattern. Only a drop-down request returns a meaningful value, 1
// when an entry was supplied; the other events return 0.
long Pallette_Gui_FN(const char* text, long code, sUser* item) {
  // Handled before the null test, so the drawing routine is called even when no item is given.
  if (code == GUI_FLIP_PAGE) {
    draw_pattern_layout_view(item);
    return 0;
  }
  if (code == GUI_COMBO_ITEM) return item ? combo_entry(text, item) : 0;
  if (item == nullptr) return 0;
  if (code == GUI_TEACH) {
    sync_pattern_vars(item);
    return 0;
  }
  if (code == GUI_LOADED || code == GUI_CALC)
    item->layer_count = table_row_count(item_slot(item, PAT_FIELD_LAYERS));
  if (code == GUI_CALC) end_line_adjustments(item);
  if (code == GUI_LOADED) {
    toto_list("EDIT_PAL", Types_Cycle, 4);
    // Patterns set up before the colour version get a random colour, written as a decimal number
    // of at most 16777214. This comes before the table conversion because such a pattern, say
    // version 1.5, is also older than the tables version and is saved there with its new colour;
    // version 1.9 goes through the second step only.
    if (item->Setup_Version < PATTERN_COLOUR_VERSION) {
      s1P* colour = item_slot(item, PAT_FIELD_DISPLAY_COLOR);
      if (colour) format_text(colour->value, SLOT_VALUE_SIZE, "%d", random_below(16777215));
    }
    if (item->Setup_Version < PATTERN_TABLES_VERSION) convert_old_pattern(item);
    return 0;
  }
  if (code == GUI_BUTTON && strings_compare(text, "Edit:")) edit_pattern_layout(item);
  return 0;
}

// Bases need no event handling, so each event is answered with 0.
long Pall_Base_Gui_FN(const char*, long, sUser*) { return 0; }

namespace {

// The object tab's drawing of a pattern's layout follows the chart's new
// size after every re-arrangement of the screens.
void redraw_shown_layout() {
  sAny_Group* patterns = store_group(GRP_PALLETTE);
  // The null test matters: with no pattern group, a null current group would otherwise compare as
  // equal. When another group is on the tab, its chart is left alone.
  if (patterns == nullptr || current_object_group() != patterns) return;
  if (sUser* item = current_object_item()) draw_pattern_layout_view(item);
}

}  // namespace

// A group that the store does not have is skipped, and the other is still set up. Only patterns
// get a button; bases get fields and a callback.
void register_pallet_design_groups() {
  register_path_fields();
  add_placement_fn(redraw_shown_layout);
  sAny_Group* patterns = store_group(GRP_PALLETTE);
  if (patterns != nullptr) {
    patterns->fields = Pallette_Fields;
    patterns->field_count = PAT_FIELD_COUNT;
    patterns->callback = Pallette_Gui_FN;
    patterns->buttons = Pallette_Buttons;
    patterns->button_count = 1;
  }
  sAny_Group* bases = store_group(GRP_PALL_BASE);
  if (bases != nullptr) {
    bases->fields = Pall_Base_Fields;
    bases->field_count = BASE_FIELD_COUNT;
    bases->callback = Pall_Base_Gui_FN;
  }
}
