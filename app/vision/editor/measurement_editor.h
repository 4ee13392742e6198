// The measurement editor window: the picture with the program's marks, the
// finds as a tree and the colour classes as a grid, the header, property and
// result grids of the selected find, buttons to add and delete finds, to
// step through sample pictures and to switch the display, and histogram
// charts. The window only forwards its events to the functions below and to
// the picture lists.
#pragma once

#include <cstdint>

#include "app/vision/colour_classes.h"
#include "app/vision/editor/measurement_opener.h"
#include "app/vision/measurement_program.h"
#include "app/vision/measurement_records.h"
#include "app/vision/measurement_run.h"
#include "app/vision/picture_view.h"
#include "shared/ring_buffer.h"
#include "platform/vcl/chart_controls.h"
#include "platform/vcl/curve_fit.h"
#include "platform/vcl/fixed_cells.h"
#include "platform/vcl/screen_controls.h"
#include "platform/vcl/vcl.h"
#include "shared/store_item.h"

class Tform_mez : public TForm {
 public:
  explicit Tform_mez(TComponent* AOwner);
  TPanel* pan_apic;
  TRChart* rchart1;
  TPanel* pan_not_pic;
  TPanel* pan_props;
  TAdvStringGrid* hed_grid;
  TSplitter* Splitter2;
  TAdvStringGrid* props_grid;
  TSplitter* Splitter3;
  TAdvStringGrid* rez_grid;
  TPanel* pan_trees;
  TPageControl* ListPages;
  TTabSheet* Tab_tree;
  TcxTreeList* TreeList;
  TTabSheet* Tab_class;
  TAdvStringGrid* cgrid;
  TPanel* pan_buts;
  TButton* Single_Button;
  TButton* Edge_Dots_Button;
  TButton* DifPic;
  TStringGrid* MouseGrid;
  TButton* But_Add;
  TButton* But_Del;
  TButton* Button1;
  TButton* but_cancel;
  TButton* but_ok;
  TComboBox* Select_Pic_List;
  TButton* but_next;
  TPanel* pan_bot;
  TPageControl* Pages;
  TTabSheet* Histograms;
  TRChart* Histo_Chart;
  TTabSheet* Tab_HSI;
  TRChart* HSI_Chart;
  TPopupMenu* PopupMenu1;
  TCurveFit* CurveFit1;
  TImage* Image1;

  // The published handlers of the controls; each hands the event to the
  // editor routine it names.
  void Single_ButtonClick(TObject* Sender);       // toggle_display_switch(0)
  void Edge_Dots_ButtonClick(TObject* Sender);    // toggle_display_switch(1)
  void DifPicClick(TObject* Sender);              // toggle_display_switch(2)
  void But_AddClick(TObject* Sender);             // add_find_at_grid_find
  void But_DelClick(TObject* Sender);             // delete_grid_find
  void TreeListSelectionChanged(TObject* Sender);  // select_find_from_tree
  void rchart1CrossHairMove(TObject* Sender, TRChart::TCrossHair* CrossHair);  // follow_cross_hair
  void cgridClickCell(TObject* Sender, int ARow, int ACol);  // colour_grid_row
  // The cell queries of the grids (kind 0 the editor, 1 the font, 2 the
  // brush): hed_grid's for the three find grids' colours and for the
  // editors of hed_grid and rez_grid.
  void hed_gridGetCellColor(TObject* Sender, int ARow, int ACol, int AState, TBrush* ABrush,
                            TFont* AFont);
  void hed_gridGetEditorType(TObject* Sender, int ACol, int ARow, TEditorType& AEditor);
  void props_gridGetEditorType(TObject* Sender, int ACol, int ARow, TEditorType& AEditor);
  void cgridGetCellColor(TObject* Sender, int ARow, int ACol, int AState, TBrush* ABrush,
                         TFont* AFont);
  void cgridGetEditorType(TObject* Sender, int ACol, int ARow, TEditorType& AEditor);
};
extern Tform_mez* form_mez;

// The Next button's counter (0 at start, raised before each use).
extern int editor_picture_number;

// The editor's list of picture folders and its picture chart (null before
// the window exists).
TComboBox* measurement_picture_list();
TRChart* measurement_chart();

// Runs the program on the picture behind the editor's chart (the opener's
// run and every run of the editor); the grids are left as they are.
void run_editor_program(int run_flags, sPicture* picture, mez_program* program);

// The picture position of a chart position, and back: the chart's scales
// run over the picture one unit a pixel, its y upwards from the bottom
// line (row 0).
int chart_to_picture_y(const TRChart* chart, double y);
double picture_to_chart_y(const TRChart* chart, double y);

// ---------------------------------------------------------------- the picture

// The colour of the pixel shown last under the mouse (all zero at start),
// the row of cgrid clicked last (0 at start).
extern colour_sample mouse_colour;
// Also known as `selected_colour_row`.
extern int colour_grid_row;

// Over the chart's plotting area and on the picture (x and y picture
// units, compared as reals): the pixel at (trunc x, trunc y) into
// mouse_colour (a grey pixel keeps the hue) and MouseGrid's rows "RGB",
// "HSI", "HY,HR", "CLASS" (thing, class index, thing name) and "X,Y". A
// pixel of one byte gives that byte for all three colours.
void show_pixel_under_mouse(bool in_chart, double x, double y);
// On the find page the first find becomes the shown one (and the program
// runs) unless it is already; on the colour page mouse_colour's hue to
// red, hue to yellow, saturation and value go into row colour_grid_row of
// cgrid ("%3.3f"), when the grid has that row.
// Also known as `measurement_chart_click`.
void apply_picture_click();
// The cross-hair's whole position into the shown find's x and y (rows 0
// and 1 of props_grid's column 1) when it differs from what they read;
// stamps edit_change_time, so the program runs once the cross-hair rests.
// Also known as `move_find_to_crosshair`.
void follow_cross_hair(const TRChart::TCrossHair* cross_hair);
// Writes the number into coordinate cell 0 (x) or 1 (y): a cell without
// '{' or '(' becomes the number; an expression keeps its text up to a
// trailing "+n" or "-n" and gets the offset that makes it the number (a
// text the expressions reject stays as it is).
void set_coordinate_cell(int coordinate, int number);
// The '{' and '(' among the first 900 characters of the text.
int count_open_brackets(const char* text);
// Flips display switch n and runs the program again.
void toggle_display_switch(int n);
// Traces "Clicked " with the sender's tag; the tag.
intptr_t report_grid_click(TObject* sender);

// The editor runs edit_mez_program on edit_picture: find i of its ring
// (null when there is none) and their count.
mez_find* editor_find_at(int i);
int editor_find_count();

// ---------------------------------------------------------------- find tree and grids

// The find number of the tree node selected last (-1 the root) and the
// number of the find whose texts the three find grids hold (-1 none, after
// every refill of the tree).
// Also known as `shown_find`.
extern int selected_find_num;
extern int grid_find_num;

// The header grid's fifteen rows and the result grid's five are labelled by
// the measurement texts (mezure_header_texts, mezure_result_texts).

// The root node (the item's name, data -1) and one child per find (its
// name, data its number), all expanded; hed_grid hidden, no find applied.
void fill_find_tree();
// Keeps the edits of the find the grids hold, then takes the selected
// node's find number; a find's node runs the program and shows that find.
// Nothing while the editor is not ready or no node is selected.
// Also known as `select_find_in_tree`.
void select_find_from_tree();
// Find n in the three grids: its fixed cells, its tool's properties (a
// value beside each expression) and its results; empty grids for a number
// outside the program.
void show_find_in_grids(int n);
// The header and property grids back into the find they hold: names and
// fixed cells (79 and 899 characters), the panes, each property's text and
// variable for the tool the type now names.
void apply_grids_to_find();
// Apply: the grids into their find, one run, the selected find shown again.
void rerun_measurement();
// An empty find at the number the grids hold, and the deletion of that
// find; both keep the edits first and refill the tree; nothing without a
// find shown. Add refuses, with a message, a program that is full.
// Also known as `add_find`.
void add_find_at_grid_find();
// Also known as `delete_selected_find`.
void delete_grid_find();
// 4 columns, 30 rows, the widths of the find grids, every cell empty.
void clear_editor_grid(TAdvStringGrid* grid);
// Every cell of a column that is a multiple of 4 is a label cell.
void hed_gridIsFixedCell(TObject* Sender, int ARow, int ACol, bool& IsFixed);
// The cell queries: kind 0 the editor (edNormal, or edComboEdit with the
// grid's combo list filled with the cell's list), 1 the text colour, 2 the
// background colour, 3 always 0. The header query also answers rez_grid.
// Also known as `mez_grid_style`.
int header_grid_cell_query(TAdvStringGrid* grid, int column, int row, int kind);
// Also known as `props_grid_editor`.
// The tools' cell editors live here: `blob_tool_cell_editor`, `find_tool_cell_editor`, `cracks_tool_cell_editor` and `filter_tool_cell_editor` are its rows of those tools.
int property_grid_cell_query(TAdvStringGrid* grid, int column, int row, int kind);
// Also known as `colour_grid_style`.
int colour_grid_cell_query(TAdvStringGrid* grid, int column, int row, int kind);
// cgrid from the "Colors:" rows of the editor's item: the caption row, one
// class a row and one empty row for a new class.
constexpr int MEZ_COLOUR_COLUMNS = 5;
constexpr int MEZ_COLOUR_GRID_ROWS = 30;
void fill_colour_grid();
// OK: one run, then the finds as the stored item's "Mez_Table:" rows (the
// rows after the 40th kept behind them) and cgrid as its "Colors:" rows,
// the item saved and the window hidden. A missing item, or a find whose
// cells do not fit its row, is refused with a message: nothing is written
// and the window stays.
// Also known as `apply_measurement_edits`.
void store_measurement_program();
// Property k of the find as its cell: "variable=text", or the text without
// a variable; false when that does not fit 899 characters (cut).
bool format_property_cell(char* out, int k, const mez_find* find);
