// Cost of the item files of a cell's store: 1,000 items of a group with 40
// fields and two tables of 50 rows, written with the item writer and read
// back with the program's group loader (load_group_items). Wall time, and
// items per second of wall time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/item_file.h"
#include "app/store/group_loader.h"
#include "shared/ring_buffer.h"

namespace fs = std::filesystem;

namespace {

// Three benchmarks share one fixture, which holds a scratch folder, a hand-built group description
// and a single sample item. Writing saves that item over and over under a changing name and id;
// reading has the loader fill the group's buffer from the folder and checks the count. Reading
// needs the files of an earlier write.
constexpr int kItems = 1000;
constexpr int kFields = 40;
constexpr int kRows = 50;

struct StoreFixture {
  std::vector<std::string> keys;
  std::vector<sTitles> fields;
  sTitles columns[6];
  sAny_Group group{};
  std::unique_ptr<sUser> item = std::make_unique<sUser>();
  fs::path folder;

  StoreFixture() {
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps two runs at the same time out of each other's folder.
    folder = fs::path(tmp ? tmp : "/tmp") / ("item_files_bench_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::snprintf(group.folder, sizeof group.folder, "%s", folder.c_str());
    const char* column_keys[] = {"Layer.", "Thing.", "X.", "Y.", "Angle.", "Place."};
    for (int c = 0; c < 6; c++) columns[c] = sTitles{column_keys[c], "", "", nullptr, 0, 0, nullptr, 0};
    for (int k = 0; k < kFields; k++) keys.push_back("Field_Number_" + std::to_string(k) + ":");
    // A separate loop, after all keys exist: growing the vector moves its strings, and a short one
    // may hold its characters inside itself, so a pointer taken earlier could dangle.
    for (int k = 0; k < kFields; k++) {
      const bool table = k == 10 || k == 30;
      fields.push_back(sTitles{keys[k].c_str(), "", "", nullptr, table ? TYPE_TABLE : 0, 0,
                               table ? columns : nullptr, table ? 6 : 0});
    }
    // Taken after the last push_back, since growth would move the array.
    group.fields = fields.data();
    group.field_count = kFields;
    fillin_empty_obj(&group, 8, item.get(), "Pattern");
    for (int k = 0; k < kFields; k++) {
      std::snprintf(item->param_slots[k].value, SLOT_VALUE_SIZE, "value %d of a typical field", k);
      if (!(fields[k].type_flags & TYPE_TABLE)) continue;
      for (int r = 0; r < kRows; r++) {
        sBLine row;
        zero_bline(&row);
        // Ten rows share a value: rows 0 to 9 give 1, rows 40 to 49 give 5.
        add_int_to_bline(&row, 0, r / 10 + 1);
        add_twig_to_bline(&row, 1, "Box 400x300");
        add_dob_to_bline(&row, 2, 123.456 + r);
        add_dob_to_bline(&row, 3, 654.321 - r);
        // Cycles through 0, 90, 180 and 270; row 7 gives 270.
        add_int_to_bline(&row, 4, (r % 4) * 90);
        add_int_to_bline(&row, 5, r);
        add_bline(&item->param_slots[k], &row);
      }
    }
  }
  ~StoreFixture() { fs::remove_all(folder); }

  // Pass i = 7 saves "Pattern 0007" with id 8. A failed save ends the run, so no figure comes from
  // a partial set.
  void write_all() {
    for (int i = 0; i < kItems; i++) {
      std::snprintf(item->Name, sizeof item->Name, "Pattern %04d", i);
      item->Obj_ID = i + 1;
      if (Save_Any_Item(&group, item.get()) != 0) std::abort();
    }
  }

  // Reads every item back as the program loads a group; a reload reuses
  // the rows storage of the items it replaces.
  void read_all() {
    load_group_items(&group, 8);
    // A short or surplus load aborts, which also keeps the index of the last item valid.
    if (num_in_buffer(&group.items) != kItems) std::abort();
    const sUser* last = static_cast<const sUser*>(position_in_buffer(&group.items, kItems - 1));
    benchmark::DoNotOptimize(last->Obj_ID);
  }
};

StoreFixture& fixture() {
  static StoreFixture f;
  return f;
}

void BM_WriteAndReadItems(benchmark::State& state) {
  for (auto _ : state) {
    fixture().write_all();
    fixture().read_all();
  }
  // An iteration's write and read of the same item count as one item.
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_WriteAndReadItems)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_WriteItems(benchmark::State& state) {
  for (auto _ : state) fixture().write_all();
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_WriteItems)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadItems(benchmark::State& state) {
  // Runs before the timed loop, so the files exist even when this benchmark is run alone.
  fixture().write_all();
  for (auto _ : state) fixture().read_all();
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ReadItems)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
