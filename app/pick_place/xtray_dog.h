// The tray eject cycle, the watchdog "XTRAY X", started by "Eject:": it
// re-opens the robot's serial link ("RESET COM"), sends the robot the eject
// command 1058 and waits for its reply "CMOVED"; a reply whose word 2 is not
// "OK", a link that cannot be re-opened or a robot that does not answer in
// time stops the tray run.
#pragma once

#include "app/robot/robot_machines.h"

constexpr int XTRAY_STATES = 9;
constexpr int ROBOT_CMD_EJECT = 1058;
// The trace text of the cycle; a longer "RECE " line is cut.
constexpr int XTRAY_TRACE_SIZE = 300;

// The cycle's record: the machine's watchdog fields, then whether the link
// reset it started could be registered.
struct sXtray_Dog : sRobot_Machine {
  int reset_registered;
};
extern sXtray_Dog xtray_dog;
extern sLangText xtray_dog_states[XTRAY_STATES];

// Clears the record and registers it afresh, in the one slot it keeps.
// 1 when the cycle was registered, 0 when no watchdog slot was free.
int start_xtray_dog();
// The step function: -1 for a state outside the table, else -100.
long xtray_dog_step(sDog* dog);
// What the operator learns of a failed eject, on the message line and in
// the event log: "Eject Failed" and why.
void report_eject_failure(const char* why);
// A cycle under way ends as failed with that reason: a robot it sent the
// eject is stopped first, then the failure is told and the run stopped.
void end_tray_eject(const char* why);
