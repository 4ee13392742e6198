// The lines of the trace buffer, as the tests of whole start-ups read them,
// and a fresh trace window for the tests that read the window itself.
#pragma once

#include <string>
#include <vector>

#include "app/shell/trace.h"
#include "shared/ring_buffer.h"
#include "tests/vcl/offscreen_app.h"

// The trace lines that contain the text.
inline std::vector<std::string> traced_with(const char* text) {
  std::vector<std::string> found;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++) {
    const auto* line = static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i));
    if (std::string(line->text).find(text) != std::string::npos) found.push_back(line->text);
  }
  return found;
}

// Forgets every trace line and the trace window (with its switches); the
// trace switch is as the program starts (on until the set-up says).
inline void forget_traces() {
  delete Win_Ongo;
  Win_Ongo = nullptr;
  ongo_trace_on = -1;
  while (num_in_buffer(&ongo_lines) > 0) get_from_buffer(&ongo_lines);
  ongo_clear_list();
}

// A new trace window, empty, with the trace on.
inline void fresh_trace_window() {
  ensure_application();
  forget_traces();
  Application->CreateForm(Win_Ongo);
  ongo_trace_on = 1;
}
