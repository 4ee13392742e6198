// What the benchmarks on the palletising tests' cell share: the share of the
// 30 ms main-loop tick an iteration takes, as the counter "tick_share_pct",
// and the program's main. The cell helpers name their folder after the
// running test, so the benchmarks run inside one test.
#pragma once

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include "tests/palletising/pall_cell.h"

constexpr double MAIN_LOOP_TICK_MS = 30;

inline void report_tick_share(benchmark::State& state) {
  state.counters["tick_share_pct"] = benchmark::Counter(
      MAIN_LOOP_TICK_MS * 1e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The exit benchmarks' cell: three lines of robot A on the graphical front
// page, one area "Exit", vision on through the item "V".
inline pall_test::Cell exit_area_cell() {
  pall_test::Cell cell;
  cell.line_robots = {"A", "A", "A"};
  cell.graphics = {"Front_Graphical_Layout: Yes"};
  cell.application = {"Type_App: Durovazod", "Use_Vision: Yes", "Vision: V"};
  pall_test::add_lines(&cell.application, pall_test::table("Areas:", {"Area_Title.", "Robot1.", "Robot2.", "Robot3."},
                                                           {{"Exit", "A", "", ""}}));
  return cell;
}

// Whether the program's cell started: make is called once, at the first
// benchmark that asks, and its answer kept; a benchmark whose cell did not
// start is skipped with the text.
inline bool cell_started(benchmark::State& state, bool (*make)(), const char* failure) {
  static int made = 0;
  if (made == 0) made = make() ? 1 : -1;
  if (made < 0) state.SkipWithError(failure);
  return made > 0;
}

inline int cell_bench_argc;
inline char** cell_bench_argv;

TEST(CellBench, Run) {
  benchmark::Initialize(&cell_bench_argc, cell_bench_argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

// The body of the benchmark program's main.
inline int run_cell_benchmarks(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  cell_bench_argc = argc;
  cell_bench_argv = argv;
  return RUN_ALL_TESTS();
}
