// The marks of the start-up's steps: the names of the steps the sequence has
// passed, in order, so that a start-up that hangs or fails shows how far it
// came. Any subsystem's start may mark a step of its own.
#pragma once

constexpr int MAX_START_STEPS = 40;
extern const char* start_steps_passed[MAX_START_STEPS];
extern int num_start_steps_passed;

// Marks the step as passed; nothing else happens. The name must stay valid.
void start_step(const char* name);
