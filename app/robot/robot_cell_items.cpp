#include "app/robot/robot_cell_items.h"

#include "shared/text_utils.h"

sUser robot_items[MAX_ROBOTS];
sUser robot_serial_items[MAX_ROBOTS];
int num_robot_items = 0;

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
