/*
 * Formats each trace line into guse, overwriting the one before and cutting text that does not
 * fit; the label helpers rely on the switch test in dll_tracef.
 */
#include "shared/library_trace.h"

#include <cstdarg>
#include <cstdio>

#include "shared/host_callbacks.h"
#include "shared/text_utils.h"

void dll_tracef(const char* format, ...) {
  if (!dll_trace_on()) return;
  va_list args;
  va_start(args, format);
  vsnprintf(guse, sizeof guse, format, args);
  va_end(args);
  ongo_dll_add(guse);
}

void dll_trace_text(const char* label, const char* value) {
  dll_tracef("%s %s", label ? label : "", value ? value : "");
}

void dll_trace_int(const char* label, int value) { dll_tracef("%s =%d", label ? label : "", value); }
