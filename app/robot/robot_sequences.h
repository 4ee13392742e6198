// Robot sequences and alarm modes for serial robots. A sequence (up to 15
// steps of a letter and a number) is queued, downloaded as variable set 6
// and then performed (command 1068) by the step machine "Send io"; alarm
// modes (pairs of mode and value, command 1060) go out through "AL_MODE".
// Both first re-open the communication with "RESET COM".
#pragma once

#include "app/robot/item_locations.h"
#include "app/robot/robot_machines.h"

constexpr int SEQUENCE_QUEUE_SIZE = 20;
constexpr int SEQUENCE_SET = 6;  // the set every caller uses
constexpr int ALARM_MODE_VALUES = 20;

struct sSequence_Entry {
  int set;
  int count;
  sIO_Step steps[SEQUENCE_STEPS];
};
extern S0buffer sequence_queue;

struct sSend_Io_Machine : sRobot_Machine {
  int set;
  int spare[5];
};
struct sAlarm_Mode_Machine : sRobot_Machine {
  int count;
  int values[ALARM_MODE_VALUES];
};
extern sSend_Io_Machine send_io_machine;
extern sAlarm_Mode_Machine alarm_mode_machine;
// The horn (alarm mode 2) was asked for and no run of "AL_MODE" has sent it
// since.
extern bool robot_horn_unsent;

// Queues the steps as the given set and starts "Send io" unless it runs.
// 1 when queued and the machine runs, 0 when the queue was full or the
// watchdog table is full.
int start_sequence(int set, int count, const sIO_Step* steps);
// Writes the steps into the set's row of robot_var_sets; returns the count.
int fill_var_set(int set, int count, const sIO_Step* steps);
// Nothing for a robot 0 of make "Motoman" (returns 1); otherwise keeps
// each mode's value and starts "AL_MODE": 1 when it runs, 0 when not.
int send_alarm_modes(const int* values, int count);
// Mode 3 with value 0 while the set-up's "Online:" is "On"; else 0.
int send_alarm_modes_3();
// 1 when the horn (alarm mode 2) was last asked for and never went out to
// the robot (its run of "AL_MODE" failed or another run replaced it), no
// run is under way and the robot's link is open: it is worth sending again.
int robot_horn_owed();
