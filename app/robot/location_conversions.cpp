/*
 * Composes the transforms between flange poses and taught locations. One direction gets its frame
 * and tool as arguments, the other reads them from the shared teach_data, and both skip whichever
 * is not valid. The move target is built on a copy, so the location being taught stays as it was.
 * Going home uses no frame or tool here: the stored matrix goes to move_robot as it is.
 */
#include "app/robot/location_conversions.h"

#include "app/robot/item_locations.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_serial_commands.h"
#include "app/shell/message_line.h"
#include "app/store/location_teach.h"
#include "app/store/store_groups.h"

void check_frame_and_tool(sMatrix frame, sMatrix tool, sMatrix position, sMatrix* location) {
  if (!location || !position.valid) return;
  sMatrix result = position;
  if (frame.valid) {
    robot_trace("Valid Frame ");
    result = matrix_make_relative_transform("Relative", &frame, &result);
  }
  if (tool.valid) {
    robot_trace("Valid Tool ");
    result = matrix_add_tool("Relative", &result, &tool);
  }
  *location = result;
}

void make_robot_target(sMatrix* location) {
  if (!location) return;
  // The frame goes on the left and the inverse tool on the right; the products do not commute.
  // Unrotated example: frame x 100, location x 10 and tool z 50 give a target of x 110, z -50.
  if (teach_data.frame.valid) {
    *location = matrix_operate("LOC Y", &teach_data.frame, location);
    trace_robot_matrix("WITH FRAME", *location);
  }
  if (teach_data.tool.valid) {
    const sMatrix inverse = matrix_make_inverse_transform("Inverse Tool", &teach_data.tool);
    trace_robot_matrix("TOOL", teach_data.tool);
    trace_robot_matrix("I_TOOL", inverse);
    *location = matrix_operate("LOC Z ", location, &inverse);
    trace_robot_matrix("WITH TOOL", *location);
  }
}

int fill_rotations(sMatrix* m) {
  if (m) matrix_calculate_and_fill_Rotations(m);
  return 0;
}

sMatrix get_current_location() {
  sMatrix m = teach_data.current;
  fill_rotations(&m);
  return m;
}

sMatrix make_move_target() {
  sMatrix target = get_current_location();
  make_robot_target(&target);
  trace_robot_matrix("DPOS", target);
  return target;
}

int go_home() {
  robot_trace("GO HOME ");
  const sMatrix home = get_item_robot_pos(GRP_LOCATIONS, "Home", "Location:");
  // A missing item and a field that holds no transform both arrive here as an invalid matrix.
  if (!home.valid) {
    flash_message("You Must Teach Home Location First");
    return -1;
  }
  return move_robot(sMatrix{}, home, MOVE_TO_LOCATION) ? 0 : -1;
}
