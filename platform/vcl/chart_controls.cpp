// The chart controls on Qt widgets that paint themselves from the charts'
// properties, and the bitmaps and image lists they draw.
#include "platform/vcl/chart_controls.h"

#include <QImage>
#include <QWidget>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/vcl/vcl_qt.h"

namespace {

// A widget that hands its paint and mouse presses to the chart behind it.
class ChartWidget : public QWidget {
 public:
  // The owning chart sets both callbacks in its constructor; an empty one is skipped.
  std::function<void(QPainter*)> painter;
  std::function<void(QMouseEvent*)> pressed;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (painter) guarded([&] { painter(&p); });
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (pressed && e->button() == Qt::LeftButton) guarded([&] { pressed(e); });
  }
};

// The QImage built here only points at the picture's bytes, so copy() gives the result pixels of
// its own that may outlive the picture. Rows are given as exactly three bytes a pixel, without
// padding. An empty picture gives a null image.
QImage to_qimage(const TPicture& pic) {
  if (pic.Width() <= 0 || pic.Height() <= 0) return {};
  return QImage(pic.rgb().data(), pic.Width(), pic.Height(), pic.Width() * 3,
                QImage::Format_RGB888)
      .copy();
}

}  // namespace

// ---------------------------------------------------------------- bitmaps and image lists

namespace {

// Bits a pixel takes up in a row, not its colour depth: 15-bit pixels still fill 16 bits. Formats
// not named here count as 24.
int bits_of(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf32bit: return 32;
    default: return 24;
  }
}

// Windows bitmap rows end on a 4-byte boundary.
int aligned_row_bytes(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// Starts at the highest byte and shifts down to the lowest, so the bytes E0 07 give 0x07E0.
uint32_t little_endian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; i--) v = v << 8 | p[i];
  return v;
}

// The pixel format a Windows bitmap file stores its pixels in; pfCustom
// for a file that is no such bitmap (or of a depth the format has not).
TPixelFormat bitmap_file_format(const std::string& name) {
  // 66 bytes reach from the 14-byte file header over the 40-byte info header to the end of three
  // 4-byte colour masks.
  unsigned char header[66] = {};
  FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return pfCustom;
  const size_t n = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  // The depth lies at offset 28 and the compression at 30 to 33, so at least 34 bytes must have
  // been read.
  if (n < 34 || header[0] != 'B' || header[1] != 'M') return pfCustom;
  switch (little_endian(header + 28, 2)) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: {
      // Bit fields (compression 3) with a green mask of six bits: 5-6-5.
      const bool masks = little_endian(header + 30, 4) == 3 && n >= 62;
      // The green mask tells the two 16-bit layouts apart: 0x07E0 has six bits. Without masks,
      // 16-bit pixels count as 5-5-5.
      return masks && little_endian(header + 58, 4) == 0x07E0 ? pf16bit : pf15bit;
    }
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfCustom;
  }
}

// Row y of the picture in the bytes of the pixel format: palette indexes
// packed at 1, 4 or 8 bits, 16-bit words, or blue, green, red (, spare).
void write_row(const QImage& image, TPixelFormat format, int y, unsigned char* row) {
  // The packed branch ORs its bits into the row, so the caller must pass a zeroed one. The bytes
  // that pad the row to its 4-byte boundary are not written in either branch.
  const int width = image.width();
  const int bits = bits_of(format);
  if (bits <= 8) {
    const uchar* in = image.constScanLine(y);
    const int per_byte = 8 / bits;
    for (int x = 0; x < width; x++) {
      // The leftmost pixel goes into the highest bits. At 4 bits, pixel 0 is shifted by 4 and
      // pixel 1 by 0, both in byte 0; at 1 bit, pixel 0 is shifted by 7.
      const int shift = 8 - bits * (x % per_byte + 1);
      row[x / per_byte] |= static_cast<unsigned char>((in[x] & ((1 << bits) - 1)) << shift);
    }
    return;
  }
  std::memcpy(row, image.constScanLine(y), static_cast<size_t>(width) * bits / 8);
}

// The Qt format whose rows hold the bytes of the pixel format (indexes as
// 8-bit for the packed formats).
QImage::Format qt_format(TPixelFormat format) {
  switch (format) {
    case pf1bit:
    case pf4bit:
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf32bit: return QImage::Format_RGB32;
    default: return QImage::Format_BGR888;
  }
}

}  // namespace

// Reads the file twice over: picture_ receives its colours as RGB, and own_pixels_ receives rows
// in the file's own pixel format. The picture is kept because packed rows hold only palette
// indexes, so drawing and ChangePixelFormat need it for the colours. A file that cannot be read
// leaves an empty bitmap, not the former contents.
bool TBitmap::LoadFromFile(const String& path) {
  TPicture picture;
  if (!picture.LoadFromFile(path)) {
    *this = TBitmap();
    return false;
  }
  TPixelFormat format = bitmap_file_format(path.utf8());
  QImage image;
  if (format == pfCustom || !read_image_as(qs(path), "BMP", &image)) {
    // Not a Windows bitmap: its colours as 24 bits.
    format = pf24bit;
    image = to_qimage(picture);
  }
  image = image.convertToFormat(qt_format(format));
  picture_ = std::move(picture);
  PixelFormat = format;
  own_width_ = image.width();
  own_height_ = image.height();
  // Size and row length must be set before the rows are written, since ScanLine computes its
  // addresses from them. Five pixels at 24 bits are 120 bits, which round up to 16 bytes.
  own_row_bytes_ = aligned_row_bytes(own_width_, bits_of(format));
  own_pixels_.assign(static_cast<size_t>(own_row_bytes_) * own_height_, 0);
  for (int y = 0; y < own_height_; y++) write_row(image, format, y, ScanLine(y));
  return true;
}

// One dimension of zero or less makes both zero, which leaves the bitmap empty. The 8-bit and
// 32-bit formats are kept and others become 24-bit. The former pixels are dropped and the new ones
// start as zero bytes.
void TBitmap::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) width = height = 0;
  if (PixelFormat != pf32bit && PixelFormat != pf8bit) PixelFormat = pf24bit;
  own_width_ = width;
  own_height_ = height;
  own_row_bytes_ = aligned_row_bytes(width, bits_of(PixelFormat));
  own_pixels_.assign(static_cast<size_t>(own_row_bytes_) * height, 0);
}

// Converts the rows to 24 or 32 bits and refuses other targets without touching the bitmap.
// Between these two the rows themselves are converted, so what was drawn into them is kept; from
// other formats the colours come from picture_.
bool TBitmap::ChangePixelFormat(TPixelFormat format) {
  if (format != pf24bit && format != pf32bit) return false;
  if (format == PixelFormat) return true;
  const int width = own_width_, height = own_height_;
  const int from_bytes = PixelFormat == pf24bit ? 3 : PixelFormat == pf32bit ? 4 : 0;
  const int to_bytes = format == pf24bit ? 3 : 4;
  const bool from_file = from_bytes == 0;
  // The packed and 16-bit formats take their colours from the loaded file.
  if (from_file && (picture_.Width() != width || picture_.Height() != height)) return false;
  // The old rows and their length are saved first, because ScanLine answers with the new layout
  // from here on.
  std::vector<unsigned char> old = std::move(own_pixels_);
  const int old_row_bytes = own_row_bytes_;
  own_row_bytes_ = aligned_row_bytes(width, to_bytes * 8);
  own_pixels_.assign(static_cast<size_t>(own_row_bytes_) * height, 0);
  for (int y = 0; y < height; y++) {
    unsigned char* out = ScanLine(y);
    for (int x = 0; x < width; x++) {
      unsigned char* p = out + static_cast<size_t>(x) * to_bytes;
      if (from_file) {
        const unsigned char* rgb = picture_.rgb().data() + (static_cast<size_t>(y) * width + x) * 3;
        // The picture holds red, green, blue; bitmap rows hold blue, green, red.
        p[0] = rgb[2];
        p[1] = rgb[1];
        p[2] = rgb[0];
      } else {
        // Copies the three colour bytes only. Going to 32 bits the spare byte stays zero; going to
        // 24 bits it is dropped.
        std::memcpy(p, old.data() + static_cast<size_t>(y) * old_row_bytes + static_cast<size_t>(x) * from_bytes, 3);
      }
    }
  }
  PixelFormat = format;
  return true;
}

// Row 0 is the top row. An empty bitmap gives null even for row 0, which callers use as their test
// for emptiness. The pointer holds until the pixel buffer is replaced, as by SetSize, LoadFromFile
// or ChangePixelFormat.
unsigned char* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= own_height_) return nullptr;
  return own_pixels_.data() + static_cast<size_t>(row) * own_row_bytes_;
}

const unsigned char* TBitmap::ScanLine(int row) const {
  return const_cast<TBitmap*>(this)->ScanLine(row);
}

namespace {
// The bitmap as Qt draws it: its rows at 24 and 32 bits, otherwise the
// colours of the file it was loaded from.
QImage drawn_image(const TBitmap& bitmap) {
  // At 24 and 32 bits the result is a view of the bitmap's rows, not a copy, so it must be used
  // before the bitmap changes or goes away.
  if (bitmap.Width() <= 0 || bitmap.ScanLine(0) == nullptr) return {};
  if (bitmap.PixelFormat == pf24bit || bitmap.PixelFormat == pf32bit)
    return QImage(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.row_bytes(),
                  bitmap.PixelFormat == pf24bit ? QImage::Format_BGR888 : QImage::Format_RGB32);
  return to_qimage(bitmap.picture());
}
}  // namespace

bool TBitmap::SaveToFile(const String& path) const {
  const QImage image = drawn_image(*this);
  if (image.isNull()) return false;
  const std::string name = path.utf8();
  // The match is exact and needs a name before the ending: "a.png" is written as PNG, while ".png"
  // alone or another ending gives BMP.
  const bool png = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
  return image.save(qs(path), png ? "PNG" : "BMP");
}

void TCanvas::Draw(int x, int y, const TBitmap* bitmap) {
  if (painter_ == nullptr || bitmap == nullptr) return;
  const QImage image = drawn_image(*bitmap);
  if (!image.isNull()) painter_->drawImage(x, y, image);
}

int TImageList::Add(const TBitmap* image, const TBitmap*) {
  // What is stored is the bitmap's picture, not its rows. A null image stores an empty picture, so
  // it still takes up an index and the images after it keep their numbers. The second bitmap is
  // ignored.
  images_.push_back(image ? image->picture() : TPicture());
  return Count() - 1;
}

const TPicture* TImageList::image(int index) const {
  // An index out of range, such as -1, gives null, which the chart's painting takes as no image.
  return index >= 0 && index < Count() ? &images_[index] : nullptr;
}

// ---------------------------------------------------------------- organisation chart

void TdxOcNode::Expand(bool recurse) {
  Expanded = true;
  if (!recurse) return;
  for (auto& c : children_) c->Expand(true);
}

int TdxOcNode::Level() const {
  // Counts the ancestors: a root is at level 0, its children at level 1.
  int level = 0;
  for (const TdxOcNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

// Boxes in chart units before scaling, then the scale and offset into the
// control.
struct TdxOrgChart::Layout {
  // Holds only nodes that are visible, each parent before its children. A node beneath a collapsed
  // one has no entry.
  std::vector<std::pair<const TdxOcNode*, QRect>> boxes;
  double scale = 1.0;
  int dx = 0, dy = 0;
};

// The sizes the boxes' texts were last fitted at, by the boxes' order in
// the layout; 0 where a text fits at the chart's font.
struct TdxOrgChart::FittedTexts {
  std::vector<Kept_Fit> boxes;
};

TdxOrgChart::TdxOrgChart(TComponent* AOwner)
    : TWinControl(AOwner, new ChartWidget), fitted_(std::make_shared<FittedTexts>()) {
  SetBounds(0, 0, 300, 200);
  DefaultNodeWidth.store(64);
  DefaultNodeHeight.store(40);
  IndentX.store(16);
  IndentY.store(16);
  // These properties shape the layout, so a change must redraw the chart. Nothing else needs
  // refreshing, because the layout is computed anew for each paint and each hit test.
  auto repaint = [this](const auto&) { w_->update(); };
  DefaultNodeWidth.bind(repaint);
  DefaultNodeHeight.bind(repaint);
  IndentX.bind(repaint);
  IndentY.bind(repaint);
  Zoom.bind(repaint);
  auto* w = static_cast<ChartWidget*>(w_);
  w->painter = [this](QPainter* p) { paint(p); };
  // The press selects; the release is the click, which the application's
  // event filter turns into OnClick, so a change comes before its click.
  w->pressed = [this](QMouseEvent* e) {
    QPoint at = e->position().toPoint();
    // A press beside the boxes leaves the selection as it was.
    if (TdxOcNode* n = node_at(at.x(), at.y())) SetSelected(n);
  };
}

TdxOrgChart::~TdxOrgChart() {
  // The handlers must not see the nodes go.
  OnChange = nullptr;
  roots_.clear();
}

// Lists each node before its children, including those hidden under collapsed nodes.
std::vector<TdxOcNode*> TdxOrgChart::all_nodes() const {
  std::vector<TdxOcNode*> out;
  std::function<void(TdxOcNode*)> walk = [&](TdxOcNode* n) {
    out.push_back(n);
    for (auto& c : n->children_) walk(c.get());
  };
  for (auto& r : roots_) walk(r.get());
  return out;
}

// The new node is owned by its parent's child list, or by the list of roots when parent is null.
// The pointer returned is only borrowed and ends with Clear or the chart. The default sizes are
// copied now, so changing them later does not resize existing nodes.
TdxOcNode* TdxOrgChart::AddChild(TdxOcNode* parent, intptr_t data) {
  auto node = std::make_unique<TdxOcNode>();
  node->Data = data;
  node->Width = DefaultNodeWidth;
  node->Height = DefaultNodeHeight;
  node->parent_ = parent;
  TdxOcNode* made = node.get();
  (parent ? parent->children_ : roots_).push_back(std::move(node));
  w_->update();
  return made;
}

void TdxOrgChart::Clear() {
  // Dropped before the nodes are destroyed, so that it does not point at a freed one. OnChange is
  // not called for this.
  selected_ = nullptr;
  roots_.clear();
  w_->update();
}

void TdxOrgChart::FullExpand() {
  for (auto& r : roots_) r->Expand(true);
  w_->update();
}

// Null clears the selection. Selecting the same node again does nothing, so OnChange reports real
// changes only; the new selection is in place before the handler runs.
void TdxOrgChart::SetSelected(TdxOcNode* node) {
  if (node == selected_) return;
  selected_ = node;
  w_->update();
  if (OnChange) guarded([&] { OnChange(this, node); });
}

// Keeps the order of a real click, the change first and then the click. A null node stands for a
// click beside the boxes: the selection stays, but OnClick is still called.
void TdxOrgChart::click_node(TdxOcNode* node) {
  if (node) SetSelected(node);
  if (OnClick) guarded([&] { OnClick(this); });
}

// Each node stands centred above the row of its children's subtrees; root
// subtrees stand side by side. With Zoom the whole drawing is scaled to fit
// the control and centred in it.
void TdxOrgChart::layout(Layout& out) const {
  const int ix = IndentX, iy = IndentY;
  // The width a subtree needs: that of the node or of its row of children, whichever is larger.
  // Three children of 64 with gaps of 16 need 3 * 64 + 2 * 16 = 224. A collapsed node counts only
  // its own width.
  std::function<int(const TdxOcNode*)> span = [&](const TdxOcNode* n) {
    int children = 0;
    if (n->Expanded && !n->children_.empty()) {
      for (auto& c : n->children_) children += span(c.get());
      children += ix * (n->Count() - 1);
    }
    return std::max(n->Width, children);
  };
  int right = ix, bottom = iy;
  std::function<void(const TdxOcNode*, int, int)> place = [&](const TdxOcNode* n, int left,
                                                               int top) {
    int s = span(n);
    // Centres the box over its subtree: a box of 64 above a span of 224 starts 80 from the left.
    QRect box(left + (s - n->Width) / 2, top, n->Width, n->Height);
    out.boxes.push_back({n, box});
    // QRect's bottom is the last row inside the box, hence the 1 to get the edge below it.
    bottom = std::max(bottom, box.bottom() + 1);
    if (!n->Expanded || n->children_.empty()) return;
    // Starting at minus one gap cancels the gap added after the last child.
    int children = -ix;
    for (auto& c : n->children_) children += span(c.get()) + ix;
    // Where the parent is wider than its children, their row is centred beneath it: children
    // spanning 144 under a parent of 200 start 28 further right.
    int x = left + (s - children) / 2;
    for (auto& c : n->children_) {
      place(c.get(), x, top + n->Height + iy);
      x += span(c.get()) + ix;
    }
  };
  // The gap left after the last root serves as the right margin, matching the one at the left. A
  // single root of 64 by 40 with indents of 16 gives a drawing of 96 by 72.
  for (auto& r : roots_) {
    place(r.get(), right, iy);
    right += span(r.get()) + ix;
  }
  int total_w = right, total_h = bottom + iy;
  out.scale = 1.0;
  // The smaller ratio makes both directions fit, and it may enlarge as well: a drawing of 96 by 72
  // in a control of 300 by 200 is scaled by 200 / 72, about 2.78.
  if (Zoom && total_w > 0 && total_h > 0)
    out.scale = std::min(static_cast<double>(w_->width()) / total_w,
                         static_cast<double>(w_->height()) / total_h);
  // The spare width is split evenly, 16 on the left in that example. A drawing wider than the
  // control starts at the left edge instead of a negative offset, and the drawing begins at the
  // top.
  out.dx = std::max(0, static_cast<int>((w_->width() - total_w * out.scale) / 2));
  out.dy = 0;
}

// Lays the chart out anew and converts the node's box to control coordinates. The 1 added to right
// and bottom turns QRect's inclusive edges into the exclusive ones node_at tests against. A node
// without a box, hidden or foreign, gives an empty rectangle.
TRect TdxOrgChart::node_rect(const TdxOcNode* node) const {
  Layout l;
  layout(l);
  for (auto& [n, r] : l.boxes) {
    if (n != node) continue;
    return TRect{l.dx + static_cast<int>(r.left() * l.scale), l.dy + static_cast<int>(r.top() * l.scale),
                 l.dx + static_cast<int>((r.right() + 1) * l.scale),
                 l.dy + static_cast<int>((r.bottom() + 1) * l.scale)};
  }
  return TRect{};
}

TdxOcNode* TdxOrgChart::node_at(int x, int y) const {
  for (TdxOcNode* n : all_nodes()) {
    TRect r = node_rect(n);
    // Hidden nodes have empty rectangles and must be passed over. Right and bottom are exclusive,
    // so boxes that touch do not both claim the same pixel.
    if (r.Right > r.Left && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return n;
  }
  return nullptr;
}

void TdxOrgChart::paint(QPainter* p) {
  p->fillRect(w_->rect(), qcolor(Color.get() == clDefault ? clWindow : Color.get()));
  Layout l;
  layout(l);
  auto to_control = [&](const QRect& r) {
    return QRect(l.dx + static_cast<int>(r.left() * l.scale), l.dy + static_cast<int>(r.top() * l.scale),
                 static_cast<int>(r.width() * l.scale), static_cast<int>(r.height() * l.scale));
  };
  // Runs parallel to l.boxes: index i is the same node in both, and in the fitted texts below.
  std::vector<QRect> shown;
  for (auto& [n, r] : l.boxes) shown.push_back(to_control(r));
  auto box_of = [&](const TdxOcNode* n) {
    for (size_t i = 0; i < l.boxes.size(); ++i)
      if (l.boxes[i].first == n) return shown[i];
    return QRect();
  };
  p->setPen(QPen(qcolor(Font.Color.get()), 1));
  for (size_t i = 0; i < l.boxes.size(); ++i) {
    // A box is placed only through its parent, so the parent of a node listed here has a box too.
    const TdxOcNode* parent = l.boxes[i].first->Parent();
    if (!parent) continue;
    QRect a = box_of(parent), b = shown[i];
    // The connector goes down from the parent to half the gap, across, and down to the child.
    // Siblings of equal top thus share one horizontal line.
    int mid = (a.bottom() + b.top()) / 2;
    p->drawLine(a.center().x(), a.bottom(), a.center().x(), mid);
    p->drawLine(a.center().x(), mid, b.center().x(), mid);
    p->drawLine(b.center().x(), mid, b.center().x(), b.top());
  }
  QFont f = w_->font();
  // The text shrinks and grows with the drawing; the lower limit keeps the size positive, as Qt
  // requires. Without a size in Font, the widget's own font is used unscaled.
  if (Font.Size.get() > 0) f.setPointSizeF(std::max(1.0, Font.Size.get() * l.scale));
  p->setFont(f);
  for (size_t i = 0; i < l.boxes.size(); ++i) {
    const TdxOcNode* n = l.boxes[i].first;
    QRect r = shown[i];
    p->fillRect(r, qcolor(n->Color));
    p->setPen(QPen(n == selected_ ? Qt::red : Qt::black, n == selected_ ? 3 : 1));
    p->drawRect(r);
    QRect text_area = r;
    const TPicture* pic = Images ? Images->image(n->ImageIndex) : nullptr;
    if (pic && n->ImageAlign != iaNone) {
      QImage img = to_qimage(*pic);
      int iw = static_cast<int>(Images->Width * l.scale), ih = static_cast<int>(Images->Height * l.scale);
      // The picture sits at the top of the box, centred across, and is scaled with the drawing.
      // The text gets what remains beneath it.
      QRect at(r.center().x() - iw / 2, r.top() + 2, iw, ih);
      if (!img.isNull()) p->drawImage(at, img);
      text_area.setTop(at.bottom() + 1);
    }
    p->setPen(Qt::black);
    // A text too long for its box at the chart's font is drawn smaller,
    // whole, a little inside the box's edges.
    // Names joined by underscores may break after one.
    const QRect room = text_area.adjusted(4, 1, -4, -1);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QString text = qs(n->Text);
    text.replace(QChar('_'), QStringLiteral("_\u200B"));
    QFont fitted = f;
    // Grows the list to this box's index while keeping the entries already there.
    if (fitted_->boxes.size() <= i) fitted_->boxes.resize(i + 1);
    const int points = fitted_->boxes[i].points(text, f, room.size(), [&] {
      // The very tall rectangle lets the wrapped text take the height it needs, so the result can
      // be compared with the room. The width is checked as well, since one long word cannot be
      // wrapped. A result of 0 means the chart's font fits.
      const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
      return need.width() > room.width() || need.height() > room.height()
                 ? fitting_point_size(f, room, flags, text, std::max(7, f.pointSize()))
                 : 0;
    });
    if (points > 0) fitted.setPointSize(points);
    p->setFont(fitted);
    p->drawText(room, flags | Qt::TextDontClip, text);
    p->setFont(f);
  }
}

// ---------------------------------------------------------------- flow chart

TdxFlowChart::TdxFlowChart(TComponent* AOwner) : TWinControl(AOwner, new ChartWidget) {
  SetBounds(0, 0, 300, 200);
  auto* w = static_cast<ChartWidget*>(w_);
  w->painter = [this](QPainter* p) { paint(p); };
  w->pressed = [this](QMouseEvent* e) {
    QPoint at = e->position().toPoint();
    // Later objects are painted over earlier ones, so searching from the end finds the topmost one
    // under the mouse.
    for (int i = ObjectCount() - 1; i >= 0; --i) {
      const TdxFcObject* o = Objects[i];
      if (QRect(o->Left, o->Top, o->Width, o->Height).contains(at)) {
        select_object(i);
        return;
      }
    }
  };
}

TdxFlowChart::~TdxFlowChart() {
  OnSelected = nullptr;
  Clear();
}

// The chart owns the object and deletes it in Clear or when it is destroyed; callers must not
// delete it or keep the pointer beyond that.
TdxFcObject* TdxFlowChart::CreateObject() {
  Objects.push_back(new TdxFcObject);
  w_->update();
  return Objects.back();
}

TdxFcObject* TdxFlowChart::CreateObject(int left, int top, int width, int height,
                                        TdxFcShapeType shape) {
  // The repaint is already requested here, but update() only queues it, so painting finds the
  // fields below filled in.
  TdxFcObject* o = CreateObject();
  o->Left = left;
  o->Top = top;
  o->Width = width;
  o->Height = height;
  o->ShapeType = shape;
  return o;
}

TdxFcConnection* TdxFlowChart::CreateConnection(TdxFcObject* source, TdxFcObject* dest,
                                                uint8_t point_source, uint8_t point_dest) {
  auto mine = [this](TdxFcObject* o) {
    return o && std::find(Objects.begin(), Objects.end(), o) != Objects.end();
  };
  // Painting follows both pointers without a check, so the ends must be objects of this chart. A
  // null or foreign one gives no connection, and callers must expect null.
  if (!mine(source) || !mine(dest)) return nullptr;
  auto* c = new TdxFcConnection;
  c->ObjectSource = source;
  c->ObjectDest = dest;
  c->PointSource = point_source;
  c->PointDest = point_dest;
  Connections.push_back(c);
  w_->update();
  return c;
}

void TdxFlowChart::Clear() {
  // Connections refer to objects without owning them, so they go first. The widget is asked to
  // repaint once both lists are empty.
  for (TdxFcConnection* c : Connections) delete c;
  Connections.clear();
  for (TdxFcObject* o : Objects) delete o;
  Objects.clear();
  w_->update();
}

// An index out of range is ignored. Selecting an object that is already selected calls OnSelected
// again.
void TdxFlowChart::select_object(int i) {
  if (i < 0 || i >= ObjectCount()) return;
  Objects[i]->Selected = true;
  w_->update();
  if (OnSelected) guarded([&] { OnSelected(this, Objects[i]); });
}

// Sixteen points run clockwise from the top left corner, four to a side, and higher numbers wrap:
// 17 is point 1. For an object at 10, 20 of size 80 by 40, point 6 is side 1, quarter 2, the
// middle of the right edge at 90, 40.
void TdxFlowChart::point_position(const TdxFcObject* o, int point, int* x, int* y) {
  int p = point & 15, side = p / 4, quarter = p % 4;
  int l = o->Left, t = o->Top, r = o->Left + o->Width, b = o->Top + o->Height;
  switch (side) {
    case 0: *x = l + o->Width * quarter / 4; *y = t; break;
    case 1: *x = r; *y = t + o->Height * quarter / 4; break;
    // The bottom is walked from right to left and the left side upwards, which keeps the numbering
    // clockwise.
    case 2: *x = r - o->Width * quarter / 4; *y = b; break;
    default: *x = l; *y = b - o->Height * quarter / 4; break;
  }
}

namespace {

void draw_shape(QPainter* p, int shape, const QRect& r) {
  QPoint c = r.center();
  auto poly = [&](std::initializer_list<QPoint> pts) { p->drawPolygon(QPolygon(QList<QPoint>(pts))); };
  // Only the low byte selects the shape, and a value without a case is drawn as a rectangle. For
  // fcsNone no outline is drawn, though paint still writes the object's text.
  switch (shape & 0xFF) {
    case fcsNone: break;
    case fcsEllipse: p->drawEllipse(r); break;
    case fcsRoundRect: p->drawRoundedRect(r, 8, 8); break;
    case fcsDiamond:
      poly({{c.x(), r.top()}, {r.right(), c.y()}, {c.x(), r.bottom()}, {r.left(), c.y()}});
      break;
    case fcsNorthTriangle: poly({{c.x(), r.top()}, r.bottomRight(), r.bottomLeft()}); break;
    case fcsSouthTriangle: poly({r.topLeft(), r.topRight(), {c.x(), r.bottom()}}); break;
    case fcsEastTriangle: poly({r.topLeft(), {r.right(), c.y()}, r.bottomLeft()}); break;
    case fcsWestTriangle: poly({r.topRight(), r.bottomRight(), {r.left(), c.y()}}); break;
    case fcsHexagon: {
      // The slanted ends each take a quarter of the width: at a width of 80, the top edge is drawn
      // in by 20 on both sides.
      int q = r.width() / 4;
      poly({{r.left() + q, r.top()}, {r.right() - q, r.top()}, {r.right(), c.y()},
            {r.right() - q, r.bottom()}, {r.left() + q, r.bottom()}, {r.left(), c.y()}});
      break;
    }
    default: p->drawRect(r); break;
  }
}

}  // namespace

void TdxFlowChart::paint(QPainter* p) {
  p->fillRect(w_->rect(), qcolor(Color.get() == clDefault ? clWindow : Color.get()));
  p->setRenderHint(QPainter::Antialiasing);
  // Connections are painted before the objects, so the shapes cover line parts that run beneath
  // them.
  for (const TdxFcConnection* c : Connections) {
    int x1, y1, x2, y2;
    point_position(c->ObjectSource, c->PointSource, &x1, &y1);
    point_position(c->ObjectDest, c->PointDest, &x2, &y2);
    p->setPen(QPen(qcolor(c->Color), c->PenWidth));
    // An arrow head leaves its fill brush set; without this reset the next connection's path would
    // be filled.
    p->setBrush(Qt::NoBrush);
    QPainterPath path(QPointF(x1, y1));
    switch (c->Style) {
      // Both control points lie at half the horizontal distance, at the heights of the two ends,
      // so the curve leaves and arrives horizontally.
      case fclCurved: path.cubicTo(QPointF((x1 + x2) / 2.0, y1), QPointF((x1 + x2) / 2.0, y2), QPointF(x2, y2)); break;
      // One corner each: fclRectH goes across first and then up or down, fclRectV the other way
      // round.
      case fclRectH: path.lineTo(x2, y1); path.lineTo(x2, y2); break;
      case fclRectV: path.lineTo(x1, y2); path.lineTo(x2, y2); break;
      default: path.lineTo(x2, y2); break;
    }
    p->drawPath(path);
    if (c->ArrowDest.ArrowType != fcaNone) {
      // The direction comes from a point near the end of the path, not from the source, so the
      // head follows a curve or a corner.
      QPointF tip(x2, y2), from = path.pointAtPercent(0.9);
      double a = std::atan2(tip.y() - from.y(), tip.x() - from.x());
      double len = std::max(c->ArrowDest.Height, 4), half = std::max(c->ArrowDest.Width, 4) / 2.0;
      // back is the middle of the head's base and side reaches from there to a corner. For a line
      // running right the angle is 0, so the base lies len to the left of the tip, with corners
      // half above and below.
      QPointF back = tip - QPointF(std::cos(a) * len, std::sin(a) * len);
      QPointF side(-std::sin(a) * half, std::cos(a) * half);
      p->setBrush(qcolor(c->Color));
      p->drawPolygon(QPolygonF({tip, back + side, back - side}));
    }
  }
  for (const TdxFcObject* o : Objects) {
    QRect r(o->Left, o->Top, o->Width, o->Height);
    p->setBrush(qcolor(o->BkColor));
    p->setPen(QPen(o->Selected ? Qt::red : Qt::black, o->Selected ? 3 : 1));
    draw_shape(p, o->ShapeType, r);
    // Starts from the widget's font for each object, so one object's size does not carry over to
    // the next.
    QFont f = w_->font();
    if (o->Font.Size.get() > 0) f.setPointSize(o->Font.Size.get());
    p->setFont(f);
    p->setPen(Qt::black);
    // Positions other than the named ones are centred, in both directions.
    int h = o->HorzTextPos == fchpLeft ? Qt::AlignLeft : o->HorzTextPos == fchpRight ? Qt::AlignRight : Qt::AlignHCenter;
    int v = o->VertTextPos == fcvpUp ? Qt::AlignTop : o->VertTextPos == fcvpDown ? Qt::AlignBottom : Qt::AlignVCenter;
    p->drawText(r, h | v | Qt::TextWordWrap, QString::fromStdWString(o->Text));
  }
}
