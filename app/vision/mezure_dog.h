// The exit measurement sequence: the watchdog "Mezure", stepped once per
// main-loop tick on the window thread. A tick first reads the cameras'
// trigger and exit inputs, then runs the states of the cameras in turn; one
// pass over all cameras takes two ticks. The sequence keeps its data in the
// exit measurement tables, its record only in its active and step fields.
#pragma once

#include "shared/lang_text_record.h"
#include "shared/watchdog.h"

constexpr int MEZ_STATES = 21;

// The states' numbers.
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

// The state names the watchdog displays show, blanks included.
extern sLangText mezure_states[MEZ_STATES];

// Registers "Mezure" when the application's "Use_Vision:" is exactly "Yes"
// (trailing blanks allowed): its record cleared, step 0.
void start_measurement_dog();
// One tick: 0 after a normal tick, -100 after the end state or for a step
// outside the states (traced "GOT TO BAD VAL" at every tick).
long measurement_dog_step(sDog* dog);

// Copies the camera's last picture into the sequence's picture, sized first
// to that camera's frame; 0 when copied.
int bring_camera_picture(int camera);
