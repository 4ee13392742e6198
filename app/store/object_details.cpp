// The details editor of the object tab: the details grid, its cell editors
// and buttons, and the copy of the shown item with the grid's values.
#include "app/store/object_details.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "app/screens/control_factory.h"
#include "app/screens/screens.h"
#include "app/store/operator_change.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/location_teach.h"
#include "app/store/object_grid.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

// Shows an item's fields in the details grid and reads the edited values back. setup_details_grid
// prepares the grid and its events, then fill_object_details gives slot k the row k + 1 and hands
// table fields to pages of their own. The grid's events end in object_field_get_edit, which picks
// a cell's editor or carries out a button press. slot_rows, set by the filling, limits both the
// editing and read_object_details, which lays the cells over a copy of the item. Taught texts come
// in through the hooks and land in the value cells.
int (*teach_location_hook)(const char* text) = nullptr;
int (*teach_text_hook)(const char* text, int slot_number) = nullptr;
// The occurrence number of the slot whose button was pressed, set just before the group callback
// gets GUI_BUTTON so that it can tell repeated fields apart.
int button_nth = 0;

namespace {

constexpr int REFERENCE_FLAGS = TYPE_REF_GROUP | TYPE_FIRST_VALUE | TYPE_LINK;
constexpr int LOCATION_FLAGS = TYPE_ABSOLUTE_LOCATION | TYPE_RELATIVE_LOCATION;
// Fields with these flags are edited on table pages; they get a details row only when a plain
// field follows them.
constexpr int TABLE_FLAGS = TYPE_TABLE | TYPE_TABLE_EXTRA;
constexpr int ROW_HEIGHT = 40;
constexpr int COMBO_QUESTIONS = 100;

// Percentages of the grid's width less 40. They add up to 95, so a grid 1040 wide gets columns of
// 200, 50, 500, 100 and 100.
const int column_percent[DETAILS_COLUMNS] = {20, 5, 50, 10, 10};
const char* const header_tags[DETAILS_COLUMNS] = {"td_title", "td_index", "td_Value",
                                                  "td_disp_units", "td_Buts"};

// Slots of the item shown that have a details row.
int slot_rows = 0;
// The slot whose location is being taught.
int taught_slot = -1;

void set_value_cell(int slot_number, const char* text) {
  TAdvStringGrid* grid = object_details_grid();
  // Row 0 holds the headings, so slot 3 is written to row 4 and needs at least five rows. The
  // initial taught_slot of -1 is turned away here.
  if (!grid || slot_number < 0 || slot_number + 1 >= grid->RowCount) return;
  grid->Cells[DETAILS_VALUE_COLUMN][slot_number + 1] = text ? text : "";
}

// The group a reference field points to: the definition's count, or the
// group callback's answer when the group names it.
int reference_group(sAny_Group* group, const sTitles* def, sUser* item) {
  if (!(def->type_flags & TYPE_REF_GROUP)) return def->count;
  // The -1 is no group number; the button path in object_field_get_edit checks the range before it
  // uses the answer.
  if (!group || !group->callback) return -1;
  return static_cast<int>(group->callback(def->key, GUI_REF_GROUP, item));
}

// The items of group g as combo entries, newest or oldest first, by name or
// by their first field's value.
void list_reference(TAdvStringGrid* grid, int g, bool by_first_value, bool newest_first) {
  const int n = num_items_in_group(g);
  for (int i = 0; i < n; ++i) {
    // With three items, newest_first visits the indexes 2, 1, 0.
    sUser* item = get_item_by_index(g, newest_first ? n - 1 - i : i);
    if (!item || item->is_folder) continue;
    grid->AddComboString(by_first_value ? item_field_value(repoint_item(item), 0) : item->Name);
  }
}

void list_options(TAdvStringGrid* grid, const sTitles* def) {
  auto* options = static_cast<const sLangText*>(def->options);
  for (int i = 0; options && i < def->count; ++i) {
    // A missing tag still produces an entry, so the numbers of the later ones do not shift. Option
    // 10 with the tag "Slow" reads "(a) Slow" when indexed, since that number is hexadecimal, and
    // "10, Slow" when numbered; with both flags set the indexed form wins.
    const char* tag = options[i].tag ? options[i].tag : "";
    if (def->type_flags & TYPE_INDEXED_OPTIONS) {
      char text[TEXT_SIZE];
      format_text(text, sizeof text, "(%x) %s", i, tag);
      grid->AddComboString(text);
    } else if (def->type_flags & TYPE_NUMBERED_OPTIONS) {
      char text[TEXT_SIZE];
      format_text(text, sizeof text, "%d, %s", i, tag);
      grid->AddComboString(text);
    } else {
      grid->AddComboString(tag);
    }
  }
}

// Asks the group callback for list entries 0..99; an answer of 0 ends the
// list, an empty answer text is passed over.
void list_from_callback(TAdvStringGrid* grid, sAny_Group* group, const char* key, sUser* item) {
  if (!group || !group->callback) return;
  for (int n = 0; n < COMBO_QUESTIONS; ++n) {
    // Question and answer travel through shared variables: the number goes out in
    // Dynamic_Combo_Num and the text comes back in Dynamic_Combo_Item. Without clearing it first,
    // a callback that writes nothing would have the previous entry added twice.
    Dynamic_Combo_Item[0] = 0;
    Dynamic_Combo_Num = n;
    if (group->callback(key, GUI_COMBO_ITEM, item) == 0) break;
    if (Dynamic_Combo_Item[0]) grid->AddComboString(Dynamic_Combo_Item);
  }
}

int last_plain_slot(sAny_Group* group, sUser* item) {
  int last = -1;
  const int n = num_in_buffer(&item->params);
  for (int k = 0; k < n; ++k) {
    const sTitles* def = slot_title(group, item_slot(item, k));
    // Slots without a definition count as plain. For plain, table, plain, table the result is 2,
    // so the table in slot 1 keeps a row and only the last one goes without; an item with tables
    // alone gives -1.
    if (!def || !(def->type_flags & TABLE_FLAGS)) last = k;
  }
  return last;
}

}  // namespace

TEditorType editor_of(int kind) {
  switch (kind) {
    case EDIT_COMBO: return edComboEdit;
    case EDIT_INTEGER: return edNumeric;
    case EDIT_REAL: return edFloat;
    case EDIT_DATE: return edDate;
    default: return edNormal;
  }
}

// A user's code is never shown: its cell holds a mask while a code is
// stored, a typed code shows dots, and a mask read back keeps the stored one.
const char* const CODE_MASK = "********";

bool is_code_slot(const sAny_Group* group, int slot_number) {
  return group && group->number == GRP_OPERATORS && slot_number == OPERATOR_FIELD_CODE;
}

int details_slot_rows() { return slot_rows; }

void caption_details_columns() {
  TAdvStringGrid* grid = object_details_grid();
  // The headings need row 0, so fill_object_details calls this only after it has set the row count
  // again.
  if (!grid || grid->RowCount < 1) return;
  for (int c = 0; c < DETAILS_COLUMNS && c < grid->ColCount; ++c)
    grid->Cells[c][0] = object_text(header_tags[c]);
}

void setup_details_grid() {
  TAdvStringGrid* grid = object_details_grid();
  slot_rows = 0;
  if (!grid) return;
  grid->RowCount = 0;  // clears the cells and their buttons
  grid->FixedCols = 0;
  grid->FixedRows = 1;
  grid->ColCount = DETAILS_COLUMNS;
  grid->DefaultColWidth = (grid->Width - 40) / DETAILS_COLUMNS;
  for (int c = 0; c < DETAILS_COLUMNS; ++c)
    grid->ColWidths[c] = column_percent[c] * (grid->Width - 40) / 100;
  grid->RowCount = DETAILS_MIN_ROWS;
  grid->OnGetEditorType = [](TObject* sender, int col, int row, TEditorType& editor) {
    // Asking for the editor also fills the cell's combo list, as a side effect of
    // object_field_get_edit. The code field is overruled afterwards because its definition does
    // not decide on the password editor.
    editor = editor_of(object_field_get_edit(dynamic_cast<TAdvStringGrid*>(sender), col, row, 0));
    if (col == DETAILS_VALUE_COLUMN && is_code_slot(current_object_group(), row - 1))
      editor = edPassword;
  };
  grid->OnButtonClick = [](TObject*, int col, int row) { object_grid_button(col, row); };
  grid->Editing = true;
  hide_table_pages();
}

int fill_object_details(sAny_Group* group, sUser* item) {
  TAdvStringGrid* grid = object_details_grid();
  if (!group || !item || !grid) return 0;
  if (TPageControl* pages = object_pages(); pages && pages->PageCount() > 0)
    pages->Pages(0)->TabVisible = true;
  if (TLabel* title = object_title_label()) title->Caption = item->Name;
  repoint_item(item);
  // Set before the callback runs, so that the hook is already in place when the group handles
  // GUI_TEACH.
  teach_text_hook = on_detail_text;
  if (group->callback) group->callback("", GUI_TEACH, item);
  // Done again because the callback was given the item itself and may have changed it.
  repoint_item(item);
  const int last = last_plain_slot(group, item);
  slot_rows = last + 1;
  grid->RowCount = 0;
  grid->ColCount = DETAILS_COLUMNS;
  grid->Font.Color = clBlack;
  grid->Font.Size = 12;
  grid->DefaultRowHeight = ROW_HEIGHT;
  // One row per shown slot below the caption row, and never fewer than 50.
  grid->RowCount = std::max(DETAILS_MIN_ROWS, slot_rows + 1);
  caption_details_columns();
  const int button_width = std::max(1, grid->ColWidth(DETAILS_BUTTON_COLUMN) - 5);
  int page = 0;
  const int n = num_in_buffer(&item->params);
  // Runs over all slots, also those past the last row, because trailing table fields still have to
  // be registered with their pages.
  for (int k = 0; k < n; ++k) {
    s1P* slot = item_slot(item, k);
    sTitles* def = slot_title(group, slot);
    if (!slot) continue;
    char caption[TEXT_SIZE];
    if (def) {
      const char* key = toto(group->name, def->key).text;
      if (slot->flags & S1P_REPEATED)
        format_text(caption, sizeof caption, "%s[%d]", key, slot->nth);
      else
        str_set(caption, key, sizeof caption);
      if (def->type_flags & TABLE_FLAGS)
        register_object_grid(group, slot->title_index, def, k, slot, &slot->blines, page++);
    } else {
      // A slot without a definition still gets its row, so that every row
      // stays with its slot and the value is read back unchanged.
      str_set(caption, slot->key, sizeof caption);
    }
    if (k > last) continue;
    const int row = k + 1;
    grid->Cells[0][row] = caption;
    if (slot->flags & S1P_REPEATED) {
      char nth[16];
      format_text(nth, sizeof nth, "%d", slot->nth);
      grid->Cells[1][row] = nth;
    }
    grid->Cells[DETAILS_VALUE_COLUMN][row] =
        is_code_slot(group, k) && slot->value[0] ? CODE_MASK : slot->value;
    if (def && def->unit > 0) grid->Cells[3][row] = unit_text(def->unit);
    const int flags = def ? def->type_flags : 0;
    // The first match decides: a field that is both a reference and a location gets ">>".
    const char* button = (flags & REFERENCE_FLAGS)  ? ">>"
                         : (flags & LOCATION_FLAGS) ? "Teach"
                         : (flags & TYPE_IO_SEQUENCE) ? "Edit Sequence"
                                                      : nullptr;
    if (button)
      grid->AddButton(DETAILS_BUTTON_COLUMN, row, button_width, ROW_HEIGHT - 5, button);
    else
      grid->RemoveButton(DETAILS_BUTTON_COLUMN, row);
  }
  for (int i = 0; i < 5; ++i) {
    char tag[16];
    format_text(tag, sizeof tag, "mt_Obj_But%d", i + 1);
    TAdvGlowButton* b = object_tab_button(tag);
    if (!b) continue;
    // Buttons the group does not define are hidden, so that none of the previous group's stay on
    // the tab.
    const bool shown = i < group->button_count && group->buttons;
    b->Visible = shown;
    if (!shown) continue;
    set_button_colour(b, static_cast<TColor>(0x8000));
    set_control_text(b, group->buttons[i].text ? group->buttons[i].text : group->buttons[i].tag);
  }
  hide_table_pages_from(page);
  if (TPageControl* pages = object_pages()) pages->ActivePageIndex = 0;
  // Each object opens at its first field, with the headings shown, not where
  // the previous one was scrolled to.
  grid->TopRow = grid->FixedRows;
  return 0;
}

// The details grid's `Obj_Dets_Get_Edit`.
int object_field_get_edit(TAdvStringGrid* grid, int column, int row, int query) {
  sAny_Group* group = current_object_group();
  sUser* item = current_object_item();
  // Serves two purposes: query 4 carries out the press of the row's button and returns 0, while
  // other queries return the editor kind and refill the combo list. Rows past slot_rows are filler
  // and stay plain.
  if (!grid || !group || !item || row < 1) return EDIT_PLAIN;
  s1P* slot = item_slot(item, row - 1);
  sTitles* def = slot_title(group, slot);
  if (!def || row - 1 >= slot_rows) return EDIT_PLAIN;
  const int flags = def->type_flags;
  if (query == 4) {
    if (column != DETAILS_BUTTON_COLUMN) return 0;
    if (flags & REFERENCE_FLAGS) {
      const int g = reference_group(group, def, item);
      if (g < 0 || g >= NUM_STORE_GROUPS || !store_group(g)) return 0;
      // The cell's stored value is the key to the target: the target's first field for
      // TYPE_FIRST_VALUE, otherwise its name.
      sUser* target = (flags & TYPE_FIRST_VALUE) ? get_item_by_first_value(g, slot->value)
                                                 : get_item_by_name(g, slot->value);
      open_object_tab(1, g, target, 0);
      return 0;
    }
    if (flags & (LOCATION_FLAGS | TYPE_ROBOT_FRAME)) {
      trace_label("JJJJJKKK ***");
      // Cleared so that frame and tool of an earlier teaching are not carried into this one.
      std::memset(&teach_data.frame, 0, sizeof teach_data.frame);
      std::memset(&teach_data.tool, 0, sizeof teach_data.tool);
      teach_data.frame_name[0] = teach_data.tool_name[0] = 0;
      if (flags & TYPE_RELATIVE_LOCATION) {
        trace_label("LOC***");
        // Hook and slot are set before the teaching starts, so that its result finds the row that
        // asked for it.
        teach_location_hook = on_location_taught;
        taught_slot = row - 1;
        start_location_teach(group, item, slot);
      }
      return 0;
    }
    if (flags & (TYPE_SUB_OBJECT | TYPE_IO_SEQUENCE)) {
      // The callback works on a copy holding the unsaved cell values, and the stored item stays as
      // it was. Being static, the copy outlives this call, but the next press overwrites it.
      static sUser copy;
      read_object_details(&copy);
      if (!(flags & TYPE_SUB_OBJECT)) return 0;
      button_nth = slot->nth;
      auto* options = static_cast<const sLangText*>(def->options);
      // The callback is addressed by the first option's tag when there is one, otherwise by the
      // field's key.
      const char* text = options && options->tag ? options->tag : def->key;
      if (group->callback) group->callback(text, GUI_BUTTON, &copy);
    }
    return 0;
  }
  int kind = EDIT_PLAIN;
  if ((flags & REFERENCE_FLAGS) && column == DETAILS_VALUE_COLUMN) {
    grid->ClearComboString();
    const int g = reference_group(group, def, item);
    list_reference(grid, g, (flags & TYPE_FIRST_VALUE) != 0, true);
    kind = EDIT_COMBO;
  }
  if ((flags & (TYPE_NUMBERED_OPTIONS | TYPE_INDEXED_OPTIONS)) && column == DETAILS_VALUE_COLUMN) {
    grid->ClearComboString();
    list_options(grid, def);
    kind = EDIT_COMBO;
  }
  // A numbered choice keeps its numbered list: it is stored as "<number>,
  // <text>" and read by its number.
  if ((flags & TYPE_OPTIONS) && !(flags & (TYPE_NUMBERED_OPTIONS | TYPE_INDEXED_OPTIONS)) &&
      column == DETAILS_VALUE_COLUMN) {
    grid->ClearComboString();
    sTitles plain = *def;
    plain.type_flags &= ~(TYPE_NUMBERED_OPTIONS | TYPE_INDEXED_OPTIONS);
    list_options(grid, &plain);
    kind = EDIT_COMBO;
  }
  if ((flags & TYPE_RUNTIME_CHOICE) && column == DETAILS_VALUE_COLUMN) {
    grid->ClearComboString();
    list_from_callback(grid, group, slot->key, item);
    kind = EDIT_COMBO;
  }
  // These tests come last and overrule the kinds above, the later one winning: a field with both
  // TYPE_REAL and TYPE_INTEGER gets the integer editor, and a list filled before is then not used.
  if (flags & TYPE_REAL) kind = EDIT_REAL;
  if (flags & TYPE_DATE) kind = EDIT_DATE;
  if (flags & TYPE_INTEGER) kind = EDIT_INTEGER;
  return kind;
}

// The details grid's `lgridGetEditorType`.
int object_field_editor_type(TAdvStringGrid* grid, int column, int row, int) {
  if (!grid || row < 1 || column < 0) return EDIT_PLAIN;
  sObject_Grid* r = nullptr;
  // Table pages share this function, so the grid is first traced back to its registered record,
  // whose field supplies one definition per column.
  for (int i = 0; i < num_in_buffer(&object_grids) && !r; ++i) {
    auto* candidate = static_cast<sObject_Grid*>(position_in_buffer(&object_grids, i));
    if (candidate && candidate->grid == grid) r = candidate;
  }
  sTitles* columns = r ? title_columns(r->field) : nullptr;
  if (!columns || column >= r->field->count) return EDIT_PLAIN;
  sAny_Group* group = current_object_group();
  sUser* item = current_object_item();
  const sTitles* def = &columns[column];
  const int flags = def->type_flags;
  if (flags & REFERENCE_FLAGS) {
    grid->ClearComboString();
    // Oldest first here, unlike the details grid. A reference returns at once, so its other flags
    // have no say.
    list_reference(grid, group ? reference_group(group, def, item) : def->count,
                   (flags & TYPE_FIRST_VALUE) != 0, false);
    return EDIT_COMBO;
  }
  int kind = EDIT_PLAIN;
  if (flags & TYPE_OPTIONS) {
    grid->ClearComboString();
    sTitles plain = *def;
    plain.type_flags &= ~(TYPE_NUMBERED_OPTIONS | TYPE_INDEXED_OPTIONS);
    list_options(grid, &plain);
    kind = EDIT_COMBO;
  }
  if (flags & (TYPE_NUMBERED_OPTIONS | TYPE_INDEXED_OPTIONS)) {
    grid->ClearComboString();
    list_options(grid, def);
    kind = EDIT_COMBO;
  }
  if (flags & TYPE_RUNTIME_CHOICE) {
    grid->ClearComboString();
    // Tells the callback which cell is asking, with the heading row taken off: grid row 1 is table
    // row 0.
    Dynamic_Combo_rr = row - 1;
    Dynamic_Combo_cc = column;
    list_from_callback(grid, group, def->key, item);
    kind = EDIT_COMBO;
  }
  if (flags & TYPE_REAL) kind = EDIT_REAL;
  if (flags & TYPE_DATE) kind = EDIT_DATE;
  return kind;
}

// The details grid's `GenGridButtonClick`.
void object_grid_button(int column, int row) {
  trace_number("Pressed", row - 1);
  object_field_get_edit(object_details_grid(), column, row, 4);
}

void take_details_value(s1P* slot, int slot_number) {
  TAdvStringGrid* grid = object_details_grid();
  if (!slot || !grid || slot_number + 1 >= grid->RowCount) return;
  const String cell = grid->Cells[DETAILS_VALUE_COLUMN][slot_number + 1];
  // An untouched mask means the code was not edited, and storing it would replace the code with
  // asterisks. Any other text, an empty one included, goes on to take_text.
  if (is_code_slot(current_object_group(), slot_number) && slot->value[0] &&
      cell.utf8() == CODE_MASK)
    return;
  take_text(slot->value, cell, SLOT_VALUE_SIZE);
}

void read_object_details(sUser* copy) {
  sUser* item = current_object_item();
  TAdvStringGrid* grid = object_details_grid();
  if (!copy || !item) return;
  std::memcpy(static_cast<void*>(copy), item, sizeof(sUser));
  // The raw copy brought the source's pointers along, so they are set anew before the copy's slots
  // are read or written.
  repoint_item(copy);
  if (!grid) return;
  // The name stays the item's own: the grid's first row holds the headers.
  const int n = std::min({num_in_buffer(&copy->params), slot_rows, grid->RowCount - 1});
  for (int k = 0; k < n; ++k)
    if (s1P* slot = item_slot(copy, k)) take_details_value(slot, k);
}

int on_location_taught(const char* text) {
  // Only the cell changes here; the item receives the text when the grid is read back, which is
  // why the save button is marked.
  set_value_cell(taught_slot, text);
  highlight_save_button(1);
  object_group_calc();
  return 0;
}

int on_detail_text(const char* text, int slot_number) {
  dll_trace_text("R STR", text ? text : "");
  // Unlike on_location_taught, this leaves the save button alone and runs no calculation.
  set_value_cell(slot_number, text);
  return 0;
}

void notes_to_memo(sUser* item, TMemo* memo) {
  if (!item || !memo) return;
  memo->Lines->Clear();
  const char* notes = item->Notes;
  // The length is capped at the field's size, so notes that fill it without a terminating zero are
  // not read past their end.
  const char* end = notes + strnlen(notes, ITEM_NOTES_SIZE);
  while (notes < end) {
    const char* mark = std::find(notes, end, '~');
    // Each '~' ends a line and empty pieces are dropped: "a~~b~" gives the two lines "a" and "b".
    if (mark > notes) memo->Lines->Add(std::string(notes, mark));
    notes = mark + 1;
  }
}

void set_include_bit(unsigned char* set, int bit) {
  // Bits 0 to 17 need a set of at least three bytes. Bit 10 lands in byte 1 with the mask 4, and
  // the bits already set are kept.
  if (!set || bit < 0 || bit > 17) return;
  set[bit / 8] |= static_cast<unsigned char>(1 << (bit % 8));
}
