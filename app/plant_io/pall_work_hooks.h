// The palletising runtime's side of the plant links.
#pragma once

#include <cstdint>

// What the plant links need of the palletising lines' run-time records,
// registered by the palletising runtime. Without `work_exists` the pallets
// are not counted; a hook left empty gives nothing (no product text, no
// pallet type, no mapping).
struct sPall_Work_Hooks {
  bool (*work_exists)() = nullptr;
  int (*line_robot)(int line) = nullptr;
  int (*line_slot)(int line) = nullptr;  // the line's position among its robot's lines
  // The robot's network-output bytes as last read and how often they were read.
  const uint8_t* (*robot_outputs)(int robot) = nullptr;
  int (*robot_read_counter)(int robot) = nullptr;
  void (*set_robot_status)(int robot, int first, int second) = nullptr;
  int (*line_capacity)(int line) = nullptr;
  void (*set_line_boxes)(int line, int boxes) = nullptr;
  void (*set_line_pallet)(int line, int pallet) = nullptr;
  void (*set_line_extras)(int line, int first, int second) = nullptr;
  // The pallet identity the cell map shows for the line.
  void (*set_line_pallet_identity)(int line, const char* text) = nullptr;
  // Writes a 16-bit word into the robot's network-input image at a byte and
  // marks the image for sending.
  void (*send_robot_word)(int robot, int byte, int value) = nullptr;
  // The product selected on the line, and its display text of product and
  // elevator.
  const char* (*line_product)(int line) = nullptr;
  void (*set_product_display)(int line, const char* text) = nullptr;
  // Input segment i: true when in use, its text in *text.
  bool (*source_segment)(int segment, const char** text) = nullptr;
  // The palletising line an input segment feeds; negative when none.
  int (*source_to_pall_line)(int segment) = nullptr;
  // The "Pallet_Type_ID:" of the pallet base in the line's current plan.
  const char* (*line_pallet_type)(int line) = nullptr;

  // The external product selection: the palletising application's
  // "External_Selection:" and "Robot_Vars_Per_Line:", the pattern of a
  // product for a line (null when it has none), the operator's switch and
  // grid of the palletising screen, the line's caption.
  const char* (*external_selection_name)() = nullptr;
  int (*robot_vars_per_line)() = nullptr;
  const char* (*product_pattern)(const char* product, int line) = nullptr;
  bool (*external_selection_on)() = nullptr;
  class TStringGrid* (*external_selection_grid)() = nullptr;
  const char* (*line_title)(int line) = nullptr;
  int (*select_line_product)(int line, const char* product) = nullptr;  // 0 selected
  int (*init_pall_line)(int line) = nullptr;                            // 0 initialised
  int (*set_line_active)(int line, int on) = nullptr;  // 0 written to the robot
  void (*show_line_info_text)(int line, const char* text) = nullptr;
  // The line's network-input mirror and its 30 network-output flags.
  void (*set_line_network_input)(int line, int value) = nullptr;
  void (*set_line_output_flags)(int line, const bool flags[30]) = nullptr;
  // The guarded robot operations; 0 on success.
  int (*robot_write_b)(int robot, int number, int value) = nullptr;
  int (*robot_write_d)(int robot, int number, int value) = nullptr;
  int (*robot_read_network_output)(int robot, int first, int count, unsigned short* values) = nullptr;
  int (*robot_write_network_input)(int robot, int n, int count, unsigned short* values) = nullptr;
};
extern sPall_Work_Hooks pall_work_hooks;
