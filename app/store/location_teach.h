// The location being taught and the start of a location teach from the
// object editor. The teach window belongs to the robot layer, which sets
// teach_window_hook when it is linked; without it a teach only takes the
// field's location into the record.
#pragma once

#include "shared/matrix.h"
#include "shared/store_item.h"

// The one record of the location being taught: its name, the frame and the
// tool it is taught in (a valid mark of 0 counts as absent), the robot and
// the current location.
struct sTeach_Data {
  char location_name[ITEM_TEXT_SIZE];
  sMatrix frame;
  char frame_name[ITEM_TEXT_SIZE];
  sMatrix tool;
  char tool_name[ITEM_TEXT_SIZE];
  int robot;
  sMatrix current;
};
extern sTeach_Data teach_data;

// Shows the location of the item's slot in the teach window and opens it.
extern int (*teach_window_hook)(sAny_Group* group, sUser* item, s1P* slot);

// Starts teaching the location of the item's slot: the slot's location text
// becomes the current location of the record. 0.
int start_location_teach(sAny_Group* group, sUser* item, s1P* slot);
