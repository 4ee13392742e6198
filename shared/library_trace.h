// The library's trace lines, formatted into guse and handed to the host only
// while the trace switch is on (tested before anything is formatted): "%s %s"
// (label and value), "%s =%d" (label and number) and a line of any format.
#pragma once

#include "shared/ondara_api.h"

ONDARA_API void dll_trace_text(const char* label, const char* value);
ONDARA_API void dll_trace_int(const char* label, int value);
ONDARA_API void dll_tracef(const char* format, ...) __attribute__((format(printf, 1, 2)));
