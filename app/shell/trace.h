// Trace lines of the program and the ongoing-details window that shows them
// newest first, with the pages on which the library draws its watchdogs and
// periodic tasks; the DDE traffic window; and to_text, the conversion of the
// window library's wide texts that all window code uses.
#pragma once

#include "platform/vcl/vcl.h"

// Trace line kinds.
constexpr int ONGO_COM = 1;
constexpr int ONGO_DDE = 2;
constexpr int ONGO_DEBUG = 4;

constexpr int ONGO_LINES = 1000;
constexpr int ONGO_TEXT = 256;
constexpr int ONGO_MAX_SHOWN_ROW = 600;
// The trace list is painted at most this often (milliseconds): each paint
// draws and sends every row in sight, as a new line moves them all, and an
// idle cell traces its PLC poll every second.
constexpr int ONGO_PAINT_MS = 2000;

// 0 off, non-zero on. -1 at load, so the start-up is traced from its first
// step; afterwards it follows the visibility of the ongoing-details window.
extern int ongo_trace_on;

struct sOngo_Line {
  int kind;
  double time;  // milliseconds since the trace start
  char text[ONGO_TEXT];
};

struct S0buffer;
extern S0buffer ongo_lines;
extern double trace_start_ms;
extern int trace_line_count;
extern int shown_rows;

void log_line(int kind, const char* text);
void log_debug_line(const char* text);
void log_com_line(const char* text);

// The program's own millisecond clock, started at its first use.
double program_ms();

class TWin_Ongo : public TForm {
 public:
  explicit TWin_Ongo(TComponent* AOwner);
  TPageControl* Pages;
  TTabSheet *TabOngo, *TabDogs, *TabPrances, *AdvTabSheet1, *IO_Tab;
  TPanel* bar;
  TCheckBox *Com, *Debug, *Relative, *Trans;
  TStringGrid* List;
  TAdvStringGrid* dgList;
  TAdvStringGrid* PrancesGrid;
  TStringGrid* IO_Table;
};

class Tform_show_dde : public TForm {
 public:
  explicit Tform_show_dde(TComponent* AOwner);
  TPanel* pan_DDE;
  TLabel* title;
  TMemo* send_dde;
  TMemo* rec_dde;
};

extern TWin_Ongo* Win_Ongo;
extern Tform_show_dde* form_show_dde;

void ongo_add_line(TWin_Ongo* window, TStringGrid* grid, int kind, const char* text);
void ongo_refresh_list();
// Takes the lines traced since the list's last update into its grid; the
// grid asks for it before it is painted or its cells are read.
void ongo_update_list();
void ongo_clear_list();

// A transform with its two angle sets (4 rows of 6), and a matrix; both
// only while the window is visible and "Trans" is ticked.
struct sMatrix;
void log_matrix_rotations(sMatrix matrix);
void log_matrix(const char* title, const sMatrix* matrix);

// Host callbacks of the library: which page is shown (0 tasks, 1 watchdogs,
// 2 the communication page), and the rows of a watchdog or task as it runs.
int is_trace_page_shown(int n);
void show_dog_row(int slot, int code);
void show_task_row(int entry, int code);

// The wide text as 8-bit text in the next of 50 rotating buffers of 900
// characters; valid until 50 further calls.
char* to_text(const String& wide);
