// The cell editors of the details grid and of the table pages, chosen by
// the field definitions' type flags, and the rows' buttons.
#include "app/store/object_details.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateEdit>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_grid.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

using namespace object_tab_test;

namespace {

// Display and stored text are the same here, so the lists in the tests show just these words.
// Every definition that uses the array passes its length, 3, as the last value.
sLangText colours[] = {{"Red", "Red"}, {"Green", "Green"}, {"Blue", "Blue"}};
constexpr int LINKED = GRP_WORK_AREAS;

// The position in this array is the grid column the tests ask for: 0 the link, 1 the options, 2
// the integer, 3 the real, 4 the callback's list. The last value depends on the type: a group
// number for a link, the number of entries for options.
sTitles column_defs[] = {
    sTitles{"Area.", "Area.", nullptr, nullptr, TYPE_LINK, 0, nullptr, LINKED},
    sTitles{"Colour.", "Colour.", nullptr, nullptr, TYPE_OPTIONS, 0, colours, 3},
    sTitles{"Count.", "Count.", nullptr, nullptr, TYPE_INTEGER},
    sTitles{"Weight.", "Weight.", nullptr, nullptr, TYPE_REAL},
    sTitles{"Pick.", "Pick.", nullptr, nullptr, TYPE_RUNTIME_CHOICE},
};

// Field k stands in details row k + 1, below the captions, so "Colour:" at index 2 is row 3 and
// "Date:" at index 8 is row 9. The table stays last, at index 11, because the tests reach it by
// that slot number and expect no details row for it.
sTitles editor_fields[] = {
    sTitles{"Text:", "Text:"},
    sTitles{"Area:", "Area:", nullptr, nullptr, TYPE_LINK, 0, nullptr, LINKED},
    sTitles{"Colour:", "Colour:", nullptr, nullptr, TYPE_OPTIONS, 0, colours, 3},
    sTitles{"Numbered:", "Numbered:", nullptr, nullptr, TYPE_NUMBERED_OPTIONS, 0, colours, 3},
    sTitles{"Indexed:", "Indexed:", nullptr, nullptr, TYPE_INDEXED_OPTIONS, 0, colours, 3},
    sTitles{"Pick:", "Pick:", nullptr, nullptr, TYPE_RUNTIME_CHOICE},
    sTitles{"Real:", "Real:", nullptr, nullptr, TYPE_REAL},
    sTitles{"Count:", "Count:", nullptr, nullptr, TYPE_INTEGER},
    sTitles{"Date:", "Date:", nullptr, nullptr, TYPE_DATE},
    sTitles{"Place:", "Place:", nullptr, nullptr, TYPE_RELATIVE_LOCATION},
    sTitles{"Steps:", "Steps:", nullptr, nullptr, TYPE_IO_SEQUENCE},
    sTitles{"Table:", "Table:", nullptr, nullptr, TYPE_TABLE, 0, column_defs, 5},
};

// Offers "A" and "C" for entries 0 and 2, nothing for 1, and ends at 5.
std::vector<std::string> questions;
// The question comes in globals: Dynamic_Combo_Num is the entry, Dynamic_Combo_rr and
// Dynamic_Combo_cc the cell. An answer of 1 asks for the next entry and 0 ends the list. Each
// question is recorded before it is answered, so the one that ends the list is counted too.
long list_callback(const char* text, long code, sUser*) {
  if (code != GUI_COMBO_ITEM) return 0;
  questions.push_back(std::string(text) + " " + std::to_string(Dynamic_Combo_Num) + " " +
                      std::to_string(Dynamic_Combo_rr) + "," + std::to_string(Dynamic_Combo_cc));
  if (Dynamic_Combo_Num == 0) str_set(Dynamic_Combo_Item, "A", TEXT_SIZE);
  if (Dynamic_Combo_Num == 2) str_set(Dynamic_Combo_Item, "C", TEXT_SIZE);
  return Dynamic_Combo_Num < 5 ? 1 : 0;
}

// Each test starts with one saved item, "Edited", selected in the tab, and a second group of three
// items for its link fields to list.
class Editors : public ::testing::Test {
 protected:
  sAny_Group* group = nullptr;
  void SetUp() override {
    start_windows();
    sAny_Group* linked = install_test_group(LINKED, nullptr, 0);
    // blank_item hands out the same static item each time, so each one is saved before the next is
    // asked for.
    for (const char* name : {"First", "Second", "Third"}) ASSERT_EQ(Save_Any_Item(linked, blank_item(linked, name)), 0);
    // Loaded before the second install_test_group below, which empties the folder both groups use
    // in this test. From then on the linked items exist only in memory.
    load_group_items(linked, LINKED);
    group = install_test_group(GRP_ROBOTS, editor_fields, 12);
    // Set after install_test_group, which clears the callback.
    group->callback = list_callback;
    sUser* item = blank_item(group, "Edited");
    // One cell per column in the order of column_defs; the last, for the callback's list, is left
    // empty.
    add_row(item_slot(item, 11), {"First", "Red", "3", "1.5", ""});
    ASSERT_EQ(Save_Any_Item(group, item), 0);
    load_group_items(group, GRP_ROBOTS);
    open_group_in_tab(GRP_ROBOTS);
    select_tree_item("Edited");
    // Opening the tab and selecting the item may already have asked for lists; the tests count
    // only the questions they cause themselves.
    questions.clear();
  }
};

// What one details row is expected to offer; the choices are compared only when the kind is
// EDIT_COMBO.
struct EditorCase {
  int row;
  int kind;
  std::vector<std::string> choices;
};

// The three option types share one array but differ in their entries: "Red" for plain options, "0,
// Red" for numbered and "(0) Red" for indexed ones. The callback's list shows "A" and "C" without
// a gap, since entry 1 got no text.
TEST_F(Editors, DetailsCellsGetTheEditorTheirFieldAsks) {
  const std::vector<EditorCase> cases = {
      {1, EDIT_PLAIN, {}},
      {2, EDIT_COMBO, {"Third", "Second", "First"}},  // newest first
      {3, EDIT_COMBO, {"Red", "Green", "Blue"}},
      {4, EDIT_COMBO, {"0, Red", "1, Green", "2, Blue"}},
      {5, EDIT_COMBO, {"(0) Red", "(1) Green", "(2) Blue"}},
      {6, EDIT_COMBO, {"A", "C"}},
      {7, EDIT_REAL, {}},
      {8, EDIT_INTEGER, {}},
      {9, EDIT_DATE, {}},
      {10, EDIT_PLAIN, {}},
  };
  TAdvStringGrid* grid = object_details_grid();
  for (const EditorCase& c : cases) {
    EXPECT_EQ(object_field_get_edit(grid, 2, c.row, 0), c.kind) << "row " << c.row;
    // The kind comes from asking the function directly, the choices from opening the real editor
    // in the cell.
    if (c.kind == EDIT_COMBO) {
      EXPECT_EQ(cell_choices(grid, c.row, 2), c.choices) << "row " << c.row;
    }
  }
  EXPECT_EQ(object_field_get_edit(grid, 0, 2, 0), EDIT_PLAIN) << "lists only in the value column";
  EXPECT_EQ(object_field_get_edit(grid, 0, 8, 0), EDIT_INTEGER) << "numbers in every column";
}

// An entry without text does not end the list: 1, 3 and 4 offer nothing and the asking goes on.
// Entry 5 is asked as well, because its zero answer is what stops it, which makes six questions.
// The first seven characters are compared, so "Pick: 0" matches whatever the cell.
TEST_F(Editors, CallbackListsAskUpToTheFirstZeroAnswer) {
  object_field_get_edit(object_details_grid(), 2, 6, 0);
  ASSERT_EQ(questions.size(), 6u);
  EXPECT_EQ(questions.front().substr(0, 7), "Pick: 0");
  EXPECT_EQ(questions.back().substr(0, 7), "Pick: 5");
}

// Here the linked items come in the order they were saved, the reverse of the details grid's list,
// and an integer column is edited as plain text. The editor function takes the column before the
// row.
TEST_F(Editors, TableColumnsListOldestFirstAndHaveNoIntegerEditor) {
  sObject_Grid* page = table_page("Table:");
  ASSERT_NE(page, nullptr);
  TAdvStringGrid* grid = page->grid;
  EXPECT_EQ(object_field_editor_type(grid, 0, 1, 0), EDIT_COMBO);
  EXPECT_EQ(cell_choices(grid, 1, 0), (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_EQ(object_field_editor_type(grid, 1, 1, 0), EDIT_COMBO);
  EXPECT_EQ(object_field_editor_type(grid, 2, 1, 0), EDIT_PLAIN);
  EXPECT_EQ(object_field_editor_type(grid, 3, 1, 0), EDIT_REAL);
  EXPECT_EQ(object_field_editor_type(grid, 0, 0, 0), EDIT_PLAIN) << "the caption row";
  EXPECT_EQ(object_field_editor_type(grid, 7, 1, 0), EDIT_PLAIN) << "beyond the columns";
  questions.clear();
  object_field_editor_type(grid, 4, 3, 0);
  ASSERT_FALSE(questions.empty());
  // Grid row 3 is reported as row 2, because the callback counts table rows from 0 below the
  // captions; the column, 4, is passed as it is.
  EXPECT_EQ(questions.front(), "Pick. 0 2,4") << "row and column of the cell asked for";
}

// A date field opens the date editor on its date and takes back the date
// chosen, as "dd/mm/yyyy".
TEST_F(Editors, ADateFieldIsEnteredAsADate) {
  TAdvStringGrid* grid = object_details_grid();
  constexpr int DATE_ROW = 9;
  // Day and month are both below 13, so a reading in the wrong order would give 3 May and fail the
  // check.
  grid->Cells[2][DATE_ROW] = "05/03/2025";
  QWidget* opened = open_cell_editor(grid, DATE_ROW, 2);
  ASSERT_NE(opened, nullptr);
  // open_cell_editor returns the line edit it finds in the grid; for a date that is the inner part
  // of the date editor, which is its parent.
  auto* date = qobject_cast<QDateEdit*>(opened->parentWidget());
  ASSERT_NE(date, nullptr) << "a date editor";
  EXPECT_EQ(date->date(), QDate(2025, 3, 5));
  EXPECT_TRUE(date->calendarPopup());
  date->setDate(QDate(2026, 12, 24));
  QTest::keyClick(date, Qt::Key_Return);
  run_for(20);
  EXPECT_EQ(grid->Cells[2][DATE_ROW].operator String().utf8(), "24/12/2026");
  EXPECT_EQ(save_colour(), 0xFF) << "the item waits to be saved";
  // A cell without a date opens on today.
  grid->Cells[2][DATE_ROW] = "";
  opened = open_cell_editor(grid, DATE_ROW, 2);
  ASSERT_NE(opened, nullptr);
  date = qobject_cast<QDateEdit*>(opened->parentWidget());
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->date(), QDate::currentDate());
  QTest::keyClick(date, Qt::Key_Escape);
}

// Insert puts an empty row in before the row pointed at and Ctrl+Delete
// takes that row out; the rows below move, and the saved item's file holds
// the rows in their new order, no row lost or left over.
TEST_F(Editors, TableRowsAreInsertedAndDeletedAndSavedInTheirOrder) {
  // The grid starts with "First" in row 1 from the fixture; rows 2 and 3 are filled here with
  // "Second" and "Third".
  sObject_Grid* page = table_page("Table:");
  ASSERT_NE(page, nullptr);
  TAdvStringGrid* grid = page->grid;
  auto* t = static_cast<QTableWidget*>(grid->widget());
  // Cells is indexed by column first; this takes the row first, as the checks read.
  auto cell = [&](int row, int column) { return grid->Cells[column][row].operator String().utf8(); };
  // The page is made the active one before the focus is set, since a table on a hidden page cannot
  // take the keys.
  auto point_at = [&](int row) {
    page->page->PageControl.get()->ActivePageIndex = page->page->PageIndex();
    run_for(20);
    t->setCurrentCell(row, 2);
    t->setFocus();
  };
  grid->Cells[0][2] = "Second";
  grid->Cells[2][2] = "7";
  grid->Cells[0][3] = "Third";
  grid->Cells[2][3] = "9";
  const int rows = grid->RowCount;

  // Clears the mark on the save button, so that the colour checked after the key press shows what
  // the insertion did.
  highlight_save_button(0);
  point_at(2);
  QTest::keyClick(t, Qt::Key_Insert);
  EXPECT_EQ(grid->RowCount, rows + 1);
  EXPECT_EQ(cell(2, 0), "");
  EXPECT_EQ(cell(3, 0), "Second");
  EXPECT_EQ(cell(4, 0), "Third");
  EXPECT_EQ(save_colour(), 0xFF) << "the item waits to be saved";
  // Fills the inserted row: the grid now reads First, Between, Second, Third.
  grid->Cells[0][2] = "Between";
  grid->Cells[1][2] = "Blue";

  point_at(1);
  QTest::keyClick(t, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(grid->RowCount, rows);
  EXPECT_EQ(cell(1, 0), "Between");
  EXPECT_EQ(cell(0, 0), "Area.") << "the caption row stays";
  // With the caption row current, neither key may change the number of rows.
  point_at(0);
  QTest::keyClick(t, Qt::Key_Delete, Qt::ControlModifier);
  QTest::keyClick(t, Qt::Key_Insert);
  EXPECT_EQ(grid->RowCount, rows) << "no row before or instead of the captions";

  // Saved and loaded again, so the checks below see what went through the file and not what the
  // grid still shows.
  save_in_tab();
  load_group_items(group, GRP_ROBOTS);
  sUser* saved = get_item_by_name(GRP_ROBOTS, "Edited");
  ASSERT_NE(saved, nullptr);
  S0buffer* table = &item_slot(saved, 11)->blines;
  ASSERT_EQ(num_in_buffer(table), 3);
  // Cells that were never filled come back as empty text in their own column, so "7" stays in
  // column 2 although column 1 is empty.
  const char* expected[][3] = {{"Between", "Blue", ""}, {"Second", "", "7"}, {"Third", "", "9"}};
  for (int r = 0; r < 3; ++r) {
    auto* row = static_cast<sBLine*>(position_in_buffer(table, r));
    for (int c = 0; c < 3; ++c) EXPECT_STREQ(bline_cell(row, c), expected[r][c]) << "row " << r << " cell " << c;
  }
  // The file: the rows in their order, the deleted one gone, the item closed.
  std::ifstream in(std::string(group->folder) + "/Edited.txt", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t between = file.find("Between"), second = file.find("Second"), third = file.find("Third");
  ASSERT_NE(between, std::string::npos) << file;
  EXPECT_LT(between, second) << file;
  EXPECT_LT(second, third) << file;
  EXPECT_EQ(file.find("First |"), std::string::npos) << file;
  // Looks for the last end mark at the start of a line and steps over its three characters; after
  // it only dashes and line ends may follow. Text left over from a longer item would show up here.
  const size_t end_mark = file.rfind("\n-}");
  ASSERT_NE(end_mark, std::string::npos) << file;
  EXPECT_EQ(file.find_first_not_of("-\r\n", end_mark + 3), std::string::npos) << "the item's end mark closes the file";
}

// Rows 2, 10 and 11 are the link, the relative location and the sequence. The table would be row
// 12, but it has a page of its own.
TEST_F(Editors, RowsCarryTheButtonsOfTheirFields) {
  TAdvStringGrid* grid = object_details_grid();
  EXPECT_EQ(grid->ButtonCaption(DETAILS_BUTTON_COLUMN, 2).utf8(), ">>");
  EXPECT_EQ(grid->ButtonCaption(DETAILS_BUTTON_COLUMN, 10).utf8(), "Teach");
  EXPECT_EQ(grid->ButtonCaption(DETAILS_BUTTON_COLUMN, 11).utf8(), "Edit Sequence");
  EXPECT_TRUE(grid->ButtonCaption(DETAILS_BUTTON_COLUMN, 1).IsEmpty());
  EXPECT_EQ(grid->RowCount, DETAILS_MIN_ROWS) << "the trailing table has no row";
}

// The hooks are called directly, in place of a teach window. The location goes to the row whose
// button was pressed, 10; the text hook is given a slot number, and slot 0 is row 1.
TEST_F(Editors, ATaughtLocationLandsInItsRowAndATextInItsSlotsRow) {
  TAdvStringGrid* grid = object_details_grid();
  QTest::mouseClick(grid->button_widget(DETAILS_BUTTON_COLUMN, 10), Qt::LeftButton);
  run_for(10);
  ASSERT_NE(teach_location_hook, nullptr);
  teach_location_hook("100 200 300 0 0 90");
  EXPECT_EQ(grid->Cells[2][10].operator String().utf8(), "100 200 300 0 0 90");
  EXPECT_EQ(save_colour(), 0xFF);
  ASSERT_NE(teach_text_hook, nullptr);
  teach_text_hook("hello", 0);
  EXPECT_EQ(grid->Cells[2][1].operator String().utf8(), "hello");
}

// A value is cut at 899 bytes: 1000 times x becomes 899. In the second field 898 bytes and a
// two-byte character make 900, so the character goes as a whole and 898 bytes stay.
TEST_F(Editors, ReadBackKeepsTheNameAndCutsLongValuesAtACharacter) {
  TAdvStringGrid* grid = object_details_grid();
  grid->Cells[2][1] = std::string(1000, 'x').c_str();
  // 898 bytes and a two-byte character that no longer fits.
  grid->Cells[2][2] = (std::string(898, 'y') + "\xC3\xA9").c_str();
  static sUser copy;
  // Reads the details into an item of the caller's; read_object_grid further down reads them into
  // the selected item.
  read_object_details(&copy);
  EXPECT_STREQ(copy.Name, "Edited");
  EXPECT_EQ(std::string(item_field_value(&copy, 0)), std::string(899, 'x'));
  read_object_grid();
  sUser* item = current_object_item();
  EXPECT_EQ(std::string(item_field_value(item, 0)).size(), 899u);
  EXPECT_EQ(std::string(item_field_value(item, 1)), std::string(898, 'y'));
  EXPECT_EQ(num_in_buffer(&item_slot(item, 11)->blines), 1) << "the table keeps its row";
}

// The tilde separates the lines. "one~~two~" has an empty part in the middle and one at the end,
// and both are dropped, which leaves two lines.
TEST_F(Editors, NotesSplitIntoMemoLinesWithoutEmptyParts) {
  sUser* item = current_object_item();
  str_set(item->Notes, "one~~two~", ITEM_NOTES_SIZE);
  TMemo memo(nullptr);
  notes_to_memo(item, &memo);
  ASSERT_EQ(memo.Lines->Count(), 2);
  EXPECT_EQ(memo.Lines->Strings(1).utf8(), "two");
}

}  // namespace
