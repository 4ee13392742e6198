// The record of host callbacks that the program hands to ondara once, early in
// its start-up. The library has no window of its own: every trace line, fatal
// error, warning, scheduler display and question goes through these slots.
#pragma once

#include <cstdint>

#include "shared/ondara_api.h"

// Fourteen machine words, passed by value. An empty (null) slot is never called.
struct cKey_Base {
  int* trace_switch;                                       // 0: non-zero means trace
  void (*trace_line)(int kind, const char* text);          // 1: always called with kind 4
  void (*dog_row)(int slot, int code);                     // 2: watchdog row display
  void (*task_row)(int entry, int code);                   // 3: task row display
  void (*fatal)(const char* message, const char* detail);  // 4
  void (*warn)(const char* message, const char* detail);   // 5
  float* program_version;                                  // 6: written as "Setup_Version:"
  char* user_name;                                         // 7: written as "Setup_By:"
  intptr_t number;                                         // 8: kept, never read
  int (*question)(int n);                                  // 9: 0 task, 1 watchdog, 2 comms display shown?
  int (*user_level)();                                     // 10
  void (*verbose_off)(int code);                           // 11
  void (*verbose_on)(int code, const char* text);          // 12
  void* spare;                                             // 13
};

// The library's copy of the host record; zero until store_zero_functions.
extern ONDARA_API cKey_Base vKey_Base;

ONDARA_API void store_zero_functions(cKey_Base keys);

// True when the host's trace switch is registered and on. Every trace site
// tests this before it formats anything.
ONDARA_API bool dll_trace_on();

ONDARA_API void ongo_dll_add(const char* text);
ONDARA_API void dll_crash(const char* message, const char* detail);
ONDARA_API void dll_warn(const char* message, const char* detail);
ONDARA_API int dll_question(int n);
ONDARA_API int dll_ask_user_level();
ONDARA_API void dll_verbose_on(int code, const char* text);
ONDARA_API void dll_verbose_off(int code);
