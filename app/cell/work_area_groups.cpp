/*
 * Sets up the cell's smaller store groups and handles the few events they react to. Most of the
 * work happens on load, when a work area of an older version has its display item lines turned
 * into rows of "Items:" and is saved again. A batch page takes its counters from the event log and
 * reports a deletion to the first open screen. The remaining callbacks do nothing but answer 0.
 */
#include "app/cell/work_area_groups.h"

#include <cstdlib>
#include <utility>

#include "app/cell/cell_groups.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/event_log.h"
#include "app/shell/trace_format.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"
#include "shared/lang_text.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

// The position becomes part of the text offered for "ID.", so a new kind belongs at the end,
// together with a larger WORK_AREA_KINDS.
const char* const work_area_kinds[WORK_AREA_KINDS] = {
    "Robot", "Camera", "Conveyor", "Pall_Line", "Lines", "Sense", "Box", "Text", "List",
    "Conveyor+Direction"};

sTitles Items_Cols[] = {
    cell_field("Variable.", TYPE_RUNTIME_CHOICE, nullptr, 0, nullptr, "Display only if variable"),
    cell_field("Value.", TYPE_RUNTIME_CHOICE, nullptr, 0, nullptr, "is equal to value0"),
    cell_field("Color."),
    cell_field("Caption."),
    cell_field("ID.", TYPE_RUNTIME_CHOICE),
    cell_field("Unit."),
    cell_field("Pos_X."),
    cell_field("Pos_Y."),
    cell_field("Pos_RZ."),
    cell_field("Pos_D_X."),
    cell_field("Pos_D_Y."),
    cell_link("List:", GRP_WORK_AREAS),
};
// These numbers are positions in Items_Cols: "Caption." is 3 and the rest count on to "Pos_D_Y."
// at 10. A column inserted among them must be added here too, or converted items land in the wrong
// cells.
enum Items_Column { COL_CAPTION = 3, COL_ID, COL_UNIT, COL_X, COL_Y, COL_RZ, COL_DX, COL_DY };

sTitles Work_Areas_Fields[] = {
    cell_field("Y_Min:"),
    cell_field("Y_Max:"),
    cell_field("X_Min:"),
    cell_field("X_Max:"),
    cell_field("Transp:"),
    cell_field("title_offset:"),
    cell_field("ptitle_offs:"),
    cell_field("Items:", TYPE_TABLE, Items_Cols, 12, nullptr, "Check Boxs"),
};

// "Num_Trays:" at 3 and "Num_Parts:" at 4 are written by number from take_batch_counters, so these
// two may not move.
sTitles Batch_Fields[] = {
    cell_link("Part:", GRP_PARTS),
    cell_field("Max_Trays:", 0, nullptr, 0, "Max Trays:"),
    cell_field("Max_Parts:", 0, nullptr, 0, "Max Parts:"),
    cell_field("Num_Trays:", 0, nullptr, 0, "Num Trays:"),
    cell_field("Num_Parts:", 0, nullptr, 0, "Num Parts:"),
    cell_field("Num_tttts:", 0, nullptr, 0, "Num tttts:"),
};

sTitles Assorted_Locations_Fields[] = {
    cell_link("Home:", GRP_LOCATIONS, "home:"),
    cell_link("Drop:", GRP_LOCATIONS),
    cell_link("Pick_Frame:", GRP_FRAMES, "Pick frame:", "Where to pick parts frames"),
    cell_link("Place_Frame:", GRP_FRAMES, "Place frame:", "Where to pick parts frames"),
    cell_link("Near_Pick:", GRP_LOCATIONS, "Near Pick:", "A point in the general are of part"),
    cell_link("Clear:", GRP_LOCATIONS, nullptr, "Point Where Robot clear of Vision"),
    cell_link("Near_Place:", GRP_LOCATIONS, "Near Place:", "A point in the general are of part"),
};

sTitles lightings_Fields[] = {cell_field("Seq:", TYPE_IO_SEQUENCE)};

// Work areas up to this version kept their display items one per line.
constexpr double ITEMS_TABLE_VERSION = 1.9974;

// One old display item line, "[caption, id, -, unit][x, y, -, -, -, rz][dx, dy]",
// as a row of "Items:".
void add_old_display_item(s1P* items, const char* line) {
  // The pieces of the line are left in the shared table broke, so the row has to be finished
  // before another line is split.
  const int groups = get_broke(line);
  sBLine row;
  zero_bline(&row);
  struct Cell {
    int column, group, field;
  };
  // Each entry names the target column and where its text stands in the old line. From "[Box1, 6,
  // -, mm][100, 200, -, -, -, 90][5, 8]" the caption is Box1, x is 100, rz is 90 (sixth in the
  // second bracket) and dy is 8.
  const Cell cells[] = {{COL_CAPTION, 0, 0}, {COL_ID, 0, 1}, {COL_UNIT, 0, 3}, {COL_X, 1, 0},
                        {COL_Y, 1, 1},       {COL_RZ, 1, 5}, {COL_DX, 2, 0},   {COL_DY, 2, 1}};
  for (const Cell& c : cells) {
    // A line with fewer brackets is still taken; a line with two of them just leaves "Pos_D_X."
    // and "Pos_D_Y." empty.
    if (c.group >= groups) continue;
    // The old lines put a blank after each separator.
    const char* text = broke[c.group][c.field];
    while (*text == ' ') text++;
    // A cell without text is not added to the row at all.
    if (*text) add_twig_to_bline(&row, c.column, text);
  }
  add_bline(items, &row);
}

void take_old_display_items(sUser* item) {
  // An item of exactly the limit version is still converted; only a higher version is skipped.
  if (item->Setup_Version > ITEMS_TABLE_VERSION) return;
  s1P* items = item_slot(item, WORK_AREA_FIELD_ITEMS);
  if (!items) return;
  const char* count_text = getshoot("Num_Items:");
  const int count = count_text ? std::atoi(count_text) : 0;
  // The old keys count from 1, so a count of 3 reads "Item[1]:" to "Item[3]:". A missing line is
  // passed over and the later ones are still read.
  for (int i = 1; i <= count; i++) {
    char key[40];
    format_text(key, sizeof key, "Item[%d]:", i);
    const char* line = getshoot(key);
    if (line) add_old_display_item(items, line);
  }
  dll_trace_text("RESAVED", item->Name);
  // The save follows the whole loop, so the record gets all rows at once; it also happens when no
  // old line was found.
  Save_Any_Item(store_group(GRP_WORK_AREAS), item);
}

long work_area_list(const char* text) {
  if (strings_compare(text, "Variable.") || strings_compare(text, "Value."))
    return Var_Combo_Prepare(nullptr, 0);
  if (strings_compare(text, "ID.")) {
    // One entry is given per call. Numbers 0 to 9 return 1, and 10 returns 0, which ends the list.
    const int n = Dynamic_Combo_Num;
    if (n < 0 || n >= WORK_AREA_KINDS) return 0;
    str_set(Dynamic_Combo_Item, make_indexed_text(n, work_area_kinds[n]), TEXT_SIZE);
    return 1;
  }
  return 0;
}

// The first open screen hears of a deleted batch; it has no item then.
void tell_first_screen(const char* text, long code) {
  // entries holds slot numbers, not screens. The slot's range, the screen and its callback are
  // each tested, as any of them may be missing.
  if (now_tabs.count <= 0) return;
  const int slot = now_tabs.entries[0];
  if (slot < 0 || slot >= SCREEN_SLOTS || !screens[slot] || !screens[slot]->callback) return;
  screens[slot]->callback(text, code, nullptr);
}

// The event log keeps a production event's two counters as its two texts.
void take_batch_counters(sUser* item) {
  // Zeroed first, so a text the search does not fill is empty and its counter becomes 0.
  sLog_Event event{};
  find_last_production_event(&event, item->Name);
  struct Counter {
    int field;
    const char* text;
  };
  // The log's first text is the number of parts and the second the number of trays, the reverse of
  // the order of the two fields.
  const Counter counters[] = {{BATCH_FIELD_NUM_PARTS, event.text_a},
                              {BATCH_FIELD_NUM_TRAYS, event.text_b}};
  for (const Counter& c : counters)
    if (s1P* slot = item_slot(item, c.field))
      format_text(slot->value, SLOT_VALUE_SIZE, "%ld", std::atol(c.text));
}

}  // namespace

long Work_Areas_Gui_FN(const char* text, long code, sUser* item) {
  if (code == GUI_COMBO_ITEM) return work_area_list(text);
  if (code == GUI_LOADED && item) take_old_display_items(item);
  return 0;
}

long Batch_Gui_FN(const char* text, long code, sUser* item) {
  // Passes the text and code on unchanged, so the screen's callback sees the same event as this
  // one.
  if (code == GUI_DELETE) tell_first_screen(text, code);
  if (code == GUI_TEACH && item) take_batch_counters(item);
  return 0;
}

// These four have nothing to react to, yet each is registered below so that its group has a
// callback.
long Layouts_Gui_FN(const char*, long, sUser*) { return 0; }
long Assorted_ios_Gui_FN(const char*, long, sUser*) { return 0; }
long Assorted_Locations_Gui_FN(const char*, long, sUser*) { return 0; }
long lightings_Gui_FN(const char*, long, sUser*) { return 0; }

// The numbers are the lengths of the field tables and must be raised with them, or a new last
// field stays unknown to the store.
void register_work_area_groups() {
  set_cell_group(GRP_WORK_AREAS, Work_Areas_Fields, 8, Work_Areas_Gui_FN);
  set_cell_group(GRP_BATCH, Batch_Fields, 6, Batch_Gui_FN);
  set_cell_group(GRP_ASSORTED_LOCATIONS, Assorted_Locations_Fields, 7, Assorted_Locations_Gui_FN);
  set_cell_group(GRP_LIGHTINGS, lightings_Fields, 1, lightings_Gui_FN);
  // The layouts and assorted I/O keep the field lists the store gives them.
  const std::pair<int, Group_Gui_FN> kept_fields[] = {{GRP_LAYOUTS, Layouts_Gui_FN},
                                                       {GRP_ASSORTED_IOS, Assorted_ios_Gui_FN}};
  // Only the callback is replaced. A group the store does not have is skipped.
  for (const auto& [number, callback] : kept_fields)
    if (sAny_Group* group = store_group(number)) group->callback = callback;
}
