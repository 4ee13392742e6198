// Main-loop tick, shutdown and exit functions.
#include "app/shell/main_loop.h"

#include "app/shell/trace.h"
#include "platform/vcl/vcl.h"
#include "shared/periodic_tasks.h"

int loop_busy = 0;
int loop_ticks = 0;
int shutting_down = 0;
exit_fn exit_fns[MAX_EXIT_FNS] = {};

void main_loop_tick(TTimer* timer) {
  if (loop_busy == 1) return;
  loop_busy = 1;
  if (loop_ticks == 0) {
    loop_ticks = 1;
  } else if (loop_ticks == 1) {
    loop_ticks = 2;
    timer->Interval = LOOP_INTERVAL_MS;
  } else {
    prance_periodic(timer->Interval);
  }
  loop_busy = 0;
}

void shutdown(TTimer* timer) {
  shutting_down = 1;
  if (timer) timer->Enabled = false;
  // Everything runs on the window thread: a tick still marked busy here is
  // the one this shutdown is nested in (a modal box inside a task), and it
  // cannot finish before we return. Waiting would hang, so go on.
  if (loop_busy && ongo_trace_on) log_debug_line("Shutdown inside a main-loop tick");
  call_exit_fns();
}

void add_exit_fn(exit_fn fn) {
  if (!fn) return;
  for (exit_fn f : exit_fns)
    if (f == fn) return;
  for (exit_fn& f : exit_fns) {
    if (!f) {
      f = fn;
      return;
    }
  }
}

void call_exit_fns() {
  for (exit_fn f : exit_fns)
    if (f) f();
}
