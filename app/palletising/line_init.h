// Initialising a palletising line: its robot closes the pallet it may still
// be building, its layer counter is reset, the line's frames, locations,
// variables and job are written, the job is downloaded, and the line is
// left in mode 2 ("RUN"). Every stage shows a line in the "Progress
// Information" window and goes into the log "Pallet_Init.log".
#pragma once

#include "app/pallet_design/pall_line_hooks.h"  // MAX_PALL_LINES
#include "shared/store_item.h"

// Offsets in the line's variable block read and written here.
constexpr int LINE_D_ACTIVE = 40;
constexpr int LINE_D_PALLET_STAGE = 41;
constexpr int LINE_D_LAYERS_SINCE_INIT = 46;
constexpr int LINE_I_LAYERS_SINCE_INIT = 46;
constexpr int LINE_D_PATTERN_ID = 47;
constexpr int LINE_I_PATTERN_ID = 47;
constexpr int PALLET_STAGE_COMPLETED = 4;
// Written as the stage of a robot that is no Motoman.
constexpr int PALLET_STAGE_CLOSED = 10;

// Per line what the robot reported of its pallet when it was last forced
// to completion.
struct sLine_Pallet_State {
  int active;
  int pallet_stage;
  int layers_since_init;
  int pattern_id;
};
extern sLine_Pallet_State line_pallet_states[MAX_PALL_LINES];

// The "Progress Information" window (made with the main window, or here
// when there is none yet); the info log shows its lines in the window's list.
class Tdlog_info* open_progress_window();

// 0 on success, otherwise the failing step's result.
int init_pall_line(int line);
int init_line_robot(int line);
int complete_line_pallet(int line, sUser* pattern);
int force_pallet_completed(int line, sUser* pattern);
