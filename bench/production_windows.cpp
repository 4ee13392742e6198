// Cost of reading a year of production day files for the statistics: 365
// day files of 288 lines (one flush every 5 minutes), 5 records a line,
// read by read_production_windows in month windows, beside reading the same
// files line by line without parsing them, in the same run.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/pallet_design/production_records.h"
#include "shared/folders.h"
#include "shared/text_utils.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFirstDay = 45658;  // 1 January 2025
constexpr int kDays = 365;
constexpr int kLinesPerDay = 288;
constexpr int kRecordsPerLine = 5;

struct Year {
  fs::path root;
  Year() {
    const char* tmp = std::getenv("TMPDIR");
    root = fs::path(tmp ? tmp : "/tmp") / ("production_bench_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    fs::create_directories(root / "production");
    str_set(WORKING_DIRECTORY, (root / "work").c_str(), TEXT_SIZE);
    for (int d = 0; d < kDays; d++) {
      const int day = kFirstDay + d;
      FILE* f = std::fopen((root / "production" / (std::to_string(day) + ".DAY")).c_str(), "w");
      for (int l = 0; l < kLinesPerDay; l++) {
        const double t = day + (l + 1) / 289.0;
        std::fprintf(f, "[%f,%d]", t, kRecordsPerLine);
        for (int r = 0; r < kRecordsPerLine; r++)
          std::fprintf(f, "[Product %d,Category %d][%10.5f,%10.5f,%d,%d][%d,%d,1,0,0,0,0,0,0,0]", r, r % 2,
                       t - 0.003, t, 12 + r, r % 2, r, r);
        std::fputc('\n', f);
      }
      std::fclose(f);
    }
  }
  ~Year() { fs::remove_all(root); }
};

Year& year() {
  static Year y;
  return y;
}

int windows_read = 0;
void count_window(double, double, intptr_t) { windows_read++; }

void BM_ReadProductionWindows(benchmark::State& state) {
  year();
  for (auto _ : state) {
    windows_read = 0;
    // Twelve month windows of a year of 365 days.
    read_production_windows(kFirstDay, kFirstDay + kDays, kDays / 12.0, count_window, 0);
    benchmark::DoNotOptimize(windows_read);
  }
  state.counters["windows"] = windows_read;
  state.counters["records"] = num_in_buffer(&stats_records);
}
BENCHMARK(BM_ReadProductionWindows)->Unit(benchmark::kMillisecond);

// The same files, every line read and nothing parsed.
void BM_ReadDayFilesUnparsed(benchmark::State& state) {
  year();
  long lines = 0;
  for (auto _ : state) {
    lines = 0;
    char* line = nullptr;
    size_t capacity = 0;
    for (int d = 0; d < kDays; d++) {
      FILE* f = std::fopen((year().root / "production" / (std::to_string(kFirstDay + d) + ".DAY")).c_str(), "r");
      if (!f) continue;
      while (getline(&line, &capacity, f) > 0) lines++;
      std::fclose(f);
    }
    std::free(line);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ReadDayFilesUnparsed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
