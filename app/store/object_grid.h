// The table pages of the object tab and the read-back of its grids into the
// item shown. Each table field of the item has a page of its own with a
// table grid, or a memo for a table edited as lines of text; a registration
// (sObject_Grid) stands for one page and is reused for the n-th table field
// of whichever item is shown. The registrations of the item shown have
// their tab visible.
#pragma once

#include "platform/vcl/screen_controls.h"
#include "shared/store_item.h"

// Also known as `table_page`.
struct sObject_Grid {
  TTabSheet* page;
  TAdvStringGrid* grid;
  TMemo* memo;
  int slot_number;
  s1P* slot;
  S0buffer* rows;
  sTitles* field;
  int field_index;
  int nth;
};

// "tx_OB_Tab", oldest first. It starts with room for 30 pages and grows
// when an item has more table fields.
// Also known as `table_pages`.
extern S0buffer object_grids;

// Shows one table field on registration n (made when there are only n):
// tab caption, the rows in the grid or memo. 0, or -1 ("Not Tab Left")
// when no page can be made.
// Also known as `add_table_page`.
int register_object_grid(sAny_Group* group, int field_index, sTitles* field, int slot_number,
                         s1P* slot, S0buffer* rows, int n);
void fill_table_grid(sAny_Group* group, sTitles* field, TAdvStringGrid* grid, s1P* slot);
void fill_table_memo(sAny_Group* group, sObject_Grid* registration, s1P* slot);
// Refills a registered grid from a row ring, with translated headers.
void fill_object_table_grid(const char* group_name, sObject_Grid* registration,
                            S0buffer* rows);
void hide_table_pages();
void hide_table_pages_from(int first);
// The registration of the active page, or null on the details page.
sObject_Grid* current_object_grid();
// The oldest registration of the field definition whose repeat number is
// n + 1, or null.
sObject_Grid* find_object_grid(int field_index, int n);
// Refills the grid of the oldest registration of the definition from the
// slot.
void fill_field_grid(sAny_Group* group, s1P* slot, int field_index);

// Reads the details grid and every shown table page back into the current
// item. Always 0.
int read_object_grid();
// Refills one table field's rows from its grid or memo. The rows grow as
// needed, so no row of the grid is left out.
void read_field_table(int group_number, sUser* item, int slot_number, TAdvStringGrid* grid,
                      TMemo* memo);
// One data row (index 0 is grid row 1) of a grid: 0, or -4 when the index
// is not a data row. Cells that no longer fit the row's text pool are left
// out with a trace; *dropped (when given) counts them.
int read_table_row(TAdvStringGrid* grid, int index, sBLine* out, int* dropped = nullptr);
// The same through a registration: -1 no such registration, -2 its page is
// hidden, -4 not a data row.
int read_grid_row(int registration, int index, sBLine* out);
// read_grid_row of the first shown registration of the field definition;
// -3 when there is none.
int find_object_grid_row(int field_index, int index, sBLine* out);

// A text of a grid or memo as a value of the item: UTF-8, at most size - 1
// bytes, never cut inside a character.
void take_text(char* out, const String& text, int size);
// The translated text of display unit 1..9; "" for 0 and others.
const char* unit_text(int unit);
