// The reports of a group's load. A broken item file is told to the person,
// not only traced: the message line shows it and the event log keeps it.
// What could be read is loaded; saving it over the file asks first.
#include "app/store/load_reports.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include <algorithm>
#include <unordered_map>

#include "app/shell/dialogs.h"
#include "app/shell/event_log.h"
#include "app/shell/trace_format.h"
#include "app/store/group_listing.h"
#include "app/store/item_reading.h"
#include "app/store/store_entries.h"
#include "shared/item_file.h"
#include "shared/host_callbacks.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

namespace group_loading {

int ask_to_save_over_broken_file(const char* path) {
  format_text(guse, TEXT_SIZE, "%s was loaded from a broken file. Save it over that file?", path);
  return ask_yes_no(guse) ? 1 : 0;
}

void report_group_not_loaded(const sAny_Group* group, int entries) {
  format_text(guse, TEXT_SIZE, "%s: no storage for its %d entries; its items stay as they were",
              group->name, entries);
  log_software_error("Group Not Loaded - Out Of Memory", guse);
  dll_warn("Group Not Loaded - Out Of Memory", guse);
}

void report_names_differing_in_case(const std::string& folder, int entries) {
  static sFolder_Entry entry;
  static char relative[2 * LISTING_TEXT_SIZE + 2];
  static char path[2 * LISTING_TEXT_SIZE + ITEM_TEXT_SIZE];
  std::unordered_map<std::string, std::string> names_folded;
  for (int i = 0; i < entries; i++) {
    listed_entry(i, &entry);
    if (entry.is_folder) continue;
    entry_relative_name(entry, relative, sizeof relative);
    std::string folded(relative);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto [first, fresh] = names_folded.try_emplace(folded, relative);
    if (fresh) continue;
    const size_t folder_length = std::min(folder.size(), sizeof path - 1);
    std::memcpy(path, folder.data(), folder_length);
    join_path(path + folder_length, sizeof path - folder_length, {"", relative});
    char twins[TEXT_SIZE];
    format_text(twins, TEXT_SIZE, "%s (%s is found first)", path, first->second.c_str());
    report_store_file("Item File Names Differ Only In Case", twins);
  }
}

void report_item_file_read(const char* path, bool has_nul) {
  if (has_nul) {
    // Saving the part read over the file would lose the rest: as a broken file.
    item_file_broken = true;
    report_store_file(item_file_stored ? "Item File Has A NUL Byte - Partly Loaded"
                                       : "Item File Has A NUL Byte - Skipped",
                      path);
  } else if (item_file_broken) {
    report_store_file("Item File Broken - Partly Loaded", path);
  }
  note_item_file_read(path, item_file_broken);
}

}  // namespace group_loading
