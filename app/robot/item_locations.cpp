#include "app/robot/item_locations.h"

#include <cstdio>
#include <cstring>

#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_start.h"
#include "app/store/item_lookup.h"
#include "app/store/location_teach.h"
#include "app/store/object_details.h"
#include "app/store/object_paths.h"
#include "shared/text_utils.h"
#include "app/shell/basics.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"

sUser* current_location_item = nullptr;
int current_location_robot = 0;
sMatrix current_location_frame{};
sUser* current_location_frame_item = nullptr;
sMatrix current_location_tool{};
sUser* current_location_tool_item = nullptr;

namespace {

void trace_matrix(const char* label, const sMatrix& m) {
  char line[200];
  snprintf(line, sizeof line, "%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", label,
           m.elements[0][3], m.elements[1][3], m.elements[2][3],
           m.elements[0][MATRIX_WORLD_COLUMN], m.elements[1][MATRIX_WORLD_COLUMN],
           m.elements[2][MATRIX_WORLD_COLUMN]);
  robot_trace(line);
}

// The matrix the path leads to, with the item that holds it when it is valid.
sMatrix resolve(sUser* item, const char* path, const char* label, sUser** holder) {
  sMatrix m{};
  get_obj_matrix(&m, item, path, 0);
  trace_matrix(label, m);
  *holder = m.valid ? last_attribute_item : nullptr;
  return m;
}

}  // namespace

void set_vision_location(sAny_Group*, sUser* item) {
  current_location_item = item;
  current_location_tool_item = current_location_frame_item = nullptr;
  current_location_frame = sMatrix{};
  current_location_tool = sMatrix{};
  robot_trace("LOC***");
  current_location_robot = 0;
  if (!item) return;
  // A location whose robot the application does not have is taught on
  // the first robot, as before.
  int robot = find_item_by_name(item_field_value(item, 0));
  current_location_robot = robot < 0 ? 0 : robot;
  if (find_item_field(item, "Frame:") >= 0)
    current_location_frame =
        resolve(item, "Frame:,Frame:", "Frame For Vision", &current_location_frame_item);
  if (find_item_field(item, "Tool:") < 0) return;
  current_location_tool =
      resolve(item, "Tool:,ORobot:", "tOOL  For Vision", &current_location_tool_item);
}

bool current_location_links_resolve(const char* caption, const char* outcome) {
  sUser* location = current_location_item;
  if (!location) return true;
  const struct {
    const char* key;
    const sMatrix& transform;
  } named[] = {{"Frame:", current_location_frame}, {"Tool:", current_location_tool}};
  for (const auto& n : named) {
    const char* name = get_item_field_value(location, n.key, 0);
    if (!name || name[0] == 0 || n.transform.valid) continue;
    char message[2 * ITEM_TEXT_SIZE + 100];
    format_text(message, sizeof message, "%s%s: its %s %s does not resolve - %s", caption, location->Name, n.key,
                name, outcome);
    flash_message(message);
    return false;
  }
  return true;
}

int teach_item_location(sAny_Group* group, sUser* item, s1P* slot) {
  set_vision_location(group, item);
  // Taught or moved to without the frame or tool it names, the location
  // would be the robot's pose in base coordinates (or at the flange) stored
  // as if in that frame and tool: the teach is refused, the field and the
  // location being taught stay as they were.
  if (!current_location_links_resolve("Teach Location ", "not taught")) return -1;
  // A location of a robot the application does not have would be read from
  // and moved to on the first robot: refused too. An empty "Robot:" is the
  // first robot's, as in the location lists.
  const char* robot = item ? get_item_field_value(item, "Robot:", 0) : nullptr;
  if (robot && robot[0] && find_item_by_name(robot) < 0) {
    char message[2 * ITEM_TEXT_SIZE + 100];
    format_text(message, sizeof message, "Teach Location %s: its Robot: %s is not a robot of this application - not taught",
                item->Name, robot);
    flash_message(message);
    return -1;
  }
  if (!slot) return 0;
  robot_trace("OLD LOC", slot->value);
  sMatrix m{};
  make_robot_pos_matrix(&m, slot->value);
  matrix_calculate_and_fill_Rotations(&m);
  // The teach window takes it as its taught location.
  if (item) str_set(teach_data.location_name, item->Name, ITEM_TEXT_SIZE);
  teach_data.current = m;
  teach_data.robot = current_location_robot;
  teach_data.frame = current_location_frame;
  teach_data.tool = current_location_tool;
  return 0;
}

int send_loc_to_editor(sMatrix* location) {
  if (!location || !location->valid) return 0;
  char text[TEXT_SIZE] = {};
  make_loc_string(text, *location, sizeof text);
  if (teach_location_hook) teach_location_hook(text);
  return 0;
}

sMatrix get_item_robot_pos(int group, const char* name, const char* key) {
  sMatrix m{};
  const int n = num_items_in_group(group);
  for (int i = 0; i < n; i++) {
    sUser* item = get_item_by_index(group, i);
    if (!item || !strings_compare(item->Name, name)) continue;
    const int field = find_item_field(item, key);
    if (field >= 0) make_robot_pos_matrix(&m, item_field_value(item, field));
    break;
  }
  return m;
}

int find_item_field(sUser* item, const char* key) {
  if (!item || !key) return -1;
  repoint_item(item);
  const int n = num_in_buffer(&item->params);
  for (int i = 0; i < n; i++) {
    const s1P* slot = item_slot(item, i);
    if (slot && strings_compare(slot->key, key)) {
      robot_trace("Found Par", slot->key);
      return i;
    }
  }
  return -1;
}

int notify_teach_hook(sMatrix location, int field) {
  if (!location.valid) return 0;
  char text[TEXT_SIZE] = {};
  make_loc_string(text, location, sizeof text);
  if (teach_text_hook) teach_text_hook(text, field);
  return 0;
}

int set_item_loc_value(sUser* item, sMatrix location, int field) {
  if (!location.valid) return 0;
  s1P* slot = item_slot(item, field);
  if (!slot) return 0;
  char text[TEXT_SIZE] = {};
  make_loc_string(text, location, sizeof text);
  str_set(slot->value, text, SLOT_VALUE_SIZE);
  return 0;
}

int store_item_location(int event, sUser* item, sMatrix location, int field) {
  set_item_loc_value(item, location, field);
  if (event == GUI_RECALC_REQUEST) return 0;
  return notify_teach_hook(location, field);
}

int* get_sequence_steps(sUser* item, sIO_Sequence* s) {
  if (!s) return nullptr;
  const char* value = get_obj_attribute(item, s->path, 1);
  s->count = 0;
  s->found = 0;
  if (!value) return nullptr;
  robot_trace("Val", value);
  char text[TEXT_SIZE];
  str_set(text, value, sizeof text);
  get_broke(text);
  for (int i = 0; i < SEQUENCE_STEPS && i < BROKE_GROUPS && broke[i][0][0]; i++) {
    robot_trace(broke[i][0], broke[i][1]);
    s->steps[i].letter = broke[i][0][0];
    s->steps[i].number = atol_text(broke[i][1]);
    robot_trace(broke[i][0], s->steps[i].number);
    s->count++;
  }
  s->found = 1;
  return &s->count;
}
