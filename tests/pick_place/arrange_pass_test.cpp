// The part-arrangement pass: its counts in extended precision, the split
// search and its ties, the spacing refinement, the trace lines, and item
// list 0 with the Extras capacity, for containers and trays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/pick_place/arrange_pass.h"
#include "app/store/object_paths.h"
#include "tests/pick_place/arrange_support.h"
#include "tests/shared/process_memory.h"

namespace {

struct Count_Case {
  const char* what;
  Sizes sizes;
  int columns, rows;
};

// The counts by hand: n parts fit a length L with rims R and gaps g when
// n * part + (n - 1) * g <= L - 2R + 0.2 (the tolerance at a wall).
const Count_Case count_cases[] = {
    // 98 * 9.8 + 97 * 0.2 = 979.8 <= 980.2; 99 parts take 989.8.
    {"1000, rims 10, 9.8 + 0.2", counted(1000, 1000, 10, 9.8, 9.8, 0.2, 0.2), 98, 98},
    // 100 * 4.9 + 99 * 0.1 = 499.9 <= 500.2.
    {"500, no rim, 4.9 + 0.1", counted(500, 500, 0, 4.9, 4.9, 0.1, 0.1), 100, 100},
    // The demo's tray: 2 * 240 + 10 = 490 = 500 - 10; 2 * 190 + 10 = 390.
    {"exact fit 500 x 400, rims 5, 240 x 190 + 10", counted(500, 400, 5, 240, 190, 10, 10), 2, 2},
    // Parts 0.15 longer than the room (490 <= 489.85 + 0.2) still fit;
    // 0.25 longer (490 > 489.75 + 0.2) they do not.
    {"0.15 over", counted(499.85, 399.85, 5, 240, 190, 10, 10), 2, 2},
    {"0.25 over", counted(499.75, 399.75, 5, 240, 190, 10, 10), 1, 1},
    // No gaps: 4 * 25 = 100 and 3 * 33.3 = 99.9 fit; 4 * 25.1 = 100.4 and
    // 3 * 33.5 = 100.5 do not.
    {"exact, no gaps", counted(100, 100, 0, 25, 33.3, 0, 0), 4, 3},
    {"just short, no gaps", counted(100, 100, 0, 25.1, 33.5, 0, 0), 3, 2},
    {"a quotient within (-1, 1)", counted(50, 30, 0, 100, 40, 0, 0), 0, 0},
    {"shorter than its rims by a pitch", counted(0, 0, 60, 100, 50, 0, 0), -1, -2},
    {"pitch 0", counted(400, 300, 10, 0, 0, 0, 0), 0, 0},
    {"all fields empty", counted(0, 0, 0, 0, 0, 0, 0), 0, 0},
};

template <class Layout>
class ArrangePass : public ::testing::Test {
 protected:
  void SetUp() override {
    set_extras("0");
    ongo_trace_on = 0;
  }
  static std::string text(int i, int k) {
    const auto* item = static_cast<const sUser*>(position_in_buffer(&item_list_buffers[0], i));
    return item ? item->param_slots[k].value : "(none)";
  }
};
using Kinds = ::testing::Types<sArrange_Layout, sTray_Layout>;
TYPED_TEST_SUITE(ArrangePass, Kinds);

S0buffer& positions_of(const sArrange_Layout&) { return arrange_positions; }
S0buffer& positions_of(const sTray_Layout&) { return tray_split_places; }

}  // namespace

TYPED_TEST(ArrangePass, CountsInExtendedPrecision) {
  for (const Count_Case& c : count_cases) {
    int columns = 12345, rows = 12345;
    EXPECT_EQ(arrange_counts(layout_of<TypeParam>(c.sizes), &columns, &rows), 0) << c.what;
    EXPECT_EQ(columns, c.columns) << c.what;
    EXPECT_EQ(rows, c.rows) << c.what;
  }
  int columns = 7, rows = 7;
  EXPECT_EQ(arrange_counts(layout_of<TypeParam>(counted(1e12, 100, 0, 1, 10, 0, 0)), &columns, &rows), -1);
  EXPECT_EQ(columns, 7);
}

// Exact and near-exact fits arranged, for containers and trays alike: with
// one block ("Arrange:") the places are the product of the hand counts;
// with three ("Optimise:") turned parts join them where a strip beside or
// above the block has room for one.
TYPED_TEST(ArrangePass, ExactAndNearExactFitsArrangeEveryPartThatFits) {
  struct Fit_Case {
    const char* what;
    Sizes sizes;
    int arranged, optimised;
  } cases[] = {
      {"the demo's tray, exactly 2 x 2", counted(500, 400, 5, 240, 190, 10, 10), 4, 4},
      {"0.15 over, within the wall's tolerance", counted(499.85, 399.85, 5, 240, 190, 10, 10), 4, 4},
      // One part; the strip beside it (239.75 wide) takes one turned part.
      {"0.25 over", counted(499.75, 399.75, 5, 240, 190, 10, 10), 1, 2},
      {"4 x 3 with no gaps", counted(100, 100, 0, 25, 33.3, 0, 0), 12, 12},
      // 3 x 2 (75.3 x 67); the strip above them (33 high) takes two turned
      // parts of 33.5 x 25.1.
      {"3 x 2, just short of 4 x 3", counted(100, 100, 0, 25.1, 33.5, 0, 0), 6, 8},
      {"the demo's crate, exactly 2 x 1", counted(600, 400, 10, 280, 380, 20, 0), 2, 2},
  };
  for (const Fit_Case& c : cases) {
    arrange_parts_pass(layout_of<TypeParam>(c.sizes), 1);
    EXPECT_EQ(num_in_buffer(&item_list_buffers[0]), c.arranged) << c.what;
    arrange_parts_pass(layout_of<TypeParam>(c.sizes), 3);
    EXPECT_EQ(num_in_buffer(&item_list_buffers[0]), c.optimised) << c.what << ", three blocks";
  }
}

// A negative count tries no split: the best count stays 0, every step of
// the refinement holds that many, and the rim and gaps end 50 steps wider.
TYPED_TEST(ArrangePass, NothingFitsWidensFiftyTimes) {
  start_trace();
  Sizes s = counted(0, 0, 60, 100, 50, 1, 2);
  arrange_parts_pass(layout_of<TypeParam>(s), 3);
  std::vector<std::string> want{"Total Things =0"};
  for (int step = 0; step < 50; step++) want.push_back("Better =" + std::to_string(step));
  EXPECT_EQ(trace_lines(), want);
  EXPECT_EQ(arrange_result.rows, 0);
  EXPECT_EQ(arrange_result.columns, 0);
  EXPECT_NEAR(arrange_result.Rim_Space, 65.0, 1e-9);
  EXPECT_NEAR(arrange_result.Space_XX, 6.0, 1e-9);
  EXPECT_NEAR(arrange_result.Space_YY, 7.0, 1e-9);
  EXPECT_EQ(num_in_buffer(&item_list_buffers[0]), 0);
  ongo_trace_on = 0;
}

// Splits that hold as many parts: the first tried stays. With nesting, the
// third column's unturned part reaches past the rim, so 2 and 3 columns
// hold the same; the first widening already loses the top row: the final
// arrangement uses the record as given.
Sizes tie() {
  Sizes s = counted(270, 120, 10, 100, 50, 0, 0);
  s.part_two_xx = 160;
  return s;
}

TYPED_TEST(ArrangePass, ATieKeepsTheEarlierSplitAndAStopAtStepZeroKeepsTheRecord) {
  start_trace();
  const TypeParam given = layout_of<TypeParam>(tie());
  arrange_parts_pass(given, 1);
  EXPECT_EQ(arrange_result.rows, 2);
  EXPECT_EQ(arrange_result.columns, 2);
  EXPECT_EQ(arrange_result.places, 4);
  EXPECT_EQ(arrange_result.Rim_Space, 10);
  EXPECT_EQ(arrange_result.splits, 3 * 4 + 1 + 1);  // the search, the lost step, the final
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"Total Things =4"}));
  EXPECT_TRUE(same_record(given, layout_of<TypeParam>(tie())));  // the caller's record is its own
  ASSERT_EQ(num_in_buffer(&item_list_buffers[0]), 4);
  EXPECT_EQ(this->text(0, 0), "10.000");
  EXPECT_EQ(this->text(1, 0), "170.000");
  EXPECT_EQ(this->text(1, 1), "60.000");
  EXPECT_EQ(this->text(1, 3), "180.000");
  EXPECT_EQ(this->text(3, 1), "110.000");
  ongo_trace_on = 0;
}

// A widening that frees a corner part holds more than the search's best; it
// is kept, and later steps are still measured against that best.
TYPED_TEST(ArrangePass, AStepHoldingMoreIsAcceptedAgainstTheSearchsBest) {
  start_trace();
  Sizes s = counted(410, 310, 0, 100, 50, 0, 0);
  s.avoid = 0.1;
  arrange_parts_pass(layout_of<TypeParam>(s), 1);
  std::vector<std::string> want{"Total Things =23"};
  for (int step = 0; step <= 13; step++) want.push_back("Better =" + std::to_string(step));
  EXPECT_EQ(trace_lines(), want);
  EXPECT_EQ(arrange_result.rows, 6);
  EXPECT_EQ(arrange_result.columns, 4);
  EXPECT_EQ(arrange_result.places, 24);
  EXPECT_NEAR(arrange_result.Rim_Space, 1.4, 1e-9);
  ongo_trace_on = 0;
}

TYPED_TEST(ArrangePass, ItemListZeroHoldsThePlacesAsTexts) {
  arrange_parts_pass(layout_of<TypeParam>(Sizes{}), 3);
  S0buffer& positions = positions_of(TypeParam{});
  const int n = num_in_buffer(&positions);
  ASSERT_GT(n, 0);
  ASSERT_EQ(num_in_buffer(&item_list_buffers[0]), n);
  EXPECT_EQ(arrange_result.places, n);
  bool turned = false;
  for (int i = 0; i < n; i++) {
    const sMatrix& m = *position(positions, i);
    const double cells[4] = {m.elements[0][3], m.elements[1][3], m.elements[2][3], m.elements[2][4]};
    for (int k = 0; k < 4; k++) {
      char want[32];
      std::snprintf(want, sizeof want, "%6.3f", cells[k]);
      EXPECT_EQ(this->text(i, k), want) << i << " " << k;
    }
    turned |= this->text(i, 0) == "370.000" && this->text(i, 3) == "90.000";
  }
  EXPECT_TRUE(turned) << "a quarter-turned part at x 370";
  EXPECT_EQ(this->text(0, 2), " 0.000");

  // Every record reads as a copy of zero_item but for its four texts.
  auto expected = std::make_unique<sUser>();
  std::memcpy(static_cast<void*>(expected.get()), &zero_item, sizeof(sUser));
  for (int k = 0; k < 4; k++) str_set(expected->param_slots[k].value, this->text(0, k).c_str(), SLOT_VALUE_SIZE);
  EXPECT_EQ(std::memcmp(position_in_buffer(&item_list_buffers[0], 0), expected.get(), sizeof(sUser)), 0);
}

// A second pass replaces the first; the capacity follows "Extras:" at every
// pass, also when it was raised since the last one.
TYPED_TEST(ArrangePass, EachPassRefillsItemListZeroWithTheExtrasCapacity) {
  const struct {
    const char* extras;
    int capacity;
  } cases[] = {{"", 300}, {"abc", 300}, {"299", 300}, {"300", 300}, {"1000", 1000}, {"1200", 1200}};
  for (const auto& c : cases) {
    set_extras(c.extras);
    arrange_parts_pass(layout_of<TypeParam>(Sizes{}), 1);
    const int first = num_in_buffer(&item_list_buffers[0]);
    arrange_parts_pass(layout_of<TypeParam>(tie()), 1);
    EXPECT_EQ(item_list_buffers[0].capacity, c.capacity) << c.extras;
    EXPECT_GE(buffer_storage_size(&item_list_buffers[0]), static_cast<long>(c.capacity * sizeof(sUser)));
    EXPECT_EQ(first, 15);
    ASSERT_EQ(num_in_buffer(&item_list_buffers[0]), 4) << c.extras;
    EXPECT_EQ(this->text(0, 0), "10.000");
    EXPECT_STREQ(item_list_buffers[0].name, "Extras");
    EXPECT_EQ(item_list_buffers[0].record_length, static_cast<int>(sizeof(sUser)));
  }
}

// A container holding more places than the capacity still gets its best
// split (the search compares what a split accepted), and the engineer is
// told how many places the list did not keep.
TYPED_TEST(ArrangePass, MorePlacesThanTheCapacityKeepTheBestSplitAndAreTold) {
  start_trace();
  set_extras("300");
  const Sizes s = counted(400, 300, 0, 10, 10, 0, 0);  // 40 x 30 = 1200 places
  arrange_parts_pass(layout_of<TypeParam>(s), 1);
  EXPECT_EQ(arrange_result.rows, 30);
  EXPECT_EQ(arrange_result.columns, 40);
  EXPECT_EQ(arrange_result.places, 1200);
  EXPECT_EQ(arrange_result.not_kept, 900);
  EXPECT_EQ(num_in_buffer(&item_list_buffers[0]), 300);
  EXPECT_EQ(traced_count("900 of 1200 places not kept"), 1);
  ongo_trace_on = 0;
}

TYPED_TEST(ArrangePass, ACountBeyondTheIntRangeIsRefusedAndTold) {
  start_trace();
  arrange_parts_pass(layout_of<TypeParam>(Sizes{}), 1);
  ASSERT_GT(num_in_buffer(&item_list_buffers[0]), 0);
  arrange_parts_pass(layout_of<TypeParam>(counted(1e12, 100, 0, 1, 10, 0, 0)), 1);
  EXPECT_EQ(arrange_result.refused, 1);
  EXPECT_EQ(num_in_buffer(&item_list_buffers[0]), 0);  // no stale places for this container
  EXPECT_EQ(traced_count("Arrangement refused"), 1);
  ongo_trace_on = 0;
}

// An item-list record is a 593,576-byte item: a pass of 300 places with
// "Extras:" 5000 writes only each record's header and list slots.
TEST(ArrangePassMemory, ThreeHundredPlacesWithExtras5000StayUnder20MB) {
  set_extras("5000");
  ongo_trace_on = 0;
  arrange_parts_pass(layout_of<sArrange_Layout>(counted(30, 30, 0, 10, 10, 0, 0)), 1);  // warm
  const long before = held_bytes();
  arrange_parts_pass(layout_of<sArrange_Layout>(counted(200, 150, 0, 10, 10, 0, 0)), 1);
  const long grown = held_bytes() - before;
  EXPECT_EQ(num_in_buffer(&item_list_buffers[0]), 300);
  EXPECT_LT(grown, 20L << 20);
  set_extras("0");
}
