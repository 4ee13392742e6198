#include "app/pallet_design/pall_line_hooks.h"

sPall_Line_Hooks pall_line_hooks = {};

namespace {

bool is_line(int n) { return n >= 0 && n < MAX_PALL_LINES; }

const char* text_or_empty(const char* text) { return text ? text : ""; }

}  // namespace

int line_hook_count() {
  int n = pall_line_hooks.line_count ? pall_line_hooks.line_count() : 0;
  return n < 0 ? 0 : n > MAX_PALL_LINES ? MAX_PALL_LINES : n;
}

int line_hook_robot(int line) {
  return pall_line_hooks.line_robot && is_line(line) ? pall_line_hooks.line_robot(line) : 0;
}

int line_hook_var_base(int line) {
  return pall_line_hooks.line_var_base && is_line(line) ? pall_line_hooks.line_var_base(line) : 0;
}

bool line_hook_active(int line) {
  return pall_line_hooks.line_active && is_line(line) && pall_line_hooks.line_active(line);
}

int line_hook_source(int line) {
  if (!is_line(line)) return -1;
  return pall_line_hooks.line_to_source ? pall_line_hooks.line_to_source(line) : line;
}

int line_hook_of_source(int source) {
  if (!is_line(source)) return -1;
  return pall_line_hooks.source_to_line ? pall_line_hooks.source_to_line(source) : source;
}

const char* line_hook_product(int line) {
  return text_or_empty(pall_line_hooks.line_product_name && is_line(line)
                           ? pall_line_hooks.line_product_name(line)
                           : nullptr);
}

const char* line_hook_pattern(int line) {
  return text_or_empty(pall_line_hooks.line_pattern_name && is_line(line)
                           ? pall_line_hooks.line_pattern_name(line)
                           : nullptr);
}

const char* line_hook_category(int source) {
  return pall_line_hooks.source_category && is_line(source) ? pall_line_hooks.source_category(source)
                                                            : nullptr;
}

const char* line_hook_title(int line) {
  return text_or_empty(pall_line_hooks.line_title && is_line(line) ? pall_line_hooks.line_title(line)
                                                                   : nullptr);
}
