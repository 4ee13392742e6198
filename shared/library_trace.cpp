#include "shared/library_trace.h"

#include <cstdio>

#include "shared/host_callbacks.h"
#include "shared/text_utils.h"

void dll_trace_text(const char* label, const char* value) {
  if (!dll_trace_on()) return;
  snprintf(guse, sizeof guse, "%s %s", label ? label : "", value ? value : "");
  ongo_dll_add(guse);
}

void dll_trace_int(const char* label, int value) {
  if (!dll_trace_on()) return;
  snprintf(guse, sizeof guse, "%s =%d", label ? label : "", value);
  ongo_dll_add(guse);
}
