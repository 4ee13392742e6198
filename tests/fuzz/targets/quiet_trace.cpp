// The program's trace family for the fuzz builds: formatting as in the
// program, and trace lines that go nowhere (the fuzz targets run without
// the shell).
#include <cstdarg>
#include <cstdio>

#include "app/shell/trace_format.h"

int trace_window_at_start = 0;

void format_text(char* out, int size, const char* format, ...) {
  if (!out || size <= 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, size, format, args);
  va_end(args);
}

void tracef(const char* format, ...) {
  char line[2000];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
}

void trace_pair(const char*, const char*) {}
void trace_number(const char*, int) {}
void trace_label(const char*) {}
void trace_text(const char*) {}
void trace_not_available(const char*) {}
