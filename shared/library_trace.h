// The library's two common trace lines, formatted into guse and handed to
// the host only while the trace switch is on: "%s %s" (label and value) and
// "%s =%d" (label and number).
#pragma once

#include "shared/ondara_api.h"

ONDARA_API void dll_trace_text(const char* label, const char* value);
ONDARA_API void dll_trace_int(const char* label, int value);
