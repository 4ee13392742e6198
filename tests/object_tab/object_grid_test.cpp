// Items that go past the grids' first limits: more plain fields than the
// details grid's 50 rows, more table rows than a fresh row list holds, more
// table fields than 30 pages, lines of text in a memo, and cells that do
// not fit a row's text pool.
#include "app/store/object_grid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

using namespace object_tab_test;

namespace {

// The slot numbers in the tests build on this count: 0 to 59 are plain fields, 60 is "Rows:", 61
// is "Lines:", and the other tables start at 62.
constexpr int WIDE_FIELDS = 60;
constexpr int TABLES = 33;

// Adding 100 and dropping the first digit gives two digits: 7 becomes "107", then "07", so the key
// is "F07:". This holds for up to 100 keys; the next would be "00" again.
std::vector<std::string> keys(const char* prefix, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(100 + i).substr(1) + ":");
  return out;
}

// The field definitions are made from the c_str() of these strings, so both vectors must be filled
// before fields is built and stay unchanged after it. They are defined above it because globals of
// one source file are initialised in order.
std::vector<std::string> wide_keys = keys("F", WIDE_FIELDS);
std::vector<std::string> table_keys = keys("T", TABLES);

sTitles row_columns[] = {sTitles{"Name.", "Name."}, sTitles{"Value.", "Value."}};
sTitles line_columns[] = {sTitles{"Line.", "Line."}};

// 60 plain fields, then a grid table, a table of lines and 33 more tables.
std::vector<sTitles> make_fields() {
  std::vector<sTitles> f;
  for (const std::string& k : wide_keys) f.push_back(sTitles{k.c_str(), k.c_str()});
  f.push_back(sTitles{"Rows:", "Rows:", nullptr, nullptr, TYPE_TABLE, 0, row_columns, 2});
  // With the extra flag the page shows the table's single column as lines in a memo.
  f.push_back(sTitles{"Lines:", "Lines:", nullptr, nullptr, TYPE_TABLE | TYPE_TABLE_EXTRA, 0,
                      line_columns, 1});
  for (const std::string& k : table_keys)
    f.push_back(sTitles{k.c_str(), k.c_str(), nullptr, nullptr, TYPE_TABLE, 0, row_columns, 2});
  return f;
}

// The group is given a pointer to this vector's data, so it must not grow once a test has
// installed it.
std::vector<sTitles> fields = make_fields();

// Saves one item, "Wide", and selects it in the tab. Its contents name their own position, such as
// "v59" or "n150", so a value that lands in the wrong place shows at once.
class BigItems : public ::testing::Test {
 protected:
  sAny_Group* group = nullptr;
  void SetUp() override {
    start_windows();
    group = install_test_group(GRP_ROBOTS, fields.data(), static_cast<int>(fields.size()));
    sUser* item = blank_item(group, "Wide");
    for (int k = 0; k < WIDE_FIELDS; ++k)
      str_set(item_slot(item, k)->value, ("v" + std::to_string(k)).c_str(), SLOT_VALUE_SIZE);
    for (int r = 0; r < 200; ++r) add_row(item_slot(item, WIDE_FIELDS), {"n" + std::to_string(r), "x"});
    // The empty line in the middle must survive as a row of its own.
    for (const char* line : {"first", "", "third"}) add_row(item_slot(item, WIDE_FIELDS + 1), {line});
    for (int t = 0; t < TABLES; ++t)
      add_row(item_slot(item, WIDE_FIELDS + 2 + t), {"t" + std::to_string(t), "y"});
    ASSERT_EQ(Save_Any_Item(group, item), 0);
    load_group_items(group, GRP_ROBOTS);
    open_group_in_tab(GRP_ROBOTS);
    select_tree_item("Wide");
    ASSERT_NE(current_object_item(), nullptr);
  }
  // The item is fetched by name after each save, so no check leans on a pointer from before it.
  sUser* reloaded() { return get_item_by_name(GRP_ROBOTS, "Wide"); }
};

// Field k is in row k + 1, so row 60 shows "v59" and typing in row 56 changes field 55. The other
// 59 values must come back unchanged.
TEST_F(BigItems, DetailsGridHasARowForEveryPlainFieldAndSavesThemAll) {
  TAdvStringGrid* details = object_details_grid();
  EXPECT_GE(details->RowCount, WIDE_FIELDS + 1);
  EXPECT_EQ(details->Cells[2][WIDE_FIELDS].operator String().utf8(), "v59");
  type_into_cell(details, 56, 2, "changed 55");
  save_in_tab();
  sUser* item = reloaded();
  ASSERT_NE(item, nullptr);
  for (int k = 0; k < WIDE_FIELDS; ++k)
    EXPECT_STREQ(item_field_value(item, k), k == 55 ? "changed 55" : ("v" + std::to_string(k)).c_str())
        << wide_keys[k];
}

TEST_F(BigItems, TableRowsPastTheFirst151AndLinesOfTextAreAllSaved) {
  sObject_Grid* rows = table_page("Rows:");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->grid->RowCount, 205) << "room for five more rows";
  // The 200 saved rows fill grid rows 1 to 200, so this is the first free one; it becomes row 200
  // of the table, counted from 0.
  type_into_cell(rows->grid, 201, 0, "n200");
  // A row whose first cell is empty still counts as filled.
  type_into_cell(rows->grid, 202, 1, "only a value");
  save_in_tab();
  s1P* table = item_slot(reloaded(), WIDE_FIELDS);
  // The 200 rows and the two typed ones; the empty grid rows below them are not stored.
  ASSERT_EQ(num_in_buffer(&table->blines), 202);
  EXPECT_STREQ(bline_cell(static_cast<sBLine*>(position_in_buffer(&table->blines, 150)), 0), "n150");
  EXPECT_STREQ(bline_cell(static_cast<sBLine*>(position_in_buffer(&table->blines, 200)), 0), "n200");
  auto* last = static_cast<sBLine*>(position_in_buffer(&table->blines, 201));
  EXPECT_STREQ(bline_cell(last, 0), "");
  EXPECT_STREQ(bline_cell(last, 1), "only a value");

  s1P* lines = item_slot(reloaded(), WIDE_FIELDS + 1);
  ASSERT_EQ(num_in_buffer(&lines->blines), 3) << "the empty line between stays a row";
  EXPECT_STREQ(bline_cell(static_cast<sBLine*>(position_in_buffer(&lines->blines, 2)), 0), "third");
}

// The 33 tables come on top of "Rows:" and "Lines:", which makes 35 pages. The last one is "T32:",
// in slot 60 + 2 + 32 = 94.
TEST_F(BigItems, EveryTableFieldGetsItsPageAlsoPastThirty) {
  EXPECT_GE(num_in_buffer(&object_grids), TABLES + 2);
  sObject_Grid* last = table_page(table_keys.back().c_str());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->grid->Cells[0][1].operator String().utf8(), "t32");
  type_into_cell(last->grid, 1, 1, "z");
  save_in_tab();
  auto* row = static_cast<sBLine*>(position_in_buffer(&item_slot(reloaded(), WIDE_FIELDS + 2 + 32)->blines, 0));
  EXPECT_STREQ(bline_cell(row, 1), "z");
}

// The first line is set by the program and the second typed with keys, so both ways into the memo
// are read back. The three lines of the fixture are gone.
TEST_F(BigItems, MemoTypedByTheUserIsReadBackLineByLine) {
  sObject_Grid* lines = table_page("Lines:");
  ASSERT_NE(lines, nullptr);
  ASSERT_TRUE(lines->memo->Visible);
  lines->memo->Lines->Clear();
  lines->memo->Lines->Add("kept");
  auto* edit = lines->memo->widget();
  QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClicks(edit, "typed");
  run_for(20);
  save_in_tab();
  s1P* slot = item_slot(reloaded(), WIDE_FIELDS + 1);
  ASSERT_EQ(num_in_buffer(&slot->blines), 2);
  EXPECT_STREQ(bline_cell(static_cast<sBLine*>(position_in_buffer(&slot->blines, 1)), 0), "typed");
}

// read_grid_row takes a place in object_grids and a row counted from 0 below the captions;
// find_object_grid_row takes the field's slot instead. Failures have their own codes: -1 for no
// such grid, -2 for a hidden page, -4 for a row past the end, and -3 when no shown page belongs to
// the slot.
TEST_F(BigItems, RowReadersAnswerTheirCodes) {
  sObject_Grid* rows = table_page("Rows:");
  ASSERT_NE(rows, nullptr);
  int index = -1;
  for (int i = 0; i < num_in_buffer(&object_grids); ++i)
    if (position_in_buffer(&object_grids, i) == rows) index = i;
  sBLine row;
  // With 205 grid rows this is 203, which is grid row 204, the last one; one more is past the end.
  const int last = rows->grid->RowCount - 2;
  EXPECT_EQ(read_grid_row(index, 0, &row), 0);
  EXPECT_STREQ(bline_cell(&row, 0), "n0");
  EXPECT_EQ(read_grid_row(index, last, &row), 0);
  EXPECT_EQ(read_grid_row(index, last + 1, &row), -4);
  EXPECT_EQ(read_grid_row(num_in_buffer(&object_grids), 0, &row), -1);
  EXPECT_EQ(find_object_grid_row(WIDE_FIELDS, 3, &row), 0);
  EXPECT_STREQ(bline_cell(&row, 0), "n3");
  rows->page->TabVisible = false;
  EXPECT_EQ(read_grid_row(index, 0, &row), -2);
  EXPECT_EQ(find_object_grid_row(WIDE_FIELDS, 0, &row), -3) << "a hidden page is not the item's";
}

// Two cells of 700 bytes do not fit into one row's pool together. The first is kept whole and the
// second left out whole, not cut, and the row is still read with result 0.
TEST_F(BigItems, CellsThatDoNotFitTheRowAreLeftOutAndCounted) {
  sObject_Grid* rows = table_page("Rows:");
  ASSERT_NE(rows, nullptr);
  const std::string long_text(700, 'a');
  rows->grid->Cells[0][1] = long_text.c_str();
  rows->grid->Cells[1][1] = long_text.c_str();
  sBLine row;
  int dropped = 0;
  EXPECT_EQ(read_table_row(rows->grid, 0, &row, &dropped), 0);
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(bline_cell(&row, 0), long_text);
  EXPECT_LE(row.next_free, BLINE_POOL_SIZE);
  // The search needs no end check, since table_page took the pointer from this same buffer.
  int index = 0;
  while (position_in_buffer(&object_grids, index) != rows) ++index;
  EXPECT_EQ(read_grid_row(index, 0, &row), 0);
  EXPECT_EQ(bline_cell(&row, 0), long_text);
  EXPECT_STREQ(bline_cell(&row, 1), "");
}

}  // namespace
