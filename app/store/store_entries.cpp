/*
 * Classifies a folder entry by its name alone, and reports a single path to the trace, the message
 * line and the event log.
 */
#include "app/store/store_entries.h"

#include <cstring>

#include "app/shell/event_log.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

Store_Entry store_entry_of(const char* name) {
  // Null and empty names drop out first, so the comparisons and the temporary-name test get real
  // text; only exact matches are refused, so "..a" goes on.
  if (name == nullptr || name[0] == 0 || !std::strcmp(name, ".") || !std::strcmp(name, ".."))
    return Store_Entry::none;
  if (is_item_temporary_name(name)) return Store_Entry::temporary;
  return Store_Entry::store;
}

bool belongs_to_store(const char* name) { return store_entry_of(name) == Store_Entry::store; }

void report_store_file(const char* what, const char* path) {
  dll_trace_text(what, path);
  char line[TEXT_SIZE];
  format_text(line, TEXT_SIZE, "%s: %s", what, path ? path : "");
  flash_message(line);
  log_software_error(what, path);
}
