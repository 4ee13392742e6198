// The pallet plan of the hand-made pattern of ten layers of 60 boxes, and the
// box locations of one of its layers, beside the same number of bare matrix
// products (plus one clear of the plan record for the plan) in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "bench/hand60_pattern.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/pallet_plan.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/matrix.h"
#include "shared/text_utils.h"

namespace {

namespace fs = std::filesystem;

// Matrix products of one placing place: the corner inverse, the turn, the
// group, five corners (the makers not counted).
constexpr int PRODUCTS_PER_PLACE = 8;

sUser* load_pattern() { return load_hand60_pattern("bench_pallet_plan"); }

std::unique_ptr<sPall_Plan> plan = std::make_unique<sPall_Plan>();

void bare_products(int n) {
  sMatrix a = matrix_make_transform_from_coords("A", 1, 2, 3, 0, 0, 30);
  sMatrix b = matrix_make_transform_from_coords("B", 4, 5, 6, 0, 0, 60);
  for (int i = 0; i < n; i++) {
    a = matrix_operate("Final", &a, &b);
    benchmark::DoNotOptimize(a);
  }
}

// Placing places of the plan: 5 layers of 4 and 5 of 3, their two
// definitions computed once each.
constexpr int PLAN_PLACES = 4 + 3;

void BM_ComputePallPlan(benchmark::State& state) {
  sUser* pattern = load_pattern();
  if (pattern == nullptr) {
    state.SkipWithError("no pattern");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(compute_pall_plan(pattern, plan.get(), 0));
}
BENCHMARK(BM_ComputePallPlan);

void BM_BarePlanProducts(benchmark::State& state) {
  for (auto _ : state) {
    std::memset(static_cast<void*>(plan.get()), 0, sizeof *plan);
    benchmark::DoNotOptimize(plan.get());
    bare_products(PLAN_PLACES * PRODUCTS_PER_PLACE);
  }
}
BENCHMARK(BM_BarePlanProducts);

void BM_ComputeLayerPlaces(benchmark::State& state) {
  sUser* pattern = load_pattern();
  if (pattern == nullptr) {
    state.SkipWithError("no pattern");
    return;
  }
  static sPall_Layer layer;
  s1P* table = pattern_layout_table(pattern, 1);
  for (auto _ : state) benchmark::DoNotOptimize(compute_layer_places(&layer, pattern, table, 0, 0));
}
BENCHMARK(BM_ComputeLayerPlaces);

void BM_BareLayerProducts(benchmark::State& state) {
  for (auto _ : state) bare_products(4 * PRODUCTS_PER_PLACE);
}
BENCHMARK(BM_BareLayerProducts);

}  // namespace

BENCHMARK_MAIN();
