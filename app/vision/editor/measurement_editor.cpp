/*
 * Builds the measurement editor's window in code and ties its controls to the loaded picture and
 * the edited program. The constructor makes the panels before the controls inside them, then
 * attaches the events and fills mez_editor_hooks, through which the opener shows the window, runs
 * a program and fills the lists. Handlers mostly pass on to free functions, which reach the window
 * through form_mez. Moving the mouse over the picture stores a colour that a later click copies
 * into the chosen colour row, and dragging the cross-hair rewrites the shown find's coordinate
 * cells and notes the time of the change.
 */
#include "app/vision/editor/measurement_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/shell/window_texts.h"
#include "app/store/store_groups.h"
#include "app/vision/tool_marks.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"
#include "app/vision/camera_set.h"
#include "app/vision/measurement_records.h"
#include "app/vision/picture_lists.h"
#include "app/vision/colour_views.h"
#include "app/vision/find_expressions.h"
#include "app/vision/measurement_program.h"
#include "app/vision/editor/mezure_texts.h"
#include "app/shell/trace.h"

// Set by the constructor's first statement, so a non-null pointer does not yet mean that the
// controls exist.
Tform_mez* form_mez = nullptr;
// Next adds one before it asks for a picture, so from the initial 0 the first click selects
// picture 1.
int editor_picture_number = 0;
// The colour under the mouse at its last position inside the picture. It stays when the mouse
// leaves, and apply_picture_click reads it because a click brings no position of its own.
colour_sample mouse_colour = {};
// The row last clicked in cgrid, remembered because the next click, on the picture, has to know
// which row to fill.
int colour_grid_row = 0;

namespace {

constexpr int MARGIN = 4;
// The designed widths of the picture, of the finds' column with its buttons
// and of the find grids; a window made narrower than the three takes the
// difference from the picture, down to its least width.
constexpr int PICTURE_WIDTH = 591, FINDS_WIDTH = 299, FIND_GRIDS_WIDTH = 369, LEAST_PICTURE_WIDTH = 200;
// The window library's dark shadow of three-dimensional controls.
constexpr TColor DARK_SHADOW = 0x404040;

// Makes one of the three find grids inside pan_props, which must exist already. A height of 0
// leaves the height to the alignment, as props_grid needs with alClient.
TAdvStringGrid* find_grid(Tform_mez* f, const char* name, TAlign align, int height) {
  auto* grid = make_control<TAdvStringGrid>(f, f->pan_props, name);
  grid->Align = align;
  if (height > 0) grid->Height = height;
  grid->ColCount = 20;
  grid->RowCount = 6;
  grid->FixedRows = 0;
  grid->FixedCols = 0;
  grid->Editing = true;
  // Every fourth column starts a group of label and values: a fixed cell.
  set_fixed_cell_event(grid, hed_gridIsFixedCell);
  // Only the form is captured: the handler learns from the sender which grid is being painted, so
  // one method colours all three.
  grid->OnGetCellColor = [f](TObject* sender, int row, int column, int state, TBrush* brush,
                             TFont* font) {
    f->hed_gridGetCellColor(sender, row, column, state, brush, font);
  };
  return grid;
}

// Positions count from the corner of pan_buts, which must be made before the first button.
TButton* button(Tform_mez* f, const char* name, const char* caption, int left, int top, int width) {
  auto* b = make_control<TButton>(f, f->pan_buts, name);
  b->SetBounds(left, top, width, 25);
  b->Caption = String(caption);
  return b;
}

// Sheets are numbered in the order they are made, and apply_picture_click and the show_first_pages
// hook go by those numbers, so changing the order of the calls changes what a picture click does.
TTabSheet* page(Tform_mez* f, TPageControl* pages, const char* name, const char* caption) {
  auto* sheet = new TTabSheet(f);
  sheet->Name = name;
  sheet->Caption = String(caption);
  sheet->PageControl = pages;
  return sheet;
}

// The loaded picture's top line first, as the chart draws it: the row of
// edit_picture drawn t lines below the top.
int picture_row_of_line(int t) {
  return (edit_picture.flags & PICTURE_BOTTOM_UP) ? edit_picture.rows - 1 - t : t;
}

// The coordinate cells of the cross-hair: the shown find's x and y.
constexpr int COORDINATE_COLUMN = 1;
constexpr int COORDINATE_TEXT = 900;

// The text of a grid cell as 8-bit text of at most 899 characters.
void cell_text(TAdvStringGrid* grid, int column, int row, char* out) {
  // The caller's array must hold COORDINATE_TEXT characters, since that is the bound handed on.
  str_set(out, to_text(grid->Cells[column][row]), COORDINATE_TEXT);
}

// The histograms of the picture the opener loaded: intensity over a height
// of one twentieth of its pixels, hue against saturation.
void draw_picture_histograms(const sPicture* picture) {
  // The intensity chart is given only its full height, not the picture: 640 x 480 pixels give
  // 307200 / 20 = 15360.
  if (form_mez == nullptr || picture == nullptr) return;
  draw_intensity_histogram(form_mez->Histo_Chart, picture->columns * picture->rows / 20);
  draw_hue_saturation_chart(picture, form_mez->HSI_Chart);
}

// The picture list's text before a folder is chosen, in the language; a
// folder typed or chosen stays. Each new window starts it again.
String picture_list_prompt = "List";
// Compares the box with the prompt last written there; a difference means the user has put in a
// folder, which a change of language must not overwrite.
void caption_picture_list() {
  if (form_mez == nullptr || !(form_mez->Select_Pic_List->Text() == picture_list_prompt)) return;
  // The translated prompt is kept for the next comparison. Without it a second change of language
  // would take the first translation for a folder and leave it standing.
  picture_list_prompt = window_text(form_mez, "Select_Pic_List", "List");
  form_mez->Select_Pic_List->SetText(picture_list_prompt);
}

}  // namespace

Tform_mez::Tform_mez(TComponent* AOwner) : TForm(AOwner) {
  form_mez = this;
  Name = "form_mez";
  Caption = String("Measurement Program");
  // The width is the sum of the three designed widths, 591 + 299 + 369 = 1259.
  SetBounds(0, 0, 1259, 735);
  Position = poScreenCenter;
  Font.Name = String("MS Sans Serif");
  Font.Size = 14;

  pan_apic = make_control<TPanel>(this, this, "pan_apic");
  pan_apic->Align = alLeft;
  pan_apic->Width = PICTURE_WIDTH;
  rchart1 = make_control<TRChart>(this, pan_apic, "rchart1");
  rchart1->Align = alClient;
  rchart1->Visible = false;
  rchart1->DataCol = clYellow;
  rchart1->ChartCol = DARK_SHADOW;
  rchart1->Scale1X.RangeLow = 0;
  rchart1->Scale1X.RangeHigh = 100;
  // The high end of this scale is what chart_to_picture_y and picture_to_chart_y measure from, as
  // the chart's values grow upward and picture lines are counted downward.
  rchart1->Scale1Y.RangeLow = 0;
  rchart1->Scale1Y.RangeHigh = 200;
  rchart1->CrossHairSetup(1, clGreen, 1, 0, 1);
  // Dragging in the chart moves the cross-hair, which raises OnCrossHairMove and so leads to
  // follow_cross_hair.
  rchart1->MouseAction = maDragCrossH;
  pan_apic->realign();

  pan_not_pic = make_control<TPanel>(this, this, "pan_not_pic");
  pan_not_pic->Align = alClient;

  pan_bot = make_control<TPanel>(this, pan_not_pic, "pan_bot");
  pan_bot->Align = alBottom;
  pan_bot->Height = 237;
  Pages = make_control<TPageControl>(this, pan_bot, "Pages");
  Pages->Align = alClient;
  Histograms = page(this, Pages, "Histograms", "Intensity");
  Histo_Chart = make_control<TRChart>(this, Histograms, "Histo_Chart");
  Histo_Chart->Align = alClient;
  Tab_HSI = page(this, Pages, "Tab_HSI", "Hue and Saturation");
  HSI_Chart = make_control<TRChart>(this, Tab_HSI, "HSI_Chart");
  HSI_Chart->Align = alClient;
  pan_bot->realign();

  pan_props = make_control<TPanel>(this, pan_not_pic, "pan_props");
  pan_props->Align = alRight;
  pan_props->Width = FIND_GRIDS_WIDTH;
  hed_grid = find_grid(this, "hed_grid", alTop, 138);
  // A splitter resizes the neighbour on the side it is aligned to, so it shares hed_grid's
  // alignment and is made after it. Splitter3 is paired with rez_grid in the same way, and
  // props_grid takes the height left between them.
  Splitter2 = make_control<TSplitter>(this, pan_props, "Splitter2");
  Splitter2->Align = alTop;
  rez_grid = find_grid(this, "rez_grid", alBottom, 144);
  Splitter3 = make_control<TSplitter>(this, pan_props, "Splitter3");
  Splitter3->Align = alBottom;
  props_grid = find_grid(this, "props_grid", alClient, 0);
  pan_props->realign();

  pan_trees = make_control<TPanel>(this, pan_not_pic, "pan_trees");
  pan_trees->Align = alClient;
  pan_buts = make_control<TPanel>(this, pan_trees, "pan_buts");
  pan_buts->Align = alBottom;
  pan_buts->Height = 200;
  ListPages = make_control<TPageControl>(this, pan_trees, "ListPages");
  ListPages->Align = alClient;
  // This is page 0 of the list pages and the colour classes are page 1; a click on the picture is
  // interpreted by that index.
  Tab_tree = page(this, ListPages, "Tab_tree", "Finds");
  TreeList = make_control<TcxTreeList>(this, Tab_tree, "TreeList");
  TreeList->Align = alClient;
  TreeList->SetColumnCount(2);
  TreeList->SetColumn(0, String(""), 80);
  TreeList->SetColumn(1, String(""), 40);
  TreeList->Font.Name = String("Tahoma");
  TreeList->Font.Size = 16;
  Tab_class = page(this, ListPages, "Tab_class", "Colour Classes");
  cgrid = make_control<TAdvStringGrid>(this, Tab_class, "cgrid");
  cgrid->Align = alClient;
  cgrid->DefaultColWidth = 45;
  pan_trees->realign();

  // The buttons are wide enough for their captions in the window's font.
  Single_Button = button(this, "Single_Button", "Single", MARGIN, MARGIN, 66);
  Single_Button->Hint = String("Display - Up = Multiple , Down = Single");
  Edge_Dots_Button = button(this, "Edge_Dots_Button", "Dots", 74, MARGIN, 66);
  Edge_Dots_Button->Hint = String("Down = Show Edge points found");
  DifPic = button(this, "DifPic", "Dif", 144, MARGIN, 66);
  DifPic->Hint = String("Down = Show Edge points found");
  MouseGrid = make_control<TStringGrid>(this, pan_buts, "MouseGrid");
  MouseGrid->SetBounds(MARGIN, 34, 146, 100);
  MouseGrid->ColCount = 2;
  MouseGrid->RowCount = 5;
  But_Add = button(this, "But_Add", "Add", 154, 34, 68);
  But_Del = button(this, "But_Del", "Delete", 224, 34, 70);
  Button1 = button(this, "Button1", "Apply", 154, 64, 68);
  but_cancel = button(this, "but_cancel", "Cancel", 224, 64, 70);
  // Makes the Escape key act as a click on this button.
  but_cancel->Cancel = true;
  but_ok = button(this, "but_ok", "OK", 154, 94, 68);
  Select_Pic_List = make_control<TComboBox>(this, pan_buts, "Select_Pic_List");
  Select_Pic_List->SetBounds(MARGIN, 140, 146, 25);
  Select_Pic_List->Style = csDropDown;  // typed into as well as chosen from
  // The variable outlives a window and may still hold an earlier translation. It must equal the
  // text set next, or caption_picture_list would treat that text as a chosen folder.
  picture_list_prompt = "List";
  Select_Pic_List->SetText(picture_list_prompt);
  but_next = button(this, "but_next", "Next", 154, 140, 68);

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
  but_next->OnClick = [](TObject*) {
    editor_picture_number++;
    select_measurement_picture(editor_picture_number);
  };
  Button1->OnClick = [](TObject*) { rerun_measurement(); };
  // The window is only hidden, so form_mez and its controls stay usable and the chart hook can
  // show it again.
  but_cancel->OnClick = [this](TObject*) { Hide(); };
  cgrid->OnClickCell = [this](TObject* sender, int row, int column) {
    cgridClickCell(sender, row, column);
  };
  Single_Button->OnClick = [this](TObject* sender) { Single_ButtonClick(sender); };
  Edge_Dots_Button->OnClick = [this](TObject* sender) { Edge_Dots_ButtonClick(sender); };
  DifPic->OnClick = [this](TObject* sender) { DifPicClick(sender); };
  rchart1->OnMouseMoveInChart = [](TObject*, bool in_chart, int, double x, double y) {
    show_pixel_under_mouse(in_chart, x, y);
  };
  rchart1->OnCrossHairMove = [this](TObject* sender, TRChart::TCrossHair* cross_hair) {
    rchart1CrossHairMove(sender, cross_hair);
  };
  // The opener of the editor runs the program and fills the tree through
  // the window; opening shows it.
  mez_editor_hooks.chart = [] {
    // The hook captures nothing and looks up form_mez when called, so it needs a window to exist
    // by then.
    form_mez->Show();
    return form_mez->rchart1;
  };
  mez_editor_hooks.run = run_editor_program;
  mez_editor_hooks.fill_find_tree = fill_find_tree;
  mez_editor_hooks.fill_colour_grid = fill_colour_grid;
  mez_editor_hooks.show_first_pages = [] {
    form_mez->Pages->ActivePageIndex = 0;
    form_mez->ListPages->ActivePageIndex = 0;
  };
  mez_editor_hooks.draw_histograms = draw_picture_histograms;
  rchart1->OnClick = [](TObject*) { apply_picture_click(); };
  but_ok->OnClick = [](TObject*) { store_measurement_program(); };
  But_Add->OnClick = [this](TObject* sender) { But_AddClick(sender); };
  But_Del->OnClick = [this](TObject* sender) { But_DelClick(sender); };
  TreeList->OnSelectionChanged = [this](TObject* sender) { TreeListSelectionChanged(sender); };
  // rez_grid shares the header grid's editor handler, lists and all.
  for (TAdvStringGrid* grid : {hed_grid, rez_grid})
    grid->OnGetEditorType = [this](TObject* sender, int column, int row, TEditorType& editor) {
      hed_gridGetEditorType(sender, column, row, editor);
    };
  // props_grid shares the header grid's colours but asks its own function for the editor type.
  props_grid->OnGetEditorType = [this](TObject* sender, int column, int row, TEditorType& editor) {
    props_gridGetEditorType(sender, column, row, editor);
  };
  cgrid->OnGetCellColor = [this](TObject* sender, int row, int column, int state, TBrush* brush,
                                 TFont* font) {
    cgridGetCellColor(sender, row, column, state, brush, font);
  };
  cgrid->OnGetEditorType = [this](TObject* sender, int column, int row, TEditorType& editor) {
    cgridGetEditorType(sender, column, row, editor);
  };
  FitWorkArea = true;
  OnResize = [this](TObject*) {
    // The picture gives way first: a client width of 1100 leaves 1100 - 299 - 369 = 432 for it. At
    // 800 the remainder of 132 is raised to 200, and at 1400 the 732 is held at 591, the rest
    // going to pan_not_pic.
    const int picture =
        std::max(LEAST_PICTURE_WIDTH, std::min(PICTURE_WIDTH, ClientWidth() - FINDS_WIDTH - FIND_GRIDS_WIDTH));
    if (pan_apic->Width != picture) {
      pan_apic->Width = picture;
      realign();
    }
  };
  // Comes last because the controls must exist before their texts can be replaced. The callback
  // handles the picture list, whose text may be the user's own.
  translate_window(this, caption_picture_list);
}

// These three buttons stand for entries 0, 1 and 2 of display_switches, and each click also reruns
// the measurement.
void Tform_mez::Single_ButtonClick(TObject*) { toggle_display_switch(0); }
void Tform_mez::Edge_Dots_ButtonClick(TObject*) { toggle_display_switch(1); }
void Tform_mez::DifPicClick(TObject*) { toggle_display_switch(2); }
void Tform_mez::But_AddClick(TObject*) { add_find_at_grid_find(); }
void Tform_mez::But_DelClick(TObject*) { delete_grid_find(); }
void Tform_mez::TreeListSelectionChanged(TObject*) { select_find_from_tree(); }
void Tform_mez::rchart1CrossHairMove(TObject*, TRChart::TCrossHair* CrossHair) {
  follow_cross_hair(CrossHair);
}
// A click in the grid only notes the row; the values change on a later click in the picture.
void Tform_mez::cgridClickCell(TObject*, int ARow, int) { colour_grid_row = ARow; }

// The event gives the row before the column, while the query takes the column first. The answer to
// question 1 stays as the text colour and the answer to question 2 as the background.
void Tform_mez::hed_gridGetCellColor(TObject* Sender, int ARow, int ACol, int, TBrush* ABrush,
                                     TFont* AFont) {
  auto* grid = dynamic_cast<TAdvStringGrid*>(Sender);
  if (!grid) return;
  ABrush->Color = header_grid_cell_query(grid, ACol, ARow, 1);
  AFont->Color = header_grid_cell_query(grid, ACol, ARow, 1);
  ABrush->Color = header_grid_cell_query(grid, ACol, ARow, 2);
}

// Question 0 of the same query gives the editor type as a number. With a sender that is no such
// grid, AEditor keeps the value it came with.
void Tform_mez::hed_gridGetEditorType(TObject* Sender, int ACol, int ARow, TEditorType& AEditor) {
  if (auto* grid = dynamic_cast<TAdvStringGrid*>(Sender))
    AEditor = static_cast<TEditorType>(header_grid_cell_query(grid, ACol, ARow, 0));
}

void Tform_mez::props_gridGetEditorType(TObject*, int ACol, int ARow, TEditorType& AEditor) {
  AEditor = static_cast<TEditorType>(property_grid_cell_query(props_grid, ACol, ARow, 0));
}

void Tform_mez::cgridGetCellColor(TObject*, int ARow, int ACol, int, TBrush* ABrush,
                                  TFont* AFont) {
  ABrush->Color = colour_grid_cell_query(cgrid, ACol, ARow, 1);
  AFont->Color = colour_grid_cell_query(cgrid, ACol, ARow, 1);
  ABrush->Color = colour_grid_cell_query(cgrid, ACol, ARow, 2);
}

void Tform_mez::cgridGetEditorType(TObject*, int ACol, int ARow, TEditorType& AEditor) {
  AEditor = static_cast<TEditorType>(colour_grid_cell_query(cgrid, ACol, ARow, 0));
}

// Null until a window has been made, so callers have to test the result.
TComboBox* measurement_picture_list() { return form_mez ? form_mez->Select_Pic_List : nullptr; }
TRChart* measurement_chart() { return form_mez ? form_mez->rchart1 : nullptr; }

int chart_to_picture_y(const TRChart* chart, double y) {
  return picture_row_of_line(static_cast<int>(chart->Scale1Y.RangeHigh - y));
}

// Gives the upper edge of the row's line, so a whole row survives the trip there and back: row 479
// of that bottom-up picture gives 480, and chart_to_picture_y(480) gives 479.
double picture_to_chart_y(const TRChart* chart, double y) {
  return chart->Scale1Y.RangeHigh - picture_row_of_line(static_cast<int>(y));
}

// Works on the finds of edit_mez_program, whichever program is handed to run_editor_program;
// editor_find_count counts the same buffer.
mez_find* editor_find_at(int i) {
  return static_cast<mez_find*>(position_in_buffer(&edit_mez_program.finds, i));
}

int editor_find_count() { return num_in_buffer(&edit_mez_program.finds); }

// The chart is set anew before each run, so the program draws in the current window; it is null
// when there is none.
void run_editor_program(int run_flags, sPicture* picture, mez_program* program) {
  if (program == nullptr) return;
  program->chart = measurement_chart();
  run_measurement_program(run_flags, picture, program);
}

// Any value other than 0 counts as on and becomes 0. A number outside 0 to 2 neither changes a
// switch nor causes a rerun.
void toggle_display_switch(int n) {
  if (n < 0 || n > 2) return;
  display_switches[n] = display_switches[n] == 0 ? 1 : 0;
  rerun_measurement();
}

void show_pixel_under_mouse(bool in_chart, double x, double y) {
  if (!in_chart || form_mez == nullptr) return;
  TStringGrid* grid = form_mez->MouseGrid;
  grid->ColWidths[0] = 40;
  grid->ColWidths[1] = 75;
  // Tested on the reals, before the cast: x = -0.5 would be truncated to 0 and pass as the first
  // column. Written as a negated test, it also turns away values that are not numbers. The grid
  // then keeps its last readings.
  if (!(y >= 0 && y < edit_picture.rows && x >= 0 && x < edit_picture.columns)) return;
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  const unsigned char* p = picture_pixel(&edit_picture, px, py);
  if (p == nullptr) return;
  // A grey picture has one byte a pixel: that byte is each of the colours
  // (three bytes were read, two of them from the next pixels or past the
  // row's end).
  const unsigned char pixel[3] = {p[0], edit_picture.bytes_per_pixel >= 3 ? p[1] : p[0],
                                  edit_picture.bytes_per_pixel >= 3 ? p[2] : p[0]};
  set_colour_sample(&mouse_colour, pixel);
  const int thing = nearest_colour_class(7, colour_sample_of_pixel(pixel), colour_classes,
                                         colour_class_count);
  const sBLine* thing_row = table_row_at(item_table(&mezure_item, "Things:"), thing);
  // A class may name a thing for which the table has no row; its name is then shown as empty text.
  const char* thing_name = thing_row != nullptr ? bline_cell(thing_row, 0) : "";
  char values[5][TEXT_SIZE];
  // The bytes are printed in reverse to match the RGB label: a pixel stored as 10, 20, 30 reads
  // "30,20,10".
  format_text(values[0], TEXT_SIZE, "%d,%d,%d", pixel[2], pixel[1], pixel[0]);
  format_text(values[1], TEXT_SIZE, "%d,%2.2f,%2.2f", static_cast<int>(mouse_colour.hue),
              mouse_colour.saturation, mouse_colour.value);
  format_text(values[2], TEXT_SIZE, "%2.2f,%2.2f", mouse_colour.hue_yellow, mouse_colour.hue_red);
  format_text(values[3], TEXT_SIZE, "%d %d %s", thing, nearest_colour_index,
              thing_name != nullptr ? thing_name : "");
  format_text(values[4], TEXT_SIZE, "%d,%d", px, py);
  // The labels pair with values by index, so the two must be kept in the same order.
  static const char* const labels[5] = {"RGB", "HSI", "HY,HR", "CLASS", "X,Y"};
  for (int r = 0; r < 5; r++) {
    grid->Cells[0][r] = String(labels[r]);
    grid->Cells[1][r] = String(values[r]);
  }
}

// What a click does depends on the open list page: on page 0 it sets amez_shown_num back to 0, on
// page 1 it copies the colour under the mouse into the chosen row. On page 0 a number that is
// already 0 saves the rerun.
void apply_picture_click() {
  if (form_mez == nullptr) return;
  trace_label("Mouse Click");
  if (form_mez->ListPages->ActivePageIndex == 0) {
    if (amez_shown_num == 0) return;
    amez_shown_num = 0;
    rerun_measurement();
    return;
  }
  if (form_mez->ListPages->ActivePageIndex != 1) return;
  TAdvStringGrid* grid = form_mez->cgrid;
  // The grid may have fewer rows now than when the row was clicked, so the remembered row is
  // checked at use.
  if (colour_grid_row < 0 || colour_grid_row >= grid->RowCount) return;
  // This order matches columns 1 to 4 of the colour grid and has red before yellow, the reverse of
  // the HY,HR line in the mouse grid. Column 0 is left alone.
  const float values[4] = {mouse_colour.hue_red, mouse_colour.hue_yellow, mouse_colour.saturation,
                           mouse_colour.value};
  for (int c = 0; c < 4; c++) {
    char text[40];
    format_text(text, sizeof text, "%3.3f", values[c]);
    grid->Cells[c + 1][colour_grid_row] = String(text);
  }
}

// Tells an expression from a plain number: "{A}+(2)" gives 2, "125" gives 0. Closing brackets are
// not counted or matched, and a null text gives 0.
int count_open_brackets(const char* text) {
  int count = 0;
  for (int i = 0; text != nullptr && i < COORDINATE_TEXT && text[i] != 0; i++)
    if (text[i] == '{' || text[i] == '(') count++;
  return count;
}

// Coordinate 0 is x and 1 is y, which is also the grid row. A plain number is simply replaced; an
// expression is kept and given a new offset that makes it come out at the number, so the find
// stays tied to what the expression refers to.
void set_coordinate_cell(int coordinate, int number) {
  if (form_mez == nullptr || coordinate < 0 || coordinate > 1) return;
  TAdvStringGrid* grid = form_mez->props_grid;
  char text[COORDINATE_TEXT];
  cell_text(grid, COORDINATE_COLUMN, coordinate, text);
  // The extra room holds a sign, up to ten digits and the closing zero after the longest text.
  char written[COORDINATE_TEXT + 20];
  if (count_open_brackets(text) == 0) {
    format_text(written, sizeof written, "%d", number);
    grid->Cells[COORDINATE_COLUMN][coordinate] = String(written);
    return;
  }
  // A trailing offset after the expression's last bracket is cut off; a
  // division or product at the end keeps the text whole.
  for (int i = static_cast<int>(std::strlen(text)) - 1; i >= 0; i--) {
    const char c = text[i];
    if (c == '}' || c == ')' || c == '/' || c == '*') break;
    if (c == '+' || c == '-') text[i] = 0;
  }
  char error[COORDINATE_TEXT] = "";
  const double value = eval_find_expression(text, error);
  // The cut was made in the local copy only, so an expression that cannot be evaluated leaves the
  // cell as it was.
  if (error[0] != 0) return;
  // If the expression is worth 120.7, it counts as 120: number 135 writes "+15" after it, and 110
  // writes "-10". A negative offset brings its own sign, hence the two formats.
  const int offset = number - static_cast<int>(value);
  format_text(written, sizeof written, offset < 0 ? "%s%d" : "%s+%d", text, offset);
  grid->Cells[COORDINATE_COLUMN][coordinate] = String(written);
}

// Does nothing while grid_find_num is negative, as the cells then have no find to belong to.
void follow_cross_hair(const TRChart::TCrossHair* cross_hair) {
  if (form_mez == nullptr || cross_hair == nullptr || grid_find_num < 0) return;
  const int x = static_cast<int>(cross_hair->PosX), y = static_cast<int>(cross_hair->PosY);
  char text[COORDINATE_TEXT];
  cell_text(form_mez->props_grid, COORDINATE_COLUMN, 0, text);
  const int shown_x = atol_text(text);
  cell_text(form_mez->props_grid, COORDINATE_COLUMN, 1, text);
  const int shown_y = atol_text(text);
  // Without this, a cross-hair event at the position already shown would still rewrite the cells
  // and count as an edit.
  if (x == shown_x && y == shown_y) return;
  set_coordinate_cell(0, x);
  set_coordinate_cell(1, y);
  form_mez->props_grid->Repaint();
  // The measurement is not rerun here; only the time of the edit is noted.
  edit_change_time = measurement_clock();
}

// A null sender or one that is no component gives tag 0. The cast to int is for the %d of the
// trace, since intptr_t can be wider; the caller gets the full value.
intptr_t report_grid_click(TObject* sender) {
  const auto* component = dynamic_cast<const TComponent*>(sender);
  const intptr_t tag = component != nullptr ? component->Tag : 0;
  tracef("%s =%d", "Clicked ", static_cast<int>(tag));
  return tag;
}
