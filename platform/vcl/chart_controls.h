// The chart controls of the screens and the pictures they show: bitmaps,
// image lists, the organisation chart (a tree of boxes drawn top down) and
// the flow chart (boxes placed freely and joined by connections). Each keeps
// the properties and events the screens use and paints itself from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/vcl.h"

// ---------------------------------------------------------------- bitmaps and image lists

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmap {
 public:
  // A Windows bitmap file keeps the pixel format of the file (1, 4, 8, 16
  // or 32 bits a pixel as stored; 16 bits are pf15bit unless the file's
  // masks say 5-6-5); other pictures of TPicture's formats become pf24bit.
  // False when the file cannot be read as a picture, and the bitmap is then
  // empty.
  bool LoadFromFile(const String& path);
  int Width() const { return own_width_; }
  int Height() const { return own_height_; }
  const TPicture& picture() const { return picture_; }

  // The rows in the pixel format: bytes blue, green, red (and a fourth at
  // 32 bits) per pixel, palette indexes at 8 bits and below, 5-5-5 or
  // 5-6-5 words at 15 and 16 bits; each row 4-byte aligned, row 0 at the
  // top. SetSize gives a black bitmap of 24 bits (32 and 8 when that is
  // the format); 0 by 0 empties it.
  TPixelFormat PixelFormat = pf24bit;
  void SetSize(int width, int height);
  // Rewrites the loaded or drawn pixels in the format (24 or 32 bits);
  // false, and nothing changed, for another format.
  bool ChangePixelFormat(TPixelFormat format);
  // The first byte of row (0 = top), or null outside the bitmap.
  unsigned char* ScanLine(int row);
  const unsigned char* ScanLine(int row) const;
  int row_bytes() const { return own_row_bytes_; }
  // Writes the drawn pixels as PNG (a name ending in ".png") or BMP; false
  // when there is nothing drawn or the file cannot be written.
  bool SaveToFile(const String& path) const;

 private:
  TPicture picture_;
  int own_width_ = 0, own_height_ = 0, own_row_bytes_ = 0;
  std::vector<unsigned char> own_pixels_;
};

// Pictures of one size, addressed by their index in the order added.
class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner) : TComponent(AOwner) {}
  int Width = 16, Height = 16;
  bool Masked = true;
  // Appends a copy of the bitmap (the mask is not used); returns its index.
  int Add(const TBitmap* image, const TBitmap* mask);
  int Count() const { return static_cast<int>(images_.size()); }
  void Clear() { images_.clear(); }
  // The picture at that index, or null.
  const TPicture* image(int index) const;

 private:
  std::vector<TPicture> images_;
};

// ---------------------------------------------------------------- organisation chart

enum TdxOcImageAlign { iaNone, iaLT, iaLC, iaLB, iaRT, iaRC, iaRB, iaTL, iaTC, iaTR, iaBL, iaBC, iaBR };

// Edit modes of the chart (a set of bits).
constexpr int emLeft = 0x1, emCenter = 0x2, emRight = 0x4, emVCenter = 0x8, emWrap = 0x10,
              emUpper = 0x20, emLower = 0x40, emGrow = 0x80;

class TdxOrgChart;

// One box of the chart. Width and Height are the chart's default node size
// at the time the node was added.
class TdxOcNode {
 public:
  String Text;
  TColor Color = clWhite;
  intptr_t Data = 0;
  int ImageIndex = -1;
  TdxOcImageAlign ImageAlign = iaNone;
  int Width = 0, Height = 0;
  bool Expanded = false;
  TdxOcNode* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TdxOcNode* Items(int i) const { return children_[i].get(); }
  void Expand(bool recurse);
  // The depth below the root nodes (0 for a root node).
  int Level() const;

 private:
  friend class TdxOrgChart;
  TdxOcNode* parent_ = nullptr;
  std::vector<std::unique_ptr<TdxOcNode>> children_;
};

class TdxOrgChart : public TWinControl {
 public:
  explicit TdxOrgChart(TComponent* AOwner);
  ~TdxOrgChart() override;
  TProperty<int> DefaultNodeWidth, DefaultNodeHeight, IndentX, IndentY;
  int EditMode = emLeft;
  // Scales the drawing of the whole chart into the control.
  TProperty<bool> Zoom;
  TImageList* Images = nullptr;
  // The selection changed to the node (null when nothing is selected).
  std::function<void(TObject* Sender, TdxOcNode* Node)> OnChange;
  // Root nodes.
  int Count() const { return static_cast<int>(roots_.size()); }
  TdxOcNode* Items(int i) const { return roots_[i].get(); }
  // Every node, parents before their children, roots in order.
  std::vector<TdxOcNode*> all_nodes() const;
  // A new last child of the parent, or a new last root node when the parent
  // is null; it carries the data and the default node size.
  TdxOcNode* AddChild(TdxOcNode* parent, intptr_t data);
  void Clear();
  void FullExpand();
  TdxOcNode* Selected() const { return selected_; }
  // Selects the node (null: none); OnChange runs when the selection changed.
  void SetSelected(TdxOcNode* node);
  // A mouse click on the node: it becomes selected, then OnClick runs.
  void click_node(TdxOcNode* node);
  // Where the node is drawn in the control, after the chart's layout and
  // its scaling; an empty rectangle for a node inside a collapsed one.
  TRect node_rect(const TdxOcNode* node) const;
  // The node drawn at that point of the control, or null.
  TdxOcNode* node_at(int x, int y) const;
  void paint(QPainter* p);

 private:
  struct Layout;
  void layout(Layout& out) const;
  std::vector<std::unique_ptr<TdxOcNode>> roots_;
  TdxOcNode* selected_ = nullptr;
  struct FittedTexts;
  std::shared_ptr<FittedTexts> fitted_;
};

// ---------------------------------------------------------------- flow chart

enum TdxFcShapeType {
  fcsNone, fcsRectangle, fcsEllipse, fcsRoundRect, fcsDiamond, fcsNorthTriangle,
  fcsSouthTriangle, fcsEastTriangle, fcsWestTriangle, fcsHexagon, fcsUser
};
enum TdxFcHorzPos { fchpLeft, fchpCenter, fchpRight };
enum TdxFcVertPos { fcvpUp, fcvpCenter, fcvpDown };
enum TdxFcArrowType { fcaNone, fcaArrow, fcaOvalArrow, fcaRectArrow };
enum TdxFclStyle { fclStraight, fclCurved, fclRectH, fclRectV };

// Options of the chart (a set of bits).
constexpr int fcoCanDelete = 0x1, fcoCanDrag = 0x2, fcoCanSelect = 0x4, fcoMultiSelect = 0x8,
              fcoHorzScroll = 0x10, fcoVertScroll = 0x20, fcoDelOnClick = 0x40,
              fcoDynamicSizing = 0x80, fcoDynamicMoving = 0x100;

struct TdxFcObject {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  TColor BkColor = clWhite;
  int ShapeType = fcsRectangle;
  std::wstring Text;
  TdxFcHorzPos HorzTextPos = fchpCenter;
  TdxFcVertPos VertTextPos = fcvpCenter;
  TFont Font;
  bool Selected = false;
  intptr_t Tag = 0;
  intptr_t Data = 0;
};

struct TdxFcArrow {
  TdxFcArrowType ArrowType = fcaNone;
  int Width = 0, Height = 0;
};

// A connection from a point of one object to a point of another. An object
// has 16 connection points, clockwise from its top-left corner, four to a
// side: point 4k is the corner that begins side k (top, right, bottom,
// left) and points 4k+1 to 4k+3 lie at a quarter, half and three quarters
// along it.
struct TdxFcConnection {
  TdxFcObject* ObjectSource = nullptr;
  TdxFcObject* ObjectDest = nullptr;
  int PointSource = 0, PointDest = 0;
  TColor Color = clBlack;
  int PenWidth = 1;
  TdxFclStyle Style = fclStraight;
  TdxFcArrow ArrowSource, ArrowDest;
};

class TdxFlowChart : public TWinControl {
 public:
  explicit TdxFlowChart(TComponent* AOwner);
  ~TdxFlowChart() override;
  std::vector<TdxFcObject*> Objects;
  std::vector<TdxFcConnection*> Connections;
  int Options = fcoCanDelete | fcoCanDrag | fcoCanSelect | fcoMultiSelect | fcoHorzScroll |
                fcoVertScroll;
  std::function<void(TObject* Sender, TdxFcObject* Object)> OnSelected;
  int ObjectCount() const { return static_cast<int>(Objects.size()); }
  int ConnectionCount() const { return static_cast<int>(Connections.size()); }
  TdxFcObject* CreateObject();
  TdxFcObject* CreateObject(int left, int top, int width, int height, TdxFcShapeType shape);
  // A connection between two objects of this chart; null when either is not.
  TdxFcConnection* CreateConnection(TdxFcObject* source, TdxFcObject* dest, uint8_t point_source,
                                    uint8_t point_dest);
  void Clear();
  // Selects the object as a click would (adding to the selection).
  void select_object(int i);
  // The place in the control of a connection point of an object.
  static void point_position(const TdxFcObject* o, int point, int* x, int* y);
  void paint(QPainter* p);
};
