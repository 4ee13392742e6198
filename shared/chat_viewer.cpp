// Chat viewer, development menus and named nodes.
#include "shared/chat_viewer.h"

#include <cstdio>
#include <cstring>

S0buffer buf_Integration_Functions =
    heap_buffer("EF", sizeof(sMenu_Function_Item), DEVELOPMENT_MENU_ITEMS);
int* eng_list = nullptr;
int num_in_eng_list = 0;
sLayered_Menu* mlist_menu = nullptr;
int num_in_mlist_menu = 0;
sLayered_Menu* simple_operator_menu = nullptr;
int num_in_simple_operator_menu = 0;
int Menu_Item_Called = 0;
S0buffer tx_TNODE = heap_buffer("tx_TNODE", sizeof(sTNode), 500);

namespace {
const char* current_category = nullptr;

// The first match wins, green before purple before grey; chat_msg closes the font tag opened here.
const char* colour_markup(int flags) {
  if (flags & CHAT_GREEN) return "<font bgcolor = \"#008833\" color = \"#FFFFFF\">";
  if (flags & CHAT_PURPLE) return " <font bgcolor = \"#990099\">";
  if (flags & CHAT_GREY) return " <font color = \"#DDDDDD\">";
  return " <font color = \"#FFCCAA\">";
}
}  // namespace

void sChat::chat_msg(int flags, const char* text) {
  // Clearing comes before the checks, so an empty text with this flag just discards the collected
  // pieces, even without a viewer.
  if (flags & CHAT_CLEAR_PENDING) pending[0] = 0;
  if (!text || !*text || !viewer) return;
  char line[TEXT_SIZE] = "";
  int level = flags & 0xFF;
  if (level) {
    // __builtin_ctz is undefined for 0, hence the test above. A level of 6 has bits 1 and 2 set
    // and takes indents[1].
    int k = __builtin_ctz(static_cast<unsigned>(level));
    snprintf(line, sizeof line, "<ind x = \"%d\"", indents[k]);
  }
  add_string(line, colour_markup(flags), sizeof line);
  add_string(line, text, sizeof line);
  add_string(line, "</font>", sizeof line);
  if (flags & CHAT_PENDING) {
    add_to_saved(line);
    return;
  }
  if (pending[0]) {
    add_string(pending, line, sizeof pending);
    // The viewer must take what it needs during the call: pending is emptied right after, and line
    // is a local buffer.
    viewer->chat_add_item(pending);
    pending[0] = 0;
  } else {
    viewer->chat_add_item(line);
  }
  viewer->chat_refresh();
}

void sChat::chat_2msgs(int flags, const char* a, const char* b) {
  char text[TEXT_SIZE];
  // A null part becomes empty but the space remains, so two nulls still pass the empty-text test
  // in chat_msg.
  snprintf(text, sizeof text, "%s %s", a ? a : "", b ? b : "");
  chat_msg(flags, text);
}

void sChat::chat_msg_loc(int flags, const char* name, sMatrix location) {
  char text[TEXT_SIZE];
  const char* n = name ? name : "";
  if (location.valid) {
    // Works on the by-value copy, before the world column is read for printing. The casts cut
    // towards zero: 12.9 prints 12 and -0.7 prints 0.
    matrix_calculate_and_fill_Rotations(&location);
    auto e = location.elements;
    snprintf(text, sizeof text, "%s %d,%d,%d, %d,%d,%d, %d OK", n, static_cast<int>(e[0][3]),
             static_cast<int>(e[1][3]), static_cast<int>(e[2][3]),
             static_cast<int>(e[0][MATRIX_WORLD_COLUMN]), static_cast<int>(e[1][MATRIX_WORLD_COLUMN]),
             static_cast<int>(e[2][MATRIX_WORLD_COLUMN]), location.config);
  } else {
    snprintf(text, sizeof text, "%s INVALID LOC", n);
  }
  chat_msg(flags, text);
}

void sChat::chat_msg_xy_loc(int flags, const char* name, sMatrix location) {
  char text[TEXT_SIZE];
  const char* n = name ? name : "";
  if (location.valid)
    snprintf(text, sizeof text, "%s %d,%d OK", n, static_cast<int>(location.elements[0][3]),
             static_cast<int>(location.elements[1][3]));
  else
    snprintf(text, sizeof text, "%s INVALID LOC", n);
  chat_msg(flags, text);
}

void sChat::chat_msg_line(int flags, const char* name, sLine line) {
  char text[TEXT_SIZE];
  const char* n = name ? name : "";
  if (line.valid) {
    line.calculate_angle();
    snprintf(text, sizeof text, "%s Gradient %5.1f Eqc %5.1f Angle %5.1f OK", n, line.gradient,
             line.intercept, line.angle);
  } else {
    snprintf(text, sizeof text, "%s INVALID LINE", n);
  }
  chat_msg(flags, text);
}

void sChat::add_to_saved(const char* text) {
  if (!text) return;
  static const char gap[] = " &nbsp; ";
  size_t have = strnlen(pending, sizeof pending);
  // A piece that does not fit together with its gap and the terminator is dropped whole, so its
  // markup is not cut in half.
  if (have + strlen(text) + strlen(gap) >= sizeof pending) return;
  add_string(pending, text, sizeof pending);
  add_string(pending, gap, sizeof pending);
}

// Clears the shown list; pieces collected in pending stay for the next message.
void sChat::chat_zero() {
  if (viewer) viewer->chat_clear();
}

// Keeps the pointer and not the text, so the text must outlive the menu items that take it as
// their category.
void set_development_menu_cat(const char* category) { current_category = category; }

int add_development_menu_item(sMenu_Function_Item* item) {
  if (!item) return 0;
  if (!buf_Integration_Functions.data && quick_allocate_buffer(&buf_Integration_Functions) != 0)
    return 0;
  // Filled in before the copy is taken, so that the stored entry has it too. A record registered
  // again keeps its first category.
  if (!item->category) item->category = current_category;
  add_to_buffer(&buf_Integration_Functions, item);
  return 0;
}

// The table is not copied, so it must stay alive while the menu is in use; the same holds for the
// two setters below.
int set_engineering_menu(int* table, int n) {
  eng_list = table;
  num_in_eng_list = n;
  return 0;
}

int set_layered_engineering_menu(sLayered_Menu* table, int n) {
  mlist_menu = table;
  num_in_mlist_menu = n;
  return 0;
}

int set_simple_engineering_menu(sLayered_Menu* table, int n) {
  simple_operator_menu = table;
  num_in_simple_operator_menu = n;
  return 0;
}

int set_layered_setup_menu(sLayered_Menu*, int) { return 0; }

void zero_tnodes() { quick_allocate_buffer(&tx_TNODE); }

int is_already_node(const char* name) {
  if (!name) return 0;
  for (int i = 0; i < num_in_buffer(&tx_TNODE); ++i) {
    auto* node = static_cast<sTNode*>(position_in_buffer(&tx_TNODE, i));
    // The comparison ends at the field's size, so names that differ only beyond 52 characters
    // count as the same.
    if (!strncmp(node->name, name, sizeof node->name)) return 1;
  }
  return 0;
}

// Finds the last node whose key is not above the given one, which needs the nodes in ascending key
// order. With keys 10, 20 and 30, key 25 gives node 20 and key 5 gives null; a lone node is
// returned whatever its key.
sTNode* get_already_info(int key) {
  int n = num_in_buffer(&tx_TNODE);
  if (n <= 0) return nullptr;
  if (n == 1) return static_cast<sTNode*>(position_in_buffer(&tx_TNODE, 0));
  sTNode* before = nullptr;
  for (int i = 0; i < n; ++i) {
    auto* node = static_cast<sTNode*>(position_in_buffer(&tx_TNODE, i));
    if (node->key > key) return before;
    before = node;
  }
  return before;
}
