// The whole robot job of a line with robot writes off, for a pattern of ten
// layers of 60 boxes (20 places of three boxes each), beside writing the
// same bytes of both its files (the job and its side file, each beside its
// place and renamed over it, as the generator leaves them) with plain
// buffered writes in the same run. Counters: the
// plain write's time, the ratio of the two and the generation's share of
// the main loop's 30 ms tick.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/palletising/motoman_job.h"
#include "app/shell/trace.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"
#include "tests/robot_job/job_cell.h"

namespace {

using namespace job_test;

constexpr double TICK_MS = 30.0;

Job_Cell& bench_cell() {
  static Job_Cell cell;
  static bool made = false;
  if (made) return cell;
  made = true;
  // The program generates with the trace window closed, its trace off.
  ongo_trace_on = 0;
  cell.prepare();
  cell.write_defaults();
  std::vector<Row> layout;
  for (int k = 0; k < 20; k++) {
    Row row = layout_row("(3) Pick_And_Place", "", 1, 3, 0);
    row[8] = std::to_string((k % 4) * 300);
    row[9] = std::to_string((k / 4) * 160);
    layout.push_back(row);
  }
  cell.write(GRP_PALL_BASE, Item_Text("EURO").field("Side_X:", "1200").field("Side_Y:", "800"));
  cell.write(GRP_PALLETTE, stack_pattern(layout, 10, "300", "50"));
  cell.load();
  make_variable("Product_Side_Z", 0, 200);
  return cell;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time of this thread in ms: on a machine shared with other builds
// the wall time is mostly waiting for a core, the CPU time is the work.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One file's bytes written line by line through a buffered file beside its
// place, then renamed over it.
void write_and_rename(const std::string& bytes, const std::string& path) {
  const std::string temporary = path + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) return;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    end = end == std::string::npos ? bytes.size() : end + 1;
    std::fwrite(bytes.data() + at, 1, end - at, f);
    at = end;
  }
  std::fclose(f);
  std::rename(temporary.c_str(), path.c_str());
}

// What the generator leaves on disk done plainly: the job and its side file,
// each written beside its place and renamed over it; the CPU time is added
// to *cpu.
double plain_write_ms(const std::string& job, const std::string& side, const std::string& job_path,
                      const std::string& side_path, double* cpu) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_ms();
  write_and_rename(side, side_path);
  write_and_rename(job, job_path);
  *cpu += cpu_ms() - cpu_start;
  return ms_since(start);
}

void BM_GenerateTenLayersOfSixtyBoxes(benchmark::State& state) {
  Job_Cell& cell = bench_cell();
  if (cell.generate("KV0.JBI", 0, "Stack") != 0) {
    state.SkipWithError("the job was not generated");
    return;
  }
  const std::string bytes = cell.job_text();
  const std::string side = cell.job_text(JOB_SIDE_FILE);
  const std::string plain_path = (cell.folder() / "plain.JBI").string();
  const std::string plain_side_path = (cell.folder() / "plain_side.txt").string();
  double generation = 0, plain = 0, generation_cpu = 0, plain_cpu = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_ms();
    benchmark::DoNotOptimize(cell.generate("KV0.JBI", 0, "Stack"));
    generation_cpu += cpu_ms() - cpu_start;
    generation += ms_since(start);
    state.PauseTiming();
    plain += plain_write_ms(bytes, side, plain_path, plain_side_path, &plain_cpu);
    state.ResumeTiming();
    runs++;
  }
  if (runs == 0) return;
  state.counters["job_bytes"] = static_cast<double>(bytes.size());
  state.counters["side_bytes"] = static_cast<double>(side.size());
  state.counters["generation_ms"] = generation / runs;
  state.counters["plain_write_ms"] = plain / runs;
  state.counters["ratio"] = plain > 0 ? generation / plain : 0;
  state.counters["generation_cpu_ms"] = generation_cpu / runs;
  state.counters["plain_write_cpu_ms"] = plain_cpu / runs;
  state.counters["cpu_ratio"] = plain_cpu > 0 ? generation_cpu / plain_cpu : 0;
  state.counters["tick_share"] = generation / runs / TICK_MS;
}
BENCHMARK(BM_GenerateTenLayersOfSixtyBoxes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
