// Two engineering pages of the main window for users above level 3: the
// development tree, which lists every development menu item under its
// category and runs the item the engineer selects, and the show-variables
// page, a grid of all named variables with their values, sorted by name and
// refreshed every second while it is the page in front.
#pragma once

#include "app/screens/screens.h"
#include "shared/chat_viewer.h"
#include "shared/ring_buffer.h"
#include "shared/sorting.h"
#include "shared/variables.h"

constexpr int SHOW_VAR_PAIRS = 5;  // name and value pairs on a grid line

// Editor codes the development tree's second column answers.
constexpr int DEV_EDITOR_INTEGER = 3;
constexpr int DEV_EDITOR_BUTTON = 11;  // the DevButton editor

// One line of the sorted variable list; value points into the variable
// list, so the grid always shows the current value.
struct sShow_Var {
  char name[VAR_NAME_SIZE];
  int index;
  double* value;
};

extern sScreen development_tree_screen;
extern sScreen show_variables_screen;
extern S0buffer Indirect_Var;
extern S0_quick_sort data_for_sort;
// A copy of the development menu item run last; its function finds it here.
extern sMenu_Function_Item called_menu_item;
// The button block of the tree's second column (group "etree", "EXE").
extern sLangBlock dev_button_block;
// The node that had the focus when the button of the second column was
// pressed, -1 before.
extern int dev_button_node;

void open_development_tree(int show);
// Forgets both pages and the variables' list, which belong to the main window
// that built them: the next open builds them on the main window then shown.
void forget_development_pages();
void open_show_variables(int show);
void fill_development_tree();
// The tree list of the development tree, or null before it is built.
TcxTreeList* development_tree_list();
// The grid of the show-variables page, or null before it is built.
TAdvStringGrid* show_variables_grid();

long no_screen_event(const char* text, long code, sUser* item);
long development_tree_event(const char* text, long code, sUser* item);
long show_variables_screen_event(const char* text, long code, sUser* item);
long show_variables_event(const char* text, long code, sUser* item);

int run_menu_item(sMenu_Function_Item* item);
int dev_column_editor(TcxTreeListColumn* column, int node);
void dev_button_pressed(int button);

int refresh_show_variables();
int fill_show_variables_grid(TAdvStringGrid* grid, int headings);
void rebuild_variable_list();
void sort_variable_list();
void get_variable_entry(long i, void* out);
void put_variable_entry(long i, void* in);
double compare_variable_entries(void* a, void* b);
