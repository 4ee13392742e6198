// Trace lines of the library: written through ondara's trace-line service,
// and only while the program's trace switch is on (tested before anything is
// formatted).
#pragma once

#include <cstdio>

#include "shared/host_callbacks.h"
#include "shared/text_utils.h"

namespace kelvo {

inline void trace(const char* text) {
  if (dll_trace_on()) ongo_dll_add(text);
}

// "%s =%d"
inline void trace_n(const char* label, long n) {
  if (!dll_trace_on()) return;
  std::snprintf(guse, TEXT_SIZE, "%s =%ld", label, n);
  ongo_dll_add(guse);
}

// "%s %s"
inline void trace_s(const char* label, const char* text) {
  if (!dll_trace_on()) return;
  std::snprintf(guse, TEXT_SIZE, "%s %s", label, text ? text : "");
  ongo_dll_add(guse);
}

template <typename... Args>
inline void tracef(const char* format, Args... args) {
  if (!dll_trace_on()) return;
  std::snprintf(guse, TEXT_SIZE, format, args...);
  ongo_dll_add(guse);
}

}  // namespace kelvo
