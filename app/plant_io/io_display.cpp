/*
 * Displays the input and output images as two grids on a screen tab, and the device's port list in
 * a separate window. open_show_io_tab builds the tab once, fills both grids from the image sizes
 * and bit links, and registers a task that repaints changed bits while the tab is the active page.
 * What has already been painted is remembered in the images themselves, through shown and
 * last_shown. The window takes its rows from io_device_item and uses each port's direction to
 * colour the row and decide whether its cells can be ticked.
 */
#include "app/plant_io/io_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/plant_io/io_board.h"
#include "app/plant_io/io_polling.h"
#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/printing.h"
#include "app/shell/trace.h"
#include "app/shell/window_texts.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/names.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

Tform_show_ios* form_show_ios = nullptr;

namespace {
// Index 0 shows the inputs and 1 the outputs, matching the ring numbers of bit_links. Entries are
// null until the tab is built, so users check them first.
TAdvStringGrid* grids[2] = {};
}  // namespace

long io_tab_panel_event(const char* text, long code, sUser* item) {
  if (code == GUI_COLOUR_QUERY) {
    // The state cell of a bit keeps the colour its last refresh gave it.
    int g = text && !std::strcmp(text, "io_inputs") ? 0 : text && !std::strcmp(text, "io_outputs") ? 1 : -1;
    // The queried cell arrives in the item's first parameter slot. The header row and the other
    // columns get the fallback value below.
    int row = item ? item->param_slots[0].event_grid_row : 0;
    int column = item ? item->param_slots[0].event_grid_col : 0;
    if (g >= 0 && grids[g] && column == 2 && row > 0) return static_cast<long>(grids[g]->CellColor(2, row));
    return 0xFFFF;
  }
  if (code == GUI_BUTTON) dll_trace_text("Pressed", text ? text : "");
  return 0;
}

long io_tab_screen_event(const char*, long, sUser*) { return 0; }

namespace {

#define TAG(t) {t, t, nullptr, nullptr, 0, {}}
// io_tab_panel_event compares its text with these same two strings to choose a grid, so they have
// to change together.
sLangText grid_captions[2] = {TAG("io_inputs"), TAG("io_outputs")};
sLangText Rings_Texts[3] = {TAG("si_index"), TAG("si_title"), TAG("")};

// The order counts: open_show_io_tab looks for the grids in row_controls[1], the second entry.
sRow_Def show_io_rows[2] = {
    {"label", CTL_LABEL, 1, LAY_PCT_AREA | LAY_NEW_ROW | LAY_FIXED, 5, 99, nullptr, nullptr, 0},
    {"grids", CTL_ADV_GRID, 2, LAY_PCT_AREA | LAY_NEW_ROW | LAY_INSET_90, 90, 50, nullptr,
     grid_captions, 0},
};
sPanel_Def show_io_panel_def = {"", 100, 100, 0, 0, show_io_rows, 2, io_tab_panel_event};
sScreen_Panel show_io_panels[1] = {};
sScreen show_io_screen = {"show_io", show_io_panels, 1, 1, io_tab_screen_event, "", nullptr};

bool tab_built = false;
int show_io_slot = -1;
int refreshes = 0;

// Matches on the overall bit number, so port 2 with port bit 3 is bit 19. When several links share
// a bit, the first in the buffer supplies the label; null means the bit has none.
const bit_link* first_link_on(int ring, int bit) {
  int n = num_in_buffer(&bit_links[ring]);
  for (int i = 0; i < n; i++) {
    auto* link = static_cast<const bit_link*>(position_in_buffer(&bit_links[ring], i));
    if (link && link->port * 8 + link->port_bit == bit) return link;
  }
  return nullptr;
}

// The column headers in the current language; a language change writes
// them again. A column is widened to its header where its share of the
// grid is narrower ("No." touched the line at 5 %).
void write_ring_headers(TAdvStringGrid* grid) {
  if (!grid) return;
  toto_list("Rings", Rings_Texts, 3);
  for (int c = 0; c < 3; c++) {
    grid->Cells[c][0] = Rings_Texts[c].text ? Rings_Texts[c].text : "";
    grid->ColWidths[c] = std::max(static_cast<int>(grid->ColWidths[c]), text_width_in(grid, grid->Cells[c][0]) + 10);
  }
}

// Lays out one row per image bit below the header and writes numbers and labels. The state column
// is left to refresh_grid.
void prepare_grid(TAdvStringGrid* grid, const io_image* image, int ring) {
  if (!grid) return;
  grid->Font.Size = 12;
  grid->Font.Color = IO_TEXT_COLOUR;
  grid->FixedCols = 0;
  grid->RowCount = image->bit_count + 1;
  grid->FixedRows = 1;
  grid->ColCount = 3;
  int width = static_cast<int>(grid->Width) - 20;
  grid->DefaultColWidth = width / 3;
  grid->DefaultRowHeight = 30;
  const int percents[3] = {5, 40, 5};
  for (int c = 0; c < 3; c++) {
    // These widths must be set before write_ring_headers, which only ever widens a column. A
    // usable width of 1000 gives 50, 400 and 50.
    grid->ColWidths[c] = width * percents[c] / 100;
  }
  write_ring_headers(grid);
  for (int i = 0; i < image->bit_count; i++) {
    char number[16];
    // Numbers on the screen count from 1, so image bit 0 is shown as 1.
    std::snprintf(number, sizeof number, "%d", i + 1);
    grid->Cells[0][i + 1] = number;
    const bit_link* link = first_link_on(ring, i);
    grid->Cells[1][i + 1] = link ? link->label : "";
  }
}

// Repaints only the rows whose bit differs from last_shown. With byte 0 at 0x05, rows 1 and 3 show
// "1".
void refresh_grid(TAdvStringGrid* grid, io_image* image) {
  if (!grid) return;
  int rows = grid->RowCount;
  for (int r = 1; r < rows; r++) {
    int i = r - 1;
    int now = (image->current[i / 8] >> (i % 8)) & 1;
    int shown = (image->last_shown[i / 8] >> (i % 8)) & 1;
    // While shown is 0 nothing has been painted yet, so the first pass fills each row even where
    // the bit equals last_shown.
    if (image->shown && now == shown) continue;
    grid->Colors[2][r] = static_cast<TColor>(now ? IO_BIT_ON_COLOUR : IO_BIT_OFF_COLOUR);
    grid->Cells[2][r] = now ? "1" : "0";
  }
  image->shown = 1;
  // Has to follow the loop, which compares against the previous contents.
  std::memcpy(image->last_shown, image->current, IO_IMAGE_BYTES);
}

// The "In_Or_Out." option number of port row r - 1; 0 (input) when none.
int port_direction(int r) {
  // Row 0 of the window is its header, hence port r - 1 for row r. A missing list or a row outside
  // it counts as an input and so cannot be ticked.
  S0buffer* ports = item_table_rows(&io_device_item, "port_list:");
  if (!ports || r < 1 || r > num_in_buffer(ports)) return 0;
  auto* row = static_cast<const sBLine*>(position_in_buffer(ports, r - 1));
  return atoi(bline_cell(row, 1));
}

}  // namespace

TTabSheet* show_io_tab() { return show_io_screen.tab_sheet; }

TAdvStringGrid* show_io_grid(int n) { return n == 0 || n == 1 ? grids[n] : nullptr; }

void forget_show_io_tab() {
  tab_built = false;
  show_io_screen.tab_sheet = nullptr;
  show_io_panels[0] = sScreen_Panel{};
  show_io_slot = -1;
  // With null grids, refreshes and header updates become no-ops until the tab is opened again.
  grids[0] = grids[1] = nullptr;
}

void open_show_io_tab() {
  if (!tab_built) {
    // Set before the attempt, so a failed add_screen is not tried again until forget_show_io_tab
    // clears it.
    tab_built = true;
    show_io_panels[0].definition = &show_io_panel_def;
    show_io_panels[0].flags = LAY_PCT_AREA | LAY_FIXED;
    show_io_slot = add_screen(&show_io_screen);
    if (show_io_slot >= 0) {
      dll_trace_int("$$$$XX  show_io Tab", show_io_slot);
      if (show_io_screen.tab_sheet) show_io_screen.tab_sheet->TabVisible = true;
      TControl** row = show_io_panels[0].row_controls[1];
      // A control of another type becomes null here and is then skipped by the preparing and
      // refreshing functions.
      for (int g = 0; g < 2; g++) grids[g] = row ? dynamic_cast<TAdvStringGrid*>(row[g]) : nullptr;
    }
    // The callback reads grids when it runs, not when it is registered, so it follows a rebuilt or
    // forgotten tab.
    add_fresh_text_fn("show_io headers", [] {
      for (TAdvStringGrid* grid : grids) write_ring_headers(grid);
    });
  }
  // Runs on each opening, so labels and row counts follow the current links and image sizes. The
  // images must have been sized by then, otherwise only the header row appears.
  prepare_grid(grids[0], &io_inputs, 0);
  prepare_grid(grids[1], &io_outputs, 1);
  prs task{};
  str_set(task.name, "pr_show_io", sizeof task.name);
  task.clock_type = CLOCK_TIME_MS;
  task.period = 1000;
  task.fn = show_io_task;
  add_any_prance(&SYS_prance, task);
}

void refresh_show_io() {
  refreshes++;
  refresh_grid(grids[0], &io_inputs);
  refresh_grid(grids[1], &io_outputs);
}

int show_io_task() {
  if (!front || !front->Atabs || !show_io_screen.tab_sheet) return 0;
  // Changes made while another page is in front are not lost: last_shown stays as it was, so the
  // first run after the tab returns paints them.
  if (front->Atabs->ActivePage() != show_io_screen.tab_sheet) return 0;
  refresh_show_io();
  return 0;
}

// Creates the window on first use and reuses it afterwards. The row count is set anew each time,
// one more than the number of ports because of the header.
void show_current_ios() {
  rebuild_bit_links();
  if (!form_show_ios) form_show_ios = new Tform_show_ios(front);
  S0buffer* ports = item_table_rows(&io_device_item, "port_list:");
  int n = ports ? num_in_buffer(ports) : 0;
  form_show_ios->grid_ios->RowCount = n + 1;
  if (front) form_show_ios->Width = front->Width;
  form_show_ios->Show();
}

Tform_show_ios::Tform_show_ios(TComponent* AOwner) : TForm(AOwner) {
  form_show_ios = this;
  Name = "form_show_ios";
  Caption = "Current IO's";
  Position = poScreenCenter;
  Width = 1000;
  Height = 600;
  grid_ios = new TAdvStringGrid(this);
  grid_ios->Parent = this;
  grid_ios->SetBounds(5, 5, 990, 520);
  grid_ios->ColCount = 17;
  grid_ios->RowCount = 2;
  grid_ios->FixedRows = 1;
  grid_ios->DefaultRowHeight = 60;
  grid_ios->Editing = true;
  grid_ios->OnGetCellColor = [this](TObject* s, int r, int c, int st, TBrush* b, TFont* f) {
    grid_iosGetCellColor(s, r, c, st, b, f);
  };
  grid_ios->OnClickCell = [this](TObject* s, int r, int c) {
    // Columns 2 to 16 and rows below 64 are the range used as indexes into checked; other clicks
    // end here.
    if (!grid_iosCanClickCell(s, r, c) || c < 2 || c > 16 || r >= 64) return;
    // Toggled before the handler is called, because the handler adds up the ticks from checked.
    checked[r][c] = !checked[r][c];
    grid_iosCheckBoxClick(s, c, r, checked[r][c]);
  };
  Print = new TButton(this);
  Print->Parent = this;
  Print->Caption = "Print";
  Print->SetBounds(5, 535, 100, 30);
  Print->OnClick = [this](TObject* s) { PrintClick(s); };
  Timer1 = new TTimer(this);
  Timer1->Interval = 2000;
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  translate_window(this);
}

void Tform_show_ios::grid_iosCheckBoxClick(TObject*, int, int ARow, bool) {
  dll_trace_int("Clicked Row", ARow);
  double mode = 0;
  if (ARow == 0 || get_variable("$Run_Mode", 0, &mode) != 0 || static_cast<int>(mode) != 32) return;
  int sum = 0;
  for (int k = 0; k < 8; k++) {
    // Bit k of the port has its tick in column 2k + 2, so bits 0 to 7 use the even columns 2 to
    // 16. Ticks in columns 2 and 6 give 1 + 4 = 5.
    if (ARow < 64 && checked[ARow][2 * k + 2]) {
      dll_trace_int("Checked ", k);
      sum |= 1 << k;
    }
  }
  dll_trace_int("sum ", sum);
}

bool Tform_show_ios::grid_iosCanClickCell(TObject*, int ARow, int) {
  return ARow > 0 && port_direction(ARow) != 0;
}

void Tform_show_ios::grid_iosGetCellColor(TObject*, int ARow, int ACol, int, TBrush* ABrush,
                                          TFont* AFont) {
  if (ARow > 0 && ABrush) ABrush->Color = port_direction(ARow) != 0 ? clGreen : clLime;
  // Sized from the grid's own font, not from AFont, so repeated queries cannot make the text grow.
  if (ACol == 0 && AFont) AFont->Size = grid_ios->Font.Size + 2;
}

bool Tform_show_ios::grid_iosGetWordWrap(TObject*, int, int) { return true; }

// Goes through the port rows; nothing on the screen changes.
void Tform_show_ios::Timer1Timer(TObject*) {
  if (!Visible) return;
  for (int r = 1; r < grid_ios->RowCount; r++) port_direction(r);
}

// Prints the whole grid, header included, on a landscape page. Columns are spread evenly by
// percentage: with 17 columns, column 1 starts at about 5.9 % of the width, whatever its width on
// the screen.
void Tform_show_ios::PrintClick(TObject*) {
  print_begin(poLandscape);
  print_font_size(10);
  for (int r = 0; r < grid_ios->RowCount; r++) {
    for (int c = 0; c < grid_ios->ColCount; c++)
      print_column_text(c * 100.0f / grid_ios->ColCount, static_cast<String>(grid_ios->Cells[c][r]).utf8().c_str());
    print_next_line();
  }
  print_end();
}
