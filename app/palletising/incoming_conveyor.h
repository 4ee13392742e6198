// The Incoming Conveyor window: a conveyor item shown on two tabs (the run
// offset of the boxes and the taught one); OK writes the run offset into
// the conveyor's "Mesila:" and saves the item.
#pragma once

#include "platform/vcl/screen_controls.h"
#include "platform/vcl/vcl.h"
#include "shared/store_item.h"

class Twin_dlift : public TForm {
 public:
  explicit Twin_dlift(TComponent* AOwner);
  TLabel *lab_rob, *lab_line;
  TPanel *pan_bot, *pan_midot;
  TButton *but_Cancel, *But_OK, *but_Apply;
  TPageControl* LayerTabs;
  TTabSheet *TabRun, *TabTeach;
  TPanel *pan_run_left, *pan_run_right;
  TRChart *Chart_Conveyor, *Chart_As_Teach;
  TLabel *lab_run_x, *lab_run_y, *lab_run_z, *lab_tch_x, *lab_tch_y, *lab_tch_z;
  TEdit *ed_run_x, *ed_run_y, *ed_run_z, *ed_tch_x, *ed_tch_y, *ed_tch_z;
  void But_OKClick(TObject* Sender);
};
extern Twin_dlift* win_dlift;

// The conveyor item the window shows, null while it shows none.
extern sUser* dlift_conveyor;

// Shows the window for the conveyor item: its title, and its "Mesila:"
// ("x,y,z") in the run edits. The drawing of the conveyor comes with the
// conveyor window's logic of the palletising runtime.
void show_incoming_conveyor(sUser* conveyor);
// OK: the run edits' integers as "%d,%d,%d" into the shown conveyor's
// "Mesila:", the item saved, the window hidden.
void save_incoming_conveyor_offset();
// Makes show_incoming_conveyor the window the conveyors' "Edit:" button opens.
void register_incoming_conveyor();
