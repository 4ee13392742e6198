// Trace lines of the library: written through ondara's trace-line service,
// and only while the program's trace switch is on (tested before anything is
// formatted). "%s %s" and "%s =%d" lines are ondara's dll_trace_text and
// dll_trace_int.
#pragma once

#include <cstdio>

#include "shared/host_callbacks.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

namespace kelvo {

inline void trace(const char* text) {
  if (dll_trace_on()) ongo_dll_add(text);
}

template <typename... Args>
inline void tracef(const char* format, Args... args) {
  if (!dll_trace_on()) return;
  std::snprintf(guse, TEXT_SIZE, format, args...);
  ongo_dll_add(guse);
}

}  // namespace kelvo
