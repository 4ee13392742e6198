/*
 * Builds the measurement editor window and turns its events into runs of edit_mez_program on
 * edit_picture. A run through run_editor_program first copies edit_picture into editor_bitmap and
 * scales the chart to one unit a pixel, so that marks and backdrop share one geometry. Mouse moves
 * leave a picture position in mouse_x and mouse_y, and a chart click acts on that position. Edits
 * typed into the grids reach their find only when they are applied, so a change of the shown find
 * has to apply them first. The opener reaches the window through hooks that the constructor fills.
 */
#include "app/vision/measurement_editor.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/store_groups.h"
#include "app/vision/tool_marks.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"
#include "app/vision/camera_set.h"
#include "app/vision/measurement_records.h"
#include "app/vision/picture_lists.h"

Tform_mez* form_mez = nullptr;
// Set by a click in cgrid and read by the next click on the picture, which writes the pixel's
// colour into this row.
int selected_colour_row = 0;
int editor_picture_number = 0;
TBitmap editor_bitmap;

namespace {

constexpr int MARGIN = 4;
// The window library's dark shadow of three-dimensional controls.
constexpr TColor DARK_SHADOW = 0x404040;

// The parent is the form's pan_props, so that panel has to be assigned before the first call. A
// height of 0 leaves the size to the alignment, as the client-aligned props_grid needs.
TAdvStringGrid* find_grid(Tform_mez* f, const char* name, TAlign align, int height) {
  auto* grid = make_control<TAdvStringGrid>(f, f->pan_props, name);
  grid->Align = align;
  if (height > 0) grid->Height = height;
  grid->ColCount = 20;
  grid->RowCount = 6;
  // Label cells stand at columns 0, 4, 8, 12 and 16, between editable ones, so no block of fixed
  // columns can describe them; the event below decides cell by cell.
  grid->FixedRows = 0;
  grid->FixedCols = 0;
  grid->Editing = true;
  // Every fourth column starts a group of label and values: a fixed cell.
  set_fixed_cell_event(grid, hed_gridIsFixedCell);
  // This event hands over the row before the column, while OnGetEditorType and the cell queries
  // take the column first. Mixing up the two orders would colour the wrong cells.
  grid->OnGetCellColor = [grid](TObject*, int row, int column, int, TBrush* brush, TFont* font) {
    brush->Color = header_grid_cell_query(grid, column, row, 1);
    font->Color = header_grid_cell_query(grid, column, row, 1);
    brush->Color = header_grid_cell_query(grid, column, row, 2);
  };
  return grid;
}

TButton* button(Tform_mez* f, const char* name, const char* caption, int left, int top, int width) {
  auto* b = make_control<TButton>(f, f->pan_buts, name);
  b->SetBounds(left, top, width, 25);
  b->Caption = String(caption);
  return b;
}

TTabSheet* page(Tform_mez* f, TPageControl* pages, const char* name, const char* caption) {
  auto* sheet = new TTabSheet(f);
  sheet->Name = name;
  sheet->Caption = String(caption);
  sheet->PageControl = pages;
  return sheet;
}

// Draws the loaded picture behind the marks, its row 0 at the top of the
// chart area.
void paint_background(TRChart* chart, TCanvas* canvas) {
  // Until a first picture has been copied the bitmap has no size, and a repaint then leaves the
  // background alone.
  if (editor_bitmap.Width() <= 0 || editor_bitmap.ScanLine(0) == nullptr) return;
  // The offsets are the same rims that show_loaded_picture subtracts from the chart's size, so
  // picture column 0 falls on chart x 0 and the top line on the upper end of the y scale.
  canvas->Draw(chart->LRim, chart->TRim, &editor_bitmap);
}

// The mouse position over the picture, in picture pixels.
int mouse_x = 0, mouse_y = 0;

// The loaded picture's top line first, as the chart draws it: the row of
// edit_picture drawn t lines below the top.
int picture_row_of_line(int t) {
  return (edit_picture.flags & PICTURE_BOTTOM_UP) ? edit_picture.rows - 1 - t : t;
}

// The drawn copy of edit_picture and the chart scaled one unit a pixel,
// shown once there is a picture.
void show_loaded_picture(TRChart* chart) {
  const int width = edit_picture.columns, height = edit_picture.rows;
  // The copy below reads three bytes from each pixel, so pictures with fewer are turned away. On
  // this return the bitmap, the scales and the chart's visibility stay as they were.
  if (width <= 0 || height <= 0 || edit_picture.bytes_per_pixel < 3) return;
  editor_bitmap.SetSize(width, height);
  for (int t = 0; t < height; t++) {
    unsigned char* line = editor_bitmap.ScanLine(t);
    const unsigned char* source = picture_pixel(&edit_picture, 0, picture_row_of_line(t));
    if (line == nullptr || source == nullptr) continue;
    // Source pixels are bytes_per_pixel apart and bitmap pixels three, so a fourth source byte is
    // skipped. The byte order is kept: blue, green, red.
    for (int x = 0; x < width; x++)
      for (int b = 0; b < 3; b++) line[3 * x + b] = source[edit_picture.bytes_per_pixel * x + b];
  }
  // Without a window the bitmap is still rebuilt; only the chart settings are left out.
  if (chart == nullptr) return;
  chart->Scale1X.RangeLow = 0;
  // The range is the plot area's width in pixels, not the picture's. With a chart 591 wide and
  // rims of 40 and 20 it is 531, whatever the picture measures, which keeps the drawing at 1:1. It
  // is taken again at each run, so a resized chart is rescaled then.
  chart->Scale1X.RangeHigh = chart->Width - chart->LRim - chart->RRim;
  chart->Scale1Y.RangeLow = 0;
  chart->Scale1Y.RangeHigh = chart->Height - chart->TRim - chart->BRim;
  chart->Visible = true;
}

}  // namespace

Tform_mez::Tform_mez(TComponent* AOwner) : TForm(AOwner) {
  // Set before anything else because the free functions and the hooks find the window through this
  // pointer and treat null as no window.
  form_mez = this;
  Name = "form_mez";
  Caption = String("form_mez");
  SetBounds(0, 0, 1259, 735);
  Position = poScreenCenter;
  Font.Name = String("MS Sans Serif");
  Font.Size = 14;

  pan_apic = make_control<TPanel>(this, this, "pan_apic");
  pan_apic->Align = alLeft;
  pan_apic->Width = 591;
  rchart1 = make_control<TRChart>(this, pan_apic, "rchart1");
  rchart1->Align = alClient;
  // Hidden until show_loaded_picture has a usable picture; the ranges set here are replaced at the
  // same moment.
  rchart1->Visible = false;
  rchart1->DataCol = clYellow;
  rchart1->ChartCol = DARK_SHADOW;
  rchart1->Scale1X.RangeLow = 0;
  rchart1->Scale1X.RangeHigh = 100;
  rchart1->Scale1Y.RangeLow = 0;
  rchart1->Scale1Y.RangeHigh = 200;
  rchart1->CrossHairSetup(1, clGreen, 1, 0, 1);
  // Painting before the data puts the picture underneath the program's marks instead of over them.
  rchart1->OnBeforeRenderData = [this](TObject*, TCanvas* canvas) { paint_background(rchart1, canvas); };
  pan_apic->realign();

  pan_not_pic = make_control<TPanel>(this, this, "pan_not_pic");
  pan_not_pic->Align = alClient;

  pan_bot = make_control<TPanel>(this, pan_not_pic, "pan_bot");
  pan_bot->Align = alBottom;
  pan_bot->Height = 237;
  Pages = make_control<TPageControl>(this, pan_bot, "Pages");
  Pages->Align = alClient;
  Histograms = page(this, Pages, "Histograms", "Histograms");
  Histo_Chart = make_control<TRChart>(this, Histograms, "Histo_Chart");
  Histo_Chart->Align = alClient;
  Tab_HSI = page(this, Pages, "Tab_HSI", "Tab_HSI");
  HSI_Chart = make_control<TRChart>(this, Tab_HSI, "HSI_Chart");
  HSI_Chart->Align = alClient;
  pan_bot->realign();

  // Has to come before the three find_grid calls, which take pan_props as their parent.
  pan_props = make_control<TPanel>(this, pan_not_pic, "pan_props");
  pan_props->Align = alRight;
  pan_props->Width = 369;
  hed_grid = find_grid(this, "hed_grid", alTop, 138);
  Splitter2 = make_control<TSplitter>(this, pan_props, "Splitter2");
  Splitter2->Align = alTop;
  rez_grid = find_grid(this, "rez_grid", alBottom, 144);
  Splitter3 = make_control<TSplitter>(this, pan_props, "Splitter3");
  Splitter3->Align = alBottom;
  props_grid = find_grid(this, "props_grid", alClient, 0);
  pan_props->realign();

  pan_trees = make_control<TPanel>(this, pan_not_pic, "pan_trees");
  pan_trees->Align = alClient;
  // Has to come before the button calls further down, which place their buttons on this panel.
  pan_buts = make_control<TPanel>(this, pan_trees, "pan_buts");
  pan_buts->Align = alBottom;
  pan_buts->Height = 200;
  ListPages = make_control<TPageControl>(this, pan_trees, "ListPages");
  ListPages->Align = alClient;
  Tab_tree = page(this, ListPages, "Tab_tree", "Tab_tree");
  TreeList = make_control<TcxTreeList>(this, Tab_tree, "TreeList");
  TreeList->Align = alClient;
  TreeList->SetColumnCount(2);
  TreeList->SetColumn(0, String(""), 80);
  TreeList->SetColumn(1, String(""), 40);
  TreeList->Font.Name = String("Tahoma");
  TreeList->Font.Size = 16;
  Tab_class = page(this, ListPages, "Tab_class", "Tab_class");
  cgrid = make_control<TAdvStringGrid>(this, Tab_class, "cgrid");
  cgrid->Align = alClient;
  cgrid->DefaultColWidth = 45;
  pan_trees->realign();

  // Buttons are 60 wide with a gap of MARGIN, so neighbours start 64 apart: 4, 68 and 132 in this
  // row, 160 and 224 beside the mouse grid.
  Single_Button = button(this, "Single_Button", "Single", MARGIN, MARGIN, 60);
  Single_Button->Hint = String("Display - Up = Multiple , Down = Single");
  Edge_Dots_Button = button(this, "Edge_Dots_Button", "Dots", 68, MARGIN, 60);
  Edge_Dots_Button->Hint = String("Down = Show Edge points found");
  DifPic = button(this, "DifPic", "Dif", 132, MARGIN, 60);
  DifPic->Hint = String("Down = Show Edge points found");
  MouseGrid = make_control<TStringGrid>(this, pan_buts, "MouseGrid");
  MouseGrid->SetBounds(MARGIN, 34, 150, 100);
  MouseGrid->ColCount = 2;
  MouseGrid->RowCount = 5;
  But_Add = button(this, "But_Add", "Add", 160, 34, 60);
  But_Del = button(this, "But_Del", "Delete", 224, 34, 60);
  Button1 = button(this, "Button1", "Apply", 160, 64, 60);
  but_cancel = button(this, "but_cancel", "Cancel", 224, 64, 60);
  // Makes the Escape key act as a click on this button.
  but_cancel->Cancel = true;
  but_ok = button(this, "but_ok", "OK", 160, 94, 60);
  Select_Pic_List = make_control<TComboBox>(this, pan_buts, "Select_Pic_List");
  Select_Pic_List->SetBounds(MARGIN, 140, 150, 25);
  Select_Pic_List->Style = csDropDown;  // typed into as well as chosen from
  Select_Pic_List->SetText(String("List"));
  but_next = button(this, "but_next", "Next", 160, 140, 60);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->Name = "PopupMenu1";
  PopupMenu1->Add("RowMode1", "Row Mode");
  PopupMenu1->Add("ColMode1", "Col Mode");
  CurveFit1 = new TCurveFit(this);
  CurveFit1->Name = "CurveFit1";
  Image1 = make_control<TImage>(this, this, "Image1");
  Image1->Visible = false;
  pan_not_pic->realign();
  realign();

  Select_Pic_List->OnDropDown = [](TObject*) { fill_picture_folder_list(); };
  // The counter is raised first, so the first click asks for picture 1. It is not wrapped or
  // limited here.
  but_next->OnClick = [](TObject*) {
    editor_picture_number++;
    select_measurement_picture(editor_picture_number);
  };
  Button1->OnClick = [](TObject*) { rerun_measurement(); };
  // Only hides the window. The form and its controls live on for the next opening, and nothing is
  // written to the store.
  but_cancel->OnClick = [this](TObject*) { Hide(); };
  cgrid->OnClickCell = [](TObject*, int row, int) { selected_colour_row = row; };
  Single_Button->OnClick = [](TObject*) { toggle_display_switch(0); };
  Edge_Dots_Button->OnClick = [](TObject*) { toggle_display_switch(1); };
  DifPic->OnClick = [](TObject*) { toggle_display_switch(2); };
  rchart1->OnMouseMoveInChart = [](TObject*, bool in_chart, int shift, double x, double y) {
    if (in_chart) show_pixel_under_mouse(shift, x, y);
  };
  // The opener of the editor runs the program and fills the tree through
  // the window; opening shows it.
  mez_editor_hooks.chart = [] {
    // The window is looked up when the hook is called, not captured, and is shown before the
    // opener loads the picture and runs the program.
    form_mez->Show();
    return form_mez->rchart1;
  };
  mez_editor_hooks.run = run_editor_program;
  mez_editor_hooks.fill_find_tree = fill_find_tree;
  mez_editor_hooks.fill_colour_grid = fill_colour_grid;
  // The click handler passes no position on; measurement_chart_click uses the one the last mouse
  // move inside the chart stored.
  rchart1->OnClick = [](TObject*) { measurement_chart_click(); };
  but_ok->OnClick = [](TObject*) { store_measurement_program(); };
  But_Add->OnClick = [](TObject*) { add_find_at_grid_find(); };
  But_Del->OnClick = [](TObject*) { delete_grid_find(); };
  TreeList->OnSelectionChanged = [](TObject*) { select_find_from_tree(); };
  // rez_grid shares the header grid's editor handler, lists and all.
  for (TAdvStringGrid* grid : {hed_grid, rez_grid})
    grid->OnGetEditorType = [grid](TObject*, int column, int row, TEditorType& editor) {
      editor = static_cast<TEditorType>(header_grid_cell_query(grid, column, row, 0));
    };
  props_grid->OnGetEditorType = [this](TObject*, int column, int row, TEditorType& editor) {
    editor = static_cast<TEditorType>(property_grid_cell_query(props_grid, column, row, 0));
  };
  cgrid->OnGetCellColor = [this](TObject*, int row, int column, int, TBrush* brush, TFont* font) {
    brush->Color = colour_grid_cell_query(cgrid, column, row, 1);
    font->Color = colour_grid_cell_query(cgrid, column, row, 1);
    brush->Color = colour_grid_cell_query(cgrid, column, row, 2);
  };
  cgrid->OnGetEditorType = [this](TObject*, int column, int row, TEditorType& editor) {
    editor = static_cast<TEditorType>(colour_grid_cell_query(cgrid, column, row, 0));
  };
}

TComboBox* measurement_picture_list() { return form_mez ? form_mez->Select_Pic_List : nullptr; }
TRChart* measurement_chart() { return form_mez ? form_mez->rchart1 : nullptr; }

int chart_to_picture_y(const TRChart* chart, double y) {
  return picture_row_of_line(static_cast<int>(chart->Scale1Y.RangeHigh - y));
}

// The fraction of y is dropped before the row is turned into a line, so the result is a whole
// number of lines below RangeHigh: row 469.7 of that picture gives 590.
double picture_to_chart_y(const TRChart* chart, double y) {
  return chart->Scale1Y.RangeHigh - picture_row_of_line(static_cast<int>(y));
}

mez_find* editor_find_at(int i) {
  return static_cast<mez_find*>(position_in_buffer(&edit_mez_program.finds, i));
}

int editor_find_count() { return num_in_buffer(&edit_mez_program.finds); }

// Numbers outside 0 to 2 are ignored. The rerun also puts pending grid edits into their find, so a
// display button applies them as well.
void toggle_display_switch(int n) {
  if (n < 0 || n > 2) return;
  display_switches[n] = !display_switches[n];
  rerun_measurement();
}

void show_pixel_under_mouse(int, double x, double y) {
  if (form_mez == nullptr) return;
  // x needs no conversion because the x scale starts at 0 on the picture's first column.
  const int px = static_cast<int>(x), py = chart_to_picture_y(form_mez->rchart1, y);
  mouse_x = px;
  mouse_y = py;
  // The position is stored before this test, so it may lie outside the picture; whoever reads a
  // pixel there has to check for null again. The grid then keeps its last values.
  const unsigned char* p = picture_pixel(&edit_picture, px, py);
  if (p == nullptr) return;
  TStringGrid* grid = form_mez->MouseGrid;
  // Pixels are stored blue first, so red is byte 2 and blue is byte 0.
  const struct {
    const char* name;
    int value;
  } rows[5] = {{"X", px}, {"Y", py}, {"Red", p[2]}, {"Green", p[1]}, {"Blue", p[0]}};
  for (int r = 0; r < 5; r++) {
    grid->Cells[0][r] = String(rows[r].name);
    grid->Cells[1][r] = String(std::to_string(rows[r].value));
  }
}

void run_editor_program(int run_flags, sPicture* picture, mez_program* program) {
  if (program == nullptr) return;
  TRChart* chart = measurement_chart();
  // Comes before the run so that the tools draw their marks on scales that already fit the
  // picture.
  show_loaded_picture(chart);
  program->chart = chart;
  run_measurement_program(run_flags, picture, program);
}

void measurement_chart_click() {
  if (form_mez == nullptr) return;
  // The open page decides what a click means: picking a colour on the class page, choosing a find
  // otherwise.
  if (form_mez->ListPages->ActivePage() == form_mez->Tab_class) {
    const unsigned char* p = picture_pixel(&edit_picture, mouse_x, mouse_y);
    if (p == nullptr) return;
    // Red, green and blue go into columns 1 to 3 of the chosen row; column 0 is left alone.
    const int values[3] = {p[2], p[1], p[0]};
    for (int c = 0; c < 3; c++)
      form_mez->cgrid->Cells[c + 1][selected_colour_row] = String(std::to_string(values[c]));
    return;
  }
  int nearest = -1;
  double best = 0;
  for (int i = 0; i < editor_find_count(); i++) {
    const mez_find* find = editor_find_at(i);
    const double dx = find->prop_values[0] - mouse_x, dy = find->prop_values[1] - mouse_y;
    // Squared distances order the finds just as real ones would. With the mouse at (100, 50),
    // corners (90, 50) and (103, 54) give 100 and 25, so the second wins. On a tie the lower
    // number stays.
    if (nearest < 0 || dx * dx + dy * dy < best) {
      nearest = i;
      best = dx * dx + dy * dy;
    }
  }
  if (nearest < 0) return;
  // The find's node is the (nearest + 1)-th: its selection runs and shows it.
  TcxTreeList* tree = form_mez->TreeList;
  // Node 0 is the root, hence the offset of one. A node that is already selected, or not in the
  // tree, cannot be reached by a new selection, so those cases go on to the steps below.
  if (tree->SelectedNode() != nearest + 1 && nearest + 1 < tree->NodeCount()) {
    tree->SelectNode(nearest + 1);
    return;
  }
  // The edits have to be saved while the grids still hold their old find, before the shown number
  // changes.
  apply_grids_to_find();
  selected_find_num = amez_shown_num = nearest;
  rerun_measurement();
}

void move_find_to_crosshair(double x, double y) {
  mez_find* e = editor_find_at(amez_shown_num);
  if (e == nullptr) return;
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  // Both sides are compared as whole pixels, so a move within the same pixel does not overwrite
  // the properties. From (10.2, 20.8), a move to (10.9, 20.1) changes nothing.
  if (px == static_cast<int>(e->prop_values[0]) && py == static_cast<int>(e->prop_values[1])) return;
  set_prop_real(e, 0, px);
  set_prop_real(e, 1, py);
  // Grids holding this find must show the new corner, or the next apply would write the old
  // position back from their texts. Grids holding another find are left alone.
  if (grid_find_num == amez_shown_num) show_find_in_grids(grid_find_num);
}
