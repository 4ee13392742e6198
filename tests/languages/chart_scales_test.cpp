// Equal pixels per unit on both axes of a real chart offscreen.
#include <gtest/gtest.h>

#include "app/screens/chart_scales.h"
#include "platform/vcl/screen_controls.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// The width and height are those of the whole control, and the rim is taken off on both sides of
// each axis before pixels per unit are worked out.
struct ScaleCase {
  const char* what;
  int width, height, rim;
  double x_low, x_high, y_low, y_high;
  int want_width, want_height;
};

// In the last case px = 401 / 300 and py = 300 / 100 = 3, so the height is 300 * (401 / 300) / 3 =
// 133.67, cut to 133, plus 20 = 153.
const ScaleCase scale_cases[] = {
    // px = 400 / 200 = 2, py = 300 / 100 = 3: the height shrinks to 300 * 2 / 3 + 20.
    {"denser vertically: the height shrinks", 420, 320, 10, 0, 200, 0, 100, 420, 220},
    // px = 400 / 100 = 4, py = 300 / 300 = 1: the width shrinks to 400 / 4 + 20.
    {"denser horizontally: the width shrinks", 420, 320, 10, 0, 100, 0, 300, 120, 320},
    {"ranges given high to low count by their size", 420, 320, 10, 200, 0, 100, 0, 420, 220},
    {"equal scales: the height is set to its own value", 420, 320, 10, 0, 100, 0, 75, 420, 320},
    {"no horizontal range: unchanged", 420, 320, 10, 5, 5, 0, 100, 420, 320},
    {"no vertical range: unchanged", 420, 320, 10, 0, 100, 7, 7, 420, 320},
    {"a fraction is cut toward zero", 421, 320, 10, 0, 300, 0, 100, 421, 153},
};

}  // namespace

TEST(ChartScales, OneAxisShrinksToTheOthersPixelsPerUnit) {
  ensure_application();
  for (const ScaleCase& c : scale_cases) {
    SCOPED_TRACE(c.what);
    TForm form(nullptr);
    TRChart* chart = make_control<TRChart>(&form, &form, "chart");
    chart->SetBounds(30, 40, c.width, c.height);
    chart->LRim = chart->RRim = chart->TRim = chart->BRim = c.rim;
    chart->Scale1X.RangeLow = c.x_low;
    chart->Scale1X.RangeHigh = c.x_high;
    chart->Scale1Y.RangeLow = c.y_low;
    chart->Scale1Y.RangeHigh = c.y_high;
    // Hidden beforehand, so the check after the call shows that chart_equal_scales itself makes
    // the chart visible, even where the size stays the same.
    chart->Visible = false;
    chart_equal_scales(chart);
    EXPECT_TRUE(chart->Visible);
    EXPECT_EQ(chart->Width, c.want_width);
    EXPECT_EQ(chart->Height, c.want_height);
    EXPECT_EQ(chart->Left, 30);
    EXPECT_EQ(chart->Top, 40);
    // The Qt widget is checked besides the control's properties, since both have to carry the new
    // size.
    EXPECT_EQ(chart->widget()->geometry(), QRect(30, 40, c.want_width, c.want_height));
    EXPECT_EQ(chart->Scale1X.RangeLow, c.x_low);
    EXPECT_EQ(chart->Scale1Y.RangeHigh, c.y_high);
  }
  // A null chart has to be accepted; returning at all is the whole check.
  chart_equal_scales(nullptr);
}
