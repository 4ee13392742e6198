// The reports of a group's load. A broken item file is told to the person,
// not only traced: the message line shows it and the event log keeps it.
// What could be read is loaded; saving it over the file asks first.
#include "app/store/load_reports.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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
  // The files' relative names folded, one after the other, each ended by a
  // zero, and a table of the first file of each folded name by its hash:
  // one pass over the names, nothing made for each.
  if (entries <= 0) return;
  struct First {
    uint32_t entry;  // NO_ENTRY: none
    uint32_t hash;
  };
  constexpr uint32_t NO_ENTRY = UINT32_MAX;
  unsigned char lower[256];
  for (int c = 0; c < 256; c++) lower[c] = static_cast<unsigned char>(std::tolower(c));
  size_t slots = 16;
  while (slots < 2 * static_cast<size_t>(entries)) slots *= 2;
  std::vector<First> firsts(slots, First{NO_ENTRY, 0});
  std::vector<char> folded;
  folded.reserve(static_cast<size_t>(entries) * 24);
  std::vector<uint32_t> folded_at(static_cast<size_t>(entries));
  for (int i = 0; i < entries; i++) {
    int is_folder = 0;
    const char* sub = nullptr;
    const char* name = nullptr;
    listing_entry_texts(i, &is_folder, &sub, &name);
    if (is_folder) continue;
    const auto at = static_cast<uint32_t>(folded.size());
    folded_at[static_cast<size_t>(i)] = at;
    uint32_t hash = 2166136261u;
    auto add = [&](const char* text) {
      for (; *text; text++) {
        const unsigned char c = lower[static_cast<unsigned char>(*text)];
        folded.push_back(static_cast<char>(c));
        hash = (hash ^ c) * 16777619u;
      }
    };
    if (sub[0]) {
      add(sub);
      add("/");
    }
    add(name);
    folded.push_back(0);
    size_t slot = hash & (slots - 1);
    for (; firsts[slot].entry != NO_ENTRY; slot = (slot + 1) & (slots - 1))
      if (firsts[slot].hash == hash &&
          std::strcmp(folded.data() + folded_at[firsts[slot].entry], folded.data() + at) == 0)
        break;
    if (firsts[slot].entry == NO_ENTRY) {
      firsts[slot] = First{static_cast<uint32_t>(i), hash};
      continue;
    }
    listed_entry(static_cast<int>(firsts[slot].entry), &entry);
    entry_relative_name(entry, relative, sizeof relative);
    const std::string first(relative);
    listed_entry(i, &entry);
    entry_relative_name(entry, relative, sizeof relative);
    const size_t folder_length = std::min(folder.size(), sizeof path - 1);
    std::memcpy(path, folder.data(), folder_length);
    join_path(path + folder_length, sizeof path - folder_length, {"", relative});
    char twins[TEXT_SIZE];
    format_text(twins, TEXT_SIZE, "%s (%s is found first)", path, first.c_str());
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
