// The hand-made pattern of ten layers of 60 boxes (tests/fixtures/
// pallet_design/hand60), copied under the build folder and loaded with its
// pallet base, for the benchmarks that plan a pallet.
#pragma once

#include <filesystem>

#include "app/pallet_design/pallet_pattern.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"

// The pattern "Hand60", loaded once into a copy named after the benchmark;
// null when it could not be loaded.
inline sUser* load_hand60_pattern(const char* copy_name) {
  namespace fs = std::filesystem;
  static sUser* pattern = nullptr;
  if (pattern) return pattern;
  const fs::path root = fs::path(TEST_BUILD_DIR) / copy_name;
  fs::remove_all(root);
  fs::copy(fs::path(TEST_FIXTURES) / "pallet_design" / "hand60", root, fs::copy_options::recursive);
  register_pallet_design_groups();
  const struct {
    int group;
    const char* folder;
  } groups[] = {{GRP_PALL_BASE, "Pall_Bases"}, {GRP_PALLETTE, "Pallettes"}};
  for (const auto& g : groups) {
    str_set(Any_Groups[g.group]->folder, (root / g.folder).c_str(), GROUP_FOLDER_SIZE);
    load_group_items(Any_Groups[g.group], g.group);
  }
  pattern = get_item_by_name(GRP_PALLETTE, "Hand60");
  return pattern;
}
