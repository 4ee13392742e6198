// The demo's Logs page: built by the application set-up, its one panel
// fills the page, and a category button shows the grid of the events.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTableWidget>
#include <string>

#include "app/screens/logs_page.h"
#include "app/screens/screens.h"
#include "app/shell/event_log.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/trace.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/operator_screens/demo_screens.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;
using operator_screens_test::screen_named;

TEST(LogsPage, ItsPanelFillsThePageAndAButtonShowsTheEvents) {
  start_demo_cell();
  sScreen* logs = screen_named("LogTab");
  ASSERT_NE(logs, nullptr) << "the application set-up builds the Logs page";
  TTabSheet* page = logs->tab_sheet;
  ASSERT_NE(page, nullptr);
  front->Atabs->ActivePageIndex = page->PageIndex();
  run_for(50);
  const QWidget* sheet = page->widget();
  const QWidget* panel = logs->panels[0].panel->widget();
  ASSERT_GT(sheet->width(), 600);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_LE(sheet->width() - panel->width(), 4);
  EXPECT_LE(sheet->height() - panel->height(), 4);

  TStringGrid* grid = logs_tab_grid();
  ASSERT_NE(grid, nullptr);
  EXPECT_FALSE(grid->widget()->isVisible()) << "hidden until a button is pressed";
  TControl** buttons = logs->panels[0].row_controls[1];
  ASSERT_NE(buttons, nullptr);
  QTest::mouseClick(buttons[3]->widget(), Qt::LeftButton);  // "Users"
  run_for(50);
  EXPECT_TRUE(grid->widget()->isVisible());
  EXPECT_GT(grid->widget()->width(), sheet->width() / 2);
  EXPECT_GT(grid->widget()->height(), sheet->height() / 2);
  EXPECT_GE(grid->RowCount, 2) << "the engineer's log-on is listed";
  save_grab(front->widget(), "logs_page");
}

// Every date, time, type and text of the events shows whole in its column,
// the headings too, at both screen sizes of a cell PC.
TEST(LogsPage, EveryColumnIsAsWideAsItsTexts) {
  start_demo_cell();
  sScreen* logs = screen_named("LogTab");
  ASSERT_NE(logs, nullptr);
  for (const QSize size : {QSize(1400, 1000), QSize(1024, 768)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    front->SetBounds(0, 0, size.width(), size.height());
    front->Atabs->ActivePageIndex = logs->tab_sheet->PageIndex();
    run_for(100);
    TStringGrid* grid = logs_tab_grid();
    ASSERT_NE(grid, nullptr);
    QTest::mouseClick(logs->panels[0].row_controls[1][3]->widget(), Qt::LeftButton);  // "Users"
    run_for(50);
    ASSERT_GE(grid->RowCount, 2);
    const QFontMetrics m(grid->widget()->font());
    std::vector<std::string> cut;
    for (int r = 0; r < grid->RowCount; r++)
      for (int c = 0; c < grid->ColCount; c++) {
        const QString text = QString::fromStdString(to_text(grid->Cells[c][r]));
        if (m.horizontalAdvance(text) > grid->ColWidths[c] - 4)
          cut.push_back(text.toStdString() + " (column " + std::to_string(c) + ")");
      }
    EXPECT_EQ(cut, std::vector<std::string>{});
  }
  // The page as a fresh start leaves it: the grid hidden until a button.
  logs_tab_grid()->Visible = false;
}

// A language change with the events shown: the headings and the type names
// are at once those of the new language, and the grid reads in its
// direction (right to left in Hebrew), there and back.
TEST(LogsPage, TheShownEventsFollowALanguageChangeAtOnce) {
  start_demo_cell();
  sScreen* logs = screen_named("LogTab");
  ASSERT_NE(logs, nullptr);
  front->Atabs->ActivePageIndex = logs->tab_sheet->PageIndex();
  run_for(50);
  QTest::mouseClick(logs->panels[0].row_controls[1][3]->widget(), Qt::LeftButton);  // "Users"
  run_for(50);
  TStringGrid* grid = logs_tab_grid();
  ASSERT_GE(grid->RowCount, 2);
  struct Case {
    const char* language;
    const char* date_heading;
    Qt::LayoutDirection direction;
  } cases[] = {
      {"Hebrew", "תאריך", Qt::RightToLeft},
      {"English", "Date", Qt::LeftToRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    auto* table = static_cast<QTableWidget*>(grid->widget());
    const std::string type_before = table->item(1, 2) ? table->item(1, 2)->text().toStdString() : "";
    while (std::string(Plint_Lang.Name) != c.language) next_language();
    // What the grid shows: its heading row and the newest event's type.
    auto shown = [table](int row, int column) {
      QTableWidgetItem* item = table->item(row, column);
      return item ? item->text().toStdString() : std::string();
    };
    EXPECT_EQ(shown(0, 0), c.date_heading);
    EXPECT_FALSE(shown(1, 2).empty());
    EXPECT_NE(shown(1, 2), type_before) << "the type name is the new language's";
    EXPECT_EQ(table->layoutDirection(), c.direction);
    save_grab(front->widget(), (std::string("logs_page_") + c.language).c_str());
  }
  logs_tab_grid()->Visible = false;
}

}  // namespace
