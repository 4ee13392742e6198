#include "shared/stopwatch.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(Stopwatch, MillisecondClockStartsNearZeroAndNeverGoesBack) {
  // The clock counts from the watch's start, which a test before may have
  // made long ago: the watch runs again and starts now. A stepped clock
  // before (a test on it) moved the clock on by its steps, and switched off
  // the clock goes on from there: that is kept.
  stopwatch(1);
  const double moved_on = sys_time_ms() - stopwatch(5) * 1000.0;
  EXPECT_GE(moved_on, -1.0);
  stopwatch(0);
  const double start = sys_time_ms();
  const double first = start - moved_on;
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1000.0);
  // Later readings are compared with the clock's own, not with first:
  // moved_on comes from two readings a few nanoseconds apart, so first
  // may stand that much after the clock.
  double previous = start;
  for (int i = 0; i < 1000; i++) {
    const double now = sys_time_ms();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

TEST(Stopwatch, DelayWaitsAtLeastItsTime) {
  double t0 = sys_time_ms();
  sys_delay_ms(0);
  EXPECT_LT(sys_time_ms() - t0, 5.0);
  t0 = sys_time_ms();
  sys_delay_ms(50);
  EXPECT_GE(sys_time_ms() - t0, 50.0);
  sys_delay_ms(-3);  // returns at once
}

TEST(Stopwatch, PauseLeavesThePausedTimeOut) {
  ASSERT_EQ(stopwatch(0), 0);
  usleep(100 * 1000);
  ASSERT_EQ(stopwatch(2), 0);
  const double at_pause = stopwatch(5);
  usleep(300 * 1000);
  EXPECT_DOUBLE_EQ(stopwatch(5), at_pause);  // frozen while paused
  ASSERT_EQ(stopwatch(3), 0);                 // step a tenth of a second
  EXPECT_NEAR(stopwatch(5), at_pause + 0.1, 1e-6);
  ASSERT_EQ(stopwatch(1), 0);
  const double after = stopwatch(5);
  EXPECT_GE(after, at_pause + 0.1);
  EXPECT_LT(after, at_pause + 0.25);  // the 300 ms pause is not counted
  // Resuming a running watch changes nothing.
  ASSERT_EQ(stopwatch(1), 0);
  EXPECT_NEAR(stopwatch(5), after, 0.05);
  EXPECT_GT(stopwatch(4), 0.0);
  stopwatch(6);
  EXPECT_GE(stopwatch(6), 0.0);
}

TEST(Stopwatch, UnknownCommandsChangeNothing) {
  stopwatch(0);
  usleep(20 * 1000);
  const double before = stopwatch(5);
  EXPECT_EQ(stopwatch(7), -1);
  EXPECT_EQ(stopwatch(-1), -1);
  EXPECT_GE(stopwatch(5), before);
  EXPECT_EQ(Pink(), 888);
}

TEST(Stopwatch, ReadClockReturnsTheSchedulersTime) {
  system_time = 12345;
  EXPECT_EQ(read_clock(), 12345);
  system_time = 0;
}
