// ask_3n offscreen: a production program opens the three-number dialog
// filled from the find's texts, the test types and presses OK or Cancel
// from a single-shot timer; the editor's program never asks; an open
// dialog makes a second run go on at once; the main loop's ticks are
// dropped while the dialog is open and resume after; the dialog as a PNG.
#include "app/vision/tools/ask_3n_tool.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/dialog_forms.h"
#include "app/shell/main_loop.h"
#include "shared/periodic_tasks.h"
#include "tool_item_fixture.h"

namespace {

using tool_run::find_row;

// Runs the action once the dialog shows, from the modal loop's events.
void when_dialog_opens(std::function<void()> action) {
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [action, weak = std::weak_ptr<std::function<void()>>(attempt)] {
    if (dlog_3n != nullptr && dlog_3n->Visible) {
      action();
      return;
    }
    if (auto again = weak.lock()) QTimer::singleShot(10, [again] { (*again)(); });
  };
  QTimer::singleShot(0, [attempt] { (*attempt)(); });
}

void type_into(TEdit* edit, const char* text) {
  edit->Text = String("");
  QTest::keyClicks(edit->widget(), text);
}

std::string text_of(TEdit* edit) { return edit->Text.get().utf8(); }

class Ask3n : public tool_run::ToolRun {
 protected:
  void SetUp() override {
    tool_run::ToolRun::SetUp();
    if (dlog_3n == nullptr) new Tdlog_3n(Application);
  }
  // A production program of one ask_3n find with its four texts.
  void build_ask(const std::vector<std::string>& texts) {
    build({find_row{"Ask", "ask_3n", "", texts}}, {}, {});
  }
  void run() { run_measurement_program(0, nullptr, &program); }
};

TEST_F(Ask3n, AProductionRunAsksAndOkStoresTheTypedNumbers) {
  build_ask({"2", "12.5 mm", "3", ""});
  std::vector<std::string> shown;
  when_dialog_opens([&] {
    Tdlog_3n* d = dlog_3n;
    for (TEdit* e : {d->Edit1, d->Edit2, d->Edit3}) shown.push_back(text_of(e));
    for (TLabel* l : {d->Label1, d->Label2, d->Label3}) {
      shown.push_back(l->Caption.get().utf8());
      EXPECT_TRUE(l->Visible);
    }
    EXPECT_EQ(d->Caption.get().utf8(), "");
    type_into(d->Edit1, "1.5");
    type_into(d->Edit2, "12.5");
    type_into(d->Edit3, "none");
    save_grab(d->widget(), "ask_3n_dialog");
    QTest::mouseClick(d->but_ok->widget(), Qt::LeftButton);
  });
  run();
  EXPECT_EQ(shown, (std::vector<std::string>{"12.5", "3", "0", "D1_Y", "D2_X", "D2_Y"}));
  const mez_find* f = find_at(0);
  EXPECT_STREQ(f->prop_texts[1], " 1.50000");
  EXPECT_STREQ(f->prop_texts[2], "12.50000");
  EXPECT_STREQ(f->prop_texts[3], " 0.00000") << "a field without a number";
  EXPECT_EQ(f->prop_values[1], 1.5);
  EXPECT_STREQ(f->prop_texts[0], "2") << "nn_nnum is not touched";
  EXPECT_EQ(num_in_buffer(&tx_FIND), 1) << "the find was filed";
  EXPECT_FALSE(dlog_3n->Visible);
}

TEST_F(Ask3n, OkWithoutEditsRewritesAndCancelKeepsTheTexts) {
  build_ask({"1", "12.5 mm", "3", "-4"});
  when_dialog_opens([] { QTest::mouseClick(dlog_3n->but_cancel->widget(), Qt::LeftButton); });
  run();
  EXPECT_STREQ(find_at(0)->prop_texts[1], "12.5 mm");
  EXPECT_STREQ(find_at(0)->prop_texts[3], "-4");
  EXPECT_EQ(num_in_buffer(&tx_FIND), 1) << "filed after Cancel too";
  when_dialog_opens([] { dlog_3n->Close(); });
  run();
  EXPECT_STREQ(find_at(0)->prop_texts[1], "12.5 mm") << "closing the window is no OK";
  when_dialog_opens([] { QTest::mouseClick(dlog_3n->but_ok->widget(), Qt::LeftButton); });
  run();
  EXPECT_STREQ(find_at(0)->prop_texts[1], "12.50000");
  EXPECT_STREQ(find_at(0)->prop_texts[2], " 3.00000");
  EXPECT_STREQ(find_at(0)->prop_texts[3], "-4.00000");
}

// The editor's program (no production flag) never opens the dialog,
// whatever nn_nnum holds: a guard that would answer an open dialog never
// gets to run, since no modal loop turns.
TEST_F(Ask3n, TheEditorsProgramNeverAsks) {
  for (const char* count : {"0", "1", "3"}) {
    SCOPED_TRACE(count);
    build_ask({count, "5", "6", "7"});
    program.flags = MEZ_EDITOR_PROGRAM;
    bool opened = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      opened = dlog_3n->Visible;
      if (opened) dlog_3n->Close();
    });
    guard.start(0);
    run();
    EXPECT_TRUE(guard.isActive()) << "no event loop ran";
    EXPECT_FALSE(opened);
    EXPECT_STREQ(find_at(0)->prop_texts[1], "5");
  }
}

TEST_F(Ask3n, AnOpenDialogMakesASecondRunGoOnAtOnce) {
  build_ask({"3", "1", "2", "3"});
  auto second = std::make_unique<mez_find>(*find_at(0));
  mez_find* returned = nullptr;
  when_dialog_opens([&] {
    returned = ask_3n_tool(nullptr, second.get(), 0, &program);
    QTest::mouseClick(dlog_3n->but_ok->widget(), Qt::LeftButton);
  });
  run();
  EXPECT_EQ(returned, second.get());
  EXPECT_STREQ(second->prop_texts[1], "1") << "the second run changed nothing";
  EXPECT_STREQ(find_at(0)->prop_texts[1], " 1.00000");
}

// The production run inside a main-loop tick: while the dialog is open,
// the ticks that arrive are dropped and a periodic task does not run; after
// OK the loop runs its tasks again.
int counted_runs = 0;
int count_runs() {
  ++counted_runs;
  return 0;
}
mez_program* measured = nullptr;
int measure_once() {
  mez_program* program = measured;
  measured = nullptr;
  if (program != nullptr) run_measurement_program(0, nullptr, program);
  return 0;
}
prs every_tick(const char* name, prance_fn fn) {
  prs p{};
  std::strncpy(p.name, name, sizeof p.name - 1);
  p.flags = PRANCE_PERIODIC;
  p.fn = fn;
  return p;
}

TEST_F(Ask3n, TheMainLoopsTicksAreDroppedWhileTheDialogIsOpen) {
  build_ask({"3", "1", "2", "3"});
  TTimer timer(nullptr);
  timer.Enabled = false;
  prance_init();
  ASSERT_GT(add_any_prance(&SYS_prance, every_tick("count", count_runs)), 0);
  ASSERT_GT(add_any_prance(&SYS_prance, every_tick("measure", measure_once)), 0);
  while (loop_ticks < 2) main_loop_tick(&timer);
  counted_runs = 0;
  int runs_while_open = -1, busy_while_open = 0;
  when_dialog_opens([&] {
    const int before = counted_runs;
    for (int i = 0; i < 5; i++) main_loop_tick(&timer);
    runs_while_open = counted_runs - before;
    busy_while_open = loop_busy;
    QTest::mouseClick(dlog_3n->but_ok->widget(), Qt::LeftButton);
  });
  measured = &program;
  main_loop_tick(&timer);  // runs the count, then the measurement that asks
  EXPECT_EQ(counted_runs, 1);
  EXPECT_EQ(runs_while_open, 0);
  EXPECT_EQ(busy_while_open, 1);
  EXPECT_EQ(loop_busy, 0);
  EXPECT_STREQ(find_at(0)->prop_texts[1], " 1.00000");
  main_loop_tick(&timer);
  main_loop_tick(&timer);
  EXPECT_EQ(counted_runs, 3) << "the ticks resume after the dialog";
  prance_init();
}

}  // namespace
