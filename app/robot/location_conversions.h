// A taught location is stored relative to a frame and at the tip of a tool;
// the robot reports and takes the pose of its flange in its own base. The
// two conversions between them (a frame or tool that is not valid counts as
// the identity), the move target of the location being taught, and going
// to the taught home location.
#pragma once

#include "shared/matrix.h"

// The flange pose to a location: inverse(frame) x position x tool. Nothing
// is written when the position is not valid.
void check_frame_and_tool(sMatrix frame, sMatrix tool, sMatrix position, sMatrix* location);
// The location to the flange target with the frame and tool of teach_data:
// frame x location x inverse(tool), in place.
void make_robot_target(sMatrix* location);
// The current location of teach_data with both angle sets recomputed.
sMatrix get_current_location();
// The flange target of the current location.
sMatrix make_move_target();
int fill_rotations(sMatrix* m);
// Moves to the "Location:" of the item "Home" of the Locations group: 0 when
// the move was started, -1 when there is no taught home (or the move could
// not be started).
int go_home();
