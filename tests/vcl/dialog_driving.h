// Driving the program's modal dialogs from a test as a user would: the answer
// is scheduled before the call that opens the dialog, and given once the
// dialog is up. Also the debug trace lines, read back from the trace ring.
#pragma once

#include <deque>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/dialogs.h"
#include "app/shell/trace.h"
#include "shared/ring_buffer.h"
#include "tests/vcl/offscreen_app.h"

#include <QListWidget>

namespace dialog_driving {

inline void click(TControl* c) { QTest::mouseClick(c->widget(), Qt::LeftButton); }

inline void type_into(TEdit* edit, const std::string& text) {
  edit->Text = String("");
  QTest::keyClicks(edit->widget(), QString::fromStdString(text));
}

// Counts the showings of every widget, so that an answer acts once on each
// showing of its dialog, also when the same dialog opens again at once.
class ShowCounter : public QObject {
 public:
  std::map<QObject*, int> shown, answered;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      if (!shown.count(o))
        connect(o, &QObject::destroyed, this, [this, o] {
          shown.erase(o);
          answered.erase(o);
        });
      shown[o]++;
    }
    return false;
  }
};

inline ShowCounter& show_counter() {
  static ShowCounter* counter = [] {
    auto* c = new ShowCounter;
    qApp->installEventFilter(c);
    return c;
  }();
  return *counter;
}

// The answers given in turn: each waits, polling every 20 ms without waiting
// in between, until its dialog is shown anew, and then acts. They are given
// before the call that opens the dialogs.
struct Answer {
  std::function<QWidget*()> dialog;
  std::function<void()> act;
};

inline std::deque<Answer>& answers() {
  static std::deque<Answer> queue;
  return queue;
}

inline void poll_answers(int tries = 1000) {
  QTimer::singleShot(20, [tries] {
    std::deque<Answer>& queue = answers();
    if (queue.empty()) return;
    if (tries <= 0) {
      ADD_FAILURE() << "a dialog did not open";
      queue.clear();
      return;
    }
    ShowCounter& counter = show_counter();
    QWidget* w = queue.front().dialog();
    if (!w || !w->isVisible() || counter.shown[w] <= counter.answered[w]) return poll_answers(tries - 1);
    counter.answered[w] = counter.shown[w];
    Answer answer = queue.front();
    queue.pop_front();
    answer.act();
    poll_answers();
  });
}

inline void add_answer(std::function<QWidget*()> dialog, std::function<void()> act) {
  show_counter();
  const bool idle = answers().empty();
  answers().push_back({std::move(dialog), std::move(act)});
  if (idle) poll_answers();
}

inline bool answers_pending() { return !answers().empty(); }

// Runs the user's part once the form is shown.
inline void when_shown(TForm* const* form, std::function<void()> user) {
  add_answer([form] { return *form ? (*form)->widget() : nullptr; }, std::move(user));
}

inline TForm* const* text_form() { return reinterpret_cast<TForm* const*>(&dlog_number); }
inline TForm* const* list_form() { return reinterpret_cast<TForm* const*>(&dlog_sel_any); }

// The next text entry: typed and OK, or Cancel when text is null. The
// caption it showed is kept in *caption when given.
inline void answer_text(const char* text, std::string* caption = nullptr) {
  const std::string typed = text ? text : "";
  const bool ok = text != nullptr;
  when_shown(text_form(), [typed, ok, caption] {
    if (caption) *caption = to_text(dlog_number->Caption);
    if (!ok) {
      click(dlog_number->BitBtn2);
      return;
    }
    type_into(dlog_number->Edit, typed);
    click(dlog_number->but_ok);
  });
}

// The next choice from a list: a click on the entry of that name and OK, or
// Cancel when name is empty. The offered entries are kept in *offered.
inline void choose_entry(const std::string& name, std::vector<std::string>* offered = nullptr) {
  when_shown(list_form(), [name, offered] {
    auto* list = static_cast<QListWidget*>(dlog_sel_any->any_list->widget());
    if (offered) {
      offered->clear();
      for (int i = 0; i < list->count(); i++) offered->push_back(list->item(i)->text().toStdString());
    }
    if (name.empty()) {
      click(dlog_sel_any->BitBtn2);
      return;
    }
    const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
    if (found.isEmpty()) {
      ADD_FAILURE() << "not offered: " << name;
      click(dlog_sel_any->BitBtn2);
      return;
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
    click(dlog_sel_any->but_ok);
  });
}

// The next choice from a list confirmed as it opens: OK pressed at once, on
// the entry the dialog shows. The text in its edit is kept in *shown, and
// an OK button that is not shown fails the test.
inline void confirm_shown_entry(std::string* shown) {
  when_shown(list_form(), [shown] {
    *shown = to_text(dlog_sel_any->Selection->Text);
    if (!dlog_sel_any->but_ok->widget()->isVisible()) {
      ADD_FAILURE() << "no OK button";
      click(dlog_sel_any->BitBtn2);
      return;
    }
    click(dlog_sel_any->but_ok);
  });
}

// The next message box: that button.
inline void answer_box(QMessageBox::StandardButton button) {
  add_answer([]() -> QWidget* { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
             [button] {
               auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
               if (box) QTest::mouseClick(box->button(button), Qt::LeftButton);
             });
}

// Debug trace lines are kept while the trace window is shown.
inline void start_trace() {
  if (!Win_Ongo) Application->CreateForm(Win_Ongo);
  Win_Ongo->Show();
  ongo_trace_on = 1;
  while (ongo_lines.data && remove_last_from_buffer(&ongo_lines)) {
  }
}

inline std::vector<std::string> trace_lines() {
  std::vector<std::string> lines;
  const int n = ongo_lines.data ? num_in_buffer(&ongo_lines) : 0;
  for (int i = 0; i < n; i++) lines.push_back(static_cast<sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text);
  return lines;
}

inline int count_traced(const std::string& line) {
  int n = 0;
  for (const std::string& l : trace_lines()) n += l == line;
  return n;
}

}  // namespace dialog_driving
