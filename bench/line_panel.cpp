// One refresh of a line panel as the line watchdog makes it after new robot
// data (`refresh_line_display`: the choice boxes and their labels, the
// productivity meters), with the repaint it causes, on the front page of a
// three-line cell with two info rows and three meters on Qt's offscreen
// platform; beside the event pass alone (nothing changed). The share of the
// 30 ms main-loop tick is the counter "tick_share_pct"; the goal is under 1 %.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/palletising/front_registry.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_monitor.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"

namespace {

constexpr double TICK_MS = 30;

void report_share(benchmark::State& state) {
  state.counters["tick_share_pct"] = benchmark::Counter(
      TICK_MS * 1e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool ready = false;

// The cell is made by the tests' cell writer, which names its folder after
// the running test: the start runs as one test before the benchmarks.
TEST(LinePanelBench, Start) {
  show_main_window();
  pall_test::Cell cell;
  cell.line_robots = {"A", "A", "B"};
  const std::vector<std::string> columns{"Caption.", "Function.", "Warn_Dir.", "Variable.", "Robot_Variable_Type.",
                                         "Robot_Variable_Num."};
  cell.graphics = {"Front_Graphical_Layout: No", "Buttons_On_A_Line: 3", "Pall_App_Lines_Of_Buttons: 1"};
  pall_test::add_lines(&cell.graphics, pall_test::table("Infos:", {"Caption.", "Variable.", "Units."},
                                                        {{"Layers", "Product_Layers", "pcs"},
                                                         {"Height", "Line_Height", "mm"}}));
  pall_test::add_lines(&cell.graphics, pall_test::table("Meters:", columns,
                                                        {{"Pallets", "Palets", "", "", "", ""},
                                                         {"Units", "Units", "", "", "", ""},
                                                         {"Rate", "Products Per Minute", "", "", "", ""}}));
  cell.items["Pallettes"]["PA"] = {};
  pall_test::start_cell(cell);
  robot_monitor_dog.active = 0;
  QApplication::processEvents();
  ready = pall_work != nullptr && line_column(0) != nullptr && line_column(0)->meters[0] != nullptr;
  EXPECT_TRUE(ready);
}

bool started() { return ready; }

void BM_LinePanelRefresh(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no line panel");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    // New robot data: another pallet and unit count each time.
    pall_work->lines[0].pallets_done = 5 + (n & 1);
    pall_work->lines[0].units_done = 40 + (n & 1);
    n++;
    refresh_line_display(0, 1);
    QApplication::processEvents();
  }
  report_share(state);
}
BENCHMARK(BM_LinePanelRefresh);

void BM_EventPassAlone(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no line panel");
    return;
  }
  for (auto _ : state) QApplication::processEvents();
  report_share(state);
}
BENCHMARK(BM_EventPassAlone);

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (RUN_ALL_TESTS() != 0) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
