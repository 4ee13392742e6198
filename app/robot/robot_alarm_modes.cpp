/*
 * Keeps the latest alarm values for robots of another make than the one it excludes, overwriting a
 * mode's earlier value.
 */
#include "app/robot/robot_alarm_modes.h"

#include "app/robot/robot_cell_items.h"
#include "app/store/object_paths.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

int robot_alarm_modes[ROBOT_ALARM_MODES] = {};

int send_alarm_modes(const int* pairs, int count) {
  const char* type = get_item_field_value(&robot_items[0], "rob_Type:", 0);
  if (type != nullptr && strings_compare(type, "Motoman")) return 0;
  // A value without a partner is ignored: count 3 handles one pair.
  for (int i = 0; pairs != nullptr && i + 1 < count; i += 2) {
    const int mode = pairs[i];
    if (mode < 0 || mode >= ROBOT_ALARM_MODES) continue;
    robot_alarm_modes[mode] = pairs[i + 1];
    dll_trace_int("AL_MODE", mode);
  }
  return 0;
}
