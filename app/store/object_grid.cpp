// The table pages of the object tab and the read-back of the tab's grids
// into the item shown.
#include "app/store/object_grid.h"

#include <algorithm>
#include <cstring>

#include "app/screens/control_factory.h"
#include "app/shell/front.h"
#include "app/shell/message_line.h"
#include "app/screens/screens.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

// Keeps a ring of page registrations, each tying a tab sheet, a string grid and a memo to one
// table field of the item shown. register_object_grid binds a registration to a slot, and the fill
// functions copy the slot's rows into its grid or memo. read_object_grid runs the other way: it
// takes the details rows first, then the visible table pages, back into the item. Pages are hidden
// and used again rather than freed, so a hidden tab marks a registration not in use. Grid row 0
// holds the headings, so stored row 0 is grid row 1.
S0buffer object_grids = heap_buffer("tx_OB_Tab", sizeof(sObject_Grid), 30);

namespace {

// Indexed by the unit number, so the order matters: unit 1 gives "du_mm", unit 9 "du_text". The
// bound 9 in unit_text and fill_table_grid goes with the length of this table.
const char* const unit_texts[] = {"du_none",           "du_mm",         "du_meters",
                                  "du_degrees",        "du_meters_per_sec", "du_yes_or_no",
                                  "du_option_from_list", "du_percent",  "du_count",
                                  "du_text"};

// Gives the stored registration itself, not a copy; register_object_grid binds a page by writing
// through it.
sObject_Grid* registration(int i) {
  return static_cast<sObject_Grid*>(position_in_buffer(&object_grids, i));
}

// Hiding a page leaves its slot, rows and field pointers as they were, so they may belong to an
// item shown earlier. Test this before reading a page back.
bool page_shown(const sObject_Grid* r) { return r && r->page && r->page->TabVisible; }

void trace_dropped(const char* what, int count) {
  if (count > 0) tracef("%s %d", what, count);
}

// Cells left out by the last read-back, reported once it ends.
int cells_dropped = 0;

}  // namespace

// Copies a control's text into a buffer of size bytes without leaving half a UTF-8 character at
// the end. With size 10, eight letters and a two-byte character are cut to nine bytes; start is 8,
// 8 + 2 exceeds 9, and the lone first byte is removed.
void take_text(char* out, const String& text, int size) {
  str_set(out, to_text(text), size);
  const int n = lengthstr(out);
  // Text that does not fill the buffer was not cut, so its end needs no check.
  if (n < size - 1) return;
  // The last character's first byte, and whether all its bytes are there.
  int start = n - 1;
  while (start > 0 && (static_cast<unsigned char>(out[start]) & 0xC0) == 0x80) --start;
  const unsigned char lead = static_cast<unsigned char>(out[start]);
  // The lead byte tells how many bytes the character should have; a stray continuation byte counts
  // as one and stays.
  const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (start + length > n) out[start] = 0;
}

// Unit 0 and numbers outside the table give an empty text, so a caller can print the result
// without a test.
const char* unit_text(int unit) {
  if (unit <= 0 || unit > 9) return "";
  return object_text(unit_texts[unit]);
}

// Shows a table field on page n, counted from 0, making the page only when the ring does not have
// it yet. Answers 0, or -1 when a control, field or page is lacking.
int register_object_grid(sAny_Group* group, int field_index, sTitles* field, int slot_number,
                         s1P* slot, S0buffer* rows, int n) {
  TPageControl* pages = object_pages();
  if (!pages || !group || !field || n < 0) return -1;
  if (!object_grids.data && quick_allocate_buffer(&object_grids) != 0) return -1;
  // A number past the end becomes the next new page, so the ring has no gaps: with 3 pages, n = 7
  // makes the page at position 3, while n = 1 takes the second page again.
  if (n > num_in_buffer(&object_grids)) n = num_in_buffer(&object_grids);
  if (n == num_in_buffer(&object_grids)) {
    sObject_Grid fresh{};
    fresh.page = make_tab_sheet(front);
    if (!fresh.page) {
      trace_label("Not Tab Left");
      return -1;
    }
    fresh.page->PageControl = pages;
    fresh.page->Visible = true;
    fresh.grid = make_adv_string_grid(front);
    fresh.grid->Parent = fresh.page;
    fresh.grid->Font.Size = 12;
    fresh.grid->OnCellsChanged = [](TObject*, TRect) { highlight_save_button(1); };
    fresh.grid->OnGetEditorType = [](TObject* sender, int col, int row, TEditorType& editor) {
      editor = editor_of(object_field_editor_type(dynamic_cast<TAdvStringGrid*>(sender), col, row, 0));
    };
    // Rows are put in (Insert) and taken out (Ctrl+Delete) as well as
    // typed; the item then waits to be saved.
    fresh.grid->Navigation.AllowInsertRow = true;
    fresh.grid->Navigation.AllowDeleteRow = true;
    fresh.grid->Navigation.AllowAddRow = true;
    fresh.grid->OnCanInsertRow = [](TObject*, int, bool&) { highlight_save_button(1); };
    fresh.grid->OnCanDeleteRow = [](TObject*, int, bool&) { highlight_save_button(1); };
    fresh.grid->OnCanAddRow = [](TObject*, bool&) { highlight_save_button(1); };
    fresh.grid->OnButtonClick = [](TObject*, int col, int row) { object_grid_button(col, row); };
    fresh.memo = make_memo(front);
    fresh.memo->Parent = fresh.page;
    fresh.memo->Color = clWhite;
    fresh.memo->Font.Color = clNavy;
    fresh.memo->ScrollBars = ssBoth;
    fresh.memo->WordWrap = false;
    // The ring grows past its first 30 pages: a table field never goes
    // without its page.
    if (make_room_and_add_to_buffer(&object_grids, &fresh) != 0) {
      trace_label("Not Tab Left");
      return -1;
    }
  }
  sObject_Grid* r = registration(n);
  if (!r) return -1;
  char caption[TEXT_SIZE];
  const char* key = toto(group->name, field->key).text;
  // A repeated slot carries its number in the caption, for instance "key - 2 ", since its tabs
  // would otherwise read alike.
  if (slot && (slot->flags & S1P_REPEATED))
    format_text(caption, sizeof caption, "%s - %d ", key, slot->nth);
  else
    str_set(caption, key, sizeof caption);
  r->page->Caption = caption;
  r->slot_number = slot_number;
  // The slot and rows are borrowed from the item, not owned. The read-back only tests them for
  // null and finds the slot again by slot_number.
  r->slot = slot;
  r->rows = rows;
  r->field = field;
  r->field_index = field_index;
  r->nth = slot ? slot->nth : 0;
  // A page used again may have shown the other kind of field before, so both controls are hidden
  // and then just the fitting one is shown.
  r->grid->Visible = false;
  r->memo->Visible = false;
  if (field->type_flags & TYPE_TABLE_EXTRA) {
    r->memo->Align = alClient;
    r->memo->Visible = true;
    r->page->realign();
    fill_table_memo(group, r, slot);
  } else {
    r->grid->Tag = n + 1;
    r->grid->FixedRows = 1;
    r->grid->FixedCols = 0;
    r->grid->Editing = true;
    r->grid->Visible = true;
    fill_table_grid(group, field, r->grid, slot);
  }
  r->page->TabVisible = true;
  pages->ActivePageIndex = pages->PageCount() - 1;
  // The first tab ends up in front; current_object_grid answers null for it.
  pages->ActivePageIndex = 0;
  return 0;
}

// Lays out the grid and copies the slot's rows into it. A field without columns gets one blank
// column, and a slot without rows gets an empty grid to type in.
void fill_table_grid(sAny_Group* group, sTitles* field, TAdvStringGrid* grid, s1P* slot) {
  if (!grid || !field) return;
  sTitles* columns = title_columns(field);
  const int count = columns ? std::max(field->count, 0) : 0;
  S0buffer* rows = slot && slot->blines.data ? &slot->blines : nullptr;
  const int n = rows ? num_in_buffer(rows) : 0;
  grid->Align = alClient;
  if (TWinControl* page = grid->Parent) page->realign();
  grid->RowCount = 0;  // drops the cells of the item shown before
  grid->ColCount = std::max(count, 1);
  grid->Color = clYellow;
  // Leaves blank rows for typing below the stored ones: 3 rows give 10 grid rows (heading, 3
  // filled, 6 blank), 8 rows give 13.
  grid->RowCount = std::max(n + 5, 10);
  grid->DefaultColWidth = (grid->Width - 15) / std::max(count, 1);
  grid->DefaultRowHeight = 35;
  grid->Font.Color = clNavy;
  grid->Editing = true;
  int weights = 0;
  for (int i = 0; i < count; ++i) weights += columns[i].width_weight > 0 ? columns[i].width_weight : 1;
  for (int i = 0; i < count; ++i) {
    const int weight = columns[i].width_weight > 0 ? columns[i].width_weight : 1;
    // Shares the width by weight, a weight of 0 or less counting as 1. With a grid 425 wide and
    // weights 1, 2 and 1, the columns get 100, 200 and 100.
    grid->ColWidths[i] = weight * (grid->Width - 25) / std::max(weights, 1);
    const char* key = toto(group ? group->name : "", columns[i].key).text;
    char header[TEXT_SIZE];
    if (columns[i].unit > 0 && columns[i].unit <= 9)
      format_text(header, sizeof header, "%s - %s ", key, unit_text(columns[i].unit));
    else
      str_set(header, key, sizeof header);
    grid->Cells[i][0] = header;
  }
  for (int r = 0; r < n; ++r) {
    auto* row = static_cast<sBLine*>(position_in_buffer(rows, r));
    for (int i = 0; i < count && i < BLINE_MAX_CELLS; ++i) grid->Cells[i][r + 1] = bline_cell(row, i);
  }
}

// Each stored row is one memo line, held in its cell 0; read_field_table writes the lines back in
// the same form.
void fill_table_memo(sAny_Group*, sObject_Grid* r, s1P* slot) {
  if (!r || !r->memo) return;
  r->memo->Lines->Clear();
  S0buffer* rows = slot && slot->blines.data ? &slot->blines : nullptr;
  const int n = rows ? num_in_buffer(rows) : 0;
  for (int i = 0; i < n; ++i)
    r->memo->Lines->Add(bline_cell(static_cast<sBLine*>(position_in_buffer(rows, i)), 0));
}

// Unlike fill_table_grid, takes its rows from the caller instead of the slot, and gives headings
// without units and columns of equal width.
void fill_object_table_grid(const char* group_name, sObject_Grid* r, S0buffer* rows) {
  if (!r || !r->grid || !r->field) return;
  TAdvStringGrid* grid = r->grid;
  sTitles* columns = title_columns(r->field);
  const int count = columns ? std::max(r->field->count, 0) : 0;
  const int n = rows && rows->data ? num_in_buffer(rows) : 0;
  grid->RowCount = 0;
  grid->ColCount = std::max(count, 1);
  grid->RowCount = std::max(n + 5, 10);
  grid->DefaultColWidth = (grid->Width - 15) / std::max(count, 1);
  for (int i = 0; i < count; ++i)
    grid->Cells[i][0] = toto(group_name ? group_name : "", columns[i].key).text;
  for (int q = 0; q < n; ++q) {
    auto* row = static_cast<sBLine*>(position_in_buffer(rows, q));
    for (int i = 0; i < count && i < BLINE_MAX_CELLS; ++i) grid->Cells[i][q + 1] = bline_cell(row, i);
  }
}

void hide_table_pages() { hide_table_pages_from(0); }

// hide_table_pages_from(2) leaves the pages at positions 0 and 1 as they are and hides the rest;
// register_object_grid makes a page visible again.
void hide_table_pages_from(int first) {
  const int n = num_in_buffer(&object_grids);
  for (int i = std::max(first, 0); i < n; ++i)
    if (sObject_Grid* r = registration(i); r && r->page) r->page->TabVisible = false;
}

sObject_Grid* current_object_grid() {
  TPageControl* pages = object_pages();
  if (!pages || pages->ActivePageIndex == 0) return nullptr;
  TTabSheet* active = pages->ActivePage();
  const int n = num_in_buffer(&object_grids);
  for (int i = 0; i < n; ++i)
    if (sObject_Grid* r = registration(i); r && r->page == active) return r;
  return nullptr;
}

// Here n counts from 0 while a slot's nth counts from 1, so n = 0 finds the page whose nth is 1.
sObject_Grid* find_object_grid(int field_index, int n) {
  const int count = num_in_buffer(&object_grids);
  for (int i = 0; i < count; ++i) {
    sObject_Grid* r = registration(i);
    if (!r || r->field_index != field_index) continue;
    trace_number("index", r->nth);
    if (r->nth == n + 1) return r;
  }
  return nullptr;
}

// Refills the first page registered for the field, then stops. Only the cells change; the
// registration keeps the slot it was bound to.
void fill_field_grid(sAny_Group* group, s1P* slot, int field_index) {
  const int count = num_in_buffer(&object_grids);
  for (int i = 0; i < count; ++i) {
    sObject_Grid* r = registration(i);
    if (!r || r->field_index != field_index) continue;
    fill_table_grid(group, r->field, r->grid, slot);
    return;
  }
}

// ---------------------------------------------------------------- read-back

int read_object_grid() {
  sUser* item = current_object_item();
  TAdvStringGrid* grid = object_details_grid();
  if (!item) return 0;
  // Must come before the slots are counted and looked up, as both go through the item's own
  // buffers.
  repoint_item(item);
  // read_table_row adds to this count page after page, so it starts from zero for each read-back.
  cells_dropped = 0;
  const int slots = num_in_buffer(&item->params);
  // Slots that have a details row take its value; a table slot in the run
  // at the end has no row and keeps the value it has.
  const int rows = std::min(details_slot_rows(), grid ? grid->RowCount - 1 : 0);
  for (int k = 0; k < slots && k < rows; ++k)
    if (s1P* slot = item_slot(item, k)) take_details_value(slot, k);
  const int number = current_object_group_number();
  const int n = num_in_buffer(&object_grids);
  for (int i = 0; i < n; ++i) {
    sObject_Grid* r = registration(i);
    // Passes over hidden pages, whose registrations may still point into an item shown before.
    if (!page_shown(r) || !r->slot || !r->rows) continue;
    read_field_table(number, item, r->slot_number, r->grid, r->memo);
  }
  if (cells_dropped > 0) {
    char text[TEXT_SIZE];
    format_text(text, sizeof text, "%d table cells did not fit their rows and were not kept",
                cells_dropped);
    flash_message(text);
  }
  return 0;
}

void read_field_table(int group_number, sUser* item, int slot_number, TAdvStringGrid* grid,
                      TMemo* memo) {
  sAny_Group* group = store_group(group_number);
  s1P* slot = item_slot(item, slot_number);
  sTitles* field = slot_title(group, slot);
  if (!slot || !field) return;
  // A slot without row storage gets its buffers first, so that a table filled in for the first
  // time can be kept.
  if (!slot->blines.data) init_s1p_buffers(slot);
  quick_allocate_buffer(&slot->blines);
  // One scratch row shared by all calls; it has to be cleared before each line or grid row, or
  // cells of the previous one would remain.
  static sBLine row;
  if (field->type_flags & TYPE_TABLE_EXTRA) {
    if (!memo) return;
    char text[SLOT_VALUE_SIZE];
    // Every memo line is handed on as a row, empty ones included, whereas blank grid rows are
    // skipped below.
    for (int i = 0; i < memo->Lines->Count(); ++i) {
      zero_bline(&row);
      take_text(text, memo->Lines->Strings(i), SLOT_VALUE_SIZE);
      add_twig_to_bline(&row, 0, text);
      dll_trace_text("X$!!!", text);
      add_bline(slot, &row);
    }
    return;
  }
  if (!grid) return;
  trace_number("Reading Grid  #", slot_number);
  for (int n = 0; n <= grid->RowCount - 2; ++n) {
    // A next_free above 1 means that some cell held text. Blank rows are not stored, so rows below
    // a gap move up when the item is shown again.
    read_table_row(grid, n, &row, &cells_dropped);
    // The rows grow as needed (add_bline doubles a full ring).
    if (row.next_free > 1 && add_bline(slot, &row) != 0) trace_number("Row Not Kept", n);
  }
  for (int i = 0; i < num_in_buffer(&slot->blines); ++i)
    ongo_bline("as in buffer", *static_cast<sBLine*>(position_in_buffer(&slot->blines, i)));
}

// Reads one grid row, index 0 being the first below the headings. The row is cleared even when the
// index is refused with -4, so the caller never sees old cells.
int read_table_row(TAdvStringGrid* grid, int index, sBLine* out, int* dropped) {
  if (!out) return -4;
  zero_bline(out);
  if (!grid || index < 0 || index > grid->RowCount - 2) return -4;
  char text[SLOT_VALUE_SIZE];
  int lost = 0;
  for (int c = 0; c < grid->ColCount; ++c) {
    take_text(text, grid->Cells[c][index + 1], SLOT_VALUE_SIZE);
    if (!text[0]) continue;
    const int length = lengthstr(text);
    // A cell needs its length plus one byte for the closing zero. One that does not fit is counted
    // and the loop goes on, as a shorter cell further right may still fit.
    if (c >= BLINE_MAX_CELLS || out->next_free + length + 1 > BLINE_POOL_SIZE) {
      ++lost;
      continue;
    }
    add_twig_to_bline(out, c, text);
  }
  trace_dropped("Cells Not Kept", lost);
  // Adds to the caller's count instead of setting it, so one counter can serve many rows.
  if (dropped) *dropped += lost;
  return 0;
}

// Reads a row of the registration at index, packing the cells itself. Answers -1 for no output or
// no such registration, -2 for a hidden page and -4 for no such row.
int read_grid_row(int index, int row_index, sBLine* out) {
  if (!out) return -1;
  std::memset(out, 0, sizeof *out);
  // The pool is filled from byte 1, so a twig of 0 stands for an empty cell. "ab" in column 0 and
  // "c" in column 2 give twigs 1, 0 and 4, and next_free ends at 6.
  out->next_free = 1;
  if (index < 0 || index >= num_in_buffer(&object_grids)) return -1;
  sObject_Grid* r = registration(index);
  if (!page_shown(r)) return -2;
  TAdvStringGrid* grid = r->grid;
  if (!grid || row_index < 0 || row_index > grid->RowCount - 2) return -4;
  char text[SLOT_VALUE_SIZE];
  int lost = 0;
  for (int c = 0; c < grid->ColCount && c < BLINE_MAX_CELLS; ++c) {
    take_text(text, grid->Cells[c][row_index + 1], SLOT_VALUE_SIZE);
    if (!text[0]) continue;
    const int length = lengthstr(text);
    // The pool is never written past its end: a cell that does not fit is
    // left out.
    if (out->next_free + length + 1 > BLINE_POOL_SIZE) {
      ++lost;
      continue;
    }
    std::memcpy(out->pool + out->next_free, text, length + 1);
    out->twig[c] = out->next_free;
    out->next_free += length + 1;
  }
  trace_dropped("Cells Not Kept", lost);
  return 0;
}

// Reads from the first visible page of the field that has a slot. Answers -3 when there is none,
// otherwise whatever read_grid_row answers.
int find_object_grid_row(int field_index, int row_index, sBLine* out) {
  const int n = num_in_buffer(&object_grids);
  for (int i = 0; i < n; ++i) {
    sObject_Grid* r = registration(i);
    if (page_shown(r) && r->slot && r->field_index == field_index)
      return read_grid_row(i, row_index, out);
  }
  return -3;
}
