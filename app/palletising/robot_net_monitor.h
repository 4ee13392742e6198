// The palletising runtime and the robots' own memory: the robot variables
// that a line's check boxes stand for (the graphics item's "Checks:" rows,
// each a variable of the line's block and a program variable), and the
// periodic task "monitor_robot_net" that keeps every robot's network I/O
// image: it writes a robot's 400 network inputs when they changed and
// otherwise reads one robot's 400 network outputs, robot after robot, so
// that the robot link carries one network transfer per run.
#pragma once

// Reads the robot variables of the line's "Checks:" rows into its check
// boxes and program variables (only while the line has a column).
// Also known as `read_line_check_variables`.
void read_line_check_boxes(int line);
// Registers the task with the period "Scan_Net_Secs:" x 1000 / robots ms;
// nothing without robots, with a period below 1 s, off line or when the
// first robot is simulated.
void register_robot_net_monitor();
// The task: the first robot with a pending write is written (and its
// pending flag cleared only when the write succeeded); without one, the
// next robot's outputs are read.
int monitor_robot_net();
// 0 or the driver result; the image and count change only on success.
int read_robot_net_outputs(int robot);
// Inputs 1..400 in one write; 0, the driver result, -3 without the work block.
int write_robot_net_inputs(int robot);
