// The idle cost of the cell: one main-loop tick with 30 registered tasks and
// 35 watchdogs whose steps do nothing, and a variable lookup by name.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "shared/periodic_tasks.h"
#include "shared/ring_buffer.h"
#include "shared/variables.h"
#include "shared/watchdog.h"

namespace {

int idle_task() { return 0; }
long idle_step(sDog*) { return 0; }
sDog dogs[MAX_DOGS];

void fill_scheduler(int period) {
  prance_init();
  dog_init(0);
  for (int i = 0; i < SYS_PRANCE_ENTRIES; i++) {
    prs p{};
    snprintf(p.name, sizeof p.name, "task %d", i);
    p.period = period;
    p.fn = idle_task;
    add_sys_prance(p);
  }
  for (int i = 0; i < MAX_DOGS; i++) add_active_dog(0, "dog", &dogs[i], idle_step, nullptr, 0);
}

void BM_TickNoneDue(benchmark::State& state) {
  fill_scheduler(1 << 30);
  for (auto _ : state) prance_periodic(30);
}
BENCHMARK(BM_TickNoneDue);

void BM_TickAllDue(benchmark::State& state) {
  fill_scheduler(0);
  for (auto _ : state) prance_periodic(30);
}
BENCHMARK(BM_TickAllDue);

void BM_VariableLookup700(benchmark::State& state) {
  quick_allocate_buffer(&buf_Vars);
  for (int i = 0; i < MAX_VARIABLES; i++)
    make_variable(("Line_" + std::to_string(i) + "_State").c_str(), 0, i);
  // The middle and the last of the list, written in other case.
  const char* names[] = {"LINE_350_STATE", "line_699_state"};
  int k = 0;
  for (auto _ : state) {
    double v = 0;
    benchmark::DoNotOptimize(get_variable(names[k++ & 1], 0, &v));
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_VariableLookup700);

}  // namespace

BENCHMARK_MAIN();
