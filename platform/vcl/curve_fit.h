// The curve-fit component of the measurement windows: collects (x, y)
// values and gives the least-squares straight line through them.
#pragma once

#include <vector>

#include "platform/vcl/vcl.h"

class TCurveFit : public TComponent {
 public:
  explicit TCurveFit(TComponent* AOwner) : TComponent(AOwner) {}
  // Forgets the values entered so far.
  void Init();
  void EnterStatValue(double x, double y);
  int NumData() const { return static_cast<int>(x_.size()); }
  // The line y = k x + d and its fit quality, the coefficient of
  // determination (1 for points on the line, also for points on a
  // horizontal line). False, with the outputs untouched, below two values
  // or when all x are equal.
  bool CalcLinFit(double& k, double& d, double& FitQual) const;
  // The parabola y = k0 + k1 x + k2 x^2 and its fit quality, the
  // coefficient of determination as for the line. False, with the outputs
  // untouched, below three values or when the x take fewer than three
  // distinct values.
  bool CalcParabolFit(double& k0, double& k1, double& k2, double& FitQual) const;
  // The least-squares polynomial y = c[0] + c[1] x + ... + c[order] x^order
  // (order 1..MAX_POLY_ORDER) into coefficients[0..order], and its fit
  // quality as for the line. False, with the outputs untouched, for an
  // order outside that range, fewer values than coefficients or x taking
  // fewer distinct values than there are coefficients.
  static constexpr int MAX_POLY_ORDER = 8;
  bool CalcPolyFit(int order, double* coefficients, double& FitQual) const;

 private:
  // The means of the x and of the y entered; at least one value.
  void Means(double& mean_x, double& mean_y) const;
  std::vector<double> x_, y_;
};
