// Collects the library's trace lines for a test: installs a host record
// whose trace switch is on and whose trace-line callback keeps every line.
#pragma once

#include <string>
#include <vector>

#include "shared/host_callbacks.h"

class TraceCapture {
 public:
  TraceCapture() {
    lines().clear();
    cKey_Base keys{};
    keys.trace_switch = &on_;
    keys.trace_line = [](int, const char* text) { lines().push_back(text); };
    keys.question = [](int) { return 1; };
    store_zero_functions(keys);
  }
  ~TraceCapture() { store_zero_functions(cKey_Base{}); }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  static std::vector<std::string>& lines() {
    static std::vector<std::string> kept;
    return kept;
  }
  // True when a line contains the text.
  bool has(const std::string& text) const {
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  void clear() { lines().clear(); }

 private:
  int on_ = 1;
};
