// The demo's dialogs and windows as a person meets them on the started
// program: each opens inside the main window's work area, below its header,
// in front of every other window of the program (the ongoing-details window,
// which stays on top, among them) with the keyboard in its first field; and
// what each shows when it opens.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/pallet_design/edit_pallet_window.h"
#include "app/pallet_design/history_tab.h"
#include "app/palletising/line_init.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_test_window.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/store/auths.h"
#include "app/store/item_lookup.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "app/store/operator_change.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/operator_screens/demo_screens.h"
#include "tests/vcl/dialog_driving.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;
using operator_screens_test::when_box_shown;
using operator_screens_test::when_entry_shown;

QRect work_area() {
  const TRect r = Application->WorkArea();
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

int header_bottom() { return front->pan_hed->ClientOrigin().Y + front->pan_hed->widget()->height(); }

bool stays_on_top(const QWidget* w) { return w->windowFlags() & Qt::WindowStaysOnTopHint; }

// The window opened inside the work area, below the header, in front of
// every other shown window of the program (the active one, and in the layer
// of those that stay on top when one is shown), with the keyboard in
// `field` (or, without one, somewhere in the window).
void expect_opened_in_front(QWidget* w, QWidget* field, const std::string& name) {
  SCOPED_TRACE(name);
  // As a person meets it: once the window system has told what it did.
  run_for(50);
  ASSERT_TRUE(w->isVisible());
  const QRect frame = w->frameGeometry();
  EXPECT_TRUE(work_area().contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << " x " << frame.height();
  EXPECT_GE(frame.top(), header_bottom());
  EXPECT_EQ(QApplication::activeWindow(), w);
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other != w && other->isVisible() && stays_on_top(other) && !(other->windowFlags() & Qt::ToolTip)) {
      EXPECT_TRUE(stays_on_top(w)) << "behind " << other->windowTitle().toStdString();
    }
  }
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  if (field) {
    EXPECT_EQ(focus, field) << focus->metaObject()->className();
  } else {
    EXPECT_EQ(focus->window(), w) << focus->metaObject()->className();
  }
}

// The message line shows its whole text, on one line when asked.
void expect_whole_in_message_line(bool one_line) {
  auto* line = static_cast<QLabel*>(front->msg1->widget());
  const QRect room = line->contentsRect();
  const int flags = Qt::AlignCenter | (line->wordWrap() ? Qt::TextWordWrap : 0);
  const QRect need = QFontMetrics(line->font()).boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, line->text());
  EXPECT_LE(need.width(), room.width()) << line->text().toStdString();
  EXPECT_LE(need.height(), room.height()) << line->text().toStdString();
  if (one_line) {
    EXPECT_FALSE(line->wordWrap());
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), room.width());
  }
}

class DemoWindows : public operator_screens_test::DemoCellTest {
 protected:
  void SetUp() override {
    DemoCellTest::SetUp();
    // The demo's set-up keeps the ongoing-details window open: every window
    // must come in front of it.
    if (!Win_Ongo->Visible) front->ToolButton3Click(nullptr);
    front->Atabs->ActivePageIndex = 0;
    run_for(30);
  }
  void TearDown() override { EXPECT_FALSE(dialog_driving::answers_pending()); }
};

// The demo starts with its trace window open (the set-up's "Ongo: On"): it
// stands in the work area, below the header, and leaves the page's top and
// its line panel free.
TEST(DemoStart, TheTraceWindowOpensInTheWorkAreaAndNoRefusalIsShown) {
  start_cell_in(copy_demo(false));
  ASSERT_TRUE(Win_Ongo->Visible);
  // The main window takes the whole screen of the demo's layout once the
  // window system has done it; the trace window follows.
  run_until([] { return std::abs(Win_Ongo->widget()->frameGeometry().bottom() - work_area().bottom()) <= 1; }, 3000);
  const QRect trace = Win_Ongo->widget()->frameGeometry();
  EXPECT_TRUE(work_area().contains(trace)) << trace.x() << "," << trace.y();
  // Within the pixel a window manager's frame may take or give.
  EXPECT_NEAR(trace.bottom(), work_area().bottom(), 1);
  EXPECT_NEAR(trace.left(), work_area().left(), 1);
  save_grab(front->widget(), "demo_start");
  // In Hebrew the pages begin at the right: so does the trace window.
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  run_for(50);
  EXPECT_NEAR(Win_Ongo->widget()->frameGeometry().right(), work_area().right(), 1);
  EXPECT_GE(Win_Ongo->widget()->frameGeometry().top(), header_bottom());
  save_grab(front->widget(), "demo_start_hebrew");
  set_language(0);
  run_for(50);
  EXPECT_NEAR(Win_Ongo->widget()->frameGeometry().left(), work_area().left(), 1);
  // The set-up's operator is logged on by the program: nobody chose a
  // screen, so no refusal is shown; the navigation chart stays his no-go.
  EXPECT_STREQ(operator_item.Name, "Operator");
  EXPECT_FALSE(front->pan_4t->Visible && front->msg1->Visible &&
               to_text(front->msg1->Caption) == std::string(AUTH_REFUSED_TOO_LOW));
  EXPECT_EQ(is_authorized_for_setup(0), 0);
  // A person who logs on below the set-up pages' level asked for none of
  // them: he hears no refusal.
  set_operator(get_item_by_name(GRP_OPERATORS, "Technician"));
  EXPECT_FALSE(front->pan_4t->Visible && to_text(front->msg1->Caption) == std::string(AUTH_REFUSED_TOO_LOW));
  EXPECT_EQ(is_authorized_for_setup(0), 0);
  // When he asks for one, the refusal stands whole in the message line.
  is_authorized_for_setup(1);
  EXPECT_TRUE(front->pan_4t->Visible);
  EXPECT_EQ(to_text(front->msg1->Caption), std::string(AUTH_REFUSED_TOO_LOW));
  run_for(50);
  expect_whole_in_message_line(true);
  save_grab(front->pan_hed->widget(), "demo_refusal");
  show_info_line(nullptr);
}

// The code entry, in front of the trace window with the cursor in the code
// field; a wrong code is asked again with the field empty.
TEST_F(DemoWindows, TheCodeEntryOpensInFrontAndEmptyAfterAWrongCode) {
  set_operator(nullptr);
  std::vector<std::string> fields;
  int shown = 0;
  std::function<void()> answer;
  answer = [&] {
    ++shown;
    expect_opened_in_front(dlog_number->widget(), dlog_number->Edit->widget(),
                           "code entry " + std::to_string(shown));
    fields.push_back(to_text(dlog_number->Edit->Text));
    if (shown == 1) {
      save_grab(dlog_number->widget(), "demo_code_entry");
      QTest::keyClicks(QApplication::focusWidget(), "9999");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      when_entry_shown(answer);
    } else {
      QTest::keyClicks(QApplication::focusWidget(), "2222");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
  };
  when_entry_shown(answer);
  log_on_user("Technician");
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(fields, (std::vector<std::string>{"", ""}));
  EXPECT_STREQ(operator_item.Name, "Technician");
  set_operator(get_item_by_name(GRP_OPERATORS, "Engineer"));
  show_info_line(nullptr);
}

// A chooser (the restore's, the set-up's) with an entry chosen already
// opens in front with its OK button, the keyboard in its list.
TEST_F(DemoWindows, TheChooserOpensInFrontWithItsOkButton) {
  const char* texts[] = {"every thing", "Users", "Layouts"};
  bool ok_shown = false;
  std::string shown;
  dialog_driving::when_shown(dialog_driving::list_form(), [&] {
    expect_opened_in_front(dlog_sel_any->widget(), nullptr, "chooser");
    ok_shown = dlog_sel_any->but_ok->widget()->isVisible();
    shown = to_text(dlog_sel_any->Selection->Text);
    save_grab(dlog_sel_any->widget(), "demo_chooser");
    dialog_driving::click(ok_shown ? static_cast<TControl*>(dlog_sel_any->but_ok) : dlog_sel_any->BitBtn2);
  });
  int32_t index = 0;
  EXPECT_EQ(select_from_list("Restore", "", texts, 3, &index), 1);
  EXPECT_TRUE(ok_shown);
  EXPECT_EQ(shown, "every thing");
  EXPECT_EQ(index, 0);
}

// Message boxes and questions open in the middle of the work area, in
// front of the trace window.
TEST_F(DemoWindows, MessageBoxesOpenInFrontInTheMiddleOfTheWorkArea) {
  struct Case {
    const char* name;
    std::function<void()> open;
    QMessageBox::StandardButton button;
  };
  const Case cases[] = {
      {"info", [] { info_box("Pallet finished"); }, QMessageBox::Ok},
      {"yes or no", [] { ask_yes_no("Save the changes of Robot_1 ?"); }, QMessageBox::No},
      {"ok or cancel", [] { ask_ok_cancel("Restore", "Restore every thing ?"); }, QMessageBox::Cancel},
  };
  for (const Case& c : cases) {
    QPoint centre;
    when_box_shown([&](QMessageBox* box) {
      expect_opened_in_front(box, box->focusWidget() ? box->focusWidget() : nullptr, c.name);
      centre = box->frameGeometry().center();
    }, c.button);
    c.open();
    EXPECT_LE((centre - work_area().center()).manhattanLength(), 4) << c.name;
  }
}

// The windows that the program opens beside the main window, as a person
// opens them: the progress window of a line's initialisation, the pattern
// editor, the robot test window (which shows the robot's own controller
// address), the dropped-box procedure, the alarm window, the "Current IO's"
// window, Copy Line, the teach window, the measurement editor and the
// Picture List.
TEST_F(DemoWindows, TheProgramsWindowsOpenInFrontBelowTheHeader) {
  using operator_screens_test::CellWindow;
  std::vector<CellWindow> cases = {
      {"Progress Information",
       [] {
         TForm* w = open_progress_window();
         w->Show();
         return w;
       },
       [] { open_progress_window()->Hide(); }},
      {"Edit Pallet",
       [] {
         open_layout_editor("Cartons_Plain");
         return static_cast<TForm*>(form_dpal);
       },
       [] { form_dpal->Hide(); }},
      {"robot test window",
       [] {
         QTest::mouseClick(front->icon_robot_connect->widget(), Qt::LeftButton);
         return static_cast<TForm*>(frm_test_moto);
       },
       [] { frm_test_moto->Hide(); }},
  };
  for (const CellWindow& w : operator_screens_test::cell_windows()) cases.push_back(w);
  // At the demo's size, and on the smaller screen of a cell PC, where a
  // window designed larger than the work area (the measurement editor) is
  // made to fit it.
  const QRect demo_size = front->widget()->geometry();
  for (const QSize size : {demo_size.size(), QSize(1024, 768)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    front->SetBounds(demo_size.x(), demo_size.y(), size.width(), size.height());
    run_for(100);
    for (const CellWindow& c : cases) {
      TForm* w = c.open();
      ASSERT_NE(w, nullptr) << c.name;
      run_for(50);
      expect_opened_in_front(w->widget(), nullptr, c.name);
      save_grab(w->widget(), (std::string("demo_window_") + c.name + "_" + std::to_string(size.width())).c_str());
      c.close();
    }
  }
  front->SetBounds(demo_size.x(), demo_size.y(), demo_size.width(), demo_size.height());
  run_for(100);
  show_robot_test_form(true);
  EXPECT_EQ(to_text(frm_test_moto->Robot_Server_IP->Text), std::string(item_field_value(&robot_items[0], ROBOT_FIELD_ETHERNET_IP)));
  EXPECT_EQ(to_text(frm_test_moto->Robot_Server_IP->Text), std::string("127.0.0.1"));
  show_robot_test_form(false);
}

// A double click into a field that leaves it as it was changes nothing: the
// save button stays green and leaving the object asks nothing. The next
// object opens at its first field with the headings shown.
TEST_F(DemoWindows, AnUnchangedFieldAsksNothingAndTheNextObjectOpensAtItsTop) {
  open_group_from_chart(GRP_ETHERNET);
  select_tree_item("Plant_Server");
  TAdvStringGrid* grid = object_details_grid();
  const int row = details_row(grid, "Ethernet_Port:");
  ASSERT_GT(row, 0);
  QWidget* editor = open_cell_editor(grid, row, DETAILS_VALUE_COLUMN);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Return);
  run_for(30);
  EXPECT_EQ(object_edits_unsaved, 0);
  EXPECT_EQ(save_colour(), 0x008000);

  auto* table = static_cast<QTableWidget*>(grid->widget());
  table->scrollToBottom();
  run_for(30);
  int boxes = 0;
  dialog_driving::add_answer(
      []() -> QWidget* { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
      [&boxes] {
        ++boxes;
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
      });
  select_tree_item("Robot_1_Link");
  run_for(300);
  EXPECT_EQ(boxes, 0);
  dialog_driving::answers().clear();
  EXPECT_STREQ(current_object_item()->Name, "Robot_1_Link");
  EXPECT_EQ(table->verticalScrollBar()->value(), 0);
  EXPECT_FALSE(table->visualItemRect(table->item(0, 0)).isEmpty());
  EXPECT_GE(table->visualItemRect(table->item(0, 0)).top(), 0);
}

// "Save Report" of the History tab tells where it saved, whole on one line.
TEST_F(DemoWindows, SaveReportSaysWhereItSaved) {
  std::string caption;
  dialog_driving::when_shown(dialog_driving::text_form(), [&caption] {
    expect_opened_in_front(dlog_number->widget(), dlog_number->Edit->widget(), "report name");
    caption = to_text(dlog_number->Caption);
    dialog_driving::type_into(dlog_number->Edit, "Shift_A");
    dialog_driving::click(dlog_number->but_ok);
  });
  history_tab_event("pf_Save", 0x80, nullptr);
  EXPECT_EQ(caption, "Name");
  ASSERT_TRUE(front->pan_4t->Visible);
  const std::string shown = to_text(front->msg1->Caption);
  EXPECT_EQ(shown.rfind("Report saved in ", 0), 0u) << shown;
  const std::string folder = shown.substr(std::string("Report saved in ").size());
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  EXPECT_EQ(std::filesystem::path(folder).filename(), "Shift_A");
  // Whole: this long folder of the test's stands on two lines.
  run_for(50);
  expect_whole_in_message_line(false);
  save_grab(front->pan_hed->widget(), "demo_report_saved");
  show_info_line(nullptr);
}

}  // namespace

namespace {

QRect on_screen(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// What a window the program opened by itself covers of the front page's
// line panels (their page control with its tabs) and of the main tab row.
std::vector<std::string> covered_by(QWidget* window) {
  std::vector<std::string> covered;
  const QRect frame = window->frameGeometry();
  QTabBar* row = static_cast<QTabWidget*>(front->Atabs->widget())->tabBar();
  if (frame.intersects(on_screen(row))) covered.push_back("the main tab row");
  for (int i = 0; i < front_screen_count; i++)
    if (TPageControl* lines = front_screens[i].process_tabs; lines && lines->widget()->isVisible())
      if (frame.intersects(on_screen(lines->widget()))) covered.push_back("the line panels");
  return covered;
}

}  // namespace

// The trace window the demo opens at start and the progress window of a
// line's initialisation leave the Cell page's line panels, with their
// buttons and tabs, and the main tab row in sight, at both sizes in both
// languages.
TEST(DemoStart, TheWindowsOpenedByThemselvesLeaveTheLinePanelsAndTabsInSight) {
  start_cell_in(copy_demo(false));
  ASSERT_TRUE(Win_Ongo->Visible);
  ASSERT_GE(front_screen_count, 1);
  front->Atabs->ActivePageIndex = front_screens[0].page;
  // The line panel's meters name what they count from the start.
  sLine_Column* line = line_column(0);
  ASSERT_NE(line, nullptr);
  for (int r = 0; r < line->meter_count; r++) EXPECT_NE(to_text(line->meters[r]->UnitLabel), std::string()) << r;
  Tdlog_info* progress = open_progress_window();
  progress->Show();
  for (const char* language : {"English", "Hebrew"}) {
    while (std::string(Plint_Lang.Name) != language) next_language();
    for (const QSize size : {QSize(1400, 1000), QSize(1024, 768)}) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
      front->SetBounds(0, 0, size.width(), size.height());
      run_for(100);
      place_in_work_area_corner(progress);
      run_for(50);
      EXPECT_EQ(covered_by(Win_Ongo->widget()), std::vector<std::string>{});
      EXPECT_EQ(covered_by(progress->widget()), std::vector<std::string>{});
      EXPECT_TRUE(work_area().contains(Win_Ongo->widget()->frameGeometry()));
      EXPECT_GE(Win_Ongo->widget()->width(), 300);
      if (size.width() == 1024) save_grab(front->widget(), ("self_opened_" + std::string(language)).c_str());
    }
  }
  progress->Hide();
  set_language(0);
}
