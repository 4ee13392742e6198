#include "platform/vcl/curve_fit.h"

void TCurveFit::Init() {
  x_.clear();
  y_.clear();
}

void TCurveFit::EnterStatValue(double x, double y) {
  x_.push_back(x);
  y_.push_back(y);
}

bool TCurveFit::CalcLinFit(double& k, double& d, double& FitQual) const {
  const size_t n = x_.size();
  if (n < 2) return false;
  // Sums about the means, so large picture coordinates lose no precision.
  double mean_x = 0, mean_y = 0;
  for (size_t i = 0; i < n; i++) {
    mean_x += x_[i];
    mean_y += y_[i];
  }
  mean_x /= n;
  mean_y /= n;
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
