// The first state of the exit measurement sequence ("plan "): camera 0
// starts in automatic reject handling, every camera gets its trigger's
// debounce time, every output conveyor its exit buffer, the active cameras
// are started with their exposure times, and the sequence's picture and its
// empty measurement program are bound to the first camera column's chart.
// Runs once, in the first tick of the sequence, on the window thread.
#pragma once

#include "shared/watchdog.h"

// 1 once the sequence's picture and program are set up; never cleared. The
// front page's camera charts paint nothing while it is 0.
extern int camera_chart_ready;

// Makes one exit buffer per conveyor that a non-empty "O_Conveyor:"
// repetition names, walking the cameras and within each its outputs (the
// outputs that feed one conveyor share its buffer); a buffer made before
// keeps its name and lots. At most 10: a further conveyor gets none (traced with its
// camera). Shows the (empty) queues.
void make_exit_buffers();

// The body of state 0: plans the run and writes step 1.
void plan_measurement_step(sDog* dog);
