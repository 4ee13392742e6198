#include "shared/ring_buffer.h"
#include "shared/ring_storage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/lazy_pages.h"
#include "shared/text_utils.h"

namespace {

// A value per block address, in one flat table probed in order (a load of a
// large store looks up two blocks per item; a table of nodes would cost a
// few cache misses per look-up where this costs one). At most half full;
// a removed entry pulls the entries of its run behind it forward, so a
// look-up stops at the first empty place.
template <typename Value>
class Address_Table {
 public:
  Value* find(const void* address) {
    if (address == nullptr || entries_.empty()) return nullptr;
    for (size_t at = home(address);; at = next(at)) {
      Entry& e = entries_[at];
      if (e.address == nullptr) return nullptr;
      if (e.address == address) return &e.value;
    }
  }
  // The value of the address, made (a default value) when it has none.
  Value& operator[](const void* address) {
    if (Value* found = find(address)) return *found;
    if ((used_ + 1) * 2 > entries_.size()) grow();
    size_t at = home(address);
    while (entries_[at].address != nullptr) at = next(at);
    entries_[at] = Entry{address, Value{}};
    used_++;
    return entries_[at].value;
  }
  // True when the address had a value.
  bool erase(const void* address) {
    if (address == nullptr || entries_.empty()) return false;
    size_t hole = home(address);
    for (;; hole = next(hole)) {
      if (entries_[hole].address == nullptr) return false;
      if (entries_[hole].address == address) break;
    }
    for (size_t at = next(hole); entries_[at].address != nullptr; at = next(at)) {
      // An entry may fill the hole unless its home lies after the hole, up
      // to where it stands (taking the table's wrap into account).
      const size_t wanted = home(entries_[at].address);
      const bool stays = hole < at ? (wanted > hole && wanted <= at) : (wanted > hole || wanted <= at);
      if (stays) continue;
      entries_[hole] = entries_[at];
      hole = at;
    }
    entries_[hole] = Entry{};
    used_--;
    return true;
  }

 private:
  struct Entry {
    const void* address = nullptr;
    Value value{};
  };
  size_t home(const void* address) const {
    const uint64_t h = (reinterpret_cast<uintptr_t>(address) >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> shift_);
  }
  size_t next(size_t at) const { return (at + 1) & (entries_.size() - 1); }
  void grow() {
    std::vector<Entry> old;
    old.swap(entries_);
    entries_.assign(old.empty() ? 256 : old.size() * 2, Entry{});
    shift_ = 64;
    for (size_t n = entries_.size(); n > 1; n >>= 1) shift_--;
    used_ = 0;
    for (const Entry& e : old)
      if (e.address != nullptr) (*this)[e.address] = e.value;
  }
  std::vector<Entry> entries_;  // a power of two in size
  size_t used_ = 0;
  int shift_ = 64;
};

// The bytes each ring's storage was obtained for, by its address: blocks
// that allocate_buffer and a growing add make, forgotten when a ring gives
// its block back. The header has no field for it and its layout stays as callers and stored
// records know it; this table lets a raised capacity find out that its
// storage is too small. A carved block's size is its arena's.
Address_Table<size_t>& storage_sizes() {
  static auto* sizes = new Address_Table<size_t>;  // lives as long as the blocks
  return *sizes;
}

// Blocks of reserved zero pages, by address: the bytes mapped for each.
Address_Table<size_t>& reserved_blocks() {
  static auto* blocks = new Address_Table<size_t>;  // lives as long as the blocks
  return *blocks;
}

// Blocks of one size carved from arenas of reserved pages registered with
// the fault handler (filled on first touch where there is one): a table
// slot's rows are written into a few of its block's pages, and a block of
// its own would cost a page, and a mapping, of every table. A block starts
// on a page and takes whole pages, so that a block given back gives its
// pages back (they read as zero when it is carved again).
constexpr size_t ARENA_BLOCKS = 1024;

struct Carved_Storage {
  // The blocks free to carve, by bytes asked: of registered arenas, and of
  // plain ones (made while the system gave no fault handler).
  // By the kind of handler of their arena (lazy_pages_mode), plain first.
  struct Free {
    std::vector<char*> by_kind[3];
  };
  std::unordered_map<size_t, Free> free_by_size;
  // An arena's blocks are known by where they lie in it: the table of
  // arenas has an entry an arena, not a block (a table of every block grew,
  // and faulted its pages, all through a large load).
  struct Arena {
    uintptr_t base = 0;
    size_t stride = 0;
    size_t bytes = 0;                         // the bytes asked of each block
    uint64_t carved[ARENA_BLOCKS / 64] = {};  // the blocks out, a bit each
  };
  std::vector<Arena*> arenas;  // by base
  // The arena holding the block that starts at the address, and the
  // block's place in it; null when no block of an arena starts there.
  Arena* arena_of(const void* at, size_t* k) const {
    const auto address = reinterpret_cast<uintptr_t>(at);
    auto after = std::upper_bound(arenas.begin(), arenas.end(), address,
                                  [](uintptr_t a, const Arena* arena) { return a < arena->base; });
    if (after == arenas.begin()) return nullptr;
    Arena* arena = *(after - 1);
    const uintptr_t offset = address - arena->base;
    if (offset >= arena->stride * ARENA_BLOCKS || offset % arena->stride != 0) return nullptr;
    *k = offset / arena->stride;
    return arena;
  }
  // As arena_of, for a block carved and not given back only.
  Arena* carved_arena(const void* at, size_t* k) const {
    Arena* arena = arena_of(at, k);
    return arena != nullptr && (arena->carved[*k / 64] >> (*k % 64) & 1) != 0 ? arena : nullptr;
  }
  void add(Arena* arena) {
    arenas.insert(std::upper_bound(arenas.begin(), arenas.end(), arena,
                                   [](const Arena* a, const Arena* b) { return a->base < b->base; }),
                  arena);
  }
};
Carved_Storage& carved() {
  static auto* c = new Carved_Storage;  // lives as long as the blocks
  return *c;
}

size_t carved_stride(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (std::max<size_t>(bytes, 1) + page - 1) / page * page;
}

// Gives a block back the way it was obtained.
void release_block(void* storage) {
  if (storage == nullptr) return;
  size_t k = 0;
  if (Carved_Storage::Arena* arena = carved().carved_arena(storage, &k)) {
    const size_t bytes = arena->bytes;
    arena->carved[k / 64] &= ~(uint64_t{1} << (k % 64));
    const int kind = lazy_discard(storage);
    if (kind == LAZY_PAGES_OFF) madvise(storage, carved_stride(bytes), MADV_DONTNEED);
    carved().free_by_size[bytes].by_kind[kind].push_back(static_cast<char*>(storage));
    return;
  }
  if (size_t* mapped = reserved_blocks().find(storage)) {
    lazy_forget(storage);
    munmap(storage, *mapped);
    reserved_blocks().erase(storage);
    return;
  }
  std::free(storage);
}

void free_storage(void* storage) {
  if (storage == nullptr) return;
  storage_sizes().erase(storage);
  release_block(storage);
}

// Blocks of at least this size are not counted against the memory the
// system promises (a large ring's capacity may exceed it); smaller ones are
// mapped as the allocator maps its large blocks, so that neighbouring
// mappings join into one (the system allows some 65,000 mappings a process).
constexpr size_t UNCOUNTED_BLOCK = size_t{64} << 20;

char* reserve_bytes(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t mapped = (bytes + page - 1) / page * page;
  const int uncounted = mapped >= UNCOUNTED_BLOCK ? MAP_NORESERVE : 0;
  void* block = mmap(nullptr, mapped ? mapped : page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | uncounted, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  reserved_blocks()[block] = mapped ? mapped : page;
  storage_sizes()[block] = bytes;
  return static_cast<char*>(block);
}

}  // namespace

void* reserve_zero_storage(long count, long size) {
  if (count < 0 || size < 0 || (size > 0 && count > INT64_MAX / size)) return nullptr;
  return reserve_bytes(static_cast<size_t>(count) * static_cast<size_t>(size));
}

void* reserve_lazy_storage(long count, long size) {
  void* block = reserve_zero_storage(count, size);
  if (block != nullptr && count > 0)
    lazy_register(block, static_cast<size_t>(count) * static_cast<size_t>(size), static_cast<size_t>(size));
  return block;
}

namespace {

// A block carved from an arena filled on first touch (lazy) or of plain
// zero pages.
void* carve_storage(long count, long size, bool lazy) {
  if (count <= 0 || size <= 0 || count > INT64_MAX / size) return nullptr;
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(size);
  // Carved from an arena of the kind a fresh one would be.
  Carved_Storage::Free& free_by_kind = carved().free_by_size[bytes];
  const int kind = lazy ? lazy_pages_mode() : LAZY_PAGES_OFF;
  std::vector<char*>* free_blocks = &free_by_kind.by_kind[kind];
  if (free_blocks->empty()) {
    const size_t stride = carved_stride(bytes);
    if (stride > SIZE_MAX / ARENA_BLOCKS) return nullptr;
    void* arena = mmap(nullptr, stride * ARENA_BLOCKS, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (arena == MAP_FAILED) return nullptr;
    if (kind != LAZY_PAGES_OFF && !lazy_register(arena, stride * ARENA_BLOCKS, stride))
      free_blocks = &free_by_kind.by_kind[LAZY_PAGES_OFF];
    auto* made = new Carved_Storage::Arena;
    made->base = reinterpret_cast<uintptr_t>(arena);
    made->stride = stride;
    made->bytes = bytes;
    carved().add(made);
    // Carved from the lowest address up.
    for (size_t k = ARENA_BLOCKS; k-- > 0;) free_blocks->push_back(static_cast<char*>(arena) + k * stride);
  }
  char* block = free_blocks->back();
  free_blocks->pop_back();
  size_t k = 0;
  Carved_Storage::Arena* arena = carved().arena_of(block, &k);
  arena->carved[k / 64] |= uint64_t{1} << (k % 64);
  return block;
}

}  // namespace

void* carve_lazy_storage(long count, long size) { return carve_storage(count, size, true); }

void* carve_zero_storage(long count, long size) { return carve_storage(count, size, false); }

int is_reserved_storage(const void* storage) {
  return storage != nullptr && reserved_blocks().find(storage) != nullptr ? 1 : 0;
}

long buffer_storage_size(const S0buffer* buf) {
  if (buf == nullptr || buf->data == nullptr) return -1;
  const size_t* found = storage_sizes().find(buf->data);
  if (found != nullptr) return static_cast<long>(*found);
  size_t k = 0;
  const Carved_Storage::Arena* arena = carved().carved_arena(buf->data, &k);
  return arena == nullptr ? -1 : static_cast<long>(arena->bytes);
}

int check_jelly(const char* name, void** storage, long count, long size) {
  if (storage == nullptr) return -1;
  release_block(*storage);
  *storage = nullptr;
  if (count < 0 || size < 0 || (size > 0 && count > INT64_MAX / size)) {
    dll_crash("Problem Allocating Memory", name ? name : "");
    return -1;
  }
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(size);
  *storage = std::calloc(bytes ? bytes : 1, 1);
  if (*storage == nullptr) {
    dll_crash("Problem Allocating Memory", name ? name : "");
    return -1;
  }
  return 0;
}

namespace {

char* behind_header(S0buffer* buf) { return reinterpret_cast<char*>(buf) + sizeof(S0buffer); }

// The header describes slots that can be addressed: a positive capacity and
// record length, and a count and write index inside the ring. A damaged
// header makes the operations return their error value without touching
// memory.
bool ring_sound(const S0buffer* buf) {
  return buf->capacity > 0 && buf->record_length > 0 && buf->count >= 0 &&
         buf->count <= buf->capacity && buf->write_index >= 0 &&
         buf->write_index < buf->capacity;
}

char* slot(S0buffer* buf, int s) { return buf->data + static_cast<size_t>(s) * buf->record_length; }

int slot_of_position(const S0buffer* buf, int i) {
  int s = buf->write_index - buf->count + i;
  if (s < 0) s += buf->capacity;
  if (s >= buf->capacity) s -= buf->capacity;
  return s;
}

void store(S0buffer* buf, int s, const void* record) {
  if (record)
    std::memmove(slot(buf, s), record, buf->record_length);
  else
    std::memset(slot(buf, s), 0, buf->record_length);
}

// Blocks given up for reuse, by size in bytes, oldest first.
struct Kept_Storage {
  std::unordered_map<size_t, std::deque<char*>> by_size;
  Address_Table<char> blocks;  // the kept blocks (1)
};
Kept_Storage& kept() {
  static Kept_Storage* k = new Kept_Storage;  // lives as long as the blocks
  return *k;
}

size_t storage_bytes(const S0buffer* buf) {
  return static_cast<size_t>(buf->capacity) * static_cast<size_t>(buf->record_length);
}

char* take_kept(size_t bytes) {
  auto found = kept().by_size.find(bytes);
  if (found == kept().by_size.end() || found->second.empty()) return nullptr;
  char* block = found->second.front();
  found->second.pop_front();
  kept().blocks.erase(block);
  return block;
}

void warn_not_heap(S0buffer* buf, const char* title) {
  snprintf(guse, sizeof guse, "Buffer [%s] Not Initialised ", buf->name ? buf->name : "");
  dll_warn(guse, title);
}

}  // namespace

int allocate_buffer(S0buffer* buf) {
  if (buf == nullptr) return -1;
  if (buf->kind != 'B') {
    warn_not_heap(buf, "Buffer");
    return 0;
  }
  void* storage = buf->data;
  if (storage != nullptr) storage_sizes().erase(storage);
  if (buf->capacity < 0 || buf->record_length < 0 ||
      check_jelly(buf->name, &storage, buf->capacity, buf->record_length) != 0) {
    buf->data = nullptr;
    return -1;
  }
  buf->data = static_cast<char*>(storage);
  storage_sizes()[storage] = storage_bytes(buf);
  buf->count = 0;
  buf->write_index = 0;
  return 0;
}

int quick_allocate_buffer(S0buffer* buf) {
  if (buf == nullptr) return -1;
  if (buf->kind != 'B') {
    warn_not_heap(buf, "Buffer Quuick");
    return 0;
  }
  // Storage obtained for a smaller capacity than the one now asked for is
  // made anew; storage whose size is not known (given by the owner) stays.
  const long have = buffer_storage_size(buf);
  const bool too_small = have >= 0 && buf->capacity > 0 && buf->record_length > 0 &&
                         static_cast<size_t>(have) < storage_bytes(buf);
  if ((buf->data == nullptr || too_small) && allocate_buffer(buf) != 0) return -1;
  buf->count = 0;
  buf->write_index = 0;
  buf->changed = 1;
  return 0;
}

int init_fixed_buffer(S0buffer* buf, const char* name, unsigned char flags, int capacity,
                      int record_length) {
  if (buf == nullptr) return -1;
  buf->kind = 'F';
  buf->name = name;
  buf->flags = flags;
  buf->capacity = capacity;
  buf->record_length = record_length;
  buf->data = behind_header(buf);
  buf->count = 0;
  buf->write_index = 0;
  buf->changed = 1;
  return 0;
}

int init_fixed_buffer_to(S0buffer* buf, void* storage) {
  if (buf == nullptr || buf->kind != 'B') return 0;
  buf->data = static_cast<char*>(storage);
  buf->count = 0;
  buf->write_index = 0;
  buf->changed = 1;
  return 0;
}

void release_buffer(S0buffer* buf) {
  if (buf == nullptr || buf->kind != 'B' || buf->data == nullptr) return;
  free_storage(buf->data);
  buf->data = nullptr;
}

namespace {
void keep_storage(S0buffer* buf, bool in_front) {
  if (buf == nullptr || buf->kind != 'B' || buf->data == nullptr) return;
  char* kept_mark = buf->capacity > 0 && buf->record_length > 0 ? &kept().blocks[buf->data] : nullptr;
  if (kept_mark != nullptr && *kept_mark == 0) {
    *kept_mark = 1;
    // Kept by what the block really holds, when that is known.
    const long have = buffer_storage_size(buf);
    std::deque<char*>& queue =
        kept().by_size[have >= 0 ? static_cast<size_t>(have) : storage_bytes(buf)];
    if (in_front)
      queue.push_front(buf->data);
    else
      queue.push_back(buf->data);
  }
  buf->data = nullptr;
  buf->count = 0;
  buf->write_index = 0;
}
}  // namespace

void keep_storage_for_reuse(S0buffer* buf) { keep_storage(buf, false); }

void keep_storage_for_next_reuse(S0buffer* buf) { keep_storage(buf, true); }

int reuse_kept_storage(S0buffer* buf) {
  if (buf == nullptr || buf->kind != 'B' || buf->data != nullptr || buf->capacity <= 0 ||
      buf->record_length <= 0)
    return 0;
  char* block = take_kept(storage_bytes(buf));
  if (block == nullptr) return 0;
  buf->data = block;
  buf->count = 0;
  buf->write_index = 0;
  buf->changed |= 1;
  return 1;
}

int buf_check(S0buffer* buf) {
  if (buf == nullptr) return 7;
  if (buf->kind == 'F') buf->data = behind_header(buf);
  int result = 0;
  if (buf->kind != 'B' && buf->kind != 'F') result += 1;
  if (buf->data == nullptr) result += 2;
  if (buf->count < 0 || buf->count >= buf->capacity) result += 4;
  return result;
}

int add_to_buffer(S0buffer* buf, const void* record) {
  if (buf == nullptr) return 7;
  if (buf->count >= buf->capacity) return buf_check(buf);
  buf->changed |= 1;
  const int check = buf_check(buf);
  if (check != 0) return check;
  if (!ring_sound(buf)) return 4;
  store(buf, buf->write_index, record);
  buf->write_index = (buf->write_index + 1) % buf->capacity;
  buf->count++;
  return 0;
}

int make_room_and_add_to_buffer(S0buffer* buf, const void* record) {
  if (buf == nullptr) return 7;
  if (buf->kind == 'B' && buf->data != nullptr && buf->count >= buf->capacity &&
      buf->record_length > 0 && ring_sound(buf) && buf->capacity <= INT32_MAX / 2) {
    const int new_capacity = buf->capacity * 2;
    const size_t bytes = static_cast<size_t>(new_capacity) * buf->record_length;
    char* grown = take_kept(bytes);
    if (grown == nullptr && is_reserved_storage(buf->data)) {
      grown = reserve_bytes(bytes);
    } else if (grown == nullptr) {
      grown = static_cast<char*>(std::calloc(bytes, 1));
      if (grown != nullptr) storage_sizes()[grown] = bytes;
    }
    if (grown != nullptr) {
      for (int i = 0; i < buf->count; i++)
        std::memcpy(grown + static_cast<size_t>(i) * buf->record_length,
                    slot(buf, slot_of_position(buf, i)), buf->record_length);
      free_storage(buf->data);
      buf->data = grown;
      buf->write_index = buf->count;
      buf->capacity = new_capacity;
    }
  }
  return add_to_buffer(buf, record);
}

int add_to_buffer_end(S0buffer* buf, const void* record) {
  if (buf == nullptr) return 7;
  if (buf->count >= buf->capacity) return buf_check(buf);
  buf->changed |= 1;
  const int check = buf_check(buf);
  if (check != 0) return check;
  if (!ring_sound(buf)) return 4;
  int s = buf->write_index - buf->count - 1;
  if (s < 0) s += buf->capacity;
  store(buf, s, record);
  buf->count++;
  return 0;
}

void* put_to_buffer(S0buffer* buf, const void* record) {
  if (buf == nullptr || (buf_check(buf) & 3) != 0 || !ring_sound(buf)) return nullptr;
  char* stored = slot(buf, buf->write_index);
  store(buf, buf->write_index, record);
  buf->write_index = (buf->write_index + 1) % buf->capacity;
  if (buf->count < buf->capacity) buf->count++;
  buf->changed |= 1;
  return stored;
}

void* get_from_buffer(S0buffer* buf) {
  if (buf == nullptr || (buf_check(buf) & 3) != 0 || !ring_sound(buf) || buf->count <= 0)
    return nullptr;
  char* oldest = slot(buf, slot_of_position(buf, 0));
  buf->count--;
  return oldest;
}

void* get_newest_from_buffer(S0buffer* buf) {
  if (buf == nullptr || (buf_check(buf) & 3) != 0 || !ring_sound(buf) || buf->count <= 0)
    return nullptr;
  buf->write_index = buf->write_index == 0 ? buf->capacity - 1 : buf->write_index - 1;
  buf->count--;
  return slot(buf, buf->write_index);
}

void* remove_last_from_buffer(S0buffer* buf) {
  void* newest = get_newest_from_buffer(buf);
  if (newest) buf->changed |= 1;
  return newest;
}

int num_in_buffer(S0buffer* buf) {
  if (buf == nullptr || (buf_check(buf) & 3) != 0) return 0;
  return buf->count;
}

void* run_over_buffer(S0buffer buf, int (*test)(void* record, void* user), void* user) {
  // The header is a copy: a fixed buffer's data already points at the slots
  // of the record it came from, so it must not be re-pointed here.
  if (test == nullptr || (buf.kind != 'B' && buf.kind != 'F') || buf.data == nullptr ||
      !ring_sound(&buf))
    return nullptr;
  for (int i = 0; i < buf.count; i++) {
    char* record = slot(&buf, slot_of_position(&buf, i));
    if (test(record, user) == 1) return record;
  }
  return nullptr;
}

int remove_nth_from_buffer(S0buffer* buf, int n) {
  if (buf == nullptr || (buf_check(buf) & 3) != 0 || !ring_sound(buf)) return 0;
  if (buf->count <= 0 || n < 0 || n >= buf->count) return 0;
  for (int a = n; a < buf->count - 1; a++)
    std::memmove(slot(buf, slot_of_position(buf, a)), slot(buf, slot_of_position(buf, a + 1)),
                 buf->record_length);
  buf->write_index = buf->write_index == 0 ? buf->capacity - 1 : buf->write_index - 1;
  buf->count--;
  buf->changed |= 1;
  return 1;
}

int insert_nth_in_buffer(S0buffer* buf, int n, const void* record) {
  if (buf == nullptr) return 7;
  const int check = buf_check(buf);
  if ((check & 3) != 0) return check;
  if (!ring_sound(buf)) return 4;
  if (n < 0) return -5;
  if (n >= buf->capacity) return -5;
  while (buf->count < n) put_to_buffer(buf, nullptr);
  put_to_buffer(buf, nullptr);
  for (int i = buf->count - 1; i > n; i--)
    std::memmove(slot(buf, slot_of_position(buf, i)), slot(buf, slot_of_position(buf, i - 1)),
                 buf->record_length);
  store(buf, slot_of_position(buf, n), record);
  buf->changed |= 1;
  return 0;
}

void* position_in_buffer(S0buffer* buf, int i) {
  if (buf == nullptr || (buf_check(buf) & 3) != 0 || !ring_sound(buf)) return nullptr;
  if (i < 0 || i >= buf->count) return nullptr;
  return slot(buf, slot_of_position(buf, i));
}
