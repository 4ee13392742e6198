// 'Mezure' items written as item files for the measurement tests: the find
// table under the group's own column headings, loaded through the store.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/measurement_program.h"
#include "tests/store/item_text.h"
#include "tests/store/store_test_support.h"

// Writes the item of that name with the find rows into folder (the 'Mezure'
// group's folder), loads the group and returns the item (null when it did
// not load).
inline sUser* write_mezure_item(const std::filesystem::path& folder, const std::string& name,
                                const std::vector<store_test::Row>& finds,
                                const std::vector<store_test::Row>& panes = {},
                                const std::vector<store_test::Row>& things = {},
                                const std::vector<store_test::Row>& colours = {}) {
  const sTitles* headings = title_columns(&Any_Groups[GRP_MEZURE]->fields[MEZ_TABLE_SLOT]);
  std::vector<std::string> columns;
  for (int c = 0; headings != nullptr && c < MEZ_TABLE_COLUMNS; c++)
    columns.push_back(headings[c].key);
  store_test::Item_Text text(name);
  text.field("display_color:", "").field("Calibration:", "");
  text.table("Mez_Table:", columns, finds).table("Panes:", {"name."}, panes);
  text.table("Things:", {"name."}, things);
  text.table("Colors:", {"name.", "HR.", "HY.", "S.", "I."}, colours);
  store_test::write_file(folder / (name + ".txt"), text.text());
  load_group_items(Any_Groups[GRP_MEZURE], GRP_MEZURE);
  return get_item_by_name(GRP_MEZURE, name.c_str());
}

// The program of an item built as the editor's (MEZ_EDITOR_PROGRAM in the
// flags) or as the given one, on the chart.
inline mez_program* build_item_program(sUser* item, int flags, mez_program* own, TRChart* chart) {
  mez_program* p = (flags & MEZ_EDITOR_PROGRAM) ? &edit_mez_program : own;
  build_measurement_program(p, chart, flags, item);
  return p;
}

// Find i of a program's ring.
inline mez_find* program_find(mez_program* p, int i) {
  return static_cast<mez_find*>(position_in_buffer(&p->finds, i));
}
