// The part-width rule and the reference frames, on container and tray
// records alike, with the offset trace lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/pick_place/arrange_support.h"

namespace {

// Each test body is compiled once per record type, so it may use only fields and functions that
// both layouts offer under the same name.
template <class Layout>
class RecordKinds : public ::testing::Test {};
using Kinds = ::testing::Types<sArrange_Layout, sTray_Layout>;
TYPED_TEST_SUITE(RecordKinds, Kinds);

// The inputs are the width of one part and of a nested pair; the expected values are the pair
// width after the rule and half of it, the width used per part.
struct Width_Case {
  double part_xx, part_two_xx, want_two_xx, want_used;
};

// A pair width is kept only strictly between one and two parts: 150 for parts of 100 stays and
// gives 75 each. At 100, at 200 and outside them it becomes 200, giving 100 each. A negative part
// never keeps its pair: -15 for -10 becomes -20.
const Width_Case width_cases[] = {
    {100, 0, 200, 100},   {100, 150, 150, 75}, {100, 100, 200, 100}, {100, 200, 200, 100},
    {100, 250, 200, 100}, {100, 80, 200, 100}, {0, 0, 0, 0},         {0, 37, 0, 0},
    {0, -5, 0, 0},        {-10, -15, -20, -10},
};

void expect_at(const sMatrix& m, double x, double y, const char* name) {
  EXPECT_STREQ(m.name, name);
  EXPECT_DOUBLE_EQ(m.elements[0][3], x) << name;
  EXPECT_DOUBLE_EQ(m.elements[1][3], y) << name;
  EXPECT_EQ(m.elements[2][3], 0) << name;
  EXPECT_EQ(m.elements[0][0], 1) << name;  // no turn
  EXPECT_EQ(m.elements[0][1], 0) << name;
  EXPECT_EQ(m.valid, 1) << name;
}

}  // namespace

TYPED_TEST(RecordKinds, WidthRuleKeepsOnlyANestingWidthBetweenOneAndTwoParts) {
  for (const Width_Case& c : width_cases) {
    TypeParam l{};
    l.Part_XX = c.part_xx;
    l.Part_Two_XX = c.part_two_xx;
    l.Part_YY = 40;
    // The rule must run before the frames are built, since their third column stands at
    // part_xx_used.
    apply_part_width_rule(l);
    EXPECT_EQ(l.Part_Two_XX, c.want_two_xx) << c.part_xx << "/" << c.part_two_xx;
    EXPECT_EQ(l.part_xx_used, c.want_used) << c.part_xx << "/" << c.part_two_xx;
    EXPECT_EQ(l.Part_XX, c.part_xx);
    EXPECT_EQ(l.Part_YY, 40);
    ongo_trace_on = 0;
    build_container_frames(l);
    for (int r = 0; r < 3; r++) EXPECT_EQ(l.c_frames[r][2].elements[0][3], l.part_xx_used);
  }
}

TYPED_TEST(RecordKinds, FramesHoldTheContainerCornersAndTheFootprintOffsets) {
  start_trace();
  Sizes s = counted(400, 300, 0, 100, 200);
  s.part_two_xx = 150;
  TypeParam l{};
  fill_sizes(l, s);
  l.Part_XX = s.part_xx;
  l.Part_YY = s.part_yy;
  l.Part_Two_XX = s.part_two_xx;
  apply_part_width_rule(l);
  build_container_frames(l);
  expect_at(l.co_frames[0][0], 0, 0, "CO");
  expect_at(l.co_frames[0][1], 400, 0, "CO");
  expect_at(l.co_frames[1][0], 0, 300, "CO");
  expect_at(l.co_frames[1][1], 400, 300, "CO");
  // For a part of 100 and a pair of 150 the offsets are 150 - 100 = 50, 150 / 2 = 75 and the full
  // 100.
  const double xs[4] = {0, 50, 75, 100};
  const double ys[3] = {0, 90, 200};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++)
      expect_at(l.c_frames[r][c], xs[c], ys[r], ("C-" + std::to_string(r) + "-" + std::to_string(c)).c_str());
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"NARROW =50", "MIDDLE =75", "WIDE =100"}));

  // The finishing step's lines alone, from the widths of the record.
  while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
  trace_part_widths(l);
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"NARROW =50", "MIDDLE =75", "WIDE =100"}));
  ongo_trace_on = 0;
}

TYPED_TEST(RecordKinds, OffsetsAreTracedTruncatedTowardZeroAndOnlyWhileTheTraceIsOn) {
  // With no pair width given, the rule doubles the part, so all three offsets equal it: 25.98 -
  // 12.99 = 12.99, traced as 12. For -3.7 the trace shows -3, where rounding down would give -4.
  struct Case {
    double part_xx;
    std::vector<std::string> lines;
  } cases[] = {
      {12.99, {"NARROW =12", "MIDDLE =12", "WIDE =12"}},
      {-3.7, {"NARROW =-3", "MIDDLE =-3", "WIDE =-3"}},
  };
  for (const Case& c : cases) {
    start_trace();
    TypeParam traced{};
    traced.Part_XX = c.part_xx;
    traced.Part_YY = 10;
    apply_part_width_rule(traced);
    // Copied before any frame exists, so the comparison below shows that switching the trace off
    // leaves the matrices unchanged.
    TypeParam quiet = traced;
    build_container_frames(traced);
    EXPECT_EQ(trace_lines(), c.lines) << c.part_xx;

    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
    ongo_trace_on = 0;
    build_container_frames(quiet);
    EXPECT_TRUE(trace_lines().empty());
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 4; c++)
        EXPECT_TRUE(same_matrix(quiet.c_frames[r][c], traced.c_frames[r][c]));
  }
}

// Casting a double outside the int range is undefined in C++, so such values need a fixed result:
// large finite ones stop at INT_MAX or INT_MIN, whereas NaN and infinity give 0.
TEST(TruncateToInt, TowardZeroAndBoundedOutsideTheRange) {
  EXPECT_EQ(truncate_to_int(2.99), 2);
  EXPECT_EQ(truncate_to_int(-0.5), 0);
  EXPECT_EQ(truncate_to_int(-3.7), -3);
  EXPECT_EQ(truncate_to_int(NAN), 0);
  EXPECT_EQ(truncate_to_int(INFINITY), 0);
  EXPECT_EQ(truncate_to_int(1e30), INT_MAX);
  EXPECT_EQ(truncate_to_int(-1e30), INT_MIN);
}
