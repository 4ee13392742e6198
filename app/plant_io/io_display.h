// The display of the digital I/O: the "show_io" tab with one grid for the
// inputs and one for the outputs (a row per bit: its number, the label of its
// first bit link and a state cell, blue for on and cream for off), refreshed
// every second while the tab is in front; and the "Current IO's" window with
// a row per 8-bit port of the device, coloured by the port's direction.
// Neither changes anything on the device.
#pragma once

#include "platform/vcl/vcl.h"
#include "shared/store_item.h"

class Tform_show_ios : public TForm {
 public:
  explicit Tform_show_ios(TComponent* AOwner);
  TAdvStringGrid* grid_ios;
  TButton* Print;
  TTimer* Timer1;

  void grid_iosCheckBoxClick(TObject* Sender, int ACol, int ARow, bool State);
  bool grid_iosCanClickCell(TObject* Sender, int ARow, int ACol);
  void grid_iosGetCellColor(TObject* Sender, int ARow, int ACol, int AState, TBrush* ABrush,
                            TFont* AFont);
  bool grid_iosGetWordWrap(TObject* Sender, int ACol, int ARow);
  void Timer1Timer(TObject* Sender);
  void PrintClick(TObject* Sender);
  // Check boxes of the grid by cell, as the window's own state.
  bool checked[64][17] = {};
};

extern Tform_show_ios* form_show_ios;

constexpr unsigned IO_BIT_ON_COLOUR = 0xFF0000;   // blue, as a window colour
constexpr unsigned IO_BIT_OFF_COLOUR = 0xF0FBFF;  // cream
// The cells' text: a dark green that reads on the tab's yellow (the plain
// window green did not).
constexpr TColor IO_TEXT_COLOUR = static_cast<TColor>(0x004000);

// The events of the I/O tabs' panels (the colour query and a trace of button
// presses) and of their screens.
long io_tab_panel_event(const char* text, long code, sUser* item);
long io_tab_screen_event(const char* text, long code, sUser* item);

void open_show_io_tab();
// Forgets the tab: it belongs to the main window that built it, and a new
// main window builds its own.
void forget_show_io_tab();
int show_io_task();
// The two grids of the tab (0 inputs, 1 outputs); null before the tab exists.
TAdvStringGrid* show_io_grid(int n);
// The tab page of "show_io"; null before it exists.
TTabSheet* show_io_tab();
// Rebuilds the bit links and shows the "Current IO's" window.
void show_current_ios();
// Refreshes both grids now (what the task does while the tab is in front).
void refresh_show_io();
