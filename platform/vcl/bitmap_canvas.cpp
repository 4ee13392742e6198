/*
 * Lays a QImage over a bitmap's own rows, so that painting writes straight into them, and copies
 * such a view into a label to show it.
 */
#include "platform/vcl/bitmap_canvas.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

// The image is declared first, so it outlives the painter that draws on it.
struct TBitmapCanvas::Painting {
  QImage image;
  QPainter painter;
};

TBitmapCanvas::TBitmapCanvas(TBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->ScanLine(0) == nullptr) return;
  painting_ = new Painting;
  painting_->image = QImage(bitmap->ScanLine(0), bitmap->Width(), bitmap->Height(), bitmap->row_bytes(),
                            QImage::Format_BGR888);
  painting_->painter.begin(&painting_->image);
  canvas_.set_painter(&painting_->painter);
}

TBitmapCanvas::~TBitmapCanvas() {
  if (painting_ == nullptr) return;
  // The canvas drops the painter before it goes, and painting ends before the image is deleted.
  canvas_.set_painter(nullptr);
  painting_->painter.end();
  delete painting_;
}

void show_bitmap_in_image(TImage* image, const TBitmap* bitmap) {
  if (image == nullptr || bitmap == nullptr) return;
  auto* label = static_cast<QLabel*>(image->widget());
  if (bitmap->ScanLine(0) == nullptr) {
    label->clear();
    return;
  }
  const QImage rows(bitmap->ScanLine(0), bitmap->Width(), bitmap->Height(), bitmap->row_bytes(),
                    QImage::Format_BGR888);
  // fromImage makes its own copy of the pixels.
  label->setPixmap(QPixmap::fromImage(rows));
}
