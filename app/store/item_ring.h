// The storage of a group's item ring while the loader fills it: the reuse
// of a replaced ring's pages, the copy of an item's used part into its
// record, and the allocator settings that keep large blocks in fresh pages.
#pragma once

#include <cstddef>
#include <vector>

#include "shared/lazy_pages.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"
#include "shared/variables.h"

namespace group_loading {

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
// not zero either). A block filled on first touch is taken whatever its
// pages' state: the load clears it whole (begin) and puts its items anew.
class Ring_Reuse {
 public:
  // pages: where the pages' state is noted; its storage serves later loads.
  explicit Ring_Reuse(std::vector<unsigned char>* pages) : in_memory_(*pages) {}

  // The block of a replaced ring for a ring of capacity records; false when
  // it is too small, more than twice as large (each load would look after
  // the pages of the whole block), or its pages cannot be told.
  bool take(char* block, int capacity, size_t record_length);

  // The load begins, its replaced items noted: a block filled on first
  // touch now reads as zero.
  void begin() const;

  bool active_for(const S0buffer* ring) const { return block_ != nullptr && ring->data == block_; }

  // Copies n bytes to a record of the block. Into a page in memory only the
  // lines that differ are written: a reload mostly writes an item over the
  // same item, and reading a line costs less than writing it (a write first
  // reads the line and later writes it back). A page not in memory is
  // written whole (reading it first would map it twice).
  void write(char* to, const char* from, size_t n) const;

  // Clears [from, to) of the block where a page in memory holds anything.
  void clear(char* from, char* to) const;

  // After the load: the ring's records it left unused are cleared, and the
  // pages of the block behind the ring are given back.
  void finish(S0buffer* ring);

 private:
  char* page_floor(char* at) const;
  // The first page from p on (before end) that is in memory; end when none.
  size_t next_in_memory(size_t p, size_t end) const;
  char* block_ = nullptr;
  bool lazy_ = false;  // the block is filled on first touch
  size_t usable_ = 0;
  size_t page_ = 4096;
  char* base_ = nullptr;
  std::vector<unsigned char>& in_memory_;  // one entry per page of the block
};

// The reuse of the load in progress (a load started from a group callback
// during another has its own); null between loads.
extern Ring_Reuse* ring_reuse;

// Stores the item's header and its first slots in the group's next ring
// record; null when the ring is full. The item's slots' header is pointed
// at the record's slots first. With written spans (in order), the item is
// zero outside them.
sUser* store_item(sAny_Group* group, sUser* item, int slots, const Lazy_Span* written = nullptr,
                  size_t count = 0);

// Large blocks (rings, table rows) come from fresh zero pages of the system.
void keep_large_blocks_in_fresh_pages();

}  // namespace group_loading
