// Trace lines, the ongoing-details window and the DDE traffic window.
#include "app/shell/trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/shell/window_texts.h"
#include "platform/vcl/screen_controls.h"
#include "shared/matrix.h"
#include "shared/periodic_tasks.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "shared/watchdog.h"

int ongo_trace_on = -1;
S0buffer ongo_lines = heap_buffer("Debug Lines", sizeof(sOngo_Line), ONGO_LINES);
double trace_start_ms = 0;
int trace_line_count = 0;
int shown_rows = 0;

TWin_Ongo* Win_Ongo = nullptr;
Tform_show_dde* form_show_dde = nullptr;

double program_ms() {
  using clock = std::chrono::steady_clock;
  static const clock::time_point start = clock::now();
  return std::chrono::duration<double, std::milli>(clock::now() - start).count();
}

void log_line(int kind, const char* text) {
  if (!ongo_trace_on) return;
  if (!ongo_lines.data) {
    quick_allocate_buffer(&ongo_lines);
    trace_start_ms = program_ms();
  }
  if (trace_line_count++ > ONGO_LINES) ongo_clear_list();
  if (Win_Ongo) ongo_add_line(Win_Ongo, Win_Ongo->List, kind, text);
}

void log_debug_line(const char* text) { log_line(ONGO_DEBUG, text); }

void log_com_line(const char* text) { log_line(ONGO_COM, text); }

namespace {

// What the grid shows as the last redraw left it. While it is in step with
// the ring, a new line is only counted; before the grid is painted or read,
// the lines that waited move the rows down at once and fill the top rows,
// so a line costs a row of one step, not a rewrite of the list, and nothing
// of the grid in the tick that traces it.
struct Shown_List {
  bool in_step = false;
  bool com = false, debug = false, relative = false;  // the boxes at the last redraw
  double newest_time = 0;                             // of the line in row 0 of the grid
  int grid_rows = 0;  // lines in the grid; shown_rows once it took those that wait
  int waiting = 0;    // shown lines traced since the grid was last brought up to date
};
Shown_List shown;

bool line_is_shown(const sOngo_Line* line) {
  if ((line->kind & ONGO_COM) && !Win_Ongo->Com->Checked) return false;
  if ((line->kind & ONGO_DEBUG) && !Win_Ongo->Debug->Checked) return false;
  return true;
}

void write_seconds(TStringGrid* grid, int row, double ms) {
  char num[32];
  snprintf(num, sizeof num, "%5.3f", ms * 0.001);
  grid->Cells[0][row] = num;
}

bool list_in_step(TStringGrid* grid) {
  return shown.in_step && grid == Win_Ongo->List && shown.com == Win_Ongo->Com->Checked &&
         shown.debug == Win_Ongo->Debug->Checked &&
         shown.relative == Win_Ongo->Relative->Checked && shown_rows <= ONGO_MAX_SHOWN_ROW + 1 &&
         grid->RowCount > ONGO_MAX_SHOWN_ROW;
}

}  // namespace

// The newest lines on top: the oldest shown rows leave once 601 are shown,
// else the first blank rows below them are taken. New rows come with their
// cells made with their texts: moving rows with their cells and writing
// them again cost twice the changes of the grid.
void ongo_update_list() {
  if (!Win_Ongo || shown.waiting == 0) return;
  TStringGrid* grid = Win_Ongo->List;
  const int waiting = shown.waiting;
  shown.waiting = 0;
  if (!list_in_step(grid)) {
    ongo_refresh_list();
    return;
  }
  // The newest lines that waited, newest first, and in relative time the
  // line below the oldest of them when it waited too.
  const int rows = std::min(waiting, ONGO_MAX_SHOWN_ROW + 1);
  const size_t wanted = static_cast<size_t>(waiting > rows ? rows + 1 : rows);
  std::vector<const sOngo_Line*> lines;
  lines.reserve(wanted);
  for (int i = num_in_buffer(&ongo_lines) - 1; i >= 0 && lines.size() < wanted; --i) {
    auto* line = static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i));
    if (line_is_shown(line)) lines.push_back(line);
  }
  if (lines.size() < wanted) {  // the ring went round meanwhile
    ongo_refresh_list();
    return;
  }
  const int kept = std::min(shown.grid_rows, ONGO_MAX_SHOWN_ROW + 1 - rows);
  grid->RemoveRows(kept, rows);
  grid->InsertRows(0, rows);
  const bool relative = Win_Ongo->Relative->Checked;
  for (int r = 0; r < rows; ++r) {
    const sOngo_Line* line = lines[static_cast<size_t>(r)];
    if (!relative)
      write_seconds(grid, r, line->time);
    else if (static_cast<size_t>(r) + 1 < lines.size())
      write_seconds(grid, r, line->time - lines[static_cast<size_t>(r) + 1]->time);
    else if (shown.grid_rows > 0)
      write_seconds(grid, r, line->time - shown.newest_time);
    grid->Cells[1][r] = line->text;
  }
  shown.grid_rows = kept + rows;
  shown.newest_time = lines.front()->time;
}

void ongo_add_line(TWin_Ongo* window, TStringGrid* grid, int kind, const char* text) {
  if (!window || !grid || !window->Visible) return;
  if (!ongo_lines.data) quick_allocate_buffer(&ongo_lines);
  if (grid->ColCount != 2) {
    grid->ColCount = 2;
    // The seconds column holds a time of the run's first thousand seconds
    // whole in the list's 15-point font (50 pixels cut it to "0....").
    const int seconds = std::max(50, text_width_in(grid, String("0000.000")) + 8);
    grid->ColWidths[0] = seconds;
    grid->ColWidths[1] = grid->Width - seconds - 5;
    trace_start_ms = program_ms();
    shown.in_step = false;
  }
  sOngo_Line line{};
  line.kind = kind;
  line.time = program_ms() - trace_start_ms;
  str_set(line.text, text, 250);
  put_to_buffer(&ongo_lines, &line);
  bool asked = false;
  if (Win_Ongo && list_in_step(grid)) {
    if (line_is_shown(&line)) {
      asked = shown.waiting > 0;
      ++shown.waiting;
      if (shown_rows <= ONGO_MAX_SHOWN_ROW) ++shown_rows;
    }
  } else {
    ongo_refresh_list();
  }
  // Taken into the grid and painted at the next paint, once for all lines
  // traced until then: the first line that waits asks for it, and until the
  // grid took the lines (which ends the waiting) the others need not.
  if (!asked) grid->Invalidate();
}

void ongo_refresh_list() {
  if (!Win_Ongo || !ongo_lines.data) return;
  TStringGrid* grid = Win_Ongo->List;
  int row = 0;
  const sOngo_Line* previous = nullptr;
  const sOngo_Line* newest = nullptr;
  for (int i = num_in_buffer(&ongo_lines) - 1; i >= 0; --i) {
    auto* line = static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i));
    if (!line_is_shown(line)) continue;
    if (!newest) newest = line;
    if (!Win_Ongo->Relative->Checked)
      write_seconds(grid, row, line->time);
    else if (previous)
      write_seconds(grid, row - 1, previous->time - line->time);
    grid->Cells[1][row] = line->text;
    previous = line;
    if (++row > ONGO_MAX_SHOWN_ROW) break;
  }
  for (int r = row; r < shown_rows; ++r) {
    grid->Cells[0][r] = "";
    grid->Cells[1][r] = "";
  }
  shown_rows = row;
  shown.grid_rows = row;
  shown.waiting = 0;
  shown.in_step = grid->ColCount == 2;
  shown.com = Win_Ongo->Com->Checked;
  shown.debug = Win_Ongo->Debug->Checked;
  shown.relative = Win_Ongo->Relative->Checked;
  shown.newest_time = newest ? newest->time : 0;
}

void ongo_clear_list() {
  if (Win_Ongo) {
    TStringGrid* grid = Win_Ongo->List;
    for (int r = 0; r < grid->RowCount; ++r)
      for (int c = 0; c < grid->ColCount; ++c) grid->Cells[c][r] = "";
  }
  shown.in_step = false;
  shown.waiting = 0;
  trace_line_count = 0;
  trace_start_ms = program_ms();
}

namespace {
bool matrix_trace_wanted() { return Win_Ongo && Win_Ongo->Visible && Win_Ongo->Trans->Checked; }
}  // namespace

void log_matrix_rotations(sMatrix matrix) {
  matrix.cols = 6;
  if (!matrix_trace_wanted()) return;
  matrix_calculate_and_fill_Rotations(&matrix);
  log_matrix(nullptr, &matrix);
}

void log_matrix(const char* title, const sMatrix* matrix) {
  if (!matrix || !matrix_trace_wanted()) return;
  log_debug_line("");
  char line[TEXT_SIZE];
  int rows = matrix->rows < MATRIX_DIM ? matrix->rows : MATRIX_DIM;
  for (int r = rows - 1; r >= 0; --r) {
    const double* e = matrix->elements[r];
    switch (matrix->cols) {
      case 1: snprintf(line, sizeof line, "[%6.3f ]", e[0]); break;
      case 2: snprintf(line, sizeof line, "[%6.3f , %6.3f]", e[0], e[1]); break;
      case 3: snprintf(line, sizeof line, "[%6.3f , %6.3f , %6.3f]", e[0], e[1], e[2]); break;
      case 4:
        snprintf(line, sizeof line, "[%6.3f , %6.3f , %6.3f , %6.3f]", e[0], e[1], e[2], e[3]);
        break;
      case 5:
        snprintf(line, sizeof line, "[%6.3f , %6.3f , %6.3f , %6.3f, %6.3f]", e[0], e[1], e[2],
                 e[3], e[4]);
        break;
      case 6:
        snprintf(line, sizeof line, "[%6.3f , %6.3f , %6.3f , %6.3f, %6.3f, %6.3f]", e[0], e[1],
                 e[2], e[3], e[4], e[5]);
        break;
      default: line[0] = 0; break;
    }
    log_debug_line(line);
  }
  if (matrix->child_name[0]) {
    snprintf(line, sizeof line, "%s %s", "Matrix Child Name", matrix->child_name);
    log_debug_line(line);
  }
  if (matrix->parent_name[0]) {
    snprintf(line, sizeof line, "%s %s", "Matrix Parent Name", matrix->parent_name);
    log_debug_line(line);
  }
  const char* label = title ? title : (matrix->name[0] ? "Matrix Name" : nullptr);
  if (label) {
    snprintf(line, sizeof line, "%s %s %s", label, matrix->name,
             matrix->valid ? "(Valid)" : "Not Valid");
    log_debug_line(line);
  }
}

int is_trace_page_shown(int n) {
  static const int page_of_question[] = {2, 1, 3};
  if (n < 0 || n > 2 || !Win_Ongo || !Win_Ongo->Visible) return 0;
  return Win_Ongo->Pages->ActivePageIndex == page_of_question[n] ? 1 : 0;
}

void show_dog_row(int slot, int code) {
  if (!Win_Ongo || slot < 0 || slot >= MAX_DOGS) return;
  TAdvStringGrid* g = Win_Ongo->dgList;
  int r = (code & 4) ? 0 : slot;
  int rows = (code & 4) ? 1 : MAX_DOGS + 1;
  if (g->RowCount != rows) {
    int w = g->Width / (g->ColCount + 1);
    g->FixedRows = 0;
    g->RowCount = rows;
    g->ColCount = 5;
    g->DefaultColWidth = w;
    g->ColWidths[0] = static_cast<int>(0.3 * w);
    g->ColWidths[2] = 2 * w;
  }
  sDog* dog = active_dogs[slot];
  if (!dog) return;
  if (code & 1) {
    char text[TEXT_SIZE];
    snprintf(text, sizeof text, "%d", slot);
    g->Cells[0][r] = text;
    g->Cells[1][r] = dog->name;
    g->Cells[2][r] = dog_state_name(dog);
    g->Colors[2][r] = clAqua;
    snprintf(text, sizeof text, "%s%s", dog->stop ? "STP " : "", dog->sleep ? "SLP " : "");
    g->Cells[3][r] = text;
    snprintf(text, sizeof text, "%s%s", dog->initialised ? "ini " : "", dog->error ? "ERR " : "");
    g->Cells[4][r] = text;
  } else {
    g->Colors[2][r] = clWhite;
  }
  g->Repaint();
}

void show_task_row(int entry, int code) {
  if (!Win_Ongo || !SYS_prance.entries || entry < 0 || entry >= SYS_prance.capacity) return;
  TAdvStringGrid* g = Win_Ongo->PrancesGrid;
  int r = (code & 4) ? 0 : entry;
  int rows = (code & 4) ? 1 : SYS_prance.capacity;
  if (g->RowCount != rows) {
    g->ColCount = 3;
    int w = g->Width / (3 + 1);
    g->FixedRows = 0;
    g->RowCount = rows;
    g->DefaultColWidth = w;
    g->ColWidths[0] = static_cast<int>(1.5 * w);
    g->ColWidths[2] = w;
  }
  const prs& task = SYS_prance.entries[entry];
  if (!task.name[0]) return;
  if (code & 1) {
    char text[32];
    char name[sizeof task.name + 1];
    str_set(name, task.name, sizeof name);
    g->Cells[0][r] = name;
    snprintf(text, sizeof text, "%d", task.period);
    g->Cells[1][r] = text;
    snprintf(text, sizeof text, "%d", task.run_count);
    g->Cells[2][r] = text;
    g->Colors[0][r] = clAqua;
  } else {
    g->Colors[0][r] = clWhite;
  }
  g->Repaint();
}

char* to_text(const String& wide) {
  static char buffers[50][TEXT_SIZE];
  static unsigned counter = 0;
  char* out = buffers[++counter % 50];
  std::string s = wide.utf8();
  str_set(out, s.c_str(), TEXT_SIZE);
  return out;
}

TWin_Ongo::TWin_Ongo(TComponent* AOwner) : TForm(AOwner) {
  // The window goes before the main window at the end (forms are freed last
  // created first): what the exit functions trace then finds no window.
  OnDestroy = [this](TObject*) {
    if (Win_Ongo == this) Win_Ongo = nullptr;
  };
  Name = "Win_Ongo";
  Caption = "Win_Ongo";
  FormStyle = fsStayOnTop;
  SetBounds(0, 0, 751, 495);
  Pages = new TPageControl(this);
  Pages->Parent = this;
  Pages->Align = alClient;
  auto page = [this](const char* name, const char* caption) {
    auto* t = new TTabSheet(this);
    t->Name = name;
    t->Caption = caption;
    t->PageControl = Pages;
    return t;
  };
  TabOngo = page("TabOngo", "Ongo");
  TabDogs = page("TabDogs", "Dogs");
  TabPrances = page("TabPrances", "Prances");
  AdvTabSheet1 = page("AdvTabSheet1", "Com Servos");
  IO_Tab = page("IO_Tab", "IO");

  bar = new TPanel(this);
  bar->Parent = TabOngo;
  bar->Height = 28;
  bar->Align = alTop;
  int x = 8;
  auto box = [this, &x](const char* name, bool checked) {
    auto* b = new TCheckBox(this);
    b->Name = name;
    b->Caption = name;
    b->Parent = bar;
    // Room for the boxes' texts in either language.
    b->SetBounds(x, 4, 130, 20);
    b->Checked = checked;
    b->OnClick = [](TObject*) { ongo_refresh_list(); };
    x += 140;
    return b;
  };
  Com = box("Com", false);
  Debug = box("Debug", true);
  Relative = box("Relative", true);
  Trans = box("Trans", false);

  List = make_control<TStringGrid>(this, TabOngo, "List");
  List->Align = alClient;
  List->Color = clGreen;
  List->Font.Color = clWhite;
  List->Font.Size = 15;
  List->FixedRows = 0;
  List->FixedCols = 0;
  List->ColCount = 1;
  List->RowCount = ONGO_LINES;
  List->DefaultRowHeight = 26;
  List->ScrollBars = ssVertical;
  // Lines come in tens a second while a line runs; nobody reads them faster
  // than this, and each paint draws every row in sight.
  List->PaintAtMostEvery(ONGO_PAINT_MS);
  List->OnBringUpToDate = [] { ongo_update_list(); };

  auto adv_grid = [this](const char* name, TTabSheet* sheet) {
    auto* g = make_control<TAdvStringGrid>(this, sheet, name);
    g->Align = alClient;
    return g;
  };
  dgList = adv_grid("dgList", TabDogs);
  PrancesGrid = adv_grid("PrancesGrid", TabPrances);
  IO_Table = make_control<TStringGrid>(this, IO_Tab, "IO_Table");
  IO_Table->Align = alClient;
  // One fixed heading row and one row per input bit 0 to 15.
  IO_Table->RowCount = 17;
  IO_Table->FixedRows = 1;
  IO_Table->FixedCols = 0;
  IO_Table->Color = clGreen;
  IO_Table->Font.Color = clWhite;
  Pages->ActivePageIndex = 0;
  translate_window(this);
  // Visible at creation, so the start-up is traced.
  Visible = true;
}

Tform_show_dde::Tform_show_dde(TComponent* AOwner) : TForm(AOwner) {
  Name = "form_show_dde";
  Caption = "Show Communication with Vision Software";
  FormStyle = fsStayOnTop;
  SetBounds(0, 0, 700, 400);
  pan_DDE = make_control<TPanel>(this, this, "pan_DDE");
  pan_DDE->Align = alClient;
  title = new TLabel(this);
  title->Parent = pan_DDE;
  title->Caption = "DDE Conversation";
  title->Alignment = taCenter;
  title->Height = 24;
  title->Align = alTop;
  auto memo = [this](const char* name) {
    auto* m = make_control<TMemo>(this, pan_DDE, name);
    m->Color = clBlack;
    m->Font.Color = clWhite;
    m->ReadOnly = true;
    return m;
  };
  send_dde = memo("send_dde");
  send_dde->Width = 340;
  send_dde->Align = alLeft;
  rec_dde = memo("rec_dde");
  rec_dde->Align = alClient;
}
