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

// Keeps the grids' edits and runs the editor's program again on the loaded
// picture, which the chart shows behind the marks.
void rerun_measurement();
// Runs the program on the picture behind the editor's chart and shows the
// finds as they now stand in the grids (the opener's run).
void run_editor_program(int run_flags, sPicture* picture, mez_program* program);
// The cell of columns 0, 4, 8, 12 and 16 of the find grids is drawn fixed.
bool mez_fixed_cell(int column);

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

// The finds as the tree's nodes, the shown one selected.
void fill_find_tree();
// Runs the program again, saves the item copy and hides the window.
void apply_measurement_edits();
// On the find page the find whose window corner lies nearest the mouse
// becomes the shown one; on the colour page the pixel's colour goes into
// the chosen row of cgrid.
void measurement_chart_click();
// The shown find's corner moves to the truncated position when it changed.
void move_find_to_crosshair(double x, double y);
// Editor kind (mode 0), font colour (1) or brush colour (2) of a cell.
int mez_grid_style(TAdvStringGrid* grid, int column, int row, int mode);
int colour_grid_style(TAdvStringGrid* grid, int column, int row, int mode);
// The editor kind of a property cell; the option rows of Find, Cracks_Loc,
// Filter and Blob_Locate get their drop-down lists.
int props_grid_editor(TAdvStringGrid* grid, int column, int row, int mode);
// Keeps the edits of the find shown before and shows the one chosen in the
// tree.
void select_find_in_tree();
// A default find after the shown one, and the deletion of the shown one;
// both keep the edits first; nothing without a shown find.
void add_find();
void delete_selected_find();
