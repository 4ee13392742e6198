// The robot job of a palletising line as an INFORM text job file for a
// Motoman controller: the generator that checks the line's inputs and opens
// the files, the writer of the header, start-up lines and body in their
// order, and what every section of the job shares: its line writer, its
// options, the robot variable conventions and the generation's state.
#pragma once

#include <cstdio>

#include "app/pallet_design/pall_line_hooks.h"  // MAX_PALL_LINES
#include "app/pallet_design/pallet_plan.h"
#include "app/palletising/box_cycle_frames.h"  // get_line_box_cycle
#include "app/palletising/job_locations.h"  // get_put_location
#include "app/palletising/line_variables.h"
#include "app/palletising/product_selection.h"  // pall_line_patterns
#include "shared/matrix.h"
#include "shared/store_item.h"

// The job and side files' paths must stay shorter than this.
constexpr int JOB_PATH_SIZE = 200;
constexpr const char* JOB_SIDE_FILE = "job_info.txt";

// The line's frames and locations, filled by the line initialisation; the
// generator hands it on to the sections that place boxes.
constexpr int LINE_GEOMETRY_MATRICES = 12;
struct line_geometry {
  sMatrix m[LINE_GEOMETRY_MATRICES];
};

// Robot variable conventions of the generated job. The index variables
// I000 to I008 hold the numbers of the line's variables; the job reaches
// them as I[Ixxx], D[Ixxx], R[Ixxx], B[Ixxx]. With local variables on, the
// four path numbers live in LI000 to LI003.
constexpr int JOB_I_LIFT_PATH = 0;       // I[I000]: lift path of this call
constexpr int JOB_I_PUT_PATH = 1;        // I[I001]: put path of this call
constexpr int JOB_I_LAST_LIFT_PATH = 2;  // I[I002]: lift path of the previous call
constexpr int JOB_I_LAST_PUT_PATH = 3;   // I[I003]: put path of the previous call
constexpr int JOB_I_SUB_LINE = 4;        // I[I004]: incoming sub line of the place
constexpr int JOB_I_PATTERN_ID = 7;      // I[I007]: the pattern's object id
constexpr int JOB_I_LINE_SLOT = 8;       // I[I008]: job slot of the source's line
constexpr int JOB_I_START_SUB_LINE = 31;  // I031: I[I004] when the job started
constexpr int JOB_I_LAYER_COUNT = 2;      // I[002]: layers of the pattern
constexpr int JOB_I_LIFT_APPROACHES = 20;  // I020
constexpr int JOB_I_LIFT_DEPARTS = 26;     // I026
constexpr int JOB_I_PUT_APPROACHES = 30;   // I030
constexpr int JOB_I_PUT_DEPARTS = 36;      // I036
constexpr int JOB_D_SKIP_BASE = 1;    // D[I001] > 0 skips the base-cycle part
constexpr int JOB_D_SKIP_INFO = 5;    // D[I005] > 0 skips the code info and path repeats
constexpr int JOB_D_LAYER = 6;        // D[I006]: current layer, from 0
constexpr int JOB_D_PLACE = 7;        // D[I007]: current place of the layer
constexpr int JOB_D_SENSOR = 17;      // D[I017]: height sensor offset
constexpr int JOB_D_LIFT_REFERENCE = 1;  // D001: number of the lift reference position
constexpr int JOB_D_SPEED = 7;           // D007: speed percent given to the job
constexpr int JOB_R_SPEED = 6;           // R006, R009: D007 / 100
constexpr int JOB_R_SPEED_COPY = 9;
constexpr int JOB_P_LIFT_FIRST = 20;   // P020..P024 lift approaches
constexpr int JOB_P_LIFT_FINAL = 25;   // P025 the pick
constexpr int JOB_P_LIFT_DEPART = 26;  // P026..P030 lift departs
constexpr int JOB_P_PUT_FIRST = 30;    // P030..P034 put approaches
constexpr int JOB_P_PUT_FINAL = 35;    // P035 the place
constexpr int JOB_P_PUT_DEPART = 36;   // P036..P040 put departs
// At most this many approach or depart positions per path: a sixth would
// overwrite the final position.
constexpr int JOB_MAX_PATH_STEPS = 5;
// The line's block of robot variables starts at V x slot + 40.
constexpr int LINE_VARS_OFFSET = 40;

// Writes one job line: the formatted text and CR LF.
void job_line(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A comment line "'^^^ text ^^^".
void job_comment(FILE* file, const char* text);

// An option of the palletising application: on when its text is "Yes",
// "On" or "True" in any case.
bool pall_app_option(const char* key);
// A field of the palletising application read as an integer.
int pall_app_integer(const char* key);
// The rotation unit of the job's positions: 10000 (0.0001 degree) when the
// first robot's "Controller:" is "DX" or "DX200", otherwise 100 (0.01).
int job_angle_factor();
// Millimetres as the job's integer micrometres and degrees in the
// controller's rotation unit, each rounded to the nearest unit: a value
// computed as 429.99999 mm is 430000, not 429999.
long job_micrometres(double mm);
long job_angle_units(double degrees);
// Whether the application's programmed frames are in use.
bool programmed_frames_in_use();
// The application's options that every layer and step of a job asks,
// read once when the job begins: looking each one up by key for every
// step cost a tenth of the generation.
struct sJob_Options {
  bool extra_comments;     // "Jobs_Extra_Comments:"
  bool no_comments;        // "Jobs_No_Comments:"
  bool locals;             // "Pall_App_Jobs_Use_Locals:"
  bool no_tool_info;       // "Pall_App_Jobs_No_Tool_Info:"
  bool call_subline;       // "Jobs_Call_Subline:"
  bool robot_calc_height;  // "Pall_App_Jobs_Robot_Calc_Hight:"
  bool programmed_frames;  // programmed_frames_in_use()
};
sJob_Options read_job_options();
// The first row of the application's "Frames:" table with the handling,
// stage and index; -1 when none.
int find_programmed_frame_row(int handling, int stage, int index);

// The generation in progress: whether its base-cycle writes may reach the
// robot (test jobs send nothing), and the put reference position.
extern int job_writes_to_robot;
extern int place_reference_position;



// Generates the line's job into folder/file_name and folder/job_info.txt.
// 0 when the whole job was written; -1 for a failure before the writer (-5
// for a missing box cycle); otherwise the first failing section's result.
// A failed generation leaves an earlier job file of that name as it was.
// With write_to_robot 0 the base cycle's frames and positions are not sent.
int generate_line_jobs(int line, sUser* line_item, sUser* pattern, line_geometry* geometry,
                       const char* folder, const char* file_name, int write_to_robot = 1);

int write_motoman_job(int line, sUser* line_item, sUser* pattern, sUser* tool_item,
                      sUser* source_conveyor, sUser* destination_conveyor, sMatrix tool,
                      sMatrix put, double rolls, double stop, line_geometry* geometry,
                      const char* folder, const char* file_name, FILE* job, FILE* side);
