// Loading a 'Mezure' group of 200 programs of an older set-up version, each
// with an old find list of 40 definition texts that the load converts into
// find rows, set beside loading the same 200 programs in row form (the rows
// the conversion gives, saved as the program saves them) in the same run.
// Half the finds are Find (a window tool: 11 properties, three of them moved)
// and half Decision (9 properties from cell 24). Wall time per load of the
// whole group; per_program is the time per program.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/measurement_program.h"
#include "app/vision/mezure_group.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"

namespace fs = std::filesystem;

namespace {

constexpr int PROGRAMS = 200;
constexpr int FINDS = 40;
constexpr const char* RULE = "----------------------------------------------------\n";

// The old definition text of find f of program p.
std::string old_find(int p, int f) {
  const std::string name = "F" + std::to_string(p) + "_" + std::to_string(f);
  if (f % 2 == 0)
    return name + ",Find,0,Edge " + std::to_string(f) + ",Box,7,0,0,0,Main]" +
           "20,60,100,280,0,10,10,0,0,60,(0) Standard";
  return name + ",Decision,0,Check]1,{F" + std::to_string(p) + "_0.fi_xx},60,160,0,0,0,0,0";
}

std::string old_program(int p) {
  std::string text = std::string("-{") + RULE + "Name:  Old_" + std::to_string(p) +
                     "\nSetup_Version:  2.05\nObj_ID:  " + std::to_string(p + 1) +
                     "\nNotes: \ndisplay_color: \nCalibration: \nMez_Table: \nPanes: \n"
                     "Things: \nColors: \nFinds: " + std::to_string(FINDS) + "\n";
  for (int f = 1; f <= FINDS; f++)
    text += "Find[" + std::to_string(f) + "]: " + old_find(p, f - 1) + "\n";
  return text + "-}" + RULE + "\n";
}

void use_folder(const fs::path& folder) {
  str_set(store_group(GRP_MEZURE)->folder, folder.c_str(), GROUP_FOLDER_SIZE);
}

// The two folders, made once: the old programs, and the same programs as
// rows (loaded, converted, then each saved as the program saves it).
struct Stores {
  fs::path old_form = fs::path(BENCH_DIR) / "old_form";
  fs::path row_form = fs::path(BENCH_DIR) / "row_form";
  Stores() {
    register_mezure_group();
    fs::remove_all(BENCH_DIR);
    fs::create_directories(old_form);
    fs::create_directories(row_form);
    for (int p = 0; p < PROGRAMS; p++)
      std::ofstream(old_form / ("Old_" + std::to_string(p) + ".txt")) << old_program(p);
    sAny_Group* group = store_group(GRP_MEZURE);
    use_folder(old_form);
    load_group_items(group, GRP_MEZURE);
    use_folder(row_form);
    for (int i = 0; i < num_in_buffer(&group->items); i++)
      Save_Any_Item(group, static_cast<sUser*>(position_in_buffer(&group->items, i)));
  }
};

const Stores& stores() {
  static const Stores made;
  return made;
}

void load_from(benchmark::State& state, const fs::path& folder) {
  use_folder(folder);
  sAny_Group* group = store_group(GRP_MEZURE);
  for (auto _ : state) {
    load_group_items(group, GRP_MEZURE);
    benchmark::DoNotOptimize(group->items.data);
  }
  sUser* first = get_item_by_name(GRP_MEZURE, "Old_0");
  state.counters["rows"] = first ? table_rows(item_table(first, "Mez_Table:")) : 0;
  state.counters["per_program"] = benchmark::Counter(
      PROGRAMS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadOldFindLists(benchmark::State& state) { load_from(state, stores().old_form); }
BENCHMARK(BM_LoadOldFindLists)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFindRows(benchmark::State& state) { load_from(state, stores().row_form); }
BENCHMARK(BM_LoadFindRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
