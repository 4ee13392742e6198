/*
 * Checks histogram helpers: the cut functions find the index where the running sum of counts
 * reaches a percentage of the total, and the averages weight each index by its count. Histograms
 * without counts give 0.
 */
#include "shared/percentiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CutCase {
  std::vector<uint16_t> counts;
  int percent;
  int index;
};

TEST(Percentiles, Cutlist) {
  // With 8 counts, 10 percent is 0.8, cut to 0, which index 0 already reaches; 50 percent is 4,
  // first reached at index 2.
  const CutCase cases[] = {{{1, 1, 1, 1}, 50, 1}, {{1, 1, 1, 1}, 100, 3}, {{1, 1, 1, 1}, 0, 0},
                           {{0, 0, 0}, 50, 0},    {{0, 0, 8, 0}, 50, 2}, {{0, 0, 8, 0}, 10, 0},  {{5}, 100, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(cutlist(c.counts.data(), c.percent, static_cast<int>(c.counts.size())), c.index)
        << c.percent;
}

TEST(Percentiles, CutlistLongStopsOneIndexEarlier) {
  const int32_t counts[] = {1, 1, 1, 1};
  EXPECT_EQ(cutlist_long(counts, 100, 4), 2);
  EXPECT_EQ(cutlist_long(counts, 50, 4), 1);
}

TEST(Percentiles, LargeHistogramsDoNotOverflow) {
  // The total is 65536 * 65535 = 4294901760, too large for a signed 32-bit sum.
  std::vector<uint16_t> counts(65536, 65535);
  EXPECT_EQ(cutlist(counts.data(), 50, 65536), 32767);
  const std::vector<int32_t> big(4, 1000000000);
  EXPECT_EQ(cutlist_long(big.data(), 50, 4), 1);
}

TEST(Percentiles, CutlistCentralLooksAroundTheDensestPart) {
  const int32_t counts[] = {0, 0, 0, 0, 9, 1, 0, 0};
  EXPECT_EQ(cutlist_central(counts, 50, 8, 1), 4);
  EXPECT_EQ(cutlist_central(counts, 100, 8, 3), 5);
  const int32_t empty[] = {0, 0, 0, 0};
  EXPECT_EQ(cutlist_central(empty, 50, 4, 1), 0);
}

TEST(Percentiles, Averages) {
  // All 4 counts sit at index 2, so the mean is 8 / 4.
  const uint16_t tail[] = {0, 0, 4};
  EXPECT_DOUBLE_EQ(ave_list(tail, 3), 2.0);
  const uint16_t zero[] = {0, 0, 0};
  EXPECT_DOUBLE_EQ(ave_list(zero, 3), 0.0);
  const uint16_t middle[] = {0, 2, 2, 0};
  EXPECT_EQ(average_middle_list(middle, 10, 90, 4), 1);
  EXPECT_EQ(average_middle_list(zero, 10, 90, 3), 0);
}

}  // namespace
