// The exit measurement sequence's cost to the 30 ms main-loop tick, on the
// cell of its tests (the real front page offscreen, the simulated board and
// cameras): an idle tick of "Mezure" with three cameras and no lot at any
// (the poll reads the board and switches the idle cameras' outputs off; the
// states pass every camera), as "tick_share_pct"; goal under 1 %. And one
// recognition of a lot (the picture brought into the sequence's picture,
// the camera's program built, run and its results read) beside the
// program's run alone on the same picture in the same run; goal within 1.2 x.
#include "bench/cell_bench.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/front.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit_outputs.h"
#include "app/vision/lot_recognition.h"
#include "app/vision/measurement_run.h"
#include "app/vision/mezure_dog.h"
#include "app/vision/ueye_camera.h"
#include "app/vision/vision_start.h"
#include "platform/ueye/ueye.h"
#include "shared/stopwatch.h"
#include "tests/vcl/main_window.h"
#include "tests/vision/mezure_cell.h"

namespace {

using namespace mezure_test;



// Three measuring cameras on inputs 1 to 3 with two outputs each; camera
// 0's picture, 640 x 480 in colour, is a white lot (line 1).
bool make_cell() {
  static int made = 0;
  if (made) return made > 0;
  made = -1;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  show_main_window();
  front->Timer1->Enabled = false;
  forget_exit_data();
  camera_test::forget_cameras();
  std::vector<Cam> cameras;
  for (int n = 0; n < 3; n++)
    cameras.push_back(measuring("K" + std::to_string(n), n + 1, two_outputs(2 * n + 5, 2 * n + 6, "C1", "C2")));
  const auto root = pall_test::start_cell(mezure_cell(cameras), register_vision_groups);
  ongo_trace_on = 0;
  ueye_set_camera_root((root / "cameras").string());
  for (int n = 0; n < 3; n++)
    camera_test::write_jpeg(root / "cameras" / std::to_string(n + 1) / "lot.jpg", plain(640, 480, 255));
  if (!open_cell_board()) return false;
  set_inputs(0);
  dog_time = sys_time_ms();
  measurement_dog_step(&mezure_dog);
  if (camera_chart_ready != 1 || exit_buffer_count != 6) return false;
  made = 1;
  return true;
}

void BM_IdleMezureTick(benchmark::State& state) {
  if (!make_cell()) {
    state.SkipWithError("the cell did not start");
    return;
  }
  for (auto _ : state) {
    dog_time = sys_time_ms();
    measurement_dog_step(&mezure_dog);
  }
  report_tick_share(state);
}
BENCHMARK(BM_IdleMezureTick)->Unit(benchmark::kMicrosecond);

// What states 16 and 8 do for a lot standing at camera 0: its picture
// brought, its program built and run, the results scanned and the line
// decided.
void BM_RecognitionBringAndRun(benchmark::State& state) {
  if (!make_cell()) {
    state.SkipWithError("the cell did not start");
    return;
  }
  grab_camera_frame(0, nullptr);
  sDog dog{};
  for (auto _ : state) {
    mm_camera = 0;
    trigger_level[0] = 1;
    lot_decided[0] = 0;
    bring_camera_picture(0);
    mmez_analyse(&dog);
  }
  if (lot_decided[0] != 1 || decided_line[0] != 0) state.SkipWithError("the lot was not recognised");
  report_tick_share(state);
}
BENCHMARK(BM_RecognitionBringAndRun)->Unit(benchmark::kMicrosecond);

// The program's run alone on the same picture.
void BM_RunProgramAlone(benchmark::State& state) {
  if (!make_cell()) {
    state.SkipWithError("the cell did not start");
    return;
  }
  grab_camera_frame(0, nullptr);
  bring_camera_picture(0);
  sDog dog{};
  mm_camera = 0;
  trigger_level[0] = 1;
  mmez_analyse(&dog);  // builds the program once
  for (auto _ : state) run_measurement_program(0, &mm_image, &mm_program);
  report_tick_share(state);
}
BENCHMARK(BM_RunProgramAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return run_cell_benchmarks(argc, argv); }
