// The program's robot driver table and the report of every robot result.
// Exactly one driver fills the table's slots at start-up; the guarded robot
// operations call them and hand each result to robot_report_result.
#pragma once

#include "robot_link/pass_to_dll.h"

// The one instance of the program. Every slot empty and every host field
// zero until a driver is installed, so nothing is reported.
extern sPass_To_Dll robot_driver_table;

// Non-zero while robot r's link is open (set and cleared by the link
// operations).
extern int robot_connected[MAX_ROBOTS];

// The robot's communication state as last set: 0 disconnected, 1 connected,
// 2 communication in progress.
extern int robot_comm_state[MAX_ROBOTS];

// The shell's set_robot_communication (the robot icon and the variable
// "Communication_Robot"); the shell points this at it at start-up.
extern void (*robot_comm_state_display)(int robot, int state);

// Records robot r's communication state and hands it to the shell's display.
// While robot r's link is lost, 2 (communication in progress) is not shown:
// the state stays 0 until an exchange succeeds.
void robot_set_comm_state(int robot, int state);

// A robot whose exchange timed out (no answer in time) is lost: robot_link_lost_ms holds the clock time
// (sys_time_ms) of that failure, 0 while the link works. For
// robot_link_retry_ms after it the guarded operations start no exchange
// with that robot (each would hold the window thread for the link's
// time-out); the first one after it tries the link again.
constexpr double ROBOT_LINK_RETRY_MS = 10000;
extern double robot_link_lost_ms[MAX_ROBOTS];
extern double robot_link_retry_ms;
// True for a result that says the robot did not answer in time.
bool robot_link_lost(int code);
// True while robot r is lost and its retry interval has not passed.
bool robot_link_resting(int robot);
// A lost robot's next exchange is its retry (an operator's request does
// not wait for the interval); it stays lost until that exchange succeeds.
void robot_link_retry_now(int robot);
// Notes an exchange's result: success clears the loss, a link failure
// starts a new retry interval; other failures (a controller's refusal)
// leave it as it was.
void robot_note_link_result(int robot, int code);

// The robot test window's feedback memo, set while the window is visible.
extern void (*robot_test_form_memo)(const char* text);

// The program's feedback callback of the table: a driver message for the
// robot test window's memo; nothing while that window is hidden.
void robot_feedback_to_test_form(int robot, const char* text);

// Calls the table's result callback when it is set.
void robot_call_result_callback(sPass_To_Dll* table, int robot, int kind, int code,
                                const char* text);

// The result text of a code: empty for 0, "Robot Error %d" for a
// controller's number, else "Com Error %d: " and the texts of its bits.
void robot_result_text(char* text, int size, int code);

// Reports one operation's result: sets the communication state (1 for
// success, else 0), shows the text through the result callback and returns
// the code. With report_results zero it does nothing and returns 0.
int robot_report_result(sPass_To_Dll* table, int robot, int code);

// A debug trace line of the robot operations, while the trace switch is on:
// "%s =%d", "%s %s", or the text alone. They go to the shell's trace window
// through the host trace callback of ondara.
void robot_trace(const char* text, int value);
void robot_trace(const char* text, const char* detail);
void robot_trace(const char* text);
// The same forms as communication trace lines.
void robot_com_trace(const char* text, int value);
void robot_com_trace(const char* text, const char* detail);
void robot_com_trace(const char* text);
