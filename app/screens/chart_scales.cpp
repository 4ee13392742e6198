#include "app/screens/chart_scales.h"

#include <cmath>

#include "platform/vcl/screen_controls.h"

void chart_equal_scales(TRChart* chart) {
  if (!chart) return;
  const double rx = std::fabs(chart->Scale1X.RangeHigh - chart->Scale1X.RangeLow);
  const double ry = std::fabs(chart->Scale1Y.RangeHigh - chart->Scale1Y.RangeLow);
  chart->Visible = true;
  if (rx == 0 || ry == 0) return;
  // The plot area inside the rims, in pixels.
  const double w = chart->Width - chart->LRim - chart->RRim;
  const double h = chart->Height - chart->TRim - chart->BRim;
  const double px = std::fabs(w) / rx, py = std::fabs(h) / ry;
  if (px > py)
    chart->Width = static_cast<int>(std::trunc(w * py / px + chart->LRim + chart->RRim));
  else
    chart->Height = static_cast<int>(std::trunc(h * px / py + chart->TRim + chart->BRim));
}
