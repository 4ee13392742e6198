/*
 * Joins a label and a text in the shared buffer guse, null read as empty, and logs the line.
 */
#include "app/store/debug_trace.h"

#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "shared/text_utils.h"

void trace_words(const char* label, const char* text) {
  if (!ongo_trace_on) return;
  format_text(guse, TEXT_SIZE, "%s %s", label ? label : "", text ? text : "");
  log_debug_line(guse);
}
