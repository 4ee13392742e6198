// The demo as each of its users meets it: the operator, the technician, the
// engineer, the integrator and the developer log on in turn at the log-on
// dialog with their codes, see the pages and buttons their level gives them,
// and read every text of the pages and windows they can open in the
// language chosen, whole, at the two screen sizes of a cell PC.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/pallet_design/adjust_layers_window.h"
#include "app/pallet_design/edit_pallet_window.h"
#include "app/pallet_design/pattern_copy.h"
#include "app/pallet_design/products.h"
#include "app/palletising/drop_procedure.h"
#include "app/palletising/line_init.h"
#include "app/palletising/pall_work.h"
#include "app/plant_io/telegram_test_window.h"
#include "app/robot/robot_test_window.h"
#include "app/screens/screens.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/trace.h"
#include "app/store/auths.h"
#include "app/store/backups_screen.h"
#include "app/store/item_lookup.h"
#include "app/store/nav_chart.h"
#include "app/store/operator_change.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "app/vision/video_view.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/operator_screens/demo_screens.h"
#include "tests/operator_screens/demo_texts_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;
using namespace demo_texts_test;
using operator_screens_test::screen_named;
using operator_screens_test::when_entry_shown;

// The users of the demo (its application data's users group), one of each
// level, with their codes.
struct DemoUser {
  const char* name;
  const char* code;
  int level;
};
constexpr DemoUser demo_users[] = {{"Operator", "1111", 0},
                                   {"Technician", "2222", 1},
                                   {"Engineer", "3333", 2},
                                   {"Integrator", "4444", 3},
                                   {"Developer", "5555", 4}};

// The Users page's list of users.
QTableWidget* users_list() {
  sScreen* users = screen_named("UserTab");
  if (!users || !users->panels || !users->panels[0].row_controls[0]) return nullptr;
  auto* grid = dynamic_cast<TAdvStringGrid*>(users->panels[0].row_controls[0][0]);
  return grid ? static_cast<QTableWidget*>(grid->widget()) : nullptr;
}

// Logs the user on as a person does: the Users page in front, a click on
// his name, his code typed into the code entry and Enter. look, when
// given, runs while the entry is up.
void log_on_as(const DemoUser& user, const std::function<void()>& look = nullptr) {
  sScreen* users = screen_named("UserTab");
  ASSERT_NE(users, nullptr);
  front->Atabs->ActivePageIndex = users->tab_sheet->PageIndex();
  run_for(30);
  QTableWidget* list = users_list();
  ASSERT_NE(list, nullptr);
  int row = -1;
  for (int r = 0; r < list->rowCount(); r++)
    if (list->item(r, 0) && list->item(r, 0)->text().toStdString() == user.name) row = r;
  ASSERT_GE(row, 0) << user.name << " is on the Users page";
  // A click on the row that is already the current one selects nothing new.
  list->setCurrentCell(row == 0 ? 1 : 0, 0);
  run_for(20);
  auto asked = std::make_shared<bool>(false);
  when_entry_shown([asked, look, code = std::string(user.code)] {
    *asked = true;
    if (look) look();
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(code));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 0)).center());
  run_until([&] { return *asked && !dlog_number->widget()->isVisible(); }, 5000);
  run_for(50);
  EXPECT_TRUE(*asked) << user.name << " is asked his code";
  ASSERT_STREQ(operator_item.Name, user.name);
  ASSERT_EQ(current_user_level(), user.level) << user.name;
  // He asked for no page: he hears no refusal, in either language.
  const std::string shown = front->pan_4t->Visible ? to_text(front->msg1->Caption) : "";
  for (const char* refusal : {AUTH_REFUSED_TOO_LOW, toto("MSG_LINE", AUTH_REFUSED_TOO_LOW).text})
    if (refusal && refusal[0]) {
      EXPECT_NE(shown, std::string(refusal)) << user.name;
    }
}

bool page_shown(const char* screen) {
  sScreen* s = screen_named(screen);
  return s && s->tab_sheet && s->tab_sheet->TabVisible;
}

class DemoLevels : public operator_screens_test::DemoCellTest {
 protected:
  void SetUp() override {
    DemoCellTest::SetUp();
    while (std::string(Plint_Lang.Name) != "English") next_language();
    front->SetBounds(0, 0, 1400, 1000);
    run_for(50);
  }
  void TearDown() override { set_operator(get_item_by_name(GRP_OPERATORS, "Developer")); }
};

// Each level sees the pages and header buttons its rights give, and no
// more: the store browser and the products from the technician up, the
// navigation chart from the level the demo's authorisation item asks for
// the set-up screens (the engineer), the development tree, the variables
// and the header's "Pulse" and "Times" for the developer alone. Going down
// again after the developer takes them away.
TEST_F(DemoLevels, EachLevelSeesThePagesItsRightsGive) {
  struct Right {
    const char* what;
    int from_level;
    std::function<bool()> shown;
  };
  const Right rights[] = {
      {"store browser", 1, [] { return page_shown("INFOTab"); }},
      {"products", 1,
       [] { return products_tab_index > 0 && front->Atabs->Pages(products_tab_index)->TabVisible; }},
      {"navigation chart", 2, [] { return page_shown("OrgTab"); }},
      {"development tree", 4, [] { return page_shown("DTREETab"); }},
      {"variables", 4, [] { return page_shown("SHOWVTab"); }},
      {"Pulse", 4, [] { return front->TB_Pulse->Visible.get(); }},
      {"Times", 4, [] { return front->But_VidTime->Visible.get(); }},
      {"Users page", 0, [] { return page_shown("UserTab"); }},
  };
  bool object_page_opened = false;
  for (int i : {0, 1, 2, 3, 4, 3, 2, 1, 0}) {
    const DemoUser& user = demo_users[i];
    SCOPED_TRACE(user.name);
    log_on_as(user);
    for (const Right& right : rights) EXPECT_EQ(right.shown(), user.level >= right.from_level) << right.what;
    // The object page, once an engineer opened it from the chart, stays
    // for the technician and goes with a user below him.
    if (object_page_opened) {
      EXPECT_EQ(page_shown("ObjectTab"), user.level >= 1);
    } else if (page_shown("OrgTab")) {
      open_group_from_chart(GRP_PALLETTE);
      object_page_opened = page_shown("ObjectTab");
      EXPECT_TRUE(object_page_opened);
    }
  }
  EXPECT_TRUE(object_page_opened);
}

// What the user of a level reads, taken at both screen sizes in one
// language: the captions, the texts cut and the controls that cover others.
struct LevelSeen {
  std::set<std::string> captions;
  std::set<std::string> cut;
  std::set<std::string> overlapping;
};

// The headings of the screens' grids shown in top that do not fit their
// columns: the grid's fixed rows, and the heading row above the cells where
// the grid shows one.
std::vector<std::string> cut_grid_headings(QWidget* top) {
  std::vector<std::string> cut;
  for (sScreen* screen : screens) {
    for (int k = 0; screen && screen->panels && k < screen->panel_count; k++) {
      const sScreen_Panel& panel = screen->panels[k];
      for (int q = 0; panel.definition && q < panel.definition->row_count && q < PANEL_MAX_ROWS; q++)
        for (int i = 0; panel.row_controls[q] && i < panel.definition->rows[q].count; i++) {
          auto* grid = dynamic_cast<TStringGrid*>(panel.row_controls[q][i]);
          if (!grid || !grid->widget()->isVisibleTo(top) || !top->isVisible()) continue;
          for (const std::string& c : cut_cells(grid, grid->FixedRows, grid->ColCount)) cut.push_back(c);
          auto* table = static_cast<QTableWidget*>(grid->widget());
          if (!table->horizontalHeader()->isVisible()) continue;
          const QFontMetrics m(table->horizontalHeader()->font());
          for (int c = 0; c < table->columnCount(); c++)
            if (QTableWidgetItem* h = table->horizontalHeaderItem(c);
                h && m.horizontalAdvance(h->text()) + 8 > table->columnWidth(c))
              cut.push_back(h->text().toStdString() + " (heading " + std::to_string(c) + " of " + grid->Name.utf8() +
                            " " + std::to_string(m.horizontalAdvance(h->text())) + " in " +
                            std::to_string(table->columnWidth(c)) + ")");
        }
    }
  }
  return cut;
}

QTabBar* main_tab_bar() { return static_cast<QTabWidget*>(front->Atabs->widget())->tabBar(); }

// The part of the tab row not under its scroll arrows: the tabs a person
// can click.
std::pair<int, int> clickable_tab_row(QTabBar* bar) {
  QRect arrows;
  for (QToolButton* b : bar->findChildren<QToolButton*>())
    if (b->isVisible()) arrows = arrows.united(b->geometry());
  if (arrows.isNull()) return {0, bar->width() - 1};
  return arrows.center().x() > bar->width() / 2 ? std::pair{0, arrows.left() - 1}
                                                 : std::pair{arrows.right() + 1, bar->width() - 1};
}

// How far the tab lies outside the part of the row a person can click.
int tab_out_of_reach(QTabBar* bar, int tab) {
  const QRect r = bar->tabRect(tab);
  const auto [left, right] = clickable_tab_row(bar);
  return std::max(0, left - r.left()) + std::max(0, r.right() - right);
}

// Brings the page to the front as a person does with the mouse: the row's
// arrows clicked until its tab is in view, then a click on the tab. False
// when the tab cannot be reached.
bool bring_page_by_mouse(int page) {
  QTabBar* bar = main_tab_bar();
  std::vector<QToolButton*> arrows;
  for (QToolButton* b : bar->findChildren<QToolButton*>())
    if (b->isVisible()) arrows.push_back(b);
  size_t arrow = 0;
  for (int clicks = 0; tab_out_of_reach(bar, page) > 0 && clicks < 3 * bar->count(); clicks++) {
    if (arrows.empty()) return false;
    const int before = tab_out_of_reach(bar, page);
    QTest::mouseClick(arrows[arrow], Qt::LeftButton);
    QCoreApplication::processEvents();
    // The other arrow when this one took the tab farther away.
    if (tab_out_of_reach(bar, page) >= before) arrow = (arrow + 1) % arrows.size();
  }
  if (tab_out_of_reach(bar, page) > 0) return false;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
  run_for(30);
  return front->Atabs->ActivePageIndex == page;
}

// The pages a person reaches with the keyboard from the tab row: the arrow
// towards the row's end (the right one, the left one in a language read
// right to left) from the first shown page until the last.
std::vector<int> pages_by_keyboard() {
  QTabBar* bar = main_tab_bar();
  int first = -1;
  for (int i = 0; i < front->Atabs->PageCount() && first < 0; i++)
    if (front->Atabs->Pages(i)->TabVisible) first = i;
  std::vector<int> reached;
  if (first < 0 || !bring_page_by_mouse(first)) return reached;
  bar->setFocus();
  reached.push_back(first);
  const Qt::Key next = bar->isRightToLeft() ? Qt::Key_Left : Qt::Key_Right;
  for (int step = 0; step < front->Atabs->PageCount(); step++) {
    const int before = front->Atabs->ActivePageIndex;
    QTest::keyClick(bar, next);
    run_for(20);
    if (front->Atabs->ActivePageIndex == before) break;
    reached.push_back(front->Atabs->ActivePageIndex);
  }
  return reached;
}

// Every page the user may open (the main window's tabs shown to him) and
// every shown tab of the page controls on it, each brought to the front by
// the keyboard and by the mouse and looked at once; with a name, a picture
// of each main page is saved under it.
void on_the_users_pages(LevelSeen* seen, const std::string& where, const std::string& pictures = "") {
  auto look = [&](const std::string& page) {
    captions_in(front->widget(), &seen->captions);
    for (auto check : {cut_texts, cut_grid_headings})
      for (const std::string& c : check(front->widget())) seen->cut.insert(where + " " + page + ": " + c);
    for (const std::string& c : overlaps(front->widget())) seen->overlapping.insert(where + " " + page + ": " + c);
  };
  std::vector<int> shown;
  for (int i = 0; i < front->Atabs->PageCount(); i++)
    if (front->Atabs->Pages(i)->TabVisible) shown.push_back(i);
  EXPECT_EQ(pages_by_keyboard(), shown) << where << ": the pages the keyboard brings to the front";
  // No two tabs of the row read the same.
  std::map<std::string, int> tab_texts;
  for (int i : shown) tab_texts[main_tab_bar()->tabText(i).toStdString()]++;
  for (const auto& [text, count] : tab_texts) EXPECT_EQ(count, 1) << where << ": tab " << text;
  for (int i : shown) {
    const std::string page = main_tab_bar()->tabText(i).toStdString();
    EXPECT_TRUE(bring_page_by_mouse(i)) << where << ": " << page << " is brought to the front by the mouse";
    look(page);
    if (!pictures.empty()) save_grab(front->widget(), (pictures + "_" + std::to_string(i)).c_str());
    int inner_number = 0;
    for (QTabWidget* inner : front->Atabs->Pages(i)->widget()->findChildren<QTabWidget*>()) {
      if (!inner->isVisible()) continue;
      inner_number++;
      for (int k = 0; k < inner->count(); k++) {
        if (!inner->isTabVisible(k)) continue;
        inner->setCurrentIndex(k);
        run_for(20);
        look(page + " / " + inner->tabText(k).toStdString());
        if (!pictures.empty())
          save_grab(front->widget(),
                    (pictures + "_" + std::to_string(i) + "_" + std::to_string(inner_number) + "_" + std::to_string(k))
                        .c_str());
      }
    }
  }
}

// Logs each user on in turn, in English and in Hebrew (each level starting
// in the language the one before left), and at 1400 x 1000 and at
// 1024 x 768 runs walk, which adds what the user saw and the names of the
// windows it looked at; then checks what he saw in each language.
void for_every_level_in_both_languages_at_both_sizes(
    const std::function<void(const DemoUser&, LevelSeen*, std::set<std::string>* names, const std::string& where)>&
        walk) {
  const auto english = demo_file_texts("English");
  const auto hebrew = demo_file_texts("Hebrew");
  const std::set<std::string> titles = line_titles();
  bool english_first = true;
  for (const DemoUser& user : demo_users) {
    SCOPED_TRACE(user.name);
    const std::vector<const char*> languages = english_first ? std::vector<const char*>{"English", "Hebrew"}
                                                             : std::vector<const char*>{"Hebrew", "English"};
    for (const char* language : languages) {
      SCOPED_TRACE(language);
      while (std::string(Plint_Lang.Name) != language) next_language();
      // Logged on in each language at the larger size, so what he is told
      // then is up in the message line while he walks at both.
      front->SetBounds(0, 0, 1400, 1000);
      run_for(100);
      log_on_as(user);
      if (::testing::Test::HasFatalFailure()) return;
      LevelSeen seen;
      std::set<std::string> names;
      component_names(front, &names);
      for (QWidget* w : front->widget()->findChildren<QWidget*>())
        if (!w->objectName().isEmpty()) names.insert(w->objectName().toStdString());
      for (const QSize size : {QSize(1400, 1000), QSize(1024, 768)}) {
        front->SetBounds(0, 0, size.width(), size.height());
        run_for(100);
        walk(user, &seen, &names,
             std::string(language) + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
        if (::testing::Test::HasFatalFailure()) return;
      }
      EXPECT_GT(seen.captions.size(), 20u);
      // The screen engine's caption of a bare panel, before its screen filled it.
      EXPECT_EQ(seen.captions.count("VVVVVVV"), 0u);
      // A name that is a word the language's file gives as the text of that
      // very tag ("Frames" of the counters window) is a text written so.
      const auto& texts = std::string(language) == "English" ? english : hebrew;
      for (auto n = names.begin(); n != names.end();)
        n = n->find('_') == std::string::npos && texts.count(*n) && texts.at(*n) == *n ? names.erase(n) : std::next(n);
      EXPECT_EQ(wrong_captions(seen.captions, english, hebrew, names, titles), std::vector<std::string>{});
      EXPECT_EQ(seen.cut, std::set<std::string>{});
      EXPECT_EQ(seen.overlapping, std::set<std::string>{});
    }
    english_first = !english_first;
  }
}

// Every page a user of each level opens shows its texts in the language, none
// a tag, a control's name or a text of the other language, every one whole
// and no control over another, at both screen sizes, each page brought to
// the front by the keyboard and by the mouse; the message line with what the
// level was told on logging on is read with each page.
TEST_F(DemoLevels, EveryPageALevelOpensShowsItsTextsInTheLanguageAndWhole) {
  for_every_level_in_both_languages_at_both_sizes(
      [](const DemoUser& user, LevelSeen* seen, std::set<std::string>*, const std::string& where) {
        // A picture of each page at each size, for a person to look at.
        const std::string size = where.find("1024") != std::string::npos ? "1024" : "1400";
        on_the_users_pages(seen, where, "level_" + std::string(user.name) + "_" + Plint_Lang.Name + "_" + size);
      });
}

// A window looked at, its number labels' texts too, added to what the
// level saw there.
void look_at_window(TForm* form, LevelSeen* seen, std::set<std::string>* names, const std::string& where) {
  WindowSeen window;
  look_at(form, &window);
  // The number labels draw their texts themselves: the left one in the
  // room before the number's box, the right one in the room after it.
  for (int i = 0; i < form->ComponentCount(); i++) {
    auto* n = dynamic_cast<TNumLab*>(form->Components(i));
    if (!n || !n->widget()->isVisibleTo(form->widget())) continue;
    const QFontMetrics m(n->widget()->font());
    const struct {
      String text;
      int room;
    } texts[] = {{n->LeftText, n->LeftSpace}, {n->RightText, n->widget()->width() - n->LeftSpace - n->LabelWidth - 4}};
    for (const auto& [text, room] : texts) {
      const QString t = QString::fromStdString(text.utf8()).trimmed();
      if (t.isEmpty()) continue;
      window.captions.insert(t.toStdString());
      if (m.horizontalAdvance(t) > room)
        window.cut.insert(form->Name.utf8() + ": " + t.toStdString() + " (" + n->Name.utf8() + " " +
                          std::to_string(m.horizontalAdvance(t)) + " in " + std::to_string(room) + ")");
    }
  }
  seen->captions.insert(window.captions.begin(), window.captions.end());
  names->insert(window.names.begin(), window.names.end());
  for (const std::string& c : window.cut) seen->cut.insert(where + " " + c);
}

// Opens, one after the other, the windows the user's level lets him open,
// as he opens them, and looks at each while it is open: the ongoing-details
// window (the header's "Ongo"), the progress window (a line's start), the
// Adjust Layers window (a line's request), the dropped-box procedure (a
// line's button), the log-on dialog (the Users page); from the engineer up
// the robot test window (the robot icon) and the pattern editor (the
// navigation chart's patterns); the developer's telegram test window and
// backups page with its restore chooser (the development tree) and the
// times window (the header's "Times"). A window of a higher level does not
// open.
void on_the_users_windows(const DemoUser& user, LevelSeen* seen, std::set<std::string>* names,
                          const std::string& where) {
  const bool ongo_shown = Win_Ongo->Visible;
  if (!ongo_shown) front->ToolButton3Click(nullptr);
  EXPECT_TRUE(Win_Ongo->Visible);
  {
    // The trace lines are what the program did, not captions.
    LevelSeen ongo;
    look_at_window(Win_Ongo, &ongo, names, where);
    for (int r = 0; r < Win_Ongo->List->RowCount; r++)
      for (int c = 0; c < Win_Ongo->List->ColCount; c++)
        ongo.captions.erase(QString::fromStdString(to_text(Win_Ongo->List->Cells[c][r])).trimmed().toStdString());
    seen->captions.insert(ongo.captions.begin(), ongo.captions.end());
    seen->cut.insert(ongo.cut.begin(), ongo.cut.end());
  }
  if (!ongo_shown) front->ToolButton3Click(nullptr);

  Tdlog_info* progress = open_progress_window();
  progress->Show();
  look_at_window(progress, seen, names, where);
  progress->Hide();

  for (int line = 0; line < 8; line++)
    if (get_pall_line(line) && adjust_line_hooks.line_pattern && adjust_line_hooks.line_pattern(line) &&
        pattern_layout_count(adjust_line_hooks.line_pattern(line)) > 0) {
      show_adjust_layers(get_pall_line(line), 0, line);
      EXPECT_TRUE(form_adj_pal && form_adj_pal->Visible);
      if (form_adj_pal) {
        look_at_window(form_adj_pal, seen, names, where);
        form_adj_pal->Hide();
      }
      break;
    }

  // The dropped-box procedure of a line, as the line's button opens it.
  for (int line = 0; line < 8; line++)
    if (get_pall_line(line)) {
      show_drop_procedure(line);
      EXPECT_TRUE(Form_Drop_Proc && Form_Drop_Proc->Visible);
      if (Form_Drop_Proc) {
        look_at_window(Form_Drop_Proc, seen, names, where);
        Form_Drop_Proc->Hide();
      }
      break;
    }

  log_on_as(user, [&] { look_at_window(dlog_number, seen, names, where); });

  front->icon_robot_connectClick(nullptr);
  EXPECT_EQ(frm_test_moto->Visible.get(), user.level >= 2) << "the robot test window";
  if (frm_test_moto->Visible) {
    look_at_window(frm_test_moto, seen, names, where);
    show_robot_test_form(false);
  }

  if (page_shown("OrgTab")) {
    open_layout_editor("Cartons_Plain");
    if (form_dpal && form_dpal->Visible) {
      look_at_window(form_dpal, seen, names, where);
      for (const std::string& c : cut_cells(form_dpal->log_grid, 1, form_dpal->log_grid->ColCount))
        seen->cut.insert(where + " Edit Pallet: " + c);
      form_dpal->Hide();
    }
  }

  if (user.level < 4) return;
  open_test_telegram_window();
  EXPECT_TRUE(WinForm_Test_Telegram && WinForm_Test_Telegram->Visible);
  if (WinForm_Test_Telegram) {
    look_at_window(WinForm_Test_Telegram, seen, names, where);
    WinForm_Test_Telegram->Hide();
  }
  if (times_form) {
    front->But_VidTimeClick(nullptr);
    EXPECT_TRUE(times_form->Visible);
    look_at_window(times_form, seen, names, where);
    front->But_VidTimeClick(nullptr);
  }
  open_backups_tab();
  run_for(50);
  QWidget* backups = front->Atabs->Pages(front->Atabs->ActivePageIndex)->widget();
  EXPECT_TRUE(backups->isAncestorOf(backups_grid()->widget()));
  captions_in(backups, &seen->captions);
  for (const std::string& c : cut_texts(backups)) seen->cut.insert(where + " Backups: " + c);
  bool asked = false;
  when_modal_shown([] { return static_cast<TForm*>(dlog_sel_any); }, [&] {
    asked = true;
    look_at_window(dlog_sel_any, seen, names, where);
  });
  restore_backup();
  EXPECT_TRUE(asked) << "the restore chooser";
}

// The windows each level opens, in English and in Hebrew at both screen
// sizes: no caption is a tag, a control's name or a text of the other
// language, and every text, grid heading and list entry is whole.
TEST_F(DemoLevels, TheWindowsALevelOpensShowTheirTextsInTheLanguageAndWhole) {
  for_every_level_in_both_languages_at_both_sizes(on_the_users_windows);
}

// The engineer opens the robot test window (the robot icon) and the
// operator logs on after him: the window, which drives the robot, goes.
TEST_F(DemoLevels, TheRobotTestWindowClosesWhenAUserBelowTheEngineerLogsOn) {
  log_on_as(demo_users[2]);
  front->icon_robot_connectClick(nullptr);
  run_for(20);
  ASSERT_TRUE(frm_test_moto->Visible);
  log_on_as(demo_users[0]);
  run_for(20);
  EXPECT_FALSE(frm_test_moto->Visible) << "the operator has no robot test window";
  EXPECT_FALSE(frm_test_moto->widget()->isVisible());
}

}  // namespace
