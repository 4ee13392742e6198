// The cell's digital I/O as named variables: the start-up of the I/O device,
// the periodic task "poll_io" that copies variables into the output image,
// writes the outputs, reads the inputs and copies the input image into
// variables, by blocks of bits (the variable lists of "Names" items) and by
// single-bit links; the rotating status word "Rev_Pall_Info"; and the event
// callback of the "PC Cards" store group.
#pragma once

#include "shared/ring_buffer.h"
#include "shared/store_item.h"
#include "shared/variables.h"

constexpr int BIT_LINKS_CAPACITY = 300;
constexpr int MIN_POLL_IO_MS = 50;

struct bit_link {
  char label[80];
  char port_text[80];
  int port;
  int port_bit;
  sVar* variable;
  int variable_bit;
  int invert;
  int any_bit;
};

// Ring 0: input links, ring 1: output links.
extern S0buffer bit_links[2];

// What the I/O polling needs of the palletising lines, registered by the
// palletising runtime; without it there are no lines.
struct sPall_Lines_Hooks {
  int (*line_count)() = nullptr;
  int (*line_active)(int line) = nullptr;
  int (*line_pattern_number)(int line) = nullptr;
};
extern sPall_Lines_Hooks pall_lines_hooks;

// The robot items of the application, registered by the robot set-up.
void set_application_robots(const sUser* items, const int* count);
// The number of the application's robots (0 before the set-up gave them).
int application_robot_count();

void wake_up_io_bord();
void poll_io_Initiate();
int poll_io_task();
void update_outputs_from_variables();
void update_variables_from_inputs();
void jet_update_outputs_as_per_variables();
void jet_update_variables_from_inputs();
void rebuild_bit_links();
void publish_rev_pall_info();
// The period "poll_io" gets from the set-up's "polling_ms:".
int poll_io_period();
// The index of the application's robot of that name; -1 when no robot has it.
int find_item_by_name(const char* name);
long PC_Cards_Gui_FN(const char* text, long code, sUser* item);
// "Yes", "On" or "True" in any case.
bool is_yes_text(const char* text);
// Forgets the links and the status word's state (tests).
void reset_io_polling();
