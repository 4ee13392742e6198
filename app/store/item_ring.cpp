// The item ring while a load fills it. A ring's pages are filled on first
// touch from the compact forms of its items where the system gives a fault
// handler (shared/lazy_pages.h); else a reload writes its items into the
// pages of the ring it replaces (Ring_Reuse), an item's record gets only its
// header and the slots it uses, and the allocator keeps large blocks in
// fresh zero pages, so that a record's untouched pages cost no memory.
#include "app/store/item_ring.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/store/load_support.h"
#include "shared/lazy_pages.h"
#include "shared/ring_storage.h"

namespace group_loading {

namespace {

void write_changed_lines(char* to, const char* from, size_t n) {
  constexpr size_t LINE = 64;
  size_t done = 0;
  for (; done + LINE <= n; done += LINE)
    if (std::memcmp(to + done, from + done, LINE) != 0) std::memcpy(to + done, from + done, LINE);
  if (done < n && std::memcmp(to + done, from + done, n - done) != 0)
    std::memcpy(to + done, from + done, n - done);
}

bool all_zero(const char* from, const char* to) {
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

}  // namespace

bool Ring_Reuse::take(char* block, int capacity, size_t record_length) {
  block_ = nullptr;
  lazy_ = false;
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
  // A block filled on first touch is cleared whole when the load begins:
  // its records' forms are dropped and its pages given back.
  lazy_ = is_lazy_block(block) != 0;
  // Only a block of the kind a fresh one would be is taken.
  if (lazy_ != (lazy_pages_mode() != LAZY_PAGES_OFF)) return false;
  if (lazy_) {
    block_ = block;
    usable_ = usable;
    return true;
  }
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

void Ring_Reuse::begin() const {
  if (block_ != nullptr && lazy_) lazy_clear(block_);
}

void Ring_Reuse::write(char* to, const char* from, size_t n) const {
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

void Ring_Reuse::clear(char* from, char* to) const {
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

void Ring_Reuse::finish(S0buffer* ring) {
  if (!active_for(ring) || lazy_) {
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

char* Ring_Reuse::page_floor(char* at) const {
  return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(at) & ~(page_ - 1));
}

size_t Ring_Reuse::next_in_memory(size_t p, size_t end) const {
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

Ring_Reuse* ring_reuse = nullptr;

sUser* store_item(sAny_Group* group, sUser* item, int slots, const Lazy_Span* written,
                  size_t count) {
  sUser* record = static_cast<sUser*>(claim_ring_record(&group->items));
  if (record == nullptr) return nullptr;
  const size_t used = offsetof(sUser, param_slots) + static_cast<size_t>(slots) * sizeof(s1P);
  // The slots' header points at the record's slots before the record is
  // written (a ring filled on first touch gets the item whole).
  if (item->params.kind == 'F') item->params.data = reinterpret_cast<char*>(record->param_slots);
  if (written != nullptr ? lazy_put_written(record, item, used, written, count) != 0
                         : lazy_put(record, item, used) != 0)
    return record;
  if (ring_reuse != nullptr && ring_reuse->active_for(&group->items)) {
    ring_reuse->write(reinterpret_cast<char*>(record), reinterpret_cast<const char*>(item), used);
    ring_reuse->clear(reinterpret_cast<char*>(record) + used, reinterpret_cast<char*>(record + 1));
  } else {
    std::memcpy(static_cast<void*>(record), item, used);
  }
  buf_check(&record->params);
  return record;
}

// Item rings and table rows are large (an item is about 580 KB, a table's
// rows 180 KB) and mostly untouched: an item's file fills its header, the
// slots and the rows it uses. Rings and a table's first rows are reserved
// pages (filled on first touch where the system allows); rows that grow out
// of them, and other large blocks, are kept in fresh zero pages of the
// system, which cost memory only where written; a fixed threshold keeps the
// allocator from serving a large block out of reused heap memory, which it
// would have to clear page by page, and so does the number of such blocks,
// which the allocator otherwise stops at 65,536 (a group of 100,000 items
// with a table each then took the rows of the rest from the heap, cleared
// whole: 77 KB an item instead of 35).
void keep_large_blocks_in_fresh_pages() {
  static const bool fixed =
      mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1 && mallopt(M_MMAP_MAX, 1 << 30) == 1;
  (void)fixed;
}

}  // namespace group_loading
