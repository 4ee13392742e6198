// The part offsets of a container and the place positions of a tray, on
// sub-container item files written by hand: copies, products in outer-major
// order, the capacity set once, wrapped lists, the "tofz " and "waz 0" lines,
// and the reports of what was cut or not found.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/pick_place/generic_offsets.h"
#include "app/pick_place/pp_groups.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "tests/pick_place/arrange_support.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

std::string places_section(const std::vector<std::vector<const char*>>& places) {
  std::string text;
  for (const auto& p : places) {
    text += "-{L--\n";
    const char* keys[4] = {"X:", "Y:", "Z:", "RZ:"};
    for (size_t k = 0; k < p.size() && k < 4; k++) text += std::string(keys[k]) + " " + p[k] + "\n";
    text += "-}--\n";
  }
  return text;
}

std::string item_text(const char* name, const char* link_key, const char* link,
                      const std::vector<std::vector<const char*>>& places) {
  return std::string("-{--\nName:  ") + name + "\nSetup_Version:  3.3484\n" + link_key + " " + link +
         "\n-}--\n" + places_section(places);
}

// Item list n holds the places as texts, as the pass leaves them.
void fill_list(int n, const std::vector<std::vector<const char*>>& places) {
  ready_item_list(n);
  quick_allocate_buffer(&item_list_buffers[n]);
  for (const auto& p : places) {
    sUser* record = static_cast<sUser*>(calloc(1, sizeof(sUser)));
    for (size_t k = 0; k < p.size(); k++) str_set(record->param_slots[k].value, p[k], SLOT_VALUE_SIZE);
    add_to_buffer(&item_list_buffers[n], record);
    free(record);
  }
}

const sMatrix& at(S0buffer& buf, int i) { return *static_cast<const sMatrix*>(position_in_buffer(&buf, i)); }

class Offsets : public ::testing::Test {
 protected:
  void SetUp() override {
    record_host();
    register_pick_place_groups();
    // As at program start: the offset lists get their header at the first build.
    for (S0buffer* buf : {&generic_offsets[0], &generic_offsets[1], &generic_offsets[2], &tray_place_positions})
      release_buffer(buf);
    set_extras("0");
    root = fresh_folder();
    for (int g : {GRP_GENERICS, GRP_TRAYS}) {
      const fs::path folder = root / (g == GRP_GENERICS ? "generics" : "trays");
      fs::create_directories(folder);
      str_set(Any_Groups[g]->folder, folder.c_str(), sizeof Any_Groups[g]->folder);
    }
    start_trace();
  }
  void TearDown() override { ongo_trace_on = 0; }
  void write_item(int group, const std::string& name, const std::string& text) {
    write_file(fs::path(Any_Groups[group]->folder) / (name + ".txt"), text);
  }
  void load(int group) { load_group_items(Any_Groups[group], group); }
  sUser* item(int group, const char* name) { return get_item_by_name(group, name); }
  fs::path root;
};

const std::vector<std::vector<const char*>> three = {
    {"100", "50", "30", "90"}, {"10", "20", "0", "0"}, {"12.5 mm", "", "7", "abc"}};

}  // namespace

// Without a sub-container the part offsets are the container offsets, byte
// for byte, each traced "waz 0" before it is kept; with the trace off the
// same offsets and no line.
TEST_F(Offsets, WithoutASubContainerThePartOffsetsAreTheContainerOffsets) {
  write_item(GRP_GENERICS, "C1", item_text("C1", "Sub_generic:", "", {}));
  load(GRP_GENERICS);
  fill_list(0, three);
  while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
  build_generic_offsets(item(GRP_GENERICS, "C1"));
  ASSERT_EQ(num_in_buffer(&generic_offsets[0]), 3);
  ASSERT_EQ(num_in_buffer(&generic_offsets[2]), 3);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(std::memcmp(&at(generic_offsets[2], i), &at(generic_offsets[0], i), sizeof(sMatrix)), 0) << i;
  EXPECT_EQ(traced_count("waz 0 =X,Y,Z"), 3);
  EXPECT_EQ(traced_count("tofz  =X,Y,Z"), 3);
  EXPECT_EQ(traced_count("tofz  =X,Y,Z    100:   50:    0 ROTS     0:    0:   90"), 1);

  // The Z text is never read; "12.5 mm" reads as 12.5, an empty or wordy text as 0.
  const sMatrix& first = at(generic_offsets[0], 0);
  EXPECT_STREQ(first.name, "generic Offset");
  EXPECT_EQ(first.elements[2][3], 0);
  EXPECT_NEAR(first.elements[1][0], 1, 1e-12);  // 90 about z
  EXPECT_EQ(first.elements[2][MATRIX_WORLD_COLUMN], 0);  // no angle sets kept
  const sMatrix& third = at(generic_offsets[0], 2);
  EXPECT_EQ(third.elements[0][3], 12.5);
  EXPECT_EQ(third.elements[1][3], 0);
  EXPECT_EQ(third.elements[0][0], 1);

  std::vector<sMatrix> traced;
  for (int i = 0; i < 3; i++) traced.push_back(at(generic_offsets[2], i));
  ongo_trace_on = 0;
  build_generic_offsets(item(GRP_GENERICS, "C1"));
  ASSERT_EQ(num_in_buffer(&generic_offsets[2]), 3);
  for (int i = 0; i < 3; i++) EXPECT_TRUE(same_matrix(at(generic_offsets[2], i), traced[i]));
}

// With a sub-container every container offset carries every sub offset, in
// outer-major order, named "FCO"; two builds alike leave the same lists.
TEST_F(Offsets, ASubContainerGivesEveryProductInOrder) {
  write_item(GRP_GENERICS, "C1", item_text("C1", "Sub_generic:", "sub", {}));
  write_item(GRP_GENERICS, "Sub", item_text("Sub", "Sub_generic:", "", {{"10", "0", "0", "0"}, {"0", "0"}}));
  load(GRP_GENERICS);
  fill_list(0, {{"100", "50", "0", "90"}, {"200", "0", "0", "0"}, {"300", "0", "0", "180"}});
  for (int round = 0; round < 2; round++) {
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
    build_generic_offsets(item(GRP_GENERICS, "C1"));  // "sub" finds "Sub"
    ASSERT_EQ(num_in_buffer(&generic_offsets[1]), 2);
    ASSERT_EQ(num_in_buffer(&generic_offsets[2]), 6) << round;
    for (int i = 0; i < 6; i++) EXPECT_STREQ(at(generic_offsets[2], i).name, "FCO");
    // (100, 50) turned 90 carries the sub offset (10, 0) to (100, 60), turned 90.
    EXPECT_NEAR(at(generic_offsets[2], 0).elements[0][3], 100, 1e-9);
    EXPECT_NEAR(at(generic_offsets[2], 0).elements[1][3], 60, 1e-9);
    EXPECT_NEAR(at(generic_offsets[2], 0).elements[1][0], 1, 1e-12);
    // A sub offset at the origin keeps its container offset's place.
    EXPECT_NEAR(at(generic_offsets[2], 1).elements[0][3], 100, 1e-9);
    EXPECT_NEAR(at(generic_offsets[2], 1).elements[1][3], 50, 1e-9);
    EXPECT_NEAR(at(generic_offsets[2], 2).elements[0][3], 210, 1e-9);
    EXPECT_NEAR(at(generic_offsets[2], 4).elements[0][3], 290, 1e-9);
    EXPECT_EQ(traced_count("waz 0"), 0);
  }
}

TEST_F(Offsets, MissingOrEmptySubContainersGiveNoPartOffsetsAndAreTold) {
  write_item(GRP_GENERICS, "Lost", item_text("Lost", "Sub_generic:", "Nowhere", {}));
  write_item(GRP_GENERICS, "Bare", item_text("Bare", "Sub_generic:", "Empty", {}));
  write_item(GRP_GENERICS, "Empty", item_text("Empty", "Sub_generic:", "", {}));
  write_item(GRP_GENERICS, "Gone", item_text("Gone", "Sub_generic:", "Vanished", {}));
  write_item(GRP_GENERICS, "Vanished", item_text("Vanished", "Sub_generic:", "", {{"1", "1"}}));
  write_item(GRP_TRAYS, "OnlyTray", item_text("OnlyTray", "Sub_Tray:", "", {{"1", "1"}}));
  write_item(GRP_GENERICS, "Other", item_text("Other", "Sub_generic:", "OnlyTray", {}));
  load(GRP_GENERICS);
  load(GRP_TRAYS);
  fs::remove(fs::path(Any_Groups[GRP_GENERICS]->folder) / "Vanished.txt");
  fill_list(0, three);

  build_generic_offsets(item(GRP_GENERICS, "Lost"));
  EXPECT_EQ(num_in_buffer(&generic_offsets[0]), 3);
  EXPECT_EQ(num_in_buffer(&generic_offsets[2]), 0);
  EXPECT_EQ(traced_count("Sub_generic: Nowhere names no item"), 1);

  build_generic_offsets(item(GRP_GENERICS, "Other"));  // a tray is not a container
  EXPECT_EQ(num_in_buffer(&generic_offsets[2]), 0);
  EXPECT_EQ(traced_count("Sub_generic: OnlyTray names no item"), 1);

  build_generic_offsets(item(GRP_GENERICS, "Bare"));  // no list sections
  EXPECT_EQ(num_in_buffer(&generic_offsets[1]), 0);
  EXPECT_EQ(num_in_buffer(&generic_offsets[2]), 0);

  build_generic_offsets(item(GRP_GENERICS, "Gone"));
  EXPECT_EQ(num_in_buffer(&generic_offsets[2]), 0);
  EXPECT_EQ(traced_count("Sub_generic: Vanished: its item file cannot be read"), 1);

  fill_list(0, {});  // a container without offsets
  build_generic_offsets(item(GRP_GENERICS, "Empty"));
  EXPECT_EQ(num_in_buffer(&generic_offsets[2]), 0);
}

// 20 x 20 products at capacity 300: the first 300, those of container
// offsets 0 to 14, and the engineer is told of the other 100.
TEST_F(Offsets, ProductsBeyondTheCapacityAreCutAndTold) {
  std::vector<std::vector<const char*>> twenty(20, {"1", "2", "0", "0"});
  write_item(GRP_GENERICS, "C20", item_text("C20", "Sub_generic:", "S20", {}));
  write_item(GRP_GENERICS, "S20", item_text("S20", "Sub_generic:", "", twenty));
  load(GRP_GENERICS);
  std::vector<std::string> xs;
  for (int i = 0; i < 20; i++) xs.push_back(std::to_string(i * 100));
  std::vector<std::vector<const char*>> outer;
  for (const std::string& x : xs) outer.push_back({x.c_str(), "0", "0", "0"});
  fill_list(0, outer);
  build_generic_offsets(item(GRP_GENERICS, "C20"));
  ASSERT_EQ(generic_offsets[2].capacity, 300);
  ASSERT_EQ(num_in_buffer(&generic_offsets[2]), 300);
  EXPECT_NEAR(at(generic_offsets[2], 299).elements[0][3], 1401, 1e-9);
  EXPECT_EQ(traced_count("100 part offsets not kept: the list holds 300"), 1);
}

// The offsets' capacity is set once; a list whose ring has wrapped is read
// oldest first.
TEST_F(Offsets, CapacitySetOnceAndWrappedListsOldestFirst) {
  S0buffer& list = item_list_buffers[0];
  fill_list(0, {});
  list.capacity = 3;  // a small ring to wrap
  quick_allocate_buffer(&list);
  sUser* record = static_cast<sUser*>(calloc(1, sizeof(sUser)));
  for (const char* x : {"1", "2", "3", "4"}) {
    str_set(record->param_slots[0].value, x, SLOT_VALUE_SIZE);
    put_to_buffer(&list, record);
  }
  free(record);
  ASSERT_LT(list.write_index, list.count);
  make_generic_offsets(0);
  ASSERT_EQ(num_in_buffer(&generic_offsets[0]), 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(at(generic_offsets[0], i).elements[0][3], i + 2);
  make_generic_offsets(0);
  EXPECT_EQ(num_in_buffer(&generic_offsets[0]), 3);  // nothing accumulates

  for (S0buffer& buf : generic_offsets) release_buffer(&buf);
  set_extras("1000");
  build_generic_offsets(nullptr);
  set_extras("2000");
  build_generic_offsets(nullptr);
  make_tray_positions(nullptr);
  for (S0buffer& buf : generic_offsets) EXPECT_EQ(buf.capacity, 1000);
  EXPECT_EQ(tray_place_positions.capacity, 2000);  // set up at its own first use
}

// A sub-tray's list, outer-major; the trays' positions never touch the
// generic part offsets.
TEST_F(Offsets, TrayPositionsCombineOuterAndInnerRows) {
  write_item(GRP_TRAYS, "T1", item_text("T1", "Sub_Tray:", "Inner", {}));
  write_item(GRP_TRAYS, "Inner", item_text("Inner", "Sub_Tray:", "",
                                           {{"0", "0"}, {"1", "0"}, {"2", "0"}, {"3", "0"}}));
  write_item(GRP_TRAYS, "Alone", item_text("Alone", "Sub_Tray:", "", {}));
  write_item(GRP_TRAYS, "Lost", item_text("Lost", "Sub_Tray:", "Nowhere", {}));
  load(GRP_TRAYS);
  write_item(GRP_GENERICS, "C1", item_text("C1", "Sub_generic:", "", {}));
  load(GRP_GENERICS);
  fill_list(0, {{"100", "0"}, {"200", "0"}, {"300", "0"}});
  build_generic_offsets(item(GRP_GENERICS, "C1"));
  const int generic_parts = num_in_buffer(&generic_offsets[2]);

  for (int round = 0; round < 2; round++) {
    make_tray_positions(item(GRP_TRAYS, "T1"));
    ASSERT_EQ(num_in_buffer(&tray_place_positions), 12);
    for (int i = 0; i < 12; i++) {
      EXPECT_STREQ(at(tray_place_positions, i).name, "FCO");
      EXPECT_NEAR(at(tray_place_positions, i).elements[0][3], 100 * (i / 4 + 1) + i % 4, 1e-9) << i;
    }
  }
  EXPECT_EQ(num_in_buffer(&generic_offsets[2]), generic_parts);

  while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
  make_tray_positions(item(GRP_TRAYS, "Alone"));
  EXPECT_EQ(num_in_buffer(&tray_place_positions), 3);
  EXPECT_EQ(num_in_buffer(&generic_offsets[1]), 0);
  EXPECT_EQ(traced_count("waz 0"), 3);

  make_tray_positions(item(GRP_TRAYS, "Lost"));
  EXPECT_EQ(num_in_buffer(&tray_place_positions), 0);
  EXPECT_EQ(traced_count("Sub_Tray: Nowhere names no item"), 1);

  make_tray_positions(nullptr);  // no tray: the outer offsets alone
  EXPECT_EQ(num_in_buffer(&tray_place_positions), 3);

  // 100 outer rows x 4 inner rows at capacity 300: the first 300, told.
  std::vector<std::string> xs;
  for (int i = 0; i < 100; i++) xs.push_back(std::to_string(i * 10));
  std::vector<std::vector<const char*>> outer;
  for (const std::string& x : xs) outer.push_back({x.c_str(), "0"});
  fill_list(0, outer);
  make_tray_positions(item(GRP_TRAYS, "T1"));
  ASSERT_EQ(num_in_buffer(&tray_place_positions), 300);
  EXPECT_NEAR(at(tray_place_positions, 299).elements[0][3], 743, 1e-9);
  EXPECT_EQ(traced_count("100 place positions not kept: the list holds 300"), 1);
}
