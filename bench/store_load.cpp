// Loading the store, set beside reading the same files (the same bytes, in
// the same order) in the same run, in two layouts:
//
// - spread: the demo installation with its 58 groups grown to N item files
//   in all (copies of each group's own demo item where it has one), loaded
//   by assemble_groups as the program does at start-up (the set-ups, the
//   languages and the applications first, then every group but the set-ups);
// - one group: N copies of the demo's alarm item (a table of three rows) in
//   the alarm group's folder, loaded by load_group_items.
//
// Each BM_Load... has a BM_Read... of the same layout and size: the files
// the load took, read whole with read(2) in the load's order. The
// ...BesideReading cases run the same load and read those files after each
// load (outside the time), and give vs_read, the load against that reading
// in the same iterations: the figure to compare on a machine whose speed
// changes from minute to minute. Their load finds its records cold (the
// reading passed between), where the plain cases reload what the load
// before left in the caches. A load is a reload, as when a group is saved;
// BM_LoadOneGroupFresh is the same load into fresh storage.
//
// BM_StartupLoad is the start-up itself: each iteration starts a fresh
// process (this program again) that lets the subsystems give the groups
// their fields and callbacks, as the program's start-up does, then enters
// the spread store and assembles its groups once, and a fresh process that
// reads the same files in the same order; both are timed in the same
// iterations, from the start of the process to its end. vs_read is the one against the other, start_ms what a
// process that ends at once costs, and vs_read_past_start the ratio with
// that taken off both. This is the figure of a program's start; the plain
// loads above are reloads.
// All figures are wall time per load; per_item is the time per item, so the
// figures for N = 1,000 and N = 5,000 show whether a load stays linear. The copies
// share their identifiers, so every load also renumbers them.
//
// rss_MB is the resident memory after the last load, rss_growth_MB what the
// loads after the first added to it (reloads reuse the storage of the items
// they replace, so it stays near 0) and address_space_MB the process's
// address space. Run one case per process (--benchmark_filter) for the
// memory of one store: the stores of earlier cases stay in the process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/program/start_up.h"
#include "app/store/group_folders.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

namespace fs = std::filesystem;

namespace {

// A size of /proc/self/status ("VmRSS:", "VmSize:") in MiB.
double status_mb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, length, key) == 0) return std::stod(line.substr(length)) / 1024.0;
  return 0;
}

double rss_mb() { return status_mb("VmRSS:"); }

// The process's page faults so far (first writes into fresh pages).
long page_faults() {
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

std::string folder_of(int g) { return std::string(Any_Groups[g]->folder_template + 5); }

fs::path app_data(const fs::path& root) { return root / "APP_DATA"; }

// The stores of this run, made afresh on first use.
fs::path bench_root() {
  static const bool emptied = (fs::remove_all(BENCH_DIR), fs::create_directories(BENCH_DIR));
  (void)emptied;
  return BENCH_DIR;
}

// The demo installation with every group folder filled up to its share of
// the items.
fs::path build_spread_store(int total) {
  const fs::path root = bench_root() / ("spread_" + std::to_string(total));
  if (fs::exists(root)) return root;
  fs::copy(DEMO_DIR, root, fs::copy_options::recursive);
  const fs::path data = app_data(root);
  const fs::path application = data / "Applications" / "Demo_Pall";
  const fs::path fallback = data / "Applications" / "Demo_Pall.txt";
  int existing = 0;
  std::map<int, fs::path> folders;
  for (int g = 0; g < NUM_STORE_GROUPS; g++) {
    if (Any_Groups[g] == nullptr) continue;
    folders[g] = (g <= GRP_SETUPS ? data : application) / folder_of(g);
    fs::create_directories(folders[g]);
    for (const auto& e : fs::directory_iterator(folders[g]))
      if (e.path().extension() == ".txt") existing++;
  }
  int to_add = total - existing;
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

void enter_store(const fs::path& root) {
  const fs::path working = root / "bin";
  if (chdir(working.c_str()) != 0) std::perror("bench working folder");
  str_set(WORKING_DIRECTORY, working.c_str(), TEXT_SIZE);
  str_adds(BASE_DIRECTORY, WORKING_DIRECTORY, "/..", TEXT_SIZE);
  str_adds(APP_DIRECTORY, BASE_DIRECTORY, "/APP_DATA", TEXT_SIZE);
}

// The files of a group's items, in ring order (the order they were read).
void add_item_files(int g, std::vector<std::string>* files) {
  sAny_Group* group = store_group(g);
  if (group == nullptr) return;
  for (int i = 0; i < num_in_buffer(&group->items); i++) {
    const sUser* item = static_cast<const sUser*>(position_in_buffer(&group->items, i));
    if (item->is_folder) continue;
    std::string path = group->folder;
    if (item->folder[0]) path += std::string("/") + item->folder;
    files->push_back(path + "/" + item->file_name);
  }
}

// The files assemble_groups reads, in its order.
std::vector<std::string> spread_files() {
  std::vector<std::string> files;
  for (int g : {GRP_SETUPS, GRP_LANGUAGES, GRP_APPLICATIONS}) add_item_files(g, &files);
  for (int g = 0; g < NUM_STORE_GROUPS; g++)
    if (g != GRP_SETUPS) add_item_files(g, &files);
  return files;
}

long read_files(const std::vector<std::string>& files) {
  static char block[64 * 1024];
  long bytes = 0;
  for (const std::string& path : files) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) continue;
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes += n;
    close(fd);
  }
  return bytes;
}

// Wall time per item of one load.
benchmark::Counter per_item(double items) {
  return benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate |
                                              benchmark::Counter::kInvert);
}

void report(benchmark::State& state, int items, double rss_after_first, long faults) {
  state.counters["items"] = items;
  state.counters["faults_per_item"] =
      static_cast<double>(faults) / static_cast<double>(state.iterations()) / items;
  state.counters["per_item"] = per_item(items);
  state.counters["rss_MB"] = rss_mb();
  state.counters["rss_growth_MB"] = rss_mb() - rss_after_first;
  state.counters["address_space_MB"] = status_mb("VmSize:");
}

int items_in_store() {
  int items = 0;
  for (int g = 0; g < NUM_STORE_GROUPS; g++) items += num_items_in_group(g);
  return items;
}

// Runs the load once per iteration, and after each (outside the time) reads
// the files the load took: vs_read is the load's time against the reading's
// in the same iterations, which a busy machine slows alike.
template <class Load>
void load_beside_reading(benchmark::State& state, Load load, const std::vector<std::string>& files) {
  using Clock = std::chrono::steady_clock;
  Clock::duration loading {}, reading {};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    load();
    const Clock::time_point loaded = Clock::now();
    state.PauseTiming();
    benchmark::DoNotOptimize(read_files(files));
    reading += Clock::now() - loaded;
    loading += loaded - start;
    state.ResumeTiming();
  }
  state.counters["vs_read"] =
      reading.count() > 0 ? static_cast<double>(loading.count()) / static_cast<double>(reading.count()) : 0;
}

void BM_LoadSpread(benchmark::State& state) {
  enter_store(build_spread_store(static_cast<int>(state.range(0))));
  assemble_groups();
  const double rss_after_first = rss_mb();
  const long faults = page_faults();
  for (auto _ : state) assemble_groups();
  report(state, items_in_store(), rss_after_first, page_faults() - faults);
}

void BM_LoadSpreadBesideReading(benchmark::State& state) {
  enter_store(build_spread_store(static_cast<int>(state.range(0))));
  assemble_groups();
  load_beside_reading(state, [] { assemble_groups(); }, spread_files());
  state.counters["per_item"] = per_item(items_in_store());
}

void BM_ReadSpread(benchmark::State& state) {
  enter_store(build_spread_store(static_cast<int>(state.range(0))));
  assemble_groups();
  const std::vector<std::string> files = spread_files();
  for (auto _ : state) benchmark::DoNotOptimize(read_files(files));
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["per_item"] = per_item(static_cast<double>(files.size()));
}

// The alarm group with its folder holding the copies.
sAny_Group* one_group_store(int total) {
  enter_store(build_spread_store(0));
  assemble_groups();
  sAny_Group* group = store_group(GRP_ALARM);
  const fs::path folder = bench_root() / ("one_group_" + std::to_string(total));
  if (!fs::exists(folder)) {
    fs::create_directories(folder);
    const fs::path source =
        app_data(build_spread_store(0)) / "Applications" / "Demo_Pall" / "ALARM" / "Cell_Alarms.txt";
    for (int i = 0; i < total; i++)
      fs::copy_file(source, folder / ("Alarms_" + std::to_string(i) + ".txt"));
  }
  str_set(group->folder, folder.c_str(), sizeof group->folder);
  return group;
}

void BM_LoadOneGroup(benchmark::State& state) {
  sAny_Group* group = one_group_store(static_cast<int>(state.range(0)));
  load_group_items(group, GRP_ALARM);
  const double rss_after_first = rss_mb();
  const long faults = page_faults();
  for (auto _ : state) load_group_items(group, GRP_ALARM);
  report(state, num_in_buffer(&group->items), rss_after_first, page_faults() - faults);
}

void BM_LoadOneGroupBesideReading(benchmark::State& state) {
  sAny_Group* group = one_group_store(static_cast<int>(state.range(0)));
  load_group_items(group, GRP_ALARM);
  std::vector<std::string> files;
  add_item_files(GRP_ALARM, &files);
  load_beside_reading(state, [group] { load_group_items(group, GRP_ALARM); }, files);
  state.counters["per_item"] = per_item(num_in_buffer(&group->items));
}

// The same load into fresh storage, as a group's first load at start-up:
// before each load (outside the time) the ring is given up, its items' rows
// kept for reuse as a reload keeps them.
void BM_LoadOneGroupFresh(benchmark::State& state) {
  sAny_Group* group = one_group_store(static_cast<int>(state.range(0)));
  load_group_items(group, GRP_ALARM);
  const double rss_after_first = rss_mb();
  const long faults = page_faults();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < num_in_buffer(&group->items); i++)
      keep_rows_for_reuse(static_cast<sUser*>(position_in_buffer(&group->items, i)), 0);
    release_buffer(&group->items);
    state.ResumeTiming();
    load_group_items(group, GRP_ALARM);
  }
  report(state, num_in_buffer(&group->items), rss_after_first, page_faults() - faults);
}

void BM_ReadOneGroup(benchmark::State& state) {
  sAny_Group* group = one_group_store(static_cast<int>(state.range(0)));
  load_group_items(group, GRP_ALARM);
  std::vector<std::string> files;
  add_item_files(GRP_ALARM, &files);
  for (auto _ : state) benchmark::DoNotOptimize(read_files(files));
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["per_item"] = per_item(static_cast<double>(files.size()));
}

// One load of a large store (range 0 items; range 1: 1 one group, 0 spread)
// into this process, as at start-up: items is what the rings hold against
// files, the files listed; rss_MB the resident memory after it and
// rss_per_item_KB what the load added to it per item. Run alone
// (--benchmark_filter) for the memory of that store only.
void BM_LargeStore(benchmark::State& state) {
  const int total = static_cast<int>(state.range(0));
  const bool one_group = state.range(1) == 1;
  sAny_Group* group = one_group ? one_group_store(total) : nullptr;
  if (!one_group) enter_store(build_spread_store(total));
  const double rss_before = rss_mb();
  for (auto _ : state) {
    if (one_group)
      load_group_items(group, GRP_ALARM);
    else
      assemble_groups();
  }
  // The memory of the load itself: listing the files the items came from
  // below reads every record, which fills a page of each.
  const double rss_after = rss_mb();
  const double address_space = status_mb("VmSize:");
  std::vector<std::string> files;
  if (one_group)
    add_item_files(GRP_ALARM, &files);
  else
    files = spread_files();
  const int items = one_group ? num_in_buffer(&group->items) : items_in_store();
  long listed = 0;
  if (one_group) {
    for (const auto& e : fs::directory_iterator(group->folder)) listed += e.path().extension() == ".txt";
  } else {
    for (int g = 0; g < NUM_STORE_GROUPS; g++) {
      sAny_Group* each = store_group(g);
      if (each == nullptr || !fs::is_directory(each->folder)) continue;
      for (const auto& e : fs::directory_iterator(each->folder)) listed += e.path().extension() == ".txt";
    }
  }
  state.counters["items"] = items;
  state.counters["files"] = static_cast<double>(listed);
  state.counters["rss_MB"] = rss_after;
  state.counters["rss_per_item_KB"] = (rss_after - rss_before) * 1024.0 / std::max(items, 1);
  state.counters["address_space_MB"] = address_space;
}

// The process runs of BM_StartupLoad: this program started with one of
// these as its first argument does that and ends.
constexpr const char* RUN_STARTUP_LOAD = "--startup-load-of";
constexpr const char* RUN_READ_FILES = "--read-files-of";
constexpr const char* RUN_NOTHING = "--end-at-once";

std::string own_program;

// Starts this program with the given arguments, its output dropped, and
// waits for its end: the wall time in ms; the child's CPU time is added to
// *cpu_ms.
double run_process(const std::vector<std::string>& arguments, double* cpu_ms) {
  std::vector<char*> argv;
  std::string program = own_program;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int failed = posix_spawn(&child, own_program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  rusage usage {};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  *cpu_ms += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_StartupLoad(benchmark::State& state) {
  const fs::path root = build_spread_store(static_cast<int>(state.range(0)));
  enter_store(root);
  assemble_groups();
  const std::vector<std::string> files = spread_files();
  const fs::path list = bench_root() / ("files_" + std::to_string(state.range(0)) + ".txt");
  {
    std::ofstream out(list);
    for (const std::string& f : files) out << f << '\n';
  }
  double load = 0, read = 0, start = 0, load_cpu = 0, read_cpu = 0, start_cpu = 0;
  for (auto _ : state) {
    const double loaded = run_process({RUN_STARTUP_LOAD, root.string()}, &load_cpu);
    state.PauseTiming();
    const double was_read = run_process({RUN_READ_FILES, list.string()}, &read_cpu);
    const double started = run_process({RUN_NOTHING}, &start_cpu);
    state.ResumeTiming();
    if (loaded < 0 || was_read < 0 || started < 0) {
      state.SkipWithError("a process run failed");
      return;
    }
    load += loaded;
    read += was_read;
    start += started;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["per_item"] = per_item(static_cast<double>(files.size()));
  state.counters["read_ms"] = read / runs;
  state.counters["start_ms"] = start / runs;
  state.counters["load_cpu_ms"] = load_cpu / runs;
  state.counters["read_cpu_ms"] = read_cpu / runs;
  state.counters["vs_read"] = read > 0 ? load / read : 0;
  state.counters["vs_read_past_start"] = read > start ? (load - start) / (read - start) : 0;
}

BENCHMARK(BM_StartupLoad)->Arg(1000)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOneGroup)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOneGroupFresh)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadOneGroup)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadOneGroupBesideReading)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadSpread)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadSpreadBesideReading)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSpread)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargeStore)
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], RUN_STARTUP_LOAD) == 0) {
    // As the program starts: its subsystems give the groups their fields
    // and callbacks, then the store's groups are loaded.
    register_subsystem_groups();
    enter_store(argv[2]);
    assemble_groups();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], RUN_READ_FILES) == 0) {
    std::ifstream in(argv[2]);
    std::vector<std::string> files;
    for (std::string line; std::getline(in, line);) files.push_back(line);
    benchmark::DoNotOptimize(read_files(files));
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], RUN_NOTHING) == 0) return 0;
  own_program = fs::read_symlink("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
