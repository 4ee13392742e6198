// The trigger and exit poll of ten exit cameras on the simulated I/O board,
// with the IO grid of the ongoing-details window showing (offscreen), beside
// the bare input read the poll makes, in the same run. The share of the
// 30 ms main-loop tick is the counter "tick_share_pct"; the goal for one
// poll is under 1 %.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/palletising/front_registry.h"
#include "app/plant_io/io_board.h"
#include "app/shell/trace.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/exit/trigger_poll.h"
#include "app/vision/vision_start.h"
#include "platform/daqnavi/daqnavi.h"
#include "bench/cell_bench.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"

namespace {

constexpr int CAMERAS = 10;

// Ten cameras, each with a trigger (inputs 1 to 5), a verify-exit input
// (6 to 10), an exit input (11 to 15), a source conveyor and two outputs.
bool make_cell() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  show_main_window();
  pall_test::Cell cell = exit_area_cell();
  cell.application.push_back("Device_IO: Sim_IO");
  std::vector<std::string> vision = {"Total_Num_Of_Cameras: " + std::to_string(CAMERAS)};
  for (int c = 0; c < CAMERAS; c++) {
    const std::string n = std::to_string(c);
    vision.push_back("Camera[" + std::to_string(c + 1) + "]: C" + n);
    cell.items["Cameras"]["C" + n] = {
        "Trigger: " + std::to_string(c % 5 + 1) + ",50", "Inp_Verify_Exit: " + std::to_string(c % 5 + 6),
        "Out_Exit: " + std::to_string(c % 5 + 11), "Source_Conveyor: K" + n, "Num_Outputs: 2",
        "Output[1]: " + std::to_string(c % 15 + 1), "Output[2]: " + std::to_string((c + 5) % 15 + 1),
        "O_Lines[1]: 1", "O_Lines[2]: 2,R", "O_Conveyor[1]: K" + std::to_string((c + 1) % CAMERAS),
        "O_Conveyor[2]: "};
  }
  cell.items["Vision"]["V"] = vision;
  cell.items["Devices"]["Sim_IO"] = {"Device_Type: 0, IO_Device_Advantech_DAQ", "Card_Name: USB-4702,BID#0",
                                     "deviceNumber: 0", "Num_Ports: 4", "Inputs: 16", "Outputs: 16"};
  daq_sim_reset();
  pall_test::start_cell(cell, register_vision_groups);
  ongo_trace_on = 0;
  if (!copy_io_device_item()) return false;
  io_image_size(&io_inputs, 16);
  io_image_size(&io_outputs, 16);
  open_io_board();
  Win_Ongo->Visible = true;
  Win_Ongo->SetBounds(0, 0, 900, 600);
  Win_Ongo->Pages->ActivePageIndex = Win_Ongo->IO_Tab->PageIndex();
  return true;
}

void set_inputs(int word) {
  daq_sim_set_input(0, 0, word & 0xFF);
  daq_sim_set_input(0, 1, (word >> 8) & 0xFF);
}

// Every trigger active and steady: the usual tick while lots stand at the
// cameras (the debounce compares, nothing is written).
void BM_PollTriggersActive(benchmark::State& state) {
  if (!cell_started(state, make_cell, "no cell with ten cameras and a board")) return;
  set_inputs(0x003E);
  poll_triggers_and_exits();
  for (auto _ : state) poll_triggers_and_exits();
  report_tick_share(state);
}
BENCHMARK(BM_PollTriggersActive)->Unit(benchmark::kMicrosecond);

// Every trigger low: each camera's outputs are switched off at every poll.
void BM_PollTriggersLow(benchmark::State& state) {
  if (!cell_started(state, make_cell, "no cell with ten cameras and a board")) return;
  set_inputs(0);
  poll_triggers_and_exits();
  for (auto _ : state) poll_triggers_and_exits();
  report_tick_share(state);
}
BENCHMARK(BM_PollTriggersLow)->Unit(benchmark::kMicrosecond);

// The one device access of the poll alone.
void BM_ReadIoInputs(benchmark::State& state) {
  if (!cell_started(state, make_cell, "no cell with ten cameras and a board")) return;
  set_inputs(0x003E);
  int word = 0;
  for (auto _ : state) {
    read_io_inputs(&word);
    benchmark::DoNotOptimize(word);
  }
  report_tick_share(state);
}
BENCHMARK(BM_ReadIoInputs)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return run_cell_benchmarks(argc, argv); }
