// The lines of the trace buffer, as the tests of whole start-ups read them.
#pragma once

#include <string>
#include <vector>

#include "app/shell/trace.h"
#include "shared/ring_buffer.h"

// The trace lines that contain the text.
inline std::vector<std::string> traced_with(const char* text) {
  std::vector<std::string> found;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++) {
    const auto* line = static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i));
    if (std::string(line->text).find(text) != std::string::npos) found.push_back(line->text);
  }
  return found;
}
