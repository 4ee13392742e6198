#include "shared/ring_buffer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "shared/lazy_pages.h"
#include "shared/ring_storage.h"
#include "tests/shared/lazy_pages_modes.h"
#include "tests/shared/sanitizer_build.h"

#ifdef TEST_BUILT_WITH_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct Row {
  int value;
  char tag[12];
};

Row row(int v) {
  Row r{};
  r.value = v;
  std::snprintf(r.tag, sizeof r.tag, "r%d", v);
  return r;
}

std::vector<int> contents(S0buffer* buf) {
  std::vector<int> values;
  for (int i = 0; i < num_in_buffer(buf); i++)
    values.push_back(static_cast<Row*>(position_in_buffer(buf, i))->value);
  return values;
}

// A record holding a fixed buffer of five rows right behind its header.
struct Holder {
  S0buffer rows;
  Row slots[5];
};

class RingBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    buf = heap_buffer("Rows", sizeof(Row), 3);
    ASSERT_EQ(allocate_buffer(&buf), 0);
  }
  void TearDown() override { release_buffer(&buf); }
  S0buffer buf{};
};

TEST_F(RingBuffer, AddRefusesWhenFullPutOverwritesTheOldest) {
  for (int v = 1; v <= 3; v++) {
    Row r = row(v);
    ASSERT_EQ(add_to_buffer(&buf, &r), 0);
  }
  Row fourth = row(4);
  EXPECT_GE(add_to_buffer(&buf, &fourth), 4);
  EXPECT_EQ(contents(&buf), (std::vector<int>{1, 2, 3}));

  quick_allocate_buffer(&buf);
  for (int v = 1; v <= 4; v++) {
    Row r = row(v);
    Row* stored = static_cast<Row*>(put_to_buffer(&buf, &r));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->value, v);
  }
  EXPECT_EQ(contents(&buf), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(buf.changed & 1, 1);
}

TEST_F(RingBuffer, TakingOldestAndNewest) {
  EXPECT_EQ(get_from_buffer(&buf), nullptr);
  Row a = row(10), b = row(20), c = row(30);
  add_to_buffer(&buf, &a);
  add_to_buffer(&buf, &b);
  EXPECT_EQ(static_cast<Row*>(get_from_buffer(&buf))->value, 10);
  EXPECT_EQ(static_cast<Row*>(get_from_buffer(&buf))->value, 20);
  EXPECT_EQ(get_from_buffer(&buf), nullptr);

  add_to_buffer(&buf, &a);
  add_to_buffer(&buf, &b);
  add_to_buffer(&buf, &c);  // wraps round the ring
  EXPECT_EQ(static_cast<Row*>(get_newest_from_buffer(&buf))->value, 30);
  EXPECT_EQ(static_cast<Row*>(remove_last_from_buffer(&buf))->value, 20);
  EXPECT_EQ(contents(&buf), std::vector<int>{10});

  Row front = row(5);
  EXPECT_EQ(add_to_buffer_end(&buf, &front), 0);
  EXPECT_EQ(contents(&buf), (std::vector<int>{5, 10}));
  add_to_buffer(&buf, nullptr);  // a null record stores zeros
  EXPECT_EQ(contents(&buf), (std::vector<int>{5, 10, 0}));
  EXPECT_NE(add_to_buffer_end(&buf, &front), 0);
}

TEST_F(RingBuffer, RemoveAndInsertInside) {
  for (int v = 1; v <= 3; v++) {
    Row r = row(v);
    add_to_buffer(&buf, &r);
  }
  EXPECT_EQ(remove_nth_from_buffer(&buf, 3), 0);  // n equal to the count
  EXPECT_EQ(remove_nth_from_buffer(&buf, -1), 0);
  EXPECT_EQ(contents(&buf), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(remove_nth_from_buffer(&buf, 1), 1);
  EXPECT_EQ(contents(&buf), (std::vector<int>{1, 3}));
  Row mid = row(9);
  EXPECT_EQ(insert_nth_in_buffer(&buf, 1, &mid), 0);
  EXPECT_EQ(contents(&buf), (std::vector<int>{1, 9, 3}));
  EXPECT_EQ(insert_nth_in_buffer(&buf, 3, &mid), -5);  // n not below the capacity

  S0buffer wide = heap_buffer("Wide", sizeof(Row), 10);
  allocate_buffer(&wide);
  Row fresh = row(7);
  EXPECT_EQ(insert_nth_in_buffer(&wide, 2, &fresh), 0);
  EXPECT_EQ(contents(&wide), (std::vector<int>{0, 0, 7}));
  release_buffer(&wide);
}

TEST_F(RingBuffer, RunOverFindsTheFirstMatch) {
  for (int v = 1; v <= 3; v++) {
    Row r = row(v * 10);
    add_to_buffer(&buf, &r);
  }
  auto above = [](void* record, void* user) {
    return static_cast<Row*>(record)->value > *static_cast<int*>(user) ? 1 : 0;
  };
  int limit = 15;
  Row* hit = static_cast<Row*>(run_over_buffer(buf, above, &limit));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->value, 20);
  limit = 99;
  EXPECT_EQ(run_over_buffer(buf, above, &limit), nullptr);
}

TEST(RingBufferGrowth, DoublingKeepsEveryRecordInOrder) {
  S0buffer grow = heap_buffer("Grow", sizeof(Row), 151);
  ASSERT_EQ(allocate_buffer(&grow), 0);
  // Fill part way, take some out so the ring has wrapped, then grow.
  for (int v = 0; v < 100; v++) {
    Row r = row(v);
    ASSERT_EQ(make_room_and_add_to_buffer(&grow, &r), 0);
  }
  for (int v = 0; v < 40; v++) get_from_buffer(&grow);
  for (int v = 100; v < 191; v++) {
    Row r = row(v);
    ASSERT_EQ(make_room_and_add_to_buffer(&grow, &r), 0);
  }
  EXPECT_EQ(grow.capacity, 151);
  Row next = row(191);
  ASSERT_EQ(make_room_and_add_to_buffer(&grow, &next), 0);
  EXPECT_EQ(grow.capacity, 302);
  for (int v = 192; v < 40 + 151 * 64; v++) {
    Row r = row(v);
    ASSERT_EQ(make_room_and_add_to_buffer(&grow, &r), 0);
  }
  EXPECT_EQ(grow.capacity, 151 * 64);
  ASSERT_EQ(num_in_buffer(&grow), 151 * 64);
  for (int i = 0; i < num_in_buffer(&grow); i++) {
    const Row* r = static_cast<Row*>(position_in_buffer(&grow, i));
    ASSERT_EQ(r->value, i + 40) << i;
    ASSERT_EQ(std::strcmp(r->tag, row(i + 40).tag), 0);
  }
  release_buffer(&grow);
}

TEST(RingBufferGrowth, CapacityOf151GrowsTo302) {
  S0buffer grow = heap_buffer("tx_sBLine", sizeof(Row), 151);
  allocate_buffer(&grow);
  for (int v = 1; v <= 152; v++) {
    Row r = row(v);
    ASSERT_EQ(make_room_and_add_to_buffer(&grow, &r), 0);
  }
  EXPECT_EQ(grow.capacity, 302);
  for (int i = 0; i < 152; i++)
    ASSERT_EQ(static_cast<Row*>(position_in_buffer(&grow, i))->value, i + 1);
  release_buffer(&grow);
}

TEST(RingBufferFixed, CopiedRecordUsesItsOwnSlots) {
  Holder original{};
  init_fixed_buffer(&original.rows, "Fixed", 0, 5, sizeof(Row));
  Row a = row(1);
  add_to_buffer(&original.rows, &a);

  Holder copy;
  std::memcpy(&copy, &original, sizeof copy);
  EXPECT_EQ(copy.rows.data, reinterpret_cast<char*>(&original.slots));  // still the original's
  Row b = row(2);
  ASSERT_EQ(add_to_buffer(&copy.rows, &b), 0);
  EXPECT_EQ(copy.rows.data, reinterpret_cast<char*>(&copy.slots));
  EXPECT_EQ(copy.slots[1].value, 2);
  EXPECT_EQ(original.slots[1].value, 0);
  Row c = row(3);
  Holder second;
  std::memcpy(&second, &copy, sizeof second);
  Row* stored = static_cast<Row*>(put_to_buffer(&second.rows, &c));
  EXPECT_EQ(stored, &second.slots[2]);
  EXPECT_EQ(copy.slots[2].value, 0);

  for (int v = 0; v < 3; v++) add_to_buffer(&second.rows, &c);
  EXPECT_EQ(buf_check(&second.rows), 4);  // full
}

TEST(RingBufferChecks, DamagedHeadersTouchNothing) {
  S0buffer zero{};
  EXPECT_EQ(buf_check(&zero), 7);
  EXPECT_NE(add_to_buffer(&zero, nullptr), 0);
  EXPECT_EQ(put_to_buffer(&zero, nullptr), nullptr);
  EXPECT_EQ(get_from_buffer(&zero), nullptr);
  EXPECT_EQ(num_in_buffer(&zero), 0);
  EXPECT_EQ(remove_nth_from_buffer(&zero, 0), 0);

  S0buffer no_storage = heap_buffer("Empty", 8, 4);
  EXPECT_EQ(buf_check(&no_storage), 2);
  EXPECT_EQ(add_to_buffer(&no_storage, nullptr), 2);
  EXPECT_EQ(make_room_and_add_to_buffer(&no_storage, nullptr), 2);

  // A write index outside the ring is refused, not followed.
  char storage[32] = {};
  S0buffer wild = heap_buffer("Wild", 8, 4);
  init_fixed_buffer_to(&wild, storage);
  wild.write_index = 40;
  EXPECT_NE(add_to_buffer(&wild, nullptr), 0);
  EXPECT_EQ(put_to_buffer(&wild, nullptr), nullptr);
}

TEST(RingBufferChecks, CheckJellyGivesZeroedStorageOfTheNewSize) {
  void* storage = nullptr;
  ASSERT_EQ(check_jelly("Jelly", &storage, 4, 8), 0);
  std::memset(storage, 0xff, 32);
  ASSERT_EQ(check_jelly("Jelly", &storage, 100, 8), 0);
  const unsigned char* bytes = static_cast<unsigned char*>(storage);
  for (int i = 0; i < 800; i++) ASSERT_EQ(bytes[i], 0) << i;
  free(storage);
}

}  // namespace

// Storage given up is handed to the next buffers of its size, oldest first,
// and to growth of that size; a block two headers shared is handed out once.
TEST(RingBufferReuse, KeptStorageGoesToBuffersOfItsSizeOnce) {
  S0buffer a = heap_buffer("a", sizeof(Row), 7);
  S0buffer b = heap_buffer("b", sizeof(Row), 7);
  S0buffer wide = heap_buffer("wide", sizeof(Row), 14);
  quick_allocate_buffer(&a);
  quick_allocate_buffer(&b);
  quick_allocate_buffer(&wide);
  char* const first = a.data;
  char* const second = b.data;
  char* const wide_block = wide.data;
  Row r = row(1);
  add_to_buffer(&a, &r);
  S0buffer copy_of_a = a;  // shares a's storage
  keep_storage_for_reuse(&a);
  keep_storage_for_reuse(&copy_of_a);
  keep_storage_for_reuse(&b);
  keep_storage_for_reuse(&wide);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(num_in_buffer(&a), 0);

  S0buffer c = heap_buffer("c", sizeof(Row), 7);
  S0buffer d = heap_buffer("d", sizeof(Row), 7);
  S0buffer e = heap_buffer("e", sizeof(Row), 7);
  ASSERT_EQ(reuse_kept_storage(&c), 1);
  ASSERT_EQ(reuse_kept_storage(&d), 1);
  EXPECT_EQ(reuse_kept_storage(&e), 0);  // the shared block came once
  EXPECT_EQ(c.data, first);
  EXPECT_EQ(d.data, second);
  EXPECT_EQ(e.data, nullptr);
  EXPECT_EQ(num_in_buffer(&c), 0);
  EXPECT_EQ(reuse_kept_storage(&c), 0);  // it has storage already

  // Growth from 7 to 14 rows takes the kept block of that size.
  for (int v = 0; v < 8; v++) {
    r = row(v);
    make_room_and_add_to_buffer(&d, &r);
  }
  EXPECT_EQ(d.capacity, 14);
  EXPECT_EQ(d.data, wide_block);
  EXPECT_EQ(contents(&d), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  release_buffer(&c);
  release_buffer(&d);
}

// A capacity raised above what a ring's storage was obtained for makes the
// storage anew on the next emptying; its size is kept beside the header, so
// the header keeps the layout that stored records and callers rely on.
TEST(RingBufferStorage, RaisedCapacityGetsStorageOfItsSize) {
  static_assert(sizeof(S0buffer) == 48, "the header layout stays as stored records know it");
  S0buffer buf = heap_buffer("raise", sizeof(Row), 3);
  EXPECT_EQ(buffer_storage_size(&buf), -1);  // no storage yet
  quick_allocate_buffer(&buf);
  EXPECT_EQ(buffer_storage_size(&buf), static_cast<long>(3 * sizeof(Row)));
  char* const small = buf.data;

  buf.capacity = 2;  // lowered: the storage still has room, it stays
  quick_allocate_buffer(&buf);
  EXPECT_EQ(buf.data, small);

  buf.capacity = 9;
  quick_allocate_buffer(&buf);
  ASSERT_EQ(buffer_storage_size(&buf), static_cast<long>(9 * sizeof(Row)));
  for (int i = 0; i < 9; i++) {
    Row r = row(i);
    ASSERT_EQ(add_to_buffer(&buf, &r), 0) << i;
  }
  EXPECT_EQ(num_in_buffer(&buf), 9);
  EXPECT_EQ(static_cast<Row*>(position_in_buffer(&buf, 8))->value, 8);
  release_buffer(&buf);
  EXPECT_EQ(buffer_storage_size(&buf), -1);
}

// Storage that its owner gives a ring has no known size and is never made
// anew behind the owner's back.
TEST(RingBufferStorage, OwnersStorageStays) {
  Row own[2] = {};
  S0buffer buf = heap_buffer("own", sizeof(Row), 2);
  init_fixed_buffer_to(&buf, own);
  buf.capacity = 2;
  quick_allocate_buffer(&buf);
  EXPECT_EQ(buf.data, reinterpret_cast<char*>(own));
  EXPECT_EQ(buffer_storage_size(&buf), -1);
}

// A ring that grows while adding records the size of its grown storage.
TEST(RingBufferStorage, GrowingAddRecordsItsSize) {
  S0buffer buf = heap_buffer("grow", sizeof(Row), 2);
  quick_allocate_buffer(&buf);
  for (int i = 0; i < 3; i++) {
    Row r = row(i);
    make_room_and_add_to_buffer(&buf, &r);
  }
  EXPECT_EQ(buf.capacity, 4);
  EXPECT_EQ(buffer_storage_size(&buf), static_cast<long>(4 * sizeof(Row)));
  release_buffer(&buf);
}

namespace {
// The resident pages of this process, from /proc/self/statm.
long resident_pages() {
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return resident;
}
}  // namespace

// Reserved storage is a ring's storage like any other: zero, of a known
// size, given back by every operation that gives storage back, and a ring
// growing out of it grows into reserved pages again. Memory is taken only
// where records are written: a ring of 64 GiB of capacity holding three
// records costs a few pages.
TEST(RingBufferStorage, ReservedStorageCostsOnlyWhatIsWritten) {
  constexpr long record = 1 << 20;  // 1 MiB records, 65,536 of them
  S0buffer big = heap_buffer("reserved", record, 65536);
  std::vector<char> bytes(record, 'r');
  const long before = resident_pages();
  big.data = static_cast<char*>(reserve_zero_storage(big.capacity, big.record_length));
  ASSERT_NE(big.data, nullptr);
  EXPECT_EQ(is_reserved_storage(big.data), 1);
  EXPECT_EQ(buffer_storage_size(&big), static_cast<long>(big.capacity) * record);
  for (int i = 0; i < 3; i++) {
    bytes[0] = static_cast<char>('a' + i);
    ASSERT_EQ(add_to_buffer(&big, bytes.data()), 0);
  }
  EXPECT_LT(resident_pages() - before, 3 * record / sysconf(_SC_PAGESIZE) + 64) << "pages taken beyond the records";
  EXPECT_EQ(static_cast<char*>(position_in_buffer(&big, 2))[0], 'c');
  EXPECT_EQ(static_cast<char*>(position_in_buffer(&big, 2))[record - 1], 'r');
  EXPECT_EQ(static_cast<char*>(position_in_buffer(&big, 2))[record], 0) << "the next slot is zero";
  char* const reserved = big.data;
  release_buffer(&big);
  EXPECT_EQ(is_reserved_storage(reserved), 0);
  EXPECT_EQ(big.data, nullptr);

  // A small reserved ring that fills up grows into reserved pages, keeping
  // its records in order; allocate_buffer gives the reserved block back.
  S0buffer small = heap_buffer("reserved small", sizeof(Row), 2);
  small.data = static_cast<char*>(reserve_zero_storage(2, sizeof(Row)));
  ASSERT_NE(small.data, nullptr);
  for (int i = 0; i < 5; i++) {
    Row r = row(i);
    ASSERT_EQ(make_room_and_add_to_buffer(&small, &r), 0) << i;
  }
  EXPECT_EQ(small.capacity, 8);
  EXPECT_EQ(is_reserved_storage(small.data), 1);
  EXPECT_EQ(contents(&small), (std::vector<int>{0, 1, 2, 3, 4}));
  char* const grown = small.data;
  ASSERT_EQ(allocate_buffer(&small), 0);
  EXPECT_EQ(is_reserved_storage(grown), 0);
  EXPECT_EQ(num_in_buffer(&small), 0);
  release_buffer(&small);

  // Asking for more than any address space refuses quietly.
  EXPECT_EQ(reserve_zero_storage(1L << 40, 1L << 20), nullptr);
  EXPECT_EQ(reserve_zero_storage(-1, 8), nullptr);
}

namespace {
class CarvedStorage : public Lazy_Pages_Modes {};

struct Wide_Row {
  char text[1000];
  int cells[51];
};

Wide_Row wide_row(int v) {
  Wide_Row r{};
  std::snprintf(r.text, sizeof r.text, "row %d", v);
  r.cells[0] = v;
  r.cells[50] = -v;
  return r;
}

bool reads_zero(const char* at, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (at[i] != 0) return false;
  return true;
}

// Gives a block carved or reserved here back, as a ring holding it would.
void give_back(void* block) {
  S0buffer holder = heap_buffer("given back", 1, 1);
  holder.data = static_cast<char*>(block);
  release_buffer(&holder);
}
}  // namespace

// Blocks carved from a shared arena are a ring's storage like any other:
// zero, of a known size, put as a whole (its rows as a compact form where
// the arena is filled on first touch, which then reads as written), grown
// out of in order, and given back so that the next block carved reads zero
// again whatever the one before held.
TEST_P(CarvedStorage, BlocksReadAsWrittenAndZeroWhenCarvedAgain) {
  constexpr int capacity = 151;
  S0buffer rows = heap_buffer("carved", sizeof(Wide_Row), capacity);
  rows.data = static_cast<char*>(carve_lazy_storage(rows.capacity, rows.record_length));
  ASSERT_NE(rows.data, nullptr);
  EXPECT_EQ(buffer_storage_size(&rows), static_cast<long>(capacity) * static_cast<long>(sizeof(Wide_Row)));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(rows.data) % sysconf(_SC_PAGESIZE), 0u);
  EXPECT_EQ(is_lazy_record(rows.data), GetParam() == LAZY_PAGES_OFF ? 0 : 1);
  // Put whole, as a table's rows are.
  std::vector<Wide_Row> put = {wide_row(1), wide_row(2), wide_row(3)};
  if (lazy_put(rows.data, put.data(), put.size() * sizeof(Wide_Row))) {
    rows.count = rows.write_index = 3;
  } else {
    for (const Wide_Row& r : put) ASSERT_EQ(add_to_buffer(&rows, &r), 0);
  }
  ASSERT_EQ(num_in_buffer(&rows), 3);
  for (int i = 0; i < 3; i++) {
    const auto* got = static_cast<Wide_Row*>(position_in_buffer(&rows, i));
    EXPECT_EQ(std::memcmp(got, &put[static_cast<size_t>(i)], sizeof(Wide_Row)), 0) << "row " << i;
  }
  EXPECT_TRUE(reads_zero(rows.data + 3 * sizeof(Wide_Row), (capacity - 3) * sizeof(Wide_Row)));
  // Written in place besides, then given back: the block carved next is
  // the same storage, zero again.
  std::memset(rows.data + 100 * sizeof(Wide_Row), 'x', 3 * sizeof(Wide_Row));
  char* const first = rows.data;
  release_buffer(&rows);
  EXPECT_EQ(rows.data, nullptr);
  rows = heap_buffer("carved", sizeof(Wide_Row), capacity);
  rows.data = static_cast<char*>(carve_lazy_storage(rows.capacity, rows.record_length));
  ASSERT_EQ(rows.data, first);
  EXPECT_TRUE(reads_zero(rows.data, capacity * sizeof(Wide_Row)));
  // A block put again over bytes written before reads zero behind them.
  std::memset(rows.data, 'y', 10 * sizeof(Wide_Row));
  if (lazy_put(rows.data, put.data(), sizeof(Wide_Row))) {
    EXPECT_EQ(std::memcmp(rows.data, put.data(), sizeof(Wide_Row)), 0);
    EXPECT_TRUE(reads_zero(rows.data + sizeof(Wide_Row), (capacity - 1) * sizeof(Wide_Row)));
  }
  std::memset(rows.data, 0, 10 * sizeof(Wide_Row));

  // A full ring grows out of its carved block with its rows in order; the
  // block goes back to be carved again.
  for (int i = 0; i < capacity + 5; i++) {
    const Wide_Row r = wide_row(i);
    ASSERT_EQ(make_room_and_add_to_buffer(&rows, &r), 0) << i;
  }
  EXPECT_EQ(rows.capacity, 2 * capacity);
  EXPECT_NE(rows.data, first);
  for (int i = 0; i < capacity + 5; i++)
    EXPECT_EQ(static_cast<Wide_Row*>(position_in_buffer(&rows, i))->cells[0], i);
  void* again = carve_lazy_storage(capacity, sizeof(Wide_Row));
  EXPECT_EQ(again, first);
  EXPECT_TRUE(reads_zero(static_cast<char*>(again), capacity * sizeof(Wide_Row)));
  give_back(again);
  release_buffer(&rows);
  EXPECT_EQ(carve_lazy_storage(0, 8), nullptr);
}

// Blocks carved from arenas of plain zero pages are never filled on first
// touch, whatever the handler: they read zero, hold what is written, and
// the next block carved of their size after one is given back is that
// storage, zero again; blocks carved together lie apart on pages of their
// own.
TEST_P(CarvedStorage, ZeroBlocksAreZeroPlainMemoryAndZeroWhenCarvedAgain) {
  constexpr int capacity = 17;
  const size_t bytes = capacity * sizeof(Wide_Row);
  char* a = static_cast<char*>(carve_zero_storage(capacity, sizeof(Wide_Row)));
  char* b = static_cast<char*>(carve_zero_storage(capacity, sizeof(Wide_Row)));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % page, 0u);
  EXPECT_GE(static_cast<size_t>(b > a ? b - a : a - b), bytes);
  EXPECT_EQ(is_lazy_record(a), 0);
  EXPECT_EQ(is_reserved_storage(a), 0) << "no mapping of its own";
  EXPECT_TRUE(reads_zero(a, bytes));
  S0buffer list = heap_buffer("carved zero", sizeof(Wide_Row), capacity);
  list.data = a;
  EXPECT_EQ(buffer_storage_size(&list), static_cast<long>(bytes));
  for (int i = 0; i < 3; i++) {
    const Wide_Row r = wide_row(i + 1);
    ASSERT_EQ(add_to_buffer(&list, &r), 0);
  }
  EXPECT_EQ(static_cast<Wide_Row*>(position_in_buffer(&list, 2))->cells[50], -3);
  EXPECT_TRUE(reads_zero(b, bytes)) << "the neighbour untouched";
  release_buffer(&list);
  char* again = static_cast<char*>(carve_zero_storage(capacity, sizeof(Wide_Row)));
  EXPECT_EQ(again, a);
  EXPECT_TRUE(reads_zero(again, bytes));
  for (char* block : {again, b}) give_back(block);
  EXPECT_EQ(carve_zero_storage(0, 8), nullptr);
}

// Blocks of two sizes carved from several arenas each know their size by
// where they start until they are given back: an address inside a block, or
// of a block given back, has none, and a block given back is carved again
// with its size.
TEST_P(CarvedStorage, BlocksOfManyArenasKnowTheirSizeUntilGivenBack) {
  constexpr int n = 2500;  // more than two arenas of each size
  const long sizes[2] = {3 * static_cast<long>(sizeof(Wide_Row)), 17 * static_cast<long>(sizeof(Wide_Row))};
  auto size_of = [](void* at) {
    S0buffer holder = heap_buffer("carved", sizeof(Wide_Row), 1);
    holder.data = static_cast<char*>(at);
    return buffer_storage_size(&holder);
  };
  std::vector<char*> blocks;
  for (int i = 0; i < 2 * n; i++) {
    const long count = sizes[i % 2] / static_cast<long>(sizeof(Wide_Row));
    char* block = static_cast<char*>(i % 4 < 2 ? carve_zero_storage(count, sizeof(Wide_Row))
                                               : carve_lazy_storage(count, sizeof(Wide_Row)));
    ASSERT_NE(block, nullptr) << i;
    blocks.push_back(block);
  }
  for (size_t i = 0; i < blocks.size(); i++) {
    ASSERT_EQ(size_of(blocks[i]), sizes[i % 2]) << i;
    EXPECT_EQ(size_of(blocks[i] + sizeof(Wide_Row)), -1) << i;
  }
  for (size_t i = 0; i < blocks.size(); i += 3) give_back(blocks[i]);
  for (size_t i = 0; i < blocks.size(); i++)
    ASSERT_EQ(size_of(blocks[i]), i % 3 == 0 ? -1 : sizes[i % 2]) << i;
  const long wide_count = sizes[1] / static_cast<long>(sizeof(Wide_Row));
  char* again = static_cast<char*>(carve_zero_storage(wide_count, sizeof(Wide_Row)));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(size_of(again), sizes[1]);
  EXPECT_TRUE(reads_zero(again, static_cast<size_t>(sizes[1])));
  give_back(again);
  for (size_t i = 0; i < blocks.size(); i++)
    if (i % 3 != 0 && blocks[i] != again) give_back(blocks[i]);
}

// A block of many pages tells each page filled on its own, on either side
// of every 64th: a page read is filled and its neighbours are not, and a
// record put over filled pages reads as put on them and behind them.
TEST_P(CarvedStorage, PagesOfALargeBlockAreFilledEachOnItsOwn) {
  if (GetParam() == LAZY_PAGES_OFF) GTEST_SKIP() << "written in place without a fault handler";
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  constexpr size_t pages = 300;
  const size_t record = 3 * page;
  char* block = static_cast<char*>(reserve_lazy_storage(pages / 3, static_cast<long>(record)));
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(is_lazy_record(block), 1);
  const std::vector<size_t> read = {0, 63, 64, 127, 128, 191, 192, 255, 299};
  for (size_t p : read) EXPECT_EQ(static_cast<volatile char*>(block)[p * page + 5], 0) << p;
  for (size_t p = 0; p < pages; p++) {
    const bool was_read = std::find(read.begin(), read.end(), p) != read.end();
    EXPECT_EQ(lazy_page_filled(block + p * page), was_read ? 1 : 0) << "page " << p;
  }
  // Record 21 holds pages 63 to 65, the first two filled.
  std::vector<char> put(page + page / 2, 'q');
  char* const at = block + 21 * record;
  ASSERT_EQ(lazy_put(at, put.data(), put.size()), 1);
  EXPECT_EQ(std::memcmp(at, put.data(), put.size()), 0);
  EXPECT_TRUE(reads_zero(at + put.size(), record - put.size()));
  give_back(block);
}

// A record is kept as what differs from the block's first record put (its
// template), zero behind the template: each record reads back as put, with
// its differences anywhere against the template's end and the words and
// lines they are compared in, and zero behind what it holds, both through
// the forms and through its pages.
TEST_P(CarvedStorage, RecordsReadAsPutWhereverTheyDifferFromTheTemplate) {
  if (GetParam() == LAZY_PAGES_OFF) GTEST_SKIP() << "written in place without a fault handler";
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t record = 2 * page;
  constexpr size_t templ_length = 5003;  // no multiple of a word or a line
  struct Case {
    const char* what;
    size_t used;
    std::vector<std::pair<size_t, unsigned char>> changed;  // offset, byte
  };
  const std::vector<Case> cases = {
      {"the template again", templ_length, {}},
      {"its first byte", templ_length, {{0, 0xAB}}},
      {"a byte made zero", templ_length, {{2048, 0}}},
      {"the template's last bytes", templ_length, {{4999, 1}, {5000, 2}, {5002, 3}}},
      {"the line the template ends in", templ_length, {{4992, 9}, {4995, 9}}},
      {"shorter than the template", 3001, {{3000, 0xCD}}},
      {"zero behind the template", 7777, {}},
      {"bytes behind the template", 7777, {{templ_length, 4}, {5010, 5}, {6000, 6}, {7776, 7}}},
      {"a short tail", 7779, {{7778, 8}}},
      {"zeros where the template ends", 7777, {}},
      {"differences 15 and 17 apart", templ_length, {{100, 1}, {115, 2}, {132, 3}, {1000, 4}, {1017, 5}}},
      {"every line's first byte", 6400, {}},
  };
  char* block = static_cast<char*>(reserve_lazy_storage(static_cast<long>(cases.size()) + 1, static_cast<long>(record)));
  ASSERT_NE(block, nullptr);
  std::vector<unsigned char> templ(templ_length);
  for (size_t i = 0; i < templ_length; i++) templ[i] = static_cast<unsigned char>(i * 7 % 251 + 1);
  ASSERT_EQ(lazy_put(block, templ.data(), templ.size()), 1);
  std::vector<std::vector<unsigned char>> put;
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes(c.used, 0);
    std::copy_n(templ.begin(), std::min(c.used, templ_length), bytes.begin());
    for (const auto& [at, byte] : c.changed) bytes[at] = byte;
    if (std::string(c.what) == "zeros where the template ends")
      std::fill(bytes.begin() + 4980, bytes.begin() + templ_length, 0);
    if (std::string(c.what) == "every line's first byte")
      for (size_t at = 0; at < c.used; at += 64) bytes[at] = static_cast<unsigned char>(bytes[at] + 1);
    put.push_back(bytes);
  }
  for (size_t k = 0; k < cases.size(); k++)
    ASSERT_EQ(lazy_put(block + (k + 1) * record, put[k].data(), put[k].size()), 1) << cases[k].what;
  for (size_t k = 0; k < cases.size(); k++) {
    std::vector<unsigned char> expected(record, 0);
    std::copy(put[k].begin(), put[k].end(), expected.begin());
    std::vector<unsigned char> through_forms(record, 0xFF);
    char* const at = block + (k + 1) * record;
    lazy_read(at, through_forms.data(), record);
    EXPECT_EQ(through_forms, expected) << cases[k].what << ", through the forms";
    EXPECT_EQ(std::memcmp(at, expected.data(), record), 0) << cases[k].what << ", through the pages";
  }
  give_back(block);
}

// A walk over a block's records, the same place of one record after
// another, is filled ahead of its faults by the handler, at the walk's
// distance and only as far as the next few records that hold anything
// there; records read a few apart but not as a walk get nothing filled.
TEST_P(CarvedStorage, AWalkOverRecordsIsFilledAheadOfItsFaults) {
  if (GetParam() == LAZY_PAGES_OFF) GTEST_SKIP() << "written in place without a fault handler";
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t record = 2 * page;
  constexpr size_t records = 120, put_records = 100, place = 100;
  char* block = static_cast<char*>(reserve_lazy_storage(records, static_cast<long>(record)));
  ASSERT_NE(block, nullptr);
  std::vector<std::vector<char>> put;
  for (size_t k = 0; k < put_records; k++) {
    put.emplace_back(page + place, static_cast<char>('A' + k % 26));
    ASSERT_EQ(lazy_put(block + k * record, put[k].data(), put[k].size()), 1);
  }
  auto at = [&](size_t k) { return block + k * record + place; };
  auto read = [&](size_t k) { return static_cast<volatile char*>(at(k))[0]; };
  auto filled = [&](size_t k) { return lazy_page_filled(at(k)) == 1; };
  // Filled ahead or not, by the handler's thread: waited for, then the
  // records just behind the last one expected stay unfilled.
  auto wait_filled = [&](size_t from, size_t to, size_t stride) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto all = [&] {
      for (size_t k = from; k <= to; k += stride)
        if (!filled(k)) return false;
      return true;
    };
    while (!all() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return all();
  };
  EXPECT_EQ(read(0), 'A');
  EXPECT_EQ(read(1), 'B');
  EXPECT_TRUE(wait_filled(2, 17, 1)) << "the walk's next records";
  EXPECT_FALSE(filled(18));
  EXPECT_EQ(read(18), 'A' + 18);
  EXPECT_TRUE(wait_filled(19, 34, 1)) << "the walk goes on from the last filled";
  // A walk of every second record.
  EXPECT_EQ(read(40), 'A' + 40 % 26);
  EXPECT_EQ(read(42), 'A' + 42 % 26);
  EXPECT_TRUE(wait_filled(44, 74, 2)) << "the walk of every second record";
  for (size_t k = 41; k <= 75; k += 2) EXPECT_FALSE(filled(k)) << k;
  // Past the records put, nothing is filled ahead.
  EXPECT_EQ(read(90), 'A' + 90 % 26);
  EXPECT_EQ(read(91), 'A' + 91 % 26);
  EXPECT_TRUE(wait_filled(92, 99, 1));
  for (size_t k = put_records; k < records; k++) EXPECT_FALSE(filled(k)) << k;
  // Records read ten apart are no walk.
  EXPECT_EQ(read(61), 'A' + 61 % 26);
  EXPECT_EQ(read(71), 'A' + 71 % 26);
  for (size_t k : {63, 65, 73, 75, 81}) EXPECT_FALSE(filled(k)) << k;
  // Every record reads as put.
  for (size_t k = 0; k < put_records; k++)
    ASSERT_EQ(std::memcmp(block + k * record, put[k].data(), put[k].size()), 0) << k;
  give_back(block);
}

// Where the arena is filled on first touch, a block holding a few rows put
// whole costs no page of its own until it is read.
TEST_P(CarvedStorage, RowsPutWholeCostNoPageUntilRead) {
  if (GetParam() == LAZY_PAGES_OFF) GTEST_SKIP() << "written in place without a fault handler";
  constexpr int n = 2000;
  std::vector<S0buffer> blocks(n, heap_buffer("carved", sizeof(Wide_Row), 151));
  const std::vector<Wide_Row> put = {wide_row(7), wide_row(8), wide_row(9)};
  const long before = resident_pages();
  for (S0buffer& b : blocks) {
    b.data = static_cast<char*>(carve_lazy_storage(b.capacity, b.record_length));
    ASSERT_NE(b.data, nullptr);
    ASSERT_EQ(lazy_put(b.data, put.data(), put.size() * sizeof(Wide_Row)), 1);
    b.count = b.write_index = 3;
  }
  const long pages = resident_pages() - before;
  EXPECT_LT(pages * sysconf(_SC_PAGESIZE) / n, 1024) << "bytes resident per block";
  EXPECT_EQ(static_cast<Wide_Row*>(position_in_buffer(&blocks[n - 1], 2))->cells[50], -9);
  for (S0buffer& b : blocks) release_buffer(&b);
}

namespace {
// For each of the process's threads of that name, whether it sleeps until
// something comes: blocked in poll (the system call it is in, as the
// system tells it).
// Whether each thread of that name sleeps (waits in the kernel for an
// event), rather than runs.
std::vector<bool> threads_named_asleep(const std::string& name) {
  std::vector<bool> asleep;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string task_name;
    std::getline(comm, task_name);
    if (task_name != name) continue;
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t end_of_name = line.rfind(')');
    asleep.push_back(end_of_name != std::string::npos && end_of_name + 2 < line.size() &&
                     line[end_of_name + 2] == 'S');
  }
  return asleep;
}

// A block carved for the given capacity with the rows 1 to n put whole, so
// that they are read through faults; the rows put go to *put. The ring
// counts no row where they could not be put.
S0buffer carved_and_put(int capacity, int n, std::vector<Wide_Row>* put) {
  S0buffer rows = heap_buffer("carved", sizeof(Wide_Row), capacity);
  rows.data = static_cast<char*>(carve_lazy_storage(rows.capacity, rows.record_length));
  put->clear();
  for (int i = 0; i < n; i++) put->push_back(wide_row(i + 1));
  if (rows.data != nullptr && lazy_put(rows.data, put->data(), put->size() * sizeof(Wide_Row)) == 1)
    rows.count = rows.write_index = n;
  return rows;
}
}  // namespace

// The fault handler answers a run of faults with the records' bytes and
// then sleeps again: it looks for further faults only for a moment.
TEST_P(CarvedStorage, HandlerSleepsAgainAfterARunOfFaults) {
  if (GetParam() == LAZY_PAGES_OFF) GTEST_SKIP() << "no fault handler";
  constexpr int rows_put = 151;
  std::vector<Wide_Row> put;
  S0buffer rows = carved_and_put(160, rows_put, &put);
  ASSERT_NE(rows.data, nullptr);
  ASSERT_EQ(num_in_buffer(&rows), rows_put);
  // Every page is met for the first time here, one after the other.
  for (int i = 0; i < rows_put; i++) {
    const auto* got = static_cast<Wide_Row*>(position_in_buffer(&rows, i));
    ASSERT_NE(got, nullptr) << "row " << i;
    ASSERT_EQ(std::memcmp(got, &put[static_cast<size_t>(i)], sizeof(Wide_Row)), 0) << "row " << i;
  }
  auto all_wait = [](const std::vector<bool>& w) { return std::all_of(w.begin(), w.end(), [](bool b) { return b; }); };
  std::vector<bool> waiting = threads_named_asleep(LAZY_HANDLER_NAME);
  ASSERT_FALSE(waiting.empty()) << "no thread named " << LAZY_HANDLER_NAME;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!all_wait(waiting) && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    waiting = threads_named_asleep(LAZY_HANDLER_NAME);
  }
  EXPECT_TRUE(all_wait(waiting)) << "a handler still looks for faults";
  release_buffer(&rows);
}

// A child of fork has none of its parent's threads: what the fault handler
// keeps for itself must not be left there unreachable, or the leak check of
// every child that ends through exit (a test's start of the program) fails.
TEST_P(CarvedStorage, AChildOfForkFindsNothingOfTheHandlerLeftBehind) {
#ifndef TEST_BUILT_WITH_ASAN
  GTEST_SKIP() << "only a build with the leak checker tells";
#else
  if (GetParam() == LAZY_PAGES_OFF) GTEST_SKIP() << "no fault handler";
  constexpr int rows_put = 12;
  std::vector<Wide_Row> put;
  S0buffer rows = carved_and_put(20, rows_put, &put);
  ASSERT_NE(rows.data, nullptr);
  ASSERT_EQ(num_in_buffer(&rows), rows_put);
  // Met here first: the handler's thread builds these pages.
  for (int i = 0; i < rows_put; i++)
    ASSERT_EQ(static_cast<Wide_Row*>(position_in_buffer(&rows, i))->cells[0], i + 1) << "row " << i;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(__lsan_do_recoverable_leak_check() != 0 ? 1 : 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's leak check found storage of its parent's threads";
  release_buffer(&rows);
#endif
}

INSTANTIATE_TEST_SUITE_P(Handlers, CarvedStorage,
                         ::testing::Values(LAZY_PAGES_ANY, LAZY_PAGES_USER_ONLY, LAZY_PAGES_OFF));
