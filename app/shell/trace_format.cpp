/*
 * Traces in one chain: the small helpers build a format and replace null texts by empty ones,
 * tracef tests the switch and formats, and log_debug_line takes the line from guse. That buffer is
 * shared, so the next traced line overwrites its text.
 */
#include "app/shell/trace_format.h"

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>

#include "app/shell/trace.h"
#include "shared/text_utils.h"

int trace_window_at_start = 0;

void format_text(char* out, int size, const char* format, ...) {
  if (out == nullptr || size <= 0) return;
  va_list args;
  va_start(args, format);
  vsnprintf(out, static_cast<size_t>(size), format, args);
  va_end(args);
}

void tracef(const char* format, ...) {
  if (!ongo_trace_on) return;
  va_list args;
  va_start(args, format);
  vsnprintf(guse, sizeof guse, format, args);
  va_end(args);
  log_debug_line(guse);
}

void trace_pair(const char* label, const char* text) {
  tracef("%s %s", label ? label : "", text ? text : "");
}

void trace_number(const char* label, int value) { tracef("%s =%d", label ? label : "", value); }

void trace_label(const char* label) { tracef("%s ", label ? label : ""); }

void trace_text(const char* text) { tracef("%s", text ? text : ""); }

void trace_not_available(const char* name) {
  static std::set<std::string> told;
  // insert tells whether the name is new, so testing and remembering are one step; a null name is
  // ignored.
  if (name == nullptr || !told.insert(name).second) return;
  trace_pair(name, "not available");
}
