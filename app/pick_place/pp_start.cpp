/*
 * Holds the cycle ring of both pick-and-place applications, the generic unit's load-time settings
 * and the ending of robot work before a new run. The ring starts with capacity 0 and no storage;
 * the first record reads the capacity again, by then from the loaded set-up, and allocates.
 */
#include "app/pick_place/pp_start.h"

#include "app/cell/app_setup.h"
#include "app/pick_place/arrange_placement.h"
#include "app/pick_place/pp_graphics.h"
#include "app/pick_place/xgeneric_dog.h"
#include "app/pick_place/xtray_dog.h"
#include "app/robot/robot_serial_commands.h"
#include "app/robot/robot_serial_link.h"
#include "app/store/store_groups.h"
#include "shared/stopwatch.h"

S0buffer pp_cycle_ring = heap_buffer("PEVE", sizeof(sPP_Cycle_Record), 0);

namespace {

// Defined only for its initialiser, which runs init_generic_unit while the program loads. It must
// stay below pp_cycle_ring, since one file's dynamic initialisers run in order of definition.
const bool generic_unit_ready = (init_generic_unit(), true);

}  // namespace

void init_generic_unit() {
  pp_cycle_ring.capacity = extras_capacity();
  generic_graphics_fields[0].options = Types_Yes_No;
}

void add_pp_cycle_record(int event_code) {
  sPP_Cycle_Record record{};
  record.time_ms = sys_time_ms();
  record.event_code = event_code;
  if (pp_cycle_ring.data == nullptr) {
    pp_cycle_ring.capacity = extras_capacity();
    quick_allocate_buffer(&pp_cycle_ring);
  }
  put_to_buffer(&pp_cycle_ring, &record);
}

// Nothing is done after an initialisation yet.
void end_pp_robot_work() {
  // A cell that is not online has no robot at work.
  if (!setup_online()) return;
  // An eject that is not active returns at once, so both are called without asking which
  // application runs.
  end_tray_eject("Robot Stopped");
  end_generic_eject("Robot Stopped");
  end_robot_move("Robot Stopped");
  stop_robot_commands();
}

void pp_ini_hook() {}

void register_pick_place_apps() {
  app_modules.generic_pp = init_generic_pp_app;
  app_modules.tray_pp = init_tray_pp_app;
}
