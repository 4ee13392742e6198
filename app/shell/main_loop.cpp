// Main-loop tick, shutdown and exit functions.
#include "app/shell/main_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "app/shell/link_icons.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "platform/vcl/descriptor_watch.h"
#include "platform/vcl/vcl.h"
#include "shared/periodic_tasks.h"

int loop_busy = 0;
int loop_ticks = 0;
int shutting_down = 0;
exit_fn exit_fns[MAX_EXIT_FNS] = {};

namespace {

volatile std::sig_atomic_t stop_signal = 0;
// The signal handler writes a byte here; the message loop that runs then,
// a modal dialog's as well as the program's, wakes on it.
int stop_pipe[2] = {-1, -1};
bool stop_traced = false;

void note_stop_signal(int signal) {
  const int saved = errno;
  stop_signal = signal;
  if (stop_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(stop_pipe[1], &byte, 1);
  }
  errno = saved;
}

// Ends the message loops as closing the main window does: every loop ends
// (a modal dialog's first, its question unanswered), the windows are
// destroyed and the main window's destruction runs the shutdown and its
// exit functions, once.
void end_on_stop() {
  char bytes[16];
  while (read(stop_pipe[0], bytes, sizeof bytes) > 0) {
  }
  if (stop_signal == 0 || shutting_down) return;
  if (!stop_traced) {
    stop_traced = true;
    trace_number("Stop Signal", stop_signal);
  }
  if (Application) Application->Terminate();
}

// The plant-data tasks in a tick held by a box or by long work; never
// nested in themselves, and only once the loop runs its tasks.
void run_plant_data_tasks(int ms) {
  static int running = 0;
  if (running || loop_ticks < 2 || shutting_down) return;
  running = 1;
  const int outer = loop_busy;
  loop_busy = 1;
  prance_flagged(ms, PRANCE_PLANT_DATA);
  loop_busy = outer;
  running = 0;
}

// A tick's own timer does not come again while its tick runs: this one
// comes every loop interval while a tick waits in a box, a question or a
// timed message inside it, for the plant's tasks.
TTimer* held_tick_timer(int interval_ms) {
  static TTimer* timer = nullptr;
  if (timer == nullptr && Application) {
    timer = new TTimer(nullptr);
    timer->OnTimer = [](TObject* self) {
      if (loop_busy) run_plant_data_tasks(static_cast<TTimer*>(self)->Interval);
    };
  }
  if (timer && timer->Interval != interval_ms) timer->Interval = interval_ms;
  return timer;
}

}  // namespace

void end_on_stop_signals() {
  if (stop_pipe[0] < 0 && pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) stop_pipe[0] = stop_pipe[1] = -1;
  if (stop_pipe[0] >= 0) watch_readable(stop_pipe[0], end_on_stop);
  struct sigaction action {};
  action.sa_handler = note_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int stop_signal_seen() { return stop_signal; }

void main_loop_tick(TTimer* timer) {
  // After a stop signal no task runs any more: the message loops are ending.
  if (stop_signal != 0 && !shutting_down) {
    if (timer) timer->Enabled = false;
    end_on_stop();
    return;
  }
  if (loop_busy == 1) {
    run_plant_data_tasks(timer ? static_cast<int>(timer->Interval) : LOOP_INTERVAL_MS);
    return;
  }
  loop_busy = 1;
  TTimer* held = timer ? held_tick_timer(timer->Interval) : nullptr;
  if (held) held->Enabled = true;
  show_pending_robot_icons();
  if (loop_ticks == 0) {
    loop_ticks = 1;
  } else if (loop_ticks == 1) {
    loop_ticks = 2;
    timer->Interval = LOOP_INTERVAL_MS;
  } else {
    prance_periodic(timer->Interval);
  }
  if (held) held->Enabled = false;
  loop_busy = 0;
}

void keep_plant_data_going() {
  using clock = std::chrono::steady_clock;
  static clock::time_point last{};
  const clock::time_point now = clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - last).count();
  if (ms < LOOP_INTERVAL_MS) return;
  last = now;
  // A call a second or more after the last begins a stretch of work: the
  // ticks ran until now. Within it the nominal clock moves by the time the
  // work took.
  if (ms >= 1000) return;
  run_plant_data_tasks(static_cast<int>(ms));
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
