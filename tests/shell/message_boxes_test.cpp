// Modal boxes, the message window, busy waits and date texts.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/message_boxes.h"
#include "tests/vcl/offscreen_app.h"

namespace {

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override { ensure_application(); }
  std::string lines() { return form_msg->box->Lines->Text().utf8(); }
};

}  // namespace

TEST_F(MessageTest, ShowMsgCaptionLinesAndAnimation) {
  show_msg("Robot", "Downloading", "job PAL1", 1);
  ASSERT_NE(form_msg, nullptr);
  EXPECT_TRUE(form_msg->Visible);
  EXPECT_EQ(form_msg->Caption.get().utf8(), "Robot");
  EXPECT_EQ(lines(), "Downloading\njob PAL1");
  EXPECT_TRUE(form_msg->Animate1->Visible);
  EXPECT_EQ(form_msg->FormStyle, fsStayOnTop);
  save_grab(form_msg->widget(), "message_window");
  show_msg(nullptr, "Next", nullptr, 0);  // a null caption keeps the last one
  EXPECT_EQ(form_msg->Caption.get().utf8(), "Robot");
  EXPECT_EQ(lines(), "Next");
  EXPECT_FALSE(form_msg->Animate1->Visible);
  show_msg("", "", nullptr, 0);
  EXPECT_EQ(form_msg->box->Lines->Count(), 0);
  show_msg("", nullptr, "", 0);  // an empty second line is an empty line
  EXPECT_EQ(form_msg->box->Lines->Count(), 1);
  hide_msg();
  EXPECT_FALSE(form_msg->Visible);
}

// The timed message stays its time asleep in the event loop: the timer's
// events come meanwhile (the main loop's ticks run the plant's tasks), the
// processor is not spun.
TEST_F(MessageTest, TimedMessageWaitsItsTimeAsleepWhileTimersGoOn) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.Interval = 10;
  timer.Enabled = true;
  ASSERT_TRUE(run_until([&] { return ticks > 0; }));
  int before = ticks;
  timespec cpu_before{}, cpu_after{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_before);
  QElapsedTimer t;
  t.start();
  show_msg_timed("Warning", "Pallet full", nullptr, 0.4);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_after);
  EXPECT_GE(t.elapsed(), 400);
  const double cpu_ms =
      (cpu_after.tv_sec - cpu_before.tv_sec) * 1e3 + (cpu_after.tv_nsec - cpu_before.tv_nsec) / 1e6;
  EXPECT_LT(cpu_ms, 100) << "processor time of a 400 ms message";
  EXPECT_GT(ticks, before + 5) << "the timer's events came while it was shown";
  EXPECT_FALSE(form_msg->Visible);
  EXPECT_EQ(lines(), "Pallet full");
  EXPECT_EQ(form_msg->Caption.get().utf8(), "Warning");
}

// The message shown for its time without holding the caller: the call
// returns at once, the window hides when the time is up. A later showing
// keeps the window for its own text, work that hides its progress window
// leaves a warning in its time standing, and OK hides it before its time.
TEST_F(MessageTest, MessageForItsTimeReturnsAtOnceAndHidesWhenTheTimeIsUp) {
  QElapsedTimer t;
  t.start();
  show_msg_for("Buffer", "Buffer [Jobs] Not Initialised ", nullptr, 0.3);
  EXPECT_LT(t.elapsed(), 250) << "the call returned before the message's time";
  EXPECT_TRUE(form_msg->Visible);
  EXPECT_EQ(form_msg->Caption.get().utf8(), "Buffer");
  EXPECT_EQ(lines(), "Buffer [Jobs] Not Initialised ");
  ASSERT_TRUE(run_until([] { return !form_msg->Visible; }, 10000));
  EXPECT_GE(t.elapsed(), 300) << "shown its time";

  struct Then {
    const char* what;
    std::function<void()> after;  // while the message is in its time
    bool stays;                   // the window is shown once that time is up
    std::string text;             // the text it shows
  };
  const std::vector<Then> cases = {
      {"a later message", [] { show_msg("Backing Up ", "src", "dst", 1); }, true, "src\ndst"},
      {"a later message for its time", [] { show_msg_for("Next", "second", nullptr, 0.6); }, false, "second"},
      {"work that hides its progress", [] { hide_msg(); }, false, "first"},
      {"OK", [] { form_msg->but_OK->OnClick(form_msg->but_OK); }, false, "first"},
  };
  for (const Then& then : cases) {
    SCOPED_TRACE(then.what);
    show_msg_for("Warning", "first", nullptr, 0.3);
    then.after();
    EXPECT_EQ(lines(), then.text);
    // Until the timer came (or was stopped).
    ASSERT_TRUE(run_until([] { return !form_msg->hide_timer->Enabled; }, 10000));
    EXPECT_EQ(static_cast<bool>(form_msg->Visible), then.stays);
    hide_msg();
    EXPECT_FALSE(form_msg->Visible);
  }
}

TEST_F(MessageTest, WaitsHoldTheThreadWithoutSpinning) {
  timespec before{}, after{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  QElapsedTimer t;
  t.start();
  wait_ms(300);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  EXPECT_GE(t.elapsed(), 300);
  const double cpu_ms = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
  EXPECT_LT(cpu_ms, 30) << "processor time of a 300 ms wait";
}

TEST_F(MessageTest, WaitsLastAtLeastTheirTime) {
  struct Case {
    double ms;
    bool seconds;
  };
  for (Case c : {Case{0, false}, Case{-5, false}, Case{500, false}, Case{0.2, true}}) {
    QElapsedTimer t;
    t.start();
    if (c.seconds)
      wait_seconds(c.ms);
    else
      wait_ms(c.ms);
    double wanted = c.seconds ? c.ms * 1000 : c.ms;
    EXPECT_GE(t.elapsed(), static_cast<qint64>(wanted)) << c.ms;
    EXPECT_LT(t.elapsed(), static_cast<qint64>(wanted) + 1000) << c.ms;
  }
}

TEST_F(MessageTest, AskOkCancelAndInfoBoxAnswer) {
  answer_next_box(QMessageBox::Ok);
  EXPECT_EQ(ask_ok_cancel("Line 1", "Start the line?"), 1);
  answer_next_box(QMessageBox::Cancel);
  EXPECT_EQ(ask_ok_cancel("Line 1", "Start the line?"), 2);
  std::string long_text(400, 'q');
  QString seen;
  QTimer::singleShot(200, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = box->windowTitle() + "|" + box->text();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(info_box(long_text.c_str()), IDOK);
  EXPECT_EQ(seen, "Info|" + QString(199, 'q'));
}

TEST_F(MessageTest, FatalBoxEndsTheProgramWithCode1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ensure_application();
        answer_next_box(QMessageBox::Ok);
        fatal_box("Problem Allocating Memory", "Debug Lines");
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(DateTexts, ReportFormats) {
  sDate_Words d{2024, 3, 5, 7, 5, 0, 0};
  double t = encode_date_time(d);
  EXPECT_STREQ(date_time_text(t), "5/3/2024.  7:05");
  EXPECT_STREQ(date_text(t), "5-3-2024");
  EXPECT_DOUBLE_EQ(encode_date_time(sDate_Words{1899, 12, 30, 0, 0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(encode_date_time(sDate_Words{1900, 1, 1, 12, 0, 0, 0}), 2.5);
  sDate_Words late = decode_date_time(encode_date_time(sDate_Words{2023, 12, 31, 23, 59, 59, 999}));
  EXPECT_EQ(late.year, 2023);
  EXPECT_EQ(late.day, 31);
  EXPECT_EQ(late.hour, 23);
  EXPECT_EQ(late.minute, 59);
  EXPECT_EQ(late.second, 59);
  EXPECT_EQ(late.millisecond, 999);
}

TEST(DateTexts, NowAgreesWithTheSystemClock) {
  sDate_Words now;
  now_decoded(&now);
  time_t t = time(nullptr);
  tm local;
  localtime_r(&t, &local);
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.month, local.tm_mon + 1);
  EXPECT_LT(now.millisecond, 1000);
  int a = now_ms();
  QElapsedTimer e;
  e.start();
  while (e.elapsed() < 200) {
  }
  int b = now_ms();
  EXPECT_GE(static_cast<int>(static_cast<unsigned>(b) - static_cast<unsigned>(a)), 190);
  EXPECT_LT(static_cast<int>(static_cast<unsigned>(b) - static_cast<unsigned>(a)), 1500);
}
