// The variables that the display conditions of the cell drawings compared
// during their last drawing, each with the value it had then. The drawings
// fill the list; the robot watchdog compares it with the live variables to
// know when a drawing is out of date.
#pragma once

#include "shared/ring_buffer.h"
#include "shared/variables.h"

// "Vars_Watch": up to 700 copies of variable records, heap storage made on
// first use.
extern S0buffer watched_variables;

// Empties the list (making its storage on first use).
void reset_watched_variables();
// Appends a copy of the variable record, or refreshes the copy already held
// for the same name and index; a full list or a null record adds nothing.
// 0 when added or refreshed.
int add_watched_variable(const sVar* var);
// The number of records held, and record i (0 the first), or null.
int num_watched_variables();
const sVar* watched_variable(int i);
