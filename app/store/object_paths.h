// Object paths: comma-separated field keys that start at one item and follow
// link fields from item to item; the value text of the last key is the
// result. On top of that the typed readers (transforms, referenced items,
// numbers, locations with their tools), the location text parser, and the
// reader of an item file's list sections.
#pragma once

#include "app/shell/basics.h"
#include "shared/matrix.h"
#include "shared/store_item.h"

constexpr int TRAIL_TEXT_SIZE = 268;
constexpr int TRAIL_MAX = 20;

// Trail kinds.
constexpr int TRAIL_LOOKING_IN = 0;
constexpr int TRAIL_LOOKING_FOR = 1;
constexpr int TRAIL_FOUND = 2;
constexpr int TRAIL_NOT_FOUND = 3;

struct sAttribute_Trail {
  int kind;
  char text[TRAIL_TEXT_SIZE];  // at most 250 characters are kept
};

// What the last resolution looked for and found (at most 20 entries).
extern S0buffer attribute_trail;
// Why the last resolution failed.
extern char attribute_failure_text[TEXT_SIZE];
// Where the last key of the last successful resolution was found.
extern sUser* last_attribute_item;
extern s1P last_attribute_slot;
// The two list-section rings ("Extras"); capacity 0 until a caller sizes them.
// Also known as `item_lists`, `item_list_buffer` and `pp_list_buffers`.
extern S0buffer item_list_buffers[2];

void reset_attribute_trail();
void add_attribute_trail(int kind, const char* text);

// The value text of the path's last key, or null; with report set a failure
// is traced and flashed.
char* get_obj_attribute(sUser* item, const char* path, int report);
char* find_group_attribute(int group, const char* name, const char* path);

sMatrix* get_obj_matrix(sMatrix* out, sUser* item, const char* path, int report);
sUser* get_obj_reference(sUser* item, const char* path, int report);
int get_obj_double(sUser* item, const char* path, double* out);

// Location text to transform: six numbers x, y, z, rx, ry, rz and an optional
// configuration number, or four bracket groups of four numbers (one column
// each). Any other text gives a transform that is not valid.
sMatrix* make_matrix_from_loc_string(sMatrix* out, const char* name, const char* text);
sMatrix* make_robot_pos_matrix(sMatrix* out, const char* text);

sMatrix* get_loc_from_path(sMatrix* out, sUser* item, const char* path, int report);
sMatrix* get_tool_from_path(sMatrix* out, sUser* item, const char* path, int report);

int load_item_lists(int list, int group, const char* name);
int read_item_list_sections(int list, sAny_Group* group, const char* name);

void register_gval_menu();
int test_get_float();

