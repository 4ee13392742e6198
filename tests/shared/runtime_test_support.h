// Helpers the run-time tests share: a host that records trace lines, file
// reading, and a fresh folder for each case.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/lang_text.h"
#include "shared/names.h"
#include "shared/ring_buffer.h"
#include "shared/variables.h"

namespace runtime_test {

inline std::vector<std::string> traces;
inline int trace_switch = 1;

// A host record whose trace switch is on and whose trace lines land in
// traces; a case adds the slots it needs before store_zero_functions.
inline cKey_Base tracing_host() {
  traces.clear();
  trace_switch = 1;
  cKey_Base keys{};
  keys.trace_switch = &trace_switch;
  keys.trace_line = [](int, const char* text) { traces.emplace_back(text); };
  return keys;
}

inline bool traced(const std::string& line) {
  return std::find(traces.begin(), traces.end(), line) != traces.end();
}

inline bool traced_prefix(const std::string& prefix) {
  return std::any_of(traces.begin(), traces.end(),
                     [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An empty folder named after the running case, under the system's temporary
// folder: one folder, also for a case of a table, whose name holds a slash.
inline std::filesystem::path case_folder(const char* prefix) {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const auto folder = std::filesystem::temp_directory_path() /
                      (std::string(prefix) + "_" + std::to_string(getpid()) + "_" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The run-time records the variable, name and language cases read, as a
// program finds them at start: an empty variable list and Names group, the
// combo listing at its first entry and only the language part's own
// fresh-text callback. The host traces into traces.
class RuntimeRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_records();
    store_zero_functions(tracing_host());
  }
  void TearDown() override {
    store_zero_functions(cKey_Base{});
    fresh_records();
  }

 private:
  static void fresh_records() {
    quick_allocate_buffer(&buf_Vars);
    quick_allocate_buffer(&vNames_B.items);
    Dynamic_Combo_Num = 0;
    wake_fresh_texts();
  }
};

}  // namespace runtime_test
