// The start-up sequence that the first showing of the main window runs: the
// host callbacks, the folders, the watchdog and task lists, the store, the
// set-up, every subsystem's start-up step in a fixed order, the development
// menus, the ongoing-details window, the operator and the first page.
#pragma once

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"

// The names of the steps the sequence has passed, in order, so that a
// start-up that hangs or fails shows how far it came.
constexpr int MAX_START_STEPS = 40;
extern const char* start_steps_passed[MAX_START_STEPS];
extern int num_start_steps_passed;

void register_host_callbacks();
void screens_init();
void start_step(const char* name);
void run_start_up_steps();
