/*
 * Gives a pallet design test its own item store: a fresh folder with one subfolder for each group
 * in test_groups, item files written there, and the groups' global records pointed at it. SetUp
 * keeps the groups' field lists before it puts the Aligns group on a two-key list, and TearDown
 * puts them back. A test writes its items first, then calls load, then looks patterns up by name
 * or checks the recorded messages.
 */
#include "tests/pallet_design/pattern_store.h"

#include "app/pallet_design/pallet_pattern.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/host_callbacks.h"
#include "shared/text_utils.h"

namespace pallet_test {

namespace {

// Lives at namespace scope because SetUp stores its address in vKey_Base, where it stays until
// TearDown.
float program_version = 3.5f;

// The Aligns group's own keys, as its items carry them.
sTitles aligns_fields[] = {
    {"Boxs_Rotation:", "Boxs_Rotation:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Sub_Line:", "Sub_Line:", nullptr, nullptr, 0, 0, nullptr, 0},
};

// The order matters twice: load walks it with patterns last, and TearDown matches saved_fields to
// it by index.
const int test_groups[] = {GRP_ALIGNS, GRP_PATHS, GRP_PALL_BASE, GRP_PALLETTE};

std::string folder_of(int group) {
  switch (group) {
    case GRP_ALIGNS: return "Align";
    case GRP_PATHS: return "paths";
    case GRP_PALL_BASE: return "Pall_Bases";
    default: return "Pallettes";
  }
}


}  // namespace

const std::vector<std::string> layout_columns = {
    "ID_Cycle", "cycle_type", "Y_Align",   "boxs_x",    "boxs_y", "rot",      "sheka",
    "con_pnt",  "plus_x_mm",  "plus_y_mm", "plus_z_mm", "dplace", "y_placed", "index"};
const std::vector<std::string> layers_columns = {"Step_Label", "Same_As", "Extra_x", "Extra_y",
                                                 "Extra_Z"};

// Labels count from 1 and Same_As is copied as given: {0, 1} makes the rows "1", "0" and "2", "1".
// An empty list makes no rows.
std::vector<Row> layers_rows(const std::vector<int>& same_as) {
  std::vector<Row> rows;
  for (size_t k = 0; k < same_as.size(); k++)
    rows.push_back({std::to_string(k + 1), std::to_string(same_as[k]), "", "", ""});
  return rows;
}

void Pattern_Store::SetUp() {
  store_test::record_host();
  vKey_Base.program_version = &program_version;
  root = store_test::fresh_folder();
  register_pallet_design_groups();
  for (int g : test_groups) {
    sAny_Group* group = Any_Groups[g];
    saved_fields.push_back({group->fields, group->field_count});
    if (g == GRP_ALIGNS) {
      group->fields = aligns_fields;
      group->field_count = 2;
    }
    fs::create_directories(root / folder_of(g));
    str_set(group->folder, (root / folder_of(g)).c_str(), sizeof group->folder);
  }
}

void Pattern_Store::TearDown() {
  // Runs over what was saved, so a SetUp that stopped early restores just the groups it reached.
  for (size_t i = 0; i < saved_fields.size(); i++) {
    sAny_Group* group = Any_Groups[test_groups[i]];
    group->fields = saved_fields[i].first;
    group->field_count = saved_fields[i].second;
  }
  vKey_Base.program_version = nullptr;
}

void Pattern_Store::write_item(int group, const std::string& name, const std::string& text) {
  store_test::write_file(item_path(group, name), text);
}

fs::path Pattern_Store::item_path(int group, const std::string& name) const {
  return root / folder_of(group) / (name + ".txt");
}

void Pattern_Store::load() {
  for (int g : test_groups) load_group_items(Any_Groups[g], g);
}

sUser* Pattern_Store::pattern(const std::string& name) {
  return get_item_by_name(GRP_PALLETTE, name.c_str());
}

// rfind with position 0 matches only at the start of a trace, so the part counts only in traces
// that begin with "Flashing".
bool Pattern_Store::told(const std::string& part) const {
  for (const std::string& t : store_test::traces)
    if (t.rfind("Flashing", 0) == 0 && t.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace pallet_test
