// A cell for the guarded robot operations: the set-up's "Online:", the
// robots' "Simulate:" and "Controller:", the trace lines and the reported
// results, reset for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "shared/host_callbacks.h"
#include "shared/text_utils.h"

namespace robot_test {

// The text is held as a string of its own, since the callback's pointer need not outlive the call.
struct Reported {
  int robot, kind, code;
  std::string text;
};

// Inline gives all test files one shared copy of these lists. They sit outside the class because
// the callbacks are captureless lambdas and cannot reach a fixture's members.
inline std::vector<std::string> traces;
inline std::vector<Reported> reports;
inline std::vector<std::pair<int, int>> comm_states;
inline int trace_switch = 1;

class Cell : public ::testing::Test {
 protected:
  void SetUp() override {
    traces.clear();
    reports.clear();
    comm_states.clear();
    cKey_Base keys{};
    keys.trace_switch = &trace_switch;
    keys.trace_line = [](int, const char* text) { traces.push_back(text); };
    store_zero_functions(keys);
    robot_comm_state_display = [](int r, int s) { comm_states.push_back({r, s}); };
    set_online("On");
    num_robot_items = 2;
    // All MAX_ROBOTS entries are reset, not just the two in use, so nothing carries over from an
    // earlier test. Each robot is marked connected directly, without a driver call.
    for (int r = 0; r < MAX_ROBOTS; r++) {
      set_field(robot_items[r], ROBOT_FIELD_SIMULATE, "");
      set_field(robot_items[r], ROBOT_FIELD_CONTROLLER, "");
      robot_connected[r] = 1;
      robot_link_lost_ms[r] = 0;
    }
    robot_link_retry_ms = ROBOT_LINK_RETRY_MS;
    // A fresh table has every role empty; a test fills in those it needs.
    table = sPass_To_Dll{};
    table.report_results = 1;
    table.result_fn = [](int r, int kind, int code, const char* text) {
      reports.push_back({r, kind, code, text});
    };
  }
  static void set_field(sUser& item, int field, const char* value) {
    str_set(item.param_slots[field].value, value, SLOT_VALUE_SIZE);
  }
  static void set_online(const char* value) { set_field(Plint_Setup, SETUP_FIELD_ONLINE, value); }
  // Matches whole lines only: "Delete Robot =0" is not found inside a longer line.
  static bool traced(const std::string& line) {
    for (const std::string& t : traces)
      if (t == line) return true;
    return false;
  }
  sPass_To_Dll table{};
};

}  // namespace robot_test
