/*
 * Exercises the item record and what hangs on it: the parameter slots inside it, the table rows
 * and branches those slots lead to, groups of items, the row trace, and page-wise clearing and
 * copying. Items are made on the heap, filled by fillin_empty_obj from a group's field list, and
 * then reached through buffer descriptors that sit inside the record. A full copy therefore takes
 * two steps: the bytes of the record first, then copy_blines for the rows behind the descriptors.
 * The page-wise results are compared with those of plain memset and memcpy.
 */
#include "shared/store_item.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/lazy_pages.h"
#include "shared/ring_buffer.h"
#include "shared/ring_storage.h"
#include "shared/text_utils.h"
#include "tests/shared/lazy_pages_modes.h"
#include "tests/shared/process_memory.h"

namespace {

// sUser is far too large for the stack.
std::unique_ptr<sUser> new_item() { return std::make_unique<sUser>(); }

// The pointer itself is stored in the first two members, so the string behind key must outlive the
// field definition returned here.
sTitles plain_field(const char* key) { return sTitles{key, key, "", nullptr, 0, 0, nullptr, 0}; }

// Items in these tests are overwritten with memset and copied with memcpy, which the language
// allows only for trivially copyable types. The 1204 bytes pin the layout of a row, so a member
// added to sBLine shows up here.
TEST(StoreItemRecords, ItemIsOnePlainRecordWithItsSlotsBehindTheHeader) {
  EXPECT_TRUE(std::is_trivially_copyable_v<sUser>);
  EXPECT_TRUE(std::is_standard_layout_v<sUser>);
  EXPECT_EQ(sizeof(sBLine), 1204u);
  EXPECT_GE(sizeof(sUser), ITEM_MAX_SLOTS * sizeof(s1P));
}

TEST(StoreItemRecords, EmptyObjectHasOneSlotPerFieldInOrder) {
  std::vector<std::string> keys;
  std::vector<sTitles> fields;
  // The list of keys is complete before the next loop takes c_str(): a growing vector moves its
  // strings, and short texts live inside the string object, so pointers taken earlier would
  // dangle.
  for (int k = 0; k < 30; k++) keys.push_back("Field_" + std::to_string(k) + ":");
  for (auto& k : keys) fields.push_back(plain_field(k.c_str()));
  sAny_Group group{};
  group.fields = fields.data();
  group.field_count = 30;

  auto item = new_item();
  // The record starts full of 0x55 bytes, so a member that fillin_empty_obj leaves out shows up as
  // garbage. The zero Obj_ID and the null blines.data expected below must really have been
  // written.
  std::memset(static_cast<void*>(item.get()), 0x55, sizeof(sUser));
  fillin_empty_obj(&group, 17, item.get(), "Robot 1");
  EXPECT_STREQ(item->Name, "Robot 1");
  EXPECT_EQ(item->group_index, 17);
  EXPECT_EQ(item->Obj_ID, 0);
  EXPECT_EQ(item->is_data(), 1);
  ASSERT_EQ(num_in_buffer(&item->params), 30);
  for (int k = 0; k < 30; k++) {
    const s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, k));
    ASSERT_NE(slot, nullptr);
    // The descriptor has to lead to the record's own array, so a slot may be reached by position
    // or by index with the same result.
    EXPECT_EQ(slot, &item->param_slots[k]);
    EXPECT_EQ(keys[k], slot->key);
    EXPECT_STREQ(slot->value, "");
    EXPECT_EQ(slot->nth, 1);
    EXPECT_EQ(slot->title_index, k);
    EXPECT_EQ(slot->group_index, 17);
    EXPECT_EQ(slot->blines.data, nullptr);
  }
  // Group and index are the same as before, and the empty name alone turns is_data() to 0.
  fillin_empty_obj(&group, 17, item.get(), "");
  EXPECT_EQ(item->is_data(), 0);
}

// A group as the program defines them: static data that names only what it needs.
sTitles robot_fields[] = {{"Robot_Title:", "Title"}, {"Speed:", "Speed", "mm/s", nullptr, TYPE_REAL}};
// Trailing members left out of an aggregate are value-initialised. That is why number and
// items.data can be expected as zero and null in the next test although nothing sets them.
sAny_Group robot_group = {"Robots", {"Robots", "Robots"}, "STUB\\Robots", nullptr, nullptr,
                          robot_fields, 2};

TEST(StoreItemRecords, DefinitionsLeaveOutWhatTheyDoNotNeed) {
  EXPECT_EQ(robot_fields[0].hint, nullptr);
  EXPECT_EQ(robot_fields[0].type_flags, 0);
  EXPECT_EQ(robot_group.title.status, 0);
  EXPECT_EQ(robot_group.number, 0);
  EXPECT_EQ(robot_group.items.data, nullptr);
  auto item = new_item();
  fillin_empty_obj(&robot_group, 6, item.get(), "R1");
  EXPECT_STREQ(item->param_slots[1].key, "Speed:");
  // The addresses are compared, not the texts: the slot has to lead back to the very entry of the
  // group's field list it was made from, here index 1.
  EXPECT_EQ(slot_title(&robot_group, &item->param_slots[1]), &robot_fields[1]);
}

TEST(StoreItemRecords, WholeCopyFindsItsOwnSlotsAgain) {
  sTitles field = plain_field("A:");
  sAny_Group group{};
  group.fields = &field;
  group.field_count = 1;
  auto item = new_item();
  fillin_empty_obj(&group, 0, item.get(), "x");
  auto copy = new_item();
  // This copies the descriptor in params along with the slots. If it held a plain address, the
  // copy's params would still lead into item, and writing through the copy would change the
  // original.
  std::memcpy(static_cast<void*>(copy.get()), item.get(), sizeof(sUser));
  EXPECT_EQ(position_in_buffer(&copy->params, 0), &copy->param_slots[0]);
}

// A cell is an offset into the row's character pool, and offset 0 stands for an empty cell, so the
// free part begins at 1. "123" takes 4 characters with its terminator and moves next_free from 1
// to 5, "12" is written over it, and "1234" needs 5 new characters and moves it to 10.
TEST(TableRows, CellsAreWrittenReusedAndRefused) {
  sBLine row;
  zero_bline(&row);
  EXPECT_EQ(row.next_free, 1);
  add_twig_to_bline(&row, 2, "123");
  EXPECT_STREQ(bline_cell(&row, 2), "123");
  EXPECT_EQ(row.next_free, 5);
  add_twig_to_bline(&row, 2, "12");  // fits in place
  EXPECT_STREQ(bline_cell(&row, 2), "12");
  EXPECT_EQ(row.next_free, 5);
  add_twig_to_bline(&row, 2, "1234");  // appended
  EXPECT_STREQ(bline_cell(&row, 2), "1234");
  EXPECT_EQ(row.next_free, 10);

  // Columns run from 0 to 49. A column outside that range or a null text must leave the whole row
  // as it was, hence the comparison of all its bytes.
  const sBLine before = row;
  add_twig_to_bline(&row, 50, "x");
  add_twig_to_bline(&row, -1, "x");
  add_twig_to_bline(&row, 3, nullptr);
  EXPECT_EQ(std::memcmp(&before, &row, sizeof row), 0);

  // An empty text takes no pool space: the cell's offset just goes back to 0.
  add_twig_to_bline(&row, 2, "");
  EXPECT_EQ(row.twig[2], 0);
  EXPECT_STREQ(bline_cell(&row, 2), "");

  add_int_to_bline(&row, 0, -42);
  add_dob_to_bline(&row, 1, 3.14159);
  EXPECT_STREQ(bline_cell(&row, 0), "-42");
  // The number is written with three decimals, right-aligned in eight characters.
  EXPECT_STREQ(bline_cell(&row, 1), "   3.142");
}

TEST(TableRows, FullPoolStopsLongerTextsButStillOverwritesInPlace) {
  sBLine row;
  zero_bline(&row);
  const std::string nineteen(19, 'a');  // 20 pool characters each
  // 49 cells of 20 characters take 980, so next_free ends at 1 + 980 = 981, and the text for
  // column 49 no longer fits behind it.
  for (int c = 0; c < 50; c++) add_twig_to_bline(&row, c, nineteen.c_str());
  EXPECT_EQ(row.next_free, 981);
  EXPECT_STREQ(bline_cell(&row, 49), "");  // did not fit
  EXPECT_LE(row.next_free, BLINE_POOL_SIZE);
  const int used = row.next_free;
  // 50 characters fit neither in the 19 of the old cell nor in the rest of the pool. The test asks
  // only that the pool does not grow and the full text is not there; what the cell holds instead
  // is left open.
  add_twig_to_bline(&row, 7, std::string(50, 'z').c_str());
  EXPECT_EQ(row.next_free, used);
  EXPECT_NE(std::string(bline_cell(&row, 7)), std::string(50, 'z'));
  add_twig_to_bline(&row, 7, "short");
  EXPECT_STREQ(bline_cell(&row, 7), "short");
  EXPECT_EQ(bline_cell(&row, 7)[5], 0);
}

// The source has one row directly in its table and one in a branch of that table, so both levels
// have to be duplicated. Each is then changed in the copy and read again in the source.
TEST(TableRows, CopyGivesTheCopyRowsAndSubTablesOfItsOwn) {
  sTitles sub_columns[] = {plain_field("Pos.")};
  sTitles columns[] = {plain_field("Layer."),
                       sTitles{"Places.", "", "", nullptr, TYPE_TABLE, 0, sub_columns, 1}};
  sTitles fields[] = {plain_field("Name_X:"),
                      sTitles{"Layers:", "", "", nullptr, TYPE_TABLE, 0, columns, 2}};
  sAny_Group group{};
  group.fields = fields;
  group.field_count = 2;

  auto source = new_item();
  fillin_empty_obj(&group, 3, source.get(), "P");
  s1P* table = &source->param_slots[1];
  sBLine row;
  zero_bline(&row);
  add_twig_to_bline(&row, 0, "first");
  add_bline(table, &row);
  sRoot_Branch branch{};
  std::strcpy(branch.ID, "7");
  // tx_sBLine serves as a ready descriptor for buffers of rows; the branch takes its settings and
  // then gets storage of its own from quick_allocate_buffer.
  branch.rows = tx_sBLine;
  quick_allocate_buffer(&branch.rows);
  make_room_and_add_to_buffer(&branch.rows, &row);
  make_room_and_add_to_buffer(&table->roots, &branch);

  auto copy = new_item();
  // After this the descriptors of both items lead to the same heap rows. copy_blines must follow
  // before the copy is changed, or the changes would appear in the source too.
  std::memcpy(static_cast<void*>(copy.get()), source.get(), sizeof(sUser));
  EXPECT_EQ(copy_blines(&group, copy.get(), source.get()), 2);
  sBLine* copied = static_cast<sBLine*>(position_in_buffer(&copy->param_slots[1].blines, 0));
  ASSERT_NE(copied, nullptr);
  add_twig_to_bline(copied, 0, "changed");
  sRoot_Branch* copied_branch =
      static_cast<sRoot_Branch*>(position_in_buffer(&copy->param_slots[1].roots, 0));
  ASSERT_NE(copied_branch, nullptr);
  EXPECT_STREQ(copied_branch->ID, "7");
  add_twig_to_bline(static_cast<sBLine*>(position_in_buffer(&copied_branch->rows, 0)), 0, "other");

  EXPECT_STREQ(bline_cell(static_cast<sBLine*>(position_in_buffer(&table->blines, 0)), 0), "first");
  sRoot_Branch* source_branch = static_cast<sRoot_Branch*>(position_in_buffer(&table->roots, 0));
  EXPECT_STREQ(bline_cell(static_cast<sBLine*>(position_in_buffer(&source_branch->rows, 0)), 0),
               "first");
}

// re_init_s1p_buffers makes the buffers when the slot has none and otherwise keeps the storage and
// sets the count to 0. init_s1p_buffers makes new ones in either case.
TEST(TableRows, SlotBuffersAreMadeOrEmptied) {
  s1P slot{};
  re_init_s1p_buffers(&slot);
  ASSERT_NE(slot.blines.data, nullptr);
  EXPECT_EQ(slot.blines.record_length, static_cast<int>(sizeof(sBLine)));
  EXPECT_EQ(slot.roots.record_length, static_cast<int>(sizeof(sRoot_Branch)));
  EXPECT_EQ(slot.blines.capacity, 151);
  sBLine row;
  zero_bline(&row);
  for (int i = 0; i < 200; i++) add_bline(&slot, &row);  // grows past 151
  EXPECT_EQ(num_in_buffer(&slot.blines), 200);
  // Taken after the 200 rows went in, because growing past 151 may move the storage.
  char* kept = slot.blines.data;
  // init_s1p_buffers below overwrites the slot's descriptors without releasing what they lead to.
  // These copies are then the last way to the grown storage, and the loop at the end releases it
  // through them.
  S0buffer grown = slot.blines;
  S0buffer grown_roots = slot.roots;
  re_init_s1p_buffers(&slot);
  EXPECT_EQ(slot.blines.data, kept);
  EXPECT_EQ(num_in_buffer(&slot.blines), 0);
  init_s1p_buffers(&slot);
  EXPECT_NE(slot.blines.data, kept);
  for (S0buffer* own : {&grown, &grown_roots, &slot.blines, &slot.roots}) release_buffer(own);
}

struct TrimCase {
  const char* text;
  const char* trimmed;
};

// One mark goes, a colon or a full stop, and a blank behind it goes too; "a::" therefore keeps its
// first colon.
TEST(StoreItemTexts, TrimdotsDropsOneClosingMark) {
  const TrimCase cases[] = {{"Layers:", "Layers"}, {"Layers", "Layers"}, {"Title.", "Title"},
                            {"Layers. ", "Layers"}, {"", ""},           {"9", "9"},
                            {"a::", "a:"}};
  for (const auto& c : cases) EXPECT_STREQ(trimdots(c.text), c.trimmed) << c.text;
  // Commas are counted, not entries: the empty entry in "2,3,,1" adds one like the others.
  EXPECT_EQ(count_commas("2,3,,1"), 3);
  EXPECT_EQ(count_commas(""), 0);
}

// A group whose items were never allocated and one that is allocated but empty both give 0 for the
// highest identifier. Identifiers may repeat, which is what count_IDs reports: 3 is there twice.
TEST(StoreGroups, IdentifiersAndPaths) {
  sAny_Group group{};
  std::strcpy(group.folder, "/store/Robots");
  EXPECT_EQ(max_ID(&group), 0);
  EXPECT_EQ(count_IDs(&group, 5), 0);
  group.items = heap_buffer("items", sizeof(sUser), 4);
  allocate_buffer(&group.items);
  EXPECT_EQ(max_ID(&group), 0);
  auto item = new_item();
  for (int id : {3, 9, 3}) {
    // A null group is accepted and gives an item without fields. The same record is refilled for
    // each identifier, which works because add_to_buffer stores a copy.
    fillin_empty_obj(nullptr, 0, item.get(), "r");
    item->Obj_ID = id;
    add_to_buffer(&group.items, item.get());
  }
  EXPECT_EQ(max_ID(&group), 9);
  EXPECT_EQ(count_IDs(&group, 3), 2);
  EXPECT_EQ(count_IDs(&group, 4), 0);

  char path[ITEM_TEXT_SIZE];
  // With an empty item folder, or no item at all, the path is the group's folder alone, with no
  // slash at its end. The result is the path's length, 13 for "/store/Robots".
  item->folder[0] = 0;
  EXPECT_EQ(make_full_item_path(path, &group, item.get()), 13);
  EXPECT_STREQ(path, "/store/Robots");
  make_full_item_path(path, &group, nullptr);
  EXPECT_STREQ(path, "/store/Robots");
  std::strcpy(item->folder, "Old");
  make_full_item_path(path, &group, item.get());
  EXPECT_STREQ(path, "/store/Robots/Old");
  release_buffer(&group.items);
}

// These stand outside the test so that the trace callback, a lambda without captures, can reach
// them.
std::vector<std::string> traced;
int trace_on = 1;

TEST(StoreItemTrace, RowTraceListsTheNonEmptyCells) {
  cKey_Base keys{};
  // The switch is handed over by address, so setting trace_on to 0 later silences the trace
  // without registering the callbacks again.
  keys.trace_switch = &trace_on;
  keys.trace_line = [](int, const char* text) { traced.emplace_back(text); };
  store_zero_functions(keys);
  sBLine row;
  zero_bline(&row);
  add_twig_to_bline(&row, 0, "a");
  add_twig_to_bline(&row, 3, "b");
  ongo_bline("Row", row);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0], "Row a,b,");
  trace_on = 0;
  ongo_bline("Row", row);
  EXPECT_EQ(traced.size(), 1u);
  // Puts empty callbacks back, so that tests run later in this process do not trace into the list
  // above.
  store_zero_functions(cKey_Base{});
}

// The page-wise clear and copy give the bytes of a whole memset and memcpy
// whatever each page of source and target holds, on a block that begins and
// ends inside a page.
TEST(PageWiseCopies, ReadAsTheWholeClearAndCopy) {
  // The block runs from byte 100 to 100 + 32468 = 32568, which is offset 3896 in the last of the 8
  // pages. The last case below sets its byte at offset 3846, still inside the block.
  constexpr size_t PAGE = 4096, PAGES = 8, START = 100, BYTES = PAGES * PAGE - 300;
  struct Page {
    const char* what;
    int source;  // -1 all zero, else the offset in the page of one set byte (PAGE: every byte)
    int target;
  };
  const Page pages[PAGES] = {
      {"both zero", -1, -1},          {"source zero, target set", -1, static_cast<int>(PAGE)},
      {"source set, target zero", static_cast<int>(PAGE), -1},
      {"both set", static_cast<int>(PAGE), static_cast<int>(PAGE)},
      {"one byte at the page's end", static_cast<int>(PAGE - 1), -1},
      {"one target byte at the page's end", -1, static_cast<int>(PAGE - 1)},
      {"one byte each at the beginning", 0, 0},
      {"source zero, target set at the block's end", -1, static_cast<int>(PAGE - 250)},
  };
  // One page more than needed leaves room to move the start up to a page boundary. With an address
  // 16 bytes past a boundary the step is 4080; the outer remainder turns a full 4096 into 0 when
  // the vector is already aligned.
  std::vector<char> source(PAGES * PAGE + PAGE), target(source.size()), whole(source.size());
  char* const src = source.data() + (PAGE - reinterpret_cast<uintptr_t>(source.data()) % PAGE) % PAGE;
  char* const dst = target.data() + (PAGE - reinterpret_cast<uintptr_t>(target.data()) % PAGE) % PAGE;
  std::memset(source.data(), 0, source.size());
  std::memset(target.data(), 0, target.size());
  for (size_t i = 0; i < PAGES; i++) {
    const auto fill = [&](char* base, int at) {
      // Single bytes get a value that depends on the page, so a byte copied from a wrong page is
      // noticed.
      if (at == static_cast<int>(PAGE)) std::memset(base + i * PAGE, 0x5A, PAGE);
      else if (at >= 0) base[i * PAGE + at] = static_cast<char>(0x11 + i);
    };
    fill(src, pages[i].source);
    fill(dst, pages[i].target);
  }
  const std::vector<char> before = target;
  whole = target;
  // The same distance from the vector's start as dst, so the two vectors can be compared as wholes
  // afterwards, with the bytes before and behind the block included.
  char* const whole_dst = whole.data() + (dst - target.data());
  std::memcpy(whole_dst + START, src + START, BYTES);
  copy_pages(dst + START, src + START, BYTES);
  for (size_t i = 0; i < PAGES; i++)
    EXPECT_EQ(std::memcmp(dst + i * PAGE, whole_dst + i * PAGE, PAGE), 0) << "copy, page " << i << ": " << pages[i].what;
  EXPECT_EQ(target, whole);

  // The sizes are equal, so both assignments reuse the storage they have, and dst and whole_dst
  // still point to the right places.
  target = before;
  whole = before;
  std::memset(whole_dst + START, 0, BYTES);
  clear_written_pages(dst + START, BYTES);
  for (size_t i = 0; i < PAGES; i++)
    EXPECT_EQ(std::memcmp(dst + i * PAGE, whole_dst + i * PAGE, PAGE), 0) << "clear, page " << i << ": " << pages[i].what;
  EXPECT_EQ(target, whole);
}

// A block of fresh pages the clear and a copy of zeros leave without memory.
TEST(PageWiseCopies, FreshPagesStayWithoutMemory) {
  constexpr size_t BYTES = 16u << 20;
  void* block = mmap(nullptr, BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  // Made before the first reading of held_bytes(), so its own 1 MiB is not counted. A plain memset
  // would bring in the full 16 MiB, and the limit below is 2 MiB.
  std::vector<char> zeros(BYTES / 16);
  const long held = held_bytes();
  clear_written_pages(block, BYTES);
  for (size_t at = 0; at < BYTES; at += zeros.size()) copy_pages(static_cast<char*>(block) + at, zeros.data(), zeros.size());
  EXPECT_LT(held_bytes() - held, static_cast<long>(BYTES / 8));
  munmap(block, BYTES);
}

// A record whose pages are filled on first touch is copied page by page
// from its compact form: the copy reads as a whole copy and fills none of
// the record's pages it had not filled (a copied item met a fault at each
// of its pages before).
class PageWiseCopyOfLazyRecords : public Lazy_Pages_Modes {};

TEST_P(PageWiseCopyOfLazyRecords, CopyReadsAsWholeAndFillsNoPage) {
  constexpr size_t PAGE = 4096;
  S0buffer ring = heap_buffer("lazy copy", sizeof(sUser), 3);
  // The storage comes from reserve_lazy_storage in place of the usual allocation, while
  // release_buffer gives it back at the end as for other buffers.
  ring.data = static_cast<char*>(reserve_lazy_storage(ring.capacity, ring.record_length));
  ASSERT_NE(ring.data, nullptr);
  // The first record is the block's template; the second differs from it
  // in its name, a row far inside and its last byte, and begins inside a page.
  auto first = new_item();
  auto second = new_item();
  str_set(first->Name, "Template", sizeof first->Name);
  str_set(second->Name, "Copied", sizeof second->Name);
  char* const second_bytes = reinterpret_cast<char*>(second.get());
  std::memset(second_bytes + 300000, 0x7F, 5000);
  second_bytes[sizeof(sUser) - 1] = 0x33;
  char* const record = ring.data + sizeof(sUser);
  ASSERT_NE(reinterpret_cast<uintptr_t>(record) % PAGE, 0u);
  // The order matters: whatever is put first becomes the template the second record is held
  // against.
  ASSERT_EQ(lazy_put(ring.data, first.get(), sizeof(sUser)), 1);
  ASSERT_EQ(lazy_put(record, second.get(), sizeof(sUser)), 1);
  // One page of it read already: it is copied as it stands.
  const char* const read_page = record + 302000;
  EXPECT_EQ(*read_page, 0x7F);
  // The target holds other bytes, in pages the source has empty too.
  auto target = new_item();
  // Bytes 100000 to 299999 are zero in the source, so the copy has to write zeros there and may
  // not simply skip pages the source never filled.
  std::memset(reinterpret_cast<char*>(target.get()) + 100000, 0x44, 200000);
  copy_pages(target.get(), record, sizeof(sUser));
  // Compared with second, not with the record in the ring: reading the record would fill its pages
  // and spoil the count below.
  EXPECT_EQ(std::memcmp(target.get(), second.get(), sizeof(sUser)), 0);
  EXPECT_STREQ(target->Name, "Copied");
  // The record begins inside a page, so the loop's addresses do not coincide with read_page. Page
  // numbers are compared to leave out the one page filled on purpose.
  const auto page_of = [&](const char* at) { return reinterpret_cast<uintptr_t>(at) / PAGE; };
  int filled = 0;
  for (const char* at = record; at < record + sizeof(sUser); at += PAGE)
    if (page_of(at) != page_of(read_page) && lazy_page_filled(at)) filled++;
  EXPECT_EQ(filled, 0) << "pages of the record filled by the copy";
  release_buffer(&ring);
}

// Runs the test once for each of the two modes of filling pages.
INSTANTIATE_TEST_SUITE_P(Handlers, PageWiseCopyOfLazyRecords,
                         ::testing::Values(LAZY_PAGES_ANY, LAZY_PAGES_USER_ONLY));

}  // namespace
