// The Adjust Layers window: an operator runs a line's pattern with slightly
// different boxes (other sides, fewer layers) within the application's
// tolerances. It works on a copy of the line's pattern; Apply re-centres the
// first three layouts for the new sides and draws them; OK, offered only
// after an Apply with every entry valid, makes the copy the line's adjusted
// pattern.
#pragma once

#include "platform/vcl/screen_controls.h"
#include "platform/vcl/vcl.h"
#include "shared/store_item.h"

constexpr int ADJUST_TABS = 3;
constexpr TColor ADJUST_VALID = clAqua;
constexpr TColor ADJUST_INVALID = clRed;

class Tform_adj_pal : public TForm {
 public:
  explicit Tform_adj_pal(TComponent* AOwner);
  TLabel *lab_pall, *lab_rob, *lab_line;
  TPanel* pan_midot;
  TLabel *Label_X, *Label_Y, *Label_Z, *Label_Floors;
  TEdit *ed_x, *ed_y, *ed_z, *ed_floors;
  TPageControl* LayerTabs;
  TTabSheet* tabs[ADJUST_TABS];
  TRChart *Chart_Bottom_Layer, *Chart_Layer_1, *Chart_Layer_2;
  TEdit *ed_0_x, *ed_0_y, *ed_1_x, *ed_1_y;
  TMemo* a_memo;
  TButton *but_Cancel, *But_OK, *but_Apply;

  void but_CancelClick(TObject* Sender);
  void But_OKClick(TObject* Sender);
  void but_ApplyClick(TObject* Sender);
};

extern Tform_adj_pal* form_adj_pal;

// What the window asks of the palletising lines (installed at start-up by
// the palletising groups, null until then): the pattern line n produces
// (its adjusted copy while that is current), the record that holds the
// line's adjusted copy, and the line's product variables, working pattern
// and pallet plan following a new adjusted copy.
struct sAdjust_Line_Hooks {
  sUser* (*line_pattern)(int n) = nullptr;
  sUser* (*line_copy)(int n) = nullptr;
  void (*line_adjusted)(sUser* copy, int n) = nullptr;
};
extern sAdjust_Line_Hooks adjust_line_hooks;

extern int adjust_robot;
extern int adjust_line;
extern sUser* adjust_pattern;
extern sUser adjust_copy;

// Opened by the line monitor for line (0-based) and its robot; line_item is
// only tested for null.
void show_adjust_layers(sUser* line_item, int robot, int line);
// Stores the entries into the copy, colours them; the number outside their
// tolerance (0..4).
int check_adjust_entries();
void apply_adjust_layers();
void accept_adjust_layers();
