// The starts of the two pick-and-place applications, and the generic
// application unit's settings made when the program loads.
#pragma once

#include "shared/ring_buffer.h"

void init_generic_pp_app();
void init_tray_pp_app();
// Runs after every initialisation of a run; does nothing.
void pp_ini_hook();
// A batch or job chosen, INI or "Rgo:" while the robot works for the run:
// an eject cycle or a move under way ends as failed ("Robot Stopped") and
// a robot that may still carry out a moving command is stopped, before
// anything else the press does. Nothing in a cell that is not online.
void end_pp_robot_work();
// Makes them the application set-up's pick-and-place modules.
void register_pick_place_apps();

// One cycle record of the pick-and-place applications: the event code (16:
// a run was initialised) and the program clock's milliseconds; the rest of
// the record stays zero.
struct sPP_Cycle_Record {
  int event_code;
  double time_ms;
  char reserved[200];
};
static_assert(sizeof(sPP_Cycle_Record) == 216, "a cycle record is 216 bytes");

// The cycle ring "PEVE" of both applications (heap kind, no storage until
// its first record).
// Also known as `peve_buffer`.
extern S0buffer pp_cycle_ring;

// Appends a record of that code stamped with the program clock; the first
// append gives the ring its storage, sized once by "Extras:" (at least 300).
// Also known as `add_pp_event`.
void add_pp_cycle_record(int event_code);

// Sets the ring's capacity from the application set-up's "Extras:" (at
// least 300) and gives "Front_Graphical_Layout:" of the generic graphics
// group its two choices, "No" and "Yes". Runs once while the program loads,
// before any store is loaded, so the capacity it sets is 300.
void init_generic_unit();
