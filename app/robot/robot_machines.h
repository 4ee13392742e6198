// What the step machines of the serial robots share: registering a machine
// record, tracing its state changes, the time spent in the current state,
// and taking a named reply of the robot. Every wait of these machines has a
// limit; a machine that runs out of it goes to its error state.
#pragma once

#include "shared/watchdog.h"

// How long a machine waits for a robot's reply, and for the end of a move.
extern int robot_reply_timeout_ms;
extern int robot_move_timeout_ms;

// A machine record: the watchdog fields, the time its state began, the
// sequence number of the command it sent last (0: none), the link's losses
// and stops counted when it went out, and why the machine gave it up.
struct sRobot_Machine {
  sDog dog;
  double state_since;
  int sent_sequence;
  int losses_at_send;
  int stops_at_send;
  const char* failure;
};

// Registers the record (cleared by the caller when a start asks for it)
// and makes it start in state 0. Reuses the record's slot when it is
// registered already, so a restart never takes a second slot. 1 when it
// runs, 0 when the watchdog table is full.
int start_robot_machine(sRobot_Machine* m, const char* name, dog_step_fn step,
                        sLangText* state_names, int state_count);
// At the top of each pass of a step function: false when the state lies
// outside the machine's states; traces "%s %d %s " on a change of state and
// restarts the state's clock.
bool robot_machine_state(sRobot_Machine* m);
// Milliseconds the machine has been in its current state.
double robot_machine_waited(const sRobot_Machine* m);
// Finds the reply of that name, keeps its words, traces "RECE " with it and
// empties it. false when none is stored. The traced line fits a text of
// trace_size characters; a longer reply is cut at a whole UTF-8 character.
bool take_robot_reply(const char* name, int trace_size = 900);
// The same for the reply to the command of that sequence number (replies
// carrying another one are passed by).
bool take_robot_reply_to(const char* name, int sequence, int trace_size = 900);
// Notes the command the machine has just sent (the link's last line); the
// second for a command that moves the robot.
void robot_machine_sent(sRobot_Machine* m);
void robot_machine_sent_move(sRobot_Machine* m);
// Why a wait for the reply to the command sent can no longer end well: the
// link was lost ("Robot Serial Link Lost") or the program stopped the robot
// ("Robot Stopped") since the command went out. Null while neither holds.
const char* robot_machine_interrupted(const sRobot_Machine* m);
// A state that waits for the named reply to the command the machine sent:
// 1 when it was taken, -1 when the machine gave up (longer than ms in the
// state, the link gave the command up, or the wait was interrupted), 0
// while it goes on waiting. A machine that gives up makes the link forget
// the command (halts: the robot is stopped) and keeps why in `failure`.
// With halts the reply must carry the command's sequence number or none.
int await_robot_reply(sRobot_Machine* m, const char* name, double ms, bool halts = false,
                      int trace_size = 900);
// The same for a command that moves the robot: the robot's reply limit
// until it has confirmed the command, then its move limit; given up, the
// robot is stopped.
int await_robot_move(sRobot_Machine* m, const char* name, int trace_size = 900);
// The machine gives up on the command it sent.
void robot_machine_give_up(sRobot_Machine* m, const char* name, bool halts);
// Word n of the reply taken last, "" when it has fewer.
const char* reply_word(int n);
