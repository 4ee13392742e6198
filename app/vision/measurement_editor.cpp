#include "app/vision/measurement_editor.h"

#include <sys/stat.h>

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
int display_switches[3] = {0, 0, 0};
editor_find editor_finds[EDITOR_FINDS];
int editor_find_count = 0;
mez_program editor_program = make_mez_program();
sUser editor_item;
int selected_colour_row = 0;
int editor_picture_number = 0;
TBitmap editor_bitmap;
sPicture editor_picture{};

namespace {

constexpr int MARGIN = 4;
// The window library's dark shadow of three-dimensional controls.
constexpr TColor DARK_SHADOW = 0x404040;

TAdvStringGrid* find_grid(Tform_mez* f, const char* name, TAlign align, int height) {
  auto* grid = make_control<TAdvStringGrid>(f, f->pan_props, name);
  grid->Align = align;
  if (height > 0) grid->Height = height;
  grid->ColCount = 20;
  grid->RowCount = 6;
  grid->FixedRows = 0;
  grid->FixedCols = 0;
  grid->Editing = true;
  // Every fourth column starts a group of name and values: drawn as fixed.
  grid->OnGetCellColor = [grid](TObject*, int row, int column, int, TBrush* brush, TFont* font) {
    font->Color = mez_grid_style(grid, column, row, 1);
    brush->Color = mez_grid_style(grid, column, row, 2);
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
  if (editor_bitmap.Width() <= 0 || editor_bitmap.ScanLine(0) == nullptr) return;
  canvas->Draw(chart->LRim, chart->TRim, &editor_bitmap);
}

// The mouse position over the picture, in picture pixels.
int mouse_x = 0, mouse_y = 0;

// A property of the shown find sits in row k mod 6 of the group of four
// columns k / 6: its tag, its text, its value.
constexpr int PROPERTY_ROWS = 6;

editor_find* shown() {
  return selected_find >= 0 && selected_find < editor_find_count ? &editor_finds[selected_find] : nullptr;
}

// The find whose values the grids show (-1 none): edits go back into it.
int grid_find = -1;

const mez_tool* tool_of(const editor_find* f) { return f ? find_mez_tool(f->type_name) : nullptr; }

std::string grid_text(TStringGrid* grid, int column, int row) {
  return static_cast<String>(grid->Cells[column][row]).utf8();
}

// The shown find's header, properties and results in the three grids.
void show_find() {
  if (form_mez == nullptr) return;
  Tform_mez* f = form_mez;
  for (TAdvStringGrid* grid : {f->hed_grid, f->props_grid, f->rez_grid})
    for (int c = 0; c < grid->ColCount; c++)
      for (int r = 0; r < grid->RowCount; r++) grid->Cells[c][r] = String("");
  const editor_find* e = shown();
  grid_find = e != nullptr ? selected_find : -1;
  if (e == nullptr) return;
  const char* captions[3] = {"Type", "title", "channel"};
  for (int c = 0; c < 3; c++) f->hed_grid->Cells[4 * c][0] = String(captions[c]);
  f->hed_grid->Cells[1][0] = String(e->type_name);
  f->hed_grid->Cells[5][0] = String(e->find.title);
  f->hed_grid->Cells[9][0] = String(std::to_string(e->find.channel));
  const mez_tool* tool = tool_of(e);
  const int count = tool ? tool->properties : 0;
  for (int k = 0; k < count && k / PROPERTY_ROWS < 5; k++) {
    const int column = 4 * (k / PROPERTY_ROWS), row = k % PROPERTY_ROWS;
    f->props_grid->Cells[column][row] = String(tool->property_texts[k]);
    f->props_grid->Cells[column + 1][row] = String(e->find.texts[k]);
  }
  f->rez_grid->Cells[0][0] = String("result");
  f->rez_grid->Cells[1][0] = String(std::to_string(e->find.result));
  f->rez_grid->Cells[4][0] = String("failure");
  f->rez_grid->Cells[5][0] = String(e->find.failure);
  f->rez_grid->Cells[8][0] = String("points");
  f->rez_grid->Cells[9][0] = String(std::to_string(e->find.point_count));
}

// The edits of the grids back into the shown find: its type, title and the
// property texts, each read again as its number.
void keep_edits() {
  if (grid_find < 0 || grid_find >= editor_find_count || form_mez == nullptr) return;
  editor_find* e = &editor_finds[grid_find];
  Tform_mez* f = form_mez;
  str_set(e->type_name, grid_text(f->hed_grid, 1, 0).c_str(), sizeof e->type_name);
  str_set(e->find.title, grid_text(f->hed_grid, 5, 0).c_str(), sizeof e->find.title);
  const mez_tool* tool = tool_of(e);
  const int count = tool ? tool->properties : 0;
  for (int k = 0; k < count && k / PROPERTY_ROWS < 5; k++) {
    const std::string text = grid_text(f->props_grid, 4 * (k / PROPERTY_ROWS) + 1, k % PROPERTY_ROWS);
    str_set(e->find.texts[k], text.c_str(), MEZ_TEXT_SIZE);
    e->find.numbers[k] = std::atof(text.c_str());
  }
}

}  // namespace

Tform_mez::Tform_mez(TComponent* AOwner) : TForm(AOwner) {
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
  rchart1->Visible = false;
  rchart1->DataCol = clYellow;
  rchart1->ChartCol = DARK_SHADOW;
  rchart1->Scale1X.RangeLow = 0;
  rchart1->Scale1X.RangeHigh = 100;
  rchart1->Scale1Y.RangeLow = 0;
  rchart1->Scale1Y.RangeHigh = 200;
  rchart1->CrossHairSetup(1, clGreen, 1, 0, 1);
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
  but_next->OnClick = [](TObject*) {
    editor_picture_number++;
    select_measurement_picture(editor_picture_number);
  };
  Button1->OnClick = [](TObject*) { rerun_measurement(); };
  but_cancel->OnClick = [this](TObject*) { Hide(); };
  cgrid->OnClickCell = [](TObject*, int row, int) { selected_colour_row = row; };
  Single_Button->OnClick = [](TObject*) { toggle_display_switch(0); };
  Edge_Dots_Button->OnClick = [](TObject*) { toggle_display_switch(1); };
  DifPic->OnClick = [](TObject*) { toggle_display_switch(2); };
  rchart1->OnMouseMoveInChart = [](TObject*, bool in_chart, int shift, double x, double y) {
    if (in_chart) show_pixel_under_mouse(shift, x, y);
  };
  rchart1->OnClick = [](TObject*) { measurement_chart_click(); };
  but_ok->OnClick = [](TObject*) { apply_measurement_edits(); };
  But_Add->OnClick = [](TObject*) { add_find(); };
  But_Del->OnClick = [](TObject*) { delete_selected_find(); };
  TreeList->OnSelectionChanged = [](TObject*) { select_find_in_tree(); };
  for (TAdvStringGrid* grid : {hed_grid, rez_grid})
    grid->OnGetEditorType = [grid](TObject*, int column, int row, TEditorType& editor) {
      editor = static_cast<TEditorType>(mez_grid_style(grid, column, row, 0));
    };
  props_grid->OnGetEditorType = [this](TObject*, int column, int row, TEditorType& editor) {
    editor = static_cast<TEditorType>(props_grid_editor(props_grid, column, row, 0));
  };
  cgrid->OnGetCellColor = [this](TObject*, int, int column, int, TBrush* brush, TFont* font) {
    font->Color = colour_grid_style(cgrid, column, 0, 1);
    brush->Color = colour_grid_style(cgrid, column, 0, 2);
  };
  cgrid->OnGetEditorType = [this](TObject*, int column, int, TEditorType& editor) {
    editor = static_cast<TEditorType>(colour_grid_style(cgrid, column, 0, 0));
  };
}

TComboBox* measurement_picture_list() { return form_mez ? form_mez->Select_Pic_List : nullptr; }
TRChart* measurement_chart() { return form_mez ? form_mez->rchart1 : nullptr; }

bool mez_fixed_cell(int column) { return column >= 0 && column % 4 == 0; }

int load_picture_file(TRChart* chart, const char* path) {
  struct stat st {};
  if (path == nullptr || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  trace_pair("Loading Pic", path);
  TBitmap loaded;
  if (!loaded.LoadFromFile(String(path))) return -1;
  // The drawn copy: rows of blue, green, red as the tools read them.
  const int width = loaded.Width(), height = loaded.Height();
  const std::vector<unsigned char>& rgb = loaded.picture().rgb();
  editor_bitmap.SetSize(width, height);
  for (int y = 0; y < height; y++) {
    unsigned char* row = editor_bitmap.ScanLine(y);
    const unsigned char* source = rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; x++) {
      row[3 * x] = source[3 * x + 2];
      row[3 * x + 1] = source[3 * x + 1];
      row[3 * x + 2] = source[3 * x];
    }
  }
  init_picture(&editor_picture, 0, width, height, 3);
  for (int y = 0; y < height; y++) editor_picture.row_table[y] = editor_bitmap.ScanLine(y);
  if (chart != nullptr) {
    // One chart unit is one picture pixel.
    chart->Scale1X.RangeLow = 0;
    chart->Scale1X.RangeHigh = chart->Width - chart->LRim - chart->RRim;
    chart->Scale1Y.RangeLow = 0;
    chart->Scale1Y.RangeHigh = chart->Height - chart->TRim - chart->BRim;
    chart->Visible = true;
    chart->ShowGraf();
  }
  return 0;
}

int chart_to_picture_y(const TRChart* chart, double y) {
  return static_cast<int>(chart->Scale1Y.RangeHigh - y);
}

double picture_to_chart_y(const TRChart* chart, double y) { return chart->Scale1Y.RangeHigh - y; }

int32_t editor_display_flags() {
  return (display_switches[1] ? MEZ_DISPLAY_EDGE_DOTS : 0) | (display_switches[0] ? MEZ_DISPLAY_SINGLE : 0) |
         (display_switches[2] ? MEZ_DISPLAY_DIFFERENCE : 0);
}

void toggle_display_switch(int n) {
  if (n < 0 || n > 2) return;
  display_switches[n] = !display_switches[n];
  rerun_measurement();
}

void show_pixel_under_mouse(int, double x, double y) {
  if (form_mez == nullptr) return;
  const int px = static_cast<int>(x), py = chart_to_picture_y(form_mez->rchart1, y);
  mouse_x = px;
  mouse_y = py;
  const unsigned char* p = picture_pixel(&editor_picture, px, py);
  if (p == nullptr) return;
  TStringGrid* grid = form_mez->MouseGrid;
  const struct {
    const char* name;
    int value;
  } rows[5] = {{"X", px}, {"Y", py}, {"Red", p[2]}, {"Green", p[1]}, {"Blue", p[0]}};
  for (int r = 0; r < 5; r++) {
    grid->Cells[0][r] = String(rows[r].name);
    grid->Cells[1][r] = String(std::to_string(rows[r].value));
  }
}

void draw_graphics(TRChart* chart, S0buffer* graphics) {
  if (chart == nullptr || graphics == nullptr) return;
  const int count = num_in_buffer(graphics);
  for (int i = 0; i < count; i++) {
    const auto* m = static_cast<const graphic_mark*>(position_in_buffer(graphics, i));
    chart->DataCol = m->line_colour;
    chart->FillCol = m->fill_colour;
    const double x = m->x, y = picture_to_chart_y(chart, m->y);
    switch (m->kind) {
      case 0: chart->Line(x, y, m->width, picture_to_chart_y(chart, m->height)); break;
      case 1: chart->Ellipse(x - m->width / 2.0, y - m->height / 2.0, x + m->width / 2.0, y + m->height / 2.0); break;
      case 2: chart->Rectangle(x, y, x + m->width, y - m->height); break;
      case 3:
        chart->Line(x - m->width / 2.0, y, x + m->width / 2.0, y);
        chart->Line(x, y - m->height / 2.0, x, y + m->height / 2.0);
        break;
      default: break;
    }
  }
}

void rerun_measurement() {
  keep_edits();
  TRChart* chart = measurement_chart();
  editor_program.chart = chart;
  editor_program.display_flags = editor_display_flags();
  if (editor_program.graphics.data == nullptr)
    allocate_buffer(&editor_program.graphics);
  else
    quick_allocate_buffer(&editor_program.graphics);
  if (chart != nullptr) chart->ClearGraf();
  light_level = 1.0;
  for (int i = 0; i < editor_find_count; i++) {
    editor_find& e = editor_finds[i];
    const mez_tool* tool = tool_of(&e);
    if (tool == nullptr || tool->handler == nullptr) continue;
    e.find.failure[0] = 0;
    editor_program.line_colour = editor_program.fill_colour = 0x8000;
    tool->handler(&editor_picture, &e.find, i, &editor_program);
  }
  draw_graphics(chart, &editor_program.graphics);
  if (chart != nullptr) chart->ShowGraf();
  show_find();
}

void fill_find_tree() {
  if (form_mez == nullptr) return;
  grid_find = -1;  // the grids show the finds as they stood
  TcxTreeList* tree = form_mez->TreeList;
  tree->Clear();
  for (int i = 0; i < editor_find_count; i++) {
    const int node = tree->AddNode(-1, String(editor_finds[i].find.title));
    tree->SetNodeText(node, 1, String(editor_finds[i].type_name));
  }
  if (shown() != nullptr) tree->SelectNode(selected_find);
  show_find();
}

void open_measurement_editor(const sUser* item) {
  if (form_mez == nullptr) new Tform_mez(Application);
  if (item != nullptr) {
    std::memcpy(static_cast<void*>(&editor_item), item, sizeof editor_item);
    repoint_item(&editor_item);
  }
  fill_find_tree();
  form_mez->Show();
  rerun_measurement();
}

void apply_measurement_edits() {
  keep_edits();
  rerun_measurement();
  sAny_Group* group = editor_item.Name[0] ? store_group(editor_item.group_index) : nullptr;
  if (group != nullptr) Save_Any_Item(group, &editor_item);
  if (form_mez != nullptr) form_mez->Hide();
}

void select_find_in_tree() {
  if (form_mez == nullptr) return;
  keep_edits();
  const int node = form_mez->TreeList->SelectedNode();
  if (node < 0 || node >= editor_find_count || node == selected_find) return;
  selected_find = node;
  rerun_measurement();
}

void add_find() {
  if (shown() == nullptr || editor_find_count >= EDITOR_FINDS) return;
  keep_edits();
  const int at = selected_find + 1;
  for (int i = editor_find_count; i > at; i--) editor_finds[i] = editor_finds[i - 1];
  editor_find& added = editor_finds[at];
  std::memset(static_cast<void*>(&added), 0, sizeof added);
  str_set(added.type_name, "Find", sizeof added.type_name);
  format_text(added.find.title, MEZ_TEXT_SIZE, "Find_%d", at);
  added.find.channel = 7;
  editor_find_count++;
  selected_find = at;
  fill_find_tree();
}

void delete_selected_find() {
  if (shown() == nullptr) return;
  keep_edits();
  for (int i = selected_find; i + 1 < editor_find_count; i++) editor_finds[i] = editor_finds[i + 1];
  editor_find_count--;
  if (selected_find >= editor_find_count) selected_find = editor_find_count - 1;
  fill_find_tree();
}

void measurement_chart_click() {
  if (form_mez == nullptr) return;
  if (form_mez->ListPages->ActivePage() == form_mez->Tab_class) {
    const unsigned char* p = picture_pixel(&editor_picture, mouse_x, mouse_y);
    if (p == nullptr) return;
    const int values[3] = {p[2], p[1], p[0]};
    for (int c = 0; c < 3; c++)
      form_mez->cgrid->Cells[c + 1][selected_colour_row] = String(std::to_string(values[c]));
    return;
  }
  int nearest = -1;
  double best = 0;
  for (int i = 0; i < editor_find_count; i++) {
    const double dx = editor_finds[i].find.numbers[0] - mouse_x, dy = editor_finds[i].find.numbers[1] - mouse_y;
    if (nearest < 0 || dx * dx + dy * dy < best) {
      nearest = i;
      best = dx * dx + dy * dy;
    }
  }
  if (nearest < 0) return;
  keep_edits();
  selected_find = nearest;
  form_mez->TreeList->SelectNode(nearest);
  rerun_measurement();
}

void move_find_to_crosshair(double x, double y) {
  editor_find* e = shown();
  if (e == nullptr) return;
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  if (px == static_cast<int>(e->find.numbers[0]) && py == static_cast<int>(e->find.numbers[1])) return;
  set_find_number(&e->find, 0, px);
  set_find_number(&e->find, 1, py);
  show_find();
}

int mez_grid_style(TAdvStringGrid*, int column, int, int mode) {
  switch (mode) {
    case 0: return edNormal;
    case 1: return clBlack;
    default: return mez_fixed_cell(column) ? clBtnFace : clWindow;
  }
}

int colour_grid_style(TAdvStringGrid*, int, int, int mode) {
  switch (mode) {
    case 0: return edNormal;
    case 1: return clBlack;
    default: return clWindow;
  }
}

int props_grid_editor(TAdvStringGrid* grid, int column, int row, int) {
  int editor = edNormal;
  const editor_find* e = shown();
  if (e == nullptr || column % 4 != 1) return editor;
  const int property = (column / 4) * PROPERTY_ROWS + row;
  const std::string type = e->type_name;
  if (type == "Find") find_option_list(grid, property, column, editor);
  if (type == "Cracks_Loc") cracks_option_list(grid, property, column, editor);
  if (type == "Filter") filter_option_list(grid, property, column, editor);
  if (type == "Blob_Locate") blob_option_lists(grid, property, column, editor);
  return editor;
}
