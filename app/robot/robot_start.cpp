#include "app/robot/robot_start.h"

#include <cstdlib>

#include "app/shell/development_menus.h"
#include "app/shell/trace_format.h"

// The pick buffer comes with the robot talk; there is nothing to empty yet.
void reset_picb() { trace_not_available("reset_picb"); }

