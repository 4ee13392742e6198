// What the object tab tests share: a started demo cell, and the engineer's
// hands on the tab (selecting in the tree, typing into grid cells, choosing
// from a cell's list, saving).
#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <string>

#include "app/store/object_grid.h"
#include "platform/vcl/screen_controls.h"
#include "shared/store_item.h"

namespace object_tab_test {

namespace fs = std::filesystem;

// Copies the demo installation under the build folder, runs the program's
// start-up on it offscreen and shows the main window; returns the copy.
// A fresh installation is the copy without its application data: nobody is
// logged on at the end.
// prepare, when given, changes the copy before the start-up reads it.
fs::path start_demo_cell(bool fresh_installation = false,
                         const std::function<void(const fs::path& demo)>& prepare = nullptr);
// The copy of the demo installation alone, in a fresh folder.
fs::path copy_demo(bool fresh_installation);
// The program's start-up on an installation folder, offscreen, with the
// main window shown; whoever the set-up names is logged on at the end.
void start_cell_in(const fs::path& root);
// The same with the set-up item of that name, as "setup = <name>" starts it.
void start_cell_in(const fs::path& root, const char* setup);
// Counts the warnings shown (each shows the timed message window) while it
// is installed as the application's event filter.
class WarningCounter : public QObject {
 public:
  int shown = 0;
  bool eventFilter(QObject* object, QEvent* event) override;
};
// A fresh folder under the build folder named after the running test.
fs::path fresh_folder();
// The main window without the start-up, for tests on a group of their own
// (the window before keeps its pages, its main-loop timer stopped).
void start_windows();
// Makes group slot number a group of the given fields in a fresh folder
// (items in sub-folders when flags has GROUP_SUB_FOLDERS); returns it.
sAny_Group* install_test_group(int number, sTitles* fields, int count, int flags = 0);
// A blank item of the group with that name, to fill and save.
sUser* blank_item(sAny_Group* group, const char* name);
// Appends a table row of the texts to the slot.
void add_row(s1P* slot, const std::vector<std::string>& cells);
// Opens the group from its box on the navigation chart, as an engineer does.
void open_group_from_chart(int group_number);
// Opens the group in the object tab as the navigation chart does, for
// groups of the tests' own that have no box on the chart.
void open_group_in_tab(int group_number);
bool visible(const char* tag);
// The colour of the save button.
int save_colour();
// Selects the tree node of the item of that name.
void select_tree_item(const char* name);
// The details row of the current item's field with that key, or -1.
int details_row(TAdvStringGrid* grid, const char* key);
// Opens the cell's in-place editor as a double click does; the editor.
QWidget* open_cell_editor(TAdvStringGrid* grid, int row, int column);
// Opens the cell's editor, types the text and commits it with Return.
void type_into_cell(TAdvStringGrid* grid, int row, int column, const char* text);
// Opens the cell's editor and chooses the entry of its list.
void choose_in_cell(TAdvStringGrid* grid, int row, int column, const char* entry);
// The entries the cell's list editor offers (empty when it has none).
std::vector<std::string> cell_choices(TAdvStringGrid* grid, int row, int column);
// The shown table page of the current item's field with that key.
sObject_Grid* table_page(const char* key);
// Shows the pattern in the object tab, turns to its layout page (1 the
// first) and presses "Edit": the Edit Pallet window opens on it.
void open_layout_editor(const char* pattern, int layout = 1);
// Saves the item shown in the tab with a click on its save button.
void save_in_tab();
// The picture of the main window with the tab, as a PNG under the build
// folder; its path.
std::string grab_object_tab(const char* name);

}  // namespace object_tab_test
