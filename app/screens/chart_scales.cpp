#include "app/screens/chart_scales.h"

#include <cmath>

#include "platform/vcl/screen_controls.h"

namespace {

// The X scale runs over span units from its low end (the left) on.
void widen_x_range(TRChartScale* scale, double span) {
  scale->RangeHigh = scale->RangeLow + (scale->RangeHigh >= scale->RangeLow ? span : -span);
}

// The Y scale runs over span units down from its high end (the top).
void widen_y_range(TRChartScale* scale, double span) {
  scale->RangeLow = scale->RangeHigh - (scale->RangeHigh >= scale->RangeLow ? span : -span);
}

}  // namespace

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
  // An aligned chart keeps the side its alignment gives it (the object tab's
  // chart at the right takes its parent's height): a shrink of that side
  // would be undone, and the drawing stretched. That axis then shows more
  // units instead, so the drawing keeps the top left corner of its room.
  const TAlign align = chart->Align;
  const bool width_held = align == alTop || align == alBottom || align == alClient;
  const bool height_held = align == alLeft || align == alRight || align == alClient;
  if (px > py) {
    if (width_held) widen_x_range(&chart->Scale1X, rx * px / py);
    else chart->Width = static_cast<int>(std::trunc(w * py / px + chart->LRim + chart->RRim));
  } else {
    if (height_held) widen_y_range(&chart->Scale1Y, ry * py / px);
    else chart->Height = static_cast<int>(std::trunc(h * px / py + chart->TRim + chart->BRim));
  }
}
