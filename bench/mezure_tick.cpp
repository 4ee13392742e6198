// The exit measurement sequence's cost to the 30 ms main-loop tick, on the
// cell of its tests (the real front page offscreen, the simulated board and
// cameras): an idle tick of "Mezure" with three cameras and no lot at any
// (the poll reads the board and switches the idle cameras' outputs off; the
// states pass every camera), as "tick_share_pct"; goal under 1 %. And one
// recognition of a lot (its picture brought into the sequence's picture and
// the camera's program run) beside the program's run alone on the same
// picture in the same run; goal within 1.2 x.
#include "bench/cell_bench.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/front.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/exit/lot_recognition.h"
#include "app/vision/measurement_run.h"
#include "app/vision/exit/mezure_dog.h"
#include "app/vision/ueye_camera.h"
#include "app/vision/vision_start.h"
#include "platform/ueye/ueye.h"
#include "shared/stopwatch.h"
#include "tests/vcl/main_window.h"
#include "tests/vision/mezure_cell.h"

namespace {

using namespace mezure_test;



// Eight edge finds across the sides of the lot besides the light meter and
// the decision, as an exit program measures a lot before it decides.
Rows edge_finds() {
  const int windows[8][4] = {{20, 100, 100, 60}, {540, 100, 100, 60}, {20, 300, 100, 60}, {540, 300, 100, 60},
                             {200, 10, 100, 60}, {200, 410, 100, 60}, {400, 10, 100, 60}, {400, 410, 100, 60}};
  Rows rows;
  for (int k = 0; k < 8; k++) {
    const int* w = windows[k];
    rows.push_back(mez_row("Edge" + std::to_string(k), "Find", {"(0) Standard"},
                           {{14, std::to_string(w[0])}, {15, std::to_string(w[1])}, {16, std::to_string(w[2])},
                            {17, std::to_string(w[3])}, {18, "0"}, {19, "10"}, {20, "10"}, {21, "0"}, {22, "0"},
                            {23, "60"}}));
  }
  return rows;
}

// A white lot of 520 x 400 on a dark belt, 640 x 480 in colour.
camera_test::Picture white_lot() {
  camera_test::Picture p = plain(640, 480, 90);
  for (int y = 40; y < 440; y++)
    for (int x = 60; x < 580; x++)
      for (int b = 0; b < 3; b++) p.pixels[(static_cast<size_t>(y) * 640 + x) * 3 + b] = 255;
  return p;
}

// Three measuring cameras on inputs 1 to 3 with two outputs each; camera
// 0 pictures a white lot (line 1).
bool make_cell() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  show_main_window();
  front->Timer1->Enabled = false;
  forget_exit_data();
  camera_test::forget_cameras();
  std::vector<Cam> cameras;
  for (int n = 0; n < 3; n++)
    cameras.push_back(measuring("K" + std::to_string(n), n + 1, two_outputs(2 * n + 5, 2 * n + 6, "C1", "C2")));
  const auto root = pall_test::start_cell(mezure_cell(cameras, {}, "Yes", "", edge_finds()), register_vision_groups);
  ongo_trace_on = 0;
  ueye_set_camera_root((root / "cameras").string());
  for (int n = 0; n < 3; n++)
    camera_test::write_jpeg(root / "cameras" / std::to_string(n + 1) / "lot.jpg", white_lot());
  if (!open_cell_board()) return false;
  set_inputs(0);
  dog_time = sys_time_ms();
  measurement_dog_step(&mezure_dog);
  return camera_chart_ready == 1 && exit_buffer_count == 6;
}

// The lot standing at camera 0 brought into the sequence's picture and
// recognised (states 16 and 8), which builds the camera's program.
void recognise_lot_at_camera_0(sDog* dog) {
  mm_camera = 0;
  trigger_level[0] = 1;
  lot_decided[0] = 0;
  bring_camera_picture(0);
  mmez_analyse(dog);
}

void BM_IdleMezureTick(benchmark::State& state) {
  if (!cell_started(state, make_cell, "the cell did not start")) return;
  for (auto _ : state) {
    dog_time = sys_time_ms();
    measurement_dog_step(&mezure_dog);
  }
  report_tick_share(state);
}
BENCHMARK(BM_IdleMezureTick)->Unit(benchmark::kMicrosecond);

// A lot standing at camera 0: its picture brought into the sequence's
// picture and the camera's program run on it.
void BM_BringAndRun(benchmark::State& state) {
  if (!cell_started(state, make_cell, "the cell did not start")) return;
  grab_camera_frame(0, nullptr);
  sDog dog{};
  recognise_lot_at_camera_0(&dog);
  if (lot_decided[0] != 1 || decided_line[0] != 0) state.SkipWithError("the lot was not recognised");
  for (auto _ : state) {
    bring_camera_picture(0);
    run_measurement_program(0, &mm_image, &mm_program);
  }
  report_tick_share(state);
}
BENCHMARK(BM_BringAndRun)->Unit(benchmark::kMicrosecond);

// The whole recognition of states 16 and 8: the picture brought, the
// program built from its item, run, its results scanned and the line
// decided (with its event logged).
void BM_RecognitionOfALot(benchmark::State& state) {
  if (!cell_started(state, make_cell, "the cell did not start")) return;
  grab_camera_frame(0, nullptr);
  sDog dog{};
  for (auto _ : state) recognise_lot_at_camera_0(&dog);
  if (lot_decided[0] != 1) state.SkipWithError("the lot was not recognised");
  report_tick_share(state);
}
BENCHMARK(BM_RecognitionOfALot)->Unit(benchmark::kMicrosecond);

// The program's run alone on the same picture.
void BM_RunProgramAlone(benchmark::State& state) {
  if (!cell_started(state, make_cell, "the cell did not start")) return;
  grab_camera_frame(0, nullptr);
  sDog dog{};
  recognise_lot_at_camera_0(&dog);  // builds the program once
  for (auto _ : state) run_measurement_program(0, &mm_image, &mm_program);
  report_tick_share(state);
}
BENCHMARK(BM_RunProgramAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return run_cell_benchmarks(argc, argv); }
