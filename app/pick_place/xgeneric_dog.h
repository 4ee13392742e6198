// The eject sequence of the generic application, the watchdog "XGENERIC X"
// that "Eject:" starts: it re-opens the robot's serial link ("RESET COM"),
// then stops the run when that failed, or raises its stop mark and waits
// until the mark is cleared, at most the robot's move limit: a wait that
// runs out ends it as succeeded, a lost link or another stop as failed.
#pragma once

#include "app/robot/robot_machines.h"

constexpr int XGENERIC_STATES = 7;

// The eject record: the machine's watchdog fields, then whether the link
// reset it started could be registered.
struct sXgeneric_Dog : sRobot_Machine {
  int reset_registered;
};
extern sXgeneric_Dog xgeneric_dog;
extern sLangText xgeneric_dog_states[XGENERIC_STATES];

// Clears the record and registers it afresh, in the one slot it keeps.
void start_xgeneric_dog();
// The step function: -1 for a step outside the states, else -100.
long xgeneric_dog_step(sDog* dog);
// A sequence under way ends as failed with that reason, told to the
// operator, and the run is stopped.
void end_generic_eject(const char* why);
