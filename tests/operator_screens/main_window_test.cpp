// The demo's main window as a person meets it: the size of its layout, pages
// that follow the window, the work area's pop-up menu, dialogs over the main
// window, link icons with pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <string>

#include "app/robot/robot_test_window.h"
#include "app/screens/screens.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/link_icons.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/program/windows.h"
#include "app/store/users.h"
#include "app/shell/trace.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/operator_screens/demo_screens.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;
using operator_screens_test::bring_page_of;
using operator_screens_test::screen_named;

// How far the page's first panel falls short of its page, in pixels.
int shortfall(sScreen* s) {
  const QWidget* page = s->tab_sheet->widget();
  const QWidget* panel = s->panels[0].panel->widget();
  return std::max(page->width() - panel->width(), page->height() - panel->height());
}

class MainWindow : public operator_screens_test::DemoCellTest {};

TEST_F(MainWindow, TakesTheWholeScreenOfItsLayoutAndThePagesFollowItsSize) {
  EXPECT_EQ(front->WindowState, wsMaximized);
  run_until([] { return front->widget()->width() == Screen->Width(); }, 3000);
  EXPECT_EQ(front->widget()->width(), Screen->Width());
  EXPECT_EQ(front->widget()->height(), Screen->Height());
  sScreen* logs = screen_named("LogTab");
  ASSERT_NE(logs, nullptr);
  front->Atabs->ActivePageIndex = logs->tab_sheet->PageIndex();
  // The page follows the window once the window system has passed the new
  // size on; on a loaded machine that takes more than one pass.
  const auto page_follows = [logs] {
    return run_until([logs] {
      const QWidget* page = logs->tab_sheet->widget();
      const QWidget* panel = logs->panels[0].panel->widget();
      return shortfall(logs) <= 4 && panel->width() <= page->width() && panel->height() <= page->height();
    }, 3000);
  };
  page_follows();
  EXPECT_LE(shortfall(logs), 4);

  for (const QSize size : {QSize(1000, 650), QSize(1300, 850)}) {
    front->WindowState = wsNormal;
    front->SetBounds(0, 0, size.width(), size.height());
    run_until([size] { return front->widget()->width() == size.width(); }, 3000);
    page_follows();
    EXPECT_LE(shortfall(logs), 4) << size.width() << " x " << size.height();
    EXPECT_LE(logs->panels[0].panel->widget()->width(), logs->tab_sheet->widget()->width());
  }
  save_grab(front->widget(), "main_window_resized");
  front->WindowState = wsMaximized;
  run_until([] { return front->widget()->width() == Screen->Width(); }, 3000);
  page_follows();
  EXPECT_LE(shortfall(logs), 4);
}

// The line's page shows its tabs 30 pixels high, as the engine gives its page
// controls, without a style sheet, and the line's product box shows its
// choice in the 16 points of the panel head; the controls of the line keep
// the application's style.
TEST_F(MainWindow, TheLinesTabsAreThirtyHighAndItsProductBoxShowsSixteenPoints) {
  sLine_Column* column = line_column(0);
  ASSERT_NE(column, nullptr);
  TComboBox* box = column->boxes[LINE_BOX_PRODUCT];
  ASSERT_NE(box, nullptr);
  bring_page_of(box->widget());
  auto* combo = qobject_cast<QComboBox*>(box->widget());
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->lineEdit(), nullptr);
  EXPECT_TRUE(run_until([combo] { return combo->isVisible(); }, 3000));
  EXPECT_EQ(combo->lineEdit()->font().pointSize(), 16);
  QTabWidget* pages = nullptr;
  for (QWidget* w = combo->parentWidget(); w && !pages; w = w->parentWidget()) pages = qobject_cast<QTabWidget*>(w);
  ASSERT_NE(pages, nullptr);
  ASSERT_GT(pages->count(), 1);
  for (int i = 0; i < pages->count(); i++) {
    if (!pages->isTabVisible(i)) continue;
    EXPECT_EQ(pages->tabBar()->tabRect(i).height(), 30) << pages->tabText(i).toStdString();
  }
  for (QWidget* w = combo; w; w = w->parentWidget()) {
    EXPECT_TRUE(w->styleSheet().isEmpty()) << w->metaObject()->className();
    EXPECT_EQ(w->style(), QApplication::style()) << w->metaObject()->className();
  }
  for (TAdvGlowButton* button : column->buttons) {
    if (!button) continue;
    EXPECT_EQ(button->widget()->style(), QApplication::style());
  }
}

// The pages of the cell's page controls were built behind the first: after
// the start only the first of each is shown, and each page behind has the
// place of the one in front, so it opens as it was built.
TEST_F(MainWindow, TheCellsPagesBehindWaitHiddenAtThePlaceOfTheFirst) {
  sLine_Column* column = line_column(0);
  ASSERT_NE(column, nullptr);
  ASSERT_NE(column->boxes[LINE_BOX_PRODUCT], nullptr);
  bring_page_of(column->boxes[LINE_BOX_PRODUCT]->widget());
  QWidget* cell_page = front->Atabs->ActivePage()->widget();
  EXPECT_TRUE(run_until([cell_page] { return cell_page->isVisible(); }, 3000));
  const QList<QTabWidget*> controls = cell_page->findChildren<QTabWidget*>();
  ASSERT_FALSE(controls.isEmpty());
  for (QTabWidget* pages : controls) {
    SCOPED_TRACE(pages->tabText(0).toStdString());
    EXPECT_EQ(pages->currentIndex(), 0);
    for (int i = 0; i < pages->count(); i++) {
      EXPECT_EQ(pages->widget(i)->isVisible(), i == 0) << i;
      EXPECT_EQ(pages->widget(i)->geometry(), pages->widget(0)->geometry()) << i;
    }
  }
}

TEST_F(MainWindow, ThePopUpMenuAdjustsAndSavesTheScreens) {
  ASSERT_NE(front->Pan_Popup_Menu, nullptr);
  ASSERT_EQ(front->Pan_Popup_Menu->Items.size(), 2u);
  EXPECT_EQ(to_text(front->Pan_Popup_Menu->Items[0]->Caption), std::string("Adjust"));
  EXPECT_EQ(to_text(front->Pan_Popup_Menu->Items[1]->Caption), std::string("Save"));
  sScreen* logs = screen_named("LogTab");
  ASSERT_NE(logs, nullptr);
  // A panel out of its place is put back by "Adjust".
  logs->panels[0].panel->SetBounds(0, 0, 50, 50);
  QPoint at = front->pan_wloop->widget()->mapToGlobal(QPoint(30, 30));
  front->Pan_Popup_Menu->Popup(at.x(), at.y());
  auto* menu = static_cast<QMenu*>(front->Pan_Popup_Menu->widget());
  ASSERT_TRUE(run_until([menu] { return menu->isVisible(); }, 2000));
  save_grab(front->widget(), "pop_up_menu");
  menu->actions().at(0)->trigger();
  menu->hide();
  run_for(50);
  EXPECT_LE(shortfall(logs), 4);
  front->Pan_Popup_Menu->Items[1]->Click();  // every screen is asked to save
}

TEST_F(MainWindow, DialogsOpenOverTheMiddleOfTheWorkAreaAndTheTraceBelowTheHeader) {
  QPoint centre, main_centre;
  QWindow* owner = nullptr;
  QTimer::singleShot(300, [&] {
    centre = dlog_number->widget()->frameGeometry().center();
    const TRect work = Application->WorkArea();
    main_centre = QRect(QPoint(work.Left, work.Top), QPoint(work.Right - 1, work.Bottom - 1)).center();
    owner = dlog_number->widget()->windowHandle()->transientParent();
    dlog_number->widget()->close();
  });
  char text[40] = "";
  ask_text("Logon User", nullptr, "Enter User Code", text, 40, '*');
  EXPECT_LE((centre - main_centre).manhattanLength(), 4);
  EXPECT_EQ(owner, Application->MainForm->widget()->windowHandle());
  const TPoint work = front->pan_wloop->ClientOrigin();
  EXPECT_GE(Win_Ongo->widget()->frameGeometry().top(), work.Y);
}

// The header's lower edge in screen coordinates.
int header_bottom() {
  return front->pan_hed->ClientOrigin().Y + front->pan_hed->widget()->height();
}

// The windows the program places itself at their designed place (the
// progress window and the pattern editor at the top left) open inside the
// work area, below the header.
TEST_F(MainWindow, WindowsAtTheirDesignedPlaceOpenBelowTheHeader) {
  const TPoint work = front->pan_wloop->ClientOrigin();
  for (const char* name : {"Progress Information", "Edit Pallet"}) {
    SCOPED_TRACE(name);
    TForm form(nullptr);
    form.Caption = name;
    form.SetBounds(0, 0, 300, 200);
    form.Show();
    run_for(20);
    EXPECT_GE(form.widget()->geometry().top(), work.Y);
    EXPECT_GE(form.widget()->geometry().left(), work.X);
    EXPECT_GE(form.widget()->frameGeometry().top(), header_bottom());
    form.Hide();
  }
}

// The trace window keeps to the bottom left corner of the work area, below
// the header, as the main window changes size.
TEST_F(MainWindow, TheTraceWindowStaysBelowTheHeaderWhenTheMainWindowChangesSize) {
  if (Win_Ongo->Visible) front->ToolButton3Click(nullptr);
  front->ToolButton3Click(nullptr);
  ASSERT_TRUE(Win_Ongo->Visible);
  run_for(50);
  EXPECT_GE(Win_Ongo->widget()->frameGeometry().top(), header_bottom());
  const auto work_bottom = [] {
    return front->pan_wloop->ClientOrigin().Y + front->pan_wloop->widget()->height() - 1;
  };
  for (const QRect r : {QRect(80, 160, 1000, 650), QRect(20, 300, 1100, 560)}) {
    front->WindowState = wsNormal;
    front->SetBounds(r.x(), r.y(), r.width(), r.height());
    run_for(100);
    const QRect trace = Win_Ongo->widget()->frameGeometry();
    EXPECT_GE(trace.top(), header_bottom()) << r.y();
    EXPECT_EQ(trace.left(), front->pan_wloop->ClientOrigin().X) << r.y();
    // Taller than the work area of the smaller window, it keeps below the header.
    if (trace.height() < work_bottom() - header_bottom())
      EXPECT_EQ(trace.bottom(), work_bottom()) << r.y();
    else
      EXPECT_LE(trace.top(), header_bottom() + 10) << r.y();
  }
  front->WindowState = wsMaximized;
  run_for(100);
  EXPECT_GE(Win_Ongo->widget()->frameGeometry().top(), header_bottom());
  // Once the user has put it elsewhere, it stays there.
  Win_Ongo->Left = 700;
  Win_Ongo->Top = 600;
  run_for(50);
  front->WindowState = wsNormal;
  front->SetBounds(0, 0, 1000, 650);
  run_for(100);
  EXPECT_EQ(Win_Ongo->widget()->frameGeometry().topLeft(), QPoint(700, 600));
  front->WindowState = wsMaximized;
  run_for(100);
  front->ToolButton3Click(nullptr);
  EXPECT_FALSE(Win_Ongo->Visible);
}

TEST_F(MainWindow, LinkIconsShowAPictureForEachState) {
  EXPECT_EQ(front->CommImageList->Count(), NUM_COMM_PICTURES);
  for (int i = 0; i < NUM_COMM_PICTURES; i++)
    EXPECT_GT(front->CommImageList->image(i)->Width(), 0) << comm_picture_names[i];
  struct Case {
    std::function<void()> show;
    TImage* icon;
    int picture;
  };
  const Case cases[] = {
      // The demo's robot is simulated: its icon is shown as a cell on line would.
      {[] { show_comm_image(front->icon_robot_connect, 2); }, front->icon_robot_connect, 2},
      {[] { show_vision_icon(4); }, front->icon_viz_connect, 4},
      {[] { show_plc_icon(1); }, front->icon_plc_connect, COMM_PICTURE_PLC + 1},
      {[] { show_telegram_icon(0); }, front->icon_telegram_connect, COMM_PICTURE_TELEGRAM},
  };
  for (const Case& c : cases) {
    c.show();
    c.icon->Visible = true;
    EXPECT_EQ(c.icon->Tag, c.picture);
    EXPECT_EQ(c.icon->Picture.rgb(), front->CommImageList->image(c.picture)->rgb());
  }
  save_grab(front->pan_hed->widget(), "link_icons");
  // The robot icon opens the robot test window.
  QTest::mouseClick(front->icon_robot_connect->widget(), Qt::LeftButton);
  ASSERT_NE(frm_test_moto, nullptr);
  EXPECT_TRUE(frm_test_moto->Visible);
  frm_test_moto->Visible = false;
}

}  // namespace
