// Robot locations, frames and tools as the value texts of items' location
// fields: writing a transform into a field, reading a named item's field
// back, making a location item current for teaching and moving, handing a
// location to the object-details page, and the steps of an I/O sequence
// field. They live with the robots because the current location names its
// robot and feeds the teach window.
#pragma once

#include "shared/matrix.h"
#include "shared/store_item.h"

constexpr int SEQUENCE_PATH_SIZE = 164;
constexpr int SEQUENCE_STEPS = 15;

struct sIO_Step {
  char letter;
  int32_t number;
};

// The caller's record of get_sequence_steps; count and steps form the steps
// block a sequence start takes.
struct sIO_Sequence {
  int kind;
  char path[SEQUENCE_PATH_SIZE];
  int count;
  sIO_Step steps[SEQUENCE_STEPS];
  int found;
};

// The location made current last, its robot, and the frame and tool it
// points to (the item pointers are null unless the matrix is valid).
extern sUser* current_location_item;
extern int current_location_robot;
extern sMatrix current_location_frame;
extern sUser* current_location_frame_item;
extern sMatrix current_location_tool;
extern sUser* current_location_tool_item;

void set_vision_location(sAny_Group* group, sUser* item);
// Whether the frame and the tool that the current location names resolved.
// False for a named one that did not (its item is gone, or holds no
// transform), with the message "<caption><location>: its Frame: <name>
// does not resolve - <outcome>" (or "Tool:") on the message line.
bool current_location_links_resolve(const char* caption, const char* outcome);
// Makes the item current and takes its field's location as the location
// being taught. 0; -1, with a message and the location being taught left
// as it was, when the location names a frame or tool that does not resolve,
// or in "Robot:" a robot the application does not have.
int teach_item_location(sAny_Group* group, sUser* item, s1P* slot);
// The location text of a valid matrix to the editor's hook. 0.
int send_loc_to_editor(sMatrix* location);
// The field of that key of the group's first item of that name, as a
// matrix; not valid when there is none.
sMatrix get_item_robot_pos(int group, const char* name, const char* key);
// The position of the item's first field of that key, from 0; -1 when none.
int find_item_field(sUser* item, const char* key);
// The location text of a valid matrix to the details page's hook for field n. 0.
int notify_teach_hook(sMatrix location, int field);
// Writes the location text of a valid matrix into field n. 0.
int set_item_loc_value(sUser* item, sMatrix location, int field);
// Writes the field, and shows it on the details page unless the caller was
// asked to recompute (GUI_RECALC_REQUEST). 0.
int store_item_location(int event, sUser* item, sMatrix location, int field);
// Splits the sequence field the record's path leads to into at most 15
// steps; the record's count, or null when the path does not resolve.
int* get_sequence_steps(sUser* item, sIO_Sequence* sequence);
