// The alarm modes a robot of another make than Motoman is told about (the
// horn on the robot's I/O is mode 2).
#pragma once

constexpr int ROBOT_ALARM_MODES = 10;

// The last value given to each mode 0 to 9.
extern int robot_alarm_modes[ROBOT_ALARM_MODES];

// Pairs of mode number and value, count ints in all. Nothing for a first
// robot of type "Motoman"; otherwise each value of a mode 0 to 9 is kept and
// traced as "AL_MODE" for the robot talk that sends the modes.
int send_alarm_modes(const int* pairs, int count);
