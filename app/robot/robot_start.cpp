#include "app/robot/robot_start.h"

#include <cstdlib>

#include "app/shell/development_menus.h"
#include "app/shell/trace_format.h"

// The pick buffer comes with the robot talk; there is nothing to empty yet.
void reset_picb() { trace_not_available("reset_picb"); }

// The per-robot utility items (download, upload, delete jobs) come with the
// robot talk; the menus themselves exist from start-up on.
void add_robot_development_menus() {
  add_menu_items("Motoman TesT", {"Test Screen"});
  add_menu_items("Motoman Utility A", {});
}
