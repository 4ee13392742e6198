// The development tree and the show-variables page on the real main window
// offscreen: menu items under their categories, selection running an item,
// the variable grid laid out in pairs, sorted and refreshed.
#include "app/store/dev_tree.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/shell/front.h"
#include "app/store/operator_change.h"
#include "app/program/program.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"
#include "tests/shell/program_run.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"

namespace {

int runs_a = 0, runs_b = 0;
int run_a() { return ++runs_a; }
int run_b() { return ++runs_b; }

// Two texts that read the same but are told apart, as two registrations
// under the same category in separate runs are.
const char tools_first[] = "Tools";
const char tools_again[] = "Tools";

void add_item(const char* category, const char* caption, int (*fn)(), int argument = 0) {
  set_development_menu_cat(category);
  sMenu_Function_Item item{};
  str_set(item.caption, caption, sizeof item.caption);
  item.function = fn;
  item.argument = argument;
  add_development_menu_item(&item);
}

class DevPages : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  void SetUp() override {
    // Log-ons write the event log beside the working folder.
    QDir(dir.path()).mkpath("bin");
    QDir(dir.path()).mkpath("logs");
    str_set(WORKING_DIRECTORY, (dir.path() + "/bin").toUtf8().constData(), TEXT_SIZE);
    ensure_application();
    // New windows with neither page of a test before, and no menu item of
    // a start before.
    forget_program_windows();
    forget_development_pages();
    empty_development_menus();
    create_program_windows();
    front->SetBounds(0, 0, 1280, 900);
    front->Atabs->Align = alClient;  // as the cell set-up does
    start_up_done = 1;  // showing the window must not run the start-up
    front->Visible = true;
    run_until([] { return front->widget()->isVisible(); });
    link_library_groups();
  }
  static sUser user(const char* type) {
    sUser u{};
    fillin_empty_obj(Any_Groups[GRP_OPERATORS], GRP_OPERATORS, &u, "U");
    if (s1P* slot = item_slot(&u, OPERATOR_FIELD_TYPE)) str_set(slot->value, type, sizeof slot->value);
    return u;
  }
  static std::string cell(TStringGrid* g, int c, int r) { return to_text(g->Cells[c][r]); }
};

}  // namespace

TEST_F(DevPages, TheTreeListsItemsUnderTheirCategoriesAndRunsTheSelectedOne) {
  add_item(tools_first, "Calibrate", run_a, 7);
  add_item(tools_first, "Reset Counters", run_b);
  add_item("Robots", "Test Screen", run_b);
  add_item(tools_again, "Later Tool", run_b);

  EXPECT_EQ(development_tree_list(), nullptr);
  open_development_tree(1);
  TcxTreeList* tree = development_tree_list();
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(development_tree_screen.tab_sheet, nullptr);
  EXPECT_TRUE(development_tree_screen.tab_sheet->TabVisible);
  EXPECT_EQ(front->Atabs->ActivePage(), development_tree_screen.tab_sheet);
  ASSERT_EQ(tree->ColumnCount(), 2);
  EXPECT_EQ(to_text(tree->Columns(0)->Caption), std::string("DT_tree"));
  EXPECT_EQ(to_text(tree->Columns(1)->Caption), std::string("DT_But"));
  EXPECT_EQ(tree->Columns(0)->Width, 300);

  // Categories are nodes of their own; equal texts from separate runs are two.
  struct Node {
    int parent;
    std::string text;
    bool item;
  };
  const std::vector<Node> expected = {{-1, "Tools", false},   {0, "Calibrate", true},
                                      {0, "Reset Counters", true}, {-1, "Robots", false},
                                      {3, "Test Screen", true}, {-1, "Tools", false},
                                      {5, "Later Tool", true}};
  ASSERT_EQ(tree->NodeCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < tree->NodeCount(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tree->NodeParent(i), expected[i].parent);
    EXPECT_EQ(to_text(tree->NodeText(i, 0)), expected[i].text);
    EXPECT_EQ(tree->NodeData(i) != nullptr, expected[i].item);
    // The second column's editor: the button for items, numbers for categories.
    EXPECT_EQ(dev_column_editor(tree->Columns(1), i),
              expected[i].item ? DEV_EDITOR_BUTTON : DEV_EDITOR_INTEGER);
  }
  EXPECT_EQ(dev_column_editor(nullptr, 1), 0);
  EXPECT_EQ(dev_column_editor(tree->Columns(1), 99), 0);

  // Selecting a node runs its item once, through the tree's own selection.
  tree->SelectNode(1);
  EXPECT_EQ(runs_a, 1);
  EXPECT_STREQ(called_menu_item.caption, "Calibrate");
  EXPECT_EQ(Menu_Item_Called, 7);
  tree->SelectNode(0);  // a category runs nothing
  EXPECT_EQ(runs_a, 1);
  EXPECT_EQ(runs_b, 0);
  tree->SelectNode(2);
  EXPECT_EQ(runs_b, 1);
  tree->SelectNode(1);
  EXPECT_EQ(runs_a, 2);

  // The button of the second column ("EXE") only remembers the focused node.
  auto* qtree = static_cast<QTreeWidget*>(tree->widget());
  QWidget* cell = qtree->itemWidget(qtree->topLevelItem(0)->child(1), 1);
  ASSERT_NE(cell, nullptr);
  auto* exe = cell->findChild<QPushButton*>();
  ASSERT_NE(exe, nullptr);
  EXPECT_EQ(exe->text().toStdString(), "EXE");
  EXPECT_EQ(qtree->itemWidget(qtree->topLevelItem(0), 1), nullptr) << "categories get no button";
  QTest::mouseClick(exe, Qt::LeftButton);
  EXPECT_EQ(dev_button_node, 1);
  EXPECT_EQ(tree->SelectedNode(), 1);
  EXPECT_EQ(runs_a, 2);
  EXPECT_EQ(runs_b, 1);

  // Shown again, the tree is filled again and the columns stay.
  add_item("Robots", "Added Later", run_a);
  open_development_tree(1);
  EXPECT_EQ(tree->NodeCount(), 9);
  EXPECT_EQ(tree->ColumnCount(), 2);
  save_grab(front->widget(), "development_tree");
  open_development_tree(0);
  EXPECT_FALSE(development_tree_screen.tab_sheet->TabVisible);
}

TEST_F(DevPages, TheVariableGridListsPairsSortedByNameThenIndex) {
  const char* names[] = {"speed", "Alpha", "Speed", "beta", "Gamma", "delta",
                         "Epsilon", "zeta", "Eta", "theta", "Iota", "kappa"};
  for (int i = 0; i < 12; i++) make_variable(names[i], names[i][0] == 's' ? 2 : i == 2 ? 1 : 0, i + 0.5);
  open_show_variables(1);
  TAdvStringGrid* grid = show_variables_grid();
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(show_variables_screen.tab_sheet->TabVisible);
  EXPECT_EQ(front->Atabs->ActivePage(), show_variables_screen.tab_sheet);
  EXPECT_EQ(grid->ColCount, 10);
  EXPECT_EQ(grid->RowCount, 4);  // headings and three lines
  for (int p = 0; p < 5; p++) {
    EXPECT_EQ(cell(grid, 2 * p, 0), "Variable");
    EXPECT_EQ(cell(grid, 2 * p + 1, 0), "Value");
  }
  const std::vector<std::string> sorted = {"Alpha[0]", "beta[0]",  "delta[0]", "Epsilon[0]",
                                           "Eta[0]",   "Gamma[0]", "Iota[0]",  "kappa[0]",
                                           "Speed[1]", "speed[2]", "theta[0]", "zeta[0]"};
  for (int d = 0; d < 12; d++) {
    SCOPED_TRACE(d);
    EXPECT_EQ(cell(grid, 2 * (d % 5), d / 5 + 1), sorted[d]);
  }
  EXPECT_EQ(cell(grid, 1, 1), "1.5");  // Alpha
  EXPECT_EQ(cell(grid, 4, 3), "");     // the third line holds two pairs
  // Every cell is yellow.
  EXPECT_EQ(show_variables_event("", GUI_COLOUR_QUERY, nullptr), clYellow);

  // Values and new variables follow on the next refresh while the page is in front.
  set_variable("Alpha", 0, 0.125);
  make_variable("Aardvark", 3, 1e-7);
  refresh_show_variables();
  EXPECT_EQ(cell(grid, 0, 1), "Aardvark[3]");
  EXPECT_EQ(cell(grid, 1, 1), "1e-07");
  EXPECT_EQ(cell(grid, 3, 1), "0.125");
  EXPECT_EQ(grid->RowCount, 4);
  bool task = false;
  for (int i = 0; i < SYS_prance.capacity; i++)
    if (std::string(SYS_prance.entries[i].name) == "showv") task = SYS_prance.entries[i].period == 1000;
  EXPECT_TRUE(task);

  // Another page in front: no refresh.
  open_development_tree(1);
  set_variable("Alpha", 0, 42);
  refresh_show_variables();
  EXPECT_EQ(cell(grid, 3, 1), "0.125");
}

TEST_F(DevPages, LogOnsShowAndHideBothPagesWhichStay) {
  sUser developer = user("System Developer"), integrator = user("System Integrator");
  set_operator(&developer);
  ASSERT_NE(development_tree_screen.tab_sheet, nullptr);
  ASSERT_NE(show_variables_screen.tab_sheet, nullptr);
  TTabSheet* tree_page = development_tree_screen.tab_sheet;
  TTabSheet* variables_page = show_variables_screen.tab_sheet;
  EXPECT_TRUE(development_tree_screen.tab_sheet->TabVisible);
  EXPECT_TRUE(show_variables_screen.tab_sheet->TabVisible);
  set_operator(&integrator);
  EXPECT_FALSE(development_tree_screen.tab_sheet->TabVisible);
  EXPECT_FALSE(show_variables_screen.tab_sheet->TabVisible);
  set_operator(&developer);
  // Each page is built once and stays in the page control.
  EXPECT_EQ(development_tree_screen.tab_sheet, tree_page);
  EXPECT_EQ(show_variables_screen.tab_sheet, variables_page);
  int entries = 0;
  for (sScreen* screen : screens) entries += screen == &development_tree_screen || screen == &show_variables_screen;
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(front->Atabs->Pages(tree_page->PageIndex()), tree_page);
}

TEST(VariableEntries, ComparisonAndCopiesOutsideTheListDoNothing) {
  sShow_Var a{"speed", 2, nullptr}, b{"Speed", 1, nullptr}, c{"SPEED", 2, nullptr},
      d{"t", 0, nullptr};
  EXPECT_GT(compare_variable_entries(&a, &b), 0);
  EXPECT_LT(compare_variable_entries(&b, &a), 0);
  EXPECT_EQ(compare_variable_entries(&a, &c), 0);
  EXPECT_EQ(compare_variable_entries(&a, nullptr), 0);
  EXPECT_LT(compare_variable_entries(&b, &d), 0);
  forget_development_pages();  // no page listed the variables yet
  sShow_Var out{"untouched", 5, nullptr};
  get_variable_entry(0, &out);  // the list is empty
  EXPECT_STREQ(out.name, "untouched");
  put_variable_entry(-1, &a);
  EXPECT_EQ(num_in_buffer(&Indirect_Var), 0);
}
