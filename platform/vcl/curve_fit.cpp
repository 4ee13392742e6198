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
  double c[3];
  if (!CalcPolyFit(2, c, FitQual)) return false;
  k0 = c[0];
  k1 = c[1];
  k2 = c[2];
  return true;
}

bool TCurveFit::CalcPolyFit(int order, double* coefficients, double& FitQual) const {
  const size_t n = x_.size();
  if (coefficients == nullptr || order < 1 || order > MAX_POLY_ORDER) return false;
  const int terms = order + 1;
  if (n < static_cast<size_t>(terms)) return false;
  // The fit is taken in t = (x - mean x) / spread (and y about its mean),
  // so that picture coordinates of hundreds of pixels keep the normal
  // equations well conditioned; the coefficients are moved back to x
  // afterwards.
  double mean_x, mean_y;
  Means(mean_x, mean_y);
  double spread = 0;
  for (size_t i = 0; i < n; i++) spread = std::fmax(spread, std::fabs(x_[i] - mean_x));
  if (!(spread > 0)) return false;
  // Normal equations of v = a0 + a1 t + ... (v = y - mean y).
  constexpr int MOST = MAX_POLY_ORDER + 1;
  double s[2 * MOST] = {};
  double m[MOST][MOST + 1] = {};
  for (size_t i = 0; i < n; i++) {
    const double t = (x_[i] - mean_x) / spread, v = y_[i] - mean_y;
    double power = 1;
    for (int p = 0; p <= 2 * order; p++) {
      s[p] += power;
      if (p < terms) m[p][terms] += power * v;
      power *= t;
    }
  }
  for (int r = 0; r < terms; r++)
    for (int c = 0; c < terms; c++) m[r][c] = s[r + c];
  // Gauss-Jordan with partial pivoting; a pivot that vanishes against the
  // size of its column means the x do not fix the polynomial.
  for (int col = 0; col < terms; col++) {
    int pivot = col;
    for (int r = col + 1; r < terms; r++)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    double scale = 0;
    for (int r = 0; r < terms; r++) scale = std::fmax(scale, std::fabs(m[r][col]));
    if (!(std::fabs(m[pivot][col]) > 1e-12 * scale)) return false;
    for (int c = 0; c <= terms; c++) std::swap(m[col][c], m[pivot][c]);
    for (int r = 0; r < terms; r++) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int c = col; c <= terms; c++) m[r][c] -= f * m[col][c];
    }
  }
  double a[MOST];
  for (int k = 0; k < terms; k++) a[k] = m[k][terms] / m[k][k];
  double residual = 0, total = 0;
  for (size_t i = 0; i < n; i++) {
    const double t = (x_[i] - mean_x) / spread, v = y_[i] - mean_y;
    double fitted = 0;
    for (int k = order; k >= 0; k--) fitted = fitted * t + a[k];
    residual += (v - fitted) * (v - fitted);
    total += v * v;
  }
  // y = mean y + sum a_k ((x - mx) / spread)^k, expanded in powers of x:
  // (x - mx)^k = sum over j of binomial(k, j) x^j (-mx)^(k - j).
  double out[MOST] = {};
  out[0] = mean_y;
  for (int k = 0; k < terms; k++) {
    const double ak = a[k] / std::pow(spread, k);
    double binomial = 1;  // binomial(k, j)
    for (int j = 0; j <= k; j++) {
      out[j] += ak * binomial * std::pow(-mean_x, k - j);
      binomial = binomial * (k - j) / (j + 1);
    }
  }
  for (int k = 0; k < terms; k++) coefficients[k] = out[k];
  FitQual = total > 0 ? 1 - residual / total : 1;
  if (FitQual < 0) FitQual = 0;
  return true;
}
