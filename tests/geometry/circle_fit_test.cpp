#include "shared/circle_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/geometry/geometry_support.h"

namespace {

sPoint pt(double y, double x) { return sPoint{y, x, 1, 0}; }

sPoint on_circle(double cy, double cx, double r, double degrees) {
  return pt(cy + r * std::sin(rad(degrees)), cx + r * std::cos(rad(degrees)));
}

// Eigen's algebraic least-squares circle: x^2 + y^2 + D x + E y + F = 0.
sCircle eigen_circle(const std::vector<sPoint>& pts) {
  Eigen::MatrixXd A(pts.size(), 3);
  Eigen::VectorXd b(pts.size());
  for (size_t i = 0; i < pts.size(); i++) {
    A.row(i) << pts[i].x, pts[i].y, 1;
    b(i) = -(pts[i].x * pts[i].x + pts[i].y * pts[i].y);
  }
  const Eigen::Vector3d s = A.colPivHouseholderQr().solve(b);
  sCircle c{};
  c.centre = pt(-s(1) / 2, -s(0) / 2);
  c.radius = std::sqrt(s(0) * s(0) / 4 + s(1) * s(1) / 4 - s(2));
  c.valid = 1;
  return c;
}

// A circle of edge points with fixed-seed noise on the radius, some of them
// pushed 2 to 5 mm outwards when outliers are asked for.
struct NoisyCircle {
  double cy = 120.3, cx = 85.7, r = 48.2;
  std::vector<sPoint> pts;
  NoisyCircle(int n, double sigma, bool outliers, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0, sigma);
    std::uniform_real_distribution<double> push(2, 5);
    for (int i = 0; i < n; i++) {
      double radius = r + noise(gen);
      if (outliers && i % 10 == 3) radius += push(gen);
      pts.push_back(on_circle(cy, cx, radius, 360.0 * i / n));
    }
  }
  void expect_found(const sCircle& c, double tolerance) const {
    EXPECT_NE(c.valid, 0);
    EXPECT_NEAR(c.centre.y, cy, tolerance);
    EXPECT_NEAR(c.centre.x, cx, tolerance);
    EXPECT_NEAR(c.radius, r, tolerance);
  }
};

class CircleFit : public TracedTest {
 protected:
  void TearDown() override {
    Circle_Allow_Rough = 0;
    TracedTest::TearDown();
  }
};

TEST_F(CircleFit, CircleThroughThreePointsInEveryOrientation) {
  struct Case {
    const char* label;
    sPoint a, b, c;
    double cy, cx, r;
  };
  const Case cases[] = {
      {"slanted chords", pt(0, 1), pt(1, 0), pt(0, -1), 0, 0, 1},
      {"horizontal chord", pt(0, -1), pt(0, 1), pt(1, 0), 0, 0, 1},
      {"vertical chord", pt(-1, 0), pt(1, 0), pt(0, 1), 0, 0, 1},
      {"both axis chords", pt(5, 2), pt(5, 8), pt(11, 8), 8, 5, std::hypot(3.0, 3.0)},
      {"far off", on_circle(-400, 900, 35, 10), on_circle(-400, 900, 35, 100),
       on_circle(-400, 900, 35, 250), -400, 900, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const sCircle circle = find_centre_of_circle(c.a, c.b, c.c);
    EXPECT_EQ(circle.valid, LINE_VALID);
    EXPECT_EQ(circle.centre.valid, LINE_VALID);
    EXPECT_NEAR(circle.centre.y, c.cy, 1e-9);
    EXPECT_NEAR(circle.centre.x, c.cx, 1e-9);
    EXPECT_NEAR(circle.radius, c.r, 1e-9);
    EXPECT_EQ(circle.roughness, 0);
  }
}

TEST_F(CircleFit, PointsWithoutACircleGiveNone) {
  // Collinear points: parallel bisectors. Equal points: no bisector.
  EXPECT_EQ(find_centre_of_circle(pt(0, 0), pt(1, 2), pt(2, 4)).valid, 0);
  EXPECT_EQ(find_centre_of_circle(pt(3, 3), pt(3, 3), pt(0, 1)).valid, 0);
  EXPECT_EQ(find_centre_of_circle_4(pt(0, 0), pt(0, 1), pt(5, 5), pt(5, 5)).valid, 0);
}

TEST_F(CircleFit, CircleFromTwoChordsAveragesTheFirstThreePoints) {
  const sPoint p[4] = {on_circle(23.5, -11.25, 7, 15), on_circle(23.5, -11.25, 7, 75),
                       on_circle(23.5, -11.25, 7, 190), on_circle(23.5, -11.25, 7, 300)};
  const sCircle c = find_centre_of_circle_4(p[0], p[1], p[2], p[3]);
  EXPECT_EQ(c.valid, LINE_VALID);
  EXPECT_NEAR(c.centre.y, 23.5, 1e-9);
  EXPECT_NEAR(c.centre.x, -11.25, 1e-9);
  EXPECT_NEAR(c.radius, 7, 1e-9);
}

TEST_F(CircleFit, CircleFromRadiusDirectionsIncludingVerticalOnes) {
  struct Case {
    double a1, a2;
  };
  const Case cases[] = {{30, 140}, {90, 0}, {270, 45}, {-90, 180}, {89.999, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a1) + "/" + std::to_string(c.a2));
    const sCircle circle =
        find_circle(on_circle(40, 60, 25, c.a1), c.a1, on_circle(40, 60, 25, c.a2), c.a2);
    EXPECT_EQ(circle.valid, LINE_VALID);
    EXPECT_NEAR(circle.centre.y, 40, 1e-9);
    EXPECT_NEAR(circle.centre.x, 60, 1e-9);
    EXPECT_NEAR(circle.radius, 25, 1e-9);
  }
  // Parallel radii meet nowhere.
  EXPECT_EQ(find_circle(pt(0, 0), 30, pt(5, 5), 210).valid, 0);
}

TEST_F(CircleFit, RobustFitsRecoverExactCircles) {
  std::vector<sPoint> pts;
  for (int i = 0; i < 16; i++) pts.push_back(on_circle(-12, 33, 19.5, 22.5 * i + 3));
  const sCircle mint = find_mint_circle(pts.data(), 16);
  EXPECT_EQ(mint.valid, 1);
  EXPECT_EQ(mint.centre.valid, 1);
  EXPECT_NEAR(mint.centre.y, -12, 1e-9);
  EXPECT_NEAR(mint.centre.x, 33, 1e-9);
  EXPECT_NEAR(mint.radius, 19.5, 1e-9);
  EXPECT_LT(mint.roughness, 1e-9);

  const sCircle best = find_best_circle(pts.data(), 6);
  EXPECT_EQ(best.valid, 1);
  EXPECT_NEAR(best.centre.y, -12, 1e-9);
  EXPECT_NEAR(best.centre.x, 33, 1e-9);
  EXPECT_NEAR(best.radius, 19.5, 1e-9);

  // Too few points or candidates: no circle.
  EXPECT_EQ(find_mint_circle(pts.data(), 3).valid, 0);
  EXPECT_EQ(find_mint_circle(pts.data(), 3).radius, 0);
  EXPECT_EQ(find_best_circle(pts.data(), 2).valid, 0);
  EXPECT_EQ(find_best_circle(nullptr, 10).valid, 0);
}

// Fixed seeds. Tolerances: 250 edge points on a 48.2 mm circle with a radial
// noise of sigma 0.05 mm; the median-based fit is within 0.02 mm on clean
// points and within 0.1 mm when one point in ten lies 2 to 5 mm outside; the
// fit over neighbouring triples, which is not robust, within 0.25 mm once the
// points are in no particular order.
TEST_F(CircleFit, RobustFitsRecoverANoisyCircle) {
  const NoisyCircle clean(250, 0.05, false, 12345);
  clean.expect_found(find_mint_circle(clean.pts.data(), 250), 0.02);
  clean.expect_found(eigen_circle(clean.pts), 0.02);

  const NoisyCircle rough(250, 0.05, true, 12345);
  const sCircle mint = find_mint_circle(rough.pts.data(), 250);
  rough.expect_found(mint, 0.1);
  // The outliers show in the roughness: 25 points about 3.5 mm out of 250.
  EXPECT_GT(mint.roughness, 0.3);
  EXPECT_LT(mint.roughness, 0.5);
  // The least-squares circle is pulled outwards by the outliers.
  EXPECT_GT(eigen_circle(rough.pts).radius - rough.r, 0.2);

  std::vector<sPoint> shuffled = clean.pts;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  clean.expect_found(find_best_circle(shuffled.data(), 250), 0.25);
}

TEST_F(CircleFit, RoughnessLeavesOutAllowedDeviations) {
  // Twelve points on the circle, then four that lie 0.5 further out.
  std::vector<sPoint> pts;
  for (int i = 0; i < 16; i++) pts.push_back(on_circle(0, 0, i < 12 ? 10 : 10.5, 22.5 * i));
  const sCircle c = find_mint_circle(pts.data(), 16);
  EXPECT_NEAR(c.radius, 10, 1e-9);
  EXPECT_NEAR(c.roughness, 4 * 0.5 / 16, 1e-9);
  Circle_Allow_Rough = 0.6;
  EXPECT_LT(find_mint_circle(pts.data(), 16).roughness, 1e-9);
}

TEST_F(CircleFit, MoreThan250PointsAreAllUsed) {
  // 1000 points: the radius is the median over all of them, so the 400
  // points pushed out at the end move it.
  std::vector<sPoint> pts;
  for (int i = 0; i < 1000; i++) pts.push_back(on_circle(5, 5, i < 600 ? 20 : 21, 0.36 * i));
  EXPECT_NEAR(find_mint_circle(pts.data(), 1000).radius, 20, 1e-9);
  for (int i = 0; i < 1000; i++) pts[i] = on_circle(5, 5, i < 400 ? 20 : 21, 0.36 * i);
  EXPECT_NEAR(find_mint_circle(pts.data(), 1000).radius, 21, 1e-9);

  std::vector<sPoint> cloud;
  for (int i = 0; i < 600; i++) cloud.push_back(pt(i % 2 ? 1 : -1, i));
  const sPoint mid = find_mid_point(cloud.data(), 600);
  EXPECT_NEAR(mid.x, 300, 1e-9);  // the mean of the sorted x at 150 .. 450
  const sPoint best = find_best_point(cloud.data(), 600);
  EXPECT_EQ(best.valid, 1);
  EXPECT_NEAR(best.x, 299.5, 1.0);
}

TEST_F(CircleFit, RobustMeanPoints) {
  // A cluster round (10, 20) and two far points.
  const sPoint pts[10] = {pt(10, 20),   pt(10.2, 20),  pt(9.8, 20),  pt(10, 20.2),
                          pt(10, 19.8), pt(10.1, 20.1), pt(9.9, 19.9), pt(10, 20),
                          pt(80, -50),  pt(-70, 90)};
  const sPoint best = find_best_point(pts, 10);
  EXPECT_EQ(best.valid, 1);
  EXPECT_NEAR(best.y, 10, 1e-9);
  EXPECT_NEAR(best.x, 20, 1e-9);

  // Under four points: the mean of those marked valid.
  sPoint few[3] = {pt(0, 0), pt(4, 2), pt(100, 100)};
  few[2].valid = 0;
  const sPoint mean = find_best_point(few, 3);
  EXPECT_DOUBLE_EQ(mean.y, 2);
  EXPECT_DOUBLE_EQ(mean.x, 1);
  few[0].valid = few[1].valid = 0;
  EXPECT_EQ(find_best_point(few, 3).valid, 0);

  // The middle half: sorted x values at indices 3 to 7 of 1 .. 10.
  sPoint row[10];
  for (int i = 0; i < 10; i++) row[i] = pt(18 - 2 * i, i + 1);
  const sPoint mid = find_mid_point(row, 10);
  EXPECT_DOUBLE_EQ(mid.x, 6);
  EXPECT_DOUBLE_EQ(mid.y, 10);
  EXPECT_TRUE(traced("RESULT:0= X,Y 6.0000:10.0000 "));
  EXPECT_DOUBLE_EQ(find_mid_point(row, 4).x, 2.5);
  EXPECT_EQ(find_mid_point(row, 0).valid, 0);
}

TEST_F(CircleFit, RotateAroundCentre) {
  struct Case {
    sPoint c, p;
    double a, y, x;
  };
  const Case cases[] = {{pt(0, 0), pt(1, 1), 90, 1, -1},
                        {pt(0, 0), pt(0, 5), 90, 5, 0},
                        {pt(2, 3), pt(2, 7), -90, -2, 3},
                        {pt(1, 1), pt(2, 1), 180, 0, 1}};
  for (const Case& c : cases) {
    const sPoint r = rotate_around_centre(c.c, c.p, c.a);
    EXPECT_EQ(r.valid, 1);
    EXPECT_NEAR(r.y, c.y, 1e-12);
    EXPECT_NEAR(r.x, c.x, 1e-12);
  }
  EXPECT_EQ(rotate_around_centre(pt(3, 4), pt(3, 4), 45).valid, 0);
}

TEST_F(CircleFit, EllipseCheckStopsAtTheFirstPointOff) {
  // x^2 / 4 + y^2 = 1 about the origin; the third point is off it.
  const sPoint pts[4] = {pt(0, 2), pt(1, 0), pt(0.5, 1), pt(-1, 0)};
  const sCircle c = find_ellipse(pts, pt(0, 0), 0.25, 1);
  EXPECT_EQ(c.valid, 0);
  EXPECT_EQ(c.radius, 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"A =2"});
}

TEST_F(CircleFit, ConicThroughFivePointsMatchesEigen) {
  double a, b, c, d, e, f;
  const double p[5][3] = {{1, 0, 1}, {0, 1, 1}, {-1, 0, 1}, {0, -1, 1}, {0.6, 0.8, 1}};
  ASSERT_EQ(toconic(p[0], p[1], p[2], p[3], p[4], &a, &b, &c, &d, &e, &f), 1);
  const double unit_circle[6] = {1, 0, 1, 0, 0, -1};
  const double got[6] = {a, b, c, d, e, f};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(got[i], unit_circle[i], 1e-12) << i;

  // Five general points: the coefficients span Eigen's null space of the
  // 5 x 6 system.
  const double q[5][3] = {{3, 1, 1}, {-2, 4, 1}, {0.5, -3, 1}, {7, 2, 2}, {-1, -1, 0.5}};
  ASSERT_EQ(toconic(q[0], q[1], q[2], q[3], q[4], &a, &b, &c, &d, &e, &f), 1);
  Eigen::Matrix<double, 5, 6> M;
  for (int i = 0; i < 5; i++) {
    const double x = q[i][0], y = q[i][1], w = q[i][2];
    M.row(i) << x * x, x * y, y * y, x * w, y * w, w * w;
  }
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(M, Eigen::ComputeFullV);
  Eigen::VectorXd kernel = svd.matrixV().col(5);
  kernel /= kernel(0);
  const Eigen::Matrix<double, 6, 1> ours = (Eigen::Matrix<double, 6, 1>() << a, b, c, d, e, f).finished();
  EXPECT_LT((ours - kernel).cwiseAbs().maxCoeff(), 1e-9);
  EXPECT_LT((M * ours).cwiseAbs().maxCoeff(), 1e-9);

  // The parabola y^2 = x w: the coefficients that are zero come back as
  // exact zeros, also those before the normalised 1.
  const double xs[5] = {0.3, 1.7, -2.9, 0.45, 5.3};
  double r[5][3];
  for (int i = 0; i < 5; i++) {
    r[i][0] = xs[i] * xs[i];
    r[i][1] = xs[i];
    r[i][2] = 1;
  }
  ASSERT_EQ(toconic(r[0], r[1], r[2], r[3], r[4], &a, &b, &c, &d, &e, &f), 1);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(c, 1.0);
  EXPECT_NEAR(d, -1.0, 1e-12);
  EXPECT_EQ(e, 0.0);
  EXPECT_EQ(f, 0.0);

  // Three equal points fix no conic; nothing is written.
  double untouched = 42;
  EXPECT_EQ(toconic(q[0], q[0], q[0], q[3], q[4], &untouched, &b, &c, &d, &e, &f), 0);
  EXPECT_EQ(untouched, 42);
}

TEST_F(CircleFit, TestDriversRunEverySeries) {
  circle_test();
  for (const char* series :
       {"FINISHED 4 !! =", "FINISHED NTH 12 !! =", "FINISHED MINT 16 !! =", "FINISHED CIRC ANGLES !! ="}) {
    const auto found = std::find_if(lines().begin(), lines().end(), [&](const std::string& l) {
      return l.rfind(series, 0) == 0;
    });
    ASSERT_NE(found, lines().end()) << series;
  }
  EXPECT_EQ(std::count(lines().begin(), lines().end(), "INVALID RESULT"), 0);
  EXPECT_NE(circle_demo.valid, 0);

  lines().clear();
  test_ellipse();
  ASSERT_FALSE(lines().empty());
  EXPECT_EQ(lines().back().rfind("FINISHED 4 !! =", 0), 0u);

  lines().clear();
  test_con();
  ASSERT_FALSE(lines().empty());
  EXPECT_EQ(lines()[0], "success");
  const auto trials = std::count(lines().begin(), lines().end(), "success") +
                      std::count(lines().begin(), lines().end(), "toconic failed");
  EXPECT_EQ(trials, 100001);
}

}  // namespace
