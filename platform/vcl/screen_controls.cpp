// The run-time controls of the screens on Qt widgets; those Qt has no
// widget for paint themselves from their properties.
#include "platform/vcl/screen_controls.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "platform/vcl/vcl_qt.h"

namespace {

// A widget that hands its paint and mouse events to the control behind it.
class PaintedWidget : public QWidget {
 public:
  std::function<void(QPainter*)> painter;
  std::function<void(QMouseEvent*)> moved, pressed;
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

class GlowWidget : public QAbstractButton {
 public:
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
    p.fillRect(QRect(0, half, r.width(), r.height() - half), g2);
    p.setPen(qcolor(a.BorderColor));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::ButtonText));
    p.setFont(font());
    p.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, text());
  }
  QSize sizeHint() const override { return {75, 25}; }
};

}  // namespace

// ---------------------------------------------------------------- glow button

TAdvGlowButton::TAdvGlowButton(TComponent* AOwner) : TWinControl(AOwner, new GlowWidget) {
  static_cast<GlowWidget*>(w_)->appearance = &Appearance;
  SetBounds(0, 0, 100, 41);
  QObject::connect(static_cast<GlowWidget*>(w_), &QAbstractButton::clicked, [this] {
    if (OnClick) guarded([&] { OnClick(this); });
  });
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
    if (Picture.Width() <= 0) return;
    QImage img(Picture.rgb().data(), Picture.Width(), Picture.Height(), Picture.Width() * 3,
               QImage::Format_RGB888);
    QSize size = img.size();
    QSize room = w_->size();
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
const QDate day_zero(1899, 12, 30);
}

TPlannerDatePicker::TPlannerDatePicker(TComponent* AOwner) : TWinControl(AOwner, new QDateEdit) {
  SetBounds(0, 0, 120, 21);
  auto* d = static_cast<QDateEdit*>(w_);
  d->setCalendarPopup(true);
  d->setDate(QDate::currentDate());
}

double TPlannerDatePicker::Date() const {
  return static_cast<double>(day_zero.daysTo(static_cast<QDateEdit*>(w_)->date()));
}

void TPlannerDatePicker::SetDate(double date) {
  static_cast<QDateEdit*>(w_)->setDate(day_zero.addDays(static_cast<qint64>(std::floor(date))));
}

// ---------------------------------------------------------------- chart

TRChart::TRChart(TComponent* AOwner) : TWinControl(AOwner, new PaintedWidget) {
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
    bool in = at.x() >= LRim && at.x() < Width - RRim && at.y() >= TRim && at.y() < Height - BRim;
    double x, y;
    to_axis(at.x(), at.y(), &x, &y);
    if (OnMouseMoveInChart) OnMouseMoveInChart(this, in, static_cast<int>(e->modifiers()), x, y);
  };
  // Clicks reach OnClick through the layer's event filter.
}

void TRChart::to_pixels(double x, double y, int* px, int* py) const {
  double w = std::max(1, Width - LRim - RRim), h = std::max(1, Height - TRim - BRim);
  double dx = Scale1X.RangeHigh - Scale1X.RangeLow, dy = Scale1Y.RangeHigh - Scale1Y.RangeLow;
  if (dx == 0) dx = 1;
  if (dy == 0) dy = 1;
  *px = LRim + static_cast<int>(std::lround((x - Scale1X.RangeLow) / dx * w));
  *py = TRim + static_cast<int>(std::lround((Scale1Y.RangeHigh - y) / dy * h));
}

void TRChart::to_axis(int px, int py, double* x, double* y) const {
  double w = std::max(1, Width - LRim - RRim), h = std::max(1, Height - TRim - BRim);
  *x = Scale1X.RangeLow + (px - LRim) / w * (Scale1X.RangeHigh - Scale1X.RangeLow);
  *y = Scale1Y.RangeHigh - (py - TRim) / h * (Scale1Y.RangeHigh - Scale1Y.RangeLow);
}

void TRChart::ClearGraf() {
  items_.clear();
  w_->update();
}

void TRChart::ShowGraf() { w_->update(); }

void TRChart::Line(double x1, double y1, double x2, double y2) {
  items_.push_back({0, x1, y1, x2, y2, DataCol, FillCol, {}});
}

void TRChart::Rectangle(double x1, double y1, double x2, double y2) {
  items_.push_back({1, x1, y1, x2, y2, DataCol, FillCol, {}});
}

void TRChart::Ellipse(double x1, double y1, double x2, double y2) {
  items_.push_back({2, x1, y1, x2, y2, DataCol, FillCol, {}});
}

void TRChart::Text(double x, double y, const String& text) {
  items_.push_back({3, x, y, x, y, DataCol, FillCol, text.wide()});
}

void TRChart::paint(QPainter* p) {
  p->fillRect(w_->rect(), qcolor(WindCol));
  QRect chart(LRim, TRim, std::max(0, Width - LRim - RRim), std::max(0, Height - TRim - BRim));
  p->fillRect(chart, qcolor(ChartCol));
  Canvas.set_painter(p);
  if (OnBeforeRenderData) OnBeforeRenderData(this, &Canvas);
  Canvas.set_painter(nullptr);
  p->setClipRect(chart);
  for (const Item& it : items_) {
    int x1, y1, x2, y2;
    to_pixels(it.x1, it.y1, &x1, &y1);
    to_pixels(it.x2, it.y2, &x2, &y2);
    p->setPen(qcolor(it.data));
    p->setBrush(it.kind == 0 || it.kind == 3 ? QBrush(Qt::NoBrush) : QBrush(qcolor(it.fill)));
    QRect r = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized();
    switch (it.kind) {
      case 0: p->drawLine(x1, y1, x2, y2); break;
      case 1: p->drawRect(r); break;
      case 2: p->drawEllipse(r); break;
      default: p->drawText(QPoint(x1, y1), QString::fromStdWString(it.text)); break;
    }
  }
  p->setClipping(false);
  p->setPen(Qt::black);
  const QString x_caption = qs(Scale1X.Caption), y_caption = qs(Scale1Y.Caption);
  if (!x_caption.isEmpty())
    p->drawText(QRect(chart.left(), chart.bottom() + 18, chart.width(), 20), Qt::AlignHCenter,
                x_caption);
  if (!y_caption.isEmpty()) p->drawText(QPoint(2, std::max(12, TRim - 6)), y_caption);
  if (Scale1X.LabelType != 0) {
    p->drawText(QPoint(chart.left(), chart.bottom() + 14),
                QString::number(Scale1X.RangeLow, 'f', Scale1X.DecPlaces));
    const QString high = QString::number(Scale1X.RangeHigh, 'f', Scale1X.DecPlaces);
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
    auto flags = [](TAlignment a) {
      return (a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    };
    p->drawText(QRect(0, 0, LeftSpace, r.height()), flags(LTAlignment), qs(LeftText));
    QRect box(LeftSpace, 0, LabWidth, r.height());
    p->fillRect(box, qcolor(ColorOutBakG));
    p->setPen(qcolor(ColorOutText));
    p->drawText(box.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                QString::number(Value, 'f', DecPlaces));
    p->setPen(w_->palette().color(QPalette::WindowText));
    p->drawText(QRect(LeftSpace + LabWidth + 4, 0, r.width(), r.height()), flags(RTAlignment),
                qs(RightText));
  };
}

TMeter::TMeter(TComponent* AOwner) : TControl(AOwner, new PaintedWidget) {
  SetBounds(0, 0, 150, 150);
  static_cast<PaintedWidget*>(w_)->painter = [this](QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    QRect r = w_->rect();
    p->fillRect(r, qcolor(ColorBakG));
    int side = std::min(r.width(), r.height()) - 2 * std::max(0, SRim);
    if (side <= 0) return;
    QRectF dial((r.width() - side) / 2.0, (r.height() - side) / 2.0, side, side);
    double span = MeterLayout == mlCirc120 ? 120 : MeterLayout == mlCirc180 ? 180 : 270;
    double start = 90 + span / 2;  // degrees, counter-clockwise from 3 o'clock
    double range = MaxValue - MinValue;
    if (range == 0) range = 1;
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
        double a0 = angle(from), a1 = angle(to);
        p->drawArc(dial.adjusted(side / 20.0, side / 20.0, -side / 20.0, -side / 20.0),
                   static_cast<int>(a0 * 16), static_cast<int>((a1 - a0) * 16));
      };
      band(MinValue, LowLimit, ColorBakgLow);
      band(LowLimit, HighLimit, ColorBakgNorm);
      band(HighLimit, MaxValue, ColorBakgHigh);
    }
    QPointF centre = dial.center();
    double a = angle(Value) * M_PI / 180;
    QPointF tip(centre.x() + std::cos(a) * side * 0.45, centre.y() - std::sin(a) * side * 0.45);
    p->setPen(QPen(qcolor(Needle.ColorLine), 2));
    p->drawLine(centre, tip);
    p->setBrush(qcolor(ColorCover));
    double anchor = std::max(2, SizeAnchor);
    p->drawEllipse(centre, anchor, anchor);
    p->setPen(qcolor(FontCaption.Color));
    p->drawText(r.adjusted(0, 0, 0, -std::max(0, BRim) - 2), Qt::AlignHCenter | Qt::AlignBottom,
                QString::number(Value, 'f', DecPlaces) + " " + qs(UnitLabel));
  };
}

// ---------------------------------------------------------------- tree list and charts

TcxTreeListColumn::TcxTreeListColumn(TcxTreeList* list, int index)
    : TreeList(list), Index(index) {
  auto* t = static_cast<QTreeWidget*>(list->widget());
  Caption.bind([t, this](const String& c) {
    QTreeWidgetItem* header = t->headerItem();
    if (header) header->setText(Index, qs(c));
  });
  Width.bind([t, this](const int& w) { t->setColumnWidth(Index, w); });
  Alignment.bind([t, this](const TAlignment& a) {
    Qt::Alignment q = a == taCenter         ? Qt::AlignHCenter
                      : a == taRightJustify ? Qt::AlignRight
                                            : Qt::AlignLeft;
    if (QTreeWidgetItem* header = t->headerItem()) header->setTextAlignment(Index, q | Qt::AlignVCenter);
  });
}

TcxTreeList::TcxTreeList(TComponent* AOwner) : TWinControl(AOwner, new QTreeWidget) {
  SetBounds(0, 0, 250, 150);
  auto* t = static_cast<QTreeWidget*>(w_);
  t->setHeaderHidden(true);
  QObject::connect(t, &QTreeWidget::itemSelectionChanged, [this] {
    if (OnSelectionChanged) guarded([&] { OnSelectionChanged(this); });
  });
  ColumnAutoWidth.bind([t](const bool& on) { t->header()->setStretchLastSection(on); });
  t->setUniformRowHeights(true);
}

TcxTreeList::~TcxTreeList() {
  for (TcxTreeListColumn* c : columns_) delete c;
}

void TcxTreeList::apply_headers() {
  auto* t = static_cast<QTreeWidget*>(w_);
  t->setColumnCount(std::max(1, ColumnCount()));
  t->setHeaderHidden(ColumnCount() < 2);
}

TcxTreeListColumn* TcxTreeList::CreateColumn() {
  columns_.push_back(nullptr);
  apply_headers();
  columns_.back() = new TcxTreeListColumn(this, ColumnCount() - 1);
  return columns_.back();
}

void TcxTreeList::DeleteAllColumns() {
  for (TcxTreeListColumn* c : columns_) delete c;
  columns_.clear();
  apply_headers();
}

void TcxTreeList::SetColumnCount(int count) {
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
  if (column > 0) columns_[column]->Alignment = taCenter;
  columns_[column]->Width = width;
}

String TcxTreeList::ColumnCaption(int column) const {
  return column >= 0 && column < ColumnCount() ? columns_[column]->Caption.get() : String();
}

int TcxTreeList::AddNode(int parent, const String& text, void* data) {
  auto* t = static_cast<QTreeWidget*>(w_);
  const bool under = parent >= 0 && parent < NodeCount();
  QTreeWidgetItem* item = under ? new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(nodes_[parent].item))
                                : new QTreeWidgetItem(t);
  item->setText(0, qs(text));
  nodes_.push_back(Node{item, under ? parent : -1, data});
  const int node = NodeCount() - 1;
  for (TcxTreeListColumn* column : columns_) {
    if (!column->OnGetEditingProperties) continue;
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
      button->setFocusPolicy(Qt::NoFocus);
      QObject::connect(button, &QPushButton::clicked, [editor, i] { editor->press_button(i); });
      row->addWidget(button);
    }
    t->setItemWidget(item, column->Index, cell);
  }
  return node;
}

void TcxTreeList::Clear() {
  // Clearing moves the selection, which must not reach the program with
  // nodes that are already gone.
  auto* t = static_cast<QTreeWidget*>(w_);
  QSignalBlocker quiet(t);
  t->clear();
  nodes_.clear();
}

int TcxTreeList::NodeCount() const { return static_cast<int>(nodes_.size()); }

int TcxTreeList::NodeParent(int node) const {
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
  return from_qs(static_cast<QTreeWidgetItem*>(nodes_[node].item)->text(column));
}

void TcxTreeList::SetNodeText(int node, int column, const String& text) {
  if (node >= 0 && node < NodeCount())
    static_cast<QTreeWidgetItem*>(nodes_[node].item)->setText(column, qs(text));
}

void TcxTreeList::FullExpand() { static_cast<QTreeWidget*>(w_)->expandAll(); }

int TcxTreeList::SelectedNode() const {
  QTreeWidgetItem* cur = static_cast<QTreeWidget*>(w_)->currentItem();
  if (cur == nullptr) return -1;
  for (int i = 0; i < NodeCount(); i++)
    if (nodes_[i].item == cur) return i;
  return -1;
}

void TcxTreeList::SelectNode(int node) {
  if (node >= 0 && node < NodeCount())
    static_cast<QTreeWidget*>(w_)->setCurrentItem(static_cast<QTreeWidgetItem*>(nodes_[node].item));
}

// ---------------------------------------------------------------- track bar, splitter, paint box

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner, new QSlider(Qt::Horizontal)) {
  SetBounds(0, 0, 150, 45);
  auto* s = static_cast<QSlider*>(w_);
  s->setTickPosition(QSlider::TicksBelow);
  Max.store(10);
  s->setRange(0, 10);
  Min.bind([this, s](const int& v) { s->setRange(v, Max); });
  Max.bind([this, s](const int& v) { s->setRange(Min, v); });
  Position.bind([s](const int& v) {
    QSignalBlocker block(s);
    s->setValue(v);
  });
  QObject::connect(s, &QSlider::valueChanged, [this](int v) {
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
  return s ? s->geometry().width() : 1280;
}

int TScreen::Height() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 1024;
}
