// The run-time controls of the screens on Qt widgets; those Qt has no
// widget for paint themselves from their properties.
#include "platform/vcl/screen_controls.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/vcl/vcl_qt.h"

namespace {

// A widget that hands its paint and mouse events to the control behind it.
class PaintedWidget : public QWidget {
 public:
  // Empty until the owning control sets them in its constructor; an event without a callback is
  // ignored.
  std::function<void(QPainter*)> painter;
  std::function<void(QMouseEvent*)> moved, pressed;
  // With tracking on, Qt also sends moves while no button is held, which the chart needs to report
  // the position under the pointer.
  PaintedWidget() { setMouseTracking(true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (painter) guarded([&] { painter(&p); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (moved) guarded([&] { moved(e); });
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (pressed) guarded([&] { pressed(e); });
  }
};

// A button painted as two vertical gradients, the upper half from one colour pair and the lower
// half from the mirror pair. Being pressed takes precedence over being under the pointer. The
// colours are read through a pointer at each paint, so the appearance has to live as long as the
// widget can paint.
class GlowWidget : public QAbstractButton {
 public:
  // Makes Qt repaint the button when the pointer enters or leaves; otherwise the hot colours would
  // appear or go only at some later paint.
  GlowWidget() { setAttribute(Qt::WA_Hover); }
  const TGlowButtonAppearance* appearance = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!appearance) return;
    const TGlowButtonAppearance& a = *appearance;
    bool down = isDown(), hot = underMouse() && !down;
    TColor top = down ? a.ColorDown : hot ? a.ColorHot : a.Color;
    TColor top_to = down ? a.ColorDownTo : hot ? a.ColorHotTo : a.ColorTo;
    TColor low = down ? a.ColorMirrorDown : hot ? a.ColorMirrorHot : a.ColorMirror;
    TColor low_to = down ? a.ColorMirrorDownTo : hot ? a.ColorMirrorHotTo : a.ColorMirrorTo;
    QPainter p(this);
    QRect r = rect();
    int half = r.height() / 2;
    QLinearGradient g1(0, 0, 0, half), g2(0, half, 0, r.height());
    g1.setColorAt(0, qcolor(top));
    g1.setColorAt(1, qcolor(top_to));
    g2.setColorAt(0, qcolor(low));
    g2.setColorAt(1, qcolor(low_to));
    p.fillRect(QRect(0, 0, r.width(), half), g1);
    // The lower part takes what is left, so an odd height leaves no bare row: a height of 41
    // splits into 20 and 21.
    p.fillRect(QRect(0, half, r.width(), r.height() - half), g2);
    p.setPen(qcolor(a.BorderColor));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // it is made smaller to stay inside the widget.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::ButtonText));
    // A caption too long for the button at its font is drawn smaller, whole.
    const QRect room = r.adjusted(2, 2, -2, -2);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QFont f = font();
    // Qt reports -1 for a font whose size was set in pixels; such a caption is drawn at its own
    // size, unfitted.
    if (f.pointSize() > 0)
      f.setPointSize(fitted_.points(text(), f, room.size(), [&] {
        return fitting_point_size(f, room, flags, text(), f.pointSize());
      }));
    p.setFont(f);
    p.drawText(room, flags, text());
  }
  QSize sizeHint() const override { return {75, 25}; }

 private:
  Kept_Fit fitted_;  // the size the caption was last fitted at
};

}  // namespace

// ---------------------------------------------------------------- glow button

TAdvGlowButton::TAdvGlowButton(TComponent* AOwner) : TWinControl(AOwner, new GlowWidget) {
  static_cast<GlowWidget*>(w_)->appearance = &Appearance;
  SetBounds(0, 0, 100, 41);
  Cursor.bind([this](const TCursor& c) { apply_cursor(c); });
  QObject::connect(static_cast<GlowWidget*>(w_), &QAbstractButton::clicked, [this] {
    if (OnClick) guarded([&] { OnClick(this); });
  });
}

// Only crNo has a shape of its own here. With any other value the widget drops its cursor and
// shows the one of its parent.
void TAdvGlowButton::apply_cursor(TCursor c) {
  if (c == crNo)
    w_->setCursor(Qt::ForbiddenCursor);
  else
    w_->unsetCursor();
}

void TAdvGlowButton::apply_caption(const String& c) {
  static_cast<QAbstractButton*>(w_)->setText(qs(c));
  w_->update();
}

// ---------------------------------------------------------------- texts and pictures

THTMLStaticText::THTMLStaticText(TComponent* AOwner) : TControl(AOwner, new QLabel) {
  SetBounds(0, 0, 120, 40);
  auto* l = static_cast<QLabel*>(w_);
  l->setTextFormat(Qt::RichText);
  l->setWordWrap(true);
}

void THTMLStaticText::apply_caption(const String& c) { static_cast<QLabel*>(w_)->setText(qs(c)); }

TAdvPicture::TAdvPicture(TComponent* AOwner) : TControl(AOwner, new PaintedWidget) {
  SetBounds(0, 0, 105, 105);
  Picture.changed = [this] { w_->update(); };
  static_cast<PaintedWidget*>(w_)->painter = [this](QPainter* p) {
    // An empty picture paints nothing, which leaves the widget's background as it is.
    if (Picture.Width() <= 0) return;
    // The image uses the picture's bytes in place, so they must stay valid until it is drawn. The
    // row length is given because Qt otherwise expects rows padded to four bytes: 5 pixels take 15
    // bytes here, not 16.
    QImage img(Picture.rgb().data(), Picture.Width(), Picture.Height(), Picture.Width() * 3,
               QImage::Format_RGB888);
    QSize size = img.size();
    QSize room = w_->size();
    // Stretching fills the room and gives up the proportions. Shrinking keeps them and acts only
    // on a picture larger than the room: 200 x 100 in a room of 105 x 105 becomes 105 x 52. In
    // other modes the picture keeps its size.
    if (StretchMode == smStretch ||
        (StretchMode == smShrink && (size.width() > room.width() || size.height() > room.height())))
      size.scale(room, StretchMode == smStretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
    QPoint at = PicturePosition == bpCenter
                    ? QPoint((room.width() - size.width()) / 2, (room.height() - size.height()) / 2)
                    : QPoint(0, 0);
    p->drawImage(QRect(at, size), img);
  };
}

// ---------------------------------------------------------------- date picker

namespace {
// Day 0 of the date numbers, which count days from here: 1 January 2000 is 36526.
const QDate day_zero(1899, 12, 30);
}

TPlannerDatePicker::TPlannerDatePicker(TComponent* AOwner) : TWinControl(AOwner, new QDateEdit) {
  SetBounds(0, 0, 120, 21);
  auto* d = static_cast<QDateEdit*>(w_);
  d->setCalendarPopup(true);
  d->setDate(QDate::currentDate());
}

double TPlannerDatePicker::Date() const {
  // Whole days only; a time of day given to SetDate does not come back.
  return static_cast<double>(day_zero.daysTo(static_cast<QDateEdit*>(w_)->date()));
}

void TPlannerDatePicker::SetDate(double date) {
  // The fraction, a time of day, is dropped by rounding down: 36526.75 selects day 36526.
  static_cast<QDateEdit*>(w_)->setDate(day_zero.addDays(static_cast<qint64>(std::floor(date))));
}

// ---------------------------------------------------------------- chart

namespace {

// The two strokes of the head start at the tip and run back along the line, 0.45 radians to either
// side of it. For an arrow pointing right with a head of 10 they end 9 pixels left of the tip, one
// 4 pixels above it and one 4 below.
void paint_arrow(QPainter* p, int x1, int y1, int x2, int y2, int head) {
  p->drawLine(x1, y1, x2, y2);
  const double angle = std::atan2(static_cast<double>(y2 - y1), static_cast<double>(x2 - x1));
  for (double side : {-0.45, 0.45}) {
    const double a = angle + M_PI + side;
    p->drawLine(x2, y2, x2 + static_cast<int>(std::lround(head * std::cos(a))),
                y2 + static_cast<int>(std::lround(head * std::sin(a))));
  }
}

// Draws the front, then the top and the right side as parallelograms shifted by the depth, all
// with the pen and brush the caller has set. Pixel rows grow downwards, so dy is negative for a
// shift upwards: a depth of 10 at 45 degrees shifts by 7 to the right and 7 up.
void paint_bar3d(QPainter* p, const QRect& front, int depth, int angle) {
  const double a = angle * M_PI / 180;
  const int dx = static_cast<int>(std::lround(depth * std::cos(a)));
  const int dy = -static_cast<int>(std::lround(depth * std::sin(a)));
  const QPoint top[4] = {front.topLeft(), front.topRight(), front.topRight() + QPoint(dx, dy),
                         front.topLeft() + QPoint(dx, dy)};
  const QPoint side[4] = {front.topRight(), front.bottomRight(),
                          front.bottomRight() + QPoint(dx, dy), front.topRight() + QPoint(dx, dy)};
  p->drawRect(front);
  p->drawPolygon(top, 4);
  p->drawPolygon(side, 4);
}

// Background pictures by path, loaded once: a chart repaints often and the
// pictures of the cell plans do not change while the program runs. A picture
// is read and decoded on a thread of its own from the moment a chart is given
// it, so that the window thread finds it ready at the chart's first paint.
struct Background {
  // Valid from the start of a reading until its result is taken; after that, or when no thread
  // could be started, the picture is in image.
  std::future<QImage> reading;
  pid_t reader = 0;  // the process whose thread reads it
  QImage image;
};

struct Backgrounds {
  std::map<QString, Background> pictures;
  // A reading still under way ends before the libraries it uses go; a copy
  // of the process made by fork has no reading threads to wait for.
  ~Backgrounds() {
    for (auto& entry : pictures)
      if (entry.second.reading.valid() && entry.second.reader == getpid()) entry.second.reading.wait();
  }
};

std::map<QString, Background>& backgrounds() {
  // Made at the first use and destroyed at exit, when the wait above takes place. A std::map
  // leaves its entries where they are when others are added, so a reference to a picture stays
  // good.
  static Backgrounds all;
  return all.pictures;
}

void start_background(const QString& path) {
  auto [it, added] = backgrounds().try_emplace(path);
  // One entry for each path: a second chart with the same picture starts no second reading, and a
  // file that could not be read is not tried again.
  if (!added) return;
  std::promise<QImage> read;
  std::future<QImage> reading = read.get_future();
  try {
    // The promise moves into the thread, which needs nothing else from this function and can be
    // detached; the result comes back through the future.
    std::thread([path, read = std::move(read)]() mutable { read.set_value(QImage(path)); }).detach();
  } catch (const std::system_error&) {
    it->second.image = QImage(path);  // no thread to be had
    return;
  }
  // Stored only once the thread runs. After a failed start the entry keeps an invalid future,
  // which tells chart_background to use the image directly.
  it->second.reading = std::move(reading);
  it->second.reader = getpid();
}

const QImage& chart_background(const QString& path) {
  // Does nothing for a path already known; for a new one it makes the entry, so that the lookup
  // below cannot fail.
  start_background(path);
  Background& b = backgrounds().at(path);
  if (b.reading.valid()) {
    if (b.reader == getpid()) {
      // Waits if the thread is still reading. Taking the result makes the future invalid, so later
      // paints go straight to the image.
      b.image = b.reading.get();
    } else {
      b.reading = {};  // a copy made by fork: the reading stayed with the process it was started in
      b.image = QImage(path);
    }
  }
  return b.image;
}

}  // namespace

// The chart's background picture stretched to its plot area, kept between
// paints: stretching it is most of a chart's paint. It is made again when the
// picture or the plot area's size changed. The stretched copy is painted as
// the picture itself would be, by the same painter at the same scale, so
// that drawing it unscaled leaves the same pixels.
struct TRChart::ScaledBackground {
  qint64 picture = 0;  // the picture's cacheKey
  QSize size;
  qreal ratio = 0;
  QImage image;

  const QImage& of(const QImage& from, const QSize& to, const QPainter* onto) {
    const qreal r = onto->device()->devicePixelRatioF();
    // The device's pixel ratio counts as well as the size: a plot area of 240 x 150 at ratio 2
    // needs a copy of 480 x 300 pixels. Moving the window to a screen with another ratio therefore
    // makes a new copy.
    if (image.isNull() || picture != from.cacheKey() || size != to || ratio != r) {
      // A picture without transparency covers the whole copy, which is then
      // drawn as a plain copy of its pixels.
      const bool opaque = !from.hasAlphaChannel();
      image = QImage((QSizeF(to) * r).toSize(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
      // With the ratio set, the painter below works in the plot area's own coordinates, and the
      // finished copy is drawn at the plot area's size.
      image.setDevicePixelRatio(r);
      // A new QImage has undefined pixels, which would show through the transparent parts of the
      // picture.
      if (!opaque) image.fill(Qt::transparent);
      QPainter p(&image);
      p.setRenderHints(onto->renderHints());
      p.drawImage(QRect(QPoint(0, 0), to), from);
      p.end();
      picture = from.cacheKey();
      size = to;
      ratio = r;
    }
    return image;
  }
};

TRChart::TRChart(TComponent* AOwner)
    : TWinControl(AOwner, new PaintedWidget), scaled_background_(std::make_shared<ScaledBackground>()) {
  SetBounds(0, 0, 300, 200);
  auto* w = static_cast<PaintedWidget*>(w_);
  auto repaint = [w](const auto&) { w->update(); };
  LRim.store(40);
  RRim.store(20);
  TRim.store(20);
  BRim.store(30);
  WindCol.store(clWhite);
  ChartCol.store(clBlack);
  DataCol.store(clBlack);
  FillCol.store(clWhite);
  for (auto* p : {&LRim, &RRim, &TRim, &BRim}) p->bind(repaint);
  for (auto* p : {&WindCol, &ChartCol, &DataCol, &FillCol}) p->bind(repaint);
  w->painter = [this](QPainter* p) { paint(p); };
  w->moved = [this](QMouseEvent* e) {
    QPoint at = e->position().toPoint();
    // The plot area includes its left and top edges and excludes the other two: with a width of
    // 300 and rims of 40 and 20, x runs from 40 to 279.
    bool in = at.x() >= LRim && at.x() < Width - RRim && at.y() >= TRim && at.y() < Height - BRim;
    double x, y;
    to_axis(at.x(), at.y(), &x, &y);
    // Moves over the rims are reported too, with in false and axis values that lie beyond the
    // ranges.
    if (OnMouseMoveInChart) OnMouseMoveInChart(this, in, static_cast<int>(e->modifiers()), x, y);
    if (MouseAction == maDragCrossH && in && (e->buttons() & Qt::LeftButton)) {
      // Only the first cross hair can be dragged. Its position is set before the event, so the
      // handler finds the new one.
      CrossHair[0].PosX = x;
      CrossHair[0].PosY = y;
      w_->update();
      if (OnCrossHairMove) OnCrossHairMove(this, &CrossHair[0]);
    }
  };
  // Clicks reach OnClick through the layer's event filter.
}

// Turns axis values into widget pixels, with y reversed because pixel rows grow downwards. With a
// width of 300, rims of 40 and 20 and an X range of 0 to 10, the value 5 falls on pixel 40 + 120 =
// 160. A range of no width counts as 1 and a plot area of no size as one pixel, so nothing is
// divided by zero. Values outside the range give pixels outside the plot area.
void TRChart::to_pixels(double x, double y, int* px, int* py) const {
  double w = std::max(1, Width - LRim - RRim), h = std::max(1, Height - TRim - BRim);
  double dx = Scale1X.RangeHigh - Scale1X.RangeLow, dy = Scale1Y.RangeHigh - Scale1Y.RangeLow;
  if (dx == 0) dx = 1;
  if (dy == 0) dy = 1;
  *px = LRim + static_cast<int>(std::lround((x - Scale1X.RangeLow) / dx * w));
  *py = TRim + static_cast<int>(std::lround((Scale1Y.RangeHigh - y) / dy * h));
}

// The reverse of to_pixels, apart from its rounding to whole pixels: in the same example pixel 160
// gives 5 again. A range of no width gives its single value for every pixel.
void TRChart::to_axis(int px, int py, double* x, double* y) const {
  double w = std::max(1, Width - LRim - RRim), h = std::max(1, Height - TRim - BRim);
  *x = Scale1X.RangeLow + (px - LRim) / w * (Scale1X.RangeHigh - Scale1X.RangeLow);
  *y = Scale1Y.RangeHigh - (py - TRim) / h * (Scale1Y.RangeHigh - Scale1Y.RangeLow);
}

void TRChart::ClearGraf() {
  // Removes the drawn items only; the background picture, the text labels and the cross hairs
  // stay.
  items_.clear();
  if (AutoRedraw) w_->update();
}

// Adding items asks for no repaint, so a program calls this once after a series of them.
void TRChart::ShowGraf() { w_->update(); }

void TRChart::Line(double x1, double y1, double x2, double y2) {
  // The first number is the kind that paint switches on: 0 line, 1 rectangle, 2 ellipse, 3 text, 4
  // arrow, 5 bar. The colours are copied into the item, so a later change of DataCol or FillCol
  // leaves it as it was.
  add_item({0, x1, y1, x2, y2, DataCol, FillCol, {}});
}

void TRChart::Rectangle(double x1, double y1, double x2, double y2) {
  add_item({1, x1, y1, x2, y2, DataCol, FillCol, {}});
}

void TRChart::Ellipse(double x1, double y1, double x2, double y2) {
  add_item({2, x1, y1, x2, y2, DataCol, FillCol, {}});
}

void TRChart::Text(double x, double y, const String& text) {
  // A text has one point, given for both ends because paint converts both for every kind.
  add_item({3, x, y, x, y, DataCol, FillCol, text.wide()});
}

// Stamps the current fill mode, line width and text size on the item, so these too hold for items
// added after a change. What a caller put in those three fields is overwritten; head, depth and
// angle are left alone. Later items are painted over earlier ones.
void TRChart::add_item(Item item) {
  item.filled = !TransparentItems;
  item.width = LineWidth;
  item.text_size = TextSize;
  items_.push_back(std::move(item));
}

void TRChart::Arrow(double x1, double y1, double x2, double y2, int head) {
  Item item{4, x1, y1, x2, y2, DataCol, FillCol, {}};
  item.head = head;
  add_item(item);
}

void TRChart::Bar3D(double x1, double y1, double x2, double y2, int depth, int angle) {
  Item item{5, x1, y1, x2, y2, DataCol, FillCol, {}};
  item.depth = depth;
  item.angle = angle;
  add_item(item);
}

void TRChart::CrossHairSetup(int n, TColor color, int mode, int style, int width) {
  // Cross hairs are numbered from 1 here but from 0 in the array; other numbers are ignored.
  if (n < 1 || n > 2) return;
  TCrossHair& hair = CrossHair[n - 1];
  hair.color = color;
  hair.mode = mode;
  hair.style = style;
  hair.width = width;
  w_->update();
}

TRChart::TDrawn TRChart::ItemAt(int i) const {
  // An index outside the list gives a kind of -1, which no item has.
  if (i < 0 || i >= ItemCount()) return {-1, 0, 0, 0, 0, 0, 0, false, 0, 0, {}};
  const Item& it = items_[static_cast<size_t>(i)];
  return {it.kind, it.x1, it.y1, it.x2, it.y2, it.data, it.fill, it.filled, it.width,
          it.text_size, it.text};
}

// Paints from back to front: window, plot area, background picture, the program's own drawing, the
// items, the cross hair, then scales and labels. Items and cross hair are clipped to the plot
// area; the clip is lifted before the scales, which lie in the rims.
void TRChart::paint(QPainter* p) {
  p->fillRect(w_->rect(), qcolor(WindCol));
  QRect chart(LRim, TRim, std::max(0, Width - LRim - RRim), std::max(0, Height - TRim - BRim));
  p->fillRect(chart, qcolor(ChartCol));
  if (!background_path_.IsEmpty() && !chart.isEmpty()) {
    // Waits here if the picture is still being read. A file that could not be read gives a null
    // image, and the plain plot area remains.
    const QImage& picture = chart_background(qs(background_path_));
    if (!picture.isNull()) p->drawImage(chart.topLeft(), scaled_background_->of(picture, chart.size(), p));
  }
  // The canvas has a painter only while the handler runs, because this painter ends with the paint
  // event. What the handler draws lies under the items and is not clipped.
  Canvas.set_painter(p);
  if (OnBeforeRenderData) OnBeforeRenderData(this, &Canvas);
  Canvas.set_painter(nullptr);
  p->setClipRect(chart);
  for (const Item& it : items_) {
    int x1, y1, x2, y2;
    to_pixels(it.x1, it.y1, &x1, &y1);
    to_pixels(it.x2, it.y2, &x2, &y2);
    p->setPen(QPen(qcolor(it.data), it.width > 0 ? it.width : 1));
    // Lines, texts and arrows have no inside to fill; the other kinds are filled unless
    // TransparentItems was on when they were added.
    const bool open = it.kind == 0 || it.kind == 3 || it.kind == 4 || !it.filled;
    p->setBrush(open ? QBrush(Qt::NoBrush) : QBrush(qcolor(it.fill)));
    // Corners given from low to high values arrive with the first one below the second, as y is
    // reversed; the rectangle has to be turned the right way round.
    QRect r = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized();
    switch (it.kind) {
      case 0: p->drawLine(x1, y1, x2, y2); break;
      case 1: p->drawRect(r); break;
      case 2: p->drawEllipse(r); break;
      case 4: paint_arrow(p, x1, y1, x2, y2, it.head); break;
      case 5: paint_bar3d(p, r, it.depth, it.angle); break;
      // Texts. The point is the left end of the baseline, so the text stands above it. A size of 0
      // leaves the painter's font size alone.
      default: {
        QFont font = p->font();
        if (it.text_size > 0) font.setPointSize(it.text_size);
        p->setFont(font);
        p->drawText(QPoint(x1, y1), QString::fromStdWString(it.text));
        break;
      }
    }
  }
  const TCrossHair& hair = CrossHair[0];
  // The cross hair shows only in the mode that lets it be dragged, and not when its own mode is 0.
  if (MouseAction == maDragCrossH && hair.mode != 0) {
    int hx, hy;
    to_pixels(hair.PosX, hair.PosY, &hx, &hy);
    p->setPen(QPen(qcolor(hair.color), hair.width > 0 ? hair.width : 1));
    p->drawLine(chart.left(), hy, chart.right(), hy);
    p->drawLine(hx, chart.top(), hx, chart.bottom());
  }
  p->setClipping(false);
  paint_scales(p);
  paint_text_labels(p);
}

namespace {

// Five parts make at most six labels.
constexpr int MOST_SCALE_STEPS = 5;

// The step between a scale's labels: 1, 2 or 5 times a power of ten that
// divides the span into at most MOST_SCALE_STEPS parts, never finer than the
// labels' decimals show (a count of 0 to 37 is labelled 0, 10, 20, 30, not
// 0, 9, 19, 28, 37).
double number_step(double span, int decimals) {
  const double finest = std::pow(10.0, -std::clamp(decimals, 0, 9));
  // Written so that a reversed range and a NaN are caught along with a width of zero; the
  // logarithm below needs a positive number.
  if (!(span > 0)) return finest;
  // For a span of 0.8 the raw step is 0.16 and the power 0.1; 1 x 0.1 is too small, 2 x 0.1 is
  // enough, so the step is 0.2.
  const double raw = span / MOST_SCALE_STEPS;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  // Holds when the raw step is more than 5 times the power: a span of 37 gives 7.4, and the step
  // becomes 10.
  double step = 10 * power;
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw * (1 - 1e-9)) {
      // The tolerance in the test keeps a raw step that is round but for a rounding error from
      // being pushed to the next size.
      step = m * power;
      break;
    }
  // A span of 2 without decimals would give a step of 0.5, whose labels would repeat once rounded;
  // it is raised to 1.
  return std::max(step, finest);
}

// The step between date-time labels, in days: whole minutes, hours or days
// of the clock, at most MOST_SCALE_STEPS parts of the span.
double date_step(double span) {
  // The first step that fits is taken, so the list has to stay in rising order. A span of one day
  // makes 8 parts of 3 hours, which is too many, and 4 of 6 hours, so the step is 6 hours.
  constexpr double minute = 1.0 / 1440, hour = 1.0 / 24;
  for (double step : {minute, 2 * minute, 5 * minute, 10 * minute, 15 * minute, 30 * minute, hour,
                      2 * hour, 3 * hour, 6 * hour, 12 * hour, 1.0, 2.0, 7.0, 14.0})
    if (span / step <= MOST_SCALE_STEPS * (1 + 1e-9)) return step;
  // Spans over 70 days get whole weeks: 100 days need at least 20 days a part, which is rounded up
  // to 21.
  return std::ceil(span / MOST_SCALE_STEPS / 7) * 7;
}

// The labelled values of a scale: the multiples of step from low to high.
std::vector<double> scale_values(double low, double high, double step) {
  std::vector<double> values;
  // A step that is not positive, a reversed range or a NaN gives no labels at all.
  if (!(step > 0) || !(high >= low)) return values;
  // The margin keeps a label at either end of the range when rounding puts it slightly outside.
  // From 7 to 43 by 10 gives 10, 20, 30 and 40. Each value is a product, not a running sum, so
  // errors do not build up, and the count stops at 100.
  const double eps = step * 1e-6;
  for (double k = std::ceil((low - eps) / step); k * step <= high + eps && values.size() < 100; k++)
    values.push_back(k * step);
  return values;
}

}  // namespace

// Labels along each axis that asks for them, in the rims, at round values.
void TRChart::paint_scales(QPainter* p) {
  p->setPen(qcolor(Scale1Y.ColorScale));
  QFont font = w_->font();
  font.setPointSize(8);
  p->setFont(font);
  const QFontMetrics metrics(font);
  if (Scale1X.DateTimeLabels) {
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    const double step = date_step(Scale1X.RangeHigh - Scale1X.RangeLow);
    // Steps of a day or more fall on whole days, so the time would say nothing.
    const char* format = step >= 1 ? "dd/MM" : "dd/MM hh:mm";
    for (const double x : scale_values(Scale1X.RangeLow, Scale1X.RangeHigh, step)) {
      // Rounded, not cut off, so that a value a hair below a full minute is not labelled with the
      // minute before.
      const qint64 ms = std::llround(x * 86400000.0);
      const QString text = zero.addMSecs(ms).toString(format);
      int px, py;
      to_pixels(x, Scale1Y.RangeLow, &px, &py);
      const int w = metrics.horizontalAdvance(text);
      // Centred under its tick but kept inside the control: a text 60 wide at pixel 290 of 300
      // starts at 240, not 260. The inner maximum keeps the bounds in order when the text is wider
      // than the control.
      const int left = std::clamp(px - w / 2, 0, std::max(0, Width - w));
      p->drawLine(px, py, px, py + 4);
      p->drawText(left, py + 6 + metrics.ascent(), text);
    }
  }
  // Round labels appear only for a LabelType of 0 and a count of decimals that is not negative;
  // any other LabelType gets just the two ends of the range, further down.
  if (Scale1Y.DecPlaces >= 0 && Scale1Y.LabelType == 0) {
    const double step = number_step(Scale1Y.RangeHigh - Scale1Y.RangeLow, Scale1Y.DecPlaces);
    for (const double y : scale_values(Scale1Y.RangeLow, Scale1Y.RangeHigh, step)) {
      const QString text = QString::number(y, 'f', Scale1Y.DecPlaces);
      int px, py;
      to_pixels(Scale1X.RangeLow, y, &px, &py);
      const int w = metrics.horizontalAdvance(text);
      p->drawLine(px - 4, py, px, py);
      // Set to end 6 pixels left of the axis, clear of the 4-pixel tick; a text too wide for the
      // rim starts at the control's edge instead.
      p->drawText(std::max(0, px - 6 - w), py + metrics.ascent() / 2, text);
    }
  }
  const QRect chart(LRim, TRim, std::max(0, Width - LRim - RRim), std::max(0, Height - TRim - BRim));
  // The labels above used 8 points; captions and end values go back to the control's own font.
  p->setFont(w_->font());
  const QString x_caption = qs(Scale1X.Caption), y_caption = qs(Scale1Y.Caption);
  if (!x_caption.isEmpty())
    p->drawText(QRect(chart.left(), chart.bottom() + 18, chart.width(), 20), Qt::AlignHCenter,
                x_caption);
  if (!y_caption.isEmpty()) p->drawText(QPoint(2, std::max(12, TRim - 6)), y_caption);
  if (Scale1X.LabelType != 0) {
    p->drawText(QPoint(chart.left(), chart.bottom() + 14),
                QString::number(Scale1X.RangeLow, 'f', Scale1X.DecPlaces));
    const QString high = QString::number(Scale1X.RangeHigh, 'f', Scale1X.DecPlaces);
    // Moved left by its own width, so that the high value ends at the plot area's right edge.
    p->drawText(QPoint(chart.right() - p->fontMetrics().horizontalAdvance(high), chart.bottom() + 14),
                high);
  }
  if (Scale1Y.LabelType != 0) {
    p->drawText(QRect(0, chart.bottom() - 14, LRim - 2, 14), Qt::AlignRight,
                QString::number(Scale1Y.RangeLow, 'f', Scale1Y.DecPlaces));
    p->drawText(QRect(0, chart.top(), LRim - 2, 14), Qt::AlignRight,
                QString::number(Scale1Y.RangeHigh, 'f', Scale1Y.DecPlaces));
  }
}

// ---------------------------------------------------------------- numeric label and meter

TNumLab::TNumLab(TComponent* AOwner) : TControl(AOwner, new PaintedWidget) {
  SetBounds(0, 0, 200, 30);
  static_cast<PaintedWidget*>(w_)->painter = [this](QPainter* p) {
    QRect r = w_->rect();
    p->setFont(w_->font());
    p->setPen(w_->palette().color(QPalette::WindowText));
    // Only right-justified is treated specially; every other alignment, centred included, puts the
    // text at the left.
    auto flags = [](TAlignment a) {
      return (a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    };
    // These two colours stand for no fill, so the widget's own background stays visible.
    if (ColorLabBakG != clNone && ColorLabBakG != clDefault) p->fillRect(r, qcolor(ColorLabBakG));
    p->drawText(QRect(0, 0, LeftSpace, r.height()), flags(LeftTextAlignment), qs(LeftText));
    // The label is laid out in three parts: the left text, the number's box and the right text.
    // With a LeftSpace of 80 and a LabelWidth of 60 the box starts at 80 and the right text at
    // 144.
    QRect box(LeftSpace, 0, LabelWidth, r.height());
    p->fillRect(box, qcolor(ColorOutBakG));
    p->setPen(qcolor(ColorOutText));
    p->drawText(box.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                QString::number(Value, 'f', Precision));
    p->setPen(w_->palette().color(QPalette::WindowText));
    // The right text has the room after the box, so that right-justified it
    // ends at the label's own edge.
    const int right = LeftSpace + LabelWidth + 4;
    p->drawText(QRect(right, 0, std::max(0, r.width() - right), r.height()), flags(RightTextAlignment),
                qs(RightText));
  };
}

TMeter::TMeter(TComponent* AOwner) : TControl(AOwner, new PaintedWidget) {
  SetBounds(0, 0, 150, 150);
  static_cast<PaintedWidget*>(w_)->painter = [this](QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    QRect r = w_->rect();
    p->fillRect(r, qcolor(ColorBakG));
    // The dial is the largest square inside the margin; when the margin leaves no room only the
    // background is painted.
    int side = std::min(r.width(), r.height()) - 2 * std::max(0, SRim);
    if (side <= 0) return;
    QRectF dial((r.width() - side) / 2.0, (r.height() - side) / 2.0, side, side);
    double span = MeterLayout == mlCirc120 ? 120 : MeterLayout == mlCirc180 ? 180 : 270;
    // Centres the scale on the top of the dial: a span of 270 runs from 225 degrees down to -45,
    // one of 180 from 180 to 0.
    double start = 90 + span / 2;  // degrees, counter-clockwise from 3 o'clock
    double range = MaxValue - MinValue;
    if (range == 0) range = 1;
    // Turns a value into an angle, with values outside the scale held at its ends. On a scale of 0
    // to 100 over 270 degrees, 25 gives 225 - 67.5 = 157.5. MinValue must not be greater than
    // MaxValue, as std::clamp requires.
    auto angle = [&](double v) {
      return start - span * (std::clamp(v, MinValue, MaxValue) - MinValue) / range;
    };
    if (ScaleBkVis) {
      QPen pen;
      pen.setWidthF(side / 10.0);
      pen.setCapStyle(Qt::FlatCap);
      auto band = [&](double from, double to, TColor c) {
        pen.setColor(qcolor(c));
        p->setPen(pen);
        // Qt counts arcs in sixteenths of a degree, and a negative length runs clockwise, the way
        // the values rise. The arc is moved in by half the pen's width so that its outer edge
        // meets the dial's: a side of 100 has a pen of 10 and an inset of 5.
        double a0 = angle(from), a1 = angle(to);
        p->drawArc(dial.adjusted(side / 20.0, side / 20.0, -side / 20.0, -side / 20.0),
                   static_cast<int>(a0 * 16), static_cast<int>((a1 - a0) * 16));
      };
      // The three bands join at the two limits. A limit beyond the end of the scale is held there,
      // so its outer band has no length.
      band(MinValue, LowLimit, ColorBakgLow);
      band(LowLimit, HighLimit, ColorBakgNorm);
      band(HighLimit, MaxValue, ColorBakgHigh);
    }
    QPointF centre = dial.center();
    double a = angle(Value) * M_PI / 180;
    // The sine is subtracted because pixel rows grow downwards while the angle runs
    // counter-clockwise.
    QPointF tip(centre.x() + std::cos(a) * side * 0.45, centre.y() - std::sin(a) * side * 0.45);
    p->setPen(QPen(qcolor(Needle.ColorLine), 2));
    p->drawLine(centre, tip);
    p->setBrush(qcolor(ColorCover));
    double anchor = std::max(2, SizeAnchor);
    p->drawEllipse(centre, anchor, anchor);
    p->setPen(qcolor(FontCaption.Color));
    p->drawText(r.adjusted(0, 0, 0, -std::max(0, BRim) - 2), Qt::AlignHCenter | Qt::AlignBottom,
                QString::number(Value, 'f', DecPlaces) + " " + qs(UnitLabel));
    if (!Caption.get().IsEmpty())
      p->drawText(r.adjusted(0, std::max(0, TRim) + 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                  qs(Caption.get()));
  };
}

// ---------------------------------------------------------------- tree list and charts

TcxTreeListColumn::TcxTreeListColumn(TcxTreeList* list, int index)
    : TreeList(list), Index(index) {
  // The callbacks below act on the header section at Index, which is set here, so a column has to
  // keep its place in the list.
  auto* t = static_cast<QTreeWidget*>(list->widget());
  Caption.bind([t, this](const String& c) {
    QTreeWidgetItem* header = t->headerItem();
    if (header) header->setText(Index, qs(c));
  });
  Width.bind([t, list, this](const int& w) {
    // With automatic widths the width given here serves as a proportion: fit_columns at once
    // shares out the view's width again among all columns.
    t->setColumnWidth(Index, w);
    list->fit_columns();
  });
  Alignment.bind([t, this](const TAlignment& a) {
    Qt::Alignment q = a == taCenter         ? Qt::AlignHCenter
                      : a == taRightJustify ? Qt::AlignRight
                                            : Qt::AlignLeft;
    // Aligns the caption only; the cells take the column's alignment when SetNodeText writes them.
    if (QTreeWidgetItem* header = t->headerItem()) header->setTextAlignment(Index, q | Qt::AlignVCenter);
  });
}

namespace {

// The header of a tree list: with the bands shown, the upper half of every
// section carries its band's caption, centred over all the band's columns.
class BandedHeader : public QHeaderView {
 public:
  explicit BandedHeader(TcxTreeList* list) : QHeaderView(Qt::Horizontal), list_(list) {}
  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    // Twice the usual height makes room for the band above each ordinary section.
    if (banded()) s.setHeight(s.height() * 2);
    return s;
  }

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logical) const override {
    if (!banded()) {
      QHeaderView::paintSection(p, rect, logical);
      return;
    }
    const int half = rect.height() / 2;
    // The base class may change the painter's state, which the band's drawing must not inherit.
    p->save();
    QHeaderView::paintSection(p, rect.adjusted(0, half, 0, 0), logical);
    p->restore();
    // The tree keeps one section even with no columns, and that one has no column to ask for a
    // band.
    if (logical >= list_->ColumnCount()) return;
    const int band = list_->Columns(logical)->BandIndex;
    if (band < 0 || band >= list_->BandCount() || !list_->Bands(band)->Visible) return;
    // Every section of a band works out the whole band's extent and draws its complete caption,
    // but clipped to its own upper half. For columns of 80 and 120 pixels both draw the same
    // 200-pixel rectangle, and the two pieces join into one caption. The section being painted
    // belongs to the band, so the extent is not left empty.
    int left = INT32_MAX, right = INT32_MIN;
    for (int c = 0; c < list_->ColumnCount(); c++) {
      if (list_->Columns(c)->BandIndex != band || isSectionHidden(c)) continue;
      const int x = sectionViewportPosition(c);
      left = std::min(left, x);
      right = std::max(right, x + sectionSize(c));
    }
    const QRect band_rect(left, rect.top(), right - left, half);
    p->save();
    p->setClipRect(QRect(rect.left(), rect.top(), rect.width(), half));
    p->fillRect(band_rect, palette().color(QPalette::Button).darker(110));
    p->setPen(palette().color(QPalette::Mid));
    p->drawRect(band_rect.adjusted(0, 0, -1, -1));
    p->setPen(palette().color(QPalette::ButtonText));
    const TAlignment a = list_->Bands(band)->Alignment;
    const Qt::Alignment q = a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
    p->drawText(band_rect.adjusted(4, 0, -4, 0), q | Qt::AlignVCenter, qs(list_->Bands(band)->Caption));
    p->restore();
  }

 private:
  bool banded() const { return list_->ShowBands.get() && list_->BandCount() > 0; }
  TcxTreeList* list_;
};

// A tree that tells its owner when its view changed size.
class SizedTree : public QTreeWidget {
 public:
  std::function<void()> resized;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    // The base class goes first, so that the view is laid out before the columns are fitted to it.
    QTreeWidget::resizeEvent(e);
    if (resized) resized();
  }
};

}  // namespace

TcxTreeListBand* TcxTreeList::CreateBand() {
  // The list owns its bands and deletes them in its destructor; callers only borrow the pointer.
  bands_.push_back(new TcxTreeListBand);
  return bands_.back();
}

TcxTreeList::TcxTreeList(TComponent* AOwner) : TWinControl(AOwner, new SizedTree) {
  SetBounds(0, 0, 250, 150);
  auto* t = static_cast<SizedTree*>(w_);
  // The banded header keeps the settings of the tree's own header.
  t->setHeader(new BandedHeader(this));
  t->header()->setSectionsMovable(true);
  t->header()->setStretchLastSection(true);
  t->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ShowBands.bind([t](const bool&) {
    // The header's height changes with the bands. The tree's updateGeometries is protected and is
    // therefore called by name; it lays out the header and the view again.
    t->header()->updateGeometry();
    QMetaObject::invokeMethod(t, "updateGeometries");
    t->header()->viewport()->update();
  });
  // Stays hidden until apply_headers finds at least two columns.
  t->setHeaderHidden(true);
  QObject::connect(t, &QTreeWidget::itemSelectionChanged, [this] {
    if (OnSelectionChanged) guarded([&] { OnSelectionChanged(this); });
  });
  t->resized = [this] { fit_columns(); };
  ColumnAutoWidth.bind([this, t](const bool& on) {
    t->header()->setStretchLastSection(on);
    // Fitted columns never need the horizontal scroll bar.
    t->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    fit_columns();
  });
  // Lets Qt take one row's height for all rows instead of measuring each.
  t->setUniformRowHeights(true);
}

void TcxTreeList::fit_columns() {
  auto* t = static_cast<QTreeWidget*>(w_);
  if (!ColumnAutoWidth || ColumnCount() == 0) return;
  // As with automatic column width in the window library, the columns share
  // the view's width in the proportions of their widths.
  int total = 0;
  // CreateColumn puts a null in the list while it builds a column, and setting up the column's
  // Width can lead here.
  for (TcxTreeListColumn* c : columns_) {
    if (!c) return;  // a column still being made
    total += std::max(0, c->Width.get());
  }
  const int room = t->viewport()->width();
  if (total <= 0 || room <= 0) return;
  int used = 0;
  for (int i = 0; i < ColumnCount(); i++) {
    // The last column takes what rounding left over: three equal columns in a room of 100 get 33,
    // 33 and 34.
    const int w = i + 1 < ColumnCount() ? columns_[i]->Width.get() * room / total : room - used;
    t->header()->resizeSection(i, std::max(0, w));
    // The size is read back because the header may not grant the one asked for, for instance below
    // its minimum.
    used += t->header()->sectionSize(i);
  }
  t->horizontalScrollBar()->setValue(0);
}

TcxTreeList::~TcxTreeList() {
  // Columns and bands belong to the list; the data pointers of the nodes belong to the program and
  // are not freed.
  for (TcxTreeListColumn* c : columns_) delete c;
  for (TcxTreeListBand* b : bands_) delete b;
}

void TcxTreeList::apply_headers() {
  auto* t = static_cast<QTreeWidget*>(w_);
  // Nodes need a column to be shown in, so the tree keeps one even when the list has none. A
  // header is shown from two columns up.
  t->setColumnCount(std::max(1, ColumnCount()));
  t->setHeaderHidden(ColumnCount() < 2);
}

TcxTreeListColumn* TcxTreeList::CreateColumn() {
  // The place is taken before the column exists, so that ColumnCount includes it and the tree
  // already has the section that the column's constructor works on. Its index is the last one.
  columns_.push_back(nullptr);
  apply_headers();
  columns_.back() = new TcxTreeListColumn(this, ColumnCount() - 1);
  return columns_.back();
}

void TcxTreeList::DeleteAllColumns() {
  // Pointers to columns that callers still hold are no longer valid after this.
  for (TcxTreeListColumn* c : columns_) delete c;
  columns_.clear();
  apply_headers();
}

void TcxTreeList::SetColumnCount(int count) {
  // Columns go from the end, so the indexes of the others stay right. A negative count removes
  // them all.
  while (ColumnCount() > std::max(0, count)) {
    delete columns_.back();
    columns_.pop_back();
  }
  while (ColumnCount() < count) CreateColumn();
  apply_headers();
}

void TcxTreeList::SetColumn(int column, const String& caption, int width) {
  if (column < 0 || column >= ColumnCount()) return;
  columns_[column]->Caption = caption;
  // All columns but the first, which holds the tree, are centred; a program that wants another
  // alignment sets it after this call.
  if (column > 0) columns_[column]->Alignment = taCenter;
  columns_[column]->Width = width;
}

String TcxTreeList::ColumnCaption(int column) const {
  return column >= 0 && column < ColumnCount() ? columns_[column]->Caption.get() : String();
}

int TcxTreeList::AddNode(int parent, const String& text, void* data) {
  auto* t = static_cast<QTreeWidget*>(w_);
  // A parent number that does not exist, such as -1, makes a node at the top level, recorded with
  // -1 as its parent.
  const bool under = parent >= 0 && parent < NodeCount();
  QTreeWidgetItem* item = under ? new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(nodes_[parent].item))
                                : new QTreeWidgetItem(t);
  item->setText(0, qs(text));
  // The node's number is its place in this list. Nodes are only ever appended, so a number stays
  // good until Clear. The node is listed before the handlers below run, so that they can already
  // ask for its data.
  nodes_.push_back(Node{item, under ? parent : -1, data});
  const int node = NodeCount() - 1;
  for (TcxTreeListColumn* column : columns_) {
    if (!column->OnGetEditingProperties) continue;
    // Stays null when the handler names no editor, and the cell is then left as plain text.
    TcxEditRepositoryButtonItem* editor = nullptr;
    guarded([&] { column->OnGetEditingProperties(column, node, editor); });
    if (editor == nullptr || editor->Properties.Buttons.Count() == 0) continue;
    // The editor's buttons side by side in the cell; a press reports the
    // button's index and leaves the selection as it is.
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(1, 1, 1, 1);
    for (int i = 0; i < editor->Properties.Buttons.Count(); i++) {
      const TcxEditButton* b = editor->Properties.Buttons.Items(i);
      auto* button = new QPushButton(b->Kind == bkText ? qs(b->Caption) : QString("..."));
      // A button that takes no focus leaves the keyboard with the tree.
      button->setFocusPolicy(Qt::NoFocus);
      // The button keeps the editor's pointer, so the editor has to outlive the node's cell.
      QObject::connect(button, &QPushButton::clicked, [editor, i] { editor->press_button(i); });
      row->addWidget(button);
    }
    // The tree takes over the cell and deletes it together with the item.
    t->setItemWidget(item, column->Index, cell);
  }
  return node;
}

void TcxTreeList::Clear() {
  // Clearing moves the selection, which must not reach the program with
  // nodes that are already gone.
  auto* t = static_cast<QTreeWidget*>(w_);
  QSignalBlocker quiet(t);
  // This deletes the items and their button cells; until the next line the list still holds
  // pointers to them.
  t->clear();
  nodes_.clear();
}

int TcxTreeList::NodeCount() const { return static_cast<int>(nodes_.size()); }

int TcxTreeList::NodeParent(int node) const {
  // Gives -1 both for a node at the top level and for a number that does not exist.
  return node >= 0 && node < NodeCount() ? nodes_[node].parent : -1;
}

void TcxTreeList::SetNodeData(int node, void* data) {
  if (node >= 0 && node < NodeCount()) nodes_[node].data = data;
}

void* TcxTreeList::NodeData(int node) const {
  return node >= 0 && node < NodeCount() ? nodes_[node].data : nullptr;
}

String TcxTreeList::NodeText(int node, int column) const {
  if (node < 0 || node >= NodeCount()) return String();
  // The column is not checked here; Qt gives an empty text for one the item does not have.
  return from_qs(static_cast<QTreeWidgetItem*>(nodes_[node].item)->text(column));
}

void TcxTreeList::SetNodeText(int node, int column, const String& text) {
  if (node < 0 || node >= NodeCount()) return;
  auto* item = static_cast<QTreeWidgetItem*>(nodes_[node].item);
  // The alignment is applied as a text is written, so a change to the column's Alignment shows
  // only in cells written afterwards.
  item->setText(column, qs(text));
  // A centred or right-aligned column shows its cells so.
  if (column > 0 && column < ColumnCount() && columns_[column]->Alignment.get() != taLeftJustify)
    item->setTextAlignment(column, (columns_[column]->Alignment.get() == taCenter ? Qt::AlignHCenter
                                                                                : Qt::AlignRight) |
                                       Qt::AlignVCenter);
}

void TcxTreeList::FullExpand() { static_cast<QTreeWidget*>(w_)->expandAll(); }

int TcxTreeList::SelectedNode() const {
  // Goes by the tree's current item and looks for it through all nodes, so the time grows with
  // their number.
  QTreeWidgetItem* cur = static_cast<QTreeWidget*>(w_)->currentItem();
  if (cur == nullptr) return -1;
  for (int i = 0; i < NodeCount(); i++)
    if (nodes_[i].item == cur) return i;
  return -1;
}

void TcxTreeList::SelectNode(int node) {
  // Selecting a node from the program also raises OnSelectionChanged when the selection changes; a
  // number that does not exist leaves it as it is.
  if (node >= 0 && node < NodeCount())
    static_cast<QTreeWidget*>(w_)->setCurrentItem(static_cast<QTreeWidgetItem*>(nodes_[node].item));
}

// ---------------------------------------------------------------- track bar, splitter, paint box

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner, new QSlider(Qt::Horizontal)) {
  SetBounds(0, 0, 150, 45);
  auto* s = static_cast<QSlider*>(w_);
  s->setTickPosition(QSlider::TicksBelow);
  Max.store(10);
  // Given to the slider as well, whose own range in Qt would otherwise be 0 to 99.
  s->setRange(0, 10);
  Min.bind([this, s](const int& v) { s->setRange(v, Max); });
  Max.bind([this, s](const int& v) { s->setRange(Min, v); });
  Position.bind([s](const int& v) {
    // A position set by the program must not come back as OnChange; the slider's signal is held
    // for this one call.
    QSignalBlocker block(s);
    s->setValue(v);
  });
  SliderVisible.store(true);
  Orientation.store(trHorizontal);
  TickMarks.store(tmBottomRight);
  Orientation.bind([s](const TTrackBarOrientation& o) {
    s->setOrientation(o == trVertical ? Qt::Vertical : Qt::Horizontal);
  });
  TickMarks.bind([s](const TTickMark& t) {
    s->setTickPosition(t == tmTopLeft ? QSlider::TicksAbove : t == tmBoth ? QSlider::TicksBothSides
                                                                           : QSlider::TicksBelow);
  });
  // The handle is the slider: without it the bar only shows its scale.
  SliderVisible.bind([s](const bool& on) {
    s->setStyleSheet(on ? QString() : QString("QSlider::handle { width: 0px; height: 0px; }"));
  });
  QObject::connect(s, &QSlider::valueChanged, [this](int v) {
    // The slider already stands at v; the property is brought up to date first, so that the
    // handler reads the new Position.
    Position.store(v);
    if (OnChange) guarded([&] { OnChange(this); });
  });
}

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner, new QFrame) {
  SetBounds(0, 0, 3, 3);
  auto* f = static_cast<QFrame*>(w_);
  f->setFrameStyle(QFrame::HLine | QFrame::Raised);
  f->setCursor(Qt::SplitVCursor);
}

TPaintBox::TPaintBox(TComponent* AOwner) : TControl(AOwner, new PaintedWidget) {
  SetBounds(0, 0, 105, 105);
  static_cast<PaintedWidget*>(w_)->painter = [this](QPainter* p) {
    // As in the chart, the canvas can draw only while the handler runs.
    Canvas.set_painter(p);
    if (OnPaint) OnPaint(this);
    Canvas.set_painter(nullptr);
  };
}

// ---------------------------------------------------------------- screen

namespace {
TScreen the_screen;
}
TScreen* Screen = &the_screen;

int TScreen::Width() const {
  QScreen* s = QGuiApplication::primaryScreen();
  // Without a primary screen a size of 1280 x 1024 is assumed, so that layouts still get usable
  // numbers.
  return s ? s->geometry().width() : 1280;
}

int TScreen::Height() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 1024;
}

// ---------------------------------------------------------------- chart background and text labels

void TRChart::SetBackgroundImage(const String& path) {
  background_path_ = path;
  // Drops the stretched copy of the picture before, so that its memory is not held until the next
  // paint.
  scaled_background_->image = QImage();
  if (!path.IsEmpty()) start_background(qs(path));
  if (AutoRedraw) w_->update();
}

TRChart::TTextLabel& TRChart::TextLabel(int n) {
  if (n < 1 || n > TEXT_LABELS) {
    // A wrong number gets a spare label, reset each time, so the caller may write to it without
    // touching the chart.
    spare_label_ = TTextLabel{};
    return spare_label_;
  }
  return text_labels_[n - 1];
}

namespace {

// Used for measuring and for painting alike; with different fonts the text would not fit its box.
QFont label_font(const QWidget* w, const TRChart::TTextLabel& label) {
  QFont font = w->font();
  if (label.FontSize > 0) font.setPointSize(label.FontSize);
  return font;
}

}  // namespace

bool TRChart::TextLabelBox(int n, int* x, int* y, int* width, int* height) const {
  // The four results are left untouched when this returns false.
  if (n < 1 || n > TEXT_LABELS || !text_labels_[n - 1].Visible) return false;
  // Each label below the labels before it that its box would cover, or
  // above them where below would take it past the chart's bottom.
  std::vector<QRect> placed;
  auto clear_of = [&placed](QRect box, bool down) {
    // Moving clear of one box can push the label onto another, so the check repeats until nothing
    // is covered. All moves go one way, so it comes to an end. A box at rows 10 to 26 sends a
    // covering label to row 27.
    for (bool moved = true; moved;) {
      moved = false;
      for (const QRect& before : placed)
        if (box.intersects(before)) {
          if (down) box.moveTop(before.bottom() + 1);
          else box.moveBottom(before.top() - 1);
          moved = true;
        }
    }
    return box;
  };
  // The places are worked out anew for labels 1 to n, so a label's place depends on those before
  // it and not on those after.
  for (int i = 0; i < n; i++) {
    const TTextLabel& label = text_labels_[i];
    if (!label.Visible) continue;
    // The large rectangle is only room to measure in; the result is as wide and high as the
    // caption needs.
    const QRect extent = QFontMetrics(label_font(w_, label))
                             .boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop, qs(label.Caption));
    int px, py;
    to_pixels(label.PosX, label.PosY, &px, &py);
    const QRect at(px, py, extent.width() + 4, extent.height() + 2);
    QRect box = clear_of(at, true);
    // Only a label that was pushed down is tried upwards; one whose own position passes the bottom
    // stays there.
    if (box.bottom() >= w_->height() && box != at) box = clear_of(at, false);
    placed.push_back(box);
  }
  // Label n was found visible at the start and is handled last, so the last box is its own.
  const QRect& box = placed.back();
  *x = box.x();
  *y = box.y();
  *width = box.width();
  *height = box.height();
  return true;
}

void TRChart::paint_text_labels(QPainter* p) {
  for (int n = 1; n <= TEXT_LABELS; n++) {
    const TTextLabel& label = text_labels_[n - 1];
    int x, y, width, height;
    if (!TextLabelBox(n, &x, &y, &width, &height)) continue;
    p->setFont(label_font(w_, label));
    const QRect box(x, y, width, height);
    if (!label.Transparent) p->fillRect(box, qcolor(label.BkColor));
    p->setPen(qcolor(label.FontColor));
    // Set 2 pixels in and 1 down, within the 4 and 2 pixels that TextLabelBox adds to the text's
    // size.
    p->drawText(box.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, qs(label.Caption));
  }
}

void TRChart::Text(double x, double y, int size, const String& text) {
  add_item({3, x, y, x, y, DataCol, FillCol, text.wide()});
  // Set after the item is added, because add_item writes the chart's TextSize into it.
  items_.back().text_size = size;
}

int text_width_in(const TControl* control, const String& text) {
  // A control that is missing or has no widget has no font to measure with, so its width is 0.
  if (!control || !control->widget()) return 0;
  return QFontMetrics(control->widget()->font()).horizontalAdvance(qs(text));
}
