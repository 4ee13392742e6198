// The curve fit's least-squares parabola: known parabolas given back, the
// fit quality, and the point sets that fix no parabola.
#include "platform/vcl/curve_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct parabola_case {
  const char* what;
  double k0, k1, k2;
  std::vector<double> xs;
};

TEST(CurveFit, AParabolaThroughItsPointsIsGivenBack) {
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
    EXPECT_NEAR(k0, c.k0, 1e-9 * (1 + std::abs(c.k0)));
    EXPECT_NEAR(quality, 1, 1e-9);
  }
}

TEST(CurveFit, ScatteredPointsGetTheLeastSquaresParabola) {
  // y = x^2 with +1, -1, +1, -1 added at x = -3, -1, 1, 3: over these x the
  // deviations are orthogonal to 1 and x^2 and give -4 / 20 on x, so the
  // fit is y = x^2 - 0.2 x with the residuals 0.4, -1.2, 1.2, -0.4.
  TCurveFit fit(nullptr);
  const double xs[] = {-3, -1, 1, 3}, noise[] = {1, -1, 1, -1};
  for (int i = 0; i < 4; i++) fit.EnterStatValue(xs[i], xs[i] * xs[i] + noise[i]);
  double k0, k1, k2, quality;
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
