// The items a group's load replaces: their table rows are noted when the
// load begins, an item read again takes back the rows storage it had, and
// the rows of items gone serve the new ones.
#include "app/store/replaced_items.h"

#include <cstddef>

#include "app/store/folder_listing.h"
#include "app/store/group_listing.h"
#include "app/store/group_loader.h"
#include "shared/item_rows.h"
#include "shared/lazy_pages.h"
#include "shared/store_item.h"

namespace group_loading {

namespace {

std::string key(const char* folder, const char* name) {
  return std::string(folder) + '\n' + name;
}

std::string entry_key(const sFolder_Entry& entry) {
  static char name[ITEM_TEXT_SIZE];
  item_name_from_file(name, entry.file_name);
  return key(entry.folder, name);
}

// The header and slots of a replaced record, read through its ring's
// compact forms where the ring is filled on first touch: noting the
// replaced items fills none of their pages.
const sUser* read_replaced(const sUser* record) {
  static sUser seen;
  lazy_read(record, &seen, offsetof(sUser, param_slots));
  const S0buffer& p = seen.params;
  if (p.kind != 'F' || p.count <= 0 || p.capacity <= 0 || p.capacity > ITEM_MAX_SLOTS ||
      p.count > p.capacity || p.write_index < 0 || p.write_index >= p.capacity)
    return &seen;
  // The slots held, or all of them where they wrap round.
  const bool whole = p.write_index < p.count;
  const int first = whole ? 0 : p.write_index - p.count;
  const int end = whole ? p.capacity : p.write_index;
  lazy_read(&record->param_slots[first], &seen.param_slots[first],
            static_cast<size_t>(end - first) * sizeof(s1P));
  return &seen;
}

}  // namespace

Replaced_Items::Replaced_Items(S0buffer* ring, Lists* lists)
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
    const sUser* seen = read_replaced(item);
    if (seen->is_folder ||
        !by_name_.emplace(key(seen->folder, seen->Name), static_cast<int>(items_.size())).second) {
      keep_rows_for_reuse(item, 0);
      continue;
    }
    const size_t first = buffers_.size();
    items_.push_back({first, add_item_rows(seen, &buffers_), false});
  }
}

void Replaced_Items::give_storage(S0buffer* ring, void* fresh) {
  if (fresh == nullptr) {
    ring->data = ring_.data;
    ring_.data = nullptr;
  } else {
    ring->data = static_cast<char*>(fresh);
  }
  ring->count = 0;
  ring->write_index = 0;
}

void Replaced_Items::keep_rows_of_items_gone(int entries) {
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

void Replaced_Items::keep_rows_of(int i) {
  if (i >= 0 && static_cast<size_t>(i) < item_of_entry_.size() && item_of_entry_[i] >= 0)
    keep(item_of_entry_[i], 1);
}

void Replaced_Items::finish() {
  for (size_t k = 0; k < items_.size(); k++) keep(static_cast<int>(k), 0);
  items_.clear();
  buffers_.clear();
  by_name_.clear();
  item_of_entry_.clear();
  release_buffer(&ring_);
}

void Replaced_Items::keep(int k, int for_next) {
  Replaced& item = items_[static_cast<size_t>(k)];
  if (item.kept) return;
  item.kept = true;
  keep_item_rows_for_reuse(buffers_.data() + item.first, item.count, for_next);
}

}  // namespace group_loading
