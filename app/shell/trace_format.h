// The program's bounded printf-style formatter and its debug trace lines:
// each line is formatted into guse and handed to the ongoing-details window
// only while the program's trace is on (tested before anything is
// formatted). Every layer of the program traces through these.
#pragma once

#include <type_traits>
#include <utility>

// printf into a bounded text; a longer result is cut at size - 1.
void format_text(char* out, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// A debug trace line of any format.
void tracef(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "<label> <text>", a null text as empty.
void trace_pair(const char* label, const char* text);
// "<label> =<value>".
void trace_number(const char* label, int value);
// "<label> " (the label and one blank).
void trace_label(const char* label);
// The text as it stands.
void trace_text(const char* text);

// 1 when the ongoing-details window stays open after start-up (the set-up's
// "Ongo:").
// Also known as `ongo_show_at_start`.
extern int trace_window_at_start;

// "<name> not available", traced once per name in a run: a menu entry,
// start-up step or callback whose subsystem is not built yet says so
// instead of doing nothing.
void trace_not_available(const char* name);

// A hook another layer sets, called through its slot: a slot nobody set
// says so once ("<name> not available") and gives the fallback.
template <typename R, typename... P, typename... A>
R hook_value(R (*hook)(P...), const char* name, std::type_identity_t<R> fallback, A&&... args) {
  if (hook) return hook(std::forward<A>(args)...);
  trace_not_available(name);
  return fallback;
}
// True when the hook is set; otherwise says so once.
template <typename Fn>
bool hook_available(Fn* hook, const char* name) {
  if (hook) return true;
  trace_not_available(name);
  return false;
}
template <typename... P, typename... A>
void hook_call(void (*hook)(P...), const char* name, A&&... args) {
  if (hook) hook(std::forward<A>(args)...);
  else trace_not_available(name);
}
