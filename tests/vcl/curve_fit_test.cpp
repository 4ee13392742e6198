// The curve fit's least-squares parabola and polynomial: known curves given
// back, the fit quality, and the point sets or orders that fix none.
#include "platform/vcl/curve_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Enters points into a TCurveFit one at a time and compares the coefficients and quality it
// returns with values known beforehand. The exact cases make each y from the expected
// coefficients, so the quality must be 1; the scattered case uses deviations worked out by hand.
// In the tables of refused inputs the outputs hold 9 before the call, which shows whether a call
// that returns false wrote to them. Each set of points gets its own TCurveFit, so no set mixes
// with another.
struct parabola_case {
  const char* what;
  double k0, k1, k2;
  std::vector<double> xs;
};

TEST(CurveFit, AParabolaThroughItsPointsIsGivenBack) {
  // The circle case is 100 + (x - 100)^2 / 400 multiplied out: k0 = 125, k1 = -0.5, k2 = 0.0025,
  // with y = 100 at x = 100.
  const parabola_case cases[] = {
      {"three points", 2, -3, 0.5, {-1, 0, 4}},
      {"the top of a picture circle", 100 + 100 * 100 / 400.0, -0.5, 1 / 400.0,
       {50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}},
      {"far from the origin", -1234.5, 2.25, -0.001, {1000, 1001.5, 1003, 1010, 1040, 1100}},
      {"a straight line", 7, 0.25, 0, {0, 1, 2, 3}},
  };
  for (const parabola_case& c : cases) {
    SCOPED_TRACE(c.what);
    TCurveFit fit(nullptr);
    for (double x : c.xs) fit.EnterStatValue(x, c.k0 + c.k1 * x + c.k2 * x * x);
    double k0 = 0, k1 = 0, k2 = 0, quality = 0;
    ASSERT_TRUE(fit.CalcParabolFit(k0, k1, k2, quality));
    EXPECT_NEAR(k2, c.k2, 1e-9);
    EXPECT_NEAR(k1, c.k1, 1e-9);
    // The tolerance grows with k0: 3e-9 for 2, but about 1.2e-6 for -1234.5.
    EXPECT_NEAR(k0, c.k0, 1e-9 * (1 + std::abs(c.k0)));
    EXPECT_NEAR(quality, 1, 1e-9);
  }
}

// The same parabolas through the coefficient array of order 2, and a cubic.
TEST(CurveFit, APolynomialThroughItsPointsIsGivenBack) {
  const struct {
    const char* what;
    std::vector<double> c;
    std::vector<double> xs;
  } cases[] = {
      {"three points", {2, -3, 0.5}, {-1, 0, 4}},
      {"the spacing of a dot row", {40 - 300 * 300 / 4000.0, 600 / 4000.0, -1 / 4000.0},
       {110, 150, 200, 260, 300, 340, 400, 450, 490}},
      {"far from the origin", {-1234.5, 2.25, -0.001}, {1000, 1001.5, 1003, 1010, 1040, 1100}},
      {"a cubic", {1, -2, 0.5, 0.01}, {-10, -6, -1, 0, 2, 5, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCurveFit fit(nullptr);
    const int order = static_cast<int>(c.c.size()) - 1;
    for (double x : c.xs) {
      double y = 0;
      // Horner's scheme, from the highest coefficient down: for {2, -3, 0.5} at x = 4, y goes 0.5,
      // -1, -2.
      for (int k = order; k >= 0; k--) y = y * x + c.c[k];
      fit.EnterStatValue(x, y);
    }
    double got[TCurveFit::MAX_POLY_ORDER + 1] = {}, quality = 0;
    ASSERT_TRUE(fit.CalcPolyFit(order, got, quality));
    for (int k = 0; k <= order; k++)
      EXPECT_NEAR(got[k], c.c[k], 1e-9 * (1 + std::abs(c.c[k]))) << k;
    EXPECT_NEAR(quality, 1, 1e-9);
  }
}

TEST(CurveFit, OrdersOutsideTheRangeOrTooFewPointsFixNoPolynomial) {
  // An order n needs n + 1 distinct x: {4, 4, 4, 6} has four points but only two distinct x, too
  // few for order 2, and three x are too few for order 3.
  const struct {
    int order;
    std::vector<double> xs;
  } cases[] = {{0, {1, 2, 3}}, {TCurveFit::MAX_POLY_ORDER + 1, {1, 2, 3}}, {2, {1, 2}},
               {2, {4, 4, 4, 6}}, {3, {1, 2, 3}}, {-1, {1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    TCurveFit fit(nullptr);
    for (double x : c.xs) fit.EnterStatValue(x, x * x);
    double got[4] = {9, 9, 9, 9}, quality = 9;
    EXPECT_FALSE(fit.CalcPolyFit(c.order, got, quality));
    EXPECT_EQ(got[0], 9);
    EXPECT_EQ(quality, 9);
  }
  TCurveFit fit(nullptr);
  double quality;
  EXPECT_FALSE(fit.CalcPolyFit(2, nullptr, quality));
}

TEST(CurveFit, ScatteredPointsGetTheLeastSquaresParabola) {
  // y = x^2 with +1, -1, +1, -1 added at x = -3, -1, 1, 3: over these x the
  // deviations are orthogonal to 1 and x^2 and give -4 / 20 on x, so the
  // fit is y = x^2 - 0.2 x with the residuals 0.4, -1.2, 1.2, -0.4.
  TCurveFit fit(nullptr);
  const double xs[] = {-3, -1, 1, 3}, noise[] = {1, -1, 1, -1};
  for (int i = 0; i < 4; i++) fit.EnterStatValue(xs[i], xs[i] * xs[i] + noise[i]);
  double k0, k1, k2, quality;
  // The squared residuals sum to 0.16 + 1.44 + 1.44 + 0.16 = 3.2 and the squared deviations of y
  // from the mean to 25 + 25 + 9 + 9 = 68, which gives the quality expected below.
  ASSERT_TRUE(fit.CalcParabolFit(k0, k1, k2, quality));
  EXPECT_NEAR(k2, 1, 1e-12);
  EXPECT_NEAR(k1, -0.2, 1e-12);
  EXPECT_NEAR(k0, 0, 1e-12);
  // The y are 10, 0, 2, 8 about their mean 5.
  EXPECT_NEAR(quality, 1 - 3.2 / 68, 1e-12);
}

TEST(CurveFit, FewerThanThreeDistinctXFixNoParabola) {
  const std::vector<std::vector<double>> sets = {{}, {1, 2}, {5, 5, 5, 7}, {3, 3, 3}};
  for (const auto& xs : sets) {
    SCOPED_TRACE(xs.size());
    TCurveFit fit(nullptr);
    // The index serves as y, so points sharing an x differ in height: {3, 3, 3} gets 0, 1, 2.
    for (size_t i = 0; i < xs.size(); i++) fit.EnterStatValue(xs[i], static_cast<double>(i));
    double k0 = 9, k1 = 9, k2 = 9, quality = 9;
    EXPECT_FALSE(fit.CalcParabolFit(k0, k1, k2, quality));
    EXPECT_EQ(k0, 9);
    EXPECT_EQ(k1, 9);
    EXPECT_EQ(k2, 9);
    EXPECT_EQ(quality, 9);
  }
}

}  // namespace
