// A line's frame writing with writing on, against the simulated controller
// on loopback UDP, less its one-second wait after the paper frames; beside
// it, in the same run, the same thirteen robot writes issued directly
// through the guarded operations. The difference is what resolving the
// paths, the info lines and the job generation cost on top of the robot.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/palletising/box_cycle_frames.h"
#include "app/palletising/line_frames.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_groups.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "tests/line_init/line_cell.h"

namespace {

// The test cell, started once for the whole run.
struct Bench_Cell : line_test::Line_Cell {
  void TestBody() override {}
  bool ready = false;
  Bench_Cell() {
    SetUp();
    start();
    link_test::trace_on = 0;
    ongo_trace_on = 0;
    ready = robot_connected[0] == 1;
  }
};

Bench_Cell& bench_cell() {
  static Bench_Cell cell;
  return cell;
}

constexpr double ONE_SECOND = 1.0;

void BM_WriteLineRobotFrames(benchmark::State& state) {
  if (!bench_cell().ready) {
    state.SkipWithError("no simulated controller");
    return;
  }
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, 1);
  for (auto _ : state) {
    // The info window's list starts each run empty, outside the timing.
    pall_test::attach_info_list();
    const auto start = std::chrono::steady_clock::now();
    const int result = write_line_robot_frames(1, 1, get_line_pallette(1), folder, "KV1.JBI");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (result != 0) {
      state.SkipWithError("the frame writing failed");
      break;
    }
    state.SetIterationTime(took.count() - ONE_SECOND);
  }
}
BENCHMARK(BM_WriteLineRobotFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_SameWritesDirectly(benchmark::State& state) {
  if (!bench_cell().ready) {
    state.SkipWithError("no simulated controller");
    return;
  }
  sPass_To_Dll* t = &robot_driver_table;
  const sMatrix m = matrix_make_transform_from_coords("L", 100, 200, 300, 0, 0, 90);
  const sMatrix zero = zero_location_zappro();
  const bool with_wait = state.range(0) != 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    int r = robot_write_p(t, 0, 15, m);
    r |= robot_write_b(t, 0, 60, 0);
    r |= robot_write_user_frame(t, 0, 7, m, 100);
    r |= robot_write_location(t, 0, 64, m, 7);
    // The frame writing waits here.
    if (with_wait) wait_seconds(ONE_SECOND);
    r |= robot_write_user_frame(t, 0, 5, m, 100);
    r |= robot_write_location(t, 0, 62, m, 5);
    r |= robot_write_location(t, 0, 72, zero, 5);
    r |= robot_write_user_frame(t, 0, 8, m, 100);
    r |= robot_write_location(t, 0, 65, m, 8);
    r |= robot_write_location(t, 0, 73, zero, 8);
    r |= robot_write_i(t, 0, 70, 0);
    r |= robot_write_d(t, 0, 65, 0);
    r |= robot_write_d(t, 0, 62, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (r != 0) {
      state.SkipWithError("a write failed");
      break;
    }
    state.SetIterationTime(took.count() - (with_wait ? ONE_SECOND : 0));
  }
}
// 0: back to back; 1: with the same one-second wait after the paper writes.
BENCHMARK(BM_SameWritesDirectly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The job generation alone, as the frame writing calls it (writing off).
void BM_GenerateLineJob(benchmark::State& state) {
  if (!bench_cell().ready) {
    state.SkipWithError("no simulated controller");
    return;
  }
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, 1);
  for (auto _ : state) {
    line_geometry geometry{};
    if (generate_line_jobs(1, get_pall_line(1), get_line_pallette(1), &geometry, folder, "KV1.JBI", 0) != 0) {
      state.SkipWithError("the job was not generated");
      break;
    }
  }
}
BENCHMARK(BM_GenerateLineJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The cell's fixtures name their folders after the running test: the
// benchmarks run inside one.
TEST(LineFramesBench, Run) { benchmark::RunSpecifiedBenchmarks(); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
