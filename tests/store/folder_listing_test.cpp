/*
 * Fills the program's one shared folder listing, sorts it and reads it back to check order, bounds
 * and completeness. Helpers turn the fixed-size entries into strings, so that a whole listing can
 * be compared in one step. The listing outlives each test, so every test that uses it empties it
 * before adding entries. Small tables fix the sort rules one by one, and large listings then check
 * that no entry is lost or doubled.
 */
#include "app/store/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
  int is_folder;
  std::string folder;
  std::string file;
};

// The same e is filled again for each index; this works because the strings in Entry copy its
// texts before the next read.
std::vector<Entry> listed() {
  std::vector<Entry> out;
  sFolder_Entry e;
  for (int i = 0; i < num_in_buffer(&folder_listing); i++) {
    get_listing_entry(i, &e);
    out.push_back({e.is_folder, e.folder, e.file_name});
  }
  return out;
}

// The reset comes first because the listing still holds what the previous case or test put there.
void fill(const std::vector<Entry>& entries) {
  reset_folder_listing();
  for (const Entry& e : entries) add_listing_entry(e.is_folder, e.folder.c_str(), e.file.c_str());
}

// A folder's own entry has an empty file name and shows as "Sub|", which tells it from the files
// in that folder, such as "Sub|x.txt".
std::vector<std::string> names(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const Entry& e : entries) out.push_back(e.folder + "|" + e.file);
  return out;
}

TEST(FolderListing, SortsByFolderThenFilesBeforeTheFolderEntryThenByName) {
  struct Case {
    const char* what;
    std::vector<Entry> given;
    std::vector<std::string> expected;
  };
  // The order is not plain ASCII. Letters compare as capitals, so '_' (0x5F) follows 'Z' (0x5A),
  // where small letters would put it first. A separator comes after the letters although '/' is
  // 0x2F. Bytes above 127 must count as unsigned, or 0xC3 would be negative and come first.
  // "Sub|x.txt" stands before "Sub|" because the folder flag is compared before the name.
  const std::vector<Case> cases = {
      {"case is ignored", {{0, "", "b.txt"}, {0, "", "A.txt"}}, {"|A.txt", "|b.txt"}},
      {"underscore after the letters",
       {{0, "", "b.txt"}, {0, "", "a_1.txt"}, {0, "", "A.txt"}},
       {"|A.txt", "|a_1.txt", "|b.txt"}},
      {"the group's own files first",
       {{1, "Sub", ""}, {0, "Sub", "x.txt"}, {0, "", "z.txt"}, {0, "", "A.txt"}},
       {"|A.txt", "|z.txt", "Sub|x.txt", "Sub|"}},
      {"separator between letters and underscore",
       {{1, "A_B", ""}, {1, "A/B", ""}, {1, "AB", ""}, {1, "A", ""}},
       {"A|", "AB|", "A/B|", "A_B|"}},
      {"bytes above 127 after the underscore",
       {{0, "", "\xC3\xA9.txt"}, {0, "", "_a.txt"}, {0, "", "z.txt"}},
       {"|z.txt", "|_a.txt", "|\xC3\xA9.txt"}},
      {"a shorter name first", {{0, "", "ab.txt"}, {0, "", "a.txt"}, {0, "", "AB"}}, {"|a.txt", "|AB", "|ab.txt"}},
  };
  for (const Case& c : cases) {
    fill(c.given);
    sort_file_list();
    EXPECT_EQ(names(listed()), c.expected) << c.what;
  }
}

TEST(FolderListing, CompareIsZeroOnlyForEqualEntriesOrANullSide) {
  // Zeroed entries have equal folders and flags, so only the file names can make a difference, and
  // they differ in case alone.
  sFolder_Entry a{}, b{};
  snprintf(a.file_name, sizeof a.file_name, "Robot.txt");
  snprintf(b.file_name, sizeof b.file_name, "ROBOT.TXT");
  EXPECT_EQ(compare_listing_entries(&a, &b), 0);
  EXPECT_EQ(compare_listing_entries(nullptr, &b), 0);
  EXPECT_EQ(compare_listing_entries(&a, nullptr), 0);
  b.is_folder = 1;
  // Checked both ways round, because a sort depends on the sign turning when the two sides are
  // exchanged.
  EXPECT_LT(compare_listing_entries(&a, &b), 0);
  EXPECT_GT(compare_listing_entries(&b, &a), 0);
}

TEST(FolderListing, ASingleEntryIsLeftAndOutOfRangeIndicesAreIgnored) {
  fill({{0, "", "only.txt"}});
  sort_file_list();
  EXPECT_EQ(names(listed()), std::vector<std::string>{"|only.txt"});
  sFolder_Entry e{};
  // The mark shows whether the entry was written to. The return value cannot tell, since it is 0
  // for a valid index as well.
  e.is_folder = 7;
  // With one entry the only valid index is 0, so 1 is the first one past the end.
  EXPECT_EQ(get_listing_entry(1, &e), 0);
  EXPECT_EQ(e.is_folder, 7);
  EXPECT_EQ(put_listing_entry(-1, &e), 0);
  EXPECT_EQ(names(listed()), std::vector<std::string>{"|only.txt"});
}

// An entry is read whole, its texts with zeros behind them, and an entry
// put reads back as put, a text longer than an entry holds cut to its size;
// the entries beside it keep their texts.
TEST(FolderListing, AnEntryReadsAsPutWithZerosBehindItsTexts) {
  fill({{0, "Sub", "a.txt"}, {0, "Sub", "b.txt"}, {1, "Sub", ""}});
  sFolder_Entry e;
  // Filled with non-zero bytes, so any byte behind a text that the read leaves alone shows up in
  // zero_behind.
  std::memset(&e, 0x5A, sizeof e);
  ASSERT_EQ(get_listing_entry(1, &e), 0);
  EXPECT_EQ(e.is_folder, 0);
  EXPECT_STREQ(e.folder, "Sub");
  EXPECT_STREQ(e.file_name, "b.txt");
  const auto zero_behind = [](const char* text) {
    for (size_t k = std::strlen(text); k < LISTING_TEXT_SIZE; k++)
      if (text[k] != 0) return false;
    return true;
  };
  EXPECT_TRUE(zero_behind(e.folder));
  EXPECT_TRUE(zero_behind(e.file_name));
  sFolder_Entry put{};
  put.is_folder = 1;
  std::memset(put.folder, 'f', sizeof put.folder);  // no end within the entry
  snprintf(put.file_name, sizeof put.file_name, "c.txt");
  ASSERT_EQ(put_listing_entry(1, &put), 0);
  ASSERT_EQ(get_listing_entry(1, &e), 0);
  EXPECT_EQ(e.is_folder, 1);
  // One place of LISTING_TEXT_SIZE goes to the closing zero, so that many less one of the f's
  // remain.
  EXPECT_EQ(std::string(e.folder), std::string(LISTING_TEXT_SIZE - 1, 'f'));
  EXPECT_STREQ(e.file_name, "c.txt");
  // The entries on both sides are unchanged, so the overlong text did not run into its neighbours.
  EXPECT_EQ(names(listed()), (std::vector<std::string>{"Sub|a.txt", std::string(LISTING_TEXT_SIZE - 1, 'f') + "|c.txt", "Sub|"}));
}

// A large group: nothing beyond the first thousand entries is dropped, and
// the listing ends in order even for input that is already sorted or
// reversed (the worst cases of a first-record pivot).
TEST(FolderListing, MoreThanAThousandEntriesAreAllKeptAndSorted) {
  for (bool reversed : {false, true}) {
    reset_folder_listing();
    constexpr int n = 2500;
    for (int k = 0; k < n; k++) {
      char name[32];
      // Five digits with leading zeros make text order the same as number order. Reversed, k = 0
      // gives item_02499.txt and the last one item_00000.txt.
      snprintf(name, sizeof name, "item_%05d.txt", reversed ? n - 1 - k : k);
      ASSERT_EQ(add_listing_entry(0, "", name), 0);
    }
    sort_file_list();
    const std::vector<std::string> got = names(listed());
    ASSERT_EQ(got.size(), static_cast<size_t>(n));
    // A plain string comparison is enough here, because the names differ in nothing but their
    // digits.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << "reversed " << reversed;
  }
}

// Entries that compare equal (names differing only in case) among many:
// every entry is kept once, and the listing ends in order.
TEST(FolderListing, EntriesDifferingOnlyInCaseAreAllKeptInOrder) {
  reset_folder_listing();
  constexpr int n = 1500;
  std::vector<std::string> given;
  for (int k = 0; k < n; k++) {
    char name[32];
    // 7 and 1500 have no common factor, so k * 7 modulo 1500 meets every number from 0 to 1499
    // exactly once.
    const int j = (k * 7) % n;  // each j once, in a mixed order
    // Each two neighbouring numbers make a pair that compares equal: 10 gives item_0005.txt and 11
    // gives ITEM_0005.TXT.
    snprintf(name, sizeof name, j % 2 ? "ITEM_%04d.TXT" : "item_%04d.txt", j / 2);
    given.push_back(std::string("|") + name);
    ASSERT_EQ(add_listing_entry(0, "", name), 0);
  }
  sort_file_list();
  std::vector<std::string> got = names(listed());
  ASSERT_EQ(got.size(), given.size());
  sFolder_Entry a{}, b{};
  for (int i = 1; i < n; i++) {
    get_listing_entry(i - 1, &a);
    get_listing_entry(i, &b);
    // Either name of a pair may come first, so neighbours are only required not to be in falling
    // order.
    EXPECT_LE(compare_listing_entries(&a, &b), 0) << a.file_name << " before " << b.file_name;
  }
  // Both lists are put into the same plain order, so the comparison finds lost or doubled names
  // whatever the order within the pairs.
  std::sort(got.begin(), got.end());
  std::sort(given.begin(), given.end());
  EXPECT_EQ(got, given);
}

}  // namespace
