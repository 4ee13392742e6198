/*
 * Passes the library's trace lines, warnings, fatal errors and questions to the host through one
 * shared record of pointers. Until store_zero_functions fills it, or where a slot is null,
 * notifications do nothing and questions answer 0.
 */
#include "shared/host_callbacks.h"

cKey_Base vKey_Base = {};

namespace {
intptr_t host_number = 0;
}

void store_zero_functions(cKey_Base keys) {
  vKey_Base = keys;
  host_number = keys.number;
}

// Reads through the pointer on each call, so the host can switch tracing without registering
// again.
bool dll_trace_on() { return vKey_Base.trace_switch != nullptr && *vKey_Base.trace_switch != 0; }

void ongo_dll_add(const char* text) {
  if (vKey_Base.trace_line) vKey_Base.trace_line(4, text);
}

void dll_crash(const char* message, const char* detail) {
  if (vKey_Base.fatal) vKey_Base.fatal(message, detail);
}

void dll_warn(const char* message, const char* detail) {
  if (vKey_Base.warn) vKey_Base.warn(message, detail);
}

int dll_question(int n) { return vKey_Base.question ? vKey_Base.question(n) : 0; }

int dll_ask_user_level() { return vKey_Base.user_level ? vKey_Base.user_level() : 0; }

void dll_verbose_on(int code, const char* text) {
  if (vKey_Base.verbose_on) vKey_Base.verbose_on(code, text);
}

void dll_verbose_off(int code) {
  if (vKey_Base.verbose_off) vKey_Base.verbose_off(code);
}
