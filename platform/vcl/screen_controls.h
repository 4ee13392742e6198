// The controls that the program's screens make at run time beyond the
// standard ones: the glow button, picture, look-up combo, date picker,
// HTML text, chart, numeric label, meter, tree list, org and flow charts,
// track bar, splitter and paint box. Each keeps the properties and events
// the screens use and mirrors them onto a Qt widget; painted controls read
// their properties when they paint.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/chart_controls.h"
#include "platform/vcl/edit_repository.h"
#include "platform/vcl/vcl.h"

// The colour of inactive window borders, painted as the platform's style
// draws a border tone.
constexpr TColor clInactiveBorder = static_cast<TColor>(0xFF00000B);

// The mouse cursor over a control: the default arrow, or "not allowed".
using TCursor = int;
constexpr TCursor crDefault = 0, crNo = -18;

enum TGlowGradientDirection { ggRadial, ggVertical, ggHorizontal };

// The look of a glow button: an upper half from Color to ColorTo and a
// mirrored lower half from ColorMirror to ColorMirrorTo, with their own
// colours while the mouse is over it (Hot), pressed (Down) or checked.
struct TGlowButtonAppearance {
  TGlowGradientDirection Gradient = ggRadial, GradientChecked = ggRadial, GradientDown = ggRadial,
                         GradientHot = ggRadial, GradientMirror = ggRadial,
                         GradientMirrorChecked = ggRadial, GradientMirrorDown = ggRadial,
                         GradientMirrorHot = ggRadial;
  TColor Color = 0xF7F7F7, ColorTo = 0xECECEC, ColorMirror = 0xE2E2E2, ColorMirrorTo = 0xF1F1F1;
  TColor ColorChecked = 0xB9E6FF, ColorCheckedTo = 0x97D7FF, ColorMirrorChecked = 0x6BC4FF,
         ColorMirrorCheckedTo = 0x8DD4FF;
  TColor ColorDown = 0x77C1FF, ColorDownTo = 0x3DA8FF, ColorMirrorDown = 0x1A93FF,
         ColorMirrorDownTo = 0x49ADFF;
  TColor ColorHot = 0xE3F9FF, ColorHotTo = 0xC6EFFF, ColorMirrorHot = 0xA5E3FF,
         ColorMirrorHotTo = 0xC3EEFF;
  TColor BorderColor = 0xA0A0A0;
};

class TAdvGlowButton : public TWinControl {
 public:
  explicit TAdvGlowButton(TComponent* AOwner);
  TGlowButtonAppearance Appearance;
  int GroupIndex = 0;
  TProperty<TCursor> Cursor;

 protected:
  void apply_caption(const String& c) override;
  virtual void apply_cursor(TCursor c);
};

// A label showing mini-HTML (Qt rich text).
class THTMLStaticText : public TControl {
 public:
  explicit THTMLStaticText(TComponent* AOwner);

 protected:
  void apply_caption(const String& c) override;
};

enum TStretchMode { smNone, smShrink, smStretch };
enum TPicturePosition { bpTopLeft, bpCenter };

// A picture that is shrunk to fit and centred.
class TAdvPicture : public TControl {
 public:
  explicit TAdvPicture(TComponent* AOwner);
  TPicture Picture;
  TStretchMode StretchMode = smNone;
  TPicturePosition PicturePosition = bpTopLeft;
};

// The look-up combo box of a panel head.
class TLUCombo : public TComboBox {
 public:
  using TComboBox::TComboBox;
};

// A date picker: an edit with a drop-down calendar.
class TPlannerDatePicker : public TWinControl {
 public:
  explicit TPlannerDatePicker(TComponent* AOwner);
  // Days since 30 December 1899, as the window library counts them.
  double Date() const;
  void SetDate(double date);
};

// A chart drawn in axis units: screens add lines, rectangles, ellipses and
// texts between ClearGraf and ShowGraf; the chart maps them through its
// scale ranges into the window inside its rims. OnBeforeRenderData runs
// at every paint before the items are drawn, with the chart's canvas.
struct TRChartScale {
  double RangeLow = 0, RangeHigh = 100;
  // Labels along the axis: positions as date-times (days since 30 December
  // 1899, shown "dd/MM hh:mm"), or, with label type 0, numbers at the ticks
  // with that many decimals (-1: no number labels).
  bool DateTimeLabels = false;
  int DecPlaces = -1;
  // The axis caption, and with a label type other than 0 only the axis ends
  // written with DecPlaces decimals.
  String Caption;
  int LabelType = 0;
  // The colour of the scale's ticks and numbers.
  TColor ColorScale = clBlack;
};

// What a drag of the mouse over the chart does: nothing, or move
// cross-hair 1.
enum TMouseAction { maNone, maDragCrossH };

class TRChart : public TWinControl {
 public:
  explicit TRChart(TComponent* AOwner);
  TProperty<int> LRim, RRim, TRim, BRim;
  TProperty<TColor> WindCol, ChartCol, DataCol, FillCol;
  TRChartScale Scale1X, Scale1Y;
  TCanvas Canvas;
  std::function<void(TObject* Sender, TCanvas* Canvas)> OnBeforeRenderData;
  std::function<void(TObject* Sender, bool InChart, int Shift, double rMousePosX,
                     double rMousePosY)>
      OnMouseMoveInChart;
  void ClearGraf();
  void ShowGraf();
  void Line(double x1, double y1, double x2, double y2);
  void Rectangle(double x1, double y1, double x2, double y2);
  void Ellipse(double x1, double y1, double x2, double y2);
  void Text(double x, double y, const String& text);
  // An arrow from the first point to the second, its head of that size in pixels.
  void Arrow(double x1, double y1, double x2, double y2, int head);
  // A bar with a 3-D side of depth pixels, seen from the angle in degrees.
  void Bar3D(double x1, double y1, double x2, double y2, int depth, int angle);
  // Cross-hair n (1 or 2): colour, mode (0 off, 1 both lines), pen style, width.
  void CrossHairSetup(int n, TColor color, int mode, int style, int width);
  struct TCrossHair {
    TColor color = clBlack;
    int mode = 0, style = 0, width = 1;
    // Its position in axis units.
    double PosX = 0, PosY = 0;
  };
  TCrossHair CrossHair[2];
  // With maDragCrossH, dragging with the left button inside the plot area
  // moves cross-hair 1 (drawn while its mode is not 0) to the mouse and
  // calls OnCrossHairMove with it.
  TMouseAction MouseAction = maNone;
  std::function<void(TObject* Sender, TCrossHair* CrossHair)> OnCrossHairMove;
  // Pen width in pixels and text size in points (0: the widget's font) of
  // the items drawn from now on; transparent items are drawn unfilled.
  int LineWidth = 1;
  int TextSize = 0;
  bool TransparentItems = false;
  // What was drawn: kind 0 line, 1 rectangle, 2 ellipse, 3 text, 4 arrow, 5 3-D bar.
  struct TDrawn {
    int kind;
    double x1, y1, x2, y2;
    TColor data, fill;
    bool filled;
    int width, text_size;
    std::wstring text;
  };
  TDrawn ItemAt(int i) const;
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // Window pixels of an axis position, and back.
  void to_pixels(double x, double y, int* px, int* py) const;
  void to_axis(int px, int py, double* x, double* y) const;
  // Called by the layer.
  void paint(QPainter* p);
  // While off, the chart does not repaint; ShowGraf repaints it.
  bool AutoRedraw = true;

 private:
  struct Item {
    int kind;  // 0 line, 1 rectangle, 2 ellipse, 3 text
    double x1, y1, x2, y2;
    TColor data, fill;
    std::wstring text;
    bool filled = true;
    int width = 1, text_size = 0, head = 0, depth = 0, angle = 0;
  };
  std::vector<Item> items_;
  void add_item(Item item);
  void paint_scales(QPainter* p);

 public:
  // A picture behind the plot area, stretched to it, by its full path; an
  // empty path takes it away. A file that does not load shows no picture.
  void SetBackgroundImage(const String& path);
  String BackgroundImage() const { return background_path_; }
  // Text labels 1 to 29: a caption (lines split at line feeds) in a box of
  // its own colour at an axis point, drawn above the items while visible.
  // PosMode 3 places the label's top left corner at (PosX, PosY) in axis
  // units; Mode 2 and Layer 0 are kept as the screens set them.
  struct TTextLabel {
    String Caption;
    bool Visible = false;
    double PosX = 0, PosY = 0;
    int PosMode = 3, Mode = 2, Layer = 0;
    TColor FontColor = clBlack, BkColor = clWhite;
    int FontSize = 10;
    bool Transparent = true;
  };
  static constexpr int TEXT_LABELS = 29;
  // Label n (1..29); any other number gives a spare record that is never drawn.
  TTextLabel& TextLabel(int n);
  // The box label n is painted in, in window pixels; false while it is not
  // shown. A label whose box would cover one of a lower number's is painted
  // below it (above, where below would leave the chart), so the labels
  // never cover each other.
  bool TextLabelBox(int n, int* x, int* y, int* width, int* height) const;

 private:
  String background_path_;
  struct ScaledBackground;
  std::shared_ptr<ScaledBackground> scaled_background_;
  TTextLabel text_labels_[TEXT_LABELS];
  TTextLabel spare_label_;
  void paint_text_labels(QPainter* p);

 public:
  // The colours of the items drawn from now on, and the transparent-items
  // switch under its chart-library name (the same switch as
  // TransparentItems).
  void SetDataCol(TColor colour) { DataCol = colour; }
  void SetFillCol(TColor colour) { FillCol = colour; }
  bool& FTranspItems = TransparentItems;
  // A text at its own size in points (0: the widget's font); TextSize, the
  // size of the other items drawn from now on, is left as it is.
  void Text(double x, double y, int size, const String& text);
};

// A number shown between a left and a right text, in its own box: the box
// LabelWidth wide at LeftSpace, its number with Precision decimals. The
// texts stand on ColorLabBakG (clNone: the control's own colour).
class TNumLab : public TControl {
 public:
  explicit TNumLab(TComponent* AOwner);
  // Also known as `LabWidth`.
  int LabelWidth = 60, LeftSpace = 40;
  TAlignment LeftTextAlignment = taLeftJustify, RightTextAlignment = taLeftJustify;
  TColor ColorLabBakG = clNone, ColorOutBakG = clBlack, ColorOutText = clLime;
  String LeftText, RightText;
  double Value = 0;
  int Precision = 0;
};

enum TMeterLayout { mlCirc120, mlCirc180, mlCirc270 };

// The needle's colours; ColorBody and ColorOutline are their published names.
// Part of its meter, never copied (the names refer to this record's own).
struct TMeterNeedle {
  TMeterNeedle() = default;
  TMeterNeedle(const TMeterNeedle&) = delete;
  TMeterNeedle& operator=(const TMeterNeedle&) = delete;
  TColor ColorFill = clRed, ColorLine = clRed;
  TColor& ColorBody = ColorFill;
  TColor& ColorOutline = ColorLine;
};

// A round meter with a needle and a scale coloured by low, normal and high
// ranges, its Caption above the dial in the colour of FontCaption, its value
// and UnitLabel below it.
class TMeter : public TControl {
 public:
  explicit TMeter(TComponent* AOwner);
  String UnitLabel;
  TColor ColorBakG = clWhite, ColorCover = clGray, ColorBakgNorm = clGreen,
         ColorBakgLow = clBlue, ColorBakgHigh = clRed;
  TFont FontCaption;
  int DecPlaces = 1, SizeAnchor = 8, SRim = 0, TRim = 0, BRim = 0;
  TMeterNeedle Needle;
  TMeterLayout MeterLayout = mlCirc180;
  bool ScaleBkVis = false;
  double MinValue = 0, MaxValue = 100, Value = 0, LowLimit = 20, HighLimit = 80;
  // The published names of the same state.
  double& MeterMaxValue = MaxValue;
  double& ThresholdHigh = HighLimit;
  double& ThresholdLow = LowLimit;
  int& MeterDecPlaces = DecPlaces;
  int& RimSide = SRim;
  int& RimTop = TRim;
  int& RimBottom = BRim;
  bool& ScaleBkVisible = ScaleBkVis;
  TMeterNeedle& NeedleLayout = Needle;
};

// A tree of text nodes with columns.
class TcxTreeList;

// A band: a caption over a run of columns (the columns whose BandIndex is
// the band's index), shown above the column captions when the list shows
// its bands.
class TcxTreeListBand : public TObject {
 public:
  String Caption;
  TAlignment Alignment = taLeftJustify;
  bool Visible = true;
};

// A column of a tree list. Tag holds what the owner of the list keeps there
// (a function asked for the column's editor).
class TcxTreeListColumn : public TObject {
 public:
  TcxTreeListColumn(TcxTreeList* list, int index);
  TcxTreeList* TreeList;
  int Index;
  TProperty<String> Caption;
  TProperty<int> Width;
  TProperty<TAlignment> Alignment;
  intptr_t Tag = 0;
  // The band the column stands in, and whether a text too long for the cell
  // ends in "...".
  int BandIndex = 0;
  bool EndEllipsis = true;
  // Asked for the editor of the column's cell of each node as the node is
  // added; a button editor given back shows its buttons in the cell.
  std::function<void(TcxTreeListColumn* Sender, int node, TcxEditRepositoryButtonItem*& AProperties)>
      OnGetEditingProperties;
};

class TcxTreeList : public TWinControl {
 public:
  explicit TcxTreeList(TComponent* AOwner);
  ~TcxTreeList() override;
  TNotifyEvent OnSelectionChanged;
  // A node under the parent node (-1: top level) with the text of its first
  // column and the data it carries; returns its number.
  int AddNode(int parent, const String& text, void* data = nullptr);
  // Removes every node (the columns stay).
  void Clear();
  int NodeCount() const;
  // The number of the selected node, or -1.
  int SelectedNode() const;
  void SelectNode(int node);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TcxTreeListColumn* Columns(int i) const { return columns_[i]; }
  TcxTreeListColumn* CreateColumn();
  void DeleteAllColumns();
  // Columns with their captions and widths; the header shows from two on.
  void SetColumnCount(int count);
  void SetColumn(int column, const String& caption, int width);
  String ColumnCaption(int column) const;
  // The text of a node in a column, and the record a node stands for.
  void SetNodeText(int node, int column, const String& text);
  String NodeText(int node, int column) const;
  void SetNodeData(int node, void* data);
  void* NodeData(int node) const;
  // The parent node's number, or -1 for a top-level node.
  int NodeParent(int node) const;
  void FullExpand();
  // When on, the columns share the view's width in the proportions of their
  // widths, as the view's size changes too; nothing scrolls sideways.
  TProperty<bool> ColumnAutoWidth;
  // Lays the columns out again after a change of widths or size.
  void fit_columns();
  // Kept for the owner; the Qt tree draws its own lines and row heights.
  bool GridLines = false;
  int DefaultRowHeight = 0;
  int BandCount() const { return static_cast<int>(bands_.size()); }
  TcxTreeListBand* Bands(int i) const { return bands_[i]; }
  TcxTreeListBand* CreateBand();
  // The band captions above the column captions.
  TProperty<bool> ShowBands;

 private:
  std::vector<TcxTreeListBand*> bands_;
  void apply_headers();
  struct Node {
    void* item;  // the Qt item
    int parent;
    void* data;
  };
  std::vector<Node> nodes_;
  std::vector<TcxTreeListColumn*> columns_;
};

// The organisation and flow charts are in chart_controls.h.

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  TProperty<int> Min, Max, Position;
  TNotifyEvent OnChange;
  TProperty<bool> SliderVisible;
  TProperty<TTrackBarOrientation> Orientation;
  TProperty<TTickMark> TickMarks;
};

// A bar between aligned controls.
class TSplitter : public TControl {
 public:
  explicit TSplitter(TComponent* AOwner);
};

// A control drawn by its OnPaint event through its canvas.
class TPaintBox : public TControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  TCanvas Canvas;
  TNotifyEvent OnPaint;
};

// The screen the program runs on.
class TScreen {
 public:
  int Width() const;
  int Height() const;
};
extern TScreen* Screen;

// The width in pixels of a text drawn in the control's font.
int text_width_in(const TControl* control, const String& text);
