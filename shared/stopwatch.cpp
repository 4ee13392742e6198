#include "shared/stopwatch.h"

#include <time.h>

#include <cstdint>

int system_time = 0;

namespace {

// The counter is CLOCK_MONOTONIC in nanoseconds; it always exists on Linux,
// so the millisecond fallback of other platforms is not needed.
constexpr double kFrequency = 1e9;

struct Watch {
  int64_t start = 0;
  int64_t paused_at = 0;
  int64_t last_lap = 0;
  bool started = false;
};
Watch watch;
bool clock_started = false;
bool stepped = false;
double stepped_ms = 0;
// What the real clock reading is moved by: the stepped time that passed.
double stepped_offset_ms = 0;

int64_t read_counter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Never 0, so that a paused-at of 0 keeps meaning "running".
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec + 1;
}

}  // namespace

int Pink() { return 888; }

double stopwatch(int command) {
  if (command < 0 || command > 6) return -1;
  const int64_t reading =
      (watch.paused_at == 0 || command == 1 || command == 4) ? read_counter() : watch.paused_at;
  switch (command) {
    case 0:
      watch.start = reading;
      watch.last_lap = reading;
      watch.started = true;
      return 0;
    case 1:
      // Resuming leaves out the paused time. Resuming a watch that was never
      // started starts it; resuming one that runs changes nothing, where the
      // plain formula would move the start by the whole counter reading.
      if (!watch.started) {
        watch.start = reading;
        watch.started = true;
      } else if (watch.paused_at != 0) {
        watch.start += reading - watch.paused_at;
      }
      watch.paused_at = 0;
      watch.last_lap = reading;
      return 0;
    case 2:
      watch.paused_at = reading;
      return 0;
    case 3:
      if (watch.paused_at != 0) watch.paused_at += static_cast<int64_t>(kFrequency / 10);
      return 0;
    case 4:
      return static_cast<double>(reading) / kFrequency;
    case 5:
      return static_cast<double>(reading - watch.start) / kFrequency;
    case 6: {
      const int64_t previous = watch.last_lap;
      watch.last_lap = reading;
      return static_cast<double>(reading - previous) / kFrequency;
    }
  }
  return -1;
}

namespace {
double real_time_ms() {
  if (!clock_started) {
    clock_started = true;
    stopwatch(1);
  }
  return stopwatch(5) * 1000.0;
}
}  // namespace

double sys_time_ms() { return stepped ? stepped_ms : real_time_ms() + stepped_offset_ms; }

void sys_clock_stepped(bool on) {
  if (on == stepped) return;
  if (on) {
    stepped_ms = sys_time_ms();
  } else {
    stepped_offset_ms = stepped_ms - real_time_ms();
  }
  stepped = on;
}

bool sys_clock_is_stepped() { return stepped; }

void sys_clock_step(double ms) {
  if (stepped && ms > 0) stepped_ms += ms;
}

void sys_delay_ms(double ms) {
  if (stepped) {
    sys_clock_step(ms);
    return;
  }
  const double t0 = sys_time_ms();
  while (sys_time_ms() - t0 < ms) {
  }
}

int read_clock() { return system_time; }
