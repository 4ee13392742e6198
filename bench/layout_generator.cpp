// The layout generator's search on a stress case (a 1200 x 1000 pallet with
// 30 mm spill, boxes of 50 mm, every option on), beside the same block
// fills done alone in the same run: the search should cost little more than
// its fills.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/pallet_design/layout_generator.h"

namespace {

layout_block stress_root() {
  layout_block b{};
  b.area_x = 1200 + 2 * 30;
  b.area_y = 1000 + 2 * 30;
  b.box_x = b.box_y = 50;
  b.min_x_boxes = 1;
  b.max_x_boxes = 1;
  b.min_y_boxes = 2;
  b.max_y_boxes = 3;
  b.weave_x = b.weave_y = b.no_weave = 1;
  b.plus_x = b.plus_y = 1;
  b.dual_pick = b.rotate_180 = b.mirror = 1;
  b.transform = matrix_create_unit_transform("Root");
  return b;
}

// The candidates' blocks in the order the search fills them (dual pick and
// mirror on): across X the exchanged-side block, then the first strip;
// across Y the turned rest, then the turned and exchanged strip.
std::vector<std::pair<layout_block, layout_block>> stress_candidates(const layout_block& root) {
  std::vector<std::pair<layout_block, layout_block>> out;
  const int nx = static_cast<int>(root.area_x / root.box_x);
  for (int d = root.min_x_boxes; d < nx; d += root.min_x_boxes) {
    layout_block a, c;
    make_same_block(&root, &a, d * root.box_x, root.area_y);
    make_same_block(&root, &c, root.area_x - d * root.box_x, root.area_y);
    c.boxes_turned = 1;
    std::swap(c.box_x, c.box_y);
    out.emplace_back(c, a);
  }
  const int ny = static_cast<int>(root.area_y / root.box_y);
  for (int d = root.min_y_boxes; d <= ny; d += root.min_y_boxes) {
    layout_block dd, b;
    make_turned_block(&root, &dd, d * root.box_y, root.area_x);
    dd.boxes_turned = 1;
    std::swap(dd.box_x, dd.box_y);
    make_turned_block(&root, &b, root.area_y - d * root.box_y, root.area_x);
    out.emplace_back(b, dd);
  }
  return out;
}

void BM_GeneratePallLayout(benchmark::State& state) {
  layout_block root = stress_root();
  const auto candidates = stress_candidates(root);
  for (auto _ : state) {
    generate_pall_layout(&root);
    benchmark::DoNotOptimize(layout_best.count);
  }
  state.counters["candidates/s"] = benchmark::Counter(
      static_cast<double>(candidates.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GeneratePallLayout);

void BM_BlockFillsAlone(benchmark::State& state) {
  layout_block root = stress_root();
  auto candidates = stress_candidates(root);
  generate_pall_layout(&root);  // takes the lists' storage
  for (auto _ : state) {
    for (auto& [first, second] : candidates) {
      quick_allocate_buffer(&layout_working);
      fill_block_with_picks(&first);
      fill_block_with_picks(&second);
    }
    benchmark::DoNotOptimize(layout_working.count);
  }
  state.counters["candidates/s"] = benchmark::Counter(
      static_cast<double>(candidates.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BlockFillsAlone);

}  // namespace

BENCHMARK_MAIN();
