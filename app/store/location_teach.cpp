/*
 * Starts a teach by handing the item's slot to teach_window_hook when one is set; otherwise only
 * location_name and current change in teach_data, and its other fields keep what they held.
 */
#include "app/store/location_teach.h"

#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/object_paths.h"
#include "shared/text_utils.h"

sTeach_Data teach_data;
int (*teach_window_hook)(sAny_Group* group, sUser* item, s1P* slot) = nullptr;

int start_location_teach(sAny_Group* group, sUser* item, s1P* slot) {
  if (!item || !slot) return 0;
  if (teach_window_hook) {
    trace_label("OLD LOC");
    return teach_window_hook(group, item, slot);
  }
  str_set(teach_data.location_name, item->Name, ITEM_TEXT_SIZE);
  make_robot_pos_matrix(&teach_data.current, slot->value);
  trace_label("OLD LOC");
  return 0;
}
