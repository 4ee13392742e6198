// Measurement programs built from their 'Mezure' items: the layout of a
// find row of "Mez_Table:" (which cell holds which property), finds built
// from a row or from an old definition text, the program of an item, the
// editor's program and the ring of the finds of one run.
#pragma once

#include "app/vision/measurement_records.h"

// The fields of a 'Mezure' item; none repeats, so field k is slot k.
constexpr int MEZ_DISPLAY_COLOR_SLOT = 0;
constexpr int MEZ_CALIBRATION_SLOT = 1;
constexpr int MEZ_TABLE_SLOT = 2;
constexpr int MEZ_PANES_SLOT = 3;
constexpr int MEZ_THINGS_SLOT = 4;
constexpr int MEZ_COLORS_SLOT = 5;

// The columns of a find row kept in the item file: 0..43, and 44, which
// holds the last setting of the Result tool.
constexpr int MEZ_TABLE_COLUMNS = 45;

// The finds of the current run, newest last ("tx_FIND", 40, heap).
extern S0buffer tx_FIND;
// The measurement editor's program (flags MEZ_EDITOR_PROGRAM).
extern mez_program edit_mez_program;

// The leading decimal number of a text (blanks skipped; sign, digits,
// point, exponent), 0 without one. Only decimal forms count: "0x1F" reads
// 0, "inf" and "nan" read 0.
double decimal_value(const char* text);

// The cell of property k of a find of that type name: 14 + k for the
// window tools (Find, Locate, ...), 14 + k below 4 and 20 + k from 4 on for
// Blob_Locate and Twig, 24 + k for every other name (unknown ones too).
int property_cell(const char* type_name, int k);
// Whether the type name is one of those thirteen window tools.
bool is_window_tool(const char* type_name);

// The find of row `row` (0 the first) of the item's "Mez_Table:"; a row
// that does not exist reads as empty cells. Property texts are read as
// plain numbers; expressions are evaluated when the find runs.
// Also known as `find_from_row` and `parse_find_text`.
mez_find build_find_from_row(sUser* item, int row);
// The same, written into *find (the program builds in place).
void fill_find_from_row(sUser* item, int row, mez_find* find);
// The input pane (the last "Panes:" row whose name equals cell 10, else 0)
// and the output pane (the integer of cell 11). 0.
int resolve_find_panes(sUser* item, mez_find* find);
// The find of one definition text of the old item form: head fields name,
// type, (unused), title; then the input properties in the second group.
mez_find build_find_from_definition(const char* text);
// The same, written into *find.
void fill_find_from_definition(const char* text, mez_find* find);

// Sets the program's chart and flags; with an item, copies the item into
// the program and makes one find of each of its first 40 rows.
void build_measurement_program(mez_program* program, TRChart* chart, int flags, sUser* item);
// Writes the find into slot index of the editor's program when the given
// program is the editor's (flag bit 0); 0 when written, -1 otherwise.
int store_edited_find(int index, const mez_find* find, const mez_program* program);

// The rows of a table field of the item (null when the item has no slot of
// that key), their count and row r.
s1P* item_table(sUser* item, const char* key);
int table_rows(s1P* table);
const sBLine* table_row_at(s1P* table, int r);
