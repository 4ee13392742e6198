// Trace lines of the library: written through ondara's trace-line service,
// and only while the program's trace switch is on (tested before anything is
// formatted). "%s %s" and "%s =%d" lines are ondara's dll_trace_text and
// dll_trace_int.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "shared/host_callbacks.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

namespace kelvo {

inline void trace(const char* text) {
  if (dll_trace_on()) ongo_dll_add(text);
}

// The library's one "trace on? format, hand it on": the line is cut to the
// shared scratch text's size.
__attribute__((format(printf, 1, 2))) inline void tracef(const char* format, ...) {
  if (!dll_trace_on()) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(guse, TEXT_SIZE, format, args);
  va_end(args);
  ongo_dll_add(guse);
}

}  // namespace kelvo
