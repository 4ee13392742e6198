// The robot watchdog's monitoring state (state 2) on every tick, with 700
// named variables that the cell map watches and compares each tick, beside
// the idle tick of the scheduler (35 watchdogs that do nothing, as in
// runtime_tick). The share of the 30 ms main-loop tick is reported as the
// counter "tick_share_pct"; the goal is under 5 %.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/palletising/cell_map.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_monitor.h"
#include "app/store/watched_variables.h"
#include "shared/periodic_tasks.h"
#include "shared/ring_buffer.h"
#include "shared/variables.h"
#include "shared/watchdog.h"

namespace {

constexpr double TICK_MS = 30;

long idle_step(sDog*) { return 0; }
sDog dogs[MAX_DOGS];

void watch_700_variables() {
  quick_allocate_buffer(&buf_Vars);
  reset_watched_variables();
  for (int i = 0; i < MAX_VARIABLES; i++) {
    const std::string name = "Line_" + std::to_string(i) + "_State";
    make_variable(name.c_str(), 0, i);
    add_watched_variable(get_pnt_variable(name.c_str(), 0));
  }
}

void report_share(benchmark::State& state) {
  // Seconds per iteration over the tick's seconds, in percent.
  state.counters["tick_share_pct"] = benchmark::Counter(
      TICK_MS * 1e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_IdleTick(benchmark::State& state) {
  prance_init();
  dog_init(0);
  for (int i = 0; i < MAX_DOGS; i++) add_active_dog(0, "dog", &dogs[i], idle_step, nullptr, 0);
  for (auto _ : state) prance_periodic(30);
  report_share(state);
}
BENCHMARK(BM_IdleTick);

// Monitoring with every watched variable unchanged and the cell map's
// redraw armed, as after a drawing: the whole list is compared on each call; the input scan and the data reads are rate-limited
// and do not fall due between two calls here.
void BM_RobotMonitorState2(benchmark::State& state) {
  watch_700_variables();
  if (pall_work == nullptr) pall_work = static_cast<sPall_Work*>(std::calloc(1, sizeof(sPall_Work)));
  sDog dog{};
  dog.step = ROBOT_DOG_MONITOR;
  // The last scan was just now, so the second's scan never falls due.
  last_scan_ms = 1e300;
  last_var_check_ms = 1e300;
  cell_map_redraw_armed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(robot_monitor_step(&dog));
  report_share(state);
  if (dog.step != ROBOT_DOG_MONITOR) state.SkipWithError("left the monitoring state");
  if (num_watched_variables() != MAX_VARIABLES) state.SkipWithError("the watched list was redrawn");
}
BENCHMARK(BM_RobotMonitorState2);

}  // namespace

BENCHMARK_MAIN();
