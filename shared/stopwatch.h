// Sources of time of the library: the high-resolution stopwatch, the real
// millisecond clock built on it, a busy wait, and the nominal system time that
// the scheduler advances by the main-loop interval.
#pragma once

#include "shared/ondara_api.h"

// Nominal time in milliseconds, advanced by the periodic-task scheduler.
extern ONDARA_API int system_time;

// Presence probe: always 888.
ONDARA_API int Pink();

// Commands: 0 restart, 1 resume, 2 pause, 3 step a tenth of a second while
// paused, 4 raw reading in seconds, 5 elapsed seconds, 6 lap seconds.
// Any other command returns -1 and changes nothing.
ONDARA_API double stopwatch(int command);

// Real milliseconds since the first call of sys_time_ms or sys_delay_ms.
// Also known as `ms_clock`.
ONDARA_API double sys_time_ms();

// Busy-waits until ms milliseconds of sys_time_ms have passed.
ONDARA_API void sys_delay_ms(double ms);

// The stepped clock, for running hours of the program in seconds: while it
// is on, sys_time_ms stands still except where sys_clock_step moves it (the
// caller moves it with the main loop's ticks), and a wait moves it by its
// time at once instead of waiting. Switched on it starts at the reading of
// the real clock; switched off the real clock goes on from there.
ONDARA_API void sys_clock_stepped(bool on);
ONDARA_API bool sys_clock_is_stepped();
ONDARA_API void sys_clock_step(double ms);

// The nominal system time.
ONDARA_API int read_clock();
