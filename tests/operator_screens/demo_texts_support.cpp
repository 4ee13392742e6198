#include "tests/operator_screens/demo_texts_support.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <memory>

#include "app/palletising/pall_work.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "app/store/nav_chart.h"
#include "app/store/store_browser.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace demo_texts_test {

using namespace object_tab_test;

// The tags the language's texts file gives a text for.
std::set<std::string> file_tags(const fs::path& root, const char* language) {
  std::ifstream in(root / "Langs" / language / "texts.txt");
  std::set<std::string> tags;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Tag:", 0) == 0) {
      std::string tag = line.substr(4);
      tag.erase(0, tag.find_first_not_of(' '));
      while (!tag.empty() && tag.back() == ' ') tag.pop_back();
      tags.insert(tag);
    }
  return tags;
}

// The language's texts file as tag -> text.
std::map<std::string, std::string> file_texts(const fs::path& root, const char* language) {
  std::ifstream in(root / "Langs" / language / "texts.txt");
  std::map<std::string, std::string> texts;
  auto value = [](const std::string& line, size_t from) {
    std::string v = line.substr(from);
    v.erase(0, v.find_first_not_of(' '));
    while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.pop_back();
    return v;
  };
  std::string tag;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Tag:", 0) == 0) tag = value(line, 4);
    if (line.rfind("Text:", 0) == 0 && !tag.empty()) texts[tag] = value(line, 5);
  }
  return texts;
}

std::map<std::string, std::string> demo_file_texts(const char* language) {
  return file_texts(fs::path(TEST_FIXTURES).parent_path().parent_path() / "demo", language);
}

std::set<std::string> line_titles() {
  std::set<std::string> titles;
  for (int line = 0; line < 8; line++)
    if (sUser* item = get_pall_line(line)) titles.insert(get_item_field_value(item, "Line_Title:", 0));
  return titles;
}

bool has_hebrew(const std::string& text) {
  for (QChar c : QString::fromStdString(text))
    if (c.unicode() >= 0x0590 && c.unicode() <= 0x05FF) return true;
  return false;
}

void choice_entries(const QComboBox* box, std::set<std::string>* out) {
  for (int i = 0; i < box->count(); i++) {
    const QString entry = box->itemText(i).trimmed();
    if (entry.isEmpty()) continue;
    out->insert(entry.toStdString());
    const int comma = entry.indexOf(", ");
    bool numbered = false;
    if (comma > 0) entry.left(comma).toInt(&numbered);
    if (numbered) out->insert(entry.mid(comma + 2).trimmed().toStdString());
  }
}

// Every caption on the screen in the widget: buttons, labels, tabs, group
// titles, grid and tree headings, choice lists' entries.
void captions_in(QWidget* top, std::set<std::string>* out) {
  auto add = [out](const QString& t) {
    if (!t.trimmed().isEmpty()) out->insert(t.trimmed().toStdString());
  };
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(top)) continue;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) add(l->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title());
    if (auto* box = qobject_cast<QComboBox*>(w)) {
      add(box->currentText());
      choice_entries(box, out);
    }
    if (auto* bar = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < bar->count(); i++)
        if (bar->isTabVisible(i)) add(bar->tabText(i));
    if (auto* t = qobject_cast<QTableWidget*>(w)) {
      for (int c = 0; c < t->columnCount(); c++)
        if (QTableWidgetItem* h = t->horizontalHeaderItem(c)) add(h->text());
      if (t->rowCount() > 0)
        for (int c = 0; c < t->columnCount(); c++)
          if (QTableWidgetItem* i = t->item(0, c)) add(i->text());
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
      for (int c = 0; c < tree->columnCount(); c++) add(tree->headerItem()->text(c));
      // The categories: the tree's top level.
      for (int i = 0; i < tree->topLevelItemCount(); i++) add(tree->topLevelItem(i)->text(0));
    }
  }
  // The navigation chart draws its boxes' texts; the store browser lists
  // the groups' titles.
  if (TdxOrgChart* chart = nav_chart(); chart && chart->widget()->isVisibleTo(top))
    for (TdxOcNode* n : chart->all_nodes()) add(QString::fromStdString(to_text(n->Text)));
  if (TAdvStringGrid* list = info_group_list(); list && list->widget()->isVisibleTo(top))
    for (int r = 0; r < list->RowCount; r++) add(QString::fromStdString(to_text(list->Cells[0][r])));
  // The number labels draw their two texts themselves.
  for (sScreen* screen : screens) {
    for (int k = 0; screen && screen->panels && k < screen->panel_count; k++) {
      const sScreen_Panel& panel = screen->panels[k];
      for (int q = 0; panel.definition && q < panel.definition->row_count && q < PANEL_MAX_ROWS; q++)
        for (int i = 0; panel.row_controls[q] && i < panel.definition->rows[q].count; i++)
          if (auto* n = dynamic_cast<TNumLab*>(panel.row_controls[q][i]); n && n->widget()->isVisibleTo(top)) {
            add(QString::fromStdString(n->LeftText.utf8()));
            add(QString::fromStdString(n->RightText.utf8()));
          }
    }
  }
}

// The captions that a person must never read, each with why, in the
// current language; titles are the cell's own data, shown as written.
std::vector<std::string> wrong_captions(const std::set<std::string>& captions,
                                        const std::map<std::string, std::string>& english,
                                        const std::map<std::string, std::string>& hebrew,
                                        const std::set<std::string>& names, const std::set<std::string>& titles) {
  const bool in_english = std::string(Plint_Lang.Name) == "English";
  std::vector<std::string> wrong;
  for (const std::string& c : captions) {
    const auto e = english.find(c);
    const bool raw_tag = e != english.end() && e->second == c && c.find('_') != std::string::npos;
    // A text that the language's file writes for a tag of another name
    // ("List" for Select_Pic_List) is a text, whatever control bears it as
    // its name.
    bool written = false;
    for (const auto& [tag, text] : english) written |= text == c && tag != c;
    const bool control_name = names.count(c) > 0 && !written;
    bool other_language = false;
    if (in_english) {
      other_language = has_hebrew(c);
    } else if (!titles.count(c)) {
      for (const auto& [tag, text] : english)
        if (text == c && hebrew.count(tag) && hebrew.at(tag) != text && has_hebrew(hebrew.at(tag)))
          other_language = true;
    }
    if (raw_tag || control_name || other_language)
      wrong.push_back(c + (raw_tag ? " (tag)" : "") + (control_name ? " (control name)" : "") +
                      (other_language ? " (other language)" : ""));
  }
  return wrong;
}

// Texts cut by their control: a label or button whose text, in its font, is
// wider than the room its control gives it (or taller, for a wrapping
// label), on every page at the two screen sizes of a cell PC.
// The part of the widget that its ancestors up to top let be seen, in
// top's coordinates.
// A control in the rows of a list or grid scrolls with them and may stand
// outside the view for the moment: it counts as whole.
QRect seen_part(const QWidget* w, const QWidget* top) {
  QRect seen(w->mapTo(top, QPoint(0, 0)), w->size());
  for (const QWidget* a = w->parentWidget(); a && a != top; a = a->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(a)) return QRect(QPoint(0, 0), w->size());
    seen &= QRect(a->mapTo(top, QPoint(0, 0)), a->size());
  }
  return seen;
}

std::vector<std::string> cut_texts(QWidget* top) {
  std::vector<std::string> cut;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(top) || w->width() <= 0) continue;
    // A label or a button that reaches past the page or panel it stands in
    // is cut there, whatever room its own rectangle gives its text.
    if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
      const QRect seen = seen_part(w, top);
      const QString shown = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                      : qobject_cast<QAbstractButton*>(w)->text();
      if (!shown.trimmed().isEmpty() && !shown.startsWith('<') &&
          (seen.width() < w->width() - 2 || seen.height() < w->height() - 2)) {
        cut.push_back(shown.toStdString() + " (" + w->objectName().toStdString() + " seen " +
                      std::to_string(seen.width()) + "x" + std::to_string(seen.height()) + " of " +
                      std::to_string(w->width()) + "x" + std::to_string(w->height()) + ")");
        continue;
      }
    }
    QString text;
    int room = 0, height_room = 0;
    bool wraps = false;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      text = l->text();
      room = l->contentsRect().width();
      height_room = l->contentsRect().height();
      wraps = l->wordWrap();
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      text = b->text();
      room = b->width() - 4;
      height_room = b->height() - 4;
      // The glow buttons wrap their caption and draw it smaller where it is
      // too long: whole, and at 8 points at least, to be read.
      if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QCheckBox*>(w)) {
        QFont f = w->font();
        f.setPointSize(8);
        const QRect need =
            QFontMetrics(f).boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text);
        if (need.width() > room || need.height() > height_room)
          cut.push_back(text.toStdString() + " (" + w->objectName().toStdString() + ", not even at 8 points)");
        continue;
      }
    } else {
      continue;
    }
    // Lists' rich-text lines are measured by their lists.
    if (text.trimmed().isEmpty() || text.startsWith('<')) continue;
    const QFontMetrics m(w->font());
    // A line of text is whole when it is not wider than its room; text that
    // wraps onto further lines when all of them fit the height. A text of
    // several lines of its own needs the room of its widest line.
    int widest = 0;
    for (const QString& part : text.split('\n')) widest = std::max(widest, m.horizontalAdvance(part));
    const bool one_line = widest <= room;
    const QRect need = wraps && !one_line ? m.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text)
                                          : QRect(0, 0, widest, 0);
    if (need.width() > room || need.height() > height_room)
      cut.push_back(text.toStdString() + " (" + w->objectName().toStdString() + " " +
                    std::to_string(need.width()) + "x" + std::to_string(need.height()) + " in " +
                    std::to_string(room) + "x" + std::to_string(height_room) + ")");
  }
  return cut;
}

// Controls of a panel's rows that cover one another: two shown controls of
// the same screen panel, in the same parent, whose rectangles share more
// than 2 pixels each way.
std::vector<std::string> overlaps(QWidget* top) {
  struct Placed {
    QWidget* w;
    std::string name;
  };
  std::vector<std::string> found;
  for (sScreen* screen : screens) {
    // The communication map lays its controls out by hand over its robot
    // columns once it is first shown, not by the rows' arrangement.
    if (!screen || !screen->panels || std::string(screen->name) == "Show_Map") continue;
    for (int k = 0; k < screen->panel_count; k++) {
      const sScreen_Panel& panel = screen->panels[k];
      if (!panel.definition) continue;
      std::vector<Placed> placed;
      for (int q = 0; q < panel.definition->row_count && q < PANEL_MAX_ROWS; q++) {
        if (!panel.row_controls[q]) continue;
        for (int i = 0; i < panel.definition->rows[q].count; i++) {
          TControl* c = panel.row_controls[q][i];
          if (!c || !c->widget() || !c->widget()->isVisibleTo(top) || !top->isVisible()) continue;
          // A label without text shows nothing to be covered.
          if (auto* l = qobject_cast<QLabel*>(c->widget()); l && l->text().trimmed().isEmpty()) continue;
          const QRect g = c->widget()->geometry();
          placed.push_back({c->widget(), std::string(screen->name) + " panel " + std::to_string(k) + " " +
                                             panel.definition->rows[q].name + " " + std::to_string(i) + " at " +
                                             std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
                                             std::to_string(g.width()) + "x" + std::to_string(g.height())});
        }
      }
      for (size_t i = 0; i < placed.size(); i++)
        for (size_t j = i + 1; j < placed.size(); j++) {
          if (placed[i].w->parentWidget() != placed[j].w->parentWidget()) continue;
          // Two controls at one and the same place share it on purpose (a
          // screen puts them there to be shown in turn); the arrangement
          // never gives two cells one place.
          if (placed[i].w->geometry() == placed[j].w->geometry()) continue;
          const QRect both = placed[i].w->geometry() & placed[j].w->geometry();
          if (both.width() > 2 && both.height() > 2) found.push_back(placed[i].name + " / " + placed[j].name);
        }
    }
  }
  return found;
}

// Drop-down lists whose entries do not fit the list's field: the closed list
// shows its choice cut ("Pic...ach").
std::vector<std::string> cut_choices(QWidget* top) {
  std::vector<std::string> cut;
  for (QComboBox* box : top->findChildren<QComboBox*>()) {
    if (!box->isVisibleTo(top)) continue;
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    const QFontMetrics m(box->font());
    for (int i = 0; i < box->count(); i++)
      if (m.horizontalAdvance(box->itemText(i)) > field.width() - 4)
        cut.push_back(box->itemText(i).toStdString() + " (list " + box->objectName().toStdString() + " " +
                      std::to_string(m.horizontalAdvance(box->itemText(i))) + " in " +
                      std::to_string(field.width() - 4) + ")");
  }
  return cut;
}

// Cells of a grid's first rows (its headings, in row 0) wider than their
// columns, in its first columns.
std::vector<std::string> cut_cells(TStringGrid* grid, int rows, int columns) {
  std::vector<std::string> cut;
  auto* t = static_cast<QTableWidget*>(grid->widget());
  const QFontMetrics m(t->font());
  for (int r = 0; r < t->rowCount() && r < rows; r++)
    for (int c = 0; c < t->columnCount() && c < columns; c++) {
      QTableWidgetItem* cell = t->item(r, c);
      if (cell && m.horizontalAdvance(cell->text()) + 4 > t->columnWidth(c))
        cut.push_back(cell->text().toStdString() + " (cell " + std::to_string(c) + "," + std::to_string(r) +
                      " of " + grid->Name.utf8() + " " + std::to_string(m.horizontalAdvance(cell->text())) +
                      " in " + std::to_string(t->columnWidth(c)) + ")");
    }
  return cut;
}

// The names of a component and of everything it owns.
void component_names(const TComponent* c, std::set<std::string>* names) {
  if (!c->Name.IsEmpty()) names->insert(c->Name.utf8());
  for (int i = 0; i < c->ComponentCount(); i++) component_names(c->Components(i), names);
}

void look_at(TForm* form, WindowSeen* seen) {
  QWidget* window = form->widget();
  run_for(30);
  const std::string title = window->windowTitle().toStdString();
  auto once = [&] {
    std::set<std::string> captions;
    captions_in(window, &captions);
    // What a memo shows before anything was written to it.
    for (QTextEdit* memo : window->findChildren<QTextEdit*>())
      if (memo->isVisibleTo(window)) {
        const QString first = memo->toPlainText().section('\n', 0, 0).trimmed();
        if (!first.isEmpty()) captions.insert(first.toStdString());
      }
    for (const std::string& c : captions) seen->captions.insert(c);
    for (QComboBox* box : window->findChildren<QComboBox*>())
      if (box->isVisibleTo(window)) {
        choice_entries(box, &seen->fixed);
      }
    for (auto check : {cut_texts, cut_choices})
      for (const std::string& c : check(window)) seen->cut.insert(title + ": " + c);
  };
  once();
  for (QTabWidget* pages : window->findChildren<QTabWidget*>())
    for (int k = 0; k < pages->count(); k++) {
      pages->setCurrentIndex(k);
      run_for(20);
      once();
    }
  if (!title.empty()) seen->captions.insert(title);
  component_names(form, &seen->names);
}

// Runs act once the program shows the modal form held by form, then closes
// it as Cancel does.
void when_modal_shown(std::function<TForm*()> form, std::function<void()> act) {
  auto tries = std::make_shared<int>(500);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [form, act, tries, weak = std::weak_ptr<std::function<void()>>(poll)] {
    if (TForm* shown = form(); shown && shown->widget()->isVisible() && shown->modal_running()) {
      run_for(50);
      act();
      shown->ModalResult = mrCancel;
      return;
    }
    if (auto again = weak.lock(); again && --*tries > 0) QTimer::singleShot(20, [again] { (*again)(); });
  };
  QTimer::singleShot(20, [poll] { (*poll)(); });
}

}  // namespace demo_texts_test
