// The program's windows offscreen: creation order, the splash revealing the
// main window, the main-loop tick, modal boxes inside tasks and shutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/plant_io/io_display.h"
#include "app/robot/robot_test_window.h"
#include "app/robot/teach_window.h"
#include "app/shell/alarms.h"
#include "app/shell/front.h"
#include "app/shell/main_loop.h"
#include "app/shell/message_boxes.h"
#include "app/program/program.h"
#include "app/program/start_up.h"
#include "app/shell/trace.h"
#include "app/program/windows.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/dialogs.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/user_activity.h"
#include "tests/shell/program_run.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// Creates the program's windows offscreen and drives start-up, main loop and shutdown, partly by
// real timers and partly by calling the tick directly. Small tasks and exit functions write to
// counters and lists here, and the tests read these to see what ran and in which order. The clock,
// the tick count and the busy flag are globals of the program, so the fixtures put the loop's
// state back around each test. Tasks are added only after prance_init, and the scheduler first
// runs them on the third tick.
int task_runs = 0;
int count_task() {
  ++task_runs;
  return 0;
}

// Makes a periodic task with period 0, which is due at each scheduler run. The struct starts
// zeroed and at most size - 1 characters are copied, so a long name is cut but still terminated.
prs every_tick(const char* name, prance_fn fn) {
  prs p{};
  strncpy(p.name, name, sizeof p.name - 1);
  p.flags = PRANCE_PERIODIC;
  p.period = 0;
  p.fn = fn;
  return p;
}

// Each exit function adds its own number, so the list shows both which functions ran and their
// order.
std::vector<int> exit_order;
void exit_a() { exit_order.push_back(1); }
void exit_b() { exit_order.push_back(2); }
void exit_c() { exit_order.push_back(3); }

// Each test counts the exit functions' calls of its own run.
class ProgramTest : public ProgramRun {
 protected:
  // The base set-up comes first because it destroys windows left from before; clearing the list
  // afterwards drops whatever that may have recorded.
  void SetUp() override {
    ProgramRun::SetUp();
    exit_order.clear();
  }
};
class ProgramWindows : public ProgramTest {};
class MainLoop : public ProgramTest {};
class ExitFunctions : public ProgramTest {};
class MainWindow : public ProgramTest {};

}  // namespace

TEST_F(ProgramWindows, TwentySevenInOrderAndTheSplashShowsTheMainWindowAtTick10) {
  ensure_application();
  create_program_windows();
  // Filled only after create_program_windows, because the array copies the global pointers as they
  // are at this moment.
  TForm* expected[] = {front, form_about, form_texts, form_show_dde, form_tmik, form_alarms,
                       form_mez, form_cam, dlog_3n, form_moto, dlog_info, form_pics,
                       form_adj_pal, form_dpal, form_show_ios, form_eng_lots, wrong_val_msg,
                       form_ask_for_info, Video, times_form, frm_imath, frm_test_moto, win_dlift,
                       Win_Ongo, Form_Copy_Pall_Line, Form_Drop_Proc, dlog_options};
  ASSERT_EQ(Application->FormCount(), 27);
  for (int i = 0; i < 27; ++i) {
    EXPECT_EQ(Application->Forms(i), expected[i]) << i;
    // Only the splash and the trace window are visible straight after creation; the main window
    // stays hidden until the splash has counted far enough.
    bool shown_at_creation = expected[i] == form_about || expected[i] == Win_Ongo;
    EXPECT_EQ(static_cast<bool>(expected[i]->Visible), shown_at_creation) << i;
  }
  EXPECT_EQ(Application->MainForm, front);
  EXPECT_EQ(form_about->Version->Caption.get().utf8(), "Version 3.34.84");
  // The splash was drawn before the windows after it were made: its timer
  // already runs, with no message loop run yet.
  EXPECT_TRUE(form_about->Timer1->Enabled);
  EXPECT_EQ(splash_ticks, 0);

  // The splash's own 50 ms timer, started by its first paint.
  ASSERT_TRUE(run_until([] { return splash_ticks >= 3; }));
  save_grab(form_about->widget(), "splash");
  EXPECT_FALSE(front->Visible);
  ASSERT_TRUE(run_until([] { return static_cast<bool>(front->Visible); }));
  // Ten ticks of 50 ms put the main window on screen after about half a second. The hidden
  // splash's timer then goes on counting to 30 before it stops.
  EXPECT_EQ(splash_ticks, 10);
  EXPECT_EQ(start_up_done, 1);
  EXPECT_TRUE(front->Timer1->Enabled);
  EXPECT_FALSE(form_about->Visible);  // the start-up hid it
  EXPECT_FALSE(Win_Ongo->Visible);    // no set-up asks for the trace window
  EXPECT_EQ(ongo_trace_on, 0);
  ASSERT_TRUE(run_until([] { return !form_about->Timer1->Enabled; }));
  EXPECT_EQ(splash_ticks, 30);
  save_grab(front->widget(), "main_window");
}

TEST_F(ProgramWindows, ClosingTheMainWindowEndsTheRunAndCallsTheExitFunctions) {
  ensure_application();
  create_program_windows();
  add_exit_fn(exit_b);
  add_exit_fn(exit_a);
  add_exit_fn(exit_c);
  // Closes the window from inside the event loop, since Run blocks the test. loop_ticks stays at 2
  // once the scheduler is running, so a poll every 50 ms cannot miss that value.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (front && front->Visible && loop_ticks == 2) front->Close();
  });
  closer.start(50);
  // Keeps Run from showing the main window itself, which is left to the splash.
  Application->ShowMainForm = false;
  Application->Run();  // returns once the main window is closed
  // Registered as b, a, c, the functions run in that same order, not in reverse.
  EXPECT_EQ(exit_order, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(shutting_down, 1);
  EXPECT_EQ(Application->FormCount(), 0);
}

TEST_F(ProgramWindows, CloseBoxOfTheSplashIsRefused) {
  ensure_application();
  Tform_about splash(nullptr);
  ASSERT_TRUE(splash.Visible);
  // Close leaves the splash visible, while the handler of its OK button hides it.
  splash.Close();
  EXPECT_TRUE(splash.Visible);
  splash.OKButtonClick(&splash);
  EXPECT_FALSE(splash.Visible);
}

TEST_F(MainLoop, FirstTickWaitsSecondSetsTheIntervalThirdRunsTheScheduler) {
  ensure_application();
  Tfront window(nullptr);
  prance_init();
  ASSERT_GT(add_any_prance(&SYS_prance, every_tick("count", count_task)), 0);
  // The fixture does not reset system_time, so the test measures from the value it finds.
  int t0 = system_time;
  // The first tick only sets a 400 ms interval and the second only sets 30 ms; neither moves the
  // clock nor runs a task. From the third on, each tick adds its 30 ms to system_time.
  window.Timer1Timer(window.Timer1);
  EXPECT_EQ(window.Timer1->Interval, 400);
  EXPECT_EQ(task_runs, 0);
  window.Timer1Timer(window.Timer1);
  EXPECT_EQ(window.Timer1->Interval, 30);
  EXPECT_EQ(task_runs, 0);
  EXPECT_EQ(system_time, t0);
  window.Timer1Timer(window.Timer1);
  EXPECT_EQ(task_runs, 1);
  EXPECT_EQ(system_time, t0 + 30);
  window.Timer1Timer(window.Timer1);
  EXPECT_EQ(system_time, t0 + 60);
}

namespace {
// A time of -1 means that the box has not been opened or not yet been answered; ask_once and the
// waiting test both rely on this.
int time_at_box = -1, time_after_box = -1, box_answer = 0;
qint64 box_open_ms = 0;
// A task that takes the plant's data, and one that does not.
int plant_runs = 0, other_runs = 0;
int plant_runs_at_box = -1, plant_runs_after_box = -1, other_runs_at_box = -1, other_runs_after_box = -1;
int plant_task() { return ++plant_runs; }
int other_task() { return ++other_runs; }
// Carries PRANCE_PLANT_DATA, the flag that lets a task run even in a tick that arrives while
// another tick is still busy.
prs plant_data_task() {
  prs p{};
  strncpy(p.name, "plant", sizeof p.name - 1);
  p.flags = PRANCE_PLANT_DATA;
  p.fn = plant_task;
  return p;
}
// Opens one modal box from inside a task and notes the clock and both run counts before and after
// it. The differences therefore cover just the time the box was open.
int ask_once() {
  // The scheduler calls this task again on later ticks, and without this guard each call would
  // open another box.
  if (time_at_box >= 0) return 0;
  plant_runs_at_box = plant_runs;
  other_runs_at_box = other_runs;
  time_at_box = system_time;
  QElapsedTimer open;
  open.start();
  // The answer is arranged before the box opens, because ask_ok_cancel does not return until the
  // box is closed. The 500 ms delay leaves room for about 16 ticks of 30 ms.
  answer_next_box(QMessageBox::Ok, 500);
  box_answer = ask_ok_cancel("Question", "Go on?");
  box_open_ms = open.elapsed();
  time_after_box = system_time;
  plant_runs_after_box = plant_runs;
  other_runs_after_box = other_runs;
  return 0;
}

TTimer* tick_timer = nullptr;
int nested_time = -1;
// Calls the tick again while the outer tick is still running this task, and keeps how far the
// clock moved. The inner tick runs only the plant's tasks, so it does not enter this function
// again.
int tick_inside_a_tick() {
  // A timer message handled by a nested message loop inside a task.
  int before = system_time;
  main_loop_tick(tick_timer);
  nested_time = system_time - before;
  return 0;
}
}  // namespace

// The ticks that come while a box is open inside a task run the tasks that
// take the plant's data, and only those.
TEST_F(MainLoop, AModalBoxInsideATaskRunsOnlyThePlantTasksAndTheLoopRecovers) {
  ensure_application();
  Tfront window(nullptr);
  prance_init();
  ASSERT_GT(add_any_prance(&SYS_prance, every_tick("ask", ask_once)), 0);
  ASSERT_GT(add_any_prance(&SYS_prance, every_tick("other", other_task)), 0);
  ASSERT_GT(add_any_prance(&SYS_prance, plant_data_task()), 0);
  window.Timer1->Enabled = true;
  ASSERT_TRUE(run_until([] { return time_after_box >= 0; }, 20000));
  EXPECT_EQ(box_answer, 1);
  // The limit lies a little under the 500 ms delay, and the five plant runs asked for below are
  // far fewer than the ticks due, so a slow machine still passes.
  EXPECT_GE(box_open_ms, 450);  // many 30 ms ticks were due meanwhile
  EXPECT_GT(time_after_box, time_at_box) << "the ticks in the box moved the loop's clock";
  EXPECT_GE(plant_runs_after_box - plant_runs_at_box, 5) << "the plant's tasks went on";
  EXPECT_EQ(other_runs_after_box, other_runs_at_box) << "no other task ran in the box";
  EXPECT_EQ(window.Timer1->Interval, 30);
  // After the box the loop runs on at its own pace.
  ASSERT_TRUE(run_until([] { return system_time >= time_at_box + 90; }));
  EXPECT_EQ(loop_busy, 0);
}

TEST_F(MainLoop, ATickArrivingInsideATickRunsOnlyThePlantTasks) {
  ensure_application();
  Tfront window(nullptr);
  tick_timer = window.Timer1;
  prance_init();
  ASSERT_GT(add_any_prance(&SYS_prance, every_tick("nested", tick_inside_a_tick)), 0);
  ASSERT_GT(add_any_prance(&SYS_prance, every_tick("other", other_task)), 0);
  ASSERT_GT(add_any_prance(&SYS_prance, plant_data_task()), 0);
  // The test with the modal box counts in the same two variables, so they start again from zero
  // here.
  plant_runs = other_runs = 0;
  // Two ticks bring the loop up and only the third runs the scheduler. In it the plant's task runs
  // once for the inner tick and once for the outer, giving 2, while the other task gets 1.
  for (int i = 0; i < 3; ++i) window.Timer1Timer(window.Timer1);
  EXPECT_EQ(nested_time, 30) << "the inner tick moved the clock by its interval";
  EXPECT_EQ(plant_runs, 2) << "in the tick and in the tick inside it";
  EXPECT_EQ(other_runs, 1) << "only in the tick";
  EXPECT_EQ(loop_busy, 0);
  // The count stops at 2, and neither the third tick nor the one nested in it raises it.
  EXPECT_EQ(loop_ticks, 2);
}

// There are 30 places: exit_c, exit_a and the 28 fillers take them all, as the repeated exit_c and
// the null pointer use none. exit_b is then turned away, so no 2 appears in exit_order.
TEST_F(ExitFunctions, RegisteredOnceInOrderAndAtMostThirty) {
  exit_order.clear();
  add_exit_fn(exit_c);
  add_exit_fn(exit_a);
  add_exit_fn(exit_c);  // again: no second entry
  add_exit_fn(nullptr);
  // Fill the remaining slots with distinct functions of no effect.
  static std::vector<int> filler_runs;
  using F = void (*)();
  // Lambdas without captures convert to plain function pointers, and they can reach filler_runs
  // because it is static. Each pushes a different number, so the list also proves the order of the
  // calls.
  static F fillers[] = {
#define FILLER(n) [] { filler_runs.push_back(n); }
      FILLER(0),  FILLER(1),  FILLER(2),  FILLER(3),  FILLER(4),  FILLER(5),  FILLER(6),
      FILLER(7),  FILLER(8),  FILLER(9),  FILLER(10), FILLER(11), FILLER(12), FILLER(13),
      FILLER(14), FILLER(15), FILLER(16), FILLER(17), FILLER(18), FILLER(19), FILLER(20),
      FILLER(21), FILLER(22), FILLER(23), FILLER(24), FILLER(25), FILLER(26), FILLER(27)};
#undef FILLER
  for (F f : fillers) add_exit_fn(f);
  add_exit_fn(exit_b);  // the 31st distinct function
  call_exit_fns();
  EXPECT_EQ(exit_order, (std::vector<int>{3, 1}));
  EXPECT_EQ(filler_runs.size(), 28u);
  EXPECT_EQ(filler_runs.front(), 0);
  EXPECT_EQ(filler_runs.back(), 27);
}

TEST_F(ExitFunctions, ShutdownStopsTheTimerAndCallsThemEvenInsideATick) {
  ensure_application();
  exit_order.clear();
  TTimer timer(nullptr);
  timer.Enabled = true;
  add_exit_fn(exit_a);
  loop_busy = 1;  // a shutdown nested in a tick must not wait for itself
  // The direct call must return although loop_busy is still 1, with the timer stopped and the exit
  // function called once.
  shutdown(&timer);
  EXPECT_EQ(shutting_down, 1);
  EXPECT_FALSE(timer.Enabled);
  EXPECT_EQ(exit_order, (std::vector<int>{1}));
}

TEST_F(MainWindow, ToolButtonsToggleTheTraceWindowTheKeyboardAndTheTimesWindow) {
  ensure_application();
  // CreateForm fills the global pointers, so all three windows must exist before the main window's
  // buttons act on them.
  Application->CreateForm(front);
  Application->CreateForm(Win_Ongo);
  Application->CreateForm(times_form);
  // Set before Show, because showing the main window is what turns ongo_trace_on from the
  // fixture's -1 into 1 here.
  trace_window_at_start = 1;  // the set-up keeps the trace window open
  front->Show();
  EXPECT_EQ(ongo_trace_on, 1);
  ASSERT_TRUE(Win_Ongo->Visible);
  QTest::mouseClick(front->ToolButton3->widget(), Qt::LeftButton);
  EXPECT_FALSE(Win_Ongo->Visible);
  EXPECT_EQ(ongo_trace_on, 0);
  QTest::mouseClick(front->ToolButton3->widget(), Qt::LeftButton);
  EXPECT_TRUE(Win_Ongo->Visible);
  EXPECT_EQ(ongo_trace_on, 1);
  QTest::mouseClick(front->ToolButton7->widget(), Qt::LeftButton);
  EXPECT_TRUE(front->PopKeys->Visible());
  EXPECT_FALSE(front->PopKeys->AutoHide);
  QTest::mouseClick(front->ToolButton7->widget(), Qt::LeftButton);
  EXPECT_FALSE(front->PopKeys->Visible());
  QTest::mouseClick(front->But_VidTime->widget(), Qt::LeftButton);
  EXPECT_TRUE(times_form->Visible);
  EXPECT_EQ(front->DdeServerItem1->Text.utf8(), "BEE");
  // The device name still holds its %d placeholder at this point, with no port number filled in.
  EXPECT_EQ(front->Rob0_Comm->DeviceName.utf8(), "COM%d");
}

TEST_F(MainWindow, KeysAndMouseMovesAnywhereStampTheOperatorActivity) {
  ensure_application();
  Application->CreateForm(front);
  Application->CreateForm(times_form);
  times_form->Show();
  // The clock is set by hand and no tick runs, so an exact match shows that umove_time took the
  // value system_time had at the event.
  system_time = 4000;
  umove_time = 0;
  // The key goes to the times window and not to the main one, so the stamp must come from handling
  // that covers the program's other windows too.
  QTest::keyClick(times_form->widget(), Qt::Key_X);  // another window of the program
  EXPECT_EQ(umove_time, 4000);
  system_time = 9000;
  QTest::mouseMove(times_form->widget(), QPoint(20, 20));
  EXPECT_EQ(umove_time, 9000);
  system_time = 12000;
  QTest::mouseClick(times_form->widget(), Qt::LeftButton);  // a click alone is no activity
  EXPECT_EQ(umove_time, 9000);
}
