// Which robot variables, user frames and files belong to which palletising
// line. Every line of a robot owns a block of V variable numbers, V being
// the application's "Robot_Vars_Per_Line:" but at least 20; the line's
// block begins at V x its slot (its place among its robot's lines), and the
// numbers in use begin 40 above that. B, I, D and P variables follow the
// same rule, each in its own number space on the robot. User frames go in
// fours per slot. The writers of a line's frames and locations, the line's
// initialisation, the front page and the job generator all number by these.
#pragma once

#include "shared/matrix.h"
#include "shared/store_item.h"

constexpr int LINE_VARS_MIN = 20;

// Offsets in a line's variable block (number = base + offset).
constexpr int LINE_VAR_FIRST = 40;          // check boxes and "Set_Robot_Var": base + 40 + n
constexpr int LINE_B_END_ALARMS = 40;       // B: the line's alarm byte, cleared at initialisation
constexpr int LINE_P_BOX_PICK = 42;         // P: box pick location (flange), box source frame
constexpr int LINE_D_LAYERS = 42;           // D: the line's "Product_Layers", also "Set_Num_Layers"
constexpr int LINE_P_PAPER_DEST = 44;       // P: paper destination, paper destination frame
constexpr int LINE_P_BOX_DEST = 45;         // P: box destination, box destination frame
constexpr int LINE_D_BOX_CLEAR = 45;        // D: set to 0 with the box variables
constexpr int LINE_D_PALLETS_COUNT = 48;    // D: pallets finished, zeroed with the box variables
constexpr int LINE_D_UNITS_COUNT = 49;      // D: boxes placed, zeroed with the box variables
constexpr int LINE_I_PAPER_MODE = 50;       // I: the plan's paper mode (0, 89 or 76)
constexpr int LINE_P_BOX_SOURCE_ZERO = 52;  // P: zero location in the box source frame
constexpr int LINE_P_BOX_DEST_ZERO = 53;    // P: zero location in the box destination frame
constexpr int LINE_I_GRIPPER_COMMAND = 57;  // I: 1 feed boxes, 2 new width
constexpr int LINE_I_WIDTH = 58;            // I: extra gripper opening, percent
// The paper source location: one P variable for every line.
constexpr int PAPER_SOURCE_P = 15;

// The line's user frames: 4 x slot + one of these.
constexpr int LINE_FRAME_BOX_SOURCE = 1;
constexpr int LINE_FRAME_PAPER_DEST = 3;
constexpr int LINE_FRAME_BOX_DEST = 4;

// Frame modes ("Robot_Frames_Usage:").
constexpr int FRAMES_DEFAULT = 0;
constexpr int FRAMES_PROGRAMMED = 1;

// The working record of one frame-writing call, zero-filled at its start and
// handed to the job generator, which owns the rest of its content.
struct sLine_Frames {
  sMatrix zero_location;  // of the box destination conveyor
};

// V: "Robot_Vars_Per_Line:" of the palletising application, at least 20.
int vars_per_line();
// The line's place among its robot's lines (rebuilding the table), -1 when
// its robot has no place left for it or the line does not exist.
int line_slot_of(int line);
// V x slot; -1 for a line without a slot.
int line_var_base(int line);
// base + offset; -1 for a line without a slot.
int line_var_number(int line, int offset);
// 4 x slot + k; -1 for a line without a slot.
int line_user_frame(int line, int k);
// Programmed frames, row i of the application's "Frames:" table (R rows):
// the frame s x R + i + 1, its location base + 4i + 43 and its zero location
// base + 4i + 42. -1 for a line without a slot.
int line_programmed_frame(int line, int row);
int line_programmed_location(int line, int row);
int line_programmed_zero(int line, int row);
// Rows of the application's "Frames:" table.
int line_frames_rows();
// FRAMES_PROGRAMMED when "Robot_Frames_Usage:" is non-zero and "Frames:"
// has a row, else FRAMES_DEFAULT.
int line_frame_mode();
// "To_File:" and "Init_Ends_Line_Alarms:" of the application.
bool line_jobs_to_file();
bool line_init_ends_alarms();
// The paper cycle the line item names, "" when it lays no paper.
const char* line_paper_cycle(int line);
// The first robot's "mm_frame_calculation:", 50 when not above 0.
double line_frame_distance_mm();

// Checking a path: resolves the path within the item to a location (or a
// frame), shows the path and whether it resolved, and the matrix as a
// location line. 0, or -1 when the matrix is not valid.
int check_line_path(sUser* item, const char* path, bool frame, sMatrix* out);
// Reporting a write: "OK" for a result of 0 and 0; else the path and
// "Failure", and -1.
int report_line_write(int result, const char* path);

// "<working>/Misc_Vars", the folder of the cell's small state files.
void make_misc_vars_dir(char* buffer);
// "<working>/Line <n> - Run Time Info", with the 0-based line index.
// Also known as `line_run_time_folder`.
void make_run_time_info_dir(char* buffer, int line);
// "KV<slot>.JBI"; with "Download_Programs_Per_Line:" non-zero,
// "KV<slot>-<letter>.JBI", the letter 'A' + the program number, the second
// ':' part of the line's program box text ("[a:2:c]" gives 'C').
// Also known as `line_job_file_name`.
void make_line_job_name(char* buffer, int line);
// The line's program letter: 'A' plus that program number ('A' when it
// is outside A..Z).
char line_program_letter(int line);
