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

 private:
  std::vector<double> x_, y_;
};
