// The start-up sequence that the first showing of the main window runs, as
// far as its steps exist: the host callbacks, the floating-point set-up, the
// watchdog and task lists, the ongoing-details window, the splash and the
// first page.
#pragma once

// 1 when the ongoing-details window stays open after start-up.
extern int trace_window_at_start;

void register_host_callbacks();
void start_step(const char* name);
void run_start_up_steps();
