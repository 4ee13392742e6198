// The path sections of the Motoman job: the motion parameters of every path
// position, the two name lists that number a job's put and lift paths, the
// put-path selection of a place, the put-path dispatcher with one section
// per put path, and the lift-path dispatcher with one block per lift path.
#pragma once

#include <cstdio>

#include "app/cell/path_steps.h"
#include "app/palletising/motoman_job.h"

constexpr int JOB_PATH_NAMES = 99;
constexpr int JOB_PATH_NAME_SIZE = 80;

struct sJob_Path_Names {
  char names[JOB_PATH_NAMES][JOB_PATH_NAME_SIZE];
  int count;
};
extern sJob_Path_Names put_path_names;
extern sJob_Path_Names lift_path_names;

// Empties both lists (at the start of every generation).
void clear_job_path_names();
// Adds the name unless listed: 0, or 1 when the list is full.
int add_put_path(const char* name);
// The index of the name, added when missing; -1 when the list is full.
int add_lift_path(const char* name);
// The index of a listed name, -1 when it is not listed.
int find_job_path(const sJob_Path_Names* list, const char* name);

// The motion parameters of position n from the step, in the form that the
// robot's "Robot_Jobs_Software_Version:" selects (0, 1 or 2). -1 for an
// unknown version or a negative precision (nothing written), else 0.
int write_position_motion(FILE* job, FILE* side, int robot, int n, sPath_Step step);
int write_position_motion_v0(FILE* job, FILE* side, int robot, int n, sPath_Step step);
int write_position_motion_v1(FILE* job, FILE* side, int robot, int n, sPath_Step step);
int write_position_motion_v2(FILE* job, FILE* side, int robot, int n, sPath_Step step);
int write_position_precision(FILE* job, FILE* side, int robot, int n, sPath_Step step);
// The robot's job software version, -1 when it is none of 0, 1, 2.
int job_software_version(int robot);

// The rows of a path's "Path:" table before and after its single anchor
// step "0"; false without a single anchor.
bool path_side_counts(sUser* path, int* before, int* after);

// The two selection lines of a place (the path's index in a local
// variable with locals on): 0, or 1 when the name cannot be listed.
int write_job_put_path_select(int line, FILE* job, const char* name, bool locals);
// The put-path dispatcher and sections: 0, or the first failure.
int write_job_put_paths(int line, FILE* job);
int write_job_path_conditions(int line, FILE* job, sUser* path);
int write_job_path_positions(int line, FILE* job, sUser* path);
// The lift-path dispatcher and blocks: 0; -5 for a name that is no path;
// the count of unresolved values of a path; -1 for a path the job's
// position variables cannot hold.
int write_lift_paths(line_geometry* geometry, int line, FILE* job, FILE* side);
