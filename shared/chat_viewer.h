// The chat viewer, which appends coloured, indented message lines to an HTML
// list box (the info window's progress list), and the development menu list
// that every subsystem fills at start-up for the program's development tree.
#pragma once

#include "shared/chat_list.h"
#include "shared/matrix.h"
#include "shared/ondara_api.h"
#include "shared/points_lines.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

// Message flags: the low byte is the level (lowest set bit k selects indent
// k); 0x80 also empties the pending line first.
constexpr int CHAT_CLEAR_PENDING = 0x80;
constexpr int CHAT_PENDING = 0x100;  // collect the piece, show it with the next message
constexpr int CHAT_GREEN = 0x200;
constexpr int CHAT_PURPLE = 0x400;
constexpr int CHAT_GREY = 0x800;

struct ONDARA_API sChat {
  sChat_List* viewer;  // null: no viewer
  int spare;
  int indents[8];
  char pending[TEXT_SIZE];

  void chat_msg(int flags, const char* text);
  void chat_2msgs(int flags, const char* a, const char* b);
  // "name x,y,z, rx,ry,rz, config OK" of a location (world angles), cut
  // to integers; "name INVALID LOC" for an invalid one.
  void chat_msg_loc(int flags, const char* name, sMatrix location);
  void chat_msg_xy_loc(int flags, const char* name, sMatrix location);
  void chat_msg_line(int flags, const char* name, sLine line);
  void add_to_saved(const char* text);
  void chat_zero();
};

// One development menu entry. Choosing it calls the function; the result is
// ignored.
struct sMenu_Function_Item {
  char caption[80];
  int (*function)();
  int argument;
  const char* category;  // null: the current category at registration
};

// One entry of a menu table of store groups: a category (kind 0, with a
// caption) or a group (kind 1, its number).
struct sLayered_Menu {
  int kind;
  int group;
  const char* caption;
};

constexpr int DEVELOPMENT_MENU_ITEMS = 200;

extern ONDARA_API S0buffer buf_Integration_Functions;
extern ONDARA_API int* eng_list;
extern ONDARA_API int num_in_eng_list;
extern ONDARA_API sLayered_Menu* mlist_menu;
extern ONDARA_API int num_in_mlist_menu;
extern ONDARA_API sLayered_Menu* simple_operator_menu;
extern ONDARA_API int num_in_simple_operator_menu;
extern ONDARA_API int Menu_Item_Called;

ONDARA_API void set_development_menu_cat(const char* category);
// Appends a copy; an item without a category takes (also in the caller's
// record) the current one. A full list drops the item silently.
ONDARA_API int add_development_menu_item(sMenu_Function_Item* item);
ONDARA_API int set_engineering_menu(int* table, int n);
ONDARA_API int set_layered_engineering_menu(sLayered_Menu* table, int n);
ONDARA_API int set_simple_engineering_menu(sLayered_Menu* table, int n);
ONDARA_API int set_layered_setup_menu(sLayered_Menu* table, int n);

// Named nodes: a key and a name from the ninth byte on.
struct sTNode {
  int key;
  int spare;
  char name[52];
};

extern ONDARA_API S0buffer tx_TNODE;
ONDARA_API void zero_tnodes();
ONDARA_API int is_already_node(const char* name);
ONDARA_API sTNode* get_already_info(int key);
