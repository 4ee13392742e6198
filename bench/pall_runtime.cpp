// The palletising runtime's two hot paths, each beside its bare part in the
// same run: one run of "monitor_robot_net" (a read of a robot's 400 network
// outputs and their packing) beside a bare 400-output read through the
// driver table, against the simulated controller on loopback UDP; and a
// product choice without drawing (names, Selected.txt, product variables,
// working copy, pallet plan) beside the pallet plan alone, on the hand-made
// pattern of ten layers of 60 boxes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "bench/hand60_pattern.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/pallet_plan.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/robot_net_monitor.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/screens/screens.h"
#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/text_utils.h"
#include "tests/robot_link/link_fixture.h"

namespace {

namespace fs = std::filesystem;

bool make_work_block() {
  if (pall_work == nullptr) pall_work = static_cast<sPall_Work*>(std::calloc(1, sizeof(sPall_Work)));
  return pall_work != nullptr;
}

// One robot on line, its link open to the simulated controller.
struct Robot_Cell {
  link_test::Link link{link_test::Transport::udp};
  bool ready = false;
  Robot_Cell() {
    if (!link.start()) return;
    link_test::trace_on = 0;
    link.table.report_results = 1;
    link.table.result_fn = [](int, int, int, const char*) {};
    if (link.connect() != 0) return;
    robot_driver_table = link.table;
    robot_connected[0] = 1;
    num_robot_items = 1;
    str_set(robot_items[0].param_slots[ROBOT_FIELD_SIMULATE].value, "", SLOT_VALUE_SIZE);
    str_set(Plint_Setup.param_slots[SETUP_FIELD_ONLINE].value, "On", SLOT_VALUE_SIZE);
    ongo_trace_on = 0;
    ready = make_work_block();
  }
};

Robot_Cell& robot_cell() {
  static Robot_Cell cell;
  return cell;
}

void BM_MonitorRobotNet(benchmark::State& state) {
  if (!robot_cell().ready) {
    state.SkipWithError("no simulated controller");
    return;
  }
  const int before = pall_work->robots[0].net_read_count;
  for (auto _ : state) benchmark::DoNotOptimize(monitor_robot_net());
  if (pall_work->robots[0].net_read_count - before != static_cast<int>(state.iterations()))
    state.SkipWithError("a read failed");
}
BENCHMARK(BM_MonitorRobotNet)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareNetworkRead(benchmark::State& state) {
  if (!robot_cell().ready) {
    state.SkipWithError("no simulated controller");
    return;
  }
  unsigned short values[ROBOT_NET_INPUTS];
  const int first = robot_io_address(35000, 1);
  for (auto _ : state) {
    if (robot_driver_table.read_io(0, first, ROBOT_NET_INPUTS, values) != 0) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(values);
  }
}
BENCHMARK(BM_BareNetworkRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

sUser* load_pattern() {
  sUser* pattern = load_hand60_pattern("bench_pall_runtime");
  // Selected.txt goes into the run-time folder of line 0 under that folder.
  str_set(WORKING_DIRECTORY, (fs::path(TEST_BUILD_DIR) / "bench_pall_runtime").c_str(), TEXT_SIZE);
  return pattern;
}

std::unique_ptr<sPall_Plan> plan = std::make_unique<sPall_Plan>();

void BM_SelectLineProductWithoutDrawing(benchmark::State& state) {
  sUser* pattern = load_pattern();
  if (pattern == nullptr || !make_work_block()) {
    state.SkipWithError("no pattern");
    return;
  }
  ongo_trace_on = 0;
  // Line 0 shown in a column without a chart, on an open screen.
  clear_front_registry();
  line_columns[0].screen = 0;
  now_tabs.count = 1;
  now_tabs.entries[0] = 0;
  for (auto _ : state)
    if (select_line_product(0, "Hand60") != 0) {
      state.SkipWithError("selection failed");
      break;
    }
}
BENCHMARK(BM_SelectLineProductWithoutDrawing)->Unit(benchmark::kMicrosecond);

void BM_ComputePallPlanAlone(benchmark::State& state) {
  sUser* pattern = load_pattern();
  if (pattern == nullptr) {
    state.SkipWithError("no pattern");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(compute_pall_plan(pattern, plan.get(), 0));
}
BENCHMARK(BM_ComputePallPlanAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
