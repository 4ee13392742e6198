#include "app/pick_place/pp_start.h"

#include "app/cell/app_setup.h"
#include "app/shell/trace_format.h"

// The pick-and-place applications come with their own subsystem; until then
// their starts say so.
void init_generic_pp_app() { trace_not_available("init_generic_pp_app"); }
void init_tray_pp_app() { trace_not_available("init_tray_pp_app"); }

void register_pick_place_apps() {
  app_modules.generic_pp = init_generic_pp_app;
  app_modules.tray_pp = init_tray_pp_app;
}
