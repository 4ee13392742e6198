// The output lines of the exit measurement cameras: each camera owns a row
// of outputs ("Num_Outputs:", and per output "Output:" (bit, pulse length),
// "O_Lines:" (the output lines it serves, "R" for the reject path) and
// "O_Conveyor:"). A lot's line switches the outputs that serve it on and the
// others off, shows the lot's lines on the camera column and becomes the
// camera's pending lot; outputs are cleared, re-derived from the oldest lot
// of the camera's source conveyor, and a conveyor's queue is purged from its
// column on the main screen. Window thread only; an output pulse is timed
// by the clock across the sequence's ticks.
#pragma once

#include "app/vision/measurement_records.h"
#include "app/vision/picture_view.h"

// The picture the sequence analyses and its measurement program.
extern sPicture mm_image;
extern mez_program mm_program;

// The number of outputs the last set_mmez_outs switched on.
extern int mmez_outputs_switched_on;

// A pulse of an output bit timed by the program's clock across the
// sequence's ticks: on now, off at the first tick once ms have passed (a
// pulse of the same bit started again ends ms from then). While the
// sequence does not run, the pulse holds its bit in a busy wait as before.
void start_output_pulse(int bit, double ms);
// Ends the pulses whose time is up; the sequence calls it at every tick.
void end_due_output_pulses();
int output_pulses_running();
void forget_output_pulses();

// Bits 1 to 15 address the output word (0 is "no bit"); any other is
// refused with the trace "Output Bit Refused".
bool output_bit_usable(int bit);
// The camera's "O_Conveyor:" repetition output + 1 (output 0-based), or null.
const char* get_output_conveyor(int camera, int output);

// input_line: the lot's 0-based palletising line, negative for a reject.
// 1 when the line is not below "Lines:" (nothing switched), else 0.
int set_mmez_outs(int camera, int input_line);
void set_camera_output(int camera, int output, int on);
void clear_camera_outputs(int camera);
void recheck_camera_outputs(int camera);
void reset_all_camera_outputs();
void continue_all_cameras();
// column: the conveyor's row of the application's "Conveyors:"; on 1 for
// "Manual", 0 for "Automatic". Always 0.
int purge_exit_buffer(int column, int on);

// Hands the palletising runtime the camera flags' owner calls (the line
// initialisation's reset and continue, the conveyor columns' purge, the
// start of the measurement sequence).
void register_exit_output_hooks();
