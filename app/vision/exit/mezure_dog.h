// The exit measurement sequence: the watchdog "Mezure", stepped once per
// main-loop tick on the window thread. A tick first reads the cameras'
// trigger and exit inputs, then runs the states of the cameras in turn; one
// pass over all cameras takes two ticks. The sequence keeps its data in the
// exit measurement tables, its record only in its active and step fields.
#pragma once

#include "app/palletising/mezure_data.h"
#include "shared/lang_text_record.h"
#include "shared/watchdog.h"

// The states' numbers are the exit measurement data's Mezure_State.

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
