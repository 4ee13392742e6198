/*
 * Starts the application offscreen and works the object tab for the tests, mostly through real
 * widgets, keys and clicks. A test begins either with start_demo_cell, which runs the start-up on
 * a private copy of the demo, or with start_windows and a group installed with its own fields.
 * Items are then saved and loaded, the group opened in the tab and an item selected before cells
 * are edited, because the later helpers work on the selected item. The windows, groups and pages
 * are globals of the program. An ASSERT in a helper ends only that helper; the calling test goes
 * on.
 */
#include "tests/object_tab/object_tab_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>

#include "app/pallet_design/edit_pallet_window.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/store/operator_change.h"
#include "app/program/program.h"
#include "app/program/start_up.h"
#include "app/store/group_loader.h"
#include "shared/item_file.h"
#include "shared/setup_items.h"
#include "app/store/item_lookup.h"
#include "app/store/nav_chart.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "tests/shell/traced_lines.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/run_folder.h"

namespace object_tab_test {

namespace {

// The cast is unchecked: it relies on the grid's widget being a QTableWidget.
QTableWidget* table_of(TAdvStringGrid* grid) { return static_cast<QTableWidget*>(grid->widget()); }

// Opens the cell's in-place editor as a double click does.
QWidget* open_editor(TAdvStringGrid* grid, int row, int column) {
  QTableWidget* t = table_of(grid);
  // A table page's grid is edited on its page, which the engineer opens.
  if (auto* page = dynamic_cast<TTabSheet*>(grid->Parent.get()); page && page->PageControl.get()) {
    page->PageControl.get()->ActivePageIndex = page->PageIndex();
    run_for(20);
  }
  t->setCurrentCell(row, column);
  t->edit(t->model()->index(row, column));
  QWidget* editor = nullptr;
  // The editor may appear only after some events have run, so this waits up to three seconds; the
  // result stays null if none shows.
  run_until([&] {
    // Item views put their editors into the viewport. A line edit whose parent is a combo box is
    // passed over, so an editable list gives the combo itself. The line edit inside a date editor
    // is not passed over, and the caller must take its parent.
    for (QWidget* w : t->viewport()->findChildren<QWidget*>())
      if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) && w->isVisible() &&
          !qobject_cast<QComboBox*>(w->parentWidget())) {
        editor = w;
        return true;
      }
    return false;
  }, 3000);
  return editor;
}

// Sends the delegate's own signals, first to store the value and then to close; the other way
// round the editor would be gone before its value was taken.
void close_editor(TAdvStringGrid* grid, QWidget* editor) {
  QAbstractItemDelegate* delegate = table_of(grid)->itemDelegate();
  QMetaObject::invokeMethod(delegate, "commitData", Q_ARG(QWidget*, editor));
  QMetaObject::invokeMethod(delegate, "closeEditor", Q_ARG(QWidget*, editor),
                            Q_ARG(QAbstractItemDelegate::EndEditHint,
                                  QAbstractItemDelegate::NoHint));
  run_for(20);
}

// The front page, page 0 of the main window's tabs, stands in for the
// application's own first page.
void add_front_page() {
  // Static, because the screen holds pointers to these and outlives the call.
  static sPanel_Def definition = {"", 100, 100, 0, 0, nullptr, 0, nullptr};
  static sScreen_Panel panels[1] = {};
  static sScreen page = {"FrontPage", panels, 1, 0.5, nullptr, "", nullptr};
  if (front->Atabs->PageCount() > 0) return;
  panels[0].definition = &definition;
  add_screen(&page);
}

}  // namespace

// The folder is named after the running test, so this works only inside one. Each call empties it:
// a second call in the same test removes the files of the first.
fs::path fresh_folder() {
  const fs::path folder = run_folder() / "object_tab_runs" /
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Counts how often the message window is shown. form_msg is looked up at each event, so the filter
// can be in place before the window exists, and false lets the event go on to its receiver.
bool WarningCounter::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::Show && form_msg && object == form_msg->widget()) shown++;
  return false;
}

fs::path copy_demo(bool fresh_installation) {
  const fs::path root = fresh_folder() / "demo";
  fs::copy(fs::path(TEST_FIXTURES).parent_path().parent_path() / "demo", root,
           fs::copy_options::recursive);
  // Without APP_DATA the copy stands for a cell that has not been set up yet.
  if (fresh_installation) fs::remove_all(root / "APP_DATA");
  return root;
}

void start_cell_in(const fs::path& root) { start_cell_in(root, "Default"); }

void start_cell_in(const fs::path& root, const char* setup) {
  // The working directory belongs to the whole process and stays changed after the test.
  EXPECT_EQ(chdir((root / "bin").c_str()), 0);
  ensure_application();
  forget_start_before();
  create_program_windows();
  front->SetBounds(0, 0, 1400, 900);
  str_set(startup_setup_name, setup, sizeof startup_setup_name);
  startup_operator_name[0] = 0;
  // The first showing of the main window runs the start-up, as in the program.
  start_up_done = 0;
  front->Show();
  add_front_page();
  // If showing the window has not run the start-up, it is run here. The flag is set first, so that
  // a showing during the steps does not start them again.
  if (!start_up_done) {
    start_up_done = 1;
    run_start_up_steps();
  }
}

fs::path start_demo_cell(bool fresh_installation,
                         const std::function<void(const fs::path& demo)>& prepare) {
  const fs::path root = copy_demo(fresh_installation);
  // The caller changes the copied files here, before the start-up reads them.
  if (prepare) prepare(root);
  start_cell_in(root);
  if (fresh_installation) return root;
  // The engineer logs on (the code was asked where the log-on happens); the
  // operator's refusal of the set-up pages from the start goes from the line.
  sUser* engineer = get_item_by_name(GRP_OPERATORS, "Engineer");
  EXPECT_NE(engineer, nullptr);
  set_operator(engineer);
  show_info_line(nullptr);
  run_for(50);
  return root;
}

// Only the windows, with no demo data and no start-up steps; the test installs the groups it
// needs.
void start_windows() {
  ensure_application();
  // The window before keeps its pages, but only the new one drives the loop.
  stop_main_loop_timer();
  forget_program_windows();
  create_program_windows();
  front->SetBounds(0, 0, 1400, 900);
  front->Show();
  add_front_page();
  run_for(20);
}

// Changes the program's own group in place and does not put it back. The fields are kept by
// pointer, so the array must outlive the group's use. A callback has to be set after this call,
// and a second call in one test empties the folder of the first.
sAny_Group* install_test_group(int number, sTitles* fields, int count, int flags) {
  sAny_Group* group = Any_Groups[number];
  group->fields = fields;
  group->field_count = count;
  group->flags = flags;
  group->callback = nullptr;
  const fs::path folder = fresh_folder() / "group";
  fs::create_directories(folder);
  str_set(group->folder, folder.c_str(), sizeof group->folder);
  load_group_items(group, number);
  return group;
}

// The item is static: the next call overwrites it, so it must be saved before another is asked
// for.
sUser* blank_item(sAny_Group* group, const char* name) {
  static sUser item;
  fillin_empty_obj(group, group->number, &item, name);
  return &item;
}

void add_row(s1P* slot, const std::vector<std::string>& cells) {
  sBLine row;
  zero_bline(&row);
  // Empty cells are passed on too, each with its column number, so the cells after them keep their
  // columns.
  for (size_t c = 0; c < cells.size(); ++c) add_twig_to_bline(&row, static_cast<int>(c), cells[c].c_str());
  add_bline(slot, &row);
}

void open_group_from_chart(int group_number) {
  ASSERT_NE(nav_chart(), nullptr) << "the engineer has the navigation chart";
  ASSERT_EQ(choose_nav_chart_group(group_number), 0) << "the chart has a box for the group";
  run_for(20);
}

void open_group_in_tab(int group_number) {
  open_object_tab(1, group_number, nullptr, 1);
  run_for(20);
}

// A button that does not exist counts as not visible.
bool visible(const char* tag) {
  TAdvGlowButton* b = object_tab_button(tag);
  return b && b->Visible;
}

// Gives -1 when there is no save button; the tests look for 0xFF as the sign of unsaved changes.
int save_colour() {
  TAdvGlowButton* b = object_tab_button("mt_Obj_Save");
  return b ? b->Appearance.ColorTo : -1;
}

void select_tree_item(const char* name) {
  TcxTreeList* tree = object_tree();
  ASSERT_NE(tree, nullptr);
  // Nodes without data are skipped even if their text matches, and the first match is taken.
  for (int node = 0; node < tree->NodeCount(); ++node)
    if (tree->NodeData(node) && tree->NodeText(node, 0).utf8() == name) {
      tree->SelectNode(node);
      run_for(20);
      return;
    }
  FAIL() << "no tree node " << name;
}

// The row comes from the selected item's slots, not from the grid's text: slot 0 is row 1, below
// the captions. Gives -1 when no item is selected or the key is not found.
int details_row(TAdvStringGrid*, const char* key) {
  sUser* item = current_object_item();
  const int n = item ? num_in_buffer(&repoint_item(item)->params) : 0;
  for (int k = 0; k < n; ++k)
    if (strings_compare(item_slot(item, k)->key, key)) return k + 1;
  return -1;
}

QWidget* open_cell_editor(TAdvStringGrid* grid, int row, int column) {
  return open_editor(grid, row, column);
}

// The old text is cleared first, since typing would otherwise add to it; Return stores the new
// one.
void type_into_cell(TAdvStringGrid* grid, int row, int column, const char* text) {
  auto* line = qobject_cast<QLineEdit*>(open_editor(grid, row, column));
  ASSERT_NE(line, nullptr) << "a text editor in row " << row;
  line->clear();
  QTest::keyClicks(line, QString::fromUtf8(text));
  QTest::keyClick(line, Qt::Key_Return);
  run_for(20);
}

void choose_in_cell(TAdvStringGrid* grid, int row, int column, const char* entry) {
  auto* combo = qobject_cast<QComboBox*>(open_editor(grid, row, column));
  ASSERT_NE(combo, nullptr) << "a list editor in row " << row;
  const int index = combo->findText(QString::fromUtf8(entry));
  ASSERT_GE(index, 0) << entry;
  combo->setCurrentIndex(index);
  // Setting the index in code does not store the choice by itself, so the editor is committed and
  // closed here.
  close_editor(grid, combo);
}

// Gives an empty list when the cell has no list editor. Closing commits the entry shown, so the
// cell may be written with it.
std::vector<std::string> cell_choices(TAdvStringGrid* grid, int row, int column) {
  std::vector<std::string> out;
  QWidget* editor = open_editor(grid, row, column);
  if (auto* combo = qobject_cast<QComboBox*>(editor))
    for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
  if (editor) close_editor(grid, editor);
  return out;
}

sObject_Grid* table_page(const char* key) {
  for (int i = 0; i < num_in_buffer(&object_grids); ++i) {
    auto* r = static_cast<sObject_Grid*>(position_in_buffer(&object_grids, i));
    // Pages stay in object_grids while hidden, so only those shown belong to the selected item.
    if (r->page->TabVisible && r->field && strings_compare(r->field->key, key)) return r;
  }
  return nullptr;
}

void open_layout_editor(const char* pattern, int layout) {
  open_group_in_tab(GRP_PALLETTE);
  select_tree_item(pattern);
  run_for(50);
  // Layouts count from 1 for the caller and from 0 in the grids: layout 2 is page 1.
  sObject_Grid* page = find_object_grid(PAT_FIELD_LAYOUT, layout - 1);
  ASSERT_NE(page, nullptr);
  QTabBar* tabs = page->page->PageControl.get()->widget()->findChild<QTabBar*>();
  // A click on the tab itself, so the page is changed the way the engineer does it before the
  // button is pressed.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page->page->PageIndex()).center());
  run_for(50);
  QTest::mouseClick(object_tab_button("mt_Obj_But1")->widget(), Qt::LeftButton);
  run_for(50);
  ASSERT_NE(form_dpal, nullptr);
  ASSERT_TRUE(form_dpal->Visible);
}

void save_in_tab() {
  TAdvGlowButton* save = object_tab_button("mt_Obj_Save");
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->Visible) << "the save button is shown with an item";
  QTest::mouseClick(save->widget(), Qt::LeftButton);
  run_for(20);
}

std::string grab_object_tab(const char* name) {
  run_for(50);
  return save_grab(front->widget(), name);
}

}  // namespace object_tab_test
