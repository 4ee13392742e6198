/*
 * Puts field definitions, buttons and event callbacks into store groups and runs the registration
 * of the cell's groups.
 */
#include "app/cell/cell_groups.h"

#include "app/cell/frames.h"
#include "app/cell/locations.h"
#include "app/cell/robot_groups.h"
#include "app/cell/tools.h"
#include "app/cell/work_area_groups.h"
#include "app/store/store_groups.h"

void set_cell_group(int number, sTitles* fields, int field_count, Group_Gui_FN callback,
                    sLangText* buttons, int button_count) {
  sAny_Group* group = store_group(number);
  if (!group) return;
  // The record keeps the pointers, not copies, so the arrays must outlive the group.
  group->fields = fields;
  group->field_count = field_count;
  group->callback = callback;
  group->buttons = buttons;
  group->button_count = button_count;
}

void register_cell_groups() {
  register_robot_groups();
  register_frames_group();
  register_tools_group();
  register_location_groups();
  register_work_area_groups();
}
