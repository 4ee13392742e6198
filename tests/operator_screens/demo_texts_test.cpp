// The demo's texts: every caption the demo shows an engineer, in English and
// in Hebrew, comes from the language files; none is still its raw tag.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QGroupBox>
#include <QHeaderView>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

#include "app/pallet_design/adjust_layers_window.h"
#include "app/pallet_design/edit_pallet_window.h"
#include "app/pallet_design/history_tab.h"
#include "app/pallet_design/pattern_copy.h"
#include "app/pallet_design/products.h"
#include "app/palletising/drop_procedure.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_init.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_work.h"
#include "app/plant_io/io_display.h"
#include "app/plant_io/telegram_test_window.h"
#include "app/robot/robot_test_window.h"
#include "app/robot/teach_window.h"
#include "app/shell/alarms.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/dialogs.h"
#include "app/store/backups_screen.h"
#include "app/store/dev_tree.h"
#include "app/store/users.h"
#include "app/palletising/show_map_tab.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/message_line.h"
#include "app/store/operator_change.h"
#include "app/store/item_lookup.h"
#include "app/store/line_copy.h"
#include "app/store/object_details.h"
#include "app/store/nav_chart.h"
#include "app/store/object_tab.h"
#include "app/store/store_browser.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "app/shell/trace.h"
#include "shared/lang_text.h"
#include "app/vision/editor/measurement_editor.h"
#include "app/vision/picture_lists.h"
#include "shared/variables.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/operator_screens/demo_screens.h"
#include "tests/operator_screens/demo_texts_support.h"
#include "tests/vcl/dialog_driving.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;
using namespace demo_texts_test;
using operator_screens_test::bring_page_of;
using operator_screens_test::press_item_button;
using operator_screens_test::press_line_function;




// The demo started with the developer logged on, the window at 1400 x 1000.
void start_developer_demo() {
  start_demo_cell();
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  front->SetBounds(0, 0, 1400, 1000);
  run_for(100);
}





// Walks every page of the main window and every page of the page controls
// on them.
std::set<std::string> demo_captions() {
  std::set<std::string> captions;
  for (int i = 0; i < front->Atabs->PageCount(); i++) {
    front->Atabs->ActivePageIndex = i;
    run_for(30);
    captions_in(front->widget(), &captions);
    for (QTabWidget* inner : front->Atabs->widget()->findChildren<QTabWidget*>()) {
      if (!inner->isVisible()) continue;
      for (int k = 0; k < inner->count(); k++) {
        inner->setCurrentIndex(k);
        run_for(20);
        captions_in(front->widget(), &captions);
      }
    }
  }
  return captions;
}

// The captions that are tags of the language table without a text in the
// language's file: the program collected them as they stand.
std::vector<std::string> raw_tags(const std::set<std::string>& captions,
                                  const std::set<std::string>& translated) {
  std::set<std::string> tags;
  for (int i = 0; i < lang_heads_used; i++) tags.insert(htextp[i].tag);
  std::vector<std::string> raw;
  for (const std::string& c : captions)
    if (tags.count(c) && !translated.count(c)) raw.push_back(c);
  return raw;
}

TEST(DemoTexts, EveryCaptionTheDemoShowsHasItsTextInEnglishAndHebrew) {
  const fs::path root = start_demo_cell();
  // The developer sees every page there is.
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  open_group_from_chart(GRP_ROBOTS);
  run_for(50);
  for (const char* language : {"English", "Hebrew"}) {
    SCOPED_TRACE(language);
    while (std::string(Plint_Lang.Name) != language) next_language();
    const std::set<std::string> captions = demo_captions();
    EXPECT_GT(captions.size(), 20u);
    EXPECT_EQ(raw_tags(captions, file_tags(root, language)), std::vector<std::string>{});
    save_grab(front->widget(), (std::string("demo_texts_") + language).c_str());
  }
}

// What a person must never read on a page: a tag of the language table that
// the language's file gives as its own text (the file was made by collecting
// and nobody wrote the text), the name of a control, or a text of the other
// language (Hebrew letters under the English flag; under the Hebrew flag an
// English text where the Hebrew file has a text of its own).
TEST(DemoTexts, NoCaptionIsATagAControlNameOrTheOtherLanguage) {
  const fs::path root = start_demo_cell();
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  open_group_from_chart(GRP_ROBOTS);
  run_for(50);
  const auto english = file_texts(root, "English");
  const auto hebrew = file_texts(root, "Hebrew");
  std::set<std::string> names;
  for (QWidget* w : front->widget()->findChildren<QWidget*>())
    if (!w->objectName().isEmpty()) names.insert(w->objectName().toStdString());
  names.insert(front->widget()->objectName().toStdString());
  const std::set<std::string> titles = line_titles();
  for (const char* language : {"English", "Hebrew", "English"}) {
    SCOPED_TRACE(language);
    while (std::string(Plint_Lang.Name) != language) next_language();
    EXPECT_EQ(wrong_captions(demo_captions(), english, hebrew, names, titles), std::vector<std::string>{});
  }
}



std::set<std::string> on_every_page(std::vector<std::string> (*check)(QWidget*));

// The developer's demo in each language at each of the two screen sizes of
// a cell PC, the window resized from one to the other; look runs at each.
// The languages are taken in the order given.
void in_both_languages_at_both_sizes(const std::function<void()>& look,
                                     std::initializer_list<const char*> languages = {"English", "Hebrew"}) {
  start_demo_cell();
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  run_for(50);
  for (const char* language : languages) {
    while (std::string(Plint_Lang.Name) != language) next_language();
    for (const QSize size : {QSize(1400, 1000), QSize(1024, 768)}) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()) + " x " +
                   std::to_string(size.height()));
      front->SetBounds(0, 0, size.width(), size.height());
      run_for(100);
      look();
    }
  }
}

TEST(DemoTexts, EveryTextShowsWholeAtBothScreenSizes) {
  in_both_languages_at_both_sizes([] {
    flash_message("You are Not Authorized to select this Option");
    EXPECT_EQ(on_every_page(cut_texts), std::set<std::string>{});
  });
}

// The navigation chart's boxes, drawn: a text too long for its box reaches
// the columns just inside the border (or is cut there); a whole text leaves
// them the box's own colour.
std::vector<std::string> cut_chart_texts(TdxOrgChart* chart) {
  std::vector<std::string> cut;
  const QImage drawn = chart->widget()->grab().toImage();
  for (TdxOcNode* n : chart->all_nodes()) {
    const TRect r = chart->node_rect(n);
    if (r.Right - r.Left < 10 || r.Bottom - r.Top < 10) continue;
    const QColor box = drawn.pixelColor(r.Left + 2, r.Bottom - 4);
    for (int x : {r.Left + 2, r.Right - 3})
      for (int y = r.Top + 3; y < r.Bottom - 3; y++)
        if (drawn.valid(x, y) && drawn.pixelColor(x, y) != box) {
          cut.push_back(to_text(n->Text));
          x = r.Right;
          break;
        }
  }
  std::sort(cut.begin(), cut.end());
  cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
  return cut;
}

TEST(DemoTexts, TheNavigationChartShowsEveryBoxsTextWhole) {
  in_both_languages_at_both_sizes([] {
    TdxOrgChart* chart = nav_chart();
    ASSERT_NE(chart, nullptr);
    for (int i = 0; i < front->Atabs->PageCount(); i++)
      if (front->Atabs->Pages(i)->widget()->isAncestorOf(chart->widget())) front->Atabs->ActivePageIndex = i;
    run_for(50);
    ASSERT_TRUE(chart->widget()->isVisible());
    EXPECT_GT(chart->all_nodes().size(), 20u);
    EXPECT_EQ(cut_chart_texts(chart), std::vector<std::string>{});
  });
}

// The communication map lays its controls out and colours them itself once
// it is first shown: a language change and a new window size, which place
// every screen again, leave it so, with the robot's name above the state
// label that covers the lower half of the name's place.
TEST(DemoTexts, TheCommunicationMapKeepsItsLookAfterALanguageChangeAndAResize) {
  start_demo_cell();
  sScreen* map = nullptr;
  for (sScreen* s : screens)
    if (s && std::string(s->name) == "Show_Map") map = s;
  ASSERT_NE(map, nullptr);
  // The window placed again after the tab was built, as a window manager
  // does when it maximises the window at start.
  front->SetBounds(0, 0, 1300, 900);
  run_for(100);
  front->Atabs->ActivePageIndex = map->tab_sheet->PageIndex();
  // The map's task fills the tab at its first run and draws the flow
  // charts at its next.
  refresh_show_map();
  for (const char* language : {"English", "Hebrew", "English"}) {
    while (std::string(Plint_Lang.Name) != language) next_language();
    for (const QSize size : {QSize(1024, 768), QSize(1400, 1000)}) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
      refresh_show_map();
      run_for(50);
      std::set<std::string> shown;
      captions_in(map->tab_sheet->widget(), &shown);
      EXPECT_EQ(shown.count("VVVVVVV"), 0u);
      TControl* name = show_map_control(MAP_ROW_ROBOT_NAMES, 0);
      TControl* state = show_map_control(MAP_ROW_COMMS, 0);
      ASSERT_TRUE(name && state);
      ASSERT_TRUE(name->widget()->isVisible());
      // The part of the name's place that the state label leaves seen holds
      // the name's letters: ink other than the label's own colour.
      const int seen = state->widget()->geometry().top() - name->widget()->geometry().top();
      ASSERT_GT(seen, 4);
      const QImage drawn = name->widget()->grab(QRect(0, 0, name->widget()->width(), seen)).toImage();
      const QColor ground = drawn.pixelColor(1, 1);
      int ink = 0;
      for (int y = 0; y < drawn.height(); y++)
        for (int x = 0; x < drawn.width(); x++) ink += drawn.pixelColor(x, y) != ground;
      EXPECT_GT(ink, 30) << "the robot's name is seen";
      // Each of the flow chart's segment boxes stands over the column of
      // its own segment, in either reading direction.
      auto* chart = dynamic_cast<TdxFlowChart*>(show_map_control(MAP_ROW_CHARTS, 0));
      ASSERT_NE(chart, nullptr);
      int over_their_column = 0;
      for (TdxFcObject* box : chart->Objects)
        for (int line = 0; line < 2; line++) {
          TControl* segment = show_map_control(MAP_ROW_SEGMENTS, line);
          ASSERT_NE(segment, nullptr);
          const std::string text = to_text(box->Text);
          if (text != to_text(segment->Caption.get())) continue;
          const QWidget* page = map->tab_sheet->widget();
          const int centre = chart->widget()->mapTo(page, QPoint(box->Left + box->Width / 2, 0)).x();
          const QRect column(segment->widget()->mapTo(page, QPoint(0, 0)), segment->widget()->size());
          EXPECT_TRUE(centre >= column.left() && centre <= column.right())
              << text << " at " << centre << ", its column " << column.left() << " to "
              << column.right();
          over_their_column++;
        }
      EXPECT_EQ(over_their_column, 2) << "both segments' boxes";
      front->SetBounds(0, 0, size.width(), size.height());
      run_for(100);
    }
  }
}

// Number labels whose number box reaches past the label: the number is
// right-aligned in the box and was drawn outside, where nobody sees it.
std::vector<std::string> numbers_outside(QWidget* top) {
  std::vector<std::string> found;
  for (sScreen* screen : screens) {
    if (!screen || !screen->panels) continue;
    for (int k = 0; k < screen->panel_count; k++) {
      const sScreen_Panel& panel = screen->panels[k];
      for (int q = 0; panel.definition && q < panel.definition->row_count && q < PANEL_MAX_ROWS; q++)
        for (int i = 0; panel.row_controls[q] && i < panel.definition->rows[q].count; i++) {
          auto* n = dynamic_cast<TNumLab*>(panel.row_controls[q][i]);
          if (!n || !n->widget()->isVisibleTo(top) || !top->isVisible() || n->widget()->width() <= 0) continue;
          if (n->LeftSpace + n->LabelWidth > n->widget()->width())
            found.push_back(std::string(screen->name) + " panel " + std::to_string(k) + " " +
                            panel.definition->rows[q].name + " " + std::to_string(i) + ": box ends at " +
                            std::to_string(n->LeftSpace + n->LabelWidth) + " of " +
                            std::to_string(n->widget()->width()));
        }
    }
  }
  return found;
}

// Every page of the main window and every page of the page controls on it,
// each looked at by the given check.
std::set<std::string> on_every_page(std::vector<std::string> (*check)(QWidget*)) {
  std::set<std::string> found;
  auto look = [&] {
    for (const std::string& f : check(front->widget())) found.insert(f);
  };
  for (int i = 0; i < front->Atabs->PageCount(); i++) {
    if (!front->Atabs->Pages(i)->TabVisible) continue;
    front->Atabs->ActivePageIndex = i;
    run_for(30);
    look();
    for (QTabWidget* inner : front->Atabs->widget()->findChildren<QTabWidget*>()) {
      if (!inner->isVisible()) continue;
      for (int k = 0; k < inner->count(); k++) {
        inner->setCurrentIndex(k);
        run_for(20);
        look();
      }
    }
  }
  return found;
}

// No control of a page covers another, at either screen size and after the
// window was resized from one to the other and back.
TEST(DemoTexts, NoTwoControlsOfAPageOverlap) {
  start_demo_cell();
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  run_for(50);
  for (const QSize size : {QSize(1400, 1000), QSize(1024, 768), QSize(1400, 1000)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    front->SetBounds(0, 0, size.width(), size.height());
    run_for(100);
    EXPECT_EQ(on_every_page(overlaps), std::set<std::string>{});
  }
}

// The line panel's numbers while the window is made smaller and larger
// again with the line's tab in front: the number's box follows the label.
TEST(DemoTexts, TheLinePanelsNumbersStayInsideTheirLabelsAfterAResize) {
  start_demo_cell();
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  front->SetBounds(0, 0, 1400, 1000);
  run_for(100);
  sScreen* cell = nullptr;
  for (sScreen* s : screens)
    if (s && std::string(s->name) == "Cell") cell = s;
  ASSERT_NE(cell, nullptr);
  ASSERT_GT(cell->panel_count, 3);
  QWidget* line_panel = cell->panels[3].panel->widget();
  front->Atabs->ActivePageIndex = cell->tab_sheet->PageIndex();
  for (QTabWidget* inner : front->Atabs->widget()->findChildren<QTabWidget*>())
    for (int k = 0; k < inner->count(); k++)
      if (inner->widget(k)->isAncestorOf(line_panel)) inner->setCurrentIndex(k);
  run_for(100);
  ASSERT_TRUE(line_panel->isVisible());
  for (const QSize size : {QSize(1024, 768), QSize(1400, 1000)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    const int before = line_panel->width();
    front->SetBounds(0, 0, size.width(), size.height());
    run_until([&] { return line_panel->width() != before; }, 2000);
    run_for(50);
    EXPECT_NE(line_panel->width(), before);
    EXPECT_EQ(numbers_outside(front->widget()), std::vector<std::string>{});
  }
}

// ------------------------------------------------------- the separate windows









// Closes a grid's cell editor without taking what it holds.
void drop_cell_editor(TAdvStringGrid* grid, QWidget* editor) {
  QAbstractItemDelegate* delegate = static_cast<QTableWidget*>(grid->widget())->itemDelegate();
  QMetaObject::invokeMethod(delegate, "closeEditor", Q_ARG(QWidget*, editor),
                            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
  run_for(20);
}

// A message box that the next step of a walk opens: its title, its text and
// its buttons are looked at as a window's are, and kept among the texts the
// program writes itself, then it is answered with button.
void look_at_next_box(WindowSeen* seen, QMessageBox::StandardButton button) {
  operator_screens_test::when_box_shown(
      [seen](QMessageBox* box) {
        std::set<std::string> texts;
        captions_in(box, &texts);
        texts.insert(box->windowTitle().trimmed().toStdString());
        seen->captions.insert(texts.begin(), texts.end());
        seen->fixed.insert(texts.begin(), texts.end());
        for (const std::string& c : cut_texts(box)) seen->cut.insert("message box: " + c);
      },
      button);
}

// A window looked at, and its picture kept for a person to look at, by its
// name and the language.
void look_at_and_keep(TForm* form, WindowSeen* seen) {
  look_at(form, seen);
  save_grab(form->widget(), (form->Name.utf8() + "_" + Plint_Lang.Name + "_" +
                             std::to_string(front->Width.get())).c_str());
}

// The windows the cell's own work opens beside the main window
// (cell_windows), each looked at as on_every_window looks, with the questions
// of Copy Line's and the object tab's delete; then the message line after
// "Save Report".
void on_the_cells_windows(WindowSeen* seen) {
  for (const operator_screens_test::CellWindow& w : operator_screens_test::cell_windows()) {
    SCOPED_TRACE(w.name);
    TForm* form = w.open();
    EXPECT_TRUE(form && form->Visible) << w.name;
    if (!(form && form->Visible)) continue;
    look_at_and_keep(form, seen);
    if (form == form_tmik) {
      // The headings of the location's rows.
      for (int r = 1; r < form_tmik->gridloc->RowCount; r++)
        if (const std::string h = to_text(form_tmik->gridloc->Cells[0][r]); !h.empty()) seen->captions.insert(h);
    }
    if (form == Form_Copy_Pall_Line) {
      // The delete asks first; Cancel keeps the line.
      Form_Copy_Pall_Line->Combo_Src_Line->ItemIndex = 0;
      look_at_next_box(seen, QMessageBox::Cancel);
      QTest::mouseClick(Form_Copy_Pall_Line->Button2->widget(), Qt::LeftButton);
      run_for(30);
      EXPECT_FALSE(dialog_driving::answers_pending()) << "the delete's question";
      dialog_driving::answers().clear();
    }
    w.close();
    if (form == form_tmik) {
      // The delete of the location's object asks first; No keeps it.
      look_at_next_box(seen, QMessageBox::No);
      QTest::mouseClick(object_tab_button("mt_Obj_Del")->widget(), Qt::LeftButton);
      run_for(30);
      EXPECT_FALSE(dialog_driving::answers_pending()) << "the delete's question";
      dialog_driving::answers().clear();
      EXPECT_NE(get_item_by_name(GRP_LOCATIONS, "Home"), nullptr);
    }
  }

  // "Save Report" of the History tab names the folder it saved in.
  static int reports = 0;
  const std::string name = "Walk_" + std::to_string(++reports) + "_" + std::to_string(getpid());
  dialog_driving::answer_text(name.c_str());
  history_tab_event("pf_Save", 0x80, nullptr);
  run_for(30);
  std::string said = to_text(front->msg1->Caption);
  const size_t folder = said.rfind(" /");
  if (folder != std::string::npos) said.erase(folder);
  EXPECT_NE(said, to_text(front->msg1->Caption)) << "the folder";
  seen->captions.insert(said);
  seen->fixed.insert(said);
  show_info_line(nullptr);
}

// Opens, one after the other, the windows a user opens from the pages and
// the header, as their buttons open them, and looks at each while it is
// open: the pattern editor (with each of its drop-down cells open), the
// robot test window (the robot icon), the ongoing-details window (the
// header's "Ongo"), the telegram test window (the development menu), the
// progress window (a line's start), the log-on dialog and the restore
// chooser of the backups page.
WindowSeen on_every_window() {
  WindowSeen seen;
  open_layout_editor("Cartons_Plain");
  if (form_dpal && form_dpal->Visible) {
    look_at(form_dpal, &seen);
    // The layout generator's panel, which "Suggest Layout" shows.
    form_dpal->Butt_SuggestClick(nullptr);
    EXPECT_TRUE(form_dpal->pan_make->Visible);
    look_at(form_dpal, &seen);
    form_dpal->Butt_SuggestClick(nullptr);
    TAdvStringGrid* grid = form_dpal->log_grid;
    for (const std::string& c : cut_cells(grid, 10, grid->ColCount)) seen.cut.insert("Edit Pallet: " + c);
    for (int c = 1; c < grid->ColCount; c++) {
      if (edit_pal_cell_editor(c, 1, 0) != EDIT_PAL_DROP_DOWN) continue;
      QWidget* editor = open_cell_editor(grid, 1, c);
      EXPECT_NE(qobject_cast<QComboBox*>(editor), nullptr) << "column " << c;
      look_at(form_dpal, &seen);
      if (editor) drop_cell_editor(grid, editor);
    }
    form_dpal->Hide();
  }
  front->icon_robot_connectClick(nullptr);
  EXPECT_TRUE(frm_test_moto && frm_test_moto->Visible);
  if (frm_test_moto) {
    look_at(frm_test_moto, &seen);
    show_robot_test_form(false);
  }
  const bool ongo_shown = Win_Ongo && Win_Ongo->Visible;
  if (!ongo_shown) front->ToolButton3Click(nullptr);
  EXPECT_TRUE(Win_Ongo && Win_Ongo->Visible);
  if (Win_Ongo) {
    // The trace lines are what the program did, not captions.
    WindowSeen ongo;
    look_at(Win_Ongo, &ongo);
    for (int r = 0; r < Win_Ongo->List->RowCount; r++)
      for (int c = 0; c < Win_Ongo->List->ColCount; c++) ongo.captions.erase(
            QString::fromStdString(to_text(Win_Ongo->List->Cells[c][r])).trimmed().toStdString());
    // The times of the trace lines, and the headings of the inputs.
    for (const std::string& c : cut_cells(Win_Ongo->List, 10, 1)) ongo.cut.insert("Win_Ongo: " + c);
    for (const std::string& c : cut_cells(Win_Ongo->IO_Table, 1, Win_Ongo->IO_Table->ColCount))
      ongo.cut.insert("Win_Ongo: " + c);
    seen.captions.insert(ongo.captions.begin(), ongo.captions.end());
    seen.names.insert(ongo.names.begin(), ongo.names.end());
    seen.cut.insert(ongo.cut.begin(), ongo.cut.end());
  }
  if (!ongo_shown) front->ToolButton3Click(nullptr);
  // The telegram test window, which the development menu's
  // "Open_Debug_Screen" opens.
  open_test_telegram_window();
  EXPECT_TRUE(WinForm_Test_Telegram && WinForm_Test_Telegram->Visible);
  if (WinForm_Test_Telegram) {
    look_at(WinForm_Test_Telegram, &seen);
    save_grab(WinForm_Test_Telegram->widget(), (std::string("telegram_test_") + Plint_Lang.Name).c_str());
    WinForm_Test_Telegram->Hide();
  }
  Tdlog_info* progress = open_progress_window();
  progress->Show();
  look_at(progress, &seen);
  progress->Hide();
  bool asked = false;
  when_modal_shown([] { return static_cast<TForm*>(dlog_number); }, [&] {
    asked = true;
    look_at(dlog_number, &seen);
  });
  log_on_user("Technician");
  EXPECT_TRUE(asked) << "the log-on dialog";
  // The backups page, which the development menu's "Backups" opens.
  open_backups_tab();
  run_for(50);
  QWidget* backups = front->Atabs->Pages(front->Atabs->ActivePageIndex)->widget();
  EXPECT_TRUE(backups->isAncestorOf(backups_grid()->widget()));
  captions_in(backups, &seen.captions);
  component_names(front, &seen.names);
  for (const std::string& c : cut_texts(backups)) seen.cut.insert("Backups: " + c);
  asked = false;
  when_modal_shown([] { return static_cast<TForm*>(dlog_sel_any); }, [&] {
    asked = true;
    look_at(dlog_sel_any, &seen);
  });
  restore_backup();
  EXPECT_TRUE(asked) << "the restore chooser";
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  on_the_cells_windows(&seen);
  return seen;
}

// The program's own texts that read as they stand in every language: fixed
// English texts with no tag in the language table, each with why.
const std::map<std::string, std::string> fixed_english = {
    {"Info to user", "the title of every yes-or-no question, fixed"},
    {"Delete ", "the object tab's question before a delete, fixed, with the object's name"},
    {"Delete Palletising Line ?", "Copy Line's question before a delete, fixed, with the line's items"},
    {"B Var", "the robot's variable kinds in the robot test window, the controller's own names"},
    {"I Var", ""}, {"D Var", ""}, {"R Var", ""}, {"P Var", ""}, {"Base Var", ""}, {"Station Var", ""},
    {"Gen Input", ""}, {"Gen Output", ""}, {"Network Input", ""}, {"Network Output", ""},
    {"(1) ", "the pattern editor's cycle choices, stored in the pattern's rows as written"},
    {"(2) ", ""}, {"(3) ", ""},
    {"0 Deg", "the pattern editor's turns, stored in the pattern's rows and read as numbers"},
    {"90 Deg", ""}, {"180 Deg", ""}, {"270 Deg", ""},
    {"PAL--", "the pattern editor's corners of the pallet, stored in the pattern's rows"},
};

// Whether the text is the name of an item of some store group: the cell's
// own data, shown as written.
bool names_an_item(const std::string& text) {
  for (int g = 0; g < NUM_STORE_GROUPS; g++)
    if (store_group(g) && get_item_by_name(g, text.c_str())) return true;
  return false;
}

// Under the Hebrew flag: the program's own texts that are still English (in
// Latin letters, none Hebrew), unless fixed or data. A numbered choice counts
// by its name.
std::vector<std::string> left_in_english(const std::set<std::string>& texts) {
  std::vector<std::string> left;
  if (std::string(Plint_Lang.Name) != "Hebrew") return left;
  for (const std::string& t : texts) {
    const QString q = QString::fromStdString(t);
    if (has_hebrew(t) || !q.contains(QRegularExpression("[A-Za-z]{2}")) || names_an_item(t)) continue;
    bool allowed = false;
    for (const auto& [start, why] : fixed_english) allowed |= t.rfind(start, 0) == 0;
    const int comma = q.indexOf(", ");
    bool numbered = false;
    if (comma > 0) q.left(comma).toInt(&numbered);
    if (!allowed && !numbered) left.push_back(t);
  }
  return left;
}

// The separate windows as the page walk sees the pages: in English, in
// Hebrew and back, no caption is a tag, a control's name or a text of the
// other language, and every text, grid heading and list entry is whole, at
// both screen sizes.
TEST(DemoTexts, TheWindowsAUserOpensShowTheirTextsInTheLanguageAndWhole) {
  const auto english = demo_file_texts("English");
  const auto hebrew = demo_file_texts("Hebrew");
  in_both_languages_at_both_sizes(
      [&] {
        const WindowSeen seen = on_every_window();
        EXPECT_GT(seen.captions.size(), 40u);
        // The dropped-box procedure shows its line's title.
        EXPECT_EQ(wrong_captions(seen.captions, english, hebrew, seen.names, line_titles()),
                  std::vector<std::string>{});
        EXPECT_EQ(left_in_english(seen.fixed), std::vector<std::string>{});
        EXPECT_EQ(seen.cut, std::set<std::string>{});
      },
      {"English", "Hebrew", "English"});
}

// The windows that stay open while the language changes (the flag is in the
// header, beside them) follow it at once: captions, grid headings and the
// columns' room for them, the generator's captions.
TEST(DemoTexts, TheOpenWindowsFollowALanguageSwitch) {
  const auto english = demo_file_texts("English");
  const auto hebrew = demo_file_texts("Hebrew");
  start_developer_demo();
  open_layout_editor("Cartons_Plain");
  ASSERT_TRUE(form_dpal && form_dpal->Visible);
  form_dpal->Butt_SuggestClick(nullptr);
  front->icon_robot_connectClick(nullptr);
  if (!Win_Ongo->Visible) front->ToolButton3Click(nullptr);
  open_backups_tab();
  run_for(50);
  for (const char* language : {"Hebrew", "English"}) {
    SCOPED_TRACE(language);
    while (std::string(Plint_Lang.Name) != language) next_language();
    WindowSeen seen;
    for (TForm* window : std::initializer_list<TForm*>{form_dpal, frm_test_moto, Win_Ongo}) {
      ASSERT_TRUE(window->Visible) << window->Name.utf8();
      look_at(window, &seen);
    }
    for (const std::string& c : cut_cells(form_dpal->log_grid, 1, form_dpal->log_grid->ColCount))
      seen.cut.insert("Edit Pallet: " + c);
    captions_in(front->Atabs->Pages(front->Atabs->ActivePageIndex)->widget(), &seen.captions);
    std::set<std::string> options;
    for (int r = 1; r <= 6; r++) options.insert(to_text(form_dpal->mops_grid->Cells[0][r]));
    EXPECT_EQ(wrong_captions(options, english, hebrew, {}, {}), std::vector<std::string>{});
    EXPECT_EQ(wrong_captions(seen.captions, english, hebrew, seen.names, {}), std::vector<std::string>{});
    EXPECT_EQ(seen.cut, std::set<std::string>{});
  }
  form_dpal->Hide();
  show_robot_test_form(false);
}

// The cell's windows opened together stay open while the language changes
// (the flag is in the header, beside them) and follow it at once.
TEST(DemoTexts, TheCellsWindowsFollowALanguageSwitch) {
  const auto english = demo_file_texts("English");
  const auto hebrew = demo_file_texts("Hebrew");
  start_developer_demo();
  const std::vector<operator_screens_test::CellWindow> windows = operator_screens_test::cell_windows();
  std::vector<TForm*> open;
  for (const operator_screens_test::CellWindow& w : windows) {
    TForm* form = w.open();
    ASSERT_TRUE(form && form->Visible) << w.name;
    open.push_back(form);
  }
  for (const char* language : {"Hebrew", "English"}) {
    SCOPED_TRACE(language);
    while (std::string(Plint_Lang.Name) != language) next_language();
    WindowSeen seen;
    for (TForm* form : open) {
      ASSERT_TRUE(form->Visible) << form->Name.utf8();
      look_at(form, &seen);
    }
    EXPECT_EQ(wrong_captions(seen.captions, english, hebrew, seen.names, line_titles()), std::vector<std::string>{});
    EXPECT_EQ(left_in_english(seen.fixed), std::vector<std::string>{});
    EXPECT_EQ(seen.cut, std::set<std::string>{});
  }
  for (const operator_screens_test::CellWindow& w : windows) w.close();
}

// The message line's fixed texts read in the language of the moment, and
// again after a switch while the line shows them; a message the table does
// not know (one with numbers in it) is shown as given and not collected.
TEST(DemoTexts, TheMessageLineShowsItsTextsInTheLanguage) {
  const fs::path root = start_demo_cell();
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  run_for(50);
  const auto english = file_texts(root, "English");
  const auto hebrew = file_texts(root, "Hebrew");
  struct Case {
    const char* tag;
    std::function<void()> show;
  } cases[] = {
      {"Opening Communication with Robot", [] { show_info_line("Opening Communication with Robot"); }},
      {"No Communication With Robot", [] { flash_message("No Communication With Robot"); }},
      {"Succesful_Completion", [] { flash_table_message("PALL_MSGS", "Succesful_Completion", 0x8000, 0xff00); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(english.count(c.tag) && hebrew.count(c.tag));
    while (std::string(Plint_Lang.Name) != "Hebrew") next_language();
    c.show();
    EXPECT_EQ(front->msg1->Caption.get().utf8(), hebrew.at(c.tag));
    EXPECT_TRUE(has_hebrew(front->msg1->Caption.get().utf8()));
    save_grab(front->widget(), (std::string("message_line_Hebrew_") + std::to_string(&c - cases)).c_str());
    next_language();
    ASSERT_EQ(std::string(Plint_Lang.Name), "English");
    EXPECT_EQ(front->msg1->Caption.get().utf8(), english.at(c.tag));
  }
  flash_message("Line 3 stopped at 12:04");
  EXPECT_EQ(front->msg1->Caption.get().utf8(), "Line 3 stopped at 12:04");
  EXPECT_FALSE(is_text_known(MSG_LINE_GROUP, "Line 3 stopped at 12:04"));
}

// The development tree's entries are texts, in the language of the moment:
// none reads as a tag ("Generate_Jobs"), and an entry the language files
// give a text shows it.
TEST(DemoTexts, TheDevelopmentTreesEntriesAreTextsOfTheLanguage) {
  const fs::path root = start_demo_cell();
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  run_for(50);
  TcxTreeList* tree = development_tree_list();
  ASSERT_NE(tree, nullptr);
  for (const char* language : {"English", "Hebrew", "English"}) {
    SCOPED_TRACE(language);
    while (std::string(Plint_Lang.Name) != language) next_language();
    const auto texts = file_texts(root, language);
    std::set<std::string> shown;
    for (int n = 0; n < tree->NodeCount(); n++)
      if (tree->NodeData(n) != nullptr) shown.insert(tree->NodeText(n, 0).utf8());
    EXPECT_GT(shown.size(), 5u);
    save_grab(front->widget(), (std::string("development_tree_") + language).c_str());
    std::set<std::string> file_side;
    for (const auto& [tag, text] : texts) file_side.insert(text);
    // The robots' entries carry the robot's name, data of the cell.
    auto names_a_robot = [](const std::string& entry) {
      for (int i = 0; i < num_items_in_group(GRP_ROBOTS); i++)
        if (entry.find(get_item_by_index(GRP_ROBOTS, i)->Name) != std::string::npos) return true;
      return false;
    };
    for (const std::string& entry : shown) {
      EXPECT_FALSE(entry.find('_') != std::string::npos && entry.find(' ') == std::string::npos) << entry;
      // Every other entry reads as a text of the language: in Hebrew no
      // English caption is left as it was registered.
      if (!names_a_robot(entry)) {
        EXPECT_TRUE(file_side.count(entry)) << entry;
      }
    }
    for (const char* tag : {"Generate_Jobs", "Open_Debug_Screen", "Test_Cal_XY"}) {
      ASSERT_TRUE(texts.count(tag)) << tag;
      EXPECT_TRUE(shown.count(texts.at(tag))) << tag;
    }
  }
}

// The Adjust Layers window, as a line's request opens it: its title, tabs
// and buttons in the language, whole, and after a switch while it is open.
TEST(DemoTexts, TheAdjustLayersWindowShowsItsTextsInTheLanguage) {
  const fs::path root = start_demo_cell();
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  front->SetBounds(0, 0, 1400, 1000);
  run_for(50);
  const auto english = file_texts(root, "English");
  const auto hebrew = file_texts(root, "Hebrew");
  int line = -1;
  for (int n = 0; n < 8 && line < 0; n++)
    if (get_pall_line(n) && adjust_line_hooks.line_pattern && adjust_line_hooks.line_pattern(n) &&
        pattern_layout_count(adjust_line_hooks.line_pattern(n)) > 0)
      line = n;
  ASSERT_GE(line, 0) << "a line with a pattern";
  for (const char* language : {"English", "Hebrew", "English"}) {
    SCOPED_TRACE(language);
    while (std::string(Plint_Lang.Name) != language) next_language();
    if (!(form_adj_pal && form_adj_pal->Visible)) show_adjust_layers(get_pall_line(line), 0, line);
    ASSERT_TRUE(form_adj_pal && form_adj_pal->Visible);
    WindowSeen seen;
    look_at(form_adj_pal, &seen);
    const auto& texts = std::string(language) == "English" ? english : hebrew;
    save_grab(form_adj_pal->widget(), (std::string("adjust_layers_") + language).c_str());
    EXPECT_TRUE(seen.captions.count(texts.at("form_adj_pal")));
    EXPECT_TRUE(seen.captions.count(texts.at("Layout_Tab") + (std::string(language) == "English" ? " A" : " א")));
    EXPECT_EQ(wrong_captions(seen.captions, english, hebrew, seen.names, {}), std::vector<std::string>{});
    EXPECT_EQ(seen.cut, std::set<std::string>{});
  }
  form_adj_pal->Hide();
}

// The Products tab's chart in the language of the moment: at once after a
// switch, and as it was built when the program starts in Hebrew.
std::set<std::string> products_chart_texts() {
  std::set<std::string> texts;
  if (TdxOrgChart* chart = products_chart())
    for (TdxOcNode* n : chart->all_nodes()) texts.insert(to_text(n->Text));
  return texts;
}

TEST(DemoTexts, TheProductsChartFollowsTheLanguage) {
  const fs::path root = start_demo_cell();
  set_operator(get_item_by_name(GRP_OPERATORS, "Developer"));
  run_for(50);
  ASSERT_NE(products_chart(), nullptr);
  const auto english = file_texts(root, "English");
  const auto hebrew = file_texts(root, "Hebrew");
  const std::set<std::string> in_english = products_chart_texts();
  ASSERT_FALSE(in_english.empty());
  while (std::string(Plint_Lang.Name) != "Hebrew") next_language();
  const std::set<std::string> in_hebrew = products_chart_texts();
  EXPECT_EQ(wrong_captions(in_hebrew, english, hebrew, {}, {}), std::vector<std::string>{});
  for (const std::string& t : in_hebrew) EXPECT_TRUE(has_hebrew(t)) << t;
  while (std::string(Plint_Lang.Name) != "English") next_language();
  EXPECT_EQ(products_chart_texts(), in_english);
}

}  // namespace
