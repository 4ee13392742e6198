/*
 * Checks the two ways of getting millimetre-style scale factors from picture points: calibrate_xy,
 * which derives both factors and the zero transform from pairs of world and picture points, and
 * calibrate_with_known_relation, which needs two picture points and the distance between them.
 * Expected values come from hand-worked cases and from world points generated with Eigen. The
 * failure cases start from a marked record and compare it afterwards, so an error must leave no
 * partial result behind.
 */
#include "shared/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/geometry/geometry_support.h"

namespace {

// Takes y before x, so pt(5, 27) lies at x 27, y 5.
sPoint pt(double y, double x) { return sPoint{y, x, 1, 0}; }

// The scaled point starts zeroed, which lets the failure cases see that valid is still 0.
sPoint_nc pair(sPoint world, sPoint image) { return sPoint_nc{world, image, {}}; }

// A calibration record with recognisable contents, to see it left alone.
sCalibration marked() {
  sCalibration cal{};
  cal.factor_x = -1;
  cal.factor_y = -2;
  cal.zero = matrix_create_unit_transform("kept");
  return cal;
}

// Compares all bytes, so a change to any member shows without naming it.
bool same(const sCalibration& a, const sCalibration& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Difference of two angles in degrees, into (-180, 180].
double angle_gap(double a, double b) { return std::remainder(a - b, 360.0); }

class Calibration : public TracedTest {};

TEST_F(Calibration, ScalesAndPlacesAnUnturnedPicture) {
  // World x goes from 7 to 27 while picture x goes from 0 to 10, giving 20 / 10 = 2; world y goes
  // from 5 to 45 over 10, giving 4.
  std::vector<sPoint_nc> p = {pair(pt(5, 7), pt(0, 0)), pair(pt(5, 27), pt(0, 10)),
                              pair(pt(45, 7), pt(10, 0))};
  sCalibration cal = marked();
  EXPECT_EQ(calibrate_xy(p.data(), 3, &cal), nullptr);
  EXPECT_DOUBLE_EQ(cal.factor_x, 2);
  EXPECT_DOUBLE_EQ(cal.factor_y, 4);
  EXPECT_DOUBLE_EQ(p[2].scaled.y, 40);
  EXPECT_DOUBLE_EQ(p[1].scaled.x, 20);
  EXPECT_EQ(p[1].scaled.valid, 1);
  EXPECT_STREQ(cal.zero.name, "Zero ");
  EXPECT_LT(max_difference(to_eigen(cal.zero), eigen_pose(7, 5, 0, Eigen::Matrix3d::Identity())),
            1e-12);
  EXPECT_TRUE(traced("Cal factor_x =2.00000000"));
  EXPECT_TRUE(traced("Cal factor_y =4.00000000"));
  EXPECT_TRUE(traced("Points =1"));
}

// World points made by Eigen from the picture points: scaled, turned by
// theta and shifted. The zero transform turns by the mean picture angle less
// the world angle, so by -theta.
TEST_F(Calibration, RecoversScaleAndTurnOfATurnedPicture) {
  // Angles close to 180 on either side catch a plain average of wrapped angles: the mean of 179
  // and -179 would come out as 0.
  const double thetas[] = {0, 25, -70, 135, 179, -179, 180};
  const Eigen::Vector2d image[] = {{12, 40}, {610, 55}, {300, 420}, {35, 470}, {500, 300}};
  for (double theta : thetas) {
    SCOPED_TRACE("theta " + std::to_string(theta));
    const Eigen::Vector2d scale(1.5, 2.5), shift(800, -120);
    std::vector<sPoint_nc> p;
    for (const Eigen::Vector2d& xy : image) {
      // Scaling comes before the turn because the factors belong to the picture's axes. Eigen's
      // vectors hold x first, hence the swapped arguments to pt below.
      const Eigen::Vector2d w = Eigen::Rotation2Dd(rad(theta)) * scale.cwiseProduct(xy) + shift;
      p.push_back(pair(pt(w.y(), w.x()), pt(xy.y(), xy.x())));
    }
    sCalibration cal{};
    ASSERT_EQ(calibrate_xy(p.data(), static_cast<int>(p.size()), &cal), nullptr);
    EXPECT_NEAR(cal.factor_x, 1.5, 1e-9);
    EXPECT_NEAR(cal.factor_y, 2.5, 1e-9);
    sMatrix zero = cal.zero;
    matrix_calculate_and_fill_Rotations(&zero);
    EXPECT_NEAR(angle_gap(zero.elements[2][4], -theta), 0, 1e-9);
    // The zero transform is placed at the first world point, not at the world position of the
    // picture's origin.
    EXPECT_NEAR(zero.elements[0][3], p[0].world.x, 1e-9);
    EXPECT_NEAR(zero.elements[1][3], p[0].world.y, 1e-9);
  }
}

TEST_F(Calibration, FailuresLeaveTheRecordAlone) {
  struct Case {
    const char* label;
    std::vector<sPoint_nc> points;
    const char* error;
  };
  // Points on one picture row say nothing about the y factor. In the sign case the first two
  // points need a squared x factor of 1, and the last two would then need a squared y factor of
  // 0.01 - 1 = -0.99.
  const Case cases[] = {
      {"two points", {pair(pt(0, 0), pt(0, 0)), pair(pt(0, 10), pt(0, 5))},
       "Calibration Too Few Points Error"},
      {"picture points on one row",
       {pair(pt(0, 0), pt(3, 0)), pair(pt(0, 10), pt(3, 5)), pair(pt(0, 30), pt(3, 15))},
       "Calibration Division Error"},
      {"world distances that no scale fits",
       {pair(pt(0, 0), pt(0, 0)), pair(pt(0, 10), pt(0, 10)), pair(pt(1, 10), pt(10, 0))},
       "Calibration Sign Error"},
      {"all world points in one place: zero factors",
       {pair(pt(4, 4), pt(0, 0)), pair(pt(4, 4), pt(0, 10)), pair(pt(4, 4), pt(10, 0))},
       "Calibration Division Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<sPoint_nc> p = c.points;
    sCalibration cal = marked();
    const char* error = calibrate_xy(p.data(), static_cast<int>(p.size()), &cal);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, c.error);
    EXPECT_TRUE(same(cal, marked()));
    for (const sPoint_nc& q : p) EXPECT_EQ(q.scaled.valid, 0);
  }
  sCalibration cal = marked();
  // A null list is reported as too few points, even with a count of 5.
  EXPECT_STREQ(calibrate_xy(nullptr, 5, &cal), "Calibration Too Few Points Error");
}

TEST_F(Calibration, KnownRelationScalesFromTwoPoints) {
  struct Case {
    int flags;
    double kx, ky, distance;
    double fx, fy;  // expected, or the marked values when nothing is stored
  };
  // A distance of 50 over 100 pixels gives 0.5. With kx 2 and ky 1 the y factor is 0.5 * 1 / 2 =
  // 0.25; with kx 0 the ratio is not applied. Flags 1 or 2 alone return no error but store
  // nothing.
  const Case cases[] = {
      {3, 1, 1, 50, 0.5, 0.5},   {3, 2, 1, 50, 0.5, 0.25}, {3, 0, 4, 50, 0.5, 0.5},
      {7, 1, 1, 25, 0.25, 0.25}, {1, 1, 1, 50, -1, -2},    {2, 1, 1, 50, -1, -2},
  };
  // Two picture points 100 pixels apart along x; their world points are not used.
  const sPoint_nc p[2] = {pair(pt(999, 999), pt(20, 30)), pair(pt(-999, 0), pt(20, 130))};
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags) + " kx " + std::to_string(c.kx));
    sCalibration cal = marked();
    EXPECT_EQ(calibrate_with_known_relation(p, 2, c.flags, &cal, c.kx, c.ky, c.distance), nullptr);
    EXPECT_DOUBLE_EQ(cal.factor_x, c.fx);
    EXPECT_DOUBLE_EQ(cal.factor_y, c.fy);
    EXPECT_STREQ(cal.zero.name, "kept");
  }
  sCalibration cal = marked();
  EXPECT_STREQ(calibrate_with_known_relation(p, 1, 3, &cal, 1, 1, 50),
               "Calibration Too Few Points Error");
  // Different world points do not help here: the picture distance is 0 and cannot be divided by.
  const sPoint_nc same_place[2] = {pair(pt(0, 0), pt(20, 30)), pair(pt(0, 5), pt(20, 30))};
  EXPECT_STREQ(calibrate_with_known_relation(same_place, 2, 3, &cal, 1, 1, 50),
               "Calibration Division Error");
  // One record went through both failing calls, so this single check covers them.
  EXPECT_TRUE(same(cal, marked()));
}

}  // namespace
