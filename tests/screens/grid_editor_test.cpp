// The in-place editors of the advanced string grid and its cells-changed
// event, driven as a user would type.
#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <vector>

#include "tests/vcl/offscreen_app.h"

namespace {

// Every test gets its own form and grid, with the editor chosen by column: 1 offers a two-entry
// list, 2 is numeric, and the rest keep the type the handler was passed. Each OnCellsChanged
// rectangle is kept in `changed`.
class GridEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    form = new TForm(nullptr);
    grid = new TAdvStringGrid(form);
    grid->Parent = form;
    grid->SetBounds(0, 0, 400, 200);
    grid->Editing = true;
    grid->OnGetEditorType = [this](TObject*, int col, int, TEditorType& type) {
      if (col == 1) {
        type = edComboList;
        // Cleared first so that a repeated query for the cell does not add the two entries again.
        grid->ClearComboString();
        grid->AddComboString("Left");
        grid->AddComboString("Right");
      }
      if (col == 2) type = edNumeric;
    };
    grid->OnCellsChanged = [this](TObject*, TRect r) { changed.push_back(r); };
    form->Visible = true;
    table = static_cast<QTableWidget*>(grid->widget());
  }
  // The grid was constructed with the form as its owner, so it is not deleted on its own.
  void TearDown() override { delete form; }
  // Opens the cell's editor and returns it.
  QWidget* open_editor(int col, int row) {
    // The grid is addressed by column then row, Qt's table by row then column.
    grid->Cells[col][row] = "";
    // A cell that was never filled has no item, and editItem needs one.
    if (!table->item(row, col)) table->setItem(row, col, new QTableWidgetItem);
    table->editItem(table->item(row, col));
    return table->indexWidget(table->model()->index(row, col));
  }
  // The delegate's signals are emitted by hand. Commit comes first, because closing gives the
  // editor up.
  void commit(QWidget* editor) {
    emit table->itemDelegate()->commitData(editor);
    emit table->itemDelegate()->closeEditor(editor);
  }
  TForm* form = nullptr;
  TAdvStringGrid* grid = nullptr;
  QTableWidget* table = nullptr;
  std::vector<TRect> changed;
};

TEST_F(GridEditor, ComboListOffersTheCellsList) {
  QWidget* editor = open_editor(1, 2);
  auto* combo = qobject_cast<QComboBox*>(editor);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1), "Right");
  combo->setCurrentIndex(1);
  commit(combo);
  EXPECT_EQ(grid->Cells[1][2].operator String().utf8(), "Right");
  // A count of one also shows that the empty write in open_editor was not reported.
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Left, 1);
  EXPECT_EQ(changed[0].Top, 2);
}

TEST_F(GridEditor, NumericEditorTakesDigitsOnly) {
  QWidget* editor = open_editor(2, 1);
  auto* line = qobject_cast<QLineEdit*>(editor);
  ASSERT_NE(line, nullptr);
  // The letter is dropped while the leading minus is kept.
  QTest::keyClicks(line, "-12a3");
  EXPECT_EQ(line->text(), "-123");
  commit(line);
  EXPECT_EQ(grid->Cells[2][1].operator String().utf8(), "-123");
  EXPECT_EQ(changed.size(), 1u);
}

TEST_F(GridEditor, ProgramWritesAreNotReportedAndEditingCanBeOff) {
  grid->Cells[0][0] = "set by the program";
  EXPECT_TRUE(changed.empty());
  grid->Editing = false;
  EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
}

}  // namespace
