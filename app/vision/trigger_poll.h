// The exit cameras' trigger and exit inputs, read at the start of every tick
// of the exit measurement sequence. Main thread only.
#pragma once

void poll_triggers_and_exits();
