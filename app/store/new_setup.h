// A new installation without its set-up item: the watchdog "ASK_ALL " lets
// the engineer choose the application and saves a new set-up item, which the
// next start runs. Beside it the small text table that carries the list of
// applications into the options dialog, the program's maker of an empty item
// and the engineering menu "ANY_DATA" with its two test items.
#pragma once

#include "shared/store_item.h"
#include "shared/watchdog.h"

// One row of short texts: slot_count slots, each null (empty) or pointing at
// a terminated text in the pool. Texts are appended at `used` and never moved
// or reclaimed until the row is readied again. Both arrays are owned by the row.
struct sData_Row {
  int pool_size;
  int used;
  int slot_count;
  char** slots;
  char* pool;
};

// A table of rows that all have the same slot count.
struct sAny_Data {
  int row_count;
  int texts_per_row;
  sData_Row* rows;
};

constexpr int ASK_ALL_STATES = 6;
constexpr int APP_CHOICE_POOL = 500;
constexpr int NEW_SETUP_ANSWER = 500;  // characters of the question's answer buffer
constexpr int SETUP_APPLICATION_SLOT = 4;  // "Application:" of a set-up item

// The set-up item being built; the watchdog and "NEW setup" both build here.
extern sUser new_setup_item;
extern sDog ask_all_dog;
extern sLangText ask_all_states[ASK_ALL_STATES];
// One row per application item: slot 0 its name, slot 1 empty.
extern sAny_Data setup_app_choices;
// Filled by the test item "ANY_DATA" only.
extern sData_Row any_data_row;
extern sAny_Data any_data_table;

// Steps: 0 the empty item, 1 the question, 2 the options dialog "Which App",
// 3 waiting for OK or Cancel, 4 saving, 5 the end (the record goes inactive).
// 0 after a step that advanced, -100 otherwise.
long ask_new_setup_step(sDog* dog);

// An empty item of the group under that name: one empty slot per field
// definition, in order. The number of field definitions.
int make_empty_item(sAny_Group* group, int group_number, sUser* item, const char* name);

// Readies the row with that many empty slots and an empty pool of that size
// (the storage is kept when both sizes are unchanged); false when the storage
// cannot be had, and the row is then left without slots and pool.
bool init_data_row(sData_Row* row, int slot_count, int pool_size);
void free_data_row(sData_Row* row);
// Stores a copy of the text into the slot; false for a slot outside the row
// or when the pool has no room for the text and its terminating zero.
bool set_row_text(sData_Row* row, int slot, const char* text);
// row_count rows of slot_count slots and pools of pool_size bytes; false
// when the row array cannot be allocated (the table is then empty).
bool init_any_data(sAny_Data* table, int row_count, int slot_count, int pool_size);
void free_any_data(sAny_Data* table);
// False only for a row outside the table: a text refused by its row still
// gives true.
bool set_any_data_text(sAny_Data* table, int row, int slot, const char* text);

// The options dialog paging through the rows of the table.
void open_options_dialog(const char* caption, const sAny_Data* table);

// The engineering menu items of "ANY_DATA".
int any_data_test();
int new_setup_test();
