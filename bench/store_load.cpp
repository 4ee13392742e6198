// Start-up load of the store: the 58 groups of the demo installation grown
// to 2,000 item files in all (copies of the demo's own items, each group's
// own where the demo has one), loaded by assemble_groups as the program does
// at start-up. Reports the time per load and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/store/group_folders.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/text_utils.h"

namespace fs = std::filesystem;

namespace {

constexpr int TOTAL_ITEMS = 2000;

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

std::string folder_of(int g) { return std::string(Any_Groups[g]->folder_template + 5); }

// The demo installation with every group folder filled up to its share of
// the 2,000 items.
fs::path build_store() {
  const fs::path root = BENCH_DIR;
  fs::remove_all(root);
  fs::copy(DEMO_DIR, root, fs::copy_options::recursive);
  const fs::path app_data = root / "APP_DATA";
  const fs::path application = app_data / "Applications" / "Demo_Pall";
  const fs::path fallback = app_data / "Applications" / "Demo_Pall.txt";
  int existing = 0;
  std::map<int, fs::path> folders;
  for (int g = 0; g < NUM_STORE_GROUPS; g++) {
    if (Any_Groups[g] == nullptr) continue;
    folders[g] = (g <= GRP_SETUPS ? app_data : application) / folder_of(g);
    fs::create_directories(folders[g]);
    for (const auto& e : fs::directory_iterator(folders[g]))
      if (e.path().extension() == ".txt") existing++;
  }
  int to_add = TOTAL_ITEMS - existing;
  const int groups = static_cast<int>(folders.size());
  int k = 0;
  for (const auto& [g, folder] : folders) {
    fs::path source = fallback;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".txt") source = e.path();
    const int share = to_add / (groups - k++);
    for (int i = 0; i < share; i++)
      fs::copy_file(source, folder / ("Copy_" + std::to_string(g) + "_" + std::to_string(i) + ".txt"));
    to_add -= share;
  }
  return root;
}

void BM_store_start_up_load(benchmark::State& state) {
  const fs::path root = build_store();
  const fs::path working = root / "bin";
  if (chdir(working.c_str()) != 0) {
    state.SkipWithError("no working folder");
    return;
  }
  str_set(WORKING_DIRECTORY, working.c_str(), TEXT_SIZE);
  str_adds(BASE_DIRECTORY, WORKING_DIRECTORY, "/..", TEXT_SIZE);
  str_adds(APP_DIRECTORY, BASE_DIRECTORY, "/APP_DATA", TEXT_SIZE);
  const double rss_before = peak_rss_mb();
  int items = 0;
  for (auto _ : state) {
    assemble_groups();
    items = 0;
    for (int g = 0; g < NUM_STORE_GROUPS; g++) items += num_items_in_group(g);
  }
  state.counters["items"] = items;
  state.counters["items_per_s"] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.counters["rss_before_MB"] = rss_before;
}
// The first load of the process, as at start-up, then repeated loads.
BENCHMARK(BM_store_start_up_load)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_store_start_up_load)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
