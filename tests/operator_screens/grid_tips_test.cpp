// The grids of the demo's pages as a person reads them at 1024 x 768: a cell
// or heading whose text is wider than its column shows the whole text as
// the tool tip the pointer brings up over it; a whole one shows none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTableWidget>
#include <QToolTip>
#include <string>
#include <vector>

#include "app/shell/front.h"
#include "app/store/operator_change.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

// The tool tip the pointer brings up over the cell.
std::string tip_over(QTableWidget* table, int row, int column) {
  QToolTip::hideText();
  const QRect cell = table->visualRect(table->model()->index(row, column));
  QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(table->viewport(), &help);
  return QToolTip::isVisible() ? QToolTip::text().toStdString() : "";
}

TEST(GridTips, ACutCellShowsItsWholeTextAsItsTip) {
  start_demo_cell();
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  // The object page of a group with many fields, as the engineer opens it.
  open_group_from_chart(GRP_PALLETTE);
  front->SetBounds(0, 0, 1024, 768);
  run_for(100);
  int cut = 0, whole = 0;
  QTableWidget* some_grid = nullptr;
  int some_row = -1, some_column = -1, some_page = -1;
  for (int page = 0; page < front->Atabs->PageCount(); page++) {
    if (!front->Atabs->Pages(page)->TabVisible) continue;
    front->Atabs->ActivePageIndex = page;
    run_for(30);
    for (QTableWidget* table : front->Atabs->Pages(page)->widget()->findChildren<QTableWidget*>()) {
      if (!table->isVisible()) continue;
      const QFontMetrics metrics(table->font());
      for (int r = 0; r < std::min(table->rowCount(), 12); r++)
        for (int c = 0; c < table->columnCount(); c++) {
          QTableWidgetItem* item = table->item(r, c);
          const QRect cell = table->visualRect(table->model()->index(r, c));
          if (!item || item->text().isEmpty() || cell.isEmpty() || !table->viewport()->rect().contains(cell.center()))
            continue;
          if (item->data(Qt::FontRole).isValid() || item->text().contains('\n')) continue;
          const int needed = metrics.horizontalAdvance(item->text());
          const std::string where = table->objectName().toStdString() + " " + std::to_string(r) + "," +
                                    std::to_string(c) + " " + item->text().toStdString();
          if (needed + 12 < cell.width()) {
            EXPECT_EQ(tip_over(table, r, c), "") << where;
            if (!some_grid && needed > 30) some_grid = table, some_row = r, some_column = c, some_page = page;
            whole++;
          } else if (needed > cell.width()) {
            EXPECT_EQ(tip_over(table, r, c), item->text().toStdString()) << where;
            cut++;
          }
        }
    }
  }
  EXPECT_GT(whole, 0);
  // A column made narrower than its text by hand, as a person drags its
  // edge: the cut text comes up whole as the tip.
  ASSERT_NE(some_grid, nullptr);
  front->Atabs->ActivePageIndex = some_page;
  run_for(30);
  const QString text = some_grid->item(some_row, some_column)->text();
  some_grid->setColumnWidth(some_column, QFontMetrics(some_grid->font()).horizontalAdvance(text) / 2);
  run_for(20);
  EXPECT_EQ(tip_over(some_grid, some_row, some_column), text.toStdString());
  RecordProperty("cut cells", cut);
}

}  // namespace
