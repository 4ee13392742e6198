// Drawing into a bitmap with the window library's canvas, and showing a
// bitmap in an image control.
#pragma once

#include "platform/vcl/chart_controls.h"
#include "platform/vcl/vcl.h"

// The canvas over a bitmap's rows while it lives: lines, rectangles and
// texts go straight into the bitmap. The bitmap keeps its size meanwhile;
// an empty bitmap gives no canvas.
class TBitmapCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* bitmap);
  ~TBitmapCanvas();
  TBitmapCanvas(const TBitmapCanvas&) = delete;
  TBitmapCanvas& operator=(const TBitmapCanvas&) = delete;
  TCanvas* canvas() { return painting_ ? &canvas_ : nullptr; }

 private:
  struct Painting;
  Painting* painting_ = nullptr;
  TCanvas canvas_;
};

// The image control shows the bitmap's pixels from its top-left corner (a
// copy: later drawing into the bitmap is not shown until the next call).
void show_bitmap_in_image(TImage* image, const TBitmap* bitmap);
