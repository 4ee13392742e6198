// The exit cameras' trigger and exit inputs, read at the start of every tick
// of the exit measurement sequence: the input word is split into per-bit
// tables, each camera's trigger debounced, a camera's pending lot booked
// into the exit buffer of its output's conveyor when the lot's exit is
// verified, the oldest lot of a conveyor removed at every change of the
// exit input of the camera it feeds, and the IO grid of the ongoing-details
// window filled while that window shows. Main thread only.
#pragma once

#include <cstdint>

constexpr int IO_POLL_BITS = 16;

// The input word of the last good read (0 at program start).
extern int32_t io_previous_inputs;
// Per input bit of the last good read: non-zero while on, non-zero while
// off, 1 when it differs from the read before.
extern int32_t io_input_on[IO_POLL_BITS];
extern int32_t io_input_off[IO_POLL_BITS];
extern int32_t io_input_changed[IO_POLL_BITS];

// Input numbers are signed (negative: active while the bit is off) and
// address bits 1 to 15; 0 and every number outside -15 to 15 stand for no
// input.
void poll_triggers_and_exits();
