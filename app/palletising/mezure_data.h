// The working data of the exit measurement sequence: per-camera tables, the
// sequence's scalars, the lot record, the pending lot of each camera and the
// exit buffers (one ring of lots per output conveyor), with the look-up of
// an exit buffer by its conveyor's name. Plain static data, zero at program
// start, touched on the window thread only. It lives with the palletising
// runtime, below vision, because the front page's camera columns write the
// camera flags directly.
#pragma once

#include <cstdint>

#include "shared/ring_buffer.h"
#include "shared/store_item.h"
#include "shared/watchdog.h"

constexpr int MEZ_CAMERA_TABLE = 500;  // entries of every per-camera table
constexpr int MEZ_PENDING_LOTS = 10;   // cameras 0 to 9 have a pending lot
constexpr int MEZ_EXIT_BUFFERS = 10;
constexpr int MEZ_EXIT_BUFFER_LOTS = 100;
constexpr int MEZ_LOT_NAME_SIZE = 80;
constexpr int MEZ_DECISION_TEXT_SIZE = 250;  // what an event's text keeps

// The steps of the sequence "Mezure", the one set of names its states, its
// recognition and the camera columns' buttons (FIND enters
// MEZ_MONITOR_LOOP_PREPARE_ANAL, a line button MEZ_MMEZ_SET_OUT) go by.
enum Mezure_State {
  MEZ_PLAN = 0,
  MEZ_MONITOR_MONITOR = 1,
  MEZ_MONITOR_LOOP_START = 2,
  MEZ_MONITOR_LOOP_CHECK_TRIGGER = 3,
  MEZ_MONITOR_2_CAM_A = 4,
  MEZ_MONITOR_ENTRY_PICTURE = 5,
  MEZ_MMEZ_ENTRY_ANALYSE = 6,
  MEZ_MMEZ_ENTRY_TRAY_NOT_IDENTIFIED = 7,
  MEZ_MMEZ_ANALYSE = 8,
  MEZ_MMEZ_WAIT_OUT = 9,
  MEZ_MMEZ_SET_OUT = 10,
  MEZ_MMEZ_SET_REJECT = 11,
  MEZ_MONITOR_LOOP_PREPARE_CALIB = 12,
  MEZ_CALIB_ANALYSE = 13,
  MEZ_MONITOR_LOOP_PREPARE_ANAL = 14,
  MEZ_MONITOR_LOOP_PICTURE = 15,
  MEZ_MMEZ_BRING = 16,
  MEZ_MEZURE_LOOP_NEXTCAM = 17,
  MEZ_MMEZ_ERROR_O = 18,
  MEZ_MONITOR_MEZURE_ERROR = 19,
  MEZ_MONITOR_MEZURE_END = 20,
};
constexpr int MEZ_STATES = 21;

struct sLot {
  int32_t exit;         // 0-based camera output chosen for the lot
  int32_t valid;        // 1 while a pending entry holds a lot
  int32_t input_line;   // 0-based palletising line; negative: a reject
  int32_t output_line;  // routing number of that line; 0 for a reject
  int32_t rejects;      // 1 for a reject (a failure count while pending)
  char name[MEZ_LOT_NAME_SIZE];  // event id, written for camera 0 only
};

extern int mm_camera;
extern int mm_input_line;
extern int mm_decide_camera;
extern int mm_picture_next_step;
// 1 after a conveyor column's "Manual", 0 after its "Automatic": while it is
// set no new analysis starts.
extern int purge_flag;
extern char lot_event_id[900];
extern char lot_event_text[900];
extern int runs_since_paint;

extern int trigger_level[MEZ_CAMERA_TABLE];
extern int trigger_raw[MEZ_CAMERA_TABLE];
extern double trigger_edge_time[MEZ_CAMERA_TABLE];
extern int trigger_debounce_ms[MEZ_CAMERA_TABLE];
extern int trigger_accepted[MEZ_CAMERA_TABLE];
extern int lot_decided[MEZ_CAMERA_TABLE];
extern int decided_line[MEZ_CAMERA_TABLE];
extern int find_request[MEZ_CAMERA_TABLE];
extern int manual_route_pending[MEZ_CAMERA_TABLE];
extern int verify_level[MEZ_CAMERA_TABLE];
extern int auto_chuck[MEZ_CAMERA_TABLE];
extern int camera_hold[MEZ_CAMERA_TABLE];

// The lot standing at a camera as the sequence has met it: the raw trigger
// count it was decided at (a lot gets one decision: the poll does not take
// its trigger again once it is decided), its tries, the cameras whose
// missing picture it has logged (bit n camera n), its event id and the text
// of its decision. Cleared when the trigger drops and when the lot was
// booked while the trigger stays on (the next lot stands there then).
struct sStanding_Lot {
  int decided_raw;
  int tries;
  int no_picture_logged;
  char id[MEZ_LOT_NAME_SIZE];
  char decision[MEZ_DECISION_TEXT_SIZE];
};
extern sStanding_Lot standing_lots[MEZ_CAMERA_TABLE];

extern sLot pending_lots[MEZ_PENDING_LOTS];
extern S0buffer exit_buffers[MEZ_EXIT_BUFFERS];
extern int exit_buffer_count;
// Header name "Example", 100 lots of one sLot, heap storage; every exit
// buffer is made from it after the conveyor's name went into its identifier.
extern S0buffer exit_buffer_template;
// The conveyor's name of each exit buffer (the identifier text of the
// buffer header): one per buffer and one for the template.
extern char exit_buffer_names[MEZ_EXIT_BUFFERS][MEZ_LOT_NAME_SIZE];
extern char exit_buffer_template_name[MEZ_LOT_NAME_SIZE];

// The sequence's watchdog record "Mezure"; the buttons write its step.
extern sDog mezure_dog;

// The first of buffers 0 to exit_buffer_count - 1 whose conveyor name equals
// the name (case counts, trailing blanks or tabs of the longer text
// ignored); null for a null name or when none matches.
S0buffer* find_exit_buffer(const char* name);
// The i-th oldest lot of a buffer (0 the oldest): record (write index -
// count + i), wrapped at the capacity; null outside the buffer's lots.
sLot* exit_buffer_lot(S0buffer* buffer, int i);
// The camera number is one of the per-camera tables' (0 to 499).
bool is_table_camera(int camera);
// The 'Cameras' item of camera n, bound by the vision set-up; null for a
// camera without one or outside the tables.
sUser* camera_item(int camera);
// The camera's item as the vision set-up binds it, kept here for the
// palletising front page and the sequence alike.
extern sUser* camera_items[MEZ_CAMERA_TABLE];
// The lot standing at the camera has had its outputs set: the poll takes its
// trigger no more, and a pending lot of a camera other than the first takes
// the lot's id as its name.
void mark_lot_decided(int camera);
