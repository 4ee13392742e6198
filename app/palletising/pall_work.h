// The palletising module's working data: the run-time block of the robots
// and lines, the copies of the palletising application and the items it
// names, the line-to-robot table, and the module's start.
#pragma once

#include <cstdint>

#include "app/palletising/pall_groups.h"
#include "shared/chat_viewer.h"  // sLayered_Menu
#include "robot_link/pass_to_dll.h"  // MAX_ROBOTS
#include "shared/store_item.h"

constexpr int MAX_LINES_PER_ROBOT = 5;
constexpr int ROBOT_NET_INPUTS = 400;
constexpr int ROBOT_NET_BYTES = 50;

// Per robot, what the robot watchdog last read and wants to write.
struct robot_status {
  int32_t b16_alarm;
  int32_t b17;
  int32_t run_mode;
  double requested_speed;  // fraction 0..1
  double speed;            // fraction 0..1
  // The robot's network I/O as the monitor keeps it: outputs 1..400 of the
  // last read (1 set, 0 clear) and packed (bit k of byte j is output
  // 8j + k + 1), the inputs 1..400 to write, the successful reads.
  uint8_t net_outputs[ROBOT_NET_INPUTS];
  uint8_t net_output_bytes[ROBOT_NET_BYTES];
  // Also known as `net_inputs`.
  int16_t robot_net_image[ROBOT_NET_INPUTS];
  int32_t net_read_count;
  // Bytes 1 and 2 of the network outputs as box tracking last counted them.
  int32_t net_status[2];
};
// Per robot: its robot_net_image changed and wait for the monitor's write.
// Also known as `robot_net_write_pending`.
extern uint8_t robot_net_changed[MAX_ROBOTS];
// The robot whose outputs the monitor read last.
extern int robot_net_read_index;

// Per line, what its watchdog and the robot report of it.
struct sLine_Work {
  int32_t line_active;  // 0: line off
  int32_t robot_line_state;
  int32_t layers_done;
  int32_t places_done;
  int32_t pallets_done;
  int32_t units_done;
  double extra_gripper_opening;  // percent
  double line_speed;
  int32_t drop_error_code;  // byte 14 of the line's slot, as box tracking reads it
  // What box tracking counts of the line's robot: the boxes on the pallet,
  // the pallet's number, bytes 14 and 15 of the line's slot, and the
  // pallet's identity the cell map and the Show_Map tab show.
  int32_t boxes_on_line;
  int32_t pallet_count;
  int32_t robot_extras[2];
  char pallet_id[80];
  int32_t line_warning;  // 0 none, 1 dropped box
  // The external selection's request signal as last written and the line's
  // 30 network-output flags as last read.
  int32_t net_input_mirror;
  uint8_t net_output_flags[30];
};

struct sPall_Work {
  robot_status robots[MAX_ROBOTS];
  sLine_Work lines[MAX_PALL_LINES];
};
// Allocated and zero-filled once, at the module's first start; null before.
extern sPall_Work* pall_work;

// Per line its selection record: the texts of the line's selection boxes,
// the chosen camera, the mode last written to its Selected.txt and a count
// kept with the selection.
struct sSource_Segment {
  char base_text[900];
  char title[900];
  char barcode_text[900];
  int camera_index;
  char program_text[900];
  int line_mode;
  long selection_count;
};
extern sSource_Segment source_segments[MAX_PALL_LINES];

// Copies of the palletising application (the first item of its group) and
// of the external selection, graphics and line-switching items it names.
extern sUser pall_app_item;
extern sUser pall_external_selection_item;
extern sUser pall_graphics_item;
extern sUser pall_switch_item;

// The line-to-robot table: per line its robot and its place among that
// robot's lines (-1 for a line beyond a robot's 5); per robot its lines.
extern int line_robot[MAX_PALL_LINES];
extern int line_robot_slot[MAX_PALL_LINES];
extern int robot_lines[MAX_ROBOTS][MAX_LINES_PER_ROBOT];
extern int robot_line_count[MAX_ROBOTS];

// Per line: its "Robot:" names no robot of the cell. Such a line gets no
// slot (its robot variables and frames would be robot 0's), so its
// initialisation is refused; start-up reports it.
extern uint8_t line_robot_unknown[MAX_PALL_LINES];

// The front pages hold this many areas (rows of "Areas:" with lines).
constexpr int PALL_AREAS = 8;
// Line-to-area tables, filled once at start-up: per line its area and its
// place among the area's lines, and whether a front page shows it; per
// area its lines and their items in order.
extern int line_area[MAX_PALL_LINES];
extern int line_area_index[MAX_PALL_LINES];
extern uint8_t line_present[MAX_PALL_LINES];
extern int area_lines[PALL_AREAS][MAX_PALL_LINES];
extern sUser* area_line_items[PALL_AREAS][MAX_PALL_LINES];
extern int area_line_count[PALL_AREAS];
// Fills the tables from the lines' robots and the application's areas.
void assign_lines_to_areas();

// Positions of the optional choice boxes of a line panel (-1 when absent)
// and their count: base, sub program, product, source conveyor, barcode
// source, operator camera, each present one taking the next position.
struct sLine_Choice_Rows {
  int base, program, product, source, barcode, camera;
  int count;
};
extern sLine_Choice_Rows line_choice_rows;
void compute_line_choice_rows();

// The palletising engineering menu: 31 entries, the first 24 without the
// measurement groups.
constexpr int PALL_MENU_ENTRIES = 31;
constexpr int PALL_MENU_WITHOUT_CAMERAS = 24;
extern sLayered_Menu pall_layered_menu[PALL_MENU_ENTRIES];
// The slot of the item's field of that key (a table), or null.
s1P* item_table_slot(sUser* item, const char* key);
// The rows of that table of the item (0 without the table).
int table_rows(sUser* item, const char* key);
// The number of the store group of that name, -1 when there is none.
int store_group_named(const char* name);

// The number of palletising lines, "Lines:" of the application (at most 30).
int pall_line_count();
// The line item of line n (0-based), or null outside 0.."Lines:"-1 or when
// the application's "Line[n+1]:" names no item.
sUser* get_pall_line(int n);
// Rebuilds the table from the application's lines: 0.
int build_line_robot_table();
// Rebuilds the table, then the robot of the line (0 when its item or robot
// is missing or the line is outside the table).
int get_line_robot(int line);

// The module's start: the work block, the application's items, the button
// and line tables, the front pages, the robot watchdog and the hooks. Any
// early return (no work block, no application, no graphics, no buttons)
// leaves no page and no watchdog.
void init_durovazod_module();
// Makes init_durovazod_module the application set-up's palletising module.
void register_pall_module();
