// The details editor of the object tab: one grid row per parameter slot of
// the item shown (caption, repeat number, value, unit, action button), the
// item's table fields on pages of their own, and the cell editors chosen by
// the field definitions' type flags.
#pragma once

#include "platform/vcl/screen_controls.h"
#include "shared/store_item.h"

// The least number of rows of the details grid; an item with more slots
// gets as many rows as it needs.
constexpr int DETAILS_MIN_ROWS = 50;
constexpr int DETAILS_COLUMNS = 5;
constexpr int DETAILS_VALUE_COLUMN = 2;
constexpr int DETAILS_BUTTON_COLUMN = 4;

// Editor kinds answered for a cell.
constexpr int EDIT_PLAIN = 0;
constexpr int EDIT_COMBO = 2;
constexpr int EDIT_DATE = 6;
constexpr int EDIT_INTEGER = 11;
constexpr int EDIT_REAL = 13;

// The hooks through which the teach code hands a location text, and other
// code a text for a slot, to the item being edited.
extern int (*teach_location_hook)(const char* text);
extern int (*teach_text_hook)(const char* text, int slot_number);
// The text a sub-object button hands to its group: the slot's repeat
// number.
extern int button_nth;

// Takes the value cell of the slot's details row into the slot; the mask of
// a user's stored code leaves the code as it is.
void take_details_value(s1P* slot, int slot_number);

void setup_details_grid();
// Fills the grid and the table pages for the item. 0.
int fill_object_details(sAny_Group* group, sUser* item);
// Query 0: the editor kind of a details cell; query 4: the press of the
// row's button.
int object_field_get_edit(TAdvStringGrid* grid, int column, int row, int query);
// The editor kind of a table-page cell.
int object_field_editor_type(TAdvStringGrid* grid, int column, int row, int query);
// The grid's cell editor of an editor kind (EDIT_...).
TEditorType editor_of(int kind);
void object_grid_button(int column, int row);
// A copy of the current item with the values of the details grid.
void read_object_details(sUser* copy);

int on_location_taught(const char* text);
int on_detail_text(const char* text, int slot_number);

// The item's notes split at "~" into memo lines (empty parts dropped).
void notes_to_memo(sUser* item, TMemo* memo);
// Sets bit 0..17 of a small byte set of grid options.
void set_include_bit(unsigned char* set, int bit);
// The number of slots the details grid shows a row for (0 before an item
// was shown).
int details_slot_rows();
// The details columns' headings in the current language.
void caption_details_columns();

// A user's code is shown nowhere: the slot of the Operators' "Code:" shows
// CODE_MASK in its place while a code is stored.
extern const char* const CODE_MASK;
bool is_code_slot(const sAny_Group* group, int slot_number);
