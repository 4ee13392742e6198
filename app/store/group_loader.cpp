// Loading a store group: its folder listed and sorted, storage for its ring
// had before anything of the group is replaced, its files read (ahead by
// the reading threads for a large group) and parsed into the ring in the
// order of the listing, then its identifiers repaired and its callback told.
// The listing, the ring's storage, an item's reading, the replaced items
// and the reports each have a file of their own beside this one.
#include "app/store/group_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/main_loop.h"
#include "app/shell/trace_format.h"
#include "app/store/file_prefetch.h"
#include "app/store/group_folders.h"
#include "app/store/group_listing.h"
#include "app/store/item_identifiers.h"
#include "app/store/item_reading.h"
#include "app/store/item_ring.h"
#include "app/store/load_reports.h"
#include "app/store/load_support.h"
#include "app/store/replaced_items.h"
#include "app/store/store_entries.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"
#include "shared/ring_storage.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"

using namespace group_loading;

namespace {

// The reading threads for the listing's files when there are enough of them
// to be worth it and a processor for them beside the loader's; null
// otherwise.
std::unique_ptr<File_Prefetch> read_ahead(int folder_fd, int entries) {
  if (static_cast<size_t>(entries) < PREFETCH_MIN_FILES || prefetch_readers() == 0) return nullptr;
  static sFolder_Entry entry;
  static char relative[2 * LISTING_TEXT_SIZE + 2];
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(entries));
  for (int i = 0; i < entries; i++) {
    listed_entry(i, &entry);
    if (entry.is_folder) continue;
    entry_relative_name(entry, relative, sizeof relative);
    names.emplace_back(relative);
  }
  if (names.size() < PREFETCH_MIN_FILES) return nullptr;
  return std::make_unique<File_Prefetch>(folder_fd, std::move(names));
}

}  // namespace

int load_group_items(sAny_Group* group, int number) {
  if (group == nullptr) return 0;
  keep_large_blocks_in_fresh_pages();
  set_broken_item_question(ask_to_save_over_broken_file);
  order_set(&item_reader);
  reset_folder_listing();
  // The folder is opened once, for its listing and its files. Mostly it
  // exists as it is stored, which opening it tells (looking it up first
  // cost a status of the whole path).
  int folder_fd = is_plain_path(group->folder) ? open_folder(group->folder) : -1;
  const std::string folder = folder_fd >= 0 ? std::string(group->folder) : found_folder(group->folder);
  if (folder_fd < 0) folder_fd = open_folder(folder.c_str());
  list_found_folder(group, folder, nullptr, folder_fd);
  const int entries = num_in_buffer(&folder_listing);
  sort_file_list();
  static sFolder_Entry entry;
  static char path[2 * LISTING_TEXT_SIZE + ITEM_TEXT_SIZE];
  static char relative[2 * LISTING_TEXT_SIZE + 2];
  static std::string text;  // the file being read; its storage serves the next
  const size_t folder_length = std::min(folder.size(), sizeof path - 1);
  std::memcpy(path, folder.data(), folder_length);
  auto relative_name = [](const sFolder_Entry& e) { entry_relative_name(e, relative, sizeof relative); };
  static int loads_running = 0;
  // The outermost load's lists keep their storage for the next load; a load
  // started during another has its own.
  static std::vector<unsigned char> outer_pages;
  static Replaced_Items::Lists outer_lists;
  std::vector<unsigned char> inner_pages;
  Replaced_Items::Lists inner_lists;
  const bool outermost = loads_running == 0;
  Ring_Reuse reuse(outermost ? &outer_pages : &inner_pages);
  // The ring's storage is had before anything of the group is replaced: a
  // group whose storage cannot be had keeps the items it has.
  const int capacity = entries + 10;
  void* fresh = nullptr;
  if (!reuse.take(group->items.record_length == static_cast<int>(sizeof(sUser)) ? group->items.data
                                                                                 : nullptr,
                  capacity, sizeof(sUser))) {
    fresh = reserve_lazy_storage(capacity + capacity / 8 + 8, sizeof(sUser));
    if (fresh == nullptr) {
      if (folder_fd >= 0) close(folder_fd);
      report_group_not_loaded(group, entries);
      return 0;
    }
  }
  // A large group's files are read ahead by the reading threads while the
  // items already read are parsed and stored; they begin while the ring is
  // made ready.
  std::unique_ptr<File_Prefetch> ahead = folder_fd >= 0 ? read_ahead(folder_fd, entries) : nullptr;
  Ring_Reuse* const outer_reuse = ring_reuse;
  ring_reuse = &reuse;
  loads_running++;
  Replaced_Items replaced(&group->items, outermost ? &outer_lists : &inner_lists);
  group->items.name = group->name;
  group->items.kind = 'B';
  group->items.record_length = sizeof(sUser);
  group->items.capacity = capacity;
  replaced.give_storage(&group->items, fresh);
  reuse.begin();
  replaced.keep_rows_of_items_gone(entries);
  size_t files_taken = 0;
  report_names_differing_in_case(folder, entries);
  // A stop signal ends the load between two files: the program is ending.
  for (int i = 0; i < entries && !stop_signal_seen(); i++) {
    listed_entry(i, &entry);
    // The whole path is the folder's and the relative one behind "/".
    relative_name(entry);
    join_path(path + folder_length, sizeof path - folder_length, {"", relative});
    if (entry.is_folder) {
      clear_scratch();
      scratch_item.is_folder = 1;
      format_text(scratch_item.folder, ITEM_TEXT_SIZE, "%s/", entry.folder);
      note_scratch_written(&scratch_item.is_folder,
                           offsetof(sUser, folder) - offsetof(sUser, is_folder) +
                               strnlen(scratch_item.folder, ITEM_TEXT_SIZE - 1) + 1);
      store_scratch(group, 0);
      continue;
    }
    struct stat st {};
    const bool read = ahead ? ahead->take(files_taken++, &text, &st)
                            : read_whole_file(folder_fd, relative, path, &text, &st);
    if (!read) {
      dll_tracef("Couldnt Open File %s", path);
      report_store_file("Item File Unreadable - Skipped", path);
      continue;
    }
    if (text.empty()) {
      report_store_file("Item File Empty - Skipped", path);
      continue;
    }
    if (number == GRP_SETUPS) dll_trace_text("Obj", entry.file_name);
    item_reader.line = nullptr;
    replaced.keep_rows_of(i);
    item_file_broken = false;
    item_file_stored = false;
    // The reader takes the file's lines from the text read. A NUL byte ends
    // the line it stands in: what follows it on that line is not read.
    const bool has_nul = set_item_lines(text.data(), text.size());
    load_item(group, number, &entry, nullptr, &st);
    set_item_lines(nullptr, 0);
    // A file of the folder that holds no item is no object: the trace tells
    // an engineer why it is missing. Nothing more is shown: notes beside
    // the items are no fault.
    if (!item_section_found) dll_tracef("No Item Section - File Skipped %s", path);
    report_item_file_read(path, has_nul);
  }
  ahead.reset();  // its readers open the files through the folder
  if (folder_fd >= 0) close(folder_fd);
  replaced.finish();
  reuse.finish(&group->items);
  ring_reuse = outer_reuse;
  loads_running--;
  repair_identifiers(group);
  if (group->flags & GROUP_SUB_FOLDERS) {
    dll_trace_text("XXXXX FOO", "");
    const int n = num_in_buffer(&group->items);
    for (int i = 0; i < n; i++) {
      const sUser* item = static_cast<const sUser*>(position_in_buffer(&group->items, i));
      dll_trace_text(item->folder, item->Name);
    }
  }
  return group->callback ? static_cast<int>(group->callback("", GUI_GROUP_LOADED, nullptr)) : 0;
}

S0buffer Vars_Watch = heap_buffer("Vars_Watch", sizeof(sVar), MAX_VARIABLES);

void clear_watched_variables() { quick_allocate_buffer(&Vars_Watch); }

void watch_variable(const sVar* variable) {
  if (variable == nullptr) return;
  if (Vars_Watch.data == nullptr) quick_allocate_buffer(&Vars_Watch);
  add_to_buffer(&Vars_Watch, variable);
}

int get_run_mode() {
  double value = 0;
  if (get_variable("$Run_Mode", 0, &value) != 0) return 0;
  return static_cast<int>(value);
}

