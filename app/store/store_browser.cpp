// The store browser screen, its layouts of the items grid, the usage search
// and the purge of the items that nothing uses.
#include "app/store/store_browser.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/screens/control_placement.h"
#include "app/screens/panel_arrangement.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_details.h"
#include "app/store/object_files.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

int info_screen_slot = 0;
int browser_group = 0;

namespace {

constexpr int PANEL_FLAGS = LAY_PCT_AREA | LAY_COLUMNS_WHOLE;
constexpr int GROUP_LIST_ROWS = NUM_STORE_GROUPS + 1;
constexpr int BROWSER_FONT_SIZE = 12;
constexpr int BROWSER_ROW_HEIGHT = 30;
constexpr int RESET_COLUMNS = 8;
constexpr int NO_USAGE = -1;

// One caption entry per control of the grid row: the engine reads the entry
// of the control an event comes from.
sLangText grid_captions[2] = {{"bt_select_order", "bt_select_order", nullptr, nullptr, 0, {}},
                              {"bt_select_order", "bt_select_order", nullptr, nullptr, 0, {}}};
sLangText button_captions[1] = {{"bt_INFO_del", "Delete Not Used", nullptr, nullptr, 0, {}}};

sRow_Def info_rows[3] = {
    {"info label", CTL_LABEL, 1, LAY_PCT_AREA | LAY_FIXED, 5, 99, nullptr, nullptr, 0},
    {"info grids", CTL_ADV_GRID, 2, LAY_PCT_AREA | LAY_INSET_90, 90, 50, nullptr, grid_captions, 0},
    {"info button", CTL_GLOW_BUTTON, 1, LAY_PCT_AREA | LAY_FIXED | LAY_INSET_90, 8, 49, nullptr, button_captions, 0},
};

sPanel_Def info_panel_def = {"", 100, 100, 0, 0, info_rows, 3, info_grid_event};

sControl_Place info_places[3] = {
    {INFO_ROW_GRIDS, INFO_GROUP_LIST, 0, 0, 20, 89, nullptr, 2, 0, nullptr},
    {INFO_ROW_GRIDS, INFO_ITEMS_GRID, 21, 0, 78, 89, nullptr, 2, 0, nullptr},
    {INFO_ROW_BUTTON, INFO_PURGE_BUTTON, 55, 90, 40, 10, nullptr, 5, 0, nullptr},
};

// The panel array, allocated on the first showing and kept.
sScreen_Panel* info_panels = nullptr;

// Header lists of the five layouts; their texts are translated in place.
#define HEAD(t) {t, t, nullptr, nullptr, 0, {}}
sLangText frame_heads[] = {HEAD("Name"), HEAD("Frame"), HEAD("In Use?")};
sLangText location_heads[] = {HEAD("Name"), HEAD("Location"), HEAD("In Use?")};
sLangText pattern_heads[] = {HEAD("Name"),           HEAD("Base"),
                             HEAD("Box_Side_X"),     HEAD("Box_Side_Y"),
                             HEAD("Box_Side_Z"),     HEAD("Pall_Box_Weight"),
                             HEAD("Pall_Bottle_Size"), HEAD("Setup_Date")};
sLangText plain_heads[] = {HEAD("Name"), HEAD(""), HEAD(""), HEAD("")};
sLangText marked_heads[] = {HEAD("Name"), HEAD(""), HEAD(""), HEAD(""), HEAD("In Use?")};
#undef HEAD

// Cell sources of a layout: an item's name, one of its slots by number, its
// file date or its usage mark.
constexpr int CELL_NAME = -1;
constexpr int CELL_FILE_DATE = -2;
constexpr int CELL_USAGE = -3;

struct Browser_Layout {
  sLangText* heads;
  int columns;
  int cells[8];
  int usage_column;
};

const Browser_Layout frame_layout = {frame_heads, 3, {CELL_NAME, 4, CELL_USAGE}, 2};
const Browser_Layout location_layout = {location_heads, 3, {CELL_NAME, 5, CELL_USAGE}, 2};
const Browser_Layout pattern_layout = {
    pattern_heads, 8, {CELL_NAME, 0, 1, 2, 3, 8, 9, CELL_FILE_DATE}, NO_USAGE};
const Browser_Layout plain_layout = {plain_heads, 4, {CELL_NAME, 0, 1, 2}, NO_USAGE};
const Browser_Layout marked_layout = {marked_heads, 5, {CELL_NAME, 0, 1, 2, CELL_USAGE}, 4};

const Browser_Layout& layout_of(int group) {
  if (group == GRP_FRAMES) return frame_layout;
  if (group == GRP_LOCATIONS) return location_layout;
  if (group == GRP_PALLETTE) return pattern_layout;
  const sAny_Group* g = store_group(group);
  if (is_plain_group(group) == 0 || (g && (g->flags & GROUP_NO_USAGE_MARK))) return plain_layout;
  return marked_layout;
}

// Grids of the browser read left to right, whatever the language.
void left_to_right(TAdvStringGrid* grid) { grid->BiDiMode = bdLeftToRight; }

void clear_cells(TAdvStringGrid* grid) {
  for (int r = 0; r < grid->RowCount; ++r)
    for (int c = 0; c < grid->ColCount; ++c) grid->SetCell(c, r, String(""));
}

TControl* info_control(int row, int index) {
  if (!info_panels || !info_panels[0].row_controls[row]) return nullptr;
  return info_panels[0].row_controls[row][index];
}

bool browser_built() {
  return info_screen_slot >= 0 && info_screen_slot < SCREEN_SLOTS &&
         screens[info_screen_slot] == &info_screen;
}

bool text_names(const char* text, const char* name) {
  return text[0] != 0 && text[0] == name[0] && strings_compare(text, name) == 1;
}

// A slot whose value names the item exactly, or one of whose table cells
// does (trailing blanks and tabs of a cell allowed). The slot is read as it
// was loaded: a group whose field definitions are not made yet still names
// what its items name.
bool slot_names(sAny_Group*, s1P* slot, const char* name) {
  if (std::strcmp(slot->value, name) == 0) return true;
  if (!slot->blines.data) return false;
  const int rows = num_in_buffer(&slot->blines);
  for (int r = 0; r < rows; ++r) {
    const auto* row = static_cast<const sBLine*>(position_in_buffer(&slot->blines, r));
    if (!row) continue;
    for (int c = 0; c < BLINE_MAX_CELLS; ++c)
      if (text_names(bline_cell(row, c), name)) return true;
  }
  return false;
}

// The item of the group whose name is exactly that one (letter case
// counting: two files may differ only in case on this system).
sUser* item_named_exactly(int group, const char* name) {
  const int n = num_items_in_group(group);
  for (int i = 0; i < n; ++i) {
    sUser* item = get_item_by_index(group, i);
    if (item && !item->is_folder && std::strcmp(item->Name, name) == 0) return repoint_item(item);
  }
  return nullptr;
}

}  // namespace

sScreen info_screen = {"INFOTab", nullptr, 0, 0, info_screen_event, "", nullptr};

long info_screen_event(const char*, long, sUser*) { return 0; }

int is_plain_group(int group) {
  switch (group) {
    case GRP_OPERATORS:
    case GRP_AUTHS:
    case GRP_APPLICATIONS:
    case GRP_SETUPS:
    case GRP_NAMES:
    case 32:
    case GRP_PALLETTE:
    case 49:
      return 0;
    default:
      return 1;
  }
}

int usage_column_of(int group) {
  if (group < 0 || group >= NUM_STORE_GROUPS) return NO_USAGE;
  return layout_of(group).usage_column;
}

TAdvStringGrid* info_group_list() {
  return dynamic_cast<TAdvStringGrid*>(info_control(INFO_ROW_GRIDS, INFO_GROUP_LIST));
}
TAdvStringGrid* info_items_grid() {
  return dynamic_cast<TAdvStringGrid*>(info_control(INFO_ROW_GRIDS, INFO_ITEMS_GRID));
}
TAdvGlowButton* info_purge_button() {
  return dynamic_cast<TAdvGlowButton*>(info_control(INFO_ROW_BUTTON, INFO_PURGE_BUTTON));
}

void show_info_tab(int show) {
  if (!show) {
    if (browser_built() && info_screen.tab_sheet) info_screen.tab_sheet->TabVisible = false;
    return;
  }
  if (!browser_built()) {
    if (!info_panels) {
      void* storage = nullptr;
      check_jelly("INFOs", &storage, 1, sizeof(sScreen_Panel));
      info_panels = static_cast<sScreen_Panel*>(storage);
      if (!info_panels) return;
      info_panels[0].definition = &info_panel_def;
      info_panels[0].flags = PANEL_FLAGS;
    }
    info_screen.panels = info_panels;
    info_screen.panel_count = 1;
    // Without a slot the browser is not shown; the next showing tries again.
    int slot = add_screen(&info_screen);
    if (slot < 0) return;
    info_screen_slot = slot;
    // The two grids side by side come back after every re-arrangement.
    add_placement_fn(layout_browser_panel);
    // The groups' titles in the language chosen.
    add_fresh_text_fn("store browser groups", [] {
      if (TAdvStringGrid* list = info_group_list()) fill_group_list(list);
    });
  }
  if (info_screen.tab_sheet) info_screen.tab_sheet->TabVisible = true;
  layout_info_tab();
}

void forget_store_browser() {
  if (info_panels) {
    info_panels[0] = sScreen_Panel{};
    info_panels[0].definition = &info_panel_def;
    info_panels[0].flags = PANEL_FLAGS;
  }
  info_screen.tab_sheet = nullptr;
  info_screen_slot = 0;
}

void layout_browser_panel() {
  if (!info_panels) return;
  place_panel_controls(0, nullptr, &info_panels[0], info_places, 3);
}

void layout_info_tab() {
  layout_browser_panel();
  TAdvStringGrid* grids[2] = {info_group_list(), info_items_grid()};
  for (TAdvStringGrid* g : grids)
    if (g) g->Visible = false;
  if (TAdvGlowButton* b = info_purge_button()) b->Font.Size = BROWSER_FONT_SIZE;
  for (TAdvStringGrid* g : grids) {
    if (!g) continue;
    g->DefaultRowHeight = BROWSER_ROW_HEIGHT;
    g->Font.Size = BROWSER_FONT_SIZE;
  }
  for (TAdvStringGrid* g : grids)
    if (g) g->Visible = true;
  if (grids[0]) fill_group_list(grids[0]);
  if (grids[1]) reset_item_grid(grids[1]);
}

void fill_group_list(TAdvStringGrid* grid) {
  if (!grid) return;
  left_to_right(grid);
  grid->ColCount = 1;
  grid->RowCount = GROUP_LIST_ROWS;
  grid->FixedCols = 0;
  grid->ColWidths[0] = static_cast<int>(grid->Width);
  for (int g = 0; g < NUM_STORE_GROUPS; ++g) {
    const sAny_Group* group = Any_Groups[g];
    const char* title = group && group->title.text ? group->title.text : "";
    grid->SetCell(0, g + 1, String(title));
  }
}

void reset_item_grid(TAdvStringGrid* grid) {
  toto_list("info", pattern_heads, pattern_layout.columns);
  if (!grid) return;
  left_to_right(grid);
  grid->ColCount = RESET_COLUMNS;
  grid->RowCount = 1;
  grid->FixedCols = 0;
}

void fill_group_browser(TAdvStringGrid* grid, int group) {
  if (!grid || group < 0 || group >= NUM_STORE_GROUPS) return;
  const int width = grid->Width;
  toto_list("LOG", pattern_heads, pattern_layout.columns);
  const int count = num_items_in_group(group);
  clear_cells(grid);
  left_to_right(grid);
  grid->RowCount = count + 1;
  grid->FixedCols = 0;
  const Browser_Layout& layout = layout_of(group);
  toto_list("LOG", layout.heads, layout.columns);
  grid->ColCount = layout.columns;
  for (int c = 0; c < layout.columns; ++c) {
    const char* head = layout.heads[c].text ? layout.heads[c].text : "";
    grid->SetCell(c, 0, String(head));
    grid->ColWidths[c] = width / layout.columns;
  }
  if (TAdvGlowButton* b = info_purge_button()) b->Visible = layout.usage_column != NO_USAGE;
  for (int i = 0; i < count; ++i) {
    sUser* item = repoint_item(get_item_by_index(group, i));
    if (!item) continue;
    for (int c = 0; c < layout.columns; ++c) {
      const int source = layout.cells[c];
      const char* text = source == CELL_NAME        ? item->Name
                         : source == CELL_FILE_DATE ? item->file_date
                         : source == CELL_USAGE     ? item_name_used(item->Name)
                                                    : item_field_value(item, source);
      // A user's code (its hash) is not shown.
      if (source >= 0 && is_code_slot(store_group(group), source) && text && text[0]) text = CODE_MASK;
      grid->SetCell(c, i + 1, String(text));
    }
  }
}

bool (*running_names_item)(const char* name) = nullptr;

const char* item_name_used(const char* name) {
  if (!name) return "n";
  if (name[0] && running_names_item && running_names_item(name)) return "y";
  for (int g = 0; g < NUM_STORE_GROUPS; ++g) {
    sAny_Group* group = Any_Groups[g];
    if (!group) continue;
    const int n = num_items_in_group(g);
    for (int i = 0; i < n; ++i) {
      sUser* item = repoint_item(get_item_by_index(g, i));
      if (!item) continue;
      const int slots = num_in_buffer(&item->params);
      for (int k = 0; k < slots; ++k) {
        s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, k));
        if (slot && slot_names(group, slot, name)) return "y";
      }
    }
  }
  return "n";
}

long info_grid_event(const char* text, long code, sUser* item) {
  if (!item) return 0;
  if (code & GUI_COLOUR_QUERY) return 0xFFFFFF;
  const char* said = text ? text : "";
  if (code & GUI_ROW_SELECTED) {
    trace_pair("But ", said);
    const int row = item->param_slots[0].event_grid_row;
    // Row 0 is the header of the group list and names no group.
    if (item->event_index == INFO_GROUP_LIST && row >= 1 && row <= NUM_STORE_GROUPS) {
      browser_group = row - 1;
      fill_group_browser(info_items_grid(), browser_group);
      if (browser_group == GRP_FRAMES)
        trace_number("frame", browser_group);
      else if (browser_group == GRP_LOCATIONS)
        trace_label("location");
      else if (browser_group == GRP_PALLETTE)
        trace_label("SIDUR");
      else
        trace_number("default", browser_group);
    }
  }
  if (code & GUI_BUTTON) {
    trace_number("Pressed Row", item->group_index);
    trace_number("Pressed Button", item->event_index);
    trace_pair("But ", said);
    if (item->group_index == INFO_ROW_BUTTON && item->event_index == INFO_PURGE_BUTTON)
      purge_marked_items();
  }
  return 0;
}

int purge_marked_items() {
  const int group = browser_group;
  sAny_Group* g = store_group(group);
  TAdvStringGrid* grid = info_items_grid();
  const int column = usage_column_of(group);
  if (!g || !grid || column == NO_USAGE) return 0;
  // The rows name the items; the marks are those of the last fill. Each
  // item marked "n" is found again by its name and its usage searched
  // again now, so a reload or an edit since the fill cannot make the purge
  // delete another item or one that has come into use.
  std::vector<std::string> names;
  for (int r = 1; r < grid->RowCount; ++r) {
    if (grid->Cell(column, r).utf8() != "n") continue;
    std::string name = grid->Cell(0, r).utf8();
    if (name.empty() || !is_safe_item_name(name.c_str())) continue;
    if (!item_named_exactly(group, name.c_str())) continue;
    if (std::strcmp(item_name_used(name.c_str()), "n") != 0) continue;
    names.push_back(name);
  }
  if (!names.empty()) {
    char question[200];
    format_text(question, sizeof question, "Delete %d Not Used from %s ?",
                static_cast<int>(names.size()), g->name);
    if (!ask_yes_no(question)) {
      trace_label("Delete Not Used Cancelled");
      return -1;
    }
  }
  int deleted = 0;
  for (const std::string& name : names) {
    sUser* item = item_named_exactly(group, name.c_str());
    if (!item) continue;
    char folder[ITEM_TEXT_SIZE];
    make_full_item_path(folder, g, item);
    trace_pair("DELETE ", item->Name);
    char path[ITEM_TEXT_SIZE];
    delete_item_files(item, path, folder);
    ++deleted;
  }
  load_group_items(g, group);
  return deleted;
}
