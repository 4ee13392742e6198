// Requests to a serial robot that take more than one main-loop tick, as
// step machines: stopping the robot and re-opening the communication
// ("RESET COM"), moving to a destination ("Move") and downloading variable
// sets ("SEND VARS"); and the move through the guarded operations for a
// robot 0 of make "Motoman".
#pragma once

#include "app/robot/robot_machines.h"
#include "shared/matrix.h"

// Robot command numbers of the serial message link.
constexpr int ROBOT_CMD_ALARM_MODES = 1060;
constexpr int ROBOT_CMD_STOP = 1061;
constexpr int ROBOT_CMD_TEACH_RUN = 1062;
constexpr int ROBOT_CMD_VAR_CHUNK = 1063;
constexpr int ROBOT_CMD_HERE = 1066;
constexpr int ROBOT_CMD_SEQUENCE = 1068;
constexpr int ROBOT_CMD_MOVE_BASE = 1000;  // + the move kind

// Move kinds.
constexpr int MOVE_TO_LOCATION = 69;  // "Move to Location", and going home
constexpr int MOVE_TO_LOC_OPEN = 77;
constexpr int MOVE_TO_LOC_CLOSED = 78;
constexpr int MOVE_TO_TOUCH = 100;

// The variable sets: 7 rows of 50; element 1 of a row is the length L of
// its block, elements 1 to L the block.
constexpr int ROBOT_VAR_SETS = 7;
constexpr int ROBOT_VAR_SET_SIZE = 50;
extern int robot_var_sets[ROBOT_VAR_SETS][ROBOT_VAR_SET_SIZE];

// How long the robot is given after its stop command (20 s); "RESET COM"
// waits it as a state, the teach window's stop holds the program for it.
extern int robot_stop_wait_ms;

// "RESET COM": its stop command, whether it went out to the robot, and when.
struct sReset_Com_Machine : sRobot_Machine {
  int ready_at_stop;  // the robot's ready reports before the stop went out
  int stop_sent;
  int stop_went_out;
  double stop_sent_at;
};
struct sMove_Machine : sRobot_Machine {
  sMatrix destination;
  int move_kind;
};
struct sSend_Vars_Machine : sRobot_Machine {
  int first_set;
  int last_set;
};
extern sReset_Com_Machine reset_com_machine;
extern sMove_Machine move_machine;
extern sSend_Vars_Machine send_vars_machine;

// Command 1061, then the program waits robot_stop_wait_ms.
void stop_robot_and_wait();
// Each start gives 1 when its machine runs, 0 when the watchdog table is
// full (the machine then does not run).
// Registers the watchdog `robot_com_reset_dog`.
int start_robot_com_reset();
// For a machine that started "RESET COM", with what the start gave: 0 while
// the reset runs, 1 once it opened the communication, -1 when it failed or
// could not be registered (a reset that never ran opened nothing).
int robot_com_reset_outcome(int registered);
int move_robot(sMatrix frame, sMatrix location, int move_kind);
// A serial move under way ends as failed with that reason: the robot is
// stopped first, then "Robot Move Failed" and the reason are shown.
void end_robot_move(const char* why);
int send_var_sets(int first_set, int last_set);

// A debug trace line of a transform: "<label> =X,Y,Z ... ROTS ..." with the
// world angles, after recomputing them on a copy.
void trace_robot_matrix(const char* label, sMatrix m);
