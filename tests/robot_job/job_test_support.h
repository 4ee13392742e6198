// What the job tests share: a fixture with the job cell and a recording
// host, and a way to run one job writer into memory and get its lines.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "tests/robot_job/job_cell.h"

namespace job_test {

inline std::vector<std::string> traces;
inline int trace_switch = 1;

inline void record_host() {
  traces.clear();
  cKey_Base keys{};
  keys.trace_switch = &trace_switch;
  keys.trace_line = [](int, const char* text) { traces.emplace_back(text); };
  keys.warn = [](const char*, const char*) {};
  store_zero_functions(keys);
}

// The lines a writer writes into its file, split at CR LF; a line ended
// otherwise stays joined to the next and shows as a mismatch.
inline std::vector<std::string> written_lines(const std::function<int(FILE*)>& writer, int* result = nullptr) {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  const int r = writer(f);
  std::fclose(f);
  if (result) *result = r;
  std::string text(data, size);
  free(data);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class JobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_host();
    cell.prepare();
    cell.write_defaults();
  }
  Job_Cell cell;
};

}  // namespace job_test
