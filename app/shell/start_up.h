// The start-up sequence that the first showing of the main window runs: the
// host callbacks, the folders, the watchdog and task lists, the store, the
// set-up, every subsystem's start-up step in a fixed order, the development
// menus, the ongoing-details window, the operator and the first page.
#pragma once

// 1 when the ongoing-details window stays open after start-up.
extern int trace_window_at_start;

// The names of the steps the sequence has passed, in order, so that a
// start-up that hangs or fails shows how far it came.
constexpr int MAX_START_STEPS = 40;
extern const char* start_steps_passed[MAX_START_STEPS];
extern int num_start_steps_passed;

void register_host_callbacks();
// The current folder into out (a POSIX path); returns out.
char* current_dir(char* out);
void screens_init();
void start_step(const char* name);
void run_start_up_steps();
