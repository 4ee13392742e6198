/*
 * Checks two families of sorting and searching that know the data only through callbacks: one
 * copies records in and out by index, the other compares, swaps and probes them in place. The
 * callbacks all work on one shared list, so a test fills it before sorting or searching. Each
 * family uses the description set last.
 */
#include "shared/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The caller's list the callbacks see.
std::vector<int> list;
// The at() call throws on an index outside the list, so a sort that strays fails instead of
// touching other memory.
void read_int(long i, void* out) { std::memcpy(out, &list.at(i), sizeof(int)); }
void write_int(long i, void* in) { std::memcpy(&list.at(i), in, sizeof(int)); }
// The subtraction is done in int, so the keys must lie close enough together not to overflow.
double compare_int(void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); }

S0_quick_sort ints = {"ints", sizeof(int), read_int, write_int, compare_int, SORT_CHECK,
                      nullptr, 0, 0};

struct SortCase {
  const char* what;
  std::vector<int> input;
};

std::vector<int> ascending(int n) {
  std::vector<int> v(n);
  for (int i = 0; i < n; i++) v[i] = i;
  return v;
}

TEST(QuickSort, SortsEveryListCompletely) {
  // The fixed seed makes a failing list come back on the next run.
  std::mt19937 random(7);
  std::vector<int> shuffled = ascending(5000);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  std::vector<int> few_values(20000);
  for (int& v : few_values) v = static_cast<int>(random() % 3);
  std::vector<int> descending = ascending(30000);
  std::reverse(descending.begin(), descending.end());
  const SortCase cases[] = {
      {"sorted, larger than the old depth limit", ascending(30000)},
      {"descending", descending},
      {"300 equal keys", std::vector<int>(300, 4)},
      {"20000 equal keys", std::vector<int>(20000, 4)},
      {"three values", few_values},
      {"shuffled", shuffled},
      {"two", {2, 1}},
      {"one", {1}},
  };
  for (const auto& c : cases) {
    list = c.input;
    set_quick_sort(&ints);
    // Both bounds are inclusive, hence the minus one.
    quick_sort(0, static_cast<long>(list.size()) - 1);
    std::vector<int> expected = c.input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list, expected) << c.what;
    // The depth counter must be back at 0, or the next sort would start with a wrong depth.
    EXPECT_EQ(ints.depth, 0) << c.what;
  }
}

TEST(QuickSort, PartOfAListAndAnInvalidDescription) {
  list = {9, 8, 7, 6, 5};
  set_quick_sort(&ints);
  quick_sort(1, 3);
  EXPECT_EQ(list, (std::vector<int>{9, 6, 7, 8, 5}));
  S0_quick_sort bad = ints;
  // A description whose check field isn't SORT_CHECK is refused and the list stays as it was.
  bad.check = 38;
  set_quick_sort(&bad);
  list = {3, 1, 2};
  quick_sort(0, 2);
  EXPECT_EQ(list, (std::vector<int>{3, 1, 2}));
}

TEST(QuickSort, PartitionSplitsAroundTheFirstRecord) {
  list = {5, 9, 1, 7, 3};
  set_quick_sort(&ints);
  const long p = partition(0, 4);
  ASSERT_GE(p, 0);
  // The split must lie before the last record: with an empty right part, sorting the left part
  // would be the same task again.
  ASSERT_LT(p, 4);
  for (long i = 0; i <= p; i++)
    for (long j = p + 1; j < 5; j++) EXPECT_LE(list[i], list[j]);
}

TEST(QuickSearch, FindsFirstLastAndMissingKeys) {
  list = {1, 3, 5, 7, 9, 11};
  set_quick_sort(&ints);
  const int keys[] = {1, 11, 7, 4, 0, 12};
  const long expected[] = {0, 5, 3, -1, -1, -1};
  for (int k = 0; k < 6; k++) {
    int key = keys[k];
    EXPECT_EQ(quick_search(&key, 6), expected[k]) << key;
  }
  // The second argument is the number of records searched, so with 0 even a key that is in the
  // list is missing.
  int key = 1;
  EXPECT_EQ(quick_search(&key, 0), -1);
  EXPECT_EQ(quick_search(&key, 1), 0);
}

TEST(SortNumbers, Ascending) {
  double numbers[] = {5, 3, 9, 1};
  sort_numbers(numbers, 4);
  EXPECT_EQ(std::vector<double>(numbers, numbers + 4), (std::vector<double>{1, 3, 5, 9}));
  double one[] = {2};
  sort_numbers(one, 1);
  EXPECT_EQ(one[0], 2);
  sort_numbers(nullptr, 0);
}

// The sort description points to this counter, so a test changes the length without setting the
// description again.
int count = 0;
int swaps = 0;
double compare_index(long i, long j) { return list[i] - list[j]; }
void swap_index(long i, long j) {
  std::swap(list[i], list[j]);
  swaps++;
}
int wanted = 0;
int probe_index(long i) { return list[i] == wanted ? 0 : (list[i] > wanted ? 1 : -1); }

TEST(CocktailSort, OrdersByTheCompareRuleAndSortsLongLists) {
  S0sort_info info = {compare_index, swap_index, probe_index, &count, SORT_CHECK, {0, 0}};
  set_sort_info(&info);
  // For 0 and 1 the compare gives -1 and they are swapped, so an ascending list has every pair in
  // the wrong order.
  list = ascending(600);  // compare < 0 swaps: the list ends descending
  count = 600;
  bubble_sort();
  std::vector<int> expected = ascending(600);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(list, expected);
  swaps = 0;
  count = 1;
  bubble_sort();
  count = 0;
  bubble_sort();
  EXPECT_EQ(swaps, 0);
}

TEST(SearchItem, ProbesHalves) {
  S0sort_info info = {compare_index, swap_index, probe_index, &count, SORT_CHECK, {0, 0}};
  set_sort_info(&info);
  list = {10, 20, 30, 40, 50};
  count = 5;
  wanted = 30;
  EXPECT_EQ(search_item(), 2);
  wanted = 10;
  EXPECT_EQ(search_item(), 0);
  wanted = 50;
  EXPECT_EQ(search_item(), 4);
  // Unlike quick_search, a miss gives a position: 35 lies between 30 and 40, so the result is 3. A
  // caller needing an exact match has to check the record.
  wanted = 35;  // between two records: the upper one
  EXPECT_EQ(search_item(), 3);
  count = 0;
  EXPECT_EQ(search_item(), -1);
}

}  // namespace
