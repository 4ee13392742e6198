#include "app/robot/robot_cell_items.h"

#include "app/robot/robot_sequences.h"
#include "app/shell/service_hooks.h"
#include "shared/text_utils.h"

namespace {

// The robots as the shell's services reach them: their count for the
// communication alarms and the horn on the first robot's I/O (alarm mode 2);
// the I/O links and item locations find robots by name among them.
const bool services_hooked = [] {
  set_application_robots(robot_items, &num_robot_items);
  service_hooks.robot_count = [] { return num_robot_items; };
  service_hooks.robot_horn = [](int on) {
    int pair[2] = {2, on};
    send_alarm_modes(pair, 2);
  };
  service_hooks.robot_horn_owed = robot_horn_owed;
  return true;
}();

}  // namespace

const char* robot_field(int r, int field) {
  if (r < 0 || r >= MAX_ROBOTS || field < 0 || field >= ITEM_MAX_SLOTS) return "";
  return robot_items[r].param_slots[field].value;
}

