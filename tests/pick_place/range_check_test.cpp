// The container range check: the rimmed band with its 0.2 of tolerance, the
// corner clearance, and candidates that turn the part, for container and
// tray records alike.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/pick_place/arrange_support.h"

namespace {

struct Check_Case {
  const char* what;
  double rim, avoid;
  double x, y, turn;
  int want;
};

const Check_Case check_cases[] = {
    {"inside", 10, 0, 10, 10, 0, 1},
    {"far corners on the rim line", 10, 0, 290, 10, 0, 1},
    {"0.25 into the low rim", 10, 0, 9.75, 10, 0, 0},
    {"0.25 into the high rim", 10, 0, 290.25, 10, 0, 0},
    {"far corners on the wall", 10, 0, 300, 10, 0, 0},
    {"0.25 into the top rim", 10, 0, 10, 240.25, 0, 0},
    {"no rim, on a container corner", 0, 0, 0, 0, 0, 1},
    {"clearance exactly met", 0, 20, 12, 16, 0, 1},
    {"clearance not met", 0, 20, 12, 15, 0, 0},
    {"on a corner with clearance", 0, 20, 0, 0, 0, 0},
    {"negative clearance acts as none", 0, -20, 0, 0, 0, 1},
    {"far corner near the far container corner", 0, 20, 290, 240, 0, 0},
    {"not a number", 10, 0, NAN, 10, 0, 0},
    {"not a number with clearance", 10, 5, 10, NAN, 0, 0},
    // Turned a quarter about the candidate's origin the outline reaches back
    // along x by Part_YY.
    {"turned back over the low rim", 10, 0, 40, 10, 90, 0},
    {"turned back inside", 10, 0, 340, 10, 90, 1},
    {"turned half, inside", 10, 0, 110, 60, 180, 1},
    {"turned half, over the low rim", 10, 0, 100, 60, 180, 0},
};

template <class Layout>
class RangeCheck : public ::testing::Test {};
using Kinds = ::testing::Types<sArrange_Layout, sTray_Layout>;
TYPED_TEST_SUITE(RangeCheck, Kinds);

}  // namespace

TYPED_TEST(RangeCheck, EachCaseOfTheBand) {
  for (const Check_Case& c : check_cases) {
    Sizes s;
    s.rim = c.rim;
    s.avoid = c.avoid;
    const TypeParam l = layout_of<TypeParam>(s);
    const sMatrix candidate = matrix_make_transform_from_coords("Final", c.x, c.y, 0, 0, 0, c.turn);
    EXPECT_EQ(check_part_in_container(l, candidate), c.want) << c.what;
  }
}

// The bounds themselves: a corner exactly on the low bound is inside, one
// exactly on the high bound, formed in the check's order, is outside.
TYPED_TEST(RangeCheck, LowBoundInsideHighBoundOutside) {
  Sizes s;
  s.part_xx = 0;
  s.part_yy = 0;  // all four corners on the candidate's origin
  s.XX = 401.7;
  s.YY = 299.3;
  s.rim = 10.3;
  const TypeParam l = layout_of<TypeParam>(s);
  const double low = s.rim - 0.2;
  const double high_x = (s.XX - 2.0 * s.rim + 0.4) + (s.rim - 0.2);
  const double high_y = (s.YY - 2.0 * s.rim + 0.4) + (s.rim - 0.2);
  auto at = [&](double x, double y) {
    return check_part_in_container(l, matrix_make_transform_from_coords("Final", x, y, 0, 0, 0, 0));
  };
  EXPECT_EQ(at(low, low), 1);
  EXPECT_EQ(at(std::nextafter(low, 0.0), 50), 0);
  EXPECT_EQ(at(50, std::nextafter(low, 0.0)), 0);
  EXPECT_EQ(at(high_x, 50), 0);
  EXPECT_EQ(at(std::nextafter(high_x, 0.0), 50), 1);
  EXPECT_EQ(at(50, high_y), 0);
  EXPECT_EQ(at(50, std::nextafter(high_y, 0.0)), 1);
}

// The check only reads its arguments: the same call gives the same answer
// and leaves the record as it was.
TYPED_TEST(RangeCheck, ReadsOnly) {
  Sizes s;
  s.avoid = 5;
  const TypeParam l = layout_of<TypeParam>(s);
  const TypeParam before = l;
  const sMatrix candidate = matrix_make_transform_from_coords("Final", 20, 20, 0, 0, 0, 0);
  EXPECT_EQ(check_part_in_container(l, candidate), 1);
  EXPECT_EQ(check_part_in_container(l, candidate), 1);
  EXPECT_TRUE(same_record(before, l));
}
