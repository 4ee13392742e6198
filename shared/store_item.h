// Store items: every configuration object of the cell (robot, tool, pattern,
// camera, the set-up itself) is one sUser, a plain record of one fixed
// layout that is copied whole wherever it is needed. Its parameter slots
// (s1P) follow the field definitions (sTitles) of its store group
// (sAny_Group); table fields keep their rows (sBLine) and sub-tables
// (sRoot_Branch) in heap storage owned by the slot's buffers.
#pragma once

#include <cstddef>

#include "shared/lang_text_record.h"
#include "shared/ondara_api.h"
#include "shared/ring_buffer.h"

constexpr int ITEM_TEXT_SIZE = 900;    // Name, folder, file_name, Setup_By, file_date
constexpr int ITEM_NOTES_SIZE = 1000;  // Notes
constexpr int ITEM_MAX_SLOTS = 500;    // parameter slots of one item
constexpr int SLOT_KEY_SIZE = 150;
constexpr int SLOT_VALUE_SIZE = 900;
constexpr int BLINE_POOL_SIZE = 1000;  // text pool of one table row
constexpr int BLINE_MAX_CELLS = 50;
constexpr int ROOT_ID_SIZE = 80;
constexpr int ROWS_START_CAPACITY = 151;  // rows and sub-tables, doubling when full
constexpr int GROUP_NAME_SIZE = 100;
constexpr int GROUP_FOLDER_SIZE = 900;

// One table row: cell c is the terminated text at pool + twig[c]; twig 0
// means an empty cell (pool[0] always holds 0 and is never given out).
struct sBLine {
  char pool[BLINE_POOL_SIZE];
  int next_free;  // where the next new text goes; 1 in an empty row
  int twig[BLINE_MAX_CELLS];
};

// One sub-table of a table field (an "-{B" section of the item file).
struct sRoot_Branch {
  char ID[ROOT_ID_SIZE];
  S0buffer rows;  // of sBLine, from the template tx_sBLine
};

// Slot flag: the slot is one of a repeated field's slots.
constexpr int S1P_REPEATED = 0x1;

// One parameter slot of an item.
struct s1P {
  char key[SLOT_KEY_SIZE];  // as in the definition; repeated: "Sides[2]:"
  int flags;                // S1P_REPEATED
  int nth;                  // repeat number, from 1
  int event_grid_row;       // screen engine's event item only, slot 0
  int event_grid_col;
  int group_index;
  int title_index;  // index of the slot's field definition in its group
  S0buffer blines;  // table rows (sBLine), from tx_sBLine
  S0buffer roots;   // sub-tables (sRoot_Branch), from tx_Root
  char value[SLOT_VALUE_SIZE];
};

// One configuration object.
struct sUser {
  char Name[ITEM_TEXT_SIZE];  // empty for a folder entry
  int is_folder;
  char folder[ITEM_TEXT_SIZE];  // relative to the group's folder; empty = the folder itself
  char file_name[ITEM_TEXT_SIZE];
  double Setup_Version;
  char Setup_By[ITEM_TEXT_SIZE];
  char file_date[ITEM_TEXT_SIZE];  // "%u/%u/%02u  %u:%02u"
  int Obj_ID;                      // unique within the group
  char Notes[ITEM_NOTES_SIZE];
  int group_index;
  int event_index;  // screen engine's event item only
  int event_panel;  // screen engine's event item only
  int layer_count;  // patterns: rows of the "Layers:" table (lowered in adjusted copies)
  S0buffer params;  // "B HED", fixed: its slots follow at once
  s1P param_slots[ITEM_MAX_SLOTS];

  int is_data() const { return Name[0] != 0 ? 1 : 0; }
};

static_assert(offsetof(sUser, param_slots) == offsetof(sUser, params) + sizeof(S0buffer),
              "a fixed buffer's slots lie directly behind its header");

// How often a field is stored (see the ops in the loader): "#", "==", "=S=",
// "=Tray_App=", "#V#".
struct sRepeat_Rule {
  const char* count_key = nullptr;
  char op[50] = {};
  char operand[50] = {};
};

// Type flags of a field definition.
constexpr int TYPE_MAX_LENGTH = 0x1;
constexpr int TYPE_LINK = 0x2;
constexpr int TYPE_FIRST_VALUE = 0x4;  // with a link: items shown by their first field
constexpr int TYPE_OPTIONS = 0x8;
constexpr int TYPE_NUMBERED_OPTIONS = 0x10;
constexpr int TYPE_INDEXED_OPTIONS = 0x20;
constexpr int TYPE_RUNTIME_CHOICE = 0x40;
constexpr int TYPE_ABSOLUTE_LOCATION = 0x80;
constexpr int TYPE_RELATIVE_LOCATION = 0x100;
constexpr int TYPE_ROBOT_FRAME = 0x200;
constexpr int TYPE_LINK_EXTRA = 0x400;
constexpr int TYPE_SUB_OBJECT = 0x800;
constexpr int TYPE_IO_SEQUENCE = 0x2000;
constexpr int TYPE_REAL = 0x20000;
constexpr int TYPE_INTEGER = 0x40000;
constexpr int TYPE_COLOUR = 0x80000;
constexpr int TYPE_TABLE = 0x2000000;
constexpr int TYPE_TABLE_EXTRA = 0x4000000;  // with TYPE_TABLE: rows edited as lines of text
constexpr int TYPE_DATE = 0x8000000;
constexpr int TYPE_REF_GROUP = 0x10000000;

// One field definition of a store group, or one column of a table field.
// Definitions are static data; members left out of an initializer are empty.
struct sTitles {
  const char* key = nullptr;      // "Pallet_Type_ID:"; a column's key often ends in "."
  const char* caption = nullptr;  // shown text, translated
  const char* hint = nullptr;
  sRepeat_Rule* repeat = nullptr;  // null: stored once
  int type_flags = 0;
  int max_size = 0;         // TYPE_MAX_LENGTH
  void* options = nullptr;  // option types: sLangText[count]; tables: sTitles[count] columns
  int count = 0;            // options or columns; links: the linked group's number
  int unit = 0;             // display unit 0..9 of the object editor (0 none)
  int width_weight = 0;     // a table column's relative width (0 or less counts as 1)
};

// The columns of a table definition (null when it is not a table).
inline sTitles* title_columns(const sTitles* t) {
  return t && (t->type_flags & TYPE_TABLE) ? static_cast<sTitles*>(t->options) : nullptr;
}

// Event codes handed to a group's callback.
constexpr long GUI_LOADED = 0x2;
constexpr long GUI_DELETE = 0x4;
constexpr long GUI_CALC = 0x20;
constexpr long GUI_TEACH = 0x40;
constexpr long GUI_BUTTON = 0x80;
constexpr long GUI_SELECTOR_CHANGED = 0x100;
constexpr long GUI_SELECTED = 0x400;
constexpr long GUI_COMBO_ITEM = 0x800;
constexpr long GUI_RECALC_REQUEST = 0x1000;
constexpr long GUI_GROUP_LOADED = 0x4000;
constexpr long GUI_CREATED = 0x8000;
constexpr long GUI_COLOUR_QUERY = 0x10000;
constexpr long GUI_ROW_SELECTED = 0x20000;
constexpr long GUI_SAVE_REQUEST = 0x40000;
constexpr long GUI_FLIP_PAGE = 0x80000;
constexpr long GUI_FLOW_SELECTED = 0x100000;
constexpr long GUI_OTHER_GRID_CHANGED = 0x400000;
constexpr long GUI_MENU_QUERY = 0x800000;
constexpr long GUI_REF_GROUP = 0x1000000;

// A group's event callback: text (group name, item name, button tag, field
// key or a fixed word), one event code, the item concerned or null.
typedef long (*Group_Gui_FN)(const char* text, long code, sUser* item);

struct sRow_Def;  // row definitions of a group's object page (screen engine)

// Group flags.
constexpr int GROUP_SUB_FOLDERS = 0x1;  // items are also read from sub-folders
constexpr int GROUP_NO_USAGE_MARK = 0x2;

// One store group; members left out of a definition's initializer are empty.
struct sAny_Group {
  char name[GROUP_NAME_SIZE] = {};
  sLangText title = {};
  char folder_template[GROUP_FOLDER_SIZE] = {};  // "STUB\<folder>"
  Group_Gui_FN callback = nullptr;
  sRow_Def* page_rows = nullptr;  // not read by the library
  sTitles* fields = nullptr;
  int field_count = 0;
  sTitles* list_fields = nullptr;
  int list_field_count = 0;
  sLangText* buttons = nullptr;
  int button_count = 0;
  int flags = 0;
  int number = 0;                       // written at start-up
  char folder[GROUP_FOLDER_SIZE] = {};  // resolved at start-up
  S0buffer items = {};                  // ring of sUser, heap kind
};

// Templates of the heap buffers of a table slot.
extern ONDARA_API const S0buffer tx_sBLine;
extern ONDARA_API const S0buffer tx_Root;

ONDARA_API void fillin_empty_obj(sAny_Group* group, int group_number, sUser* item,
                                 const char* name);
ONDARA_API void init_s1p_buffers(s1P* slot);
ONDARA_API void re_init_s1p_buffers(s1P* slot);

ONDARA_API void zero_bline(sBLine* row);
ONDARA_API void add_twig_to_bline(sBLine* row, int cell, const char* text);
ONDARA_API void add_int_to_bline(sBLine* row, int cell, int value);
ONDARA_API void add_dob_to_bline(sBLine* row, int cell, double value);
// The text of cell c, "" when it is empty or out of range.
ONDARA_API const char* bline_cell(const sBLine* row, int cell);
ONDARA_API int add_bline(s1P* slot, const sBLine* row);

// Table rows from the section reader's current section: the table named by
// the slot's key, its cells matched by the column definitions' names.
ONDARA_API void fill_any_branch(sAny_Group* group, const sTitles* table, s1P* slot,
                                S0buffer* rows);
ONDARA_API void fill_item_branch(sAny_Group* group, const sTitles* table, s1P* slot);
ONDARA_API void fill_root_branch(const char* id, sAny_Group* group, const sTitles* column,
                                 s1P* slot);

ONDARA_API int copy_blines(sAny_Group* group, sUser* destination, sUser* source);
// Gives the storage of the item's table rows and sub-tables up for reuse
// (keep_storage_for_reuse); for an item that is about to be replaced, such
// as the items of a group that is reloaded. With for_next the blocks go in
// front, in the order a load of the same item asks for them (each table
// slot's rows and sub-table list, then the sub-tables' rows), so the item
// read again gets its own storage back.
ONDARA_API void keep_rows_for_reuse(sUser* item, int for_next);
// output holds ITEM_TEXT_SIZE characters.
ONDARA_API int make_full_item_path(char* output, sAny_Group* group, const sUser* item);
ONDARA_API int count_IDs(sAny_Group* group, int id);
ONDARA_API int max_ID(sAny_Group* group);
ONDARA_API char* trimdots(const char* text);
ONDARA_API int count_commas(const char* text);
ONDARA_API void ongo_bline(const char* label, sBLine row);

// The field definition of a slot, or null when its index is not valid.
ONDARA_API sTitles* slot_title(sAny_Group* group, const s1P* slot);

// Large blocks (an item, a plan of items and layers) are mostly pages that
// hold nothing. Clears [at, at + bytes) page by page, leaving alone the
// pages that read as zero already: pages of fresh memory never touched stay
// so, costing neither memory nor a fault. Every byte reads as after a whole
// clear.
ONDARA_API void clear_written_pages(void* at, size_t bytes);
// Copies bytes of from into to page by page: a page of to whose bytes of
// from are all zero is cleared only where it holds something, and left as
// it is when it reads as zero already. to reads as after a whole copy.
ONDARA_API void copy_pages(void* to, const void* from, size_t bytes);
