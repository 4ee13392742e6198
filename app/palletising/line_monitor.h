// The line watchdogs "Monitor Pall", one per line, which the robot watchdog
// registers once it has connected the robots. Their records stand here in
// their least form: each is registered and stays in its idle state; the
// requests of the front page wait in line_dog_request for them.
#pragma once

#include "app/pallet_design/pall_line_hooks.h"  // MAX_PALL_LINES
#include "shared/watchdog.h"

extern sDog pall_line_monitor_dogs[MAX_PALL_LINES];
// Registers one watchdog per line of the application (reusing the slots of
// an earlier start).
void start_line_monitors();
long pall_line_monitor_step(sDog* dog);
