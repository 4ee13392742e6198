// The measurement editor window: the picture with the program's marks, the
// finds as a tree and the colour classes as a grid, the header, property and
// result grids of the selected find, buttons to add and delete finds, to
// step through sample pictures and to switch the display, and histogram
// charts. The window only forwards its events to the functions below and to
// the picture lists.
#pragma once

#include <cstdint>

#include "app/vision/measurement_opener.h"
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
};
extern Tform_mez* form_mez;

// The row of cgrid clicked last (0 at start) and the Next button's counter
// (0 at start, raised before each use).
extern int selected_colour_row;
extern int editor_picture_number;
// The drawn copy of the loaded picture edit_picture (the tools read that
// one), its top line first; rebuilt at every run.
extern TBitmap editor_bitmap;

// The editor's list of picture folders and its picture chart (null before
// the window exists).
TComboBox* measurement_picture_list();
TRChart* measurement_chart();

// Runs the program on the picture behind the editor's chart (the opener's
// run and every run of the editor); the grids are left as they are.
void run_editor_program(int run_flags, sPicture* picture, mez_program* program);

// Flips display switch n and runs the program again.
void toggle_display_switch(int n);
// Position and colour values of the picture pixel under the mouse (chart
// units) in MouseGrid, when it lies inside the picture.
void show_pixel_under_mouse(int state, double x, double y);
// The picture position of a chart position, and back (the picture is
// drawn 1:1 from the chart's top left corner).
int chart_to_picture_y(const TRChart* chart, double y);
double picture_to_chart_y(const TRChart* chart, double y);

// The editor runs edit_mez_program on edit_picture: find i of its ring
// (null when there is none) and their count.
mez_find* editor_find_at(int i);
int editor_find_count();

// On the find page the find whose window corner lies nearest the mouse
// becomes the shown one; on the colour page the pixel's colour goes into
// the chosen row of cgrid.
void measurement_chart_click();
// The shown find's corner moves to the truncated position when it changed.
void move_find_to_crosshair(double x, double y);

// ---------------------------------------------------------------- find tree and grids

// The find number of the tree node selected last (-1 the root) and the
// number of the find whose texts the three find grids hold (-1 none, after
// every refill of the tree).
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
void add_find_at_grid_find();
void delete_grid_find();
// 4 columns, 30 rows, the widths of the find grids, every cell empty.
void clear_editor_grid(TAdvStringGrid* grid);
// Every cell of a column that is a multiple of 4 is a label cell.
void hed_gridIsFixedCell(TObject* Sender, int ARow, int ACol, bool& IsFixed);
// The cell queries: kind 0 the editor (edNormal, or edComboEdit with the
// grid's combo list filled with the cell's list), 1 the text colour, 2 the
// background colour, 3 always 0. The header query also answers rez_grid.
int header_grid_cell_query(TAdvStringGrid* grid, int column, int row, int kind);
int property_grid_cell_query(TAdvStringGrid* grid, int column, int row, int kind);
int colour_grid_cell_query(TAdvStringGrid* grid, int column, int row, int kind);
// cgrid from the "Colors:" rows of the editor's item: the caption row, one
// class a row and one empty row for a new class.
constexpr int MEZ_COLOUR_COLUMNS = 5;
void fill_colour_grid();
// OK: one run, then the finds as the stored item's "Mez_Table:" rows (the
// rows after the 40th kept behind them) and cgrid as its "Colors:" rows,
// the item saved and the window hidden. A missing item, or a find whose
// cells do not fit its row, is refused with a message: nothing is written
// and the window stays.
void store_measurement_program();
// Property k of the find as its cell: "variable=text", or the text without
// a variable; false when that does not fit 899 characters (cut).
bool format_property_cell(char* out, int k, const mez_find* find);
