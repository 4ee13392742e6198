// Thirty line watchdogs "Monitor Pall" in their idle state, stepped by the
// scheduler as the main loop does, with no new robot data (the state that
// costs every tick of a running cell), beside the scheduler's pass over 30
// watchdogs that do nothing. The share of the 30 ms main-loop tick is the
// counter "tick_share_pct"; the goal is under 0.1 %.
#include <benchmark/benchmark.h>

#include "app/palletising/line_monitor.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/robot_monitor.h"
#include "shared/watchdog.h"

namespace {

constexpr double TICK_MS = 30;
constexpr int LINES = 30;

void report_share(benchmark::State& state) {
  state.counters["tick_share_pct"] = benchmark::Counter(
      TICK_MS * 1e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_IdleLineWatchdogs(benchmark::State& state) {
  dog_init(0);
  for (int n = 0; n < LINES; n++) {
    sPall_Line_Dog& d = pall_line_dogs[n];
    add_active_dog(0, "Monitor Pall", &d, pall_line_monitor_step, line_dog_states, LINE_DOG_STATES);
    d.line_index = n;
    d.step = LINE_DOG_MONITOR;
    d.pending_counter = robot_data_counter;
    line_dog_request[n] = 0;
  }
  for (auto _ : state) update_dog_fn();
  report_share(state);
  dog_init(0);
}
BENCHMARK(BM_IdleLineWatchdogs);

long idle_step(sDog*) { return -100; }
sDog plain[LINES];

void BM_IdleScheduler(benchmark::State& state) {
  dog_init(0);
  for (sDog& d : plain) add_active_dog(0, "dog", &d, idle_step, nullptr, 0);
  for (auto _ : state) update_dog_fn();
  report_share(state);
  dog_init(0);
}
BENCHMARK(BM_IdleScheduler);

}  // namespace

BENCHMARK_MAIN();
