// The window layer of the program: forms, controls, timers, canvas, images,
// message boxes and the application object, with the names and properties the
// program's window code is written against. Every class mirrors its
// properties onto a real Qt widget; no Qt header is included here, so the code
// above this layer stays free of Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/chat_list.h"

class QWidget;
class QTimer;
class QPainter;
class QPixmap;
class QObject;

// ---------------------------------------------------------------- texts

// The window library's wide text. Built from UTF-8 or wide literals.
class String {
 public:
  String() = default;
  String(const char* utf8);
  String(const std::string& utf8) : String(utf8.c_str()) {}
  String(const wchar_t* wide) : w_(wide ? wide : L"") {}
  String(std::wstring wide) : w_(std::move(wide)) {}
  const wchar_t* c_str() const { return w_.c_str(); }
  const std::wstring& wide() const { return w_; }
  std::string utf8() const;
  int Length() const { return static_cast<int>(w_.size()); }
  bool IsEmpty() const { return w_.empty(); }
  bool operator==(const String& o) const { return w_ == o.w_; }
  String operator+(const String& o) const { return String(w_ + o.w_); }

 private:
  std::wstring w_;
};

// A property: reads give the stored value; writes store it and mirror it onto
// the widget. The widget side updates the value with store() when the user
// changes it (a ticked box, a closed window), without echoing back.
template <class T>
class TProperty {
 public:
  TProperty() = default;
  TProperty(const TProperty&) = delete;
  TProperty& operator=(const TProperty& o) { return *this = o.get(); }
  TProperty& operator=(const T& v) {
    value_ = v;
    if (apply_) apply_(value_);
    return *this;
  }
  operator T() const { return value_; }
  const T& get() const { return value_; }
  void bind(std::function<void(const T&)> apply) { apply_ = std::move(apply); }
  void store(const T& v) { value_ = v; }

 private:
  T value_{};
  std::function<void(const T&)> apply_;
};

// ---------------------------------------------------------------- colours

using TColor = int;  // 0x00BBGGRR, or a system colour (high byte 0xFF)
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000,
                 clOlive = 0x008080, clNavy = 0x800000, clPurple = 0x800080,
                 clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0,
                 clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                 clWhite = 0xFFFFFF, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6,
                 clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// ---------------------------------------------------------------- enums

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TBiDiMode { bdLeftToRight, bdRightToLeft };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Where a label's text stands between its top and bottom edges.
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormBorderStyle { bsSizeable, bsDialog, bsNone, bsSingle };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TShapeType { stRectangle, stSquare, stRoundRect, stEllipse, stCircle };
enum TBrushStyle { bsSolid, bsClear };
enum TPrinterOrientation { poPortrait, poLandscape };
enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4 };
using TFontStyles = int;
enum TComboBoxStyle { csDropDown, csDropDownList, csSimple };
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = int;
// The mouse buttons held and the modifier keys of a mouse event: member n of
// the set is bit n (ssShift 0, ssAlt 1, ssCtrl 2, ssLeft 3, ssRight 4,
// ssMiddle 5, ssDouble 6).
using TShiftState = int;
constexpr TShiftState ssShift = 0x01, ssAlt = 0x02, ssCtrl = 0x04, ssLeft = 0x08, ssRight = 0x10,
                      ssMiddle = 0x20, ssDouble = 0x40;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
// The shapes an advanced grid draws in a cell, and where in the cell.
enum TCellShape { csArrowUp, csArrowDown };
enum TCellHAlign { haLeft, haRight, haCenter };
enum TCellVAlign { vaTop, vaBottom, vaCenter };

// Results of modal boxes and forms, and the buttons of MessageBox.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
constexpr int MB_OK = 0, MB_OKCANCEL = 1, MB_YESNO = 4;
constexpr int MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
              MB_ICONINFORMATION = 0x40;

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---------------------------------------------------------------- components

// Owner destroys what it owns, in reverse order of creation.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent* Owner() const { return owner_; }
  String Name;
  intptr_t Tag = 0;
  int ComponentCount() const { return static_cast<int>(owned_.size()); }
  TComponent* Components(int i) const { return owned_[i]; }

 protected:
  // Frees the owned components, last created first.
  void destroy_components();

 private:
  TComponent* owner_;
  std::vector<TComponent*> owned_;
};

class TFont {
 public:
  TProperty<int> Size;
  TProperty<TColor> Color;
  TProperty<String> Name;
  TProperty<TFontStyles> Style;
};

// The same pacing for any widget of the window layer's toolkit (what
// TControl::PaintAtMostEvery gives a control).
void paint_at_most_every(QWidget* widget, int ms);

class TWinControl;
class TCanvas;
class TBitmap;
class TBrush;

struct TPoint {
  int X = 0, Y = 0;
};

class TControl : public TComponent {
 public:
  TControl(TComponent* AOwner, QWidget* widget);
  ~TControl() override;
  TProperty<TWinControl*> Parent;
  TProperty<int> Left, Top, Width, Height;
  TProperty<bool> Visible;
  TProperty<TColor> Color;
  TFont Font;
  TProperty<String> Caption;
  TProperty<String> Hint;
  TProperty<bool> ShowHint;
  TProperty<TBiDiMode> BiDiMode;
  TProperty<TAlign> Align;
  TProperty<bool> Enabled;
  TNotifyEvent OnClick;
  void SetBounds(int left, int top, int width, int height);
  void Show() { Visible = true; }
  void Hide() { Visible = false; }
  virtual void Repaint();
  void Refresh() { Repaint(); }
  // Marks the control for painting at the next pass of the message loop;
  // any number of calls before it cost one paint.
  void Invalidate();
  // Paints the control (and what it holds) at most once in ms milliseconds:
  // what changes in between is painted together when the time is up. For a
  // list that gets lines faster than anyone reads them.
  void PaintAtMostEvery(int ms);
  void BringToFront();
  // Where the control's client area lies on the screen.
  TPoint ClientOrigin() const;
  int ClientWidth() const { return Width; }
  int ClientHeight() const { return Height; }
  // The Qt widget behind the control, for tests and for this layer.
  QWidget* widget() const { return w_; }
  // Called by this layer right before the control is painted: at Repaint,
  // and for a control painted at most every n ms, before the paint that
  // follows an invalidation at rest and before the paint after each rest.
  virtual void before_paint() {}
  // Called by the layer when the widget changed its geometry or visibility.
  void sync_from_widget();

 protected:
  virtual void apply_caption(const String&) {}
  virtual void apply_color(TColor c);
  void apply_font();
  QWidget* w_;

 private:
  friend class TWinControl;
  // The control whose child list holds this one; a control moved to
  // another parent leaves the list of the one before.
  TWinControl* listed_in_ = nullptr;
};

class TWinControl : public TControl {
 public:
  TWinControl(TComponent* AOwner, QWidget* widget);
  ~TWinControl() override;
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int i) const { return controls_[i]; }
  // Where children are put (a page of a page control, a form's client area).
  virtual QWidget* client_widget() const { return w_; }
  void add_child(TControl* c);
  void remove_child(TControl* c);
  // Places the aligned children as the window library does: top, bottom,
  // left and right strips in creation order, then the client child.
  void realign();

 private:
  std::vector<TControl*> controls_;
};

// ---------------------------------------------------------------- text lists

class TStrings {
 public:
  virtual ~TStrings() = default;
  int Add(const String& s);
  void Clear();
  void Delete(int i);
  int Count() const { return static_cast<int>(items_.size()); }
  String Strings(int i) const;
  void SetString(int i, const String& s);
  String Text() const;  // lines joined by "\n"
  int IndexOf(const String& s) const;
  // Hooks the owning control mirrors the list with.
  std::function<void()> changed;
  // Takes the lines the user typed into the owning control, without
  // mirroring them back.
  void store_lines(std::vector<String> lines) { items_ = std::move(lines); }

 private:
  std::vector<String> items_;
};

// ---------------------------------------------------------------- forms

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;
  TProperty<TFormStyle> FormStyle;
  TProperty<TPosition> Position;
  TProperty<TFormBorderStyle> BorderStyle;
  TProperty<TBorderIcons> BorderIcons;
  int ModalResult = mrNone;
  // The control that has the focus when the form is shown.
  TWinControl* ActiveControl = nullptr;
  TNotifyEvent OnCreate, OnShow, OnDestroy, OnPaint;
  // After the form's size changed, and the main window's place (once for a
  // run of changes, when the changes are handled).
  TNotifyEvent OnResize;
  // A form whose controls follow its size is made as small as the main
  // window's work area when it opens larger; any other keeps its size.
  bool FitWorkArea = false;
  TProperty<TWindowState> WindowState;
  TCanvas* Canvas;
  std::function<void(TObject* Sender, TCloseAction& Action)> OnClose;
  int ShowModal();
  void Close();
  // The window on the screen with its frame (title bar and borders) as the
  // window system draws it; the client area alone before it is first shown.
  TRect FrameRect() const;
  // Paints the window now, also when it was only just shown; no timer event
  // and no user input is handled meanwhile.
  void Repaint() override;
  // Fires OnDestroy once; the application calls it before deleting a form.
  void DoDestroy();
  bool modal_running() const { return modal_; }
  // Called by the layer.
  bool handle_close();
  void handle_show();
  void handle_paint();
  // Enter and Escape: presses the form's default or cancel button; true
  // when one was pressed.
  bool handle_key(int key, QObject* target);
  void handle_resize();

 protected:
  void apply_caption(const String& c) override;

 private:
  void apply_flags();
  // Shows or hides the window; see handle_show for where it opens.
  void apply_visible(bool v);
  bool destroyed_ = false;
  bool modal_ = false;
  // Given the stay-on-top hint for this showing only.
  bool lifted_on_top_ = false;
  bool shown_once_ = false;
  bool resize_pending_ = false;
  // Paints of the window so far (Repaint draws only when none came while it
  // waited for the window to be on the screen).
  unsigned paints_ = 0;
};

// ---------------------------------------------------------------- timers

// While non-zero, timers drop their events (a window is being painted
// synchronously and the program must stand still).
extern int vcl_timers_held;

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  TProperty<int> Interval;
  TProperty<bool> Enabled;
  TNotifyEvent OnTimer;

 private:
  QTimer* timer_;
};

// ---------------------------------------------------------------- controls

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner);
  TProperty<TPanelBevel> BevelInner, BevelOuter;
  TProperty<TAlignment> Alignment;
  bool ParentBackground = true;

 protected:
  void apply_caption(const String& c) override;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  TProperty<TAlignment> Alignment;
  // The stand-in centres a label's text between its edges unless told
  // otherwise.
  TProperty<TTextLayout> Layout;
  TProperty<bool> WordWrap;
  TProperty<bool> Transparent;
  bool AutoSize = true;
  bool ParentColor = false;
  // The largest font size, up to largest, at which the whole caption fits
  // the label (wrapped where the label wraps); largest while the label has
  // no size yet, 6 at the least.
  int FittingFontSize(int largest) const;

 protected:
  void apply_caption(const String& c) override;
};

class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);
  TProperty<String> Text;
  // A character shown in place of every character typed; 0 shows the text.
  TProperty<wchar_t> PasswordChar;
  TNotifyEvent OnChange;
};

class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;
  TStrings* Lines;
  TProperty<TScrollStyle> ScrollBars;
  TProperty<TAlignment> Alignment;
  TProperty<bool> ReadOnly;
  TProperty<bool> WordWrap;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  int ModalResult = mrNone;
  // Enter anywhere in the form presses the default button, Escape the
  // cancel button (unless the focus is on another button).
  bool Default = false;
  bool Cancel = false;

 protected:
  void apply_caption(const String& c) override;
};

class TBitBtn : public TButton {
 public:
  using TButton::TButton;
};

class TToolButton : public TControl {
 public:
  explicit TToolButton(TComponent* AOwner);

 protected:
  void apply_caption(const String& c) override;
};

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  TProperty<bool> Checked;

 protected:
  void apply_caption(const String& c) override;
};

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;
  TStrings* Items;
  TProperty<int> ItemIndex;
  TProperty<TComboBoxStyle> Style;
  String Text() const;
  void SetText(const String& text);
  TNotifyEvent OnChange, OnDropDown;
};

// A list of texts of which the user picks one.
class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* AOwner);
  ~TListBox() override;
  TStrings* Items;
  TProperty<int> ItemIndex;
};

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TProperty<TPageControl*> PageControl;
  TProperty<bool> TabVisible;
  int PageIndex() const;

 protected:
  void apply_caption(const String& c) override;
};

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  TProperty<int> ActivePageIndex;
  TProperty<bool> MultiLine;
  TProperty<int> TabHeight;
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int i) const { return pages_[i]; }
  TTabSheet* ActivePage() const;
  TNotifyEvent OnChange;
  // Called by the tab sheets.
  void insert_page(TTabSheet* page);
  void remove_page(TTabSheet* page);
  void update_page_caption(TTabSheet* page);
  void update_tab_visible(TTabSheet* page);
  // Every sheet has the page area's size, as the window library keeps it:
  // Qt sizes only the sheet in front, so a sheet behind kept the size of
  // its last showing and its contents were placed for that.
  void size_pages_as(const TTabSheet* shown);
  // The sheets sized to the page area of the page control while it is not
  // shown.
  void size_hidden_pages();

 private:
  std::vector<TTabSheet*> pages_;
};

// grid[col][row] of a grid, read and written through a getter and a setter.
template <class G, class T, T (G::*Get)(int, int) const, void (G::*Set)(int, int, T)>
struct TCellAccess {
  struct Ref {
    G* g;
    int c, r;
    Ref& operator=(T v) {
      (g->*Set)(c, r, v);
      return *this;
    }
    operator T() const { return (g->*Get)(c, r); }
  };
  struct Column {
    G* g;
    int c;
    Ref operator[](int r) const { return Ref{g, c, r}; }
  };
  G* g;
  Column operator[](int c) const { return Column{g, c}; }
};

// A grid's option set: option n is bit n % 8 of byte n / 8.
// goRowSelect: a click selects the whole row.
constexpr int goFixedVertLine = 0, goFixedHorzLine = 1, goVertLine = 2, goHorzLine = 3, goRangeSelect = 4,
              goEditing = 10, goRowSelect = 12;
struct TGridOptions {
  unsigned char bits[3];
  bool has(int option) const { return option >= 0 && option < 24 && (bits[option / 8] >> (option % 8)) & 1; }
};

class TStringGrid : public TWinControl {
 public:
  explicit TStringGrid(TComponent* AOwner);
  TProperty<int> ColCount, RowCount, FixedRows, FixedCols, DefaultColWidth, DefaultRowHeight;
  // Lines are drawn while GridLineWidth is above 0 and the options hold
  // goVertLine or goHorzLine (the grid draws both or neither).
  TProperty<int> GridLineWidth;
  TProperty<TGridOptions> Options;
  TProperty<TColor> FixedColor;
  TProperty<TScrollStyle> ScrollBars;
  // The first row shown below the fixed rows; FixedRows (or less) shows the
  // grid from its top.
  TProperty<int> TopRow;
  String Cell(int col, int row) const;
  void SetCell(int col, int row, String text);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  // Empty rows put in before row, or rows taken out from row on, with
  // their cells; the row count follows. Rows outside the grid are left.
  void InsertRows(int row, int count);
  void RemoveRows(int row, int count);
  // The row of the current cell, -1 when none.
  int CurrentRow() const;
  // Asked before the grid is painted (see TControl::before_paint) and before
  // a cell is read: a grid that takes its rows late, as a list that gets
  // lines faster than it is painted, writes them here.
  std::function<void()> OnBringUpToDate;
  void before_paint() override {
    if (OnBringUpToDate) OnBringUpToDate();
  }
  // Cells[col][row] as in the window library.
  TCellAccess<TStringGrid, String, &TStringGrid::Cell, &TStringGrid::SetCell> Cells{this};
  struct WidthRef {
    TStringGrid* g;
    int c;
    WidthRef& operator=(int w) {
      g->SetColWidth(c, w);
      return *this;
    }
    operator int() const { return g->ColWidth(c); }
  };
  struct WidthsAccess {
    TStringGrid* g;
    WidthRef operator[](int c) const { return WidthRef{g, c}; }
  } ColWidths{this};

 protected:
  // The cells' ground is the colour of the grid's viewport too.
  void apply_color(TColor c) override;
};

// edPassword: a text editor that shows dots in place of what is typed.
// edDate: a date editor with a calendar; the cell holds the date as
// "dd/mm/yyyy" (DATE_CELL_FORMAT), and a cell that holds no such date
// opens on today.
enum TEditorType { edNormal, edComboEdit, edComboList, edNumeric, edFloat, edPassword, edDate };
constexpr const char* DATE_CELL_FORMAT = "dd/MM/yyyy";

// The advanced string grid: a string grid with a colour per cell, cell
// events and in-place editors (text, a combo list of its own, numbers).
class TAdvStringGrid : public TStringGrid {
 public:
  explicit TAdvStringGrid(TComponent* AOwner);
  // Cells open an editor on a double click or a typed key while on.
  TProperty<bool> Editing;
  // Asked when a cell's editor opens; AEditor starts as edNormal.
  std::function<void(TObject* Sender, int ACol, int ARow, TEditorType& AEditor)> OnGetEditorType;
  // Asked when a combo editor's list is about to open, to fill it.
  std::function<void(TObject* Sender, int ACol, int ARow)> OnComboDropDown;
  // The list of the in-place combo editor.
  void ClearComboString() { combo_items_.clear(); }
  void AddComboString(const String& s) { combo_items_.push_back(s); }
  const std::vector<String>& combo_items() const { return combo_items_; }
  TProperty<bool> ShowSelection;
  // The font of the fixed rows and columns; the grid's own Font is that of
  // the other cells.
  TFont FixedFont;
  bool ParentColor = true, ParentFont = true;
  // Asked before a cell opens its editor; CanEdit starts true.
  std::function<void(TObject* Sender, int ARow, int ACol, bool& CanEdit)> OnCanEditCell;
  // Rows by the keyboard, outside an editor: Insert puts an empty row in
  // before the current one (AllowInsertRow), Ctrl+Delete takes the current
  // row out (AllowDeleteRow), the down arrow on the last row adds one at
  // the end (AllowAddRow). The fixed rows are never taken out or put
  // before. Each asks its event first; the answer starts true.
  struct TNavigation {
    bool AllowInsertRow = false, AllowDeleteRow = false, AllowAddRow = false;
  } Navigation;
  std::function<void(TObject* Sender, int ARow, bool& CanInsert)> OnCanInsertRow;
  std::function<void(TObject* Sender, int ARow, bool& CanDelete)> OnCanDeleteRow;
  std::function<void(TObject* Sender, bool& CanAdd)> OnCanAddRow;
  // Cells as numbers, in the C notation whatever the locale: Ints a whole
  // number (written "%d"), Floats a real (written "%7.2f"). A text that is
  // no such number reads 0.
  int CellInt(int col, int row) const;
  void SetCellInt(int col, int row, int value);
  double CellFloat(int col, int row) const;
  void SetCellFloat(int col, int row, double value);
  TCellAccess<TAdvStringGrid, int, &TAdvStringGrid::CellInt, &TAdvStringGrid::SetCellInt> Ints{this};
  TCellAccess<TAdvStringGrid, double, &TAdvStringGrid::CellFloat, &TAdvStringGrid::SetCellFloat> Floats{this};
  // A shape drawn in the cell over its text; a second shape replaces the
  // first. Rows removed take their shapes with them.
  void AddShape(int col, int row, TCellShape shape, TColor fill, TColor pen, TCellHAlign halign,
                TCellVAlign valign);
  // The cell's shape, or -1 when it has none.
  int ShapeOf(int col, int row) const;
  // Asked for every cell it paints; the brush colour fills the cell.
  std::function<void(TObject* Sender, int ARow, int ACol, int AState, TBrush* ABrush,
                     TFont* AFont)>
      OnGetCellColor;
  std::function<void(TObject* Sender, int ARow, int ACol)> OnClickCell;
  // A cell was edited by the user: the changed rectangle of cells.
  std::function<void(TObject* Sender, TRect R)> OnCellsChanged;
  std::function<void(TObject* Sender, int ARow, int ACol)> OnDblClickCell;
  TColor CellColor(int col, int row) const;
  void SetCellColor(int col, int row, TColor c);
  TCellAccess<TAdvStringGrid, TColor, &TAdvStringGrid::CellColor, &TAdvStringGrid::SetCellColor>
      Colors{this};
  // A push button of the given size centred in a cell; pressing it fires
  // OnButtonClick with the cell. A second button replaces the first.
  void AddButton(int col, int row, int width, int height, const String& caption);
  void RemoveButton(int col, int row);
  // The caption of the cell's button; empty when the cell has none.
  String ButtonCaption(int col, int row) const;
  std::function<void(TObject* Sender, int ACol, int ARow)> OnButtonClick;
  // The widget of a cell's button, for tests; null when there is none.
  QWidget* button_widget(int col, int row) const;

 private:
  std::vector<String> combo_items_;
};

// The HTML list box: each item is a line of mini-HTML markup (font colours,
// background colours and the indent tag), shown by a list view over the
// lines (no widget per line).
class THTMListBox : public TWinControl, public sChat_List {
 public:
  // The chat viewer keeps the newest lines: an added line beyond these
  // drops the oldest.
  static constexpr int MAX_LINES = 2000;
  explicit THTMListBox(TComponent* AOwner);
  ~THTMListBox() override;
  TStrings* Items;
  TProperty<bool> Multiline;
  // The lines the view shows.
  int line_count() const;
  // The chat viewer's side.
  void chat_add_item(const char* markup) override;
  void chat_clear() override;
  void chat_refresh() override;

 private:
  // Brings the view's lines to the items.
  void follow_items() const;
  // What the items did since the view last took them: lines dropped from
  // the front, their count then, and whether they changed otherwise.
  mutable int dropped_in_front_ = 0;
  int seen_count_ = 0;
  mutable bool reset_ = false;
  bool follow_asked_ = false;
};

// Qt rich text for one line of the list box's mini-HTML.
std::string html_list_markup_to_rich_text(const std::string& markup);

class TPicture {
 public:
  // JPEG through libjpeg, BMP and PNG; false when the file cannot be read.
  bool LoadFromFile(const String& path);
  // Takes the other picture's pixels (an empty one clears this picture).
  void Assign(const TPicture& other);
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::function<void()> changed;
  // RGB pixels, 3 bytes each, row after row.
  const std::vector<unsigned char>& rgb() const { return rgb_; }
  // The pixels as the window system shows them, made at the first call and
  // shared by every copy of the same pixels (an image shown again and again
  // from an image list is converted once).
  const QPixmap& pixmap() const;

 private:
  struct Shown;
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> rgb_;
  mutable std::shared_ptr<Shown> shown_;
};

class TImage : public TControl {
 public:
  explicit TImage(TComponent* AOwner);
  TPicture Picture;
  TProperty<bool> Stretch;
  // The pointer moved over the image (with the buttons held and the keys),
  // a button was pressed on it, it was double-clicked; positions in the
  // image's pixels.
  std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)> OnMouseMove;
  std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)> OnMouseDown;
  TNotifyEvent OnDblClick;
};

// The file dialogs: Execute shows the dialog modally and is true when the user
// chose a file, whose path is then in FileName. Filter is "text|pattern|...".
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
  String FileName, Filter, InitialDir;
  virtual bool Execute();

 protected:
  bool run(bool save);
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
  bool Execute() override;
};

// An animation clip. The clips of the original program are Windows videos;
// here an animation shows a busy bar while it is active.
class TAnimate : public TControl {
 public:
  explicit TAnimate(TComponent* AOwner);
  String FileName;
  int StopFrame = 0;
  TProperty<bool> Active;
};

class TPen {
 public:
  TColor Color = clBlack;
  int Width = 1;
};

class TBrush {
 public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TShape : public TControl {
 public:
  explicit TShape(TComponent* AOwner);
  TProperty<TShapeType> Shape;
  TPen Pen;
  TBrush Brush;
};

// Drawing on a window, image or printer page; usable while a painter is set.
class TCanvas {
 public:
  TFont Font;
  TPen Pen;
  TBrush Brush;
  void TextOut(int x, int y, const String& text);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int left, int top, int right, int bottom);
  void FillRect(const TRect& r);
  int TextWidth(const String& text);
  int TextHeight(const String& text);
  // Copies the bitmap's drawn pixels with their top-left corner at x, y.
  void Draw(int x, int y, const TBitmap* bitmap);
  void set_painter(QPainter* p) { painter_ = p; }
  QPainter* painter() const { return painter_; }

 private:
  void apply();
  QPainter* painter_ = nullptr;
  int x_ = 0, y_ = 0;
};

// The printer. With no printer installed, each job is written as a PDF file
// into PrintFolder ("DUROVAZOD_PRINTS" of the environment, else "prints"
// under the current folder).
class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TProperty<TPrinterOrientation> Orientation;
  String Title;
  int PageWidth() const;
  int PageHeight() const;
  bool Printing() const { return printing_; }
  void BeginDoc();
  void NewPage();
  void EndDoc();
  TCanvas* Canvas() { return &canvas_; }
  // The file the last job went to when it was written as a PDF.
  std::string last_file;
  static std::string PrintFolder();

 private:
  struct Impl;
  Impl* impl_;
  TCanvas canvas_;
  bool printing_ = false;
};

TPrinter* Printer();

// ---------------------------------------------------------------- touch keyboard

// The pop-up touch keyboard: a QWERTY pad whose keys type into the focused
// control.
// A pop-up menu: its items in order; attached to a control, a right click
// on the control opens it there.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  String Caption;
  TNotifyEvent OnClick;
  void Click();
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  std::vector<TMenuItem*> Items;
  TMenuItem* Add(const char* name, const char* caption);
  // Opens the menu at that screen position without waiting for a choice.
  void Popup(int X, int Y);
  void attach(TControl* control);
  // The menu's window while it is open, for tests.
  QWidget* widget() const;

 private:
  QWidget* menu_ = nullptr;
};

class TAdvPopupTouchKeyBoard : public TComponent {
 public:
  explicit TAdvPopupTouchKeyBoard(TComponent* AOwner);
  ~TAdvPopupTouchKeyBoard() override;
  bool AutoFollowFocus = true;
  bool AutoHide = true;
  void ShowAtXY(int x, int y);
  void Hide();
  bool Visible() const;
  // The keyboard's window, whose keys are buttons named "key_backspace",
  // "key_space", "key_enter" and "key_shift" beside the letters and digits.
  QWidget* widget() const;

 private:
  QWidget* pad_;
};

// A control owned by owner, shown in parent and named name.
template <class T>
T* make_control(TComponent* owner, TWinControl* parent, const char* name) {
  T* c = new T(owner);
  if (name) c->Name = name;
  c->Parent = parent;
  return c;
}

// ---------------------------------------------------------------- application

enum TMessageKind { msgOther, msgKeyDown, msgMouseMove };
struct TMsg {
  TMessageKind message = msgOther;
};

class TApplicationEvents : public TComponent {
 public:
  explicit TApplicationEvents(TComponent* AOwner);
  ~TApplicationEvents() override;
  std::function<void(TMsg& Msg, bool& Handled)> OnMessage;
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  // Creates the Qt application on first call; keeps argv for ParamStr.
  void Initialize(int argc, char** argv);
  String Title;
  bool ShowMainForm = true;
  TForm* MainForm = nullptr;
  // The main window's work area on the screen, where the program sets one:
  // a window shown for the first time at its designed place opens inside it
  // (never over the main window's header).
  std::function<TRect()> WorkArea;
  // The caption of a message box's button (IDOK, IDCANCEL, IDYES, IDNO) in
  // the program's language; unset or empty, the window system's own.
  std::function<String(int button)> ButtonText;
  // The variable a form is created into is emptied when that form is
  // destroyed, so no window's variable names a deleted form.
  template <class T>
  void CreateForm(T*& ref) {
    T* form = new T(this);
    ref = form;
    form_refs_.push_back({form, [&ref, form] {
                            if (ref == form) ref = nullptr;
                          }});
    add_form(form);
  }
  void add_form(TForm* form);
  // A form that is deleted leaves the list, is no longer the main form and
  // no longer held by the variable it was created into.
  void forget_form(TForm* form);
  // Runs the message loop until the main form closes, then destroys the
  // forms (OnDestroy of each, the main form last).
  void Run();
  void ProcessMessages();
  // Runs the message loop for ms milliseconds, asleep between events and
  // without user input (kept for later).
  void ProcessMessagesFor(int ms);
  void Terminate();
  bool Terminated() const { return terminated_; }
  int MessageBox(const String& text, const String& caption, int flags);
  void ShowException(const char* what);
  // Destroys every form (OnDestroy first), the main form last.
  void DestroyForms();
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TForm* Forms(int i) const { return forms_[i]; }
  std::vector<TApplicationEvents*> event_hooks;

 private:
  std::vector<TForm*> forms_;
  std::vector<std::pair<TForm*, std::function<void()>>> form_refs_;
  bool terminated_ = false;
  QObject* filter_ = nullptr;
};

extern TApplication* Application;

// The command line: ParamStr(0) is the program path.
void SetCommandLine(const std::vector<std::string>& args);
int ParamCount();
String ParamStr(int i);

// The folder of the settings the window toolkit keeps for the user (the file
// dialogs' last folders and view); the home folder's until set.
void keep_toolkit_settings_in(const char* folder);
