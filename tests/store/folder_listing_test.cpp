#include "app/store/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Entry {
  int is_folder;
  std::string folder;
  std::string file;
};

std::vector<Entry> listed() {
  std::vector<Entry> out;
  sFolder_Entry e;
  for (int i = 0; i < num_in_buffer(&folder_listing); i++) {
    get_listing_entry(i, &e);
    out.push_back({e.is_folder, e.folder, e.file_name});
  }
  return out;
}

void fill(const std::vector<Entry>& entries) {
  reset_folder_listing();
  for (const Entry& e : entries) add_listing_entry(e.is_folder, e.folder.c_str(), e.file.c_str());
}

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
  };
  for (const Case& c : cases) {
    fill(c.given);
    sort_file_list();
    EXPECT_EQ(names(listed()), c.expected) << c.what;
  }
}

TEST(FolderListing, CompareIsZeroOnlyForEqualEntriesOrANullSide) {
  sFolder_Entry a{}, b{};
  snprintf(a.file_name, sizeof a.file_name, "Robot.txt");
  snprintf(b.file_name, sizeof b.file_name, "ROBOT.TXT");
  EXPECT_EQ(compare_listing_entries(&a, &b), 0);
  EXPECT_EQ(compare_listing_entries(nullptr, &b), 0);
  EXPECT_EQ(compare_listing_entries(&a, nullptr), 0);
  b.is_folder = 1;
  EXPECT_LT(compare_listing_entries(&a, &b), 0);
  EXPECT_GT(compare_listing_entries(&b, &a), 0);
}

TEST(FolderListing, ASingleEntryIsLeftAndOutOfRangeIndicesAreIgnored) {
  fill({{0, "", "only.txt"}});
  sort_file_list();
  EXPECT_EQ(names(listed()), std::vector<std::string>{"|only.txt"});
  sFolder_Entry e{};
  e.is_folder = 7;
  EXPECT_EQ(get_listing_entry(1, &e), 0);
  EXPECT_EQ(e.is_folder, 7);
  EXPECT_EQ(put_listing_entry(-1, &e), 0);
  EXPECT_EQ(names(listed()), std::vector<std::string>{"|only.txt"});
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
      snprintf(name, sizeof name, "item_%05d.txt", reversed ? n - 1 - k : k);
      ASSERT_EQ(add_listing_entry(0, "", name), 0);
    }
    sort_file_list();
    const std::vector<std::string> got = names(listed());
    ASSERT_EQ(got.size(), static_cast<size_t>(n));
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << "reversed " << reversed;
  }
}

}  // namespace
