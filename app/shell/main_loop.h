// The main-loop tick of the main window's timer, its guard against
// re-entrance, the shutdown when the main window is destroyed, and the
// registry of exit functions.
#pragma once

class TTimer;

constexpr int MAX_EXIT_FNS = 30;
constexpr int START_INTERVAL_MS = 400;
constexpr int LOOP_INTERVAL_MS = 30;

using exit_fn = void (*)();

extern int loop_busy;
extern int loop_ticks;
extern int shutting_down;
extern exit_fn exit_fns[MAX_EXIT_FNS];

// One tick: the first does nothing, the second sets the working interval,
// every later one runs the scheduler with the timer's interval. A tick that
// arrives while one is running (a modal box or a timed message inside a
// task) runs only the tasks that take the plant's data.
void main_loop_tick(TTimer* timer);
// Long work on the window thread (a backup's copy) calls this often: every
// loop interval it runs the tasks that take the plant's data, so that no
// box the plant reports is missed while the tick waits for the work.
void keep_plant_data_going();
// SIGINT, SIGTERM and SIGHUP end the program as closing the main window
// does, in whatever message loop runs when one comes (a question or dialog
// open at start-up or inside a tick too); the number of the signal seen, 0
// before one. A wait that runs no message loop asks stop_signal_seen.
void end_on_stop_signals();
int stop_signal_seen();
void shutdown(TTimer* timer);
void add_exit_fn(exit_fn fn);
void call_exit_fns();
