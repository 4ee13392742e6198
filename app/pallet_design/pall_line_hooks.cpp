/*
 * Answers questions about the palletising lines by passing them on to the function pointers in
 * pall_line_hooks. An accessor that takes a line or source number checks it first, so a hook is
 * not called with one out of range; hook_value then gets the hook, its name and the default
 * answer.
 */
#include "app/pallet_design/pall_line_hooks.h"

#include "app/shell/trace_format.h"

sPall_Line_Hooks pall_line_hooks = {};

namespace {

bool is_line(int n) { return n >= 0 && n < MAX_PALL_LINES; }

// Lets callers print or compare a name without testing for null.
const char* text_or_empty(const char* text) { return text ? text : ""; }

}  // namespace

int line_hook_count() {
  int n = hook_value(pall_line_hooks.line_count, "line_count", 0);
  // Capping at 30 keeps a loop up to this count within the numbers that is_line accepts.
  return n < 0 ? 0 : n > MAX_PALL_LINES ? MAX_PALL_LINES : n;
}

int line_hook_robot(int line) {
  return is_line(line) ? hook_value(pall_line_hooks.line_robot, "line_robot", 0, line) : 0;
}

int line_hook_var_base(int line) {
  return is_line(line) ? hook_value(pall_line_hooks.line_var_base, "line_var_base", 0, line) : 0;
}

bool line_hook_active(int line) {
  return is_line(line) && hook_value(pall_line_hooks.line_active, "line_active", false, line);
}

int line_hook_source(int line) {
  if (!is_line(line)) return -1;
  return hook_value(pall_line_hooks.line_to_source, "line_to_source", line, line);
}

int line_hook_of_source(int source) {
  if (!is_line(source)) return -1;
  return hook_value(pall_line_hooks.source_to_line, "source_to_line", source, source);
}

const char* line_hook_product(int line) {
  return text_or_empty(is_line(line) ? hook_value(pall_line_hooks.line_product_name, "line_product_name", nullptr, line)
                                      : nullptr);
}

const char* line_hook_pattern(int line) {
  return text_or_empty(is_line(line) ? hook_value(pall_line_hooks.line_pattern_name, "line_pattern_name", nullptr, line)
                                      : nullptr);
}

const char* line_hook_category(int source) {
  // Null is passed on here, unlike in the name accessors, so callers must test for it.
  return is_line(source) ? hook_value(pall_line_hooks.source_category, "source_category", nullptr, source) : nullptr;
}

const char* line_hook_title(int line) {
  return text_or_empty(is_line(line) ? hook_value(pall_line_hooks.line_title, "line_title", nullptr, line) : nullptr);
}
