// The Incoming Conveyor window: one conveyor item seen from above on two
// tabs, the conveyor as it runs (the demonstration block of boxes of the
// conveyor's tool placed at the conveyor's offset "Mesila:") and as the
// tool was taught. OK stores the run offset typed into the X, Y, Z edits as
// the conveyor's "Mesila:" and saves the item; nothing else is written and
// no robot operation runs from here.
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
  // The run tab's offset panel and the teach tab's (shown to system
  // integrators and developers only); the decorative sides of the charts.
  TPanel *Panel3, *pan_teach_top;
  TPanel *pan_run_left, *pan_run_right, *pan_tch_left, *pan_tch_right;
  TRChart *Chart_Conveyor, *Chart_As_Teach;
  TLabel *lab_run_x, *lab_run_y, *lab_run_z, *lab_tch_x, *lab_tch_y, *lab_tch_z;
  TEdit *ed_run_x, *ed_run_y, *ed_run_z, *ed_tch_x, *ed_tch_y, *ed_tch_z;
  void But_OKClick(TObject* Sender);
};
extern Twin_dlift* win_dlift;

// The conveyor item the window shows last, null before the first.
extern sUser* incoming_conveyor_item;

// Shows the window for the conveyor item (modeless): both charts drawn,
// the run tab in front, the teach offsets for user level 3 and up. 0.
int show_incoming_conveyor(sUser* conveyor);
// Draws a conveyor into the chart: the run chart (teach 0) at the
// conveyor's "Mesila:" offset with the tool's "Demo_Pic:" block, the teach
// chart (teach 1) at the origin with its "Boxs_Teaching:" block; the offset
// into the three edits. Without the conveyor's tool the chart keeps its
// drawing. 0.
int draw_conveyor_chart(sUser* conveyor, TRChart* chart, TEdit* x, TEdit* y, TEdit* z, int teach);
// OK: the run edits as "%d,%d,%d" into the shown conveyor's "Mesila:", the
// item saved and the window hidden: 0. An edit that is not a whole number
// or a save that fails gives a message, leaves the item as it was and the
// window open: -1.
// Also known as `save_incoming_conveyor_offset`.
int save_conveyor_offset();
// Makes show_incoming_conveyor the window the conveyors' "Edit:" button opens.
void register_incoming_conveyor();
