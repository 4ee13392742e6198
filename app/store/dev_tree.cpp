/*
 * Builds two development pages, a tree of the registered menu items under their categories and a
 * grid of the program's variables with their values. Each page is built at its first opening by
 * build_screen_once, whose slot marks it as built; later openings refill and show it, and closing
 * only hides its tab. Tree nodes carry pointers to the menu items that run_menu_item runs. The
 * grid reads Indirect_Var, a sorted list made from buf_Vars, and a periodic task rewrites it while
 * its page is in front. forget_development_pages resets both pages, so the next opening builds
 * them anew.
 */
#include "app/store/dev_tree.h"

#include <string>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/screens/panel_arrangement.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/nav_chart.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"

namespace {

constexpr int SCREEN_PANEL_FLAGS = LAY_PCT_AREA | LAY_COLUMNS_WHOLE;  // 0x40008
constexpr int SHOW_VARIABLES_PANEL_SLOTS = 10;

sLangText dev_tree_columns[2] = {{"DT_tree", "DT_tree"}, {"DT_But", "DT_But"}};
sLangText dev_button_texts[1] = {{"EXE", "EXE"}};
sLangText show_variables_headings[2] = {{"Variable", "Variable"}, {"Value", "Value"}};
sLangText show_variables_captions[1] = {{"Tab", "Tab"}};

sRow_Def dev_tree_rows[2] = {
    {"group", CTL_PANEL, 1, ROW_GROUP_VERTICAL, 20, 100, nullptr, nullptr, 0},
    {"tree", CTL_TREE_LIST, 1, LAY_PCT_AREA | LAY_FIXED, 60, 50, nullptr, nullptr, 0},
};
sPanel_Def dev_tree_panel = {"", 100, 100, 0, 0, dev_tree_rows, 2, development_tree_event};

sRow_Def show_variables_rows[1] = {
    {"grid", CTL_ADV_GRID, 1, LAY_PCT_AREA | LAY_FIXED | LAY_NEW_ROW, 99, 99, nullptr,
     show_variables_captions, 0},
};
sPanel_Def show_variables_panel = {"", 100, 100, 0, 0, show_variables_rows, 1,
                                   show_variables_event};

// The screens have no margin: their panel fills the page.
// The screen-table slot of each screen; -1 until it is built.
int dev_tree_slot = -1;
int show_variables_slot = -1;

bool built(const sScreen& screen) { return screen.tab_sheet != nullptr; }

void hide_tab(sScreen& screen) {
  if (built(screen)) screen.tab_sheet->TabVisible = false;
}

void show_page(sScreen& screen) {
  if (!built(screen) || !front) return;
  screen.tab_sheet->TabVisible = true;
  front->Atabs->ActivePageIndex = screen.tab_sheet->PageIndex();
}

// Makes the screen's panel slots and adds the screen; the slot, or -1 when
// the screen table had no room (then there is no page to show).
int build_screen_once(sScreen& screen, const char* name, int slots, sPanel_Def* definition) {
  void* storage = nullptr;
  check_jelly(name, &storage, slots, sizeof(sScreen_Panel));
  if (storage == nullptr) return -1;
  screen.panels = static_cast<sScreen_Panel*>(storage);
  screen.panels[0].definition = definition;
  screen.panels[0].flags = SCREEN_PANEL_FLAGS;
  screen.panel_count = 1;
  const int slot = add_screen(&screen);
  if (slot < 0) {
    dll_trace_text("No Page For", screen.name);
    // hide_tab, show_page and the refresh task take a set tab_sheet as a built page, so it is
    // cleared when there is none. The negative slot makes the next opening try again.
    screen.tab_sheet = nullptr;
    return slot;
  }
  if (screen.panels[0].panel) screen.panels[0].panel->Visible = true;
  return slot;
}

TControl* panel_control(const sScreen& screen, int row) {
  if (screen.panels == nullptr || screen.panels[0].row_controls[row] == nullptr) return nullptr;
  return screen.panels[0].row_controls[row][0];
}

// The tree list's tag function: the data of the selected node.
int run_menu_node(void* data) { return run_menu_item(static_cast<sMenu_Function_Item*>(data)); }

void set_up_tree_columns(TcxTreeList* tree) {
  toto_list("OBJ", dev_tree_columns, 2);
  tree->ColumnAutoWidth = false;
  tree->DeleteAllColumns();
  TcxTreeListColumn* first = tree->CreateColumn();
  TcxTreeListColumn* second = tree->CreateColumn();
  first->Width = 300;
  first->Caption = String(dev_tree_columns[0].text);
  second->Caption = String(dev_tree_columns[1].text);
  second->Width = 100;
  second->Alignment = taCenter;
  // Tag holds the function's address as an integer, so the compiler cannot check that its
  // signature fits the code that calls it from there; the same goes for the tree's own Tag below.
  second->Tag = reinterpret_cast<intptr_t>(dev_column_editor);
  second->OnGetEditingProperties = [](TcxTreeListColumn* c, int node,
                                      TcxEditRepositoryButtonItem*& editor) {
    if (front) front->TreeColGetEditingProperties(c, node, editor);
  };
  tree->ColumnAutoWidth = true;
  tree->GridLines = true;
  tree->DefaultRowHeight = 28;
  tree->Tag = reinterpret_cast<intptr_t>(run_menu_node);
}

}  // namespace

sScreen development_tree_screen = {"DTREETab", nullptr, 0, 0, no_screen_event, "", nullptr};
sScreen show_variables_screen = {"SHOWVTab", nullptr, 0, 0, show_variables_screen_event, "",
                                 nullptr};
S0buffer Indirect_Var = heap_buffer("Indirect_Var", sizeof(sShow_Var), MAX_VARIABLES);
S0_quick_sort data_for_sort = {"data_for_sort", sizeof(sShow_Var), get_variable_entry,
                               put_variable_entry, compare_variable_entries, SORT_CHECK,
                               nullptr, 0, 0};
sMenu_Function_Item called_menu_item;
sLangBlock dev_button_block = {"etree", dev_button_texts, 1};
int dev_button_node = -1;

long no_screen_event(const char*, long, sUser*) { return 0; }

long development_tree_event(const char*, long code, sUser*) {
  return code == GUI_COLOUR_QUERY ? clBlue : 0;
}

long show_variables_screen_event(const char*, long, sUser*) { return 0; }

long show_variables_event(const char*, long code, sUser*) {
  return code == GUI_COLOUR_QUERY ? clYellow : 0;
}

void forget_development_pages() {
  // The panel slots are the pages' own (build_screen_once).
  for (sScreen* screen : {&development_tree_screen, &show_variables_screen})
    forget_screen_with_own_panels(screen);
  dev_tree_slot = -1;
  show_variables_slot = -1;
  quick_allocate_buffer(&Indirect_Var);
}

TcxTreeList* development_tree_list() {
  return dynamic_cast<TcxTreeList*>(panel_control(development_tree_screen, 1));
}

TAdvStringGrid* show_variables_grid() {
  return dynamic_cast<TAdvStringGrid*>(panel_control(show_variables_screen, 0));
}

void open_development_tree(int show) {
  if (!show) {
    hide_tab(development_tree_screen);
    return;
  }
  if (dev_tree_slot < 0) {
    dev_tree_slot = build_screen_once(development_tree_screen, "DTREEs", 1, &dev_tree_panel);
    if (dev_tree_slot < 0) return;
  }
  fill_development_tree();
  show_page(development_tree_screen);
  // After a change of language the headings and the categories read in the
  // new one.
  add_fresh_text_fn("development tree texts", [] {
    TcxTreeList* tree = development_tree_list();
    // The callback may run when the page has been forgotten or its columns do not exist, and then
    // there is nothing to rename.
    if (tree == nullptr || tree->ColumnCount() != 2) return;
    toto_list("OBJ", dev_tree_columns, 2);
    tree->Columns(0)->Caption = String(dev_tree_columns[0].text);
    tree->Columns(1)->Caption = String(dev_tree_columns[1].text);
    fill_development_tree();
  });
}

void fill_development_tree() {
  TcxTreeList* tree = development_tree_list();
  if (tree == nullptr) return;
  if (tree->ColumnCount() != 2) set_up_tree_columns(tree);
  tree->Clear();
  const int n = num_in_buffer(&buf_Integration_Functions);
  int category_node = -1;
  const char* category = nullptr;
  // Items are taken in the order of the buffer, and a category node is opened whenever the
  // category pointer differs from the previous item's: pointers A, A, B, A give three category
  // nodes, the last one a second A.
  for (int i = 0; i < n; i++) {
    auto* item = static_cast<sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i));
    // Categories are told apart by the identity of their text: items
    // registered in separate runs under equal texts get nodes of their own.
    if (i == 0 || item->category != category) {
      category = item->category;
      // A category reads as the language's text of its name.
      category_node = tree->AddNode(-1, String(category ? toto("Menu", category).text : ""), nullptr);
    }
    // An item whose caption the language table knows in the "Menu" group
    // reads as its text there ("Generate_Jobs"); the others as registered.
    // The caption is looked up without the blanks some registrations end it
    // with ("TesT Calib 1D ").
    std::string tag = item->caption;
    while (!tag.empty() && tag.back() == ' ') tag.pop_back();
    // The node keeps a pointer into buf_Integration_Functions, not a copy, so the item has to stay
    // in place while the tree shows it. Category nodes carry null instead, by which run_menu_item
    // and dev_column_editor tell them apart.
    tree->AddNode(category_node, String(known_text("Menu", tag.c_str(), item->caption)), item);
  }
  tree->FullExpand();
}

int run_menu_item(sMenu_Function_Item* item) {
  if (item == nullptr) return 0;
  // The copy and Menu_Item_Called are set before the call, so the item's function can read which
  // item started it, for instance when several items share one function.
  std::memcpy(&called_menu_item, item, sizeof called_menu_item);
  Menu_Item_Called = item->argument;
  trace_pair("OBJ", item->caption);
  if (item->function) item->function();
  return 0;
}

int dev_column_editor(TcxTreeListColumn* column, int node) {
  if (column == nullptr || node < 0) return 0;
  TcxTreeList* tree = column->TreeList;
  if (tree == nullptr || node >= tree->NodeCount()) return 0;
  if (front) fill_edit_buttons(front->DevButton, &dev_button_block);
  // A category node has no data and gets the integer editor; only a node with a menu item gets the
  // button.
  return tree->NodeData(node) ? DEV_EDITOR_BUTTON : DEV_EDITOR_INTEGER;
}

void Tfront::DevButtonPropertiesButtonClick(TObject*, int AButtonIndex) {
  dev_button_pressed(AButtonIndex);
}

void dev_button_pressed(int button) {
  trace_number("Pressed P", button);
  TcxTreeList* tree = development_tree_list();
  // This only notes the selected node and runs nothing; with none selected, the number from the
  // last press stays.
  if (tree && tree->SelectedNode() >= 0) dev_button_node = tree->SelectedNode();
}

void open_show_variables(int show) {
  if (!show) {
    hide_tab(show_variables_screen);
    return;
  }
  if (show_variables_slot < 0) {
    show_variables_slot = build_screen_once(show_variables_screen, "SHOWVs",
                                            SHOW_VARIABLES_PANEL_SLOTS, &show_variables_panel);
    if (show_variables_slot < 0) return;
    // The task is added along with the building, so reopening a hidden page adds nothing. After
    // forget_development_pages the page is built again and the task is added once more under the
    // same name "showv".
    prs task{};
    str_set(task.name, "showv", sizeof task.name);
    task.flags = PRANCE_REPLACE;
    task.clock_type = CLOCK_TIME_MS;
    task.period = 1000;
    task.fn = refresh_show_variables;
    add_any_prance(&SYS_prance, task);
  }
  show_page(show_variables_screen);
  TAdvStringGrid* grid = show_variables_grid();
  if (grid == nullptr) return;
  grid->BiDiMode = bdLeftToRight;
  grid->Visible = true;
  fill_show_variables_grid(grid, 1);
  add_fresh_text_fn("show variables headings", [] {
    if (built(show_variables_screen)) fill_show_variables_grid(show_variables_grid(), 1);
  });
}

int refresh_show_variables() {
  if (!front || !built(show_variables_screen)) return 0;
  // A page that is not in front is not rewritten. Passing 0 for headings leaves the headings and
  // column widths as they are.
  if (front->Atabs->ActivePage() == show_variables_screen.tab_sheet)
    fill_show_variables_grid(show_variables_grid(), 0);
  return 0;
}

int fill_show_variables_grid(TAdvStringGrid* grid, int headings) {
  if (grid == nullptr) return 0;
  const int w = (grid->Width - 25) / SHOW_VAR_PAIRS;
  if (headings) {
    toto_list("LOG", show_variables_headings, 2);
    grid->ColCount = 2 * SHOW_VAR_PAIRS;
    grid->FixedCols = 0;
    grid->Color = clCream;
    for (int p = 0; p < SHOW_VAR_PAIRS; p++) {
      grid->Cells[2 * p][0] = String(show_variables_headings[0].text);
      grid->Cells[2 * p + 1][0] = String(show_variables_headings[1].text);
      // The value's fifth of a pair is at least as wide as its heading
      // ("Value" touched the line); the name gives up what it takes.
      const int value = std::max(w * 2 / 10, text_width_in(grid, grid->Cells[2 * p + 1][0]) + 10);
      // With w at 200 and a heading 45 wide, value is the larger of 40 and 55, so the name column
      // gets 145. In a grid so narrow that value exceeds w, the name column gets 0 instead of a
      // negative width.
      grid->ColWidths[2 * p] = std::max(w - value, 0);
      grid->ColWidths[2 * p + 1] = value;
    }
  }
  Make_sure_Var_List_is_init();
  const int n = num_in_buffer(&buf_Vars);
  // The 2 covers the heading row and a last row that is only partly filled. If there were three
  // pairs to a row, 7 variables would give 7 / 3 + 2 = 4 rows, and 6 would also give 4, the last
  // one blank.
  grid->RowCount = n / SHOW_VAR_PAIRS + 2;
  // The sorted list is rebuilt only when the number of variables has changed. Changed values need
  // no rebuild, as each line points at its variable.
  if (n != num_in_buffer(&Indirect_Var)) rebuild_variable_list();
  const int shown = num_in_buffer(&Indirect_Var);
  char text[TEXT_SIZE];
  for (int d = 0; d < shown; d++) {
    const auto* v = static_cast<const sShow_Var*>(position_in_buffer(&Indirect_Var, d));
    // Entries run across the pairs first and then down: with three pairs to a row, entry 4 lands
    // in row 2, pair 1, which is columns 2 and 3.
    const int row = d / SHOW_VAR_PAIRS + 1, p = d % SHOW_VAR_PAIRS;
    format_text(text, TEXT_SIZE, "%s[%d]", v->name, v->index);
    grid->Cells[2 * p][row] = String(text);
    // Fifteen significant digits keep the rounding of a double out of sight: 0.1 reads 0.1, where
    // 17 digits would give 0.10000000000000001. A line without a value pointer reads 0.
    format_text(text, TEXT_SIZE, "%.15g", v->value ? *v->value : 0.0);
    grid->Cells[2 * p + 1][row] = String(text);
  }
  return 0;
}

void rebuild_variable_list() {
  quick_allocate_buffer(&Indirect_Var);
  const int n = num_in_buffer(&buf_Vars);
  for (int i = 0; i < n; i++) {
    sVar* var = nth_variable(i);
    if (var == nullptr) continue;
    sShow_Var line{};
    str_set(line.name, var->name, VAR_NAME_SIZE);
    line.index = var->index;
    // The address stays in the list until the next rebuild, so the variable must not move or be
    // freed before then.
    line.value = &var->value;
    add_to_buffer(&Indirect_Var, &line);
  }
  sort_variable_list();
}

void sort_variable_list() {
  const int n = num_in_buffer(&Indirect_Var);
  if (n < 2) return;
  set_quick_sort(&data_for_sort);
  // Both bounds are inclusive, hence n - 1. set_quick_sort has to come first, as it names the data
  // that quick_sort works on.
  quick_sort(0, n - 1);
}

// An entry number outside the list leaves out unchanged, so a caller must not count on it being
// filled.
void get_variable_entry(long i, void* out) {
  void* record = i >= 0 && i < num_in_buffer(&Indirect_Var)
                     ? position_in_buffer(&Indirect_Var, static_cast<int>(i))
                     : nullptr;
  if (record && out) std::memcpy(out, record, sizeof(sShow_Var));
}

void put_variable_entry(long i, void* in) {
  void* record = i >= 0 && i < num_in_buffer(&Indirect_Var)
                     ? position_in_buffer(&Indirect_Var, static_cast<int>(i))
                     : nullptr;
  if (record && in) std::memcpy(record, in, sizeof(sShow_Var));
}

double compare_variable_entries(void* a, void* b) {
  if (a == nullptr || b == nullptr) return 0;
  const auto* x = static_cast<const sShow_Var*>(a);
  const auto* y = static_cast<const sShow_Var*>(b);
  const int by_name = strcasecmp(x->name, y->name);
  // Names that differ only in case count as equal and are then ordered by index as a number:
  // Tab[2] against Tab[10] gives -8, so 2 ranks lower, where comparing the texts would put 10
  // first.
  if (by_name != 0) return by_name;
  return x->index - y->index;
}
