// What a palletising line's robot must hold before its job runs, written in
// a fixed order: the paper source and destination, the line's alarm byte,
// the box cycle's frames and locations, then the job itself, the paper mode
// and the box variables. With writing off the same paths are resolved and
// validated and the job generated, and nothing reaches the robot. Also the
// heights of a location's approach path as "SET R" lines of the job.
#pragma once

#include <cstdio>

#include "app/pallet_design/pall_line_hooks.h"  // MAX_PALL_LINES
#include "shared/store_item.h"

// Per line the job file name of its last frame writing.
extern char line_job_file_names[MAX_PALL_LINES][100];

// 0; -1 on a failure of this step list; otherwise the box-cycle writer's
// or the box variables' result unchanged. What was written stays written.
int write_line_robot_frames(int line, int write_to_robot, sUser* pattern, const char* job_folder,
                            const char* job_file_name);

// The four "SET R" lines of the location's path: first + 2, + 1, + 0 for
// the three steps above its anchor, nearest first, then first + 3 for the
// one below. The path is checked whole first: 0 with all four lines
// written, -1 with none.
// Also known as `write_location_z_path`.
int write_path_z_variables(int line, int robot, sUser* location, int first, FILE* job);
