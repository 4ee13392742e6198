// S0buffer: the one container of the system, a named ring of fixed-size
// records. Kind 'B' owns heap storage; kind 'F' uses the slots that lie
// directly behind its header inside the owning record, so records holding
// fixed buffers can be copied byte for byte (buf_check re-points the copy).
#pragma once

#include "shared/ondara_api.h"

struct S0buffer {
  const char* name;
  unsigned char flags;  // stored, never interpreted
  int record_length;    // bytes per record
  int capacity;         // record slots
  char kind;            // 'B' heap, 'F' fixed behind the header
  int count;            // records held
  int write_index;      // slot of the next record
  char* data;           // first slot; null while a heap buffer has no storage
  int changed;          // bit 0 set by every change; never cleared here
};

// A heap buffer declared as data; storage comes on first allocation.
constexpr S0buffer heap_buffer(const char* name, int record_length, int capacity) {
  return S0buffer{name, 0, record_length, capacity, 'B', 0, 0, nullptr, 0};
}

// (Re)allocates *storage to count * size zeroed bytes; earlier contents are
// not kept. When the storage cannot be had the host's fatal callback gets
// "Problem Allocating Memory" and the name; *storage is then null and -1 is
// returned.
ONDARA_API int check_jelly(const char* name, void** storage, long count, long size);

ONDARA_API int allocate_buffer(S0buffer* buf);
ONDARA_API int quick_allocate_buffer(S0buffer* buf);
ONDARA_API int init_fixed_buffer(S0buffer* buf, const char* name, unsigned char flags,
                                 int capacity, int record_length);
ONDARA_API int init_fixed_buffer_to(S0buffer* buf, void* storage);
ONDARA_API void release_buffer(S0buffer* buf);

// Storage that its buffer gives up is kept for the next buffer that wants
// storage of the same size, oldest first, in place of new storage: a store
// that reloads its items reuses the rows of the items it replaces, so the
// process does not grow with every reload. keep_storage_for_reuse takes a
// heap buffer's storage (data becomes null, the buffer empty); a block is
// kept once however many headers pointed at it.
ONDARA_API void keep_storage_for_reuse(S0buffer* buf);
// The same, but the block goes in front of those kept before: the next
// buffer of its size gets it.
ONDARA_API void keep_storage_for_next_reuse(S0buffer* buf);
// Gives an empty heap buffer without storage a kept block of its size
// (capacity x record length), not zeroed, as quick_allocate_buffer gives
// existing storage; 1 when it got one, else 0 and the buffer is unchanged.
ONDARA_API int reuse_kept_storage(S0buffer* buf);

// Re-points a fixed buffer, then: 1 no valid kind, 2 no storage, 4 count
// negative or not below the capacity (a full buffer gives 4), summed.
ONDARA_API int buf_check(S0buffer* buf);

ONDARA_API int add_to_buffer(S0buffer* buf, const void* record);
ONDARA_API int make_room_and_add_to_buffer(S0buffer* buf, const void* record);
ONDARA_API int add_to_buffer_end(S0buffer* buf, const void* record);
ONDARA_API void* put_to_buffer(S0buffer* buf, const void* record);
ONDARA_API void* get_from_buffer(S0buffer* buf);
ONDARA_API void* get_newest_from_buffer(S0buffer* buf);
ONDARA_API void* remove_last_from_buffer(S0buffer* buf);
ONDARA_API int num_in_buffer(S0buffer* buf);
ONDARA_API void* run_over_buffer(S0buffer buf, int (*test)(void* record, void* user), void* user);
ONDARA_API int remove_nth_from_buffer(S0buffer* buf, int n);
ONDARA_API int insert_nth_in_buffer(S0buffer* buf, int n, const void* record);

// The record at position i (0 the oldest), or null when there is none.
// Reading never changes the buffer.
ONDARA_API void* position_in_buffer(S0buffer* buf, int i);
