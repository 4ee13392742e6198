// One split placement of a 600 x 400 tray of 10 x 10 parts in three blocks,
// nesting on and off, corner clearance 0 and 5, as time per candidate part,
// beside one matrix_operate of two 4 x 4 transforms measured in the same
// run: "products_per_candidate" is the candidate's time in such products
// (the goal is at most 10).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/pick_place/arrange_layout.h"
#include "app/pick_place/arrange_placement.h"
#include "app/shell/trace.h"
#include "shared/matrix.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

namespace {

// The main block is 30 rows of 40 columns. BLOCKS lets the split fill the strips left over beside
// and above it, which candidates counts as two further blocks.
constexpr int ROWS = 30, COLUMNS = 40, BLOCKS = 3;

sTray_Layout tray(bool nesting, double avoid) {
  sTray_Layout l{};
  l.Tray_XX = 600;
  l.Tray_YY = 400;
  l.Part_XX = 10;
  l.Part_YY = 10;
  l.Part_Two_XX = nesting ? 15 : 0;
  l.Rim_Space = 10;
  l.Space_XX = 1;
  l.Space_YY = 1;
  l.Avoid_Corners = avoid;
  // The width rule runs once the part sizes and spaces are set. candidates reads part_xx_used,
  // which no line here assigns, so a layout must pass through tray before it is counted.
  apply_part_width_rule(l);
  build_container_frames(l);
  return l;
}

// The candidates of one split, by the blocks' counts.
long candidates(const sTray_Layout& l) {
  // With E = 10 the main block has 1200 places and ends at x0 = 40 * 11 + 20 = 460. The block
  // beside it has its part sides swapped: 130 / 11 gives 11 columns and 380 / 11 gives 34 rows,
  // 374 places. Above, y0 = 350 leaves 30 / 11 = 2 rows of 440 / 11 = 40, 80 places. The sum is
  // 1654. COLUMNS is even, so the term for an odd column count adds 0.
  const double R = l.Rim_Space, E = l.part_xx_used, Px = l.Part_XX, Py = l.Part_YY;
  const double Sx = l.Space_XX, Sy = l.Space_YY;
  double x0 = COLUMNS * (E + Sx) + 2 * R + (COLUMNS % 2 ? Px - E : 0);
  long n = static_cast<long>(ROWS) * COLUMNS;
  n += static_cast<long>(truncate_to_int((l.Tray_XX - R - x0) / (Py + Sx))) *
       truncate_to_int((l.Tray_YY - R - R) / (E + Sy));
  const double y0 = ROWS * (Py + Sy) + 2 * R;
  n += static_cast<long>(truncate_to_int(COLUMNS * (E + Sx) / (Py + Sx))) *
       truncate_to_int((l.Tray_YY - 2 * R - y0) / (E + Sy));
  return n;
}

// Mean time of one product over 200,000 calls, loop overhead included. Summing one element into
// sink keeps the products from being optimised away.
double product_ns() {
  const sMatrix a = matrix_make_transform_from_coords("A", 1, 2, 3, 10, 20, 30);
  const sMatrix b = matrix_make_transform_from_coords("B", 4, 5, 6, 40, 50, 60);
  constexpr int N = 200000;
  double sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < N; i++) {
    const sMatrix c = matrix_operate("C", &a, &b);
    sink += c.elements[0][3];
    benchmark::DoNotOptimize(sink);
  }
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / N;
}

void BM_ArrangeSplit(benchmark::State& state) {
  ongo_trace_on = 0;
  str_set(Plint_Setup_Application.param_slots[14].value, "5000", SLOT_VALUE_SIZE);
  const sTray_Layout l = tray(state.range(0) != 0, static_cast<double>(state.range(1)));
  const double product = product_ns();
  const long n = candidates(l);
  // The ratio rests on this own sum of times. The product and the candidate count are worked out
  // before the loop, so neither enters it.
  double total_ns = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    arrange_parts_split(l, ROWS, COLUMNS, BLOCKS);
    benchmark::DoNotOptimize(tray_split_places.count);
    total_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  }
  // For example, 165,400 ns a split over 1654 candidates is 100 ns each, or 10 products if a
  // product takes 10 ns.
  const double per_candidate = total_ns / static_cast<double>(state.iterations()) / static_cast<double>(n);
  state.counters["candidates"] = static_cast<double>(n);
  state.counters["accepted"] = tray_arrange_positions_accepted;
  state.counters["product_ns"] = product;
  state.counters["per_candidate_ns"] = per_candidate;
  state.counters["products_per_candidate"] = per_candidate / product;
  state.SetItemsProcessed(static_cast<int64_t>(n) * state.iterations());
  state.SetLabel("nesting " + std::to_string(state.range(0)) + ", Avoid_Corners " +
                 std::to_string(state.range(1)));
}
// Four runs: the first argument switches nesting, the second is the corner clearance.
BENCHMARK(BM_ArrangeSplit)->ArgsProduct({{0, 1}, {0, 5}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
