/*
 * Keeps step names by pointer in passing order; marks beyond 40 are dropped.
 */
#include "app/shell/start_steps.h"

const char* start_steps_passed[MAX_START_STEPS];
int num_start_steps_passed = 0;

void start_step(const char* name) {
  if (num_start_steps_passed < MAX_START_STEPS) start_steps_passed[num_start_steps_passed++] = name;
}
