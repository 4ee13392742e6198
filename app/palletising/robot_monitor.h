// The robot watchdog "Mon Robot ": one watchdog serves every robot of the
// palletising application. It starts the robot driver, connects the robots,
// registers the line watchdogs, then polls: it reads the line counters of
// every robot when a robot status input changes or when the monitor time
// has passed (a line a tick), and it carries out the requests of the front page (read now,
// write the run mode, apply a speed). Every read of new data counts up
// robot_data_counter, on which the line watchdogs refresh their panels.
#pragma once

#include <cstdint>

#include "platform/vcl/screen_controls.h"
#include "robot_link/pass_to_dll.h"  // MAX_ROBOTS
#include "shared/watchdog.h"

// The watchdog's states.
constexpr int ROBOT_DOG_START = 0;
constexpr int ROBOT_DOG_CONNECT = 1;
constexpr int ROBOT_DOG_MONITOR = 2;
constexpr int ROBOT_DOG_GET_DATA = 3;
constexpr int ROBOT_DOG_SET_RUNMODE = 4;
constexpr int ROBOT_DOG_SPEED = 5;
constexpr int ROBOT_DOG_REMOTE = 6;
constexpr int ROBOT_DOG_COM_FAILS = 7;
constexpr int ROBOT_DOG_ERROR = 8;
constexpr int ROBOT_DOG_END = 9;
constexpr int ROBOT_DOG_STATES = 10;

// The line counters of a line, from its robot variable base.
constexpr int LINE_R_SPEED = 51;
constexpr int LINE_D_PALLETS_DONE = 48;
constexpr int LINE_D_PLACES_DONE = 47;
constexpr int LINE_D_LAYERS_DONE = 46;
constexpr int LINE_D_ROBOT_STATE = 41;

extern sDog robot_monitor_dog;
// Counted up at the end of every data read, every 20 s of monitoring and by
// the line watchdogs after their on and off requests.
extern int32_t robot_data_counter;
// Counted up at every line a data read has read: a data read takes a tick
// for each line with counters, so that its waits hold the window thread for
// one line's reads at a time.
extern int32_t robot_lines_read;
// sys_time_ms of the last input scan, data read and timed count; 0 in
// state 0 (last_data_ms 0: no data read yet).
extern double last_scan_ms, last_data_ms, last_var_check_ms;
// Per robot the status value last seen, and the PC input word last read.
extern int32_t robot_inputs_seen[MAX_ROBOTS];
extern int32_t pc_inputs;
// The robot that the run-mode and speed states act on: the connection loop
// leaves it at the robot count; a request sets it to its own robot.
extern int robot_monitor_index;

// Zeroes and registers the watchdog in its state 0; then the measurement
// sequence (with cameras) and the production tasks (with a history).
void start_robot_monitor();
long robot_monitor_step(sDog* dog);

// B16 and B17 into the robot's status and "Robot_Gen_Alarm"[robot]: the
// robot result code (0 offline or simulated, after "OFFLINE").
// Also known as `read_robot_alarm_vars`.
int read_robot_alarm_bits(int robot);
// The counters of every line of the robot into its line_work records. 0.
int read_robot_line_counters(int robot);
// D6 (run mode) and R9 (speed) into the robot's status and its speed
// controls: the robot result code.
int read_robot_status_and_speed(int robot);
// Writes the requested speed (10..100 %) into D7: 0, or -1 when the write
// failed.
int apply_speed_request(int robot);
int apply_speed_request_with_hold(int robot);
// The robot's speed controls on its area's front page (null when absent).
void find_robot_speed_controls(int robot, TTrackBar** bar, TLabel** label, TMeter** meter);
