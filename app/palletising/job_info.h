// The information section of the Motoman job: box and product sizes, the
// pallet type, the height sensor and base cycle, the code information with
// the pattern's id and the line's outputs byte, the robot's speed limits,
// the travel speeds with the call of the speed job, and the box weight,
// bottle and squeeze values.
#pragma once

#include <cstdio>

#include "shared/store_item.h"

// The largest pattern id the job's 16-bit I variable holds.
constexpr int JOB_I_VARIABLE_MAX = 32767;

// The section: 0, or the first failure of the writers it calls.
int write_job_info_section(int line, sUser* line_item, sUser* pattern, FILE* job);
// R007, R008 and R011: the robot's linear and joint speed limits and the
// line's speed share. 0.
int write_job_speeds_info(int robot, FILE* job);
// "SET B[I009] <sum AND 255>": 0, or the negative sum (nothing written).
int write_job_outputs_byte(int line, sUser* pattern, FILE* job);
// The line's outputs sum over the application's "Outputs:" names; -1
// without a pattern.
int sum_output_bits(int line, sUser* pattern);
// "%7.5E" of the value into buffer (at least 16 characters); the buffer.
char* format_job_real(char* buffer, double value);
