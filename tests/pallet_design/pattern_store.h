// What the pallet design tests share: item files written into a fresh store
// folder and loaded into the pallet base, pattern, paths and Aligns groups
// with the program's field lists.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/store_item.h"
#include "tests/store/item_text.h"
#include "tests/store/store_test_support.h"

namespace pallet_test {

namespace fs = std::filesystem;

using store_test::Row;

using store_test::Item_Text;

extern const std::vector<std::string> layout_columns;
extern const std::vector<std::string> layers_columns;

// A "Layers:" table of rows label, Same_As (extras empty).
std::vector<Row> layers_rows(const std::vector<int>& same_as);

class Pattern_Store : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes an item file of the group (20 Aligns, 27 paths, 36 bases, 41 patterns).
  void write_item(int group, const std::string& name, const std::string& text);
  fs::path item_path(int group, const std::string& name) const;
  // Loads the four groups, bases and paths before patterns.
  void load();
  sUser* pattern(const std::string& name);
  // Whether the message line was asked to show a text containing the part.
  bool told(const std::string& part) const;

  fs::path root;
  std::vector<std::pair<sTitles*, int>> saved_fields;
};

}  // namespace pallet_test
