// A production cell for the tests: a temporary installation (working folder
// "work" with the production, reports and Misc_Vars folders beside and in
// it), a fixed time zone with daylight saving, a wall clock the test sets,
// the history set-up, the application and set-up items, and lines whose
// names, categories, robots and variable blocks the test chooses.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/pallet_design/pall_line_hooks.h"
#include "app/pallet_design/production_records.h"
#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/shell/service_hooks.h"
#include "app/shell/trace.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/periodic_tasks.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "tests/robot_link/link_fixture.h"
#include "tests/vcl/offscreen_app.h"

namespace production_test {

// Central European time: the clocks go forward on the last Sunday of March
// at 02:00 and back on the last Sunday of October at 03:00.
inline const char* const TIME_ZONE = "CET-1CEST,M3.5.0,M10.5.0/3";

inline std::string read_text(const std::string& path) { return link_test::read_file(path); }
inline void write_text(const std::string& path, const std::string& text) { link_test::write_file(path, text); }

// True for folders as well as files, since it asks only whether the path can be looked up.
inline bool path_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

inline std::string fixture(const std::string& name) {
  return read_text(std::string(TEST_FIXTURES) + "/production/" + name);
}

// The moment of a local wall-clock time in the test's time zone.
inline time_t local_moment(int year, int month, int day, int hour, int minute, int second = 0) {
  // The tm structure counts years from 1900 and months from 0, so December 2025 is 125 and 11. A
  // tm_isdst of -1 lets mktime work out summer time from the zone. The zone is set in Cell::SetUp,
  // so a call made before that would use the machine's own.
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return mktime(&t);
}

// Read afresh at each call of the production clock, so a test moves time by assigning to it.
inline time_t clock_now = 0;
inline std::vector<std::string> traces;
inline int trace_switch = 1;

// Lines are numbered from 0 in code, while the default titles count from 1. The source marker is
// -2 because -1 already has a use: it is the answer for a line without a source.
struct Line {
  std::string product, pattern, category, title;
  int robot = 0, base = 0, source = -2;  // source -2: the line's own number
  bool active = true;
};
// The name hooks return pointers into these strings, so a pointer obtained from one is good only
// until the vector or that string changes.
inline std::vector<Line> lines;

// Gives each test a fresh temporary installation and puts the program's global state back to known
// values. The state lives in globals, so anything new that a test can alter needs a reset in SetUp
// or TearDown.
class Cell : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", TIME_ZONE, 1);
    tzset();
    std::string tmpl = (std::filesystem::temp_directory_path() / "production_test_XXXXXX").string();
    // mkdtemp writes the unique name over the six X characters in place, so the folder's path is
    // read back from the same string.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    work = root + "/work";
    mkdir(work.c_str(), 0755);
    // The process itself moves into the work folder and the program's own directory text is set to
    // match, so relative paths and paths built from that text lead to the same place.
    ASSERT_EQ(chdir(work.c_str()), 0);
    str_set(WORKING_DIRECTORY, work.c_str(), TEXT_SIZE);
    traces.clear();
    ensure_application();
    // The trace window is created once per process, so its buffer still holds the lines of earlier
    // tests and is drained below. Otherwise traced() could find an old message.
    if (!Win_Ongo) Application->CreateForm(Win_Ongo);
    Win_Ongo->Show();
    ongo_trace_on = 1;
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
    cKey_Base keys{};
    keys.trace_switch = &trace_switch;
    keys.trace_line = [](int, const char* text) { traces.push_back(text); };
    store_zero_functions(keys);
    // Noon on 14 December 2025 is day number 46005.5, the default time behind the day files and
    // records the tests expect.
    clock_now = local_moment(2025, 12, 14, 12, 0);
    production_clock = [] { return clock_now; };
    production_clock_ms = 0;
    // The history group is registered before its number, 54, is used to fill in the set-up item.
    register_history_group();
    fillin_empty_obj(store_group(54), 54, &history_setup_item, "History");
    fillin_empty_obj(store_group(GRP_APPLICATIONS), GRP_APPLICATIONS, &Plint_Setup_Application, "App");
    fillin_empty_obj(store_group(GRP_SETUPS), GRP_SETUPS, &Plint_Setup, "Default");
    set_field(&Plint_Setup, "Online:", "On");
    // Replaces whatever lines the previous test left. A test may then resize or edit them, since
    // the hooks look at the vector at each call.
    lines.assign(3, Line{});
    for (int i = 0; i < 3; i++) {
      lines[i].pattern = "Pattern " + std::to_string(i);
      lines[i].product = "Product " + std::to_string(i);
      lines[i].category = "Cat " + std::to_string(i);
      lines[i].title = "Line " + std::to_string(i + 1);
    }
    install_hooks();
    // Counters, counted names, pending production and statistics outlive a test, so all are
    // emptied here. Left in place, they would add to the next test's figures.
    for (auto& c : robot_line_counters) c = {0, 0};
    forget_counted_names();
    std::memset(static_cast<void*>(&pending_production), 0, sizeof(S0buffer));
    clear_stats_records();
  }
  void TearDown() override {
    production_clock = nullptr;
    production_clock_ms = 0;
    pall_line_hooks = {};
    // The process leaves the work folder before the tree that contains it is removed.
    if (chdir("/") != 0) {
    }
    std::system(("rm -rf '" + root + "'").c_str());
  }

  // Answers the program's questions about lines from the vector. A number out of range gets a
  // neutral answer, such as 0, false or an empty name, instead of reading past the end.
  static void install_hooks() {
    pall_line_hooks = {};
    pall_line_hooks.line_count = [] { return static_cast<int>(lines.size()); };
    pall_line_hooks.line_robot = [](int l) { return valid(l) ? lines[l].robot : 0; };
    pall_line_hooks.line_var_base = [](int l) { return valid(l) ? lines[l].base : 0; };
    pall_line_hooks.line_active = [](int l) { return valid(l) && lines[l].active; };
    pall_line_hooks.line_to_source = [](int l) {
      return valid(l) ? (lines[l].source == -2 ? l : lines[l].source) : -1;
    };
    pall_line_hooks.source_to_line = [](int s) { return valid(s) ? s : -1; };
    pall_line_hooks.line_product_name = [](int l) { return valid(l) ? lines[l].product.c_str() : ""; };
    pall_line_hooks.line_pattern_name = [](int l) { return valid(l) ? lines[l].pattern.c_str() : ""; };
    pall_line_hooks.source_category = [](int s) {
      // A missing category is told by a null pointer, unlike the names, which come back as empty
      // text.
      return valid(s) && !lines[s].category.empty() ? lines[s].category.c_str() : nullptr;
    };
    pall_line_hooks.line_title = [](int l) { return valid(l) ? lines[l].title.c_str() : ""; };
  }
  static bool valid(int l) { return l >= 0 && l < static_cast<int>(lines.size()); }

  // Writes into the item's own storage, cut to the slot size. An unknown key fails the test, but
  // the assertion leaves only this helper, so the caller carries on.
  static void set_field(sUser* item, const char* key, const char* value) {
    char* v = get_item_field_value(item, key, 0);
    ASSERT_NE(v, nullptr) << key;
    str_set(v, value, SLOT_VALUE_SIZE);
  }
  static void set_history(const char* key, const char* value) { set_field(&history_setup_item, key, value); }

  std::string production_folder_path() const { return root + "/production"; }
  // Day files are named by the whole day number, so 14 December 2025 is 46005.DAY.
  std::string day_file(int day) const { return production_folder_path() + "/" + std::to_string(day) + ".DAY"; }
  std::string counters_file() const { return work + "/Misc_Vars/Robot_Counters.txt"; }

  // A trace line of the library's or of the program's trace.
  static bool traced(const std::string& part) {
    for (const std::string& t : traces)
      if (t.find(part) != std::string::npos) return true;
    for (int i = 0; i < num_in_buffer(&ongo_lines); i++) {
      auto* line = static_cast<sOngo_Line*>(position_in_buffer(&ongo_lines, i));
      if (line && std::string(line->text).find(part) != std::string::npos) return true;
    }
    return false;
  }

  // The records of stats_records, as they stand after a window.
  static std::vector<sProd_Record> stats() {
    std::vector<sProd_Record> out;
    for (int i = 0; i < num_in_buffer(&stats_records); i++)
      out.push_back(*static_cast<sProd_Record*>(position_in_buffer(&stats_records, i)));
    return out;
  }

  std::string root, work;
};

// Every window read: its start, step and records.
struct Window {
  double start, step;
  std::vector<sProd_Record> records;
};
// Cell::SetUp does not empty this, so a test clears it before reading windows.
inline std::vector<Window> windows;
// Passed as the callback of read_production_windows. It copies the records at once because the
// buffer is shared by all windows, and it has no use for the third argument.
inline void collect_window(double start, double step, intptr_t) {
  Window w{start, step, {}};
  for (int i = 0; i < num_in_buffer(&stats_records); i++)
    w.records.push_back(*static_cast<sProd_Record*>(position_in_buffer(&stats_records, i)));
  windows.push_back(w);
}

}  // namespace production_test
