// Reading an item from its file: the header fields, the slots that the
// group's field definitions and their repeat rules give (an item needing
// more slots than it holds is refused whole), the table slots' rows and the
// "-{B" sub-table sections behind the item section, then the item stored in
// the group's ring and told to the group's callback.
#include "app/store/item_reading.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/group_folders.h"
#include "app/store/group_loader.h"
#include "app/store/item_ring.h"
#include "app/store/load_support.h"
#include "app/store/store_groups.h"
#include "shared/host_callbacks.h"
#include "shared/item_file.h"
#include "shared/item_rows.h"
#include "shared/lazy_pages.h"
#include "shared/library_trace.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"

namespace group_loading {

namespace {
int scratch_slots_dirty = 0;
// The parts of the scratch item written since its last clear; all else of
// it is zero. Noted in the order they lie in the record, else sorted before
// the item is stored.
std::vector<Lazy_Span> scratch_written;
bool written_in_order = true;
constexpr size_t JOINED_GAP = 160;
// How far the key and the value of each slot of the scratch item were
// written (a later write of a shorter text leaves the longer one's end).
struct Slot_Extent {
  size_t key = 0;
  size_t value = 0;
};
Slot_Extent slot_extents[ITEM_MAX_SLOTS];
// What a load callback was seen to read of the items it is told of: their
// version, and the places in a record where its reads met pages not yet
// filled (where the system tells a fault's place).
// At most MOST_PLACES places are kept a callback. Now and then an item is
// handed over without them filled, and the places it no longer reads are
// dropped: after FIRST_CHECK items, then at twice the distance each time
// all were still read (up to LAST_CHECK), and again after FIRST_CHECK when
// one was dropped. So a callback that stops reading costs at most that
// many items' pages, and one that goes on costs a few faults.
constexpr int MOST_PLACES = 8;
constexpr unsigned FIRST_CHECK = 16;
constexpr unsigned LAST_CHECK = 512;
struct Callback_Reads {
  bool version = false;
  std::vector<size_t> places;
  unsigned items = 0;
  unsigned check_after = FIRST_CHECK;  // items to the next look
};
std::unordered_map<Group_Gui_FN, Callback_Reads> callback_reads;
}  // namespace

// Only the header and the slots an item uses are copied to its record, so a
// ring slot's untouched pages cost no memory.
sUser scratch_item;
bool item_file_broken = false;
bool item_file_stored = false;
bool item_section_found = false;

void clear_scratch() {
  char* const bytes = reinterpret_cast<char*>(&scratch_item);
  for (const Lazy_Span& span : scratch_written) std::memset(bytes + span.offset, 0, span.length);
  scratch_written.clear();
  written_in_order = true;
  scratch_slots_dirty = 0;
}

void note_scratch_written(const void* at, size_t n) {
  if (n == 0) return;
  const auto offset = static_cast<size_t>(static_cast<const char*>(at) -
                                          reinterpret_cast<const char*>(&scratch_item));
  if (!scratch_written.empty()) {
    Lazy_Span& last = scratch_written.back();
    // A part a little behind the last one joins it (a slot's key, numbers
    // and value are one): the zeros between cost less to clear and compare
    // than a part each.
    if (offset >= last.offset && offset <= last.offset + last.length + JOINED_GAP) {
      last.length = std::max(last.length, offset + n - last.offset);
      return;
    }
    if (offset < last.offset) written_in_order = false;
  }
  scratch_written.push_back({offset, n});
}

sUser* store_scratch(sAny_Group* group, int slots) {
  if (!written_in_order) {
    std::sort(scratch_written.begin(), scratch_written.end(),
              [](const Lazy_Span& a, const Lazy_Span& b) { return a.offset < b.offset; });
    written_in_order = true;
  }
  return store_item(group, &scratch_item, slots, scratch_written.data(), scratch_written.size());
}

namespace {

// The bytes of a text field up to its end.
size_t text_extent(const char* field, int size) {
  return strnlen(field, static_cast<size_t>(size) - 1) + 1;
}

// Sets a text field with str_set; the bytes written, its end included.
size_t set_text(char* field, const char* text, int size) {
  if (text == nullptr) return 0;
  str_set(field, text, size);
  return text_extent(field, size);
}

// The header fields load_item writes and the slots make_item_slots made.
void note_item_written(const sUser* item, int slots) {
  auto field = [](const auto& member) { return static_cast<const void*>(&member); };
  auto between = [&](const auto& first, const auto& last, size_t last_bytes) {
    note_scratch_written(&first, static_cast<size_t>(reinterpret_cast<const char*>(&last) -
                                                     reinterpret_cast<const char*>(&first)) +
                                     last_bytes);
  };
  // The name is the file's name, cut at its last dot.
  note_scratch_written(field(item->Name), text_extent(item->file_name, ITEM_TEXT_SIZE));
  note_scratch_written(field(item->folder), text_extent(item->folder, ITEM_TEXT_SIZE));
  note_scratch_written(field(item->file_name), text_extent(item->file_name, ITEM_TEXT_SIZE));
  between(item->Setup_Version, item->Setup_By, text_extent(item->Setup_By, ITEM_TEXT_SIZE));
  note_scratch_written(field(item->file_date), text_extent(item->file_date, ITEM_TEXT_SIZE));
  between(item->Obj_ID, item->Notes, text_extent(item->Notes, ITEM_NOTES_SIZE));
  between(item->group_index, item->param_slots[0], 0);
  for (int i = 0; i < slots; i++) {
    const s1P& slot = item->param_slots[i];
    note_scratch_written(field(slot.key), slot_extents[i].key);
    between(slot.flags, slot.value, slot_extents[i].value);
  }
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
// be loaded whole) and counts its tables. Each slot is made where the item
// keeps it: the scratch item's slots are zero up to where the last item
// wrote them (clear_scratch), and a field's later slots begin as its slot
// before.
int make_item_slots(sAny_Group* group, int number, sUser* item, int* tables) {
  *tables = 0;
  int needed = 0;
  const s1P* before = nullptr;
  Slot_Extent before_extent;
  for (int w = 0; group->fields != nullptr && w < group->field_count; w++) {
    const sTitles& def = group->fields[w];
    bool repeated = false;
    const int n = repeat_count(def.repeat, &item->params, &repeated);
    for (int m = 1; m <= n; m++) {
      if (++needed > ITEM_MAX_SLOTS) break;
      auto* slot = static_cast<s1P*>(claim_ring_record(&item->params));
      if (slot == nullptr) break;
      Slot_Extent extent;
      if (m == 1) {
        slot->title_index = w;
        slot->group_index = number;
        extent.key = set_text(slot->key, def.key, SLOT_KEY_SIZE);
      } else {
        std::memcpy(static_cast<void*>(slot), before, sizeof *slot);
        extent = before_extent;
      }
      before = slot;
      slot->nth = m;
      if (repeated) {
        slot->flags |= S1P_REPEATED;
        char suffix[16];
        format_text(suffix, sizeof suffix, "[%d]:", m);
        extent.key = std::max(extent.key, set_text(slot->key, def.key, SLOT_KEY_SIZE));
        const int len = lengthstr(slot->key);
        if (len > 0) slot->key[len - 1] = 0;
        add_string(slot->key, suffix, SLOT_KEY_SIZE);
        extent.key = std::max(extent.key, text_extent(slot->key, SLOT_KEY_SIZE));
      }
      const char* value = getshoot(slot->key);
      if (value != nullptr) extent.value = std::max(extent.value, set_text(slot->value, value, SLOT_VALUE_SIZE));
      const auto index = static_cast<size_t>(slot - item->param_slots);
      if (index < ITEM_MAX_SLOTS) slot_extents[index] = extent;
      before_extent = extent;
      if (def.type_flags & TYPE_TABLE) {
        fill_item_branch(group, const_cast<sTitles*>(&def), slot);
        ++*tables;
      }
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

}  // namespace

void load_item(sAny_Group* group, int number, const sFolder_Entry* entry, FILE* file,
               const struct stat* file_status) {
  item_section_found = false;
  while (std::strncmp(item_line(), "-{", 2) != 0)
    if (!read_item_line(file)) return;
  item_section_found = true;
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
  note_item_written(item, scratch_slots_dirty);
  if (needed > ITEM_MAX_SLOTS) {
    // Loading a part of it would lose the rest at the next save.
    format_text(guse, TEXT_SIZE, "%s/%s needs %d fields, an item holds %d", group->folder,
             entry->file_name, needed, ITEM_MAX_SLOTS);
    dll_warn("Item Not Loaded - Too Many Fields", guse);
    return;
  }
  if (tables > 0) read_branch_sections(group, item, file);
  sUser* stored = store_scratch(group, scratch_slots_dirty);
  if (stored == nullptr) {
    dll_warn("Item Not Loaded - Group Full", entry->file_name);
    return;
  }
  item_file_stored = true;
  // The callback may read item files of its own: their lines come from the
  // files again.
  set_item_lines(nullptr, 0);
  if (group->callback == nullptr) return;
  // A load callback that looks at an item's version does so at every item:
  // once it has filled that page of an item, the page is filled here for
  // the next items it is told of, by this thread, rather than at the callback's
  // fault, which the fault handler's thread answers. A callback that never
  // reads it gets no page filled.
  // The other places it was seen to read (the item's name, its notes, a
  // slot) are filled so too, for as long as it goes on reading them.
  // Where the system tells the faults' places those stand for the version
  // too (a page filled tells only that something on it was read).
  const void* version = &stored->Setup_Version;
  Callback_Reads& reads = callback_reads[group->callback];
  const bool places_kept = lazy_fault_places_kept() != 0;
  const bool was_filled = places_kept || lazy_page_filled(version) != 0;
  if (reads.version) lazy_make_present(version, sizeof stored->Setup_Version);
  char* const record = reinterpret_cast<char*>(stored);
  const bool checking = ++reads.items >= reads.check_after;
  bool place_was_filled[MOST_PLACES] = {};
  for (size_t k = 0; k < reads.places.size(); k++) {
    if (checking)
      place_was_filled[k] = lazy_page_filled(record + reads.places[k]) != 0;
    else
      lazy_make_present(record + reads.places[k], 1);
  }
  lazy_faults_in(nullptr, 0, nullptr, 0);  // the faults before are not the callback's
  group->callback(group->name, GUI_LOADED, stored);
  if (!reads.version && !was_filled && lazy_page_filled(version)) reads.version = true;
  // A callback that met more pages of the record than that read it whole
  // (a copy of the item): that teaches no places.
  size_t faulted[MOST_PLACES + 1];
  int faults = lazy_faults_in(record, sizeof(sUser), faulted, MOST_PLACES + 1);
  if (faults > MOST_PLACES) faults = 0;
  if (checking) {
    std::vector<size_t> still;
    for (size_t k = 0; k < reads.places.size(); k++)
      if (!place_was_filled[k] && lazy_page_filled(record + reads.places[k]))
        still.push_back(reads.places[k]);
    const bool all_read = still.size() == reads.places.size();
    reads.check_after = all_read ? std::min(reads.check_after * 2, LAST_CHECK) : FIRST_CHECK;
    reads.items = 0;
    reads.places.swap(still);
  }
  for (int f = 0; f < faults && reads.places.size() < MOST_PLACES; f++)
    if (std::find(reads.places.begin(), reads.places.end(), faulted[f]) == reads.places.end())
      reads.places.push_back(faulted[f]);
}

}  // namespace group_loading

void load_item_from_file(sAny_Group* group, int number, const sFolder_Entry* entry, FILE* file) {
  group_loading::load_item(group, number, entry, file, nullptr);
}

void item_name_from_file(char* name, const char* file_name) {
  str_set(name, file_name, ITEM_TEXT_SIZE);
  for (int i = lengthstr(name) - 1; i >= 1; i--)
    if (name[i] == '.') {
      name[i] = 0;
      break;
    }
}
