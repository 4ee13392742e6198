// Pen lines on a bitmap's canvas: level and upright lines are filled as the
// rectangle the pen sweeps; other lines are left to Qt's stroker.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/vcl/bitmap_canvas.h"
#include "tests/vcl/offscreen_app.h"

namespace {

constexpr int W = 40, H = 30;

bool lit(const TBitmap& bitmap, int x, int y) { return bitmap.ScanLine(y)[3 * x + 2] != 0; }

void draw(TBitmap& bitmap, int x1, int y1, int x2, int y2, int width) {
  bitmap.SetSize(W, H);
  TBitmapCanvas canvas(&bitmap);
  canvas.canvas()->Pen.Color = clRed;
  canvas.canvas()->Pen.Width = width;
  canvas.canvas()->MoveTo(x1, y1);
  canvas.canvas()->LineTo(x2, y2);
}

struct straight_case {
  int x1, y1, x2, y2, width;
  int left, top, right, bottom;  // the lit pixels, edges included
};

TEST(CanvasLines, LevelAndUprightLinesLightThePenSweptFromEndToEnd) {
  ensure_application();
  const straight_case cases[] = {
      {10, 5, 20, 5, 3, 9, 4, 21, 6},     // level, pen 3: one pixel before, one after
      {20, 5, 10, 5, 3, 9, 4, 21, 6},     // drawn backwards: the same pixels
      {7, 3, 7, 25, 3, 6, 2, 8, 26},      // upright
      {7, 25, 7, 3, 4, 5, 1, 8, 26},      // pen 4: two before, one after
      {12, 12, 12, 12, 3, 11, 11, 13, 13},  // no length: the pen's square
      {5, 10, 30, 10, 1, 5, 10, 30, 10},  // pen 1: the pixels from end to end
      {5, 10, 30, 10, 2, 4, 9, 30, 10},   // pen 2: one before
      {-5, 0, 50, 0, 3, 0, 0, W - 1, 1},  // across the whole bitmap and its top edge
  };
  for (const straight_case& c : cases) {
    TBitmap bitmap;
    draw(bitmap, c.x1, c.y1, c.x2, c.y2, c.width);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        ASSERT_EQ(lit(bitmap, x, y), inside) << "line " << c.x1 << "," << c.y1 << " to " << c.x2 << ","
                                             << c.y2 << " pen " << c.width << " at " << x << "," << y;
      }
  }
}

// Short lines, where Qt's stroker is exact, light the same pixels as the
// stroker does; slanted lines and wide pens are the stroker's own.
TEST(CanvasLines, LinesLightWhatQtsStrokerLights) {
  ensure_application();
  const int lines[][5] = {{10, 5, 20, 5, 3}, {7, 3, 7, 25, 3}, {15, 15, 15, 9, 2}, {4, 4, 8, 4, 4},
                          {3, 3, 30, 20, 3}, {30, 2, 5, 27, 1}, {5, 10, 30, 10, 6}};
  for (const auto& l : lines) {
    TBitmap bitmap;
    draw(bitmap, l[0], l[1], l[2], l[3], l[4]);
    QImage reference(W, H, QImage::Format_BGR888);
    reference.fill(Qt::black);
    {
      QPainter painter(&reference);
      painter.setPen(QPen(QColor(255, 0, 0), l[4]));
      painter.drawLine(l[0], l[1], l[2], l[3]);
    }
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        ASSERT_EQ(lit(bitmap, x, y), reference.pixelColor(x, y).red() != 0)
            << "line " << l[0] << "," << l[1] << " to " << l[2] << "," << l[3] << " pen " << l[4] << " at "
            << x << "," << y;
  }
}

}  // namespace
