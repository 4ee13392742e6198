// The new set-up of an installation that lacks its set-up item, the text
// table of the options dialog, and the engineering menu "ANY_DATA".
#include "app/store/new_setup.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/shell/development_menus.h"
#include "app/shell/dialogs.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/store/store_menus.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"

// Walks the engineer through making a set-up item, one step per call on a watchdog record.
// ask_new_setup lists the applications in a text table and starts the record; ask_new_setup_step
// then prepares the empty item, takes a title, shows the table in the options dialog and writes
// the chosen application's name into the item before it is saved. The table's rows own their
// texts, while the dialog only borrows pointers to them. The menu functions at the end run the
// same table and item code and build in the same new_setup_item.
sUser new_setup_item;
sDog ask_all_dog;
sLangText ask_all_states[ASK_ALL_STATES] = {
    {"plan "},
    {"ASK_ALL_MSG"},
    {"ASK_ALL_WHICH_DEMO_GO"},
    {"ASK_ALL_WHICH_DEMO_WAIT"},
    {"ASK_ALL_COMPLETED"},
    {"MONITOR_ASK_ALL_end "},
};
sAny_Data setup_app_choices;
sData_Row any_data_row;
sAny_Data any_data_table;

namespace {

// The order is that of ask_all_states, so a step number also picks its text there. PLAN has to
// stay 0, because ask_new_setup starts the record by zeroing it.
enum Ask_All_Step { PLAN, ASK_MSG, WHICH_GO, WHICH_WAIT, COMPLETED, END };

void trace_row(const sData_Row& row) {
  // A row whose storage could not be had has slot_count 0, so the first test also keeps its null
  // slots array from being read.
  auto text = [&row](int i) { return i < row.slot_count && row.slots[i] ? row.slots[i] : ""; };
  tracef("%s: %s: %s", text(0), text(1), text(2));
}

// The answer to the question of the new set-up, kept as its notes when the
// item file can hold it.
void keep_answer_as_notes(const char* answer) {
  if (answer[0] == 0) return;
  if (item_text_problem(answer, ITEM_TEXT_VALUE) != nullptr) {
    trace_pair("Title Not Kept", answer);
    return;
  }
  str_set(new_setup_item.Notes, answer, ITEM_NOTES_SIZE);
}

}  // namespace

// ---------------------------------------------------------------- text rows

bool init_data_row(sData_Row* row, int slot_count, int pool_size) {
  if (!row) return false;
  // Reuse forgets the texts without wiping the pool: the next text is written over the old bytes,
  // so pointers taken from the row earlier must not be used after this. The row must be zeroed or
  // already readied on entry, since its pointers are read here and freed below.
  if (row->slots && row->pool && slot_count == row->slot_count && pool_size == row->pool_size) {
    for (int i = 0; i < row->slot_count; i++) row->slots[i] = nullptr;
    row->used = 0;
    return true;
  }
  free_data_row(row);
  if (slot_count < 0 || pool_size < 0) return false;
  // At least one byte and one slot are requested, so that null here means a failed allocation and
  // not a size of 0.
  char* pool = static_cast<char*>(calloc(pool_size > 0 ? pool_size : 1, 1));
  char** slots = static_cast<char**>(calloc(slot_count > 0 ? slot_count : 1, sizeof(char*)));
  if (!pool || !slots) {
    free(pool);
    free(slots);
    return false;
  }
  row->pool = pool;
  row->slots = slots;
  row->used = 0;
  row->pool_size = pool_size;
  row->slot_count = slot_count;
  return true;
}

void free_data_row(sData_Row* row) {
  if (!row) return;
  free(row->pool);
  free(row->slots);
  row->pool = nullptr;
  row->slots = nullptr;
  row->pool_size = 0;
  row->slot_count = 0;
  row->used = 0;
}

bool set_row_text(sData_Row* row, int slot, const char* text) {
  if (!row || slot < 0 || slot >= row->slot_count || !row->slots || !row->pool) return false;
  const char* t = text ? text : "";
  const int needed = static_cast<int>(strlen(t)) + 1;
  // The terminating zero counts too: "Data1" needs 6 bytes, so three such texts bring used from 0
  // to 18. Setting a slot a second time takes fresh room and leaves the older text lying in the
  // pool.
  if (row->pool_size - row->used < needed) return false;
  char* at = row->pool + row->used;
  memcpy(at, t, needed);
  row->slots[slot] = at;
  row->used += needed;
  return true;
}

void free_any_data(sAny_Data* table) {
  if (!table) return;
  if (table->row_count != 0 && table->rows) {
    for (int r = 0; r < table->row_count; r++) free_data_row(&table->rows[r]);
    free(table->rows);
  }
  table->rows = nullptr;
  table->row_count = 0;
}

bool init_any_data(sAny_Data* table, int row_count, int slot_count, int pool_size) {
  if (!table) return false;
  free_any_data(table);
  if (row_count < 0) return false;
  // The zeroed memory matters: init_data_row looks at each row's old pointers and frees them,
  // which works on a new row only because they are null.
  auto* rows = static_cast<sData_Row*>(calloc(row_count > 0 ? row_count : 1, sizeof(sData_Row)));
  if (!rows) return false;
  table->rows = rows;
  table->row_count = row_count;
  table->texts_per_row = slot_count;
  for (int r = 0; r < row_count; r++) init_data_row(&rows[r], slot_count, pool_size);
  return true;
}

bool set_any_data_text(sAny_Data* table, int row, int slot, const char* text) {
  if (!table || row < 0 || row >= table->row_count || !table->rows) return false;
  set_row_text(&table->rows[row], slot, text);
  return true;
}

void open_options_dialog(const char* caption, const sAny_Data* table) {
  // The dialog pages through lines of column texts; the rows' slots are
  // exactly that, so it is shown a view of the table, kept while it is open.
  static std::vector<sText_Line> lines;
  static sText_Table view;
  lines.clear();
  const int rows = table && table->rows ? table->row_count : 0;
  for (int r = 0; r < rows; r++) lines.push_back({table->rows[r].slots, table->rows[r].pool});
  view.line_count = rows;
  view.column_count = table ? table->texts_per_row : 0;
  // Taken after the last push_back, since a growing vector moves its storage. The lines point into
  // the table's own slots and pools, so the table must not be freed or readied again while the
  // dialog is open.
  view.lines = lines.data();
  open_options_dialog(caption, &view);
}

// ---------------------------------------------------------------- empty items

int make_empty_item(sAny_Group* group, int group_number, sUser* item, const char* name) {
  trace_pair("Ibitialise", name);
  fillin_empty_obj(group, group_number, item, name);
  if (item) trace_pair("uz_empty->name", item->Name);
  trace_pair("New_App", new_setup_item.Name);
  return group && group->fields ? group->field_count : 0;
}

// ---------------------------------------------------------------- the new set-up

void ask_new_setup() {
  const int count = num_items_in_group(GRP_APPLICATIONS);
  // With no application to choose from, nothing is started.
  if (count <= 0) return;
  init_any_data(&setup_app_choices, count, 2, APP_CHOICE_POOL);
  for (int i = 0; i < count; i++) {
    const sUser* app = get_item_by_index(GRP_APPLICATIONS, i);
    // An application that cannot be fetched leaves its row empty instead of being left out, so
    // that row i of the dialog stays application i.
    if (app) set_any_data_text(&setup_app_choices, i, 0, app->Name);
  }
  std::memset(static_cast<void*>(&ask_all_dog), 0, sizeof ask_all_dog);
  add_active_dog(0, "ASK_ALL ", &ask_all_dog, ask_new_setup_step, ask_all_states, ASK_ALL_STATES);
}

long ask_new_setup_step(sDog* dog) {
  if (!dog) return -100;
  // A step that returns 0 resumes at the next step on the following call; a step that uses
  // continue runs the next one within the same call.
  for (;;) {
    switch (dog->step) {
      case PLAN:
        // The set-up the start looked for: "Default" unless the command line
        // named another. A stored "Default" is never replaced by a new,
        // nearly empty item because some other name was missing.
        std::memset(static_cast<void*>(&new_setup_item), 0, sizeof new_setup_item);
        fillin_empty_obj(store_group(GRP_SETUPS), GRP_SETUPS, &new_setup_item,
                         startup_setup_name[0] ? startup_setup_name : "Default");
        trace_pair("New_App", new_setup_item.Name);
        dog->step = ASK_MSG;
        return 0;
      case ASK_MSG: {
        char answer[NEW_SETUP_ANSWER] = "";
        // An empty title still goes on to the choice of application, only without notes. When
        // ask_text answers 0 the record ends and nothing is saved.
        if (ask_text(new_setup_item.Name, nullptr, "Application Title", answer, NEW_SETUP_ANSWER, 0)) {
          keep_answer_as_notes(answer);
          dog->step = WHICH_GO;
          return 0;
        }
        dog->step = END;
        continue;
      }
      case WHICH_GO:
        open_options_dialog("Which App", &setup_app_choices);
        dog->step = WHICH_WAIT;
        return 0;
      case WHICH_WAIT: {
        // While the dialog is open the step stays WHICH_WAIT, and each call comes back here until
        // options_done is set.
        if (!options_done) return -100;
        const int row = options_choice;
        // The dialog's row serves directly as the application's index, which holds as long as the
        // group keeps the order it had when ask_new_setup filled the table. A negative row means
        // no choice and ends without saving.
        const sUser* app = row >= 0 ? get_item_by_index(GRP_APPLICATIONS, row) : nullptr;
        s1P* slot = item_slot(&new_setup_item, SETUP_APPLICATION_SLOT);
        if (app && slot) {
          str_set(slot->value, app->Name, SLOT_VALUE_SIZE);
          dog->step = COMPLETED;
          return 0;
        }
        if (row >= 0) trace_number("Exit Result", row);
        dog->step = END;
        continue;
      }
      case COMPLETED:
        Save_Any_Item(store_group(GRP_SETUPS), &new_setup_item);
        dog->step = END;
        continue;
      case END:
        dog->active = 0;
        return -100;
      default:
        trace_label("GOT TO BAD VAL");
        return -100;
    }
  }
}

// ---------------------------------------------------------------- menu "ANY_DATA"

namespace {

void fill_any_data_examples() {
  const char* const examples[3] = {"Data1", "Data2", "Data3"};
  // On a second run this row keeps its storage, as both sizes are unchanged, whereas init_any_data
  // below frees and allocates the whole table again.
  init_data_row(&any_data_row, 3, 399);
  for (int s = 0; s < 3; s++) set_row_text(&any_data_row, s, examples[s]);
  trace_row(any_data_row);
  init_any_data(&any_data_table, 5, 3, 399);
  for (int r = 0; r < 5; r++) {
    for (int s = 0; s < 3; s++) set_any_data_text(&any_data_table, r, s, examples[s]);
    trace_row(any_data_table.rows[r]);
  }
}

}  // namespace

int any_data_test() {
  fill_any_data_examples();
  return 0;
}

int new_setup_test() {
  trace_label("Save Test");
  // Builds in the watchdog's item, so whatever the watchdog had prepared there is replaced. No
  // application is chosen on this path.
  make_empty_item(store_group(GRP_SETUPS), GRP_SETUPS, &new_setup_item, "Def");
  trace_label("Now Save");
  Save_Any_Item(store_group(GRP_SETUPS), &new_setup_item);
  return 0;
}

void development_any_data() {
  add_menu_items("ANY_DATA", {"ANY_DATA"}, any_data_test);
  add_menu_items("ANY_DATA", {"NEW setup"}, new_setup_test);
}
