/*
 * Draws a matrix of heights as a wire mesh on a Qt widget and lets the mouse turn it. The widget
 * passes its paint event to the plot, which reads the ranges, the two view angles and the matrix,
 * while a drag changes the angles and asks for a repaint. Setting the size or the heights repaints
 * nothing: size the matrix first, fill it, then call ShowSurface, which takes the ranges from the
 * data and schedules the paint.
 */
#include "platform/vcl/plot3d.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/vcl/vcl_qt.h"

namespace {

class SurfaceWidget : public QWidget {
 public:
  TPlot3D* plot = nullptr;
  QPoint last;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (plot) guarded([&] { plot->paint(&p); });
  }
  // A drag is measured from here; without it the first move would turn the view by the distance
  // from where the last drag ended.
  void mousePressEvent(QMouseEvent* e) override { last = e->position().toPoint(); }
  // Dragging turns the view while mouse rotation is on.
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!plot || !plot->MouseRotation || !(e->buttons() & Qt::LeftButton)) return;
    const QPoint at = e->position().toPoint();
    // Half a degree per pixel, so 40 pixels to the right turn the view by 20 degrees. The tilt
    // stops at straight up or down.
    plot->ViewAngleX = plot->ViewAngleX + (at.x() - last.x()) * 0.5;
    plot->ViewAngleZ = std::clamp(plot->ViewAngleZ + (at.y() - last.y()) * 0.5, -90.0, 90.0);
    last = at;
    update();
  }
};

}  // namespace

TPlot3D::TPlot3D(TComponent* AOwner) : TWinControl(AOwner, new SurfaceWidget) {
  static_cast<SurfaceWidget*>(w_)->plot = this;
  SetBounds(0, 0, 400, 300);
  ViewAngleX.store(60);
  ViewAngleZ.store(15);
  MouseRotation.store(true);
}

bool TPlot3D::SetGridSize(int columns, int rows) {
  // The sizes are zero until the storage is there, so a failed allocation leaves them agreeing
  // with the empty vector.
  columns_ = rows_ = 0;
  heights_.clear();
  if (columns <= 0 || rows <= 0) return true;
  try {
    heights_.assign(static_cast<size_t>(columns) * rows, 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  columns_ = columns;
  rows_ = rows;
  return true;
}

void TPlot3D::SetHeight(int column, int row, double z) {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
  // Stored row by row: with 5 columns, column 2 of row 3 is element 17.
  heights_[static_cast<size_t>(row) * columns_ + column] = z;
}

double TPlot3D::Height(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return 0;
  return heights_[static_cast<size_t>(row) * columns_ + column];
}

void TPlot3D::ShowSurface() {
  if (columns_ > 0 && rows_ > 0) {
    RangeLowX = 0;
    RangeHighX = columns_ - 1;
    RangeLowY = 0;
    RangeHighY = rows_ - 1;
    auto [low, high] = std::minmax_element(heights_.begin(), heights_.end());
    RangeLowZ = *low;
    // A flat matrix still needs a range with some height: all cells at 7 give 7 to 8.
    RangeHighZ = *high > *low ? *high : *low + 1;
  }
  w_->update();
}

// A parallel projection: the ground plane turned by the first view angle
// and tilted by the second, the heights scaled to a third of the window.
void TPlot3D::paint(QPainter* p) {
  p->fillRect(w_->rect(), Qt::white);
  const double turn = ViewAngleX * M_PI / 180, tilt = ViewAngleZ * M_PI / 180;
  const double size = std::min(w_->width(), w_->height()) * 0.35;
  const QPointF centre(w_->width() / 2.0, w_->height() * 0.55);
  auto project = [&](double x, double y, double z) {
    // Each axis is mapped to -1 to 1. The tiny floor prevents a division by zero for a single
    // column, where both range ends are 0.
    const double u = (x - RangeLowX) / std::max(1e-9, RangeHighX - RangeLowX) * 2 - 1;
    const double v = (y - RangeLowY) / std::max(1e-9, RangeHighY - RangeLowY) * 2 - 1;
    const double h = (z - RangeLowZ) / std::max(1e-9, RangeHighZ - RangeLowZ) * 2 - 1;
    const double rx = u * std::cos(turn) - v * std::sin(turn);
    const double ry = u * std::sin(turn) + v * std::cos(turn);
    return QPointF(centre.x() + rx * size,
                   centre.y() + ry * size * std::sin(tilt) - h * size * std::cos(tilt) * 0.6);
  };
  p->setPen(Qt::gray);
  const double corners[4][2] = {{RangeLowX, RangeLowY}, {RangeHighX, RangeLowY},
                                {RangeHighX, RangeHighY}, {RangeLowX, RangeHighY}};
  for (int i = 0; i < 4; i++)
    p->drawLine(project(corners[i][0], corners[i][1], RangeLowZ),
                project(corners[(i + 1) % 4][0], corners[(i + 1) % 4][1], RangeLowZ));
  if (columns_ == 0 || rows_ == 0) return;
  // At most about 60 mesh lines each way, however large the matrix.
  const int step_c = std::max(1, columns_ / 60), step_r = std::max(1, rows_ / 60);
  p->setPen(QColor(0, 0, 160));
  // The bound on c + step_c keeps both ends of a segment inside the matrix; Height gives 0 outside
  // it, which would draw a false slope.
  for (int r = 0; r < rows_; r += step_r)
    for (int c = 0; c + step_c < columns_; c += step_c)
      p->drawLine(project(c, r, Height(c, r)), project(c + step_c, r, Height(c + step_c, r)));
  for (int c = 0; c < columns_; c += step_c)
    for (int r = 0; r + step_r < rows_; r += step_r)
      p->drawLine(project(c, r, Height(c, r)), project(c, r + step_r, Height(c, r + step_r)));
}
