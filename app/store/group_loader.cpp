#include "app/store/group_loader.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/shell/dialogs.h"
#include "app/shell/event_log.h"
#include "app/shell/main_loop.h"
#include "app/shell/message_line.h"
#include "app/store/file_prefetch.h"
#include "app/store/group_folders.h"
#include "app/store/item_lookup.h"
#include "app/store/load_support.h"
#include "app/store/store_entries.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/host_callbacks.h"
#include "shared/item_file.h"
#include "shared/item_rows.h"
#include "shared/ring_storage.h"
#include "shared/library_trace.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"

namespace {

// Items are built here and then stored in the group's ring. Only the header
// and the slots an item uses are copied, so a ring slot's untouched pages
// cost no memory.
sUser scratch_item;
int scratch_slots_dirty = 0;

void clear_scratch() {
  std::memset(static_cast<void*>(&scratch_item), 0,
              offsetof(sUser, param_slots) + static_cast<size_t>(scratch_slots_dirty) * sizeof(s1P));
  scratch_slots_dirty = 0;
}

// The storage of a group's ring used again by the next load of the group.
// The first write into a page of a fresh ring costs a page fault (several
// microseconds here, more than reading an item's file), so a reload writes
// its items into the pages of the items it replaces. A ring must read as a
// fresh one does, all zero outside the header and the slots of each item:
// before the load, mincore tells which pages of the block are in memory
// (any other page reads as zero); each record written gets its header and
// slots, and the rest of it is cleared where a page in memory holds
// anything; the records the load does not use are cleared the same way.
// Only where no memory is swapped out (a page on swap is not in memory and
// not zero either).
class Ring_Reuse {
 public:
  // pages: where the pages' state is noted; its storage serves later loads.
  explicit Ring_Reuse(std::vector<unsigned char>* pages) : in_memory_(*pages) {}

  // The block of a replaced ring for a ring of capacity records; false when
  // it is too small, more than twice as large (each load would look after
  // the pages of the whole block), or its pages cannot be told.
  bool take(char* block, int capacity, size_t record_length) {
    block_ = nullptr;
    if (block == nullptr || capacity <= 0) return false;
    // Only a block whose size the ring library knows (a ring's reserved
    // pages) is written into again.
    S0buffer held{};
    held.data = block;
    const long known = buffer_storage_size(&held);
    if (known < 0) return false;
    const size_t usable = static_cast<size_t>(known);
    const size_t needed = static_cast<size_t>(capacity) * record_length;
    if (usable < needed || usable / 2 > needed + 16 * record_length) return false;
    struct sysinfo info {};
    if (sysinfo(&info) != 0 || info.totalswap != 0) return false;
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    base_ = page_floor(block);
    // Only the records of the ring are cleared; the pages behind them are
    // given back whole.
    const size_t pages = (block + needed - base_ + page_ - 1) / page_;
    in_memory_.resize(pages);
    if (mincore(base_, pages * page_, in_memory_.data()) != 0) return false;
    for (unsigned char& state : in_memory_) state &= 1;  // the other bits say nothing
    block_ = block;
    usable_ = usable;
    return true;
  }

  bool active_for(const S0buffer* ring) const { return block_ != nullptr && ring->data == block_; }

  // Copies n bytes to a record of the block. Into a page in memory only the
  // lines that differ are written: a reload mostly writes an item over the
  // same item, and reading a line costs less than writing it (a write first
  // reads the line and later writes it back). A page not in memory is
  // written whole (reading it first would map it twice).
  void write(char* to, const char* from, size_t n) const {
    char* const end = to + n;
    while (to < end) {
      char* const page = page_floor(to);
      char* const stop = std::min(end, page + page_);
      const size_t length = static_cast<size_t>(stop - to);
      if (in_memory_[static_cast<size_t>(page - base_) / page_])
        write_changed_lines(to, from, length);
      else
        std::memcpy(to, from, length);
      from += length;
      to = stop;
    }
  }

  // Clears [from, to) of the block where a page in memory holds anything.
  void clear(char* from, char* to) const {
    if (from >= to) return;
    const size_t end = static_cast<size_t>(page_floor(to - 1) - base_) / page_ + 1;
    for (size_t p = next_in_memory(static_cast<size_t>(page_floor(from) - base_) / page_, end);
         p < end; p = next_in_memory(p + 1, end)) {
      char* const page = base_ + p * page_;
      char* const begin = std::max(from, page);
      char* const stop = std::min(to, page + page_);
      if (!all_zero(begin, stop)) std::memset(begin, 0, static_cast<size_t>(stop - begin));
    }
  }

  // After the load: the ring's records it left unused are cleared, and the
  // pages of the block behind the ring are given back.
  void finish(S0buffer* ring) {
    if (!active_for(ring)) {
      block_ = nullptr;
      return;
    }
    const size_t length = static_cast<size_t>(ring->record_length);
    if (ring->count == ring->write_index)
      clear(block_ + static_cast<size_t>(ring->write_index) * length,
            block_ + static_cast<size_t>(ring->capacity) * length);
    char* const behind = page_floor(block_ + static_cast<size_t>(ring->capacity) * length + page_ - 1);
    char* const end = page_floor(block_ + usable_);
    if (behind < end) madvise(behind, static_cast<size_t>(end - behind), MADV_DONTNEED);
    block_ = nullptr;
  }

 private:
  char* page_floor(char* at) const {
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(at) & ~(page_ - 1));
  }
  // The first page from p on (before end) that is in memory; end when none.
  size_t next_in_memory(size_t p, size_t end) const {
    const unsigned char* const state = in_memory_.data();
    for (; p < end && (p & 7) != 0; p++)
      if (state[p]) return p;
    for (; p + 8 <= end; p += 8) {
      uint64_t word;
      std::memcpy(&word, state + p, sizeof word);
      if (word != 0) break;
    }
    for (; p < end; p++)
      if (state[p]) return p;
    return end;
  }
  static void write_changed_lines(char* to, const char* from, size_t n) {
    constexpr size_t LINE = 64;
    size_t done = 0;
    for (; done + LINE <= n; done += LINE)
      if (std::memcmp(to + done, from + done, LINE) != 0) std::memcpy(to + done, from + done, LINE);
    if (done < n && std::memcmp(to + done, from + done, n - done) != 0)
      std::memcpy(to + done, from + done, n - done);
  }
  static bool all_zero(const char* from, const char* to) {
    // Byte by byte to a word boundary, then a word at a time.
    for (; from < to && (reinterpret_cast<uintptr_t>(from) & 7) != 0; from++)
      if (*from) return false;
    for (; to - from >= 8; from += 8) {
      uint64_t word;
      std::memcpy(&word, from, sizeof word);
      if (word != 0) return false;
    }
    for (; from < to; from++)
      if (*from) return false;
    return true;
  }
  char* block_ = nullptr;
  size_t usable_ = 0;
  size_t page_ = 4096;
  char* base_ = nullptr;
  std::vector<unsigned char>& in_memory_;  // one entry per page of the block
};
// The reuse of the load in progress (a load started from a group callback
// during another has its own).
Ring_Reuse* ring_reuse = nullptr;

sUser* store_item(sAny_Group* group, const sUser* item, int slots) {
  sUser* record = static_cast<sUser*>(claim_ring_record(&group->items));
  if (record == nullptr) return nullptr;
  const size_t used = offsetof(sUser, param_slots) + static_cast<size_t>(slots) * sizeof(s1P);
  if (ring_reuse != nullptr && ring_reuse->active_for(&group->items)) {
    ring_reuse->write(reinterpret_cast<char*>(record), reinterpret_cast<const char*>(item), used);
    ring_reuse->clear(reinterpret_cast<char*>(record) + used, reinterpret_cast<char*>(record + 1));
  } else {
    std::memcpy(static_cast<void*>(record), item, used);
  }
  buf_check(&record->params);
  return record;
}

bool is_item_file_name(const char* name) {
  return belongs_to_store(name) && strcasestr(name, ".txt") != nullptr;
}

// The number of slots a field's repeat rule gives, and whether they are
// numbered; slots are the ones made so far for this item.
int repeat_count(const sRepeat_Rule* rule, S0buffer* slots, bool* repeated) {
  *repeated = false;
  if (rule == nullptr) return 1;
  const int made = num_in_buffer(slots);
  auto earlier = [&](bool with_operand) -> const s1P* {
    for (int i = 0; i < made; i++) {
      const s1P* s = static_cast<const s1P*>(position_in_buffer(slots, i));
      if (s != nullptr && strings_compare(s->key, rule->count_key) &&
          (!with_operand || strings_compare(s->value, rule->operand)))
        return s;
    }
    return nullptr;
  };
  if (strings_compare(rule->op, "#")) {
    const s1P* count = earlier(false);
    if (count == nullptr) return 0;
    *repeated = true;
    long n = std::atol(count->value);
    for (const char* c = std::strchr(count->value, ','); c; c = std::strchr(c + 1, ','))
      n += std::atol(c + 1);
    return n > 0 ? static_cast<int>(n > INT32_MAX ? INT32_MAX : n) : 0;
  }
  if (strings_compare(rule->op, "==")) return earlier(true) ? 1 : 0;
  if (strings_compare(rule->op, "=S=")) return strings_compare(rule->count_key, rule->operand) ? 1 : 0;
  if (strings_compare(rule->op, "=Tray_App=")) {
    sUser* application = &Plint_Setup_Application;
    return strings_compare(item_field_value(application, 3), "Pick And Place On a Tray") ? 1 : 0;
  }
  if (strings_compare(rule->op, "#V#")) {
    dll_trace_text("### BPath ^****", rule->count_key);
    *repeated = true;
    const long n = rule->count_key ? std::atol(rule->count_key) : 0;
    return n > 0 ? static_cast<int>(n > INT32_MAX ? INT32_MAX : n) : 0;
  }
  return 0;
}

// Builds the item's parameter slots from the section just read. Returns the
// number of slots the item needs (more than it holds means the item cannot
// be loaded whole) and counts its tables.
int make_item_slots(sAny_Group* group, int number, sUser* item, int* tables) {
  *tables = 0;
  int needed = 0;
  static s1P slot;
  for (int w = 0; group->fields != nullptr && w < group->field_count; w++) {
    const sTitles& def = group->fields[w];
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    slot.title_index = w;
    slot.group_index = number;
    str_set(slot.key, def.key, SLOT_KEY_SIZE);
    bool repeated = false;
    const int n = repeat_count(def.repeat, &item->params, &repeated);
    for (int m = 1; m <= n; m++) {
      if (++needed > ITEM_MAX_SLOTS) break;
      slot.nth = m;
      if (repeated) {
        slot.flags |= S1P_REPEATED;
        char suffix[16];
        format_text(suffix, sizeof suffix, "[%d]:", m);
        str_set(slot.key, def.key, SLOT_KEY_SIZE);
        const int len = lengthstr(slot.key);
        if (len > 0) slot.key[len - 1] = 0;
        add_string(slot.key, suffix, SLOT_KEY_SIZE);
      }
      const char* value = getshoot(slot.key);
      if (value != nullptr) str_set(slot.value, value, SLOT_VALUE_SIZE);
      if (def.type_flags & TYPE_TABLE) {
        fill_item_branch(group, const_cast<sTitles*>(&def), &slot);
        ++*tables;
      }
      put_to_buffer(&item->params, &slot);
    }
    if (needed > ITEM_MAX_SLOTS) break;
  }
  return needed;
}

// The last column of a table definition that is itself a table.
sTitles* sub_table_column(const sTitles* def) {
  sTitles* columns = title_columns(def);
  sTitles* last = nullptr;
  for (int c = 0; columns != nullptr && c < def->count; c++)
    if (columns[c].type_flags & TYPE_TABLE) last = &columns[c];
  return last;
}

// Whether the item file read last was broken: a section of it ended before
// its end mark (a truncated file) or lost texts.
bool item_file_broken = false;
// Whether its item was stored.
bool item_file_stored = false;

// The "-{B" sections behind the item section: sub-tables of table slots.
void read_branch_sections(sAny_Group* group, sUser* item, FILE* file) {
  static char id[ITEM_TEXT_SIZE];
  static char branch[ITEM_TEXT_SIZE];
  while (read_item_line(file)) {
    if (std::strncmp(item_line(), "-{B", 3) != 0) continue;
    do_fn_heder(file);
    if (!order_section_whole()) item_file_broken = true;
    const char* id_value = getshoot("ID:");
    const char* branch_value = getshoot("Branch:");
    if (branch_value == nullptr) continue;
    str_set(id, id_value ? id_value : "", ITEM_TEXT_SIZE);
    str_set(branch, branch_value, ITEM_TEXT_SIZE);
    const int n = num_in_buffer(&item->params);
    for (int i = 0; i < n; i++) {
      s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, i));
      const sTitles* def = slot_title(group, slot);
      if (def == nullptr || !(def->type_flags & TYPE_TABLE)) continue;
      if (!strings_compare(branch, trimdots(def->key))) continue;
      sTitles* column = sub_table_column(def);
      if (column != nullptr) fill_root_branch(id, group, column, slot);
    }
  }
}

// An item whose identifier is 0 or shared gets the highest identifier + 1;
// of items sharing one, the later keeps it. Counting every identifier once
// keeps this linear in the number of items (a group may hold thousands).
void repair_identifiers(sAny_Group* group) {
  const int n = num_in_buffer(&group->items);
  std::unordered_map<int, int> uses;
  uses.reserve(static_cast<size_t>(n));
  int highest = 0;
  for (int i = 0; i < n; i++) {
    const int id = static_cast<const sUser*>(position_in_buffer(&group->items, i))->Obj_ID;
    if (i == 0 || id > highest) highest = id;
    uses[id]++;
  }
  for (int i = 0; i < n; i++) {
    sUser* item = static_cast<sUser*>(position_in_buffer(&group->items, i));
    int& count = uses[item->Obj_ID];
    if (item->Obj_ID != 0 && count == 1) continue;
    count--;
    item->Obj_ID = ++highest;
    uses[highest] = 1;
  }
}

}  // namespace

void item_name_from_file(char* name, const char* file_name) {
  str_set(name, file_name, ITEM_TEXT_SIZE);
  for (int i = lengthstr(name) - 1; i >= 1; i--)
    if (name[i] == '.') {
      name[i] = 0;
      break;
    }
}

namespace {

int open_folder(const char* path) { return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Each entry of the open folder, in the system's order, to each(name, type)
// (the type DT_UNKNOWN where the file system does not tell it). The entries
// are read from the folder's descriptor, which the loader also opens the
// folder's files by (a stream of its own would open the folder again).
template <class Each>
void for_each_entry(int folder_fd, Each each) {
  alignas(struct dirent64) char buffer[32 * 1024];
  for (;;) {
    const ssize_t n = getdents64(folder_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
      each(e->d_name, e->d_type);
      at += e->d_reclen;
    }
  }
}

// list_group_files on the folder as it exists (found: its name in the case
// of the file system); folder_fd: the folder opened, or -1 to open it here.
void list_found_folder(sAny_Group* group, const std::string& found, const char* sub_folder,
                       int folder_fd = -1) {
  std::string base = found;
  if (sub_folder != nullptr && sub_folder[0] != 0) base = base + "/" + sub_folder;
  const int fd = folder_fd >= 0 ? folder_fd : open_folder(base.c_str());
  if (fd < 0) return;
  const char* sub = sub_folder ? sub_folder : "";
  // Files are listed as they are read; sub-folders after them.
  auto add_file = [&](const char* name) {
    add_listing_entry(0, sub, name);
    if (sub[0]) dll_trace_text("#%#The Folder", sub);
  };
  std::vector<std::string> folders;
  for_each_entry(fd, [&](const char* name, unsigned char type) {
    // Only the store's entries (see store_entries.h).
    if (!belongs_to_store(name)) return;
    // An entry that cannot even be examined is listed as a file, so that
    // loading reports it instead of passing over it.
    // A plain file needs no further look; links and folders are examined.
    if (type == DT_REG) {
      if (is_item_file_name(name)) add_file(name);
      return;
    }
    struct stat st {};
    const bool examined = fstatat(fd, name, &st, 0) == 0;
    if ((!examined || S_ISREG(st.st_mode)) && is_item_file_name(name)) add_file(name);
    if (!examined) return;
    // A folder that is read-only is skipped, as one with any other mark is.
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR)) folders.push_back(name);
  });
  if (fd != folder_fd) close(fd);
  if (!(group->flags & GROUP_SUB_FOLDERS)) return;
  for (const std::string& name : folders) {
    const std::string relative = sub[0] ? std::string(sub) + "/" + name : name;
    dll_trace_text("#%#$ SUB DIR", name.c_str());
    list_found_folder(group, found, relative.c_str());
    add_listing_entry(1, relative.c_str(), "");
    dll_trace_text("#%#The Folder", relative.c_str());
    dll_trace_text("#%#$ Folder", name.c_str());
  }
}

// The group folder's name as it exists: the store was written on a file
// system that ignores case.
std::string found_folder(const char* folder) {
  char found[2 * ITEM_TEXT_SIZE];
  existing_path(folder, found, sizeof found);
  return found;
}

}  // namespace

void list_group_files(sAny_Group* group, const char* folder, const char* sub_folder) {
  list_found_folder(group, found_folder(folder), sub_folder);
}

namespace {

// "%u/%u/%02u  %u:%02u" of the local time; the files of a store are mostly
// written in the same few seconds, whose text is kept.
void file_date_text(time_t written, char* text) {
  static bool kept_any = false;
  static time_t kept_time = 0;
  static char kept[64];
  if (!kept_any || written != kept_time) {
    struct tm t {};
    localtime_r(&written, &t);
    format_text(kept, sizeof kept, "%u/%u/%02u  %u:%02u", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900 - 2000, t.tm_hour, t.tm_min);
    kept_any = true;
    kept_time = written;
  }
  str_set(text, kept, ITEM_TEXT_SIZE);
}

// The item of an opened item file; file_status is the file's (null: taken
// from the stream).
void load_item(sAny_Group* group, int number, const sFolder_Entry* entry, FILE* file,
               const struct stat* file_status) {
  while (std::strncmp(item_line(), "-{", 2) != 0)
    if (!read_item_line(file)) return;
  clear_scratch();
  sUser* item = &scratch_item;
  str_set(item->folder, entry->folder, ITEM_TEXT_SIZE);
  init_fixed_buffer(&item->params, "B HED", 0, ITEM_MAX_SLOTS, sizeof(s1P));
  struct stat st {};
  if (file_status != nullptr || fstat(fileno(file), &st) == 0)
    file_date_text(file_status != nullptr ? file_status->st_mtime : st.st_mtime, item->file_date);
  do_fn_heder(file);
  if (!order_section_whole()) item_file_broken = true;
  str_set(item->file_name, entry->file_name, ITEM_TEXT_SIZE);
  item_name_from_file(item->Name, entry->file_name);
  if (const char* v = getshoot("Notes:")) str_set(item->Notes, v, ITEM_NOTES_SIZE);
  if (const char* v = getshoot("Setup_By:")) str_set(item->Setup_By, v, ITEM_TEXT_SIZE);
  if (const char* v = getshoot("Obj_ID:")) item->Obj_ID = std::atoi(v);
  if (const char* v = getshoot("Setup_Version:")) item->Setup_Version = std::atof(v);
  item->group_index = number;
  int tables = 0;
  const int needed = make_item_slots(group, number, item, &tables);
  scratch_slots_dirty = num_in_buffer(&item->params);
  if (needed > ITEM_MAX_SLOTS) {
    // Loading a part of it would lose the rest at the next save.
    format_text(guse, TEXT_SIZE, "%s/%s needs %d fields, an item holds %d", group->folder,
             entry->file_name, needed, ITEM_MAX_SLOTS);
    dll_warn("Item Not Loaded - Too Many Fields", guse);
    return;
  }
  if (tables > 0) read_branch_sections(group, item, file);
  sUser* stored = store_item(group, item, scratch_slots_dirty);
  if (stored == nullptr) {
    dll_warn("Item Not Loaded - Group Full", entry->file_name);
    return;
  }
  item_file_stored = true;
  // The callback may read item files of its own: their lines come from the
  // files again.
  set_item_lines(nullptr, 0);
  if (group->callback != nullptr) group->callback(group->name, GUI_LOADED, stored);
}

}  // namespace

void load_item_from_file(sAny_Group* group, int number, const sFolder_Entry* entry, FILE* file) {
  load_item(group, number, entry, file, nullptr);
}

namespace {

// A broken item file is told to the person, not only traced: the message
// line shows it and the event log keeps it. What could be read is loaded;
// saving it over the file asks first (ask_to_save_over_broken_file).
void report_broken_item_file(const char* path) { report_store_file("Item File Broken - Partly Loaded", path); }

// A group whose ring cannot be given storage is not loaded at all (a part
// of it would lose the rest at the next save); the person is told which.
void report_group_not_loaded(const sAny_Group* group, int entries) {
  format_text(guse, TEXT_SIZE, "%s: no storage for its %d entries; its items stay as they were",
              group->name, entries);
  log_software_error("Group Not Loaded - Out Of Memory", guse);
  dll_warn("Group Not Loaded - Out Of Memory", guse);
}

int ask_to_save_over_broken_file(const char* path) {
  format_text(guse, TEXT_SIZE, "%s was loaded from a broken file. Save it over that file?", path);
  return ask_yes_no(guse) ? 1 : 0;
}

}  // namespace

// Item rings and table rows are large (an item is about 580 KB, a table's
// rows 180 KB) and mostly untouched: an item's file fills its header, the
// slots and the rows it uses. They are kept in fresh zero pages of the
// system, which cost memory only where written; a fixed threshold keeps the
// allocator from serving a large block out of reused heap memory, which it
// would have to clear page by page, and so does the number of such blocks,
// which the allocator otherwise stops at 65,536 (a group of 100,000 items
// with a table each then took the rows of the rest from the heap, cleared
// whole: 77 KB an item instead of 35).
namespace {
void keep_large_blocks_in_fresh_pages() {
  static const bool fixed =
      mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1 && mallopt(M_MMAP_MAX, 1 << 30) == 1;
  (void)fixed;
}
}  // namespace

namespace {

// The parts joined by "/" into path, cut to its size as snprintf cuts.
void join_path(char* path, size_t size, std::initializer_list<std::string_view> parts) {
  size_t used = 0;
  bool first = true;
  for (std::string_view part : parts) {
    if (!first && used + 1 < size) path[used++] = '/';
    first = false;
    const size_t n = std::min(part.size(), size - 1 - used);
    std::memcpy(path + used, part.data(), n);
    used += n;
  }
  path[used] = 0;
}

// The texts of the listing's entry i (not its whole 1.8 KB record).
void listed_entry(int i, sFolder_Entry* entry) {
  const auto* listed = static_cast<const sFolder_Entry*>(position_in_buffer(&folder_listing, i));
  if (listed == nullptr) return;
  entry->is_folder = listed->is_folder;
  str_set(entry->folder, listed->folder, LISTING_TEXT_SIZE);
  str_set(entry->file_name, listed->file_name, LISTING_TEXT_SIZE);
}

// The items a load replaces. Each item read again first takes back the rows
// storage it had (a byte copy of it made before, sharing its rows, then sees
// its rows as read again); the rows of items that are gone serve the new
// ones. Their rows are noted when the load begins, as their ring's storage
// may then serve the new items.
class Replaced_Items {
  struct Replaced {
    size_t first;  // its table slots' buffers in buffers
    int count;
    bool kept;
  };

 public:
  // What a load notes of the items it replaces; its storage serves later
  // loads (a large group's lists would otherwise be new storage, and new
  // pages, at every load).
  struct Lists {
    std::vector<S0buffer> buffers;  // of the items listed by name, item after item
    std::vector<Replaced> items;
    std::unordered_map<std::string, int> by_name;  // index in items
    std::vector<int> item_of_entry;                // per listing entry, -1: a new item
    std::vector<char> listed;                      // per item, taken by an entry
  };

  // Takes the ring's storage; the ring then gets storage of its own.
  Replaced_Items(S0buffer* ring, Lists* lists)
      : ring_(*ring),
        buffers_(lists->buffers),
        items_(lists->items),
        by_name_(lists->by_name),
        item_of_entry_(lists->item_of_entry),
        listed_(lists->listed) {
    ring->data = nullptr;
    const int n = num_in_buffer(&ring_);
    items_.reserve(static_cast<size_t>(n));
    buffers_.reserve(2 * static_cast<size_t>(n));  // most items have a table slot or none
    by_name_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
      sUser* item = static_cast<sUser*>(position_in_buffer(&ring_, i));
      if (item->is_folder ||
          !by_name_.emplace(key(item->folder, item->Name), static_cast<int>(items_.size())).second) {
        keep_rows_for_reuse(item, 0);
        continue;
      }
      const size_t first = buffers_.size();
      items_.push_back({first, add_item_rows(item, &buffers_), false});
    }
  }
  ~Replaced_Items() { finish(); }

  // Storage for the new ring: the replaced ring's block where it serves,
  // else a fresh block with room for some more records than the ring holds,
  // so that the next load may use it though the group grew a little.
  // fresh: the storage obtained for it, or null where the replaced ring's
  // block serves.
  void give_storage(S0buffer* ring, void* fresh) {
    if (fresh == nullptr) {
      ring->data = ring_.data;
      ring_.data = nullptr;
    } else {
      ring->data = static_cast<char*>(fresh);
    }
    ring->count = 0;
    ring->write_index = 0;
  }

  // Each of the sorted listing's first entries takes the item of its name
  // (the first entry of a name only); the items no entry takes are gone.
  void keep_rows_of_items_gone(int entries) {
    item_of_entry_.assign(static_cast<size_t>(entries), -1);
    std::vector<char>& listed = listed_;
    listed.assign(items_.size(), 0);
    static sFolder_Entry entry;
    size_t taken = 0;
    for (int i = 0; i < entries && taken < items_.size(); i++) {
      listed_entry(i, &entry);
      auto found = by_name_.find(entry_key(entry));
      if (found == by_name_.end() || listed[found->second]) continue;
      listed[found->second] = 1;
      item_of_entry_[i] = found->second;
      taken++;
    }
    for (size_t k = 0; k < items_.size(); k++)
      if (!listed[k]) keep(static_cast<int>(k), 0);
  }

  // Before the file of the listing's entry i is read.
  void keep_rows_of(int i) {
    if (i >= 0 && static_cast<size_t>(i) < item_of_entry_.size() && item_of_entry_[i] >= 0)
      keep(item_of_entry_[i], 1);
  }

  void finish() {
    for (size_t k = 0; k < items_.size(); k++) keep(static_cast<int>(k), 0);
    items_.clear();
    buffers_.clear();
    by_name_.clear();
    item_of_entry_.clear();
    release_buffer(&ring_);
  }

 private:
  void keep(int k, int for_next) {
    Replaced& item = items_[static_cast<size_t>(k)];
    if (item.kept) return;
    item.kept = true;
    keep_item_rows_for_reuse(buffers_.data() + item.first, item.count, for_next);
  }
  static std::string key(const char* folder, const char* name) {
    return std::string(folder) + '\n' + name;
  }
  static std::string entry_key(const sFolder_Entry& entry) {
    static char name[ITEM_TEXT_SIZE];
    item_name_from_file(name, entry.file_name);
    return key(entry.folder, name);
  }
  S0buffer ring_;
  std::vector<S0buffer>& buffers_;
  std::vector<Replaced>& items_;
  std::unordered_map<std::string, int>& by_name_;
  std::vector<int>& item_of_entry_;
  std::vector<char>& listed_;
};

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
  auto relative_name = [](const sFolder_Entry& e) {
    if (e.folder[0])
      join_path(relative, sizeof relative, {e.folder, e.file_name});
    else
      join_path(relative, sizeof relative, {e.file_name});
  };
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
    fresh = reserve_zero_storage(capacity + capacity / 8 + 8, sizeof(sUser));
    if (fresh == nullptr) {
      if (folder_fd >= 0) close(folder_fd);
      report_group_not_loaded(group, entries);
      return 0;
    }
  }
  // A large group's files are read ahead by the reading threads while the
  // items already read are parsed and stored; they begin while the ring is
  // made ready.
  std::unique_ptr<File_Prefetch> ahead;
  if (folder_fd >= 0 && static_cast<size_t>(entries) >= PREFETCH_MIN_FILES) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(entries));
    for (int i = 0; i < entries; i++) {
      listed_entry(i, &entry);
      if (entry.is_folder) continue;
      relative_name(entry);
      names.emplace_back(relative);
    }
    if (names.size() >= PREFETCH_MIN_FILES) ahead = std::make_unique<File_Prefetch>(folder_fd, std::move(names));
  }
  Ring_Reuse* const outer_reuse = ring_reuse;
  ring_reuse = &reuse;
  loads_running++;
  Replaced_Items replaced(&group->items, outermost ? &outer_lists : &inner_lists);
  group->items.name = group->name;
  group->items.kind = 'B';
  group->items.record_length = sizeof(sUser);
  group->items.capacity = capacity;
  replaced.give_storage(&group->items, fresh);
  replaced.keep_rows_of_items_gone(entries);
  size_t files_taken = 0;
  // Two files whose names differ only in letter case: lookups find the
  // first; both are loaded, and the second is named.
  std::unordered_map<std::string, std::string> names_folded;
  for (int i = 0; i < entries; i++) {
    listed_entry(i, &entry);
    if (entry.is_folder) continue;
    relative_name(entry);
    std::string folded(relative);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto [first, fresh] = names_folded.try_emplace(folded, relative);
    if (fresh) continue;
    join_path(path + folder_length, sizeof path - folder_length, {"", relative});
    char twins[TEXT_SIZE];
    format_text(twins, TEXT_SIZE, "%s (%s is found first)", path, first->second.c_str());
    report_store_file("Item File Names Differ Only In Case", twins);
  }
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
      store_item(group, &scratch_item, 0);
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
    // A NUL byte ends the line it stands in: what follows it on that line
    // is not read.
    const bool has_nul = std::memchr(text.data(), 0, text.size()) != nullptr;
    if (number == GRP_SETUPS) dll_trace_text("Obj", entry.file_name);
    item_reader.line = nullptr;
    replaced.keep_rows_of(i);
    item_file_broken = false;
    item_file_stored = false;
    // The reader takes the file's lines from the text read.
    set_item_lines(text.data(), text.size());
    load_item(group, number, &entry, nullptr, &st);
    set_item_lines(nullptr, 0);
    if (has_nul) {
      // Saving the part read over the file would lose the rest: as a broken file.
      item_file_broken = true;
      report_store_file(item_file_stored ? "Item File Has A NUL Byte - Partly Loaded"
                                         : "Item File Has A NUL Byte - Skipped",
                        path);
    } else if (item_file_broken) {
      report_broken_item_file(path);
    }
    note_item_file_read(path, item_file_broken);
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
