/*
 * Looks items up in the layouts group by name, first field value and position, and builds the file
 * names they are saved under. The fixture only points the group at a fresh folder. A test that
 * needs items writes their files there and then calls load(), since a file written later is not
 * seen before the next load. Look-ups take the group number, while the loader and the ring calls
 * use the pointer into the shared table Any_Groups.
 */
#include "app/store/item_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "app/store/group_loader.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

// The text has no name line, so the item takes its name from the file. Top is the first field, the
// one get_item_by_first_value compares.
std::string layout(const char* top) {
  return std::string("-{--\nTop: ") + top + "\nLeft: 0\n-}--\n";
}

class ItemLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    record_host();
    folder = fresh_folder();
    group = Any_Groups[GRP_LAYOUTS];
    str_set(group->folder, folder.c_str(), sizeof group->folder);
  }
  void load() { load_group_items(group, GRP_LAYOUTS); }
  fs::path folder;
  sAny_Group* group = nullptr;
};

TEST_F(ItemLookup, NamesAndFirstValuesMatchWithoutRegardToCase) {
  write_file(folder / "Wide.txt", layout("10"));
  write_file(folder / "narrow.txt", layout("Upper"));
  load();
  // Stops here when loading failed, because the lines below read Name without a null check.
  ASSERT_EQ(num_items_in_group(GRP_LAYOUTS), 2);
  EXPECT_STREQ(get_item_by_name(GRP_LAYOUTS, "WIDE")->Name, "Wide");
  EXPECT_STREQ(get_item_by_name(GRP_LAYOUTS, "Narrow")->Name, "narrow");
  // The whole name must match; a beginning of "Wide" is not enough.
  EXPECT_EQ(get_item_by_name(GRP_LAYOUTS, "Wid"), nullptr);
  EXPECT_EQ(get_item_by_name(GRP_LAYOUTS, nullptr), nullptr);
  EXPECT_STREQ(get_item_by_first_value(GRP_LAYOUTS, "upper")->Name, "narrow");
  EXPECT_EQ(get_item_by_first_value(GRP_LAYOUTS, "0"), nullptr);  // a later field
  EXPECT_EQ(get_item_by_first_value(GRP_LAYOUTS, nullptr), nullptr);
  // "narrow" comes first although "Wide" was written first and 'W' sorts before 'n' in byte order.
  EXPECT_STREQ(get_first_item(GRP_LAYOUTS)->Name, "narrow");
  // More than one item: the name decides.
  EXPECT_STREQ(get_single_or_named_item(GRP_LAYOUTS, "wide")->Name, "Wide");
  EXPECT_EQ(get_single_or_named_item(GRP_LAYOUTS, "other"), nullptr);
}

TEST_F(ItemLookup, ASingleItemIsFoundWhateverItsNameAndAnEmptyGroupFindsNothing) {
  load();
  EXPECT_EQ(num_items_in_group(GRP_LAYOUTS), 0);
  EXPECT_EQ(get_first_item(GRP_LAYOUTS), nullptr);
  EXPECT_EQ(get_single_or_named_item(GRP_LAYOUTS, "x"), nullptr);
  write_file(folder / "Only.txt", layout("1"));
  load();
  // With exactly one item in the group the name is not compared; with none, as above, there is
  // nothing to return.
  EXPECT_STREQ(get_single_or_named_item(GRP_LAYOUTS, "something else")->Name, "Only");
}

TEST_F(ItemLookup, PositionsCountFromTheOldestAlsoAfterTheRingWrapped) {
  write_file(folder / "a.txt", layout("1"));
  write_file(folder / "b.txt", layout("2"));
  load();
  // The counts below rest on this capacity: 2 loaded items and 11 more make 13, one too many for
  // 12 places.
  ASSERT_EQ(group->items.capacity, 12);
  EXPECT_EQ(get_item_by_index(GRP_LAYOUTS, -1), nullptr);
  EXPECT_EQ(get_item_by_index(GRP_LAYOUTS, 2), nullptr);
  // Eleven more items: the ring wraps and drops the oldest ("a").
  static sUser added;
  for (int k = 0; k < 11; k++) {
    fillin_empty_obj(group, GRP_LAYOUTS, &added, ("n" + std::to_string(k)).c_str());
    put_to_buffer(&group->items, &added);
  }
  // Makes sure the ring really wrapped. Otherwise position and storage slot would agree and the
  // next two checks would prove little.
  ASSERT_LT(group->items.write_index, group->items.count);
  EXPECT_STREQ(get_item_by_index(GRP_LAYOUTS, 0)->Name, "b");
  EXPECT_STREQ(get_item_by_index(GRP_LAYOUTS, 11)->Name, "n10");
  EXPECT_EQ(get_item_by_name(GRP_LAYOUTS, "a"), nullptr);
  // A found item reads its own slots even after a whole copy moved it.
  sUser* b = get_item_by_name(GRP_LAYOUTS, "b");
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(item_field_value(b, 0), "2");
}

TEST_F(ItemLookup, GroupNumbersOutsideTheTableFindNothing) {
  write_file(folder / "a.txt", layout("1"));
  load();
  // The text put in beforehand shows that a refused call empties the buffer rather than leaving it
  // alone.
  char out[ITEM_TEXT_SIZE] = "unchanged";
  for (int g : {-1, 58, 1000, -1000}) {
    EXPECT_EQ(get_item_by_name(g, "a"), nullptr) << g;
    EXPECT_EQ(get_item_by_first_value(g, "1"), nullptr) << g;
    EXPECT_EQ(get_item_by_index(g, 0), nullptr) << g;
    EXPECT_EQ(get_first_item(g), nullptr) << g;
    EXPECT_EQ(get_single_or_named_item(g, "a"), nullptr) << g;
    EXPECT_EQ(num_items_in_group(g), 0) << g;
    EXPECT_EQ(make_group_file_name(out, g, "a", "txt"), -1) << g;
    EXPECT_STREQ(out, "");
  }
}

TEST_F(ItemLookup, FileNamesStayInsideTheGroupFolder) {
  char out[ITEM_TEXT_SIZE];
  EXPECT_EQ(make_group_file_name(out, GRP_LAYOUTS, "Robot 1", "jpg"), 0);
  EXPECT_EQ(std::string(out), (folder / "Robot 1.jpg").string());
  // Covers names that step out of the folder, the empty name, both kinds of separator, control
  // characters and a leading drive letter.
  for (const char* bad : {"..", ".", "", "../Setups/Default", "a/b", "a\\b", "line\nbreak", "tab\tx",
                          "/etc/passwd", "C:", "c:Anchor", "Z:..\\x"}) {
    EXPECT_FALSE(is_safe_item_name(bad)) << bad;
    EXPECT_EQ(make_group_file_name(out, GRP_LAYOUTS, bad, "txt"), -1) << bad;
    EXPECT_STREQ(out, "");
  }
  EXPECT_FALSE(is_safe_item_name(nullptr));
  // Only the whole name ".." leads upwards; two dots inside a name are harmless.
  EXPECT_TRUE(is_safe_item_name("a..b"));
  // A colon further in, or after a character that is no letter, names no drive.
  for (const char* good : {"Ratio 2:1", "AB:", "1:2", "_:x"}) EXPECT_TRUE(is_safe_item_name(good)) << good;

  // Saving under a name with a separator writes nothing, inside the folder or
  // beside it; control characters never reach a file name.
  static sUser item;
  for (const char* bad : {"..", "../escaped", "a/b", "a\\b"}) {
    fillin_empty_obj(group, GRP_LAYOUTS, &item, bad);
    EXPECT_NE(Save_Any_Item(group, &item), 0) << bad;
  }
  // Must come before the next loop, whose saves may leave files in the folder.
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "escaped.txt"));
  for (const char* bad : {"line\nbreak", "tab\tx", "bell\a"}) {
    fillin_empty_obj(group, GRP_LAYOUTS, &item, bad);
    Save_Any_Item(group, &item);
  }
  // The save result is not checked above, so a save may refuse or write under another name. The
  // char is unsigned so that bytes from 0x80 up do not count as negative and fail.
  for (const auto& e : fs::directory_iterator(folder))
    for (unsigned char c : e.path().filename().string()) EXPECT_GE(c, 0x20) << e.path();
}

}  // namespace
