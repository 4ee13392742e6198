// A store of the cell's groups in a folder of the test's own: item files
// written by the test, loaded through the store with the cell's field
// definitions, the trace lines and warnings of the program kept, and saved
// files read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cell/cell_groups.h"
#include "app/shell/basics.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/host_callbacks.h"
#include "shared/text_utils.h"
#include "tests/robot_link/link_fixture.h"
#include "tests/run_folder.h"

namespace cell_test {

namespace fs = std::filesystem;

inline std::vector<std::string> traces;
inline std::vector<std::string> warnings;
inline int trace_switch = 1;
inline float saving_version = 3.3484f;
inline char saving_user[] = "Tester";

inline std::string read_text(const fs::path& path) { return link_test::read_file(path); }

inline void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// An item file's header for the version, then the given lines.
inline std::string item_file(const std::string& name, const std::string& version,
                             const std::string& lines) {
  return "-{-----------------------------------------------------\nName:  " + name +
         "\nSetup_Version:  " + version + "\nSetup_By:  Installer\nObj_ID:  1\nNotes: \n" +
         lines + "-}-----------------------------------------------------\n";
}

// A table field of an item file: key, column heads, rows of cells.
inline std::string table(const std::string& key, const std::vector<std::string>& columns,
                         const std::vector<std::vector<std::string>>& rows) {
  const std::string rule = "----------------------------------------------------\n";
  std::string heads = key.substr(0, key.size() - 1) + ";";
  for (std::string c : columns) {
    while (!c.empty() && (c.back() == '.' || c.back() == ':')) c.pop_back();
    heads += " " + c + ".";
  }
  std::string out = key + " \n" + rule + heads + " \n" + rule;
  for (const auto& row : rows) {
    for (const std::string& cell : row) out += cell + " | ";
    out += "\n";
  }
  return out + rule;
}

// The columns of a tool's box tables "Boxs_Teaching:" and "Demo_Pic:".
inline const std::vector<std::string> BOX_TEACH_COLS{"Offset_x.", "Offset_y.", "Offset_z.", "box_x.",
                                                     "box_y.",    "box_z.",    "nn_held_x.", "nn_held_y."};

class CellStore : public ::testing::Test {
 protected:
  void SetUp() override {
    traces.clear();
    warnings.clear();
    cKey_Base keys{};
    keys.trace_switch = &trace_switch;
    keys.trace_line = [](int, const char* text) { traces.emplace_back(text); };
    keys.warn = [](const char* message, const char* detail) {
      warnings.push_back(std::string(message) + "|" + (detail ? detail : ""));
    };
    keys.program_version = &saving_version;
    keys.user_name = saving_user;
    store_zero_functions(keys);
    register_cell_groups();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root = run_folder() / "cell_tests" / name;
    fs::remove_all(root);
    fs::create_directories(root);
  }
  fs::path folder_of(int group) const { return root / std::to_string(group); }
  fs::path file_of(int group, const std::string& name) const {
    return folder_of(group) / (name + ".txt");
  }
  void write_item(int group, const std::string& name, const std::string& text) const {
    write_text(file_of(group, name), text);
  }
  // Loads the group from its folder here; its items by name afterwards.
  void load(int group) {
    sAny_Group* g = store_group(group);
    ASSERT_NE(g, nullptr);
    fs::create_directories(folder_of(group));
    str_set(g->folder, folder_of(group).c_str(), sizeof g->folder);
    load_group_items(g, group);
  }
  sUser* item(int group, const char* name) { return get_item_by_name(group, name); }
  bool traced(const std::string& line) const {
    for (const std::string& t : traces)
      if (t == line) return true;
    return false;
  }
  bool traced_part(const std::string& part) const {
    for (const std::string& t : traces)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  fs::path root;
};

}  // namespace cell_test
