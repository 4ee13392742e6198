// Components, controls and forms of the window layer on Qt Widgets.
#include <QAbstractItemView>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QAbstractListModel>
#include <QTextDocument>
#include <QCache>
#include <deque>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QSettings>
#include <QWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTabWidgetFrame>
#include <QTableWidget>
#include <QStaticText>
#include <QTextLayout>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <memory>
#include <vector>
#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/vcl/screen_controls.h"  // clInactiveBorder
#include "platform/vcl/vcl_qt.h"
#include "platform/vcl/fixed_cells.h"

TApplication* Application = nullptr;

// ---------------------------------------------------------------- texts

String::String(const char* utf8) : w_(QString::fromUtf8(utf8 ? utf8 : "").toStdWString()) {}

std::string String::utf8() const { return QString::fromStdWString(w_).toUtf8().toStdString(); }

QColor qcolor(TColor c) {
  switch (c) {
    case clBtnFace: return QColor(240, 240, 240);
    case clWindow: return QColor(255, 255, 255);
    case clWindowText: return QColor(0, 0, 0);
    case clInactiveBorder: return QGuiApplication::palette().color(QPalette::Inactive, QPalette::Mid);
    default: break;
  }
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// ---------------------------------------------------------------- widget map

namespace {

std::unordered_map<QObject*, TControl*>& control_of() {
  static std::unordered_map<QObject*, TControl*> map;
  return map;
}

TControl* find_control(QObject* o) {
  auto it = control_of().find(o);
  return it == control_of().end() ? nullptr : it->second;
}

void draw_shape(TShape* s, QWidget* w) {
  QPainter p(w);
  p.setPen(s->Pen.Width > 0 ? QPen(qcolor(s->Pen.Color), s->Pen.Width) : QPen(Qt::NoPen));
  if (s->Brush.Style == bsClear)
    p.setBrush(Qt::NoBrush);
  else
    p.setBrush(qcolor(s->Brush.Color));
  QRect r = w->rect().adjusted(0, 0, -1, -1);
  if (s->Shape == stSquare || s->Shape == stCircle) {
    int side = std::min(r.width(), r.height());
    r = QRect(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side);
  }
  switch (s->Shape.get()) {
    case stEllipse:
    case stCircle: p.drawEllipse(r); break;
    case stRoundRect: p.drawRoundedRect(r, 8, 8); break;
    default: p.drawRect(r); break;
  }
}

// The buttons held and the keys of a mouse event as the window library's
// shift state.
TShiftState shift_state(const QMouseEvent* e) {
  TShiftState shift = 0;
  const Qt::KeyboardModifiers keys = e->modifiers();
  const Qt::MouseButtons held = e->buttons();
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::AltModifier) shift |= ssAlt;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  if (held & Qt::LeftButton) shift |= ssLeft;
  if (held & Qt::RightButton) shift |= ssRight;
  if (held & Qt::MiddleButton) shift |= ssMiddle;
  if (e->type() == QEvent::MouseButtonDblClick) shift |= ssDouble;
  return shift;
}

// A move, press or double click on an image, to its events.
void image_mouse_event(TImage* image, const QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  switch (e->type()) {
    case QEvent::MouseMove:
      if (image->OnMouseMove) guarded([&] { image->OnMouseMove(image, shift_state(e), at.x(), at.y()); });
      break;
    case QEvent::MouseButtonPress: {
      const TMouseButton button = e->button() == Qt::RightButton    ? mbRight
                                  : e->button() == Qt::MiddleButton ? mbMiddle
                                                                    : mbLeft;
      if (image->OnMouseDown)
        guarded([&] { image->OnMouseDown(image, button, shift_state(e), at.x(), at.y()); });
      break;
    }
    case QEvent::MouseButtonDblClick:
      if (image->OnDblClick) guarded([&] { image->OnDblClick(image); });
      break;
    default: break;
  }
}

// One filter on the application sees every event: it keeps the layer's
// properties in step with what the user did and fires the layer's events.
class LayerFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (Application && (ev->type() == QEvent::KeyPress || ev->type() == QEvent::MouseMove) &&
        obj->isWidgetType()) {
      TMsg msg;
      msg.message = ev->type() == QEvent::KeyPress ? msgKeyDown : msgMouseMove;
      for (TApplicationEvents* h : Application->event_hooks) {
        bool handled = false;
        if (h->OnMessage) guarded([&] { h->OnMessage(msg, handled); });
      }
    }
    if (ev->type() == QEvent::KeyPress && obj->isWidgetType()) {
      const int key = static_cast<QKeyEvent*>(ev)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        auto* top = dynamic_cast<TForm*>(find_control(static_cast<QWidget*>(obj)->window()));
        if (top && top->handle_key(key, obj)) return true;
      }
    }
    TControl* c = find_control(obj);
    if (!c) return false;
    auto* form = dynamic_cast<TForm*>(c);
    switch (ev->type()) {
      case QEvent::Show:
        c->sync_from_widget();
        if (form) form->handle_show();
        break;
      case QEvent::Hide:
        c->sync_from_widget();
        break;
      case QEvent::Move:
      case QEvent::Resize:
        c->sync_from_widget();
        if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->realign();
        if (auto* sheet = dynamic_cast<TTabSheet*>(c); sheet && ev->type() == QEvent::Resize)
          if (TPageControl* pages = sheet->PageControl.get()) pages->size_pages_as(sheet);
        // The main window's handler also follows its moves: the windows
        // placed in its work area follow it.
        if (form && (ev->type() == QEvent::Resize || (Application && Application->MainForm == form)))
          form->handle_resize();
        break;
      case QEvent::LayoutDirectionChange:
        // Aligned children change sides with the direction.
        if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->realign();
        break;
      case QEvent::Close:
        if (form && !form->handle_close()) {
          ev->ignore();
          return true;
        }
        break;
      case QEvent::Paint:
        if (auto* s = dynamic_cast<TShape*>(c)) {
          draw_shape(s, s->widget());
          return true;
        }
        if (form) form->handle_paint();
        break;
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (auto* image = dynamic_cast<TImage*>(c)) image_mouse_event(image, static_cast<QMouseEvent*>(ev));
        break;
      case QEvent::MouseButtonRelease: {
        // Clicks on controls that are not buttons (labels, images, panels).
        auto* me = static_cast<QMouseEvent*>(ev);
        bool button_like = qobject_cast<QAbstractButton*>(obj) != nullptr;
        if (!button_like && me->button() == Qt::LeftButton && c->OnClick &&
            c->widget()->rect().contains(me->position().toPoint()))
          guarded([&] { c->OnClick(c); });
        break;
      }
      default: break;
    }
    return false;
  }
};

}  // namespace

// ---------------------------------------------------------------- components

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  destroy_components();
  if (owner_) {
    auto& v = owner_->owned_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

void TComponent::destroy_components() {
  while (!owned_.empty()) {
    TComponent* last = owned_.back();
    delete last;  // removes itself from owned_
  }
}

// ---------------------------------------------------------------- controls

namespace {

// Qt tells a widget that is not shown of its new size only when it is
// shown, so the aligned children of a control on a page behind (or not yet
// shown) would keep the old size, and whatever is placed in them then was
// placed for that: the window library aligns them at once, and so do we.
// The page control's widget: the size of its sheets, which Qt works out only
// while it is shown, from the tab row and the frame of its style.
class PageWidget : public QTabWidget {
 public:
  QSize page_size() const {
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).size();
  }
};

// The tab row's height, as a style of the tab bar alone: a widget's own
// style is not its children's, where a style sheet of the page control would
// be every control's on its pages, each polished and painted through Qt's
// style-sheet style. Everything else is the application's style.
class Tab_Height_Style final : public QProxyStyle {
 public:
  explicit Tab_Height_Style(int height)
      : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), height_(height) {
    setParent(qApp);
  }
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_TabBarTab) s.setHeight(height_);
    return s;
  }

 private:
  int height_;
};

// One style per height for all tab rows, kept with the application.
QStyle* tab_height_style(int height) {
  static std::map<int, QPointer<QStyle>> styles;
  QPointer<QStyle>& style = styles[height];
  if (!style) style = new Tab_Height_Style(height);
  return style;
}

void realign_if_hidden(TControl* c, QSize before) {
  if (c->widget()->isVisible()) return;  // its resize event does it
  // A page control not shown lays its sheets out only when shown: they
  // change by as much as it did (the tab row keeps its height).
  // Its sheets are the page control's to place, not aligned children.
  if (auto* pages = dynamic_cast<TPageControl*>(c)) {
    if (c->widget()->size() != before) pages->size_hidden_pages();
    return;
  }
  if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->realign();
}

}  // namespace

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), w_(widget) {
  control_of()[w_] = this;
  Visible.store(true);
  Enabled.store(true);
  Color.store(clDefault);
  Font.Color.store(clWindowText);
  Font.Size.store(0);
  Parent.bind([this](TWinControl* p) {
    QWidget* host = p ? p->client_widget() : nullptr;
    // A new parent keeps the control's own Visible: Qt hides a widget it
    // reparents, and the hide event would otherwise store that.
    const bool shown = Visible;
    if (w_->parentWidget() != host) w_->setParent(host);
    Visible.store(shown);
    if (listed_in_ && listed_in_ != p) listed_in_->remove_child(this);
    if (p) p->add_child(this);
    w_->setGeometry(Left, Top, Width, Height);
    w_->setVisible(Visible);
    if (p) p->realign();
  });
  auto geometry = [this](const int&) {
    const QSize before = w_->size();
    w_->setGeometry(Left, Top, Width, Height);
    realign_if_hidden(this, before);
    if (Parent.get()) Parent.get()->realign();
  };
  Left.bind(geometry);
  Top.bind(geometry);
  Width.bind(geometry);
  Height.bind(geometry);
  Visible.bind([this](const bool& v) { w_->setVisible(v); });
  Enabled.bind([this](const bool& v) { w_->setEnabled(v); });
  Color.bind([this](const TColor& c) { apply_color(c); });
  Caption.bind([this](const String& s) { apply_caption(s); });
  Hint.bind([this](const String& s) { w_->setToolTip(qs(s)); });
  BiDiMode.bind([this](const TBiDiMode& m) {
    w_->setLayoutDirection(m == bdRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  });
  Align.bind([this](const TAlign&) {
    if (Parent.get()) Parent.get()->realign();
  });
  auto font = [this](const auto&) { apply_font(); };
  Font.Size.bind(font);
  Font.Color.bind(font);
  Font.Name.bind(font);
  Font.Style.bind(font);
}

TControl::~TControl() {
  destroy_components();
  control_of().erase(w_);
  if (listed_in_) listed_in_->remove_child(this);
  // Qt would delete the child widgets with this one; their controls live on
  // until their owners free them, so they are taken out first.
  for (QObject* child : w_->children()) {
    if (TControl* c = find_control(child)) {
      c->widget()->hide();
      c->widget()->setParent(nullptr);
      c->Parent.store(nullptr);
    }
  }
  delete w_;
}

TPoint TControl::ClientOrigin() const {
  const QPoint at = w_->mapToGlobal(QPoint(0, 0));
  return TPoint{at.x(), at.y()};
}

void TControl::SetBounds(int left, int top, int width, int height) {
  Left.store(left);
  Top.store(top);
  Width.store(width);
  Height = height;
}

void TControl::Repaint() {
  before_paint();
  w_->repaint();
}

namespace {

// Marks what a control's content occupies for painting. In a scroll area
// that is its viewport and its visible headers: marking the whole control
// would paint its scroll bars too (their gradients are the dearest part of a
// list's paint), and they change only with their own range and position.
void mark_content_dirty(QWidget* w) {
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  if (!area) {
    w->update();
    return;
  }
  area->viewport()->update();
  for (QHeaderView* header : area->findChildren<QHeaderView*>(Qt::FindDirectChildrenOnly))
    if (header->isVisible()) header->viewport()->update();
}

// Holds a widget's painting back after each paint: its updates are switched
// off (with its children's) until the time is up, changes of its item model
// and its own invalidations are noted meanwhile, and then its content is
// painted once if anything changed. A scroll bar is painted again only when
// its range, position or place changed meanwhile (a moved position paints
// the content too). The attribute is set directly, as switching updates
// back on with setUpdatesEnabled would repaint even when nothing changed.
class Paint_Pacer final : public QObject {
 public:
  Paint_Pacer(QWidget* widget, int ms) : QObject(widget), widget_(widget) {
    setObjectName(NAME);
    pacers()[widget] = this;
    timer_.setSingleShot(true);
    timer_.setInterval(ms);
    connect(&timer_, &QTimer::timeout, this, [this] { resume(); });
    watch(widget);
    watch_window();
    for (QWidget* child : widget->findChildren<QWidget*>()) watch(child);
    if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
      QAbstractItemModel* m = view->model();
      auto note = [this] { changed(); };
      connect(m, &QAbstractItemModel::dataChanged, this, note);
      connect(m, &QAbstractItemModel::rowsInserted, this, note);
      connect(m, &QAbstractItemModel::rowsRemoved, this, note);
      connect(m, &QAbstractItemModel::modelReset, this, note);
      connect(m, &QAbstractItemModel::layoutChanged, this, note);
    }
  }
  void changed() {
    if (timer_.isActive() || resuming_) missed_ = true;
  }
  // A list outside its rest lays its rows out once before the paint that
  // comes (the call is handled before the paint's request, which waits
  // behind the other events): the layout Qt leaves to a timer after that
  // paint would paint the list once more before its rest starts.
  void lay_out_before_paint() {
    auto* view = qobject_cast<QAbstractItemView*>(widget_);
    if (!view || timer_.isActive() || layout_asked_) return;
    layout_asked_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, view] {
          layout_asked_ = false;
          if (timer_.isActive()) return;
          if (TControl* c = find_control(widget_)) c->before_paint();
          view->doItemsLayout();
        },
        Qt::QueuedConnection);
  }
  void set_interval(int ms) { timer_.setInterval(ms); }
  ~Paint_Pacer() override { pacers().erase(widget_); }
  // The widget's pacer, if it has one (looked up at every invalidation).
  static Paint_Pacer* of(QWidget* w) {
    const auto found = pacers().find(w);
    return found == pacers().end() ? nullptr : found->second;
  }
  static constexpr const char* NAME = "durovazod_paint_pacer";

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Every paint of the window, however it was asked (a pass of the message
    // loop, or at once by another of its controls, which paints whatever of
    // the window waits, this control's content too), draws what the control
    // has written by then, also late: a paint between a change and the
    // queued layout drew the old content.
    if (o == window_) {
      if (e->type() == QEvent::UpdateRequest && widget_->isVisible() && widget_->updatesEnabled())
        bring_up_to_date();
      return false;
    }
    if (o == widget_ && e->type() == QEvent::ParentChange) watch_window();
    // After the paints of one pass the widget rests for the interval.
    if (e->type() == QEvent::Paint && !timer_.isActive()) {
      timer_.start();
      QTimer::singleShot(0, this, [this] {
        if (timer_.isActive()) hold(true);
      });
    }
    return false;
  }

 private:
  // What a scroll bar shows, taken when the hold starts.
  struct Bar_Look {
    QPointer<QScrollBar> bar;
    int minimum = 0, maximum = 0, value = 0, page = 0;
    bool visible = false;
    QRect place;
    static Bar_Look of(QScrollBar* b) {
      return {b, b->minimum(), b->maximum(), b->value(), b->pageStep(), b->isVisible(), b->geometry()};
    }
    bool same_as(const Bar_Look& o) const {
      return minimum == o.minimum && maximum == o.maximum && value == o.value && page == o.page &&
             visible == o.visible && place == o.place;
    }
  };
  static std::unordered_map<const QWidget*, Paint_Pacer*>& pacers() {
    static std::unordered_map<const QWidget*, Paint_Pacer*> all;
    return all;
  }
  void watch(QWidget* w) { w->installEventFilter(this); }
  // The window the widget lies in is asked before each of its paints.
  void watch_window() {
    QWidget* window = widget_->window();
    if (window == widget_ || window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    window_->installEventFilter(this);
  }
  // What the control writes late goes in, and a list whose rows that
  // changed lays them out at once; true when anything changed.
  bool bring_up_to_date() {
    TControl* c = find_control(widget_);
    if (!c) return false;
    const bool missed = missed_;
    resuming_ = true;
    missed_ = false;
    c->before_paint();
    resuming_ = false;
    const bool brought = missed_;
    if (auto* view = qobject_cast<QAbstractItemView*>(widget_); view && brought) view->doItemsLayout();
    missed_ = missed;
    return brought;
  }
  void hold(bool on) {
    widget_->setAttribute(Qt::WA_UpdatesDisabled, on);
    for (QWidget* child : widget_->findChildren<QWidget*>()) child->setAttribute(Qt::WA_UpdatesDisabled, on);
    if (!on) return;
    bars_.clear();
    for (QScrollBar* bar : widget_->findChildren<QScrollBar*>()) bars_.push_back(Bar_Look::of(bar));
  }
  void resume() {
    // What the control writes late goes in while its updates are still off,
    // and is painted now; a list lays its rows out at once (the layout Qt
    // leaves to a timer would paint it a second time).
    if (bring_up_to_date()) missed_ = true;
    hold(false);
    bool scrolled = false;
    for (const Bar_Look& then : bars_) {
      if (!then.bar) continue;
      const Bar_Look now = Bar_Look::of(then.bar);
      if (now.same_as(then)) continue;
      then.bar->update();
      scrolled = scrolled || now.value != then.value;
    }
    bars_.clear();
    if (!missed_ && !scrolled) return;
    missed_ = false;
    if (qobject_cast<QAbstractScrollArea*>(widget_)) {
      mark_content_dirty(widget_);
      return;
    }
    widget_->update();
    for (QWidget* child : widget_->findChildren<QWidget*>()) child->update();
  }
  QWidget* widget_;
  QPointer<QWidget> window_;
  QTimer timer_;
  bool missed_ = false;
  bool resuming_ = false;
  bool layout_asked_ = false;
  std::vector<Bar_Look> bars_;
};

}  // namespace

void TControl::Invalidate() {
  if (Paint_Pacer* pacer = Paint_Pacer::of(w_)) {
    pacer->changed();
    pacer->lay_out_before_paint();
  }
  mark_content_dirty(w_);
}

void paint_at_most_every(QWidget* widget, int ms) {
  if (Paint_Pacer* pacer = Paint_Pacer::of(widget))
    pacer->set_interval(ms);
  else
    new Paint_Pacer(widget, ms);
}

void TControl::PaintAtMostEvery(int ms) { paint_at_most_every(w_, ms); }

void TControl::BringToFront() {
  w_->raise();
  if (w_->isWindow()) w_->activateWindow();
}

void TControl::sync_from_widget() {
  QRect g = w_->geometry();
  Left.store(g.x());
  Top.store(g.y());
  Width.store(g.width());
  Height.store(g.height());
  Visible.store(!w_->isHidden());
}

void TControl::apply_color(TColor c) {
  if (c == clDefault || c == clNone) return;
  QPalette pal = w_->palette();
  pal.setColor(QPalette::Window, qcolor(c));
  pal.setColor(QPalette::Base, qcolor(c));
  pal.setColor(QPalette::Button, qcolor(c));
  w_->setPalette(pal);
  w_->setAutoFillBackground(true);
}

void TControl::apply_font() {
  QFont f = w_->font();
  if (Font.Size > 0) f.setPointSize(Font.Size);
  if (!Font.Name.get().IsEmpty()) f.setFamily(qs(Font.Name));
  f.setBold(Font.Style & fsBold);
  f.setItalic(Font.Style & fsItalic);
  f.setUnderline(Font.Style & fsUnderline);
  w_->setFont(f);
  QPalette pal = w_->palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    pal.setColor(role, qcolor(Font.Color));
  w_->setPalette(pal);
}

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {}

TWinControl::~TWinControl() {
  destroy_components();
  // Children owned elsewhere outlive their parent: they are shown nowhere.
  for (TControl* c : controls_) {
    c->Parent.store(nullptr);
    c->listed_in_ = nullptr;
    c->widget()->hide();
    c->widget()->setParent(nullptr);
  }
  controls_.clear();
}

void TWinControl::add_child(TControl* c) {
  if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) controls_.push_back(c);
  c->listed_in_ = this;
}

void TWinControl::remove_child(TControl* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  if (c->listed_in_ == this) c->listed_in_ = nullptr;
}

void TWinControl::realign() {
  QRect r = client_widget()->rect();
  auto place = [](TControl* c, int x, int y, int w, int h) {
    c->Left.store(x);
    c->Top.store(y);
    c->Width.store(std::max(0, w));
    c->Height.store(std::max(0, h));
    const QSize before = c->widget()->size();
    c->widget()->setGeometry(x, y, std::max(0, w), std::max(0, h));
    realign_if_hidden(c, before);
  };
  int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
  // Right to left, as in the window library, a left-aligned child stands at
  // the right edge and a right-aligned one at the left. Qt mirrors only its
  // own layouts, not the geometry we give the children, so the swap is ours.
  // The direction is the window's (the language sets it there): a control
  // keeps the direction it was made with, which may be the other language's.
  const bool mirrored = client_widget()->window()->layoutDirection() == Qt::RightToLeft;
  auto side = [mirrored](TAlign a) {
    if (!mirrored) return a;
    return a == alLeft ? alRight : a == alRight ? alLeft : a;
  };
  // Right-aligned children are placed before left-aligned ones, and a
  // left-aligned child gets no more than the width they left, so no two
  // aligned children overlap (in either reading direction).
  auto side_width = [&left, &right](TControl* c, TAlign pass) {
    return pass == alLeft ? std::min<int>(c->Width, std::max(0, right - left)) : c->Width.get();
  };
  for (TAlign pass : {alTop, alBottom, alRight, alLeft, alClient}) {
    for (TControl* c : controls_) {
      if (c->Align != pass || !c->Visible) continue;
      switch (side(pass)) {
        case alTop: place(c, left, top, right - left, c->Height); top += c->Height; break;
        case alBottom:
          place(c, left, bottom - c->Height, right - left, c->Height);
          bottom -= c->Height;
          break;
        case alLeft:
          place(c, left, top, side_width(c, pass), bottom - top);
          left += c->Width;
          break;
        case alRight: {
          const int w = side_width(c, pass);
          place(c, right - w, top, w, bottom - top);
          right -= w;
          break;
        }
        default: place(c, left, top, right - left, bottom - top); break;
      }
    }
  }
}

// ---------------------------------------------------------------- text lists

int TStrings::Add(const String& s) {
  items_.push_back(s);
  if (changed) changed();
  return Count() - 1;
}

void TStrings::Clear() {
  items_.clear();
  if (changed) changed();
}

void TStrings::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  items_.erase(items_.begin() + i);
  if (changed) changed();
}

String TStrings::Strings(int i) const { return i >= 0 && i < Count() ? items_[i] : String(); }

void TStrings::SetString(int i, const String& s) {
  if (i < 0 || i >= Count()) return;
  items_[i] = s;
  if (changed) changed();
}

String TStrings::Text() const {
  std::wstring all;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i) all += L'\n';
    all += items_[i].wide();
  }
  return String(all);
}

int TStrings::IndexOf(const String& s) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i] == s) return i;
  return -1;
}

// ---------------------------------------------------------------- forms

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, new QWidget(nullptr, Qt::Window)), Canvas(new TCanvas) {
  Visible.store(false);
  w_->setAttribute(Qt::WA_QuitOnClose, false);
  Width.store(640);
  Height.store(480);
  w_->resize(640, 480);
  BorderIcons.store(biSystemMenu | biMinimize | biMaximize);
  auto flags = [this](const auto&) { apply_flags(); };
  FormStyle.bind(flags);
  BorderStyle.bind(flags);
  BorderIcons.bind(flags);
  Visible.bind([this](const bool& v) { apply_visible(v); });
  Left.bind([this](const int&) { w_->move(Left, Top); });
  Top.bind([this](const int&) { w_->move(Left, Top); });
  Width.bind([this](const int&) { w_->resize(Width, Height); });
  Height.bind([this](const int&) { w_->resize(Width, Height); });
  WindowState.store(wsNormal);
  WindowState.bind([this](const TWindowState& state) {
    Qt::WindowStates now = w_->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
    if (state == wsMaximized) now |= Qt::WindowMaximized;
    if (state == wsMinimized) now |= Qt::WindowMinimized;
    w_->setWindowState(now);
  });
}

TForm::~TForm() {
  DoDestroy();
  if (Application) Application->forget_form(this);
  delete Canvas;
}

void TForm::apply_caption(const String& c) { w_->setWindowTitle(qs(c)); }

void TForm::apply_flags() {
  bool shown = w_->isVisible();
  Qt::WindowFlags f = BorderStyle == bsDialog ? Qt::Dialog : Qt::Window;
  if (BorderStyle == bsNone) f |= Qt::FramelessWindowHint;
  f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (BorderIcons & biSystemMenu) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (BorderIcons & biMinimize) f |= Qt::WindowMinimizeButtonHint;
  if (BorderIcons & biMaximize) f |= Qt::WindowMaximizeButtonHint;
  if (BorderIcons & biHelp) f |= Qt::WindowContextHelpButtonHint;
  if (FormStyle == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  lifted_on_top_ = false;
  w_->setWindowFlags(f);
  if (shown) w_->show();
}

// A window of the program stays above the main window and is centred over
// it: its transient parent is the main window once that is on the screen.
static void own_by_main_form(QWidget* w) {
  if (!Application || !Application->MainForm) return;
  QWidget* main = Application->MainForm->widget();
  if (main == w || !main->isVisible() || !main->windowHandle() || !w->windowHandle()) return;
  w->windowHandle()->setTransientParent(main->windowHandle());
}

// The main window's work area on the screen (below its header), or an empty
// rectangle while the main window is not shown, gives none, or is w itself.
static QRect main_work_area(const QWidget* w) {
  if (!Application || !Application->MainForm || !Application->WorkArea) return {};
  const QWidget* main = Application->MainForm->widget();
  if (main == w || !main->isVisible()) return {};
  const TRect r = Application->WorkArea();
  if (r.Right <= r.Left || r.Bottom <= r.Top) return {};
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

// Moves a window (its frame) inside the area, centred in it or as little as
// it must; a window larger than the area keeps to its top left corner, or,
// when it may fit, is first made as small as the area (its aligned controls
// follow), so that it opens whole.
static void place_inside(QWidget* w, const QRect& area, bool centre, bool fit = false) {
  // A window that was never on the screen has no frame yet: the window
  // system gives it one like the main window's around the client area (with
  // the borders a maximised main window lacks), and that client area opens
  // where the window is put.
  QMargins margins = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
  const bool framed = !margins.isNull();
  if (!framed && Application && Application->MainForm && Application->MainForm->widget()->windowHandle()) {
    margins = Application->MainForm->widget()->windowHandle()->frameMargins();
    if (!margins.isNull()) margins += QMargins(2, 2, 2, 2);
  }
  const QSize room(area.width() - margins.left() - margins.right(), area.height() - margins.top() - margins.bottom());
  if (fit && room.isValid() && (w->width() > room.width() || w->height() > room.height()))
    w->resize(std::min(w->width(), room.width()), std::min(w->height(), room.height()));
  const QRect frame = w->geometry().marginsAdded(margins);
  QPoint at = centre ? area.center() - QPoint(frame.width() / 2, frame.height() / 2) : frame.topLeft();
  at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
  at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
  if (at == frame.topLeft()) return;
  w->move(framed ? at : at + QPoint(margins.left(), margins.top()));
}

// True while another shown window of the program stays on top.
static bool other_window_on_top(const QWidget* w) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != w && top->isVisible() && (top->windowFlags() & Qt::WindowStaysOnTopHint) &&
        !(top->windowFlags() & Qt::ToolTip))
      return true;
  return false;
}

// The field that takes the keyboard when the form opens: its active control,
// else the first shown field that is no button.
static QWidget* first_field(QWidget* w, TWinControl* active) {
  if (active && active->widget()->isVisible() && active->widget()->isEnabled()) return active->widget();
  for (QWidget* c : w->findChildren<QWidget*>())
    if (c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
        !qobject_cast<QAbstractButton*>(c))
      return c;
  return nullptr;
}

void TForm::apply_visible(bool v) {
  // A window of the program opening while the main window is shown (a
  // modal dialog at any time) comes in front and takes the keyboard.
  const bool opening = v && (modal_ || !w_->isVisible());
  const bool comes_in_front = opening && (modal_ || main_work_area(w_).isValid());
  if (opening) {
    // In front of the windows that stay on top too, as long as it is shown.
    const bool lift = comes_in_front && FormStyle != fsStayOnTop && (modal_ || other_window_on_top(w_));
    if (lift != lifted_on_top_) {
      lifted_on_top_ = lift;
      w_->setWindowFlag(Qt::WindowStaysOnTopHint, lift || FormStyle == fsStayOnTop);
    }
  }
  w_->setVisible(v);
  if (!v && lifted_on_top_) {
    lifted_on_top_ = false;
    w_->setWindowFlag(Qt::WindowStaysOnTopHint, FormStyle == fsStayOnTop);
  }
  if (!comes_in_front || !w_->isVisible()) return;
  // A window the program opens by itself while a dialog waits for an answer
  // leaves the keyboard with the dialog.
  if (!modal_ && QApplication::activeModalWidget()) return;
  w_->raise();
  w_->activateWindow();
  // A window system that leaves the focus with a window it hid (the
  // offscreen one does) reports nothing when the same window opens again:
  // it would take no keys. It is made the active window itself.
  if (QGuiApplication::focusWindow() == w_->windowHandle() && QApplication::activeWindow() != w_)
    QApplication::setActiveWindow(w_);
  // A window of buttons only keeps the keyboard itself: no button is armed
  // for a stray key.
  if (QWidget* first = first_field(w_, ActiveControl))
    first->setFocus(Qt::ActiveWindowFocusReason);
  else
    w_->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm::handle_show() {
  own_by_main_form(w_);
  // Every window of the program opens inside the main window's work area,
  // never over its header: a dialog in its middle each time, a window
  // centred by design in its middle the first time, any other where it was
  // put, moved in as far as it must.
  const QRect work = main_work_area(w_);
  const bool first = !shown_once_;
  shown_once_ = true;
  if (work.isValid()) {
    place_inside(w_, work, modal_ || (first && Position != poDesigned), FitWorkArea);
  } else if (first && Position != poDesigned && w_->screen()) {
    QRect area = w_->screen()->availableGeometry();
    if (Position == poMainFormCenter && Application && Application->MainForm &&
        Application->MainForm != this && Application->MainForm->widget()->isVisible())
      area = Application->MainForm->widget()->geometry();
    w_->move(area.center() - QPoint(w_->width() / 2, w_->height() / 2));
  }
  if (OnShow) guarded([&] { OnShow(this); });
}

bool TForm::handle_key(int key, QObject* target) {
  // A key goes up from the focused widget through its parents: only its
  // first arrival counts. A focused button and an open cell editor keep
  // their own use of the key.
  if (target != QApplication::focusWidget() && target != w_) return false;
  if (qobject_cast<QAbstractButton*>(target)) return false;
  for (QWidget* p = qobject_cast<QWidget*>(target); p && p != w_; p = p->parentWidget())
    if (qobject_cast<QAbstractItemView*>(p)) return false;
  const bool cancel = key == Qt::Key_Escape;
  for (QPushButton* b : w_->findChildren<QPushButton*>()) {
    auto* button = dynamic_cast<TButton*>(find_control(b));
    if (!button || !(cancel ? button->Cancel : button->Default)) continue;
    if (!b->isVisible() || !b->isEnabled()) continue;
    b->click();
    return true;
  }
  return false;
}

void TForm::handle_resize() {
  if (!OnResize || resize_pending_) return;
  resize_pending_ = true;
  QTimer::singleShot(0, w_, [this] {
    resize_pending_ = false;
    if (OnResize) guarded([&] { OnResize(this); });
  });
}

void TForm::handle_paint() {
  ++paints_;
  if (OnPaint) guarded([&] { OnPaint(this); });
}

bool TForm::handle_close() {
  TCloseAction action = (Application && Application->MainForm == this) ? caFree : caHide;
  if (OnClose) guarded([&] { OnClose(this, action); });
  if (action == caNone) return false;
  if (modal_ && ModalResult == mrNone) ModalResult = mrCancel;
  if (action == caFree && Application && Application->MainForm == this) Application->Terminate();
  return true;
}

void TForm::Close() { w_->close(); }

TRect TForm::FrameRect() const {
  const QRect f = w_->frameGeometry();
  return TRect{f.left(), f.top(), f.right() + 1, f.bottom() + 1};
}

void TForm::Repaint() {
  QWindow* win = w_->windowHandle();
  if (w_->isVisible() && win && !win->isExposed()) {
    ++vcl_timers_held;
    const unsigned paints = paints_;
    QElapsedTimer waited;
    waited.start();
    while (!win->isExposed() && waited.elapsed() < 500)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    --vcl_timers_held;
    // Its coming on the screen painted it as it is now.
    if (paints_ != paints && win->isExposed()) return;
  }
  w_->repaint();
}

int TForm::ShowModal() {
  ModalResult = mrNone;
  modal_ = true;
  w_->setWindowModality(Qt::ApplicationModal);
  // A dialog opens over the middle of the work area each time (handle_show),
  // in front of every other window of the program, those that stay on top
  // (the ongoing-details window) too, with the keyboard in its first field
  // (apply_visible).
  Visible = true;
  while (ModalResult == mrNone && !w_->isHidden() && !(Application && Application->Terminated()))
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  Visible = false;
  w_->setWindowModality(Qt::NonModal);
  modal_ = false;
  return ModalResult;
}

void TForm::DoDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (OnDestroy) guarded([&] { OnDestroy(this); });
}

// ---------------------------------------------------------------- timers

int vcl_timers_held = 0;

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), timer_(new QTimer) {
  Interval.store(1000);
  Enabled.store(false);
  QObject::connect(timer_, &QTimer::timeout, [this] {
    if (OnTimer && !vcl_timers_held) guarded([&] { OnTimer(this); });
  });
  auto apply = [this](const auto&) {
    if (Enabled && Interval > 0)
      timer_->start(Interval);
    else
      timer_->stop();
  };
  Interval.bind(apply);
  Enabled.bind(apply);
}

TTimer::~TTimer() { delete timer_; }

// ---------------------------------------------------------------- controls

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new QFrame) {
  SetBounds(0, 0, 185, 41);
  auto* frame = static_cast<QFrame*>(w_);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Color = clBtnFace;
  BevelOuter.store(bvRaised);
  BevelInner.store(bvNone);
  Alignment.store(taCenter);
  auto bevel = [this, frame](const TPanelBevel&) {
    TPanelBevel b = BevelOuter != bvNone ? BevelOuter.get() : BevelInner.get();
    frame->setFrameStyle(b == bvNone    ? QFrame::NoFrame
                         : b == bvLowered ? (QFrame::Panel | QFrame::Sunken)
                                          : (QFrame::Panel | QFrame::Raised));
  };
  BevelOuter.bind(bevel);
  BevelInner.bind(bevel);
}

void TPanel::apply_caption(const String& c) {
  auto* label = w_->findChild<QLabel*>("vcl_panel_caption", Qt::FindDirectChildrenOnly);
  if (!label) {
    label = new QLabel(w_);
    label->setObjectName("vcl_panel_caption");
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setGeometry(w_->rect());
    label->lower();
  }
  label->setText(qs(c));
  label->setVisible(!c.IsEmpty());
}

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new QLabel) {
  auto* l = static_cast<QLabel*>(w_);
  l->setTextFormat(Qt::PlainText);
  Layout.store(tlCenter);
  auto align = [this, l](const auto&) {
    const Qt::Alignment across = Alignment == taCenter        ? Qt::AlignHCenter
                                 : Alignment == taRightJustify ? Qt::AlignRight
                                                               : Qt::AlignLeft;
    const Qt::Alignment down = Layout == tlTop ? Qt::AlignTop : Layout == tlBottom ? Qt::AlignBottom : Qt::AlignVCenter;
    l->setAlignment(across | down);
  };
  Alignment.bind(align);
  Layout.bind(align);
  WordWrap.bind([l](const bool& v) { l->setWordWrap(v); });
  Transparent.bind([l](const bool& v) { l->setAutoFillBackground(!v); });
}

void TLabel::apply_caption(const String& c) {
  auto* l = static_cast<QLabel*>(w_);
  l->setText(qs(c));
  // Labels size themselves to their text unless they wrap, are aligned or
  // have AutoSize off.
  if (AutoSize && !WordWrap && Align == alNone) {
    l->adjustSize();
    Width.store(l->width());
    Height.store(l->height());
  }
}

int fitting_point_size(QFont font, const QRect& room, int flags, const QString& text, int largest) {
  if (room.width() <= 0 || room.height() <= 0) return largest;
  for (int size = largest; size > 6; --size) {
    font.setPointSize(size);
    const QRect need = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
    if (need.width() <= room.width() && need.height() <= room.height()) return size;
  }
  return 6;
}

int TLabel::FittingFontSize(int largest) const {
  auto* l = static_cast<QLabel*>(w_);
  return fitting_point_size(l->font(), l->contentsRect(), Qt::AlignCenter | (l->wordWrap() ? Qt::TextWordWrap : 0),
                            l->text(), largest);
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, new QLineEdit) {
  SetBounds(0, 0, 121, 21);
  auto* e = static_cast<QLineEdit*>(w_);
  Text.bind([e](const String& s) { e->setText(qs(s)); });
  PasswordChar.store(0);
  PasswordChar.bind([e](const wchar_t& c) {
    e->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
  });
  QObject::connect(e, &QLineEdit::textChanged, [this](const QString& s) {
    Text.store(from_qs(s));
    if (OnChange) guarded([&] { OnChange(this); });
  });
}

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner, new QTextEdit), Lines(new TStrings) {
  SetBounds(0, 0, 185, 89);
  auto* m = static_cast<QTextEdit*>(w_);
  m->setAcceptRichText(false);
  // The window library's memo has colours of its own, the window's and its
  // text's, and does not take its parent's: on a dark panel it is still
  // white with black text.
  Color = clWindow;
  Font.Color = clWindowText;
  ScrollBars.store(ssNone);
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto align_all = [this, m] {
    Qt::Alignment a = Alignment == taCenter         ? Qt::AlignHCenter
                      : Alignment == taRightJustify ? Qt::AlignRight
                                                    : Qt::AlignLeft;
    QTextCursor cur(m->document());
    cur.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(a);
    cur.mergeBlockFormat(f);
  };
  auto mirroring = std::make_shared<bool>(false);
  Lines->changed = [this, m, align_all, mirroring] {
    *mirroring = true;
    m->setPlainText(qs(Lines->Text()));
    align_all();
    *mirroring = false;
  };
  // What the user types becomes the lines; an empty memo has none.
  QObject::connect(m, &QTextEdit::textChanged, [this, m, mirroring] {
    if (*mirroring) return;
    std::vector<String> lines;
    QString text = m->toPlainText();
    if (!text.isEmpty())
      for (const QString& line : text.split('\n')) lines.push_back(from_qs(line));
    Lines->store_lines(std::move(lines));
  });
  Alignment.bind([align_all](const TAlignment&) { align_all(); });
  ReadOnly.bind([m](const bool& v) { m->setReadOnly(v); });
  WordWrap.store(true);
  WordWrap.bind([m](const bool& v) {
    m->setLineWrapMode(v ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  });
  ScrollBars.bind([m](const TScrollStyle& s) {
    m->setVerticalScrollBarPolicy((s == ssVertical || s == ssBoth) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
    m->setHorizontalScrollBarPolicy((s == ssHorizontal || s == ssBoth) ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAlwaysOff);
  });
}

TMemo::~TMemo() { delete Lines; }

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton) {
  SetBounds(0, 0, 75, 25);
  QObject::connect(static_cast<QPushButton*>(w_), &QPushButton::clicked, [this] {
    if (OnClick) guarded([&] { OnClick(this); });
    if (ModalResult != mrNone) {
      for (QWidget* top = w_->window(); top; top = nullptr)
        if (auto* f = dynamic_cast<TForm*>(find_control(top))) f->ModalResult = ModalResult;
    }
  });
}

void TButton::apply_caption(const String& c) { static_cast<QPushButton*>(w_)->setText(qs(c)); }

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner, new QToolButton) {
  SetBounds(0, 0, 23, 22);
  QObject::connect(static_cast<QToolButton*>(w_), &QToolButton::clicked, [this] {
    if (OnClick) guarded([&] { OnClick(this); });
  });
}

void TToolButton::apply_caption(const String& c) {
  static_cast<QToolButton*>(w_)->setText(qs(c));
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new QCheckBox) {
  SetBounds(0, 0, 97, 17);
  auto* b = static_cast<QCheckBox*>(w_);
  Checked.bind([b](const bool& v) {
    QSignalBlocker block(b);
    b->setChecked(v);
  });
  QObject::connect(b, &QCheckBox::toggled, [this](bool v) {
    Checked.store(v);
    if (OnClick) guarded([&] { OnClick(this); });
  });
}

void TCheckBox::apply_caption(const String& c) { static_cast<QCheckBox*>(w_)->setText(qs(c)); }

namespace {
class DropDownCombo : public QComboBox {
 public:
  std::function<void()> dropped;
  void showPopup() override {
    if (dropped) dropped();
    QComboBox::showPopup();
  }
};
}  // namespace

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner, new DropDownCombo), Items(new TStrings) {
  SetBounds(0, 0, 145, 21);
  auto* cb = static_cast<DropDownCombo*>(w_);
  ItemIndex.store(-1);
  Items->changed = [this, cb] {
    QSignalBlocker block(cb);
    cb->clear();
    for (int i = 0; i < Items->Count(); ++i) cb->addItem(qs(Items->Strings(i)));
    cb->setCurrentIndex(ItemIndex < Items->Count() ? ItemIndex : -1);
    ItemIndex.store(cb->currentIndex());
  };
  ItemIndex.bind([cb](const int& i) {
    QSignalBlocker block(cb);
    cb->setCurrentIndex(i);
  });
  QObject::connect(cb, &QComboBox::activated, [this](int i) {
    ItemIndex.store(i);
    if (OnChange) guarded([&] { OnChange(this); });
  });
  cb->dropped = [this] {
    if (OnDropDown) guarded([&] { OnDropDown(this); });
  };
  Style.store(csDropDownList);
  Style.bind([cb](const TComboBoxStyle& st) { cb->setEditable(st != csDropDownList); });
}

TComboBox::~TComboBox() { delete Items; }

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner, new QListWidget), Items(new TStrings) {
  SetBounds(0, 0, 121, 97);
  auto* l = static_cast<QListWidget*>(w_);
  ItemIndex.store(-1);
  Items->changed = [this, l] {
    QSignalBlocker block(l);
    l->clear();
    for (int i = 0; i < Items->Count(); ++i) l->addItem(qs(Items->Strings(i)));
    ItemIndex.store(-1);
  };
  ItemIndex.bind([l](const int& i) {
    QSignalBlocker block(l);
    l->setCurrentRow(i);
  });
  QObject::connect(l, &QListWidget::itemClicked, [this, l](QListWidgetItem* item) {
    ItemIndex.store(l->row(item));
    if (OnClick) guarded([&] { OnClick(this); });
  });
}

TListBox::~TListBox() { delete Items; }

void TComboBox::SetText(const String& text) {
  auto* cb = static_cast<QComboBox*>(w_);
  QSignalBlocker block(cb);
  if (cb->isEditable())
    cb->setEditText(qs(text));
  else
    cb->setCurrentIndex(cb->findText(qs(text)));
  ItemIndex.store(cb->currentIndex());
}

String TComboBox::Text() const { return from_qs(static_cast<QComboBox*>(w_)->currentText()); }

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {
  PageControl.bind([this](TPageControl* const& pc) {
    if (pc) pc->insert_page(this);
  });
  TabVisible.store(true);
  TabVisible.bind([this](const bool&) {
    if (PageControl.get()) PageControl.get()->update_tab_visible(this);
  });
  // A sheet's parent is its page control.
  Parent.bind([this](TWinControl* const& p) { PageControl = dynamic_cast<TPageControl*>(p); });
  // A sheet behind another stays behind when it is made visible: its page
  // control shows it when it comes to the front. Shown at once, it lay over
  // the sheet in front, and every control made on it then was polished,
  // shown and laid out as it came.
  Visible.bind([this](const bool& v) {
    TPageControl* pc = PageControl;
    if (v && pc && static_cast<QTabWidget*>(pc->widget())->currentWidget() != w_) return;
    w_->setVisible(v);
  });
}

TTabSheet::~TTabSheet() {
  if (PageControl.get()) PageControl.get()->remove_page(this);
}

int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl;
  if (!pc) return -1;
  for (int i = 0; i < pc->PageCount(); ++i)
    if (pc->Pages(i) == this) return i;
  return -1;
}

void TTabSheet::apply_caption(const String&) {
  if (PageControl.get()) PageControl.get()->update_page_caption(this);
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner, new PageWidget) {
  SetBounds(0, 0, 289, 193);
  auto* tw = static_cast<QTabWidget*>(w_);
  ActivePageIndex.store(-1);
  ActivePageIndex.bind([tw](const int& i) {
    QSignalBlocker block(tw);
    tw->setCurrentIndex(i);
  });
  // Qt's tab row never wraps: a row of tabs wider than the control scrolls
  // with arrows whether or not several rows were asked for.
  tw->setUsesScrollButtons(true);
  tw->tabBar()->setFocusPolicy(Qt::StrongFocus);
  TabHeight.bind([this, tw](const int& h) {
    tw->tabBar()->setStyle(h > 0 ? tab_height_style(h) : nullptr);
    // The page control makes room for the row at once, as at a change of
    // its own style (the tab bar alone would ask for it later); not shown,
    // its sheets are given the new page area.
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(tw, &changed);
    if (!tw->isVisible()) size_hidden_pages();
  });
  QObject::connect(tw, &QTabWidget::currentChanged, [this](int i) {
    ActivePageIndex.store(i);
    if (OnChange) guarded([&] { OnChange(this); });
  });
}

TPageControl::~TPageControl() {
  destroy_components();
  for (TTabSheet* page : pages_) page->PageControl.store(nullptr);
  pages_.clear();
}

void TPageControl::size_pages_as(const TTabSheet* shown) {
  auto* tw = static_cast<QTabWidget*>(w_);
  if (!shown || tw->currentWidget() != shown->widget()) return;
  const QRect area = shown->widget()->geometry();
  for (TTabSheet* page : pages_) {
    if (page == shown || page->widget()->geometry() == area) continue;
    const QSize before = page->widget()->size();
    page->widget()->setGeometry(area);
    page->sync_from_widget();
    realign_if_hidden(page, before);
  }
}

void TPageControl::size_hidden_pages() {
  const QRect area(QPoint(0, 0), static_cast<PageWidget*>(w_)->page_size());
  for (TTabSheet* page : pages_) {
    const QSize before = page->widget()->size();
    if (page->widget()->geometry() == area) continue;
    page->widget()->setGeometry(area);
    page->sync_from_widget();
    realign_if_hidden(page, before);
  }
}

// A tab hidden from the row is also passed over by its arrow keys (the bar's
// tab is disabled; the page itself keeps its state).
// Either is set only when it changes: Qt lays the row out again at every
// setting of the enabled state, the same one too.
static void show_tab(QTabWidget* tw, int index, bool shown) {
  if (tw->isTabVisible(index) != shown) tw->setTabVisible(index, shown);
  if (tw->tabBar()->isTabEnabled(index) != shown) tw->tabBar()->setTabEnabled(index, shown);
}

void TPageControl::insert_page(TTabSheet* page) {
  if (std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
  pages_.push_back(page);
  add_child(page);
  auto* tw = static_cast<QTabWidget*>(w_);
  QSignalBlocker block(tw);
  tw->addTab(page->widget(), qs(page->Caption));
  show_tab(tw, tw->indexOf(page->widget()), page->TabVisible);
  // A new sheet takes the page area's size at once, as its content is
  // usually laid out before the page control is next laid out; a page
  // control not shown has laid out none of its sheets (the one in front
  // neither), so the area is worked out from its size.
  if (QWidget* stack = page->widget()->parentWidget()) {
    QWidget* shown = tw->currentWidget();
    if (!tw->isVisible())
      page->widget()->setGeometry(QRect(QPoint(0, 0), static_cast<PageWidget*>(w_)->page_size()));
    else
      page->widget()->setGeometry(shown && shown != page->widget() ? shown->geometry() : stack->rect());
    page->sync_from_widget();
  }
  ActivePageIndex.store(tw->currentIndex());
}

void TPageControl::remove_page(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  pages_.erase(it);
  remove_child(page);
  auto* tw = static_cast<QTabWidget*>(w_);
  tw->removeTab(tw->indexOf(page->widget()));
}

void TPageControl::update_page_caption(TTabSheet* page) {
  auto* tw = static_cast<QTabWidget*>(w_);
  const int index = tw->indexOf(page->widget());
  const QString text = qs(page->Caption);
  // Qt lays the whole tab row out again at every new text, the same one too
  // (a refresh of the screen texts gives every page its caption again).
  if (index >= 0 && tw->tabText(index) == text) return;
  tw->setTabText(index, text);
}

void TPageControl::update_tab_visible(TTabSheet* page) {
  auto* tw = static_cast<QTabWidget*>(w_);
  show_tab(tw, tw->indexOf(page->widget()), page->TabVisible);
}

TTabSheet* TPageControl::ActivePage() const {
  int i = ActivePageIndex;
  return i >= 0 && i < PageCount() ? pages_[i] : nullptr;
}

// ---------------------------------------------------------------- grids

namespace {

// Paints a plain cell of a string grid (text only, not selected, no focus,
// no colour of its own) with the text laid out once: a grid that moves its
// rows (a trace list taking a line on top) paints the same texts at other
// places, and the style lays each text out three times a paint. Any other
// cell is the style's.
// A grid's cell whose text is wider than the cell shows it whole as its tool
// tip (headings are the grid's fixed cells); a whole text has none.
bool show_cut_cell_tip(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                       const QModelIndex& index) {
  if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid()) return false;
  const QString text = index.data(Qt::DisplayRole).toString();
  const QVariant own = index.data(Qt::FontRole);
  const QFont font = own.canConvert<QFont>() ? own.value<QFont>() : option.font;
  const QFontMetrics metrics(font);
  const QRect cell = view->visualRect(index);
  const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  int widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  if (text.isEmpty() || widest + margin <= cell.width()) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  QToolTip::showText(event->globalPos(), text, view, cell);
  return true;
}

class Plain_Cell_Painter final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    return show_cut_cell_tip(event, view, option, index) ||
           QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem look(option);
    initStyleOption(&look, index);
    if (!plain(look)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    if (look.text.isEmpty()) return;
    const QWidget* view = look.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    // The style's text margin and colour group.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    QPalette::ColorGroup group = look.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(look.state & QStyle::State_Active)) group = QPalette::Inactive;
    const QRectF box = QRectF(look.rect).adjusted(margin, 0, -margin, 0);
    // A wrapping view (a table's default) breaks a text wider than its cell
    // at words, the block centred upright in the cell.
    const int width = look.features & QStyleOptionViewItem::WrapText ? static_cast<int>(box.width()) : -1;
    const QStaticText& text = laid_out(look.text, look.font, width, look.rect.height());
    const qreal top = box.top() + (box.height() - text.size().height()) / 2;
    painter->save();
    painter->setClipRect(look.rect);
    painter->setFont(look.font);
    painter->setPen(look.palette.color(group, QPalette::Text));
    painter->drawStaticText(QPointF(box.left(), top), text);
    painter->restore();
  }

 private:
  static bool plain(const QStyleOptionViewItem& o) {
    constexpr auto marked = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver |
                            QStyle::State_Editing;
    constexpr auto extras = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
                            QStyleOptionViewItem::Alternate;
    return !(o.state & marked) && !(o.features & extras) && o.backgroundBrush.style() == Qt::NoBrush &&
           o.direction == Qt::LeftToRight && o.displayAlignment == (Qt::AlignLeft | Qt::AlignVCenter) &&
           !o.text.contains(QLatin1Char('\n'));
  }
  // The text as the style shows it in a box of that width and height: a
  // wrapping view breaks a wider text at words and shows the lines that fit
  // (the first at least), the last of them with an ellipsis when the text
  // goes on; a width of -1 keeps the text on one line.
  const QStaticText& laid_out(const QString& text, const QFont& font, int width, int height) const {
    if (font != font_) {
      texts_.clear();
      font_ = font;
    }
    const QString key = QString::number(width) + QLatin1Char('x') + QString::number(height) + QLatin1Char('|') + text;
    if (QStaticText* kept = texts_.object(key)) return *kept;
    QString shown = text;
    if (width >= 0 && QFontMetricsF(font).horizontalAdvance(text) > width) {
      QTextLayout layout(text, font);
      QTextOption wrap;
      wrap.setWrapMode(QTextOption::WordWrap);
      layout.setTextOption(wrap);
      layout.beginLayout();
      qreal used = 0;
      QStringList lines;
      bool cut = false;
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (!lines.isEmpty() && used + line.height() > height) {
          cut = true;
          break;
        }
        used += line.height();
        lines << text.mid(line.textStart(), line.textLength());
      }
      layout.endLayout();
      // The last line shown ends in an ellipsis when more would follow.
      if (cut) lines.last() += QChar(0x2026);
      shown = lines.join(QChar::LineSeparator);
    }
    auto* made = new QStaticText(shown);
    made->setTextFormat(Qt::PlainText);
    made->setPerformanceHint(QStaticText::AggressiveCaching);
    made->prepare(QTransform(), font);
    texts_.insert(key, made);
    return *made;
  }
  mutable QFont font_;
  // More than the rows a trace list keeps, times its two columns.
  mutable QCache<QString, QStaticText> texts_{2048};
};

}  // namespace

TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner, new QTableWidget) {
  SetBounds(0, 0, 320, 120);
  auto* t = static_cast<QTableWidget*>(w_);
  t->horizontalHeader()->hide();
  t->horizontalHeader()->setMinimumSectionSize(1);
  t->verticalHeader()->hide();
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setTextElideMode(Qt::ElideNone);  // cells clip their text
  t->setItemDelegate(new Plain_Cell_Painter(t));
  ColCount.store(5);
  RowCount.store(5);
  FixedRows.store(1);
  FixedCols.store(1);
  DefaultColWidth.store(64);
  DefaultRowHeight.store(24);
  t->setColumnCount(5);
  t->setRowCount(5);
  t->horizontalHeader()->setDefaultSectionSize(64);
  t->verticalHeader()->setDefaultSectionSize(24);
  ColCount.bind([t](const int& n) { t->setColumnCount(std::max(0, n)); });
  RowCount.bind([t](const int& n) { t->setRowCount(std::max(0, n)); });
  // The fixed rows are the table's first rows here and scroll with it: the
  // top row comes right below them.
  TopRow.bind([this, t](const int& row) {
    const int below_fixed = row - FixedRows;
    if (below_fixed <= 0 || below_fixed >= t->rowCount())
      t->scrollToTop();
    else
      t->scrollTo(t->model()->index(below_fixed, 0), QAbstractItemView::PositionAtTop);
  });
  DefaultColWidth.bind([t](const int& w) {
    t->horizontalHeader()->setDefaultSectionSize(w);
    for (int c = 0; c < t->columnCount(); ++c) t->setColumnWidth(c, w);
  });
  DefaultRowHeight.bind([t](const int& h) {
    t->verticalHeader()->setMinimumSectionSize(1);
    t->verticalHeader()->setDefaultSectionSize(h);
  });
  GridLineWidth.store(1);
  Options.store(TGridOptions{{0x1F, 0, 0}});
  FixedColor.store(clBtnFace);
  auto lines = [this, t] {
    t->setShowGrid(GridLineWidth.get() > 0 && (Options.get().has(goVertLine) || Options.get().has(goHorzLine)));
  };
  GridLineWidth.bind([lines](const int&) { lines(); });
  Options.bind([lines, t](const TGridOptions& o) {
    lines();
    t->setSelectionBehavior(o.has(goRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  });
  ScrollBars.store(ssBoth);
  ScrollBars.bind([t](const TScrollStyle& s) {
    t->setVerticalScrollBarPolicy((s == ssVertical || s == ssBoth) ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy((s == ssHorizontal || s == ssBoth) ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
  });
}

void TStringGrid::apply_color(TColor c) {
  TControl::apply_color(c);
  if (c == clDefault || c == clNone) return;
  QWidget* viewport = static_cast<QTableWidget*>(w_)->viewport();
  QPalette pal = viewport->palette();
  pal.setColor(QPalette::Base, qcolor(c));
  viewport->setPalette(pal);
}

String TStringGrid::Cell(int col, int row) const {
  if (OnBringUpToDate) OnBringUpToDate();
  auto* t = static_cast<QTableWidget*>(w_);
  QTableWidgetItem* it = t->item(row, col);
  return it ? from_qs(it->text()) : String();
}

void TStringGrid::SetCell(int col, int row, String text) {
  auto* t = static_cast<QTableWidget*>(w_);
  if (col < 0 || row < 0 || col >= t->columnCount() || row >= t->rowCount()) return;
  QTableWidgetItem* it = t->item(row, col);
  if (!it) {
    // A new cell comes with its text: one change of the model, not two.
    if (!text.IsEmpty()) t->setItem(row, col, new QTableWidgetItem(qs(text)));
    return;
  }
  // Redrawing a list rewrites mostly the same texts; unchanged cells cost
  // no repaint.
  QString q = qs(text);
  if (it->text() != q) it->setText(q);
}

int TStringGrid::ColWidth(int col) const {
  return static_cast<QTableWidget*>(w_)->columnWidth(col);
}

void TStringGrid::SetColWidth(int col, int width) {
  static_cast<QTableWidget*>(w_)->setColumnWidth(col, width);
}

void TStringGrid::InsertRows(int row, int count) {
  auto* t = static_cast<QTableWidget*>(w_);
  if (row < 0 || row > t->rowCount() || count <= 0) return;
  // All rows in one change of the model: the view and its header take
  // them in once.
  t->model()->insertRows(row, count);
  RowCount.store(t->rowCount());
}

void TStringGrid::RemoveRows(int row, int count) {
  auto* t = static_cast<QTableWidget*>(w_);
  if (row < 0 || row >= t->rowCount() || count <= 0) return;
  t->model()->removeRows(row, std::min(count, t->rowCount() - row));
  RowCount.store(t->rowCount());
}

int TStringGrid::CurrentRow() const { return static_cast<QTableWidget*>(w_)->currentRow(); }

namespace {
// The keyboard's row commands of an advanced grid (see TNavigation).
class GridRowKeys : public QObject {
 public:
  GridRowKeys(TAdvStringGrid* grid, QTableWidget* table) : QObject(table), grid_(grid), table_(table) {}
  bool eventFilter(QObject*, QEvent* ev) override {
    // An open editor takes its keys itself: they do not reach the table.
    if (ev->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(ev);
    const int row = table_->currentRow(), fixed = grid_->FixedRows.get();
    auto asked = [&](const auto& event, auto... args) {
      bool can = true;
      if (event) guarded([&] { event(grid_, args..., can); });
      return can;
    };
    if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier && grid_->Navigation.AllowInsertRow &&
        row >= fixed) {
      if (asked(grid_->OnCanInsertRow, row)) grid_->InsertRows(row, 1);
      return true;
    }
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier &&
        grid_->Navigation.AllowDeleteRow && row >= fixed) {
      if (asked(grid_->OnCanDeleteRow, row)) grid_->RemoveRows(row, 1);
      return true;
    }
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && grid_->Navigation.AllowAddRow &&
        row == table_->rowCount() - 1) {
      if (asked(grid_->OnCanAddRow)) grid_->RowCount = grid_->RowCount.get() + 1;
      return false;  // the arrow then moves into the new row
    }
    return false;
  }

 private:
  TAdvStringGrid* grid_;
  QTableWidget* table_;
};
}  // namespace

namespace {
// The fixed-cell events of the advanced grids, by grid; an entry goes with
// its grid's widget.
std::map<const TAdvStringGrid*, fixed_cell_event>& fixed_cell_events() {
  static std::map<const TAdvStringGrid*, fixed_cell_event> events;
  return events;
}
}  // namespace

void set_fixed_cell_event(TAdvStringGrid* grid, fixed_cell_event event) {
  if (grid == nullptr) return;
  auto& events = fixed_cell_events();
  if (events.find(grid) == events.end())
    QObject::connect(grid->widget(), &QObject::destroyed, [grid] { fixed_cell_events().erase(grid); });
  events[grid] = std::move(event);
}

bool is_fixed_cell(TAdvStringGrid* grid, int col, int row) {
  auto& events = fixed_cell_events();
  auto at = events.find(grid);
  bool fixed = false;
  if (at != events.end() && at->second) guarded([&] { at->second(grid, row, col, fixed); });
  return fixed;
}

namespace {
// Where a cell keeps its shape: the shape, fill, pen and alignments.
constexpr int SHAPE_ROLE = Qt::UserRole + 1;

struct Cell_Shape {
  int shape = -1;
  TColor fill = clAqua, pen = clBlack;
  int halign = haCenter, valign = vaTop;
};

Cell_Shape cell_shape(const QModelIndex& index) {
  Cell_Shape s;
  const QVariantList v = index.data(SHAPE_ROLE).toList();
  if (v.size() != 5) return s;
  s = {v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt()};
  return s;
}

// An arrow pointing up or down, its height three fifths of the cell's
// smaller side, placed by the shape's alignments.
void draw_cell_shape(QPainter* p, const QRect& cell, const Cell_Shape& s) {
  if (s.shape != csArrowUp && s.shape != csArrowDown) return;
  const int size = std::max(4, std::min(cell.width(), cell.height()) * 3 / 5);
  const int left = s.halign == haLeft    ? cell.left() + 2
                   : s.halign == haRight ? cell.right() - size - 1
                                         : cell.left() + (cell.width() - size) / 2;
  const int top = s.valign == vaTop      ? cell.top() + 2
                  : s.valign == vaBottom ? cell.bottom() - size - 1
                                         : cell.top() + (cell.height() - size) / 2;
  const double w = size, h = size;
  // The head is the half of the arrow towards its point, the shaft a third
  // of its width.
  QPolygonF arrow;
  arrow << QPointF(w / 2, 0) << QPointF(w, h / 2) << QPointF(w * 2 / 3, h / 2) << QPointF(w * 2 / 3, h)
        << QPointF(w / 3, h) << QPointF(w / 3, h / 2) << QPointF(0, h / 2);
  if (s.shape == csArrowDown)
    for (QPointF& point : arrow) point.setY(h - point.y());
  arrow.translate(left, top);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(QPen(qcolor(s.pen), 1));
  p->setBrush(qcolor(s.fill));
  p->drawPolygon(arrow);
  p->restore();
}

// Paints each cell of an advanced grid on the colour its OnGetCellColor
// gives, and the cell's shape over it.
class CellColourDelegate : public QStyledItemDelegate {
 public:
  // Owned by the grid's table widget, which deletes it with itself.
  CellColourDelegate(TAdvStringGrid* g, QObject* owner) : QStyledItemDelegate(owner), grid_(g) {}
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    return show_cut_cell_tip(event, view, option, index) ||
           QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (!grid_->OnGetCellColor) {
      QStyledItemDelegate::paint(p, option, index);
      draw_cell_shape(p, option.rect, cell_shape(index));
      return;
    }
    TBrush brush;
    TFont font;
    // The text starts in the grid's own font colour (the fixed font's in
    // the fixed cells of a grid with a font of its own); the handler may
    // change it.
    const bool fixed = index.row() < grid_->FixedRows || index.column() < grid_->FixedCols;
    font.Color.store(fixed && !grid_->ParentFont ? grid_->FixedFont.Color : grid_->Font.Color);
    brush.Color = clWhite;
    guarded([&] { grid_->OnGetCellColor(grid_, index.row(), index.column(), 0, &brush, &font); });
    p->fillRect(option.rect, qcolor(brush.Color));
    p->setFont(option.font);
    p->setPen(qcolor(font.Color));
    p->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                index.data().toString());
    draw_cell_shape(p, option.rect, cell_shape(index));
  }
  // The editor the grid's OnGetEditorType chooses for the cell.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    if (is_fixed_cell(grid_, index.column(), index.row())) return nullptr;
    bool can_edit = true;
    if (grid_->OnCanEditCell) guarded([&] { grid_->OnCanEditCell(grid_, index.row(), index.column(), can_edit); });
    if (!can_edit) return nullptr;
    TEditorType type = edNormal;
    if (grid_->OnGetEditorType)
      guarded([&] { grid_->OnGetEditorType(grid_, index.column(), index.row(), type); });
    if (type == edComboEdit || type == edComboList) {
      if (grid_->OnComboDropDown)
        guarded([&] { grid_->OnComboDropDown(grid_, index.column(), index.row()); });
      auto* combo = new QComboBox(parent);
      combo->setEditable(type == edComboEdit);
      for (const String& item : grid_->combo_items()) combo->addItem(qs(item));
      return combo;
    }
    if (type == edDate) {
      auto* date = new QDateEdit(parent);
      date->setCalendarPopup(true);
      date->setDisplayFormat(DATE_CELL_FORMAT);
      return date;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && type == edNumeric) {
      static const QRegularExpression number("-?[0-9]*");
      line->setValidator(new QRegularExpressionValidator(number, line));
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && type == edPassword)
      line->setEchoMode(QLineEdit::Password);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && type == edFloat) {
      static const QRegularExpression real("-?[0-9]*[.]?[0-9]*([eE][-+]?[0-9]*)?");
      line->setValidator(new QRegularExpressionValidator(real, line));
    }
    return editor;
  }
  // A date editor opens on the cell's date, or on today when it holds none.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
      const QString text = index.data(Qt::EditRole).toString().trimmed();
      QDate held = QDate::fromString(text, DATE_CELL_FORMAT);
      if (!held.isValid()) held = QDate::fromString(text, "d/M/yyyy");
      date->setDate(held.isValid() ? held : QDate::currentDate());
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  // What the user typed into a cell.
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // An editor closed on the text it opened with changed no cell.
    const QVariant before = model->data(index, Qt::EditRole);
    if (auto* date = qobject_cast<QDateEdit*>(editor))
      model->setData(index, date->date().toString(DATE_CELL_FORMAT), Qt::EditRole);
    else
      QStyledItemDelegate::setModelData(editor, model, index);
    if (model->data(index, Qt::EditRole).toString() == before.toString()) return;
    TRect r{index.column(), index.row(), index.column(), index.row()};
    if (grid_->OnCellsChanged) guarded([&] { grid_->OnCellsChanged(grid_, r); });
  }

 private:
  TAdvStringGrid* grid_;
};
}  // namespace

TAdvStringGrid::TAdvStringGrid(TComponent* AOwner) : TStringGrid(AOwner) {
  auto* t = static_cast<QTableWidget*>(w_);
  t->setItemDelegate(new CellColourDelegate(this, t));
  ShowSelection.store(true);
  Editing.bind([t](const bool& v) {
    t->setEditTriggers(v ? (QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                            QAbstractItemView::EditKeyPressed)
                         : QAbstractItemView::NoEditTriggers);
  });
  ShowSelection.bind([t](const bool& v) {
    t->setSelectionMode(v ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
  });
  QObject::connect(t, &QTableWidget::cellClicked, [this](int row, int col) {
    if (OnClickCell) guarded([&] { OnClickCell(this, row, col); });
  });
  t->installEventFilter(new GridRowKeys(this, t));
  QObject::connect(t, &QTableWidget::cellDoubleClicked, [this](int row, int col) {
    if (OnDblClickCell) guarded([&] { OnDblClickCell(this, row, col); });
  });
}

TColor TAdvStringGrid::CellColor(int col, int row) const {
  auto* t = static_cast<QTableWidget*>(w_);
  QTableWidgetItem* it = t->item(row, col);
  if (!it || it->background().style() == Qt::NoBrush) return clNone;
  QColor q = it->background().color();
  return q.red() | (q.green() << 8) | (q.blue() << 16);
}

// The item of a cell of the grid, made when the cell has none; null
// outside the grid.
static QTableWidgetItem* made_item(QTableWidget* t, int col, int row) {
  if (col < 0 || row < 0 || col >= t->columnCount() || row >= t->rowCount()) return nullptr;
  QTableWidgetItem* it = t->item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    t->setItem(row, col, it);
  }
  return it;
}

void TAdvStringGrid::SetCellColor(int col, int row, TColor c) {
  if (QTableWidgetItem* it = made_item(static_cast<QTableWidget*>(w_), col, row))
    it->setBackground(c == clNone ? QBrush() : QBrush(qcolor(c)));
}

void TAdvStringGrid::AddButton(int col, int row, int width, int height, const String& caption) {
  auto* t = static_cast<QTableWidget*>(w_);
  if (col < 0 || row < 0 || col >= t->columnCount() || row >= t->rowCount()) return;
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* button = new QPushButton(qs(caption), holder);
  button->setObjectName("cell_button");
  button->setFixedSize(std::max(1, width), std::max(1, height));
  layout->addWidget(button, 0, Qt::AlignCenter);
  QObject::connect(button, &QPushButton::clicked, [this, t, holder] {
    // The cell the button stands in now (rows may have moved).
    for (int r = 0; r < t->rowCount(); ++r)
      for (int c = 0; c < t->columnCount(); ++c)
        if (t->cellWidget(r, c) == holder) {
          if (OnButtonClick) guarded([&] { OnButtonClick(this, c, r); });
          return;
        }
  });
  t->setCellWidget(row, col, holder);
}

void TAdvStringGrid::RemoveButton(int col, int row) {
  auto* t = static_cast<QTableWidget*>(w_);
  if (t->cellWidget(row, col)) t->removeCellWidget(row, col);
}

QWidget* TAdvStringGrid::button_widget(int col, int row) const {
  QWidget* holder = static_cast<QTableWidget*>(w_)->cellWidget(row, col);
  return holder ? holder->findChild<QPushButton*>("cell_button") : nullptr;
}

int TAdvStringGrid::CellInt(int col, int row) const {
  bool ok = false;
  const int value = qs(Cell(col, row)).trimmed().toInt(&ok);
  return ok ? value : 0;
}

void TAdvStringGrid::SetCellInt(int col, int row, int value) {
  SetCell(col, row, from_qs(QString::number(value)));
}

double TAdvStringGrid::CellFloat(int col, int row) const {
  bool ok = false;
  const double value = qs(Cell(col, row)).trimmed().toDouble(&ok);
  return ok ? value : 0;
}

void TAdvStringGrid::SetCellFloat(int col, int row, double value) {
  SetCell(col, row, from_qs(QString::asprintf("%7.2f", value)));
}

void TAdvStringGrid::AddShape(int col, int row, TCellShape shape, TColor fill, TColor pen, TCellHAlign halign,
                              TCellVAlign valign) {
  if (QTableWidgetItem* it = made_item(static_cast<QTableWidget*>(w_), col, row))
    it->setData(SHAPE_ROLE, QVariantList{static_cast<int>(shape), fill, pen, static_cast<int>(halign),
                                         static_cast<int>(valign)});
}

int TAdvStringGrid::ShapeOf(int col, int row) const {
  auto* t = static_cast<QTableWidget*>(w_);
  QTableWidgetItem* it = t->item(row, col);
  return it ? cell_shape(t->model()->index(row, col)).shape : -1;
}

String TAdvStringGrid::ButtonCaption(int col, int row) const {
  auto* b = static_cast<QPushButton*>(button_widget(col, row));
  return b ? from_qs(b->text()) : String();
}

// ---------------------------------------------------------------- HTML list box

std::string html_list_markup_to_rich_text(const std::string& markup) {
  QString s = QString::fromUtf8(markup.c_str());
  int indent = 0;
  static const QRegularExpression ind(R"re(<ind\s+x\s*=\s*"(\d+)"\s*>?)re");
  QRegularExpressionMatch m = ind.match(s);
  if (m.hasMatch()) indent = m.captured(1).toInt();
  s.remove(ind);
  static const QRegularExpression font(R"(<font([^>]*)>)");
  static const QRegularExpression attr(R"re((bgcolor|color)\s*=\s*"([^"]*)")re");
  QString out;
  int pos = 0;
  for (auto it = font.globalMatch(s); it.hasNext();) {
    QRegularExpressionMatch f = it.next();
    out += s.mid(pos, f.capturedStart() - pos);
    QString style;
    for (auto a = attr.globalMatch(f.captured(1)); a.hasNext();) {
      QRegularExpressionMatch am = a.next();
      style += (am.captured(1) == "bgcolor" ? "background-color:" : "color:") + am.captured(2) + ";";
    }
    out += "<span style=\"" + style + "\">";
    pos = f.capturedEnd();
  }
  out += s.mid(pos);
  out.replace("</font>", "</span>");
  return QString("<p style=\"margin-left:%1px; margin-top:0; margin-bottom:0\">%2</p>")
      .arg(indent)
      .arg(out)
      .toUtf8()
      .toStdString();
}

namespace {

// The HTML list box's lines as its view reads them: each line's rich text,
// made once when the line comes. A line added at the end is one inserted
// row, so adding costs the same however many lines are there.
class Html_Lines final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= rowCount({})) return {};
    return rows_[static_cast<size_t>(index.row())];
  }
  // Brings the rows to the items: the lines taken from the front since are
  // removed and those added at the end inserted; after any other change
  // (reset) they are shown anew.
  void follow(const TStrings& items, int dropped_in_front, bool reset) {
    const int n = items.Count();
    if (reset || n < static_cast<int>(rows_.size()) - dropped_in_front) {
      beginResetModel();
      rows_.clear();
      endResetModel();
    } else if (const int dropped = std::min(dropped_in_front, static_cast<int>(rows_.size())); dropped > 0) {
      beginRemoveRows({}, 0, dropped - 1);
      rows_.erase(rows_.begin(), rows_.begin() + dropped);
      endRemoveRows();
    }
    const int kept = static_cast<int>(rows_.size());
    if (n <= kept) return;
    beginInsertRows({}, kept, n - 1);
    for (int i = kept; i < n; ++i) rows_.push_back(rich_text(items.Strings(i).utf8()));
    endInsertRows();
  }

 private:
  // A log's lines repeat ("OK", the same request again): the rich text of
  // the last lines is kept, so a repeated line is not converted again.
  QString rich_text(const std::string& markup) {
    auto kept = made_.find(markup);
    if (kept != made_.end()) return kept->second;
    if (made_.size() >= MADE_KEPT) made_.clear();
    QString text = QString::fromStdString(html_list_markup_to_rich_text(markup));
    made_.emplace(markup, text);
    return text;
  }
  static constexpr size_t MADE_KEPT = 512;
  std::unordered_map<std::string, QString> made_;
  std::deque<QString> rows_;
};

// Paints a line's rich text; only the rows in sight are painted. The laid
// out lines are kept for the next paints (most rows of a paint were in the
// last one, and many lines of a log are alike).
class Html_Line_Painter final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool wrap = false;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    look.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &look, painter, view);
    painter->save();
    painter->translate(option.rect.topLeft());
    painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
    laid_out(index, option)->drawContents(painter);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QTextDocument* doc = laid_out(index, option);
    return QSize(static_cast<int>(doc->idealWidth()) + 1, static_cast<int>(doc->size().height()) + 1);
  }

 private:
  QTextDocument* laid_out(const QModelIndex& index, const QStyleOptionViewItem& option) const {
    const QString text = index.data().toString();
    const int width = wrap ? option.rect.width() : 0;
    const QString key = QString::number(width) + '|' + option.font.key() + '|' + text;
    if (QTextDocument* kept = docs_.object(key)) return kept;
    auto* doc = new QTextDocument;
    doc->setDocumentMargin(1);
    doc->setDefaultFont(option.font);
    if (width > 0) doc->setTextWidth(width);
    doc->setHtml(text);
    docs_.insert(key, doc);
    return doc;
  }
  mutable QCache<QString, QTextDocument> docs_{256};
};

}  // namespace

THTMListBox::THTMListBox(TComponent* AOwner) : TWinControl(AOwner, new QListView), Items(new TStrings) {
  SetBounds(0, 0, 121, 97);
  auto* view = static_cast<QListView*>(w_);
  auto* lines = new Html_Lines(view);
  auto* painter = new Html_Line_Painter(view);
  view->setModel(lines);
  view->setItemDelegate(painter);
  // One line's height for every line: the layout never measures the others.
  view->setUniformItemSizes(true);
  Multiline.bind([view, painter](const bool& v) {
    painter->wrap = v;
    view->setWordWrap(v);
    view->setUniformItemSizes(!v);
  });
  // The view takes the lines at the next pass of the event loop, all that
  // came until then at once (before it paints): a log that gets forty lines
  // in one tick pays one insertion of rows, outside the tick.
  Items->changed = [this] {
    const int n = Items->Count();
    if (n < seen_count_) reset_ = true;
    seen_count_ = n;
    if (follow_asked_) return;
    follow_asked_ = true;
    QMetaObject::invokeMethod(
        w_,
        [this] {
          follow_asked_ = false;
          follow_items();
        },
        Qt::QueuedConnection);
  };
}

THTMListBox::~THTMListBox() { delete Items; }

void THTMListBox::follow_items() const {
  auto* lines = static_cast<Html_Lines*>(static_cast<QListView*>(w_)->model());
  lines->follow(*Items, dropped_in_front_, reset_);
  dropped_in_front_ = 0;
  reset_ = false;
}

int THTMListBox::line_count() const {
  follow_items();
  return static_cast<QListView*>(w_)->model()->rowCount();
}

void THTMListBox::chat_add_item(const char* markup) {
  // The oldest line goes first when the list is full; the view follows both
  // changes with the line added.
  if (Items->Count() >= MAX_LINES) {
    auto follow = std::move(Items->changed);
    Items->changed = nullptr;
    Items->Delete(0);
    Items->changed = follow;
    ++dropped_in_front_;
    seen_count_ = Items->Count();
  }
  Items->Add(String(markup));
}

void THTMListBox::chat_clear() { Items->Clear(); }

void THTMListBox::chat_refresh() { w_->update(); }

// ---------------------------------------------------------------- images and shapes

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new QLabel) {
  SetBounds(0, 0, 105, 105);
  auto* l = static_cast<QLabel*>(w_);
  auto show = [this, l] {
    if (Picture.Width() <= 0) {
      l->clear();
      return;
    }
    l->setPixmap(Picture.pixmap());
    l->setScaledContents(Stretch);
  };
  Picture.changed = show;
  Stretch.bind([l](const bool& v) { l->setScaledContents(v); });
  // A picture smaller than its image starts at the image's top left corner
  // in either reading direction, so the mouse's positions are the picture's
  // own pixels.
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop | Qt::AlignAbsolute);
  // Moves without a button held reach OnMouseMove too.
  l->setMouseTracking(true);
}

TAnimate::TAnimate(TComponent* AOwner) : TControl(AOwner, new QProgressBar) {
  SetBounds(0, 0, 100, 20);
  auto* bar = static_cast<QProgressBar*>(w_);
  bar->setTextVisible(false);
  bar->setRange(0, 1);
  Active.bind([bar](const bool& on) { bar->setRange(0, on ? 0 : 1); });
}

TShape::TShape(TComponent* AOwner) : TControl(AOwner, new QWidget) {
  SetBounds(0, 0, 65, 65);
  Shape.bind([this](const TShapeType&) { w_->update(); });
}

// ---------------------------------------------------------------- canvas

void TCanvas::apply() {
  painter_->setPen(Pen.Width > 0 ? QPen(qcolor(Pen.Color), Pen.Width) : QPen(Qt::NoPen));
  painter_->setBrush(Brush.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(qcolor(Brush.Color)));
  QFont f = painter_->font();
  if (Font.Size > 0) f.setPointSize(Font.Size);
  if (!Font.Name.get().IsEmpty()) f.setFamily(qs(Font.Name));
  f.setBold(Font.Style & fsBold);
  painter_->setFont(f);
}

void TCanvas::TextOut(int x, int y, const String& text) {
  if (!painter_) return;
  apply();
  painter_->setPen(qcolor(Font.Color));
  QFontMetrics fm(painter_->font(), painter_->device());
  painter_->drawText(QPoint(x, y + fm.ascent()), qs(text));
}

void TCanvas::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

namespace {

// A level or upright line of a pen up to 4 pixels wide is the rectangle the
// pen's square sweeps from one end to the other (half the pen before the
// start, the rest after the end). It is filled straight into the pixels:
// the stroker hands a tall line to the painting threads a few rows at a
// time and waits for them, which costs more than the line (a live video
// frame's region outline). False when the line is left to the stroker.
bool fill_straight_line(QPainter* painter, const TPen& pen, int x1, int y1, int x2, int y2) {
  if (pen.Width < 1 || pen.Width > 4 || (x1 != x2 && y1 != y2)) return false;
  if (!painter->worldTransform().isIdentity() || painter->testRenderHint(QPainter::Antialiasing) ||
      painter->compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  const int before = pen.Width / 2, after = pen.Width - 1 - before;
  const int left = std::min(x1, x2) - before, right = std::max(x1, x2) + after;
  const int top = std::min(y1, y2) - before, bottom = std::max(y1, y2) + after;
  painter->fillRect(QRect(left, top, right - left + 1, bottom - top + 1), qcolor(pen.Color));
  return true;
}

}  // namespace

void TCanvas::LineTo(int x, int y) {
  if (painter_) {
    // A line needs no font: pen and brush as apply() sets them.
    painter_->setPen(Pen.Width > 0 ? QPen(qcolor(Pen.Color), Pen.Width) : QPen(Qt::NoPen));
    painter_->setBrush(Brush.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(qcolor(Brush.Color)));
    if (!fill_straight_line(painter_, Pen, x_, y_, x, y)) painter_->drawLine(x_, y_, x, y);
  }
  x_ = x;
  y_ = y;
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (!painter_) return;
  apply();
  painter_->drawRect(left, top, right - left - 1, bottom - top - 1);
}

void TCanvas::FillRect(const TRect& r) {
  if (!painter_) return;
  painter_->fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), qcolor(Brush.Color));
}

int TCanvas::TextWidth(const String& text) {
  if (!painter_) return 0;
  apply();
  return QFontMetrics(painter_->font(), painter_->device()).horizontalAdvance(qs(text));
}

int TCanvas::TextHeight(const String&) {
  if (!painter_) return 0;
  apply();
  return QFontMetrics(painter_->font(), painter_->device()).height();
}

// ---------------------------------------------------------------- pop-up menus

void TMenuItem::Click() {
  if (OnClick) guarded([&] { OnClick(this); });
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), menu_(new QMenu) {}

TPopupMenu::~TPopupMenu() { delete menu_; }

TMenuItem* TPopupMenu::Add(const char* name, const char* caption) {
  auto* item = new TMenuItem(this);
  item->Name = name;
  item->Caption = caption;
  Items.push_back(item);
  return item;
}

void TPopupMenu::Popup(int X, int Y) {
  auto* menu = static_cast<QMenu*>(menu_);
  menu->clear();
  for (TMenuItem* item : Items) {
    QAction* a = menu->addAction(qs(item->Caption));
    a->setObjectName(qs(item->Name));
    QObject::connect(a, &QAction::triggered, [item] { item->Click(); });
  }
  menu->popup(QPoint(X, Y));
}

void TPopupMenu::attach(TControl* control) {
  QWidget* w = control->widget();
  w->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(w, &QWidget::customContextMenuRequested, [this, w](const QPoint& at) {
    const QPoint global = w->mapToGlobal(at);
    Popup(global.x(), global.y());
  });
}

QWidget* TPopupMenu::widget() const { return menu_; }

// ---------------------------------------------------------------- touch keyboard

TAdvPopupTouchKeyBoard::TAdvPopupTouchKeyBoard(TComponent* AOwner)
    : TComponent(AOwner),
      pad_(new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)) {
  pad_->setAttribute(Qt::WA_ShowWithoutActivating);
  pad_->setObjectName("PopKeys");
  // A key press goes to the widget that has the focus, as if typed.
  auto send = [](int key, const QString& text) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  };
  auto key_button = [this](const QString& caption, const char* name, int x, int y, int w) {
    auto* b = new QPushButton(caption, pad_);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(x, y, w, 40);
    return b;
  };
  // The QWERTY rows and the marks a name may hold ("_", "-", "."); the
  // letters are small, and shown small, unless Shift was pressed, which
  // holds for the next letter.
  const char* rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM_-."};
  const int indent[] = {0, 0, 22, 66};
  auto* shift = new QPushButton("Shift", pad_);
  auto letters = std::make_shared<std::vector<QPushButton*>>();
  int y = 4;
  for (int r = 0; r < 4; r++) {
    int x = 4 + indent[r];
    for (const char* k = rows[r]; *k; ++k) {
      const char key = *k;
      QPushButton* b = key_button(QString(QChar(key)).toLower(), "", x, y, 40);
      if (QChar(key).isLetter()) letters->push_back(b);
      QObject::connect(b, &QPushButton::clicked, [send, shift, key] {
        const bool upper = shift->isChecked();
        shift->setChecked(false);
        send(key, upper ? QString(QChar(key)) : QString(QChar(key)).toLower());
      });
      x += 44;
    }
    y += 44;
  }
  QObject::connect(shift, &QPushButton::toggled, [letters](bool upper) {
    for (QPushButton* b : *letters) b->setText(upper ? b->text().toUpper() : b->text().toLower());
  });
  // The row of the special keys, and Backspace at the end of the digits.
  QPushButton* back = key_button("Backspace", "key_backspace", 4 + 10 * 44, 4, 84);
  QObject::connect(back, &QPushButton::clicked, [send] { send(Qt::Key_Backspace, QString()); });
  shift->setObjectName("key_shift");
  shift->setFocusPolicy(Qt::NoFocus);
  shift->setCheckable(true);
  shift->setGeometry(4, 3 * 44 + 4, 62, 40);
  QPushButton* enter = key_button("Enter", "key_enter", 4 + 22 + 9 * 44, 2 * 44 + 4, 84);
  QObject::connect(enter, &QPushButton::clicked, [send] { send(Qt::Key_Return, "\r"); });
  QPushButton* space = key_button("Space", "key_space", 4 + 66, y, 7 * 44 - 4);
  QObject::connect(space, &QPushButton::clicked, [send] { send(Qt::Key_Space, " "); });
  y += 44;
  pad_->resize(4 + 10 * 44 + 88, y + 4);
}

QWidget* TAdvPopupTouchKeyBoard::widget() const { return pad_; }

TAdvPopupTouchKeyBoard::~TAdvPopupTouchKeyBoard() { delete pad_; }

void TAdvPopupTouchKeyBoard::ShowAtXY(int x, int y) {
  pad_->move(x, y);
  pad_->show();
}

void TAdvPopupTouchKeyBoard::Hide() { pad_->hide(); }

bool TAdvPopupTouchKeyBoard::Visible() const { return pad_->isVisible(); }

// ---------------------------------------------------------------- application

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner) {
  if (Application) Application->event_hooks.push_back(this);
}

TApplicationEvents::~TApplicationEvents() {
  if (!Application) return;
  auto& v = Application->event_hooks;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

namespace {
std::vector<std::string>& command_line() {
  static std::vector<std::string> args{"durovazod"};
  return args;
}
}  // namespace

void SetCommandLine(const std::vector<std::string>& args) { command_line() = args; }

int ParamCount() { return static_cast<int>(command_line().size()) - 1; }

String ParamStr(int i) {
  return i >= 0 && i <= ParamCount() ? String(command_line()[i]) : String();
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  DestroyForms();
  if (filter_ && qApp) qApp->removeEventFilter(filter_);
  delete filter_;
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  if (!args.empty()) SetCommandLine(args);
  if (!QApplication::instance()) {
    static int qt_argc = 1;
    static char name[] = "durovazod";
    static char* qt_argv[] = {name, nullptr};
    // On X, Qt hands painted pixels to the server through shared memory
    // and then waits for the server's answer at every flush: an icon that
    // repaints at once (a link icon at each exchange) costs a round trip
    // each time. Sent on the connection instead, a flush waits for nothing.
    // A value set before the program starts is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    new QApplication(qt_argc, qt_argv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  if (!filter_) {
    filter_ = new LayerFilter;
    qApp->installEventFilter(filter_);
  }
  terminated_ = false;
}

void TApplication::add_form(TForm* form) {
  forms_.push_back(form);
  if (!MainForm) MainForm = form;
  if (form->OnCreate) guarded([&] { form->OnCreate(form); });
}

void TApplication::forget_form(TForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (MainForm == form) MainForm = nullptr;
  for (auto& [created, forget] : form_refs_)
    if (created == form) forget();
  form_refs_.erase(std::remove_if(form_refs_.begin(), form_refs_.end(),
                                  [form](const auto& r) { return r.first == form; }),
                   form_refs_.end());
}

void TApplication::Run() {
  if (!Title.IsEmpty()) QApplication::setApplicationDisplayName(qs(Title));
  if (ShowMainForm && MainForm) MainForm->Show();
  if (!terminated_) QApplication::exec();
  DestroyForms();
}

void TApplication::ProcessMessages() { QApplication::processEvents(); }

void TApplication::ProcessMessagesFor(int ms) {
  QElapsedTimer waited;
  waited.start();
  // Wakes the wait at its end when no other event comes; started again for
  // what is left after each event, so the wait never sleeps without it.
  QTimer end;
  end.setSingleShot(true);
  end.setTimerType(Qt::PreciseTimer);
  for (qint64 left = ms; left > 0; left = ms - waited.elapsed()) {
    end.start(static_cast<int>(left));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  // The loop ends as the window library's does at its quit message, asking
  // no window first: Qt's quit asks every window to close, and one that
  // refuses (the splash, while the start-up runs) kept the program going.
  QCoreApplication::exit(0);
}

namespace {
// A message box of the program opens in the middle of the main window's
// work area, in front of every other window of the program.
class ProgramMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* e) override {
    QMessageBox::showEvent(e);
    if (const QRect work = main_work_area(this); work.isValid()) place_inside(this, work, true);
  }
};
}  // namespace

int TApplication::MessageBox(const String& text, const String& caption, int flags) {
  // Over the main window when it is on the screen, never behind it nor
  // behind a window that stays on top.
  QWidget* owner = MainForm && MainForm->widget()->isVisible() ? MainForm->widget() : nullptr;
  ProgramMessageBox box(owner);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setWindowTitle(qs(caption));
  box.setText(qs(text));
  switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (flags & 0x0F) {
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setEscapeButton(QMessageBox::No);
      break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  if (ButtonText) {
    const std::pair<QMessageBox::StandardButton, int> ids[] = {
        {QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    for (const auto& [standard, id] : ids)
      if (QAbstractButton* b = box.button(standard); b && !ButtonText(id).IsEmpty()) b->setText(qs(ButtonText(id)));
  }
  int r = box.exec();
  switch (r) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return (flags & 0x0F) == MB_OK ? IDOK : (flags & 0x0F) == MB_YESNO ? IDNO : IDCANCEL;
  }
}

void TApplication::ShowException(const char* what) {
  QMessageBox::critical(nullptr, qs(Title.IsEmpty() ? String("durovazod") : Title),
                        QString::fromUtf8(what ? what : ""));
}

void TApplication::DestroyForms() {
  // Last created first, so the main form goes last.
  while (!forms_.empty()) {
    TForm* f = forms_.back();
    forms_.pop_back();
    f->DoDestroy();
    if (f == MainForm) MainForm = nullptr;
    delete f;
  }
}

// ---------------------------------------------------------------- file dialogs

bool TOpenDialog::run(bool save) {
  // "TEXT Files (*.txt)|*.txt" becomes the name filter "TEXT Files (*.txt)".
  QStringList parts = qs(Filter).split('|');
  QStringList filters;
  // A description without its patterns in brackets gets them added, so that
  // "Graphic Files|*.jpg;*.bmp" shows and matches "*.jpg *.bmp".
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << (parts[i].contains('(') ? parts[i]
                                       : parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")");
  QFileDialog dialog(nullptr);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!InitialDir.wide().empty()) dialog.setDirectory(qs(InitialDir));
  if (!FileName.wide().empty()) dialog.selectFile(qs(FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = from_qs(dialog.selectedFiles().first());
  return true;
}

bool TOpenDialog::Execute() { return run(false); }

bool TSaveDialog::Execute() { return run(true); }

void keep_toolkit_settings_in(const char* folder) {
  // The file dialog writes its state through the user's settings, which on
  // Linux are INI files in either format.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QString::fromUtf8(folder));
}
