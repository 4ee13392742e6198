// The serial message link of robots of the makes "Toshiba", "Adept" and
// "Staubli_V2": numbered, summed command lines of comma-separated integers
// to robot 0's serial port, the robot's confirmations ("REC"), ready reports
// ("R"), echoes ("MIRROR"), comments ("*...") and mode reports ("Mode"), and
// a store of its other lines that the robot's users search by name. The
// link never waits for the robot; waiting and giving up belong to its users.
#pragma once

#include "shared/matrix.h"

constexpr int ROBOT_LINE_SIZE = 900;     // a command line or reply, with its zero
constexpr int ROBOT_RECEIVE_MAX = 898;   // characters kept of one received line
constexpr int ROBOT_REPLY_SLOTS = 100;
constexpr int ROBOT_MODE_VALUES = 10;
constexpr int ROBOT_SEQUENCE_MAX = 998;  // the sequence number after 998 is 1
constexpr int ROBOT_COMMAND_VALUES = 6;  // values of a command line (4 for "Toshiba")
constexpr int ROBOT_DEFAULT_SAFE_HEIGHT = 200;

// Robot 0's set-up fields the link reads (by key, else by these numbers).
constexpr int ROBOT_FIELD_ROB_TYPE = 2;
constexpr int ROBOT_FIELD_SAFE_HITE = 12;
constexpr int ROBOT_FIELD_COM_READY_DELAY = 14;
// The set-up's "polling_ms:", the period of the service task.
constexpr int SETUP_FIELD_POLLING = 6;

// One stored line of the robot; a slot whose text is empty is free.
struct robot_reply {
  char text[ROBOT_LINE_SIZE];
  double time;  // high-resolution milliseconds when it arrived
};

extern int robot_command_sequence;
extern char robot_in_flight[ROBOT_LINE_SIZE];
extern int robot_link_free;
extern robot_reply robot_replies[ROBOT_REPLY_SLOTS];
extern int robot_mode_values[ROBOT_MODE_VALUES];

// Robot 0's make and the questions every serial request asks of it.
const char* robot0_type();
bool robot0_is(const char* make);
bool robot0_is_serial_make();  // "Toshiba", "Adept" or "Staubli_V2"
// Values per command line: 4 for "Toshiba", else 6.
int robot_values_per_command();
// robot 0's "Com_Ready_Delay:" in milliseconds.
int robot_ready_delay_ms();
// The set-up's "Online:" is "On" (or "Simulate" for the second).
bool setup_online();
bool setup_online_or_simulate();

void send_robot_command(int command, const int values[ROBOT_COMMAND_VALUES], int last);
void send_robot_command_plain(int command);
void send_robot_command_with(int command, int last);
void send_robot_position(int command, sMatrix position);
void robot_serial_send_direct(const char* text);

// The first stored reply, in slot order, whose word 0 or word 1 is the name;
// the tokenizer's words then hold its words. Null when none matches.
robot_reply* find_robot_reply(const char* name);
// The same for the reply to the command of that sequence number: a reply
// that carries another sequence number (word 0 or 1, 1 to 998) answers
// another command and is passed by; one without any is taken by its name.
robot_reply* find_robot_reply_to(const char* name, int sequence);
// Empties every stored reply whose word 0 is the name; all with null or "".
void remove_robot_replies(const char* name);
// Empties every stored reply that find_robot_reply would give for the name
// (word 0 or word 1), so none of them can answer a request sent after.
void drop_robot_replies(const char* name);

// Robot 0's limits from its set-up, each with its default when empty or 0:
// "Com_Resends:" resends of a refused line (3) within "Com_Resend_ms:" of
// the first refusal (3000); "Reply_Limit_ms:" the wait for an answer
// (robot_reply_timeout_ms); "Move_Limit_ms:" the wait for the end of a move
// the robot has confirmed (robot_move_timeout_ms).
int robot_resend_limit();
int robot_resend_window_ms();
int robot_reply_limit_ms();
int robot_move_limit_ms();
// How often a closed link tries to open its port again.
extern int robot_reopen_interval_ms;

// The sequence number of the last line written to the robot (0: none).
int robot_last_sequence();
// What became of the line with that sequence number, as far as the link
// still knows it: the robot confirmed it ("REC"), or the link gave it up
// (refused until its resends ran out, or not written on a dead link).
bool robot_line_confirmed(int sequence);
bool robot_line_given_up(int sequence);
// A user gives up on the command of that sequence number: it is never sent
// again. With halts set the robot is sent its stop command at once, whether
// or not it confirmed the command, so that it does not carry out a command
// the program reported as failed (on a lost link the stop is owed and is the
// first line when the line comes back). A reply to it that comes later
// (named reply_name, carrying its sequence number or none) is traced
// "Late Reply" and not stored, so it answers nothing else.
void forget_robot_command(int sequence, const char* reply_name, bool halts);
// The command of that sequence number moves the robot, until it is
// answered: a link lost meanwhile owes the robot a stop, and a link reset
// stops it.
void note_robot_move(int sequence);
void robot_command_answered(int sequence);
// Stops the robot when a moving command may still be under way (or a stop
// is owed): true when the stop went out.
bool stop_robot_commands();
// How often the link was found lost, and how many stops it wrote: a user
// waiting for a reply ends its wait when either changed since its command.
int robot_link_losses();
int robot_stops_sent();
// Late replies owed by given-up commands are no longer awaited (the robot
// was stopped and has reported ready since).
void forget_late_replies();
// The count of ready reports ("R") the robot has sent.
int robot_ready_reports();
// Robot 0's serial port is really open (the system opened it, no hang-up,
// no failed write or read since).
bool robot_serial_link_open();

// Opening starts the link afresh; a reset empties the reply store and the
// line in flight but keeps what it knows of the lines sent, and stops a
// robot that may still carry out a moving command.
void open_robot_serial_link();
void reset_robot_serial_link();
int service_robot_serial_link();
// One received line, classified as the link does it (the receiving path
// ends here; exposed so the rules can be exercised line by line).
void classify_robot_line(const char* line);
