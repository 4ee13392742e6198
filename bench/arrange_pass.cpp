// The "Optimise:" pass on a 600 x 400 tray of 10 x 10 parts beside the time
// of its placements measured one by one in the same run ("pass_vs_splits",
// goal at most 1.2), and the part offsets of a 70 x 70 container
// ("Extras:" 5000) beside 4,900 plain matrix_operate calls
// ("offsets_vs_products", goal at most 1.5). "ticks" gives the pass in
// 30 ms ticks of the window thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/pick_place/arrange_pass.h"
#include "app/pick_place/arrange_placement.h"
#include "app/pick_place/generic_offsets.h"
#include "app/shell/trace.h"
#include "app/store/object_paths.h"
#include "shared/matrix.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

sTray_Layout tray(double rim) {
  sTray_Layout l{};
  l.Tray_XX = 600;
  l.Tray_YY = 400;
  l.Part_XX = 10;
  l.Part_YY = 10;
  l.Rim_Space = rim;
  l.Space_XX = 1;
  l.Space_YY = 1;
  apply_part_width_rule(l);
  build_container_frames(l);
  return l;
}

void BM_OptimisePass(benchmark::State& state) {
  ongo_trace_on = 0;
  str_set(Plint_Setup_Application.param_slots[14].value, "5000", SLOT_VALUE_SIZE);
  const sTray_Layout l = tray(10);
  // The search's placements one by one: the mean time of one.
  int columns = 0, rows = 0;
  arrange_counts(l, &columns, &rows);
  const auto start = Clock::now();
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c <= columns; c++) arrange_parts_split(l, r, c, 3);
  const double per_split = ms_since(start) / ((rows + 1.0) * (columns + 1.0));
  double pass_ms = 0;
  for (auto _ : state) {
    const auto pass_start = Clock::now();
    arrange_parts_pass(l, 3);
    pass_ms += ms_since(pass_start);
  }
  pass_ms /= static_cast<double>(state.iterations());
  state.counters["splits"] = arrange_result.splits;
  state.counters["places"] = arrange_result.places;
  state.counters["split_ms"] = per_split;
  state.counters["pass_ms"] = pass_ms;
  state.counters["pass_vs_splits"] = pass_ms / (arrange_result.splits * per_split);
  state.counters["ticks"] = pass_ms / 30.0;
}
BENCHMARK(BM_OptimisePass)->Unit(benchmark::kMillisecond)->Iterations(3);

// 70 x 70 container offsets, no sub-container, against 4,900 products.
void BM_GenericOffsets(benchmark::State& state) {
  ongo_trace_on = 0;
  str_set(Plint_Setup_Application.param_slots[14].value, "5000", SLOT_VALUE_SIZE);
  ready_item_list(0);
  quick_allocate_buffer(&item_list_buffers[0]);
  sUser* record = static_cast<sUser*>(std::calloc(1, sizeof(sUser)));
  for (int i = 0; i < 70 * 70; i++) {
    snprintf(record->param_slots[0].value, SLOT_VALUE_SIZE, "%d", (i % 70) * 11);
    snprintf(record->param_slots[1].value, SLOT_VALUE_SIZE, "%d", (i / 70) * 11);
    snprintf(record->param_slots[3].value, SLOT_VALUE_SIZE, "%d", (i % 2) * 180);
    add_to_buffer(&item_list_buffers[0], record);
  }
  std::free(record);
  const sMatrix a = matrix_make_transform_from_coords("A", 1, 2, 0, 0, 0, 90);
  const sMatrix b = matrix_make_transform_from_coords("B", 4, 5, 0, 0, 0, 0);
  double sink = 0;
  const auto start = Clock::now();
  for (int i = 0; i < 70 * 70; i++) {
    const sMatrix c = matrix_operate("FCO", &a, &b);
    sink += c.elements[0][3];
    benchmark::DoNotOptimize(sink);
  }
  const double products_ms = ms_since(start);
  double build_ms = 0;
  for (auto _ : state) {
    const auto build_start = Clock::now();
    build_generic_offsets(nullptr);
    build_ms += ms_since(build_start);
  }
  build_ms /= static_cast<double>(state.iterations());
  state.counters["offsets"] = num_in_buffer(&generic_offsets[2]);
  state.counters["build_ms"] = build_ms;
  state.counters["products_ms"] = products_ms;
  state.counters["offsets_vs_products"] = build_ms / products_ms;
}
BENCHMARK(BM_GenericOffsets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
