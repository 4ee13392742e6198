// Building a measurement program from its item, set beside copying the
// same number of finds in the same run. The item holds 40 find rows, every
// one of their 45 cells a text of 20 characters (Find rows, so 20
// properties each are read and split); the copy is 40 mez_find records
// copied whole into a ring of 40, which is the least a build must do.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/store/store_groups.h"
#include "app/vision/measurement_program.h"
#include "app/vision/mezure_group.h"

namespace {

sUser* program_item() {
  static sUser item;
  static bool made = false;
  if (made) return &item;
  made = true;
  register_mezure_group();
  fillin_empty_obj(store_group(GRP_MEZURE), GRP_MEZURE, &item, "Bench");
  s1P* table = item_table(&item, "Mez_Table:");
  for (int r = 0; r < MEZ_PROGRAM_FINDS; r++) {
    sBLine row;
    zero_bline(&row);
    for (int c = 0; c < MEZ_TABLE_COLUMNS; c++) {
      std::string text = c == 2 ? "Find" : "v=" + std::to_string(r * 100 + c);
      text.resize(20, c == 2 ? ' ' : '1');  // trailing blanks still name Find
      add_twig_to_bline(&row, c, text.c_str());
    }
    add_bline(table, &row);
  }
  return &item;
}

void BM_BuildMeasurementProgram(benchmark::State& state) {
  sUser* item = program_item();
  static mez_program program = make_mez_program();
  for (auto _ : state) {
    build_measurement_program(&program, nullptr, MEZ_EXIT_PROGRAM, item);
    benchmark::DoNotOptimize(program.finds.data);
  }
  state.counters["finds"] = num_in_buffer(&program.finds);
}
BENCHMARK(BM_BuildMeasurementProgram)->Unit(benchmark::kMicrosecond);

void BM_CopyFortyFinds(benchmark::State& state) {
  static mez_find finds[MEZ_PROGRAM_FINDS];
  for (int i = 0; i < MEZ_PROGRAM_FINDS; i++) fill_find_from_row(program_item(), i, &finds[i]);
  static S0buffer ring = heap_buffer("bench", sizeof(mez_find), MEZ_PROGRAM_FINDS);
  allocate_buffer(&ring);
  for (auto _ : state) {
    quick_allocate_buffer(&ring);
    for (const mez_find& find : finds) add_to_buffer(&ring, &find);
    benchmark::DoNotOptimize(ring.data);
  }
}
BENCHMARK(BM_CopyFortyFinds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
