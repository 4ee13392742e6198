// The start-up sequence that the first showing of the main window runs: the
// host callbacks, the folders, the watchdog and task lists, the store, the
// set-up, every subsystem's start-up step in a fixed order, the development
// menus, the ongoing-details window, the operator and the first page.
#pragma once

#include "app/shell/basics.h"
#include "app/shell/start_steps.h"
#include "app/shell/trace_format.h"

void register_host_callbacks();
void screens_init();
// The subsystems give their store groups their fields and callbacks; the
// start-up does this before the store's groups are loaded.
void register_subsystem_groups();
void run_start_up_steps();
