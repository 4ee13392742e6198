#include "platform/vcl/curve_fit.h"

#include <cmath>
#include <utility>

void TCurveFit::Init() {
  x_.clear();
  y_.clear();
}

void TCurveFit::EnterStatValue(double x, double y) {
  x_.push_back(x);
  y_.push_back(y);
}

void TCurveFit::Means(double& mean_x, double& mean_y) const {
  const size_t n = x_.size();
  mean_x = 0;
  mean_y = 0;
  for (size_t i = 0; i < n; i++) {
    mean_x += x_[i];
    mean_y += y_[i];
  }
  mean_x /= n;
  mean_y /= n;
}

bool TCurveFit::CalcLinFit(double& k, double& d, double& FitQual) const {
  const size_t n = x_.size();
  if (n < 2) return false;
  // Sums about the means, so large picture coordinates lose no precision.
  double mean_x, mean_y;
  Means(mean_x, mean_y);
  double sxx = 0, sxy = 0, syy = 0;
  for (size_t i = 0; i < n; i++) {
    const double dx = x_[i] - mean_x, dy = y_[i] - mean_y;
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
  }
  if (sxx == 0) return false;
  k = sxy / sxx;
  d = mean_y - k * mean_x;
  double residual = 0;
  for (size_t i = 0; i < n; i++) {
    const double e = y_[i] - (k * x_[i] + d);
    residual += e * e;
  }
  FitQual = syy > 0 ? 1 - residual / syy : 1;
  if (FitQual < 0) FitQual = 0;
  return true;
}

bool TCurveFit::CalcParabolFit(double& k0, double& k1, double& k2, double& FitQual) const {
  const size_t n = x_.size();
  if (n < 3) return false;
  // The fit is taken in u = x - mean x (and y about its mean), so that
  // picture coordinates of hundreds of pixels keep the normal equations
  // well conditioned; the coefficients are moved back to x afterwards.
  double mean_x, mean_y;
  Means(mean_x, mean_y);
  // Normal equations of v = a + b u + c u^2 (v = y - mean y).
  double s[5] = {static_cast<double>(n), 0, 0, 0, 0};
  double t[3] = {0, 0, 0};
  for (size_t i = 0; i < n; i++) {
    const double u = x_[i] - mean_x, v = y_[i] - mean_y;
    double power = 1;
    for (int p = 1; p < 5; p++) {
      power *= u;
      s[p] += power;
    }
    t[0] += v;
    t[1] += u * v;
    t[2] += u * u * v;
  }
  double m[3][4] = {{s[0], s[1], s[2], t[0]}, {s[1], s[2], s[3], t[1]}, {s[2], s[3], s[4], t[2]}};
  // Gauss-Jordan with partial pivoting; a pivot that vanishes against the
  // size of its column means the x do not fix a parabola.
  for (int col = 0; col < 3; col++) {
    int pivot = col;
    for (int r = col + 1; r < 3; r++)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    double scale = 0;
    for (int r = 0; r < 3; r++) scale = std::fmax(scale, std::fabs(m[r][col]));
    if (!(std::fabs(m[pivot][col]) > 1e-12 * scale)) return false;
    for (int c = 0; c < 4; c++) std::swap(m[col][c], m[pivot][c]);
    for (int r = 0; r < 3; r++) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int c = col; c < 4; c++) m[r][c] -= f * m[col][c];
    }
  }
  const double a = m[0][3] / m[0][0], b = m[1][3] / m[1][1], c = m[2][3] / m[2][2];
  double residual = 0, total = 0;
  for (size_t i = 0; i < n; i++) {
    const double u = x_[i] - mean_x, v = y_[i] - mean_y;
    const double e = v - (a + b * u + c * u * u);
    residual += e * e;
    total += v * v;
  }
  // y = mean y + a + b (x - mx) + c (x - mx)^2.
  k2 = c;
  k1 = b - 2 * c * mean_x;
  k0 = mean_y + a - b * mean_x + c * mean_x * mean_x;
  FitQual = total > 0 ? 1 - residual / total : 1;
  if (FitQual < 0) FitQual = 0;
  return true;
}
