// The palletising runtime's services that the selection, the buttons and
// the monitor stand on: the line modes and their display, the function and
// robot button records of the graphics item, the pages of a line's
// function buttons, the warnings folders, the line watchdog requests, and
// the calls that the front page, the line watchdog and the measurement
// sequence own (each a hook here, empty until its owner registers it).
#pragma once

#include "app/pallet_design/pall_line_hooks.h"  // MAX_PALL_LINES
#include "robot_link/pass_to_dll.h"             // MAX_ROBOTS
#include <cstdint>

#include "shared/store_item.h"

// Line modes, shown on a line's mode button.
constexpr int LINE_MODE_NONE = 0;
constexpr int LINE_MODE_STOP = 1;   // the line is on: the button offers "STOP"
constexpr int LINE_MODE_RUN = 2;    // the line is stopped: the button offers "RUN"
constexpr int LINE_MODE_INIT = 3;   // a new choice waits for initialisation
constexpr int LINE_MODE_EMPTY = 4;  // waits for the operator to declare the line empty
constexpr int LINE_MODES = 5;
// The mode's text in the language group "PALL"; "" outside 0..4.
const char* line_mode_text(int mode);

// Line watchdog requests (the step of the line's "Monitor Pall" record).
constexpr int LINE_STEP_INIT_PRESSED = 3;
constexpr int LINE_STEP_OFF_PRESSED = 7;
constexpr int LINE_STEP_ON_PRESSED = 8;
constexpr int LINE_STEP_SET_EMPTY = 9;
constexpr int LINE_STEP_OVERRIDE = 13;
constexpr int LINE_STEP_ADJ_ON_PALL = 14;
constexpr int LINE_STEP_EJECT = 15;
constexpr int LINE_STEP_RESET = 16;
// Robot watchdog requests (the step of the "Mon Robot " record).
constexpr int ROBOT_STEP_GET_DATA = 3;
constexpr int ROBOT_STEP_SET_RUNMODE = 4;
constexpr int ROBOT_STEP_SPEED = 5;
constexpr int ROBOT_STEP_REMOTE = 6;

// The hold rule of robot writes: on a cell whose robot 0 is a "Motoman"
// with "Hold_Write:" on, a robot is held while variables are written to it.
bool robot_writes_held();

// The requests written for the watchdog cycles, which act on them at their
// next step; the cycles read and clear them.
extern int line_dog_request[MAX_PALL_LINES];
extern int robot_dog_request;
extern int robot_request_index;
// Per robot its request word: 75 on, 0 off, 91 home 1, 92 home 2.
extern int robot_request_word[MAX_ROBOTS];
// Hands a request (LINE_STEP_...) to the line's watchdog, which takes one
// a tick from line_dog_request[line]: a request made while another waits
// queues behind it (a request the same as one waiting is not made again),
// so that a switch-off is never replaced by a press that came after it.
void post_line_request(int line, int request);
// The line's watchdog has taken its waiting request: the next one queued,
// if any, takes its place.
void next_line_request(int line);
// Hands a request (ROBOT_STEP_...) for a robot to the robot watchdog. The
// watchdog takes one a tick: a request made while another is waiting
// queues behind it, once per kind and robot, so that neither is lost nor
// served on the other's robot.
void post_robot_request(int request, int robot);
// The watchdog has taken the waiting request: the next one queued, if any,
// takes its place in robot_dog_request and robot_request_index.
void next_robot_request();
// No robot or line request waits any more (a module start, a test).
void clear_watchdog_requests();


// One front-page button definition: a row of the graphics item's
// "Function_Buttons:" (kind 12) or "Robot_Buttons:" (kind 15) table, in
// table order, pointing at the row's "Function." and "Caption." cells of
// the copied graphics item. A row whose Function cell is empty stays all
// zero. The check entries ("Checks:") take the row's caption as both.
constexpr int BUTTON_KIND_FUNCTION = 12;
constexpr int BUTTON_KIND_ROBOT = 15;
struct button_entry {
  const char* function;
  const char* caption;
  int16_t kind;
  int16_t row;
};
// Heap tables, grown by reallocation and kept for the life of the program.
extern button_entry* pall_function_buttons;
extern int pall_function_button_count;
extern button_entry* pall_robot_buttons;
extern int pall_robot_button_count;
extern button_entry* pall_check_entries;
extern int pall_check_entry_count;
// Sizes and fills the three tables from the graphics item: 0, or -1 when a
// table could not be allocated (the tables then keep their old contents).
int build_button_tables();
// The graphics item's table row of a record (null when it has none).
sBLine* function_button_row(int record);
sBLine* robot_button_row(int record);
// Columns of a button row.
constexpr int BUTTON_COL_CAPTION = 0;
constexpr int BUTTON_COL_FUNCTION = 1;
constexpr int BUTTON_COL_WARN_DIR = 2;
constexpr int BUTTON_COL_VARIABLE = 3;
constexpr int BUTTON_COL_TYPE = 4;
constexpr int BUTTON_COL_NUMBER = 5;
// Columns of a "Checks:" row and of an "Infos:" row.
constexpr int CHECK_COL_CAPTION = 0;
constexpr int CHECK_COL_TYPE = 1;
constexpr int CHECK_COL_NUMBER = 2;
constexpr int CHECK_COL_VARIABLE = 3;
constexpr int INFO_COL_VARIABLE = 1;
// Fields of the graphics item read by number.
constexpr int GRAPHICS_FIELD_FRONT_GRAPHICAL = 0;
constexpr int GRAPHICS_FIELD_BUTTONS_ON_A_LINE = 8;
constexpr int GRAPHICS_FIELD_LINES_OF_BUTTONS = 9;
constexpr int GRAPHICS_FIELD_INFOS = 10;
constexpr int GRAPHICS_FIELD_CHECKS = 11;
constexpr int GRAPHICS_FIELD_FUNCTION_BUTTONS = 12;
constexpr int GRAPHICS_FIELD_METERS = 13;
constexpr int GRAPHICS_FIELD_ROBOT_BUTTONS = 15;
// Rows of a table field of the graphics item, and row r (or null).
int graphics_rows(int field);
sBLine* graphics_row(int field, int r);

// Per line the first function button record its buttons show.
extern int line_button_page[MAX_PALL_LINES];
// Per line the operator's override count (100, or 1..5 asked).
extern int line_override_count[MAX_PALL_LINES];
// The function buttons of one line column: "Buttons_On_A_Line:" times
// "Pall_App_Lines_Of_Buttons:" of the graphics item (at least 1 each).
int line_function_button_count();

// The dialog values the line buttons offer and keep.
extern int32_t wood_extra_z;
extern int32_t levels_value;
extern int32_t width_value;

// Shows every "*.txt" of the event's folder under the current language's
// "warnings" folder in the "Please Check" dialog: 0 when all were
// confirmed or there are none, else the first non-zero answer.
int ask_warnings(const char* name);
// "<camera word> <index + 1>", in a buffer the next call overwrites.
const char* camera_title(int camera);
// Writes Misc_Vars.txt ("Wood_Extra_Z", "External_Program_Active") into
// the Misc_Vars folder, making the folder when it is missing.
// Also known as `save_misc_vars`.
int write_misc_vars();
extern int external_program_active;

// What other owners give the buttons: the line-content declaration (the
// line watchdog's), the cameras' count and live
// video, the exit-buffer purge of a conveyor column, the line
// initialisation's reset and continue of the camera outputs, the start of
// the exit measurement (the measurement sequence's) and the camera tuning
// tab's start-up with vision on (vision's). Each is traced as not
// available while its hook is empty. The camera columns write the
// sequence's camera flags themselves (mezure_data.h).
struct sPall_Owner_Hooks {
  void (*declare_line_content)(int line, const char* function) = nullptr;
  int (*camera_count)() = nullptr;
  bool (*camera_live)(int camera) = nullptr;
  void (*camera_live_video)(int camera, int on) = nullptr;
  void (*purge_exit_buffer)(int conveyor, int on) = nullptr;
  void (*reset_all_camera_outputs)() = nullptr;
  void (*continue_all_cameras)() = nullptr;
  void (*start_measurement_dog)() = nullptr;
  void (*start_camera_tuning)() = nullptr;
};
extern sPall_Owner_Hooks pall_owner_hooks;
void declare_line_content(int line, const char* function);


// Per robot: its Show_Map view is drawn (cleared when a line of the robot
// changes its selection, so the view is drawn again).
extern int robot_map_fresh[MAX_ROBOTS];

