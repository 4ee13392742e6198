#include "app/robot/robot_cell_items.h"

#include "app/robot/robot_alarm_modes.h"
#include "app/shell/service_hooks.h"
#include "shared/text_utils.h"

sUser robot_items[MAX_ROBOTS];
sUser robot_serial_items[MAX_ROBOTS];
int num_robot_items = 0;

namespace {

// The robots as the shell's services reach them: their count for the
// communication alarms and the horn on the first robot's I/O (alarm mode 2).
const bool services_hooked = [] {
  service_hooks.robot_count = [] { return num_robot_items; };
  service_hooks.robot_horn = [](int on) {
    int pair[2] = {2, on};
    send_alarm_modes(pair, 2);
  };
  return true;
}();

}  // namespace

const char* robot_field(int r, int field) {
  if (r < 0 || r >= MAX_ROBOTS || field < 0 || field >= ITEM_MAX_SLOTS) return "";
  return robot_items[r].param_slots[field].value;
}

int find_item_by_name(const char* name) {
  if (!name) return 0;
  for (int r = 0; r < num_robot_items && r < MAX_ROBOTS; r++)
    if (strings_compare(robot_items[r].Name, name)) return r;
  return 0;
}
