// A small palletising cell for the runtime tests: an application whose
// lines name their robots, the robots A and B, a graphics item, patterns,
// products and conditional patterns, written as item files into a fresh
// installation and loaded as the start-up does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/cell/app_setup.h"
#include "app/cell/cell_groups.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/plant_io/plant_io_start.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/store/group_folders.h"
#include "shared/ring_buffer.h"
#include "shared/host_callbacks.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "tests/app_setup/app_setup_support.h"
#include "tests/store/store_test_support.h"

namespace pall_test {

using app_setup_test::fs::path;
using app_setup_test::write_item;

// The lines of a table field in an item file: the key, the column heads and
// the rows, each row's cells given as they stand.
inline std::vector<std::string> table(const std::string& key, const std::vector<std::string>& columns,
                                      const std::vector<std::vector<std::string>>& rows) {
  const std::string rule = "----------------------------------------------------";
  std::string heads = key.substr(0, key.size() - 1) + ";";
  // The store heads every column with its key ending in one dot.
  for (std::string c : columns) {
    while (!c.empty() && (c.back() == '.' || c.back() == ':')) c.pop_back();
    heads += " " + c + ".";
  }
  std::vector<std::string> out{key + " ", rule, heads + " ", rule};
  for (const auto& row : rows) {
    std::string line;
    for (const std::string& cell : row) line += cell + " | ";
    out.push_back(line);
  }
  out.push_back(rule);
  return out;
}

// Whether the program traced the line (exactly), and the trace emptied.
inline bool traced(const std::string& line) {
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
    if (line == static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text) return true;
  return false;
}
// The program keeps its trace lines while the trace window is shown.
inline void clear_traces() {
  ensure_application();
  if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
  Win_Ongo->Visible = true;
  ongo_trace_on = 1;
  ongo_clear_list();
  while (num_in_buffer(&ongo_lines) > 0) get_from_buffer(&ongo_lines);
}

inline void add_lines(std::vector<std::string>* to, const std::vector<std::string>& lines) {
  to->insert(to->end(), lines.begin(), lines.end());
}

struct Cell {
  std::vector<std::string> line_robots{"A"};
  std::vector<std::string> application{"Type_App: Durovazod"};  // group 4 lines
  std::vector<std::string> pall_app;                            // group 32 lines
  std::vector<std::string> graphics;                            // group 33 lines
  // Further items: folder of the application ("Pallettes") -> name -> lines.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> items;
  std::vector<std::string> robot_a;
  std::vector<std::string> robot_b;
  // Per line its "input_segment_title:" ("In <n>" for a line not given).
  std::vector<std::string> segment_titles;
  // A start-up needs function buttons: a graphics item without them gets
  // one "Init" button on one line of one (unless this is false).
  bool default_buttons = true;

  std::vector<std::string> graphics_lines() const {
    std::vector<std::string> out = graphics;
    if (!default_buttons) return out;
    auto has = [&](const std::string& key) {
      for (const std::string& l : out)
        if (l.rfind(key, 0) == 0) return true;
      return false;
    };
    if (!has("Buttons_On_A_Line:")) out.push_back("Buttons_On_A_Line: 1");
    if (!has("Pall_App_Lines_Of_Buttons:")) out.push_back("Pall_App_Lines_Of_Buttons: 1");
    if (!has("Function_Buttons:"))
      add_lines(&out, table("Function_Buttons:", {"Caption.", "Function.", "Warn_Dir.", "Variable.",
                                                  "Robot_Variable_Type.", "Robot_Variable_Num."},
                            {{"Init", "Button INIT+ON+OFF", "", "", "", ""}}));
    return out;
  }

  path write() const {
    const path root = app_setup_test::fresh_installation();
    write_item(root, "Setups", "Default", "3.3484", {"Application: Cell"});
    write_item(root, "Applications", "Cell", "3.3484", application);
    const std::string app = "Applications/Cell/";
    write_item(root, app + "Robots", "A", "3.3484", robot_a);
    write_item(root, app + "Robots", "B", "3.3484", robot_b);
    std::vector<std::string> lines = {"Graphics: G", "Lines: " + std::to_string(line_robots.size())};
    lines.insert(lines.end(), pall_app.begin(), pall_app.end());
    for (size_t n = 0; n < line_robots.size(); n++) {
      const std::string name = "L" + std::to_string(n);
      lines.push_back("Line[" + std::to_string(n + 1) + "]: " + name);
      write_item(root, app + "One_Pall_Lines", name, "3.3484",
                 {"Robot: " + line_robots[n], "Line_Title: Line " + std::to_string(n + 1),
                  "input_segment_title: " +
                      (n < segment_titles.size() ? segment_titles[n] : "In " + std::to_string(n + 1))});
    }
    write_item(root, app + "One_Pall_Apps", "App", "3.3484", lines);
    write_item(root, app + "One_Pall_Graphics", "G", "3.3484", graphics_lines());
    for (const auto& [folder, named] : items)
      for (const auto& [name, item_lines] : named) write_item(root, app + folder, name, "3.3484", item_lines);
    return root;
  }
};

// Makes the installation's working folder current and loads its stores as
// the start-up does, with the fields of every group the runtime reads.
// before_assemble gives groups whose owners are not linked here their fields.
inline void load_cell_stores(const path& root, void (*before_assemble)() = nullptr) {
  store_test::enter_working_folder(root / "bin");
  store_test::record_host();
  static float version = 3.5f;
  vKey_Base.program_version = &version;
  static char user[] = "Tester";
  vKey_Base.user_name = user;
  str_set(app_data_folder, "../APP_DATA", sizeof app_data_folder);
  str_set(startup_setup_name, "Default", sizeof startup_setup_name);
  // The cells bring no texts: those of a start before (the demo's) are
  // forgotten, also where they were taken already, so captions and messages
  // show their tags.
  init_langs();
  call_fresh_text_fns();
  // The robots' links as a program finds them: none was lost a moment ago
  // (a case before may have timed one out, which holds its exchanges back).
  std::fill(std::begin(robot_link_lost_ms), std::end(robot_link_lost_ms), 0.0);
  register_plant_io_groups();
  register_app_setup_groups();
  register_pallet_design_groups();
  register_pall_groups();
  register_cell_groups();
  if (before_assemble) before_assemble();
  assemble_groups();
}

// Loads the cell, copies robots A and B as the application set-up does and
// starts the palletising module's data (before_assemble as above).
inline path start_cell(const Cell& cell, void (*before_assemble)() = nullptr) {
  renew_main_window();
  const path root = cell.write();
  load_cell_stores(root, before_assemble);
  clear_traces();
  // No work area of a start before: its copy points at rows its store gave back.
  for (sUser& item : work_area_items) std::memset(static_cast<void*>(&item), 0, sizeof(sUser));
  num_robot_items = 0;
  for (const char* name : {"A", "B"}) {
    sUser* robot = get_item_by_name(GRP_ROBOTS, name);
    EXPECT_NE(robot, nullptr) << name;
    if (robot) std::memcpy(static_cast<void*>(&robot_items[num_robot_items++]), robot, sizeof(sUser));
  }
  init_durovazod_module();
  EXPECT_STREQ(pall_app_item.Name, "App");
  return root;
}

// The same for a test that needs no front page: the program's table of
// screens (50) keeps every page a start makes for the rest of the process.
// The main window is given back however the start ends (a failed check or
// an exception out of it too), so the case's own tear-down finds it.
inline path start_cell_without_page(const Cell& cell, void (*before_assemble)() = nullptr) {
  struct Kept {
    Tfront* const window = front;
    ~Kept() { front = window; }
  } kept;
  front = nullptr;
  return start_cell(cell, before_assemble);
}

}  // namespace pall_test
