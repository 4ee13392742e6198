// The box cycle of a palletising line and what it puts into the line's
// robot: in the default frame mode one user frame for the source and one
// for the destination conveyor with the pick, put and zero locations in
// them; in the programmed frame mode one frame and location pair per row of
// the application's "Frames:" table; and after the job, the line's box
// variables. With writing off every path is still resolved and validated
// and the zero location recorded; only the robot writes are left out.
#pragma once

#include "app/palletising/line_variables.h"
#include "shared/matrix.h"
#include "shared/store_item.h"

// The zero location "ZAPPRO": all zero but the bottom row, so its position
// is the frame's origin.
sMatrix zero_location_zappro();

// The pallet zero of a box destination conveyor into the record: its
// "Zero_Location:" raised by its "Add_H:", shown in the info window. 0, also
// when the conveyor names none; -1 when it is no location.
int destination_zero_location(sUser* destination, sLine_Frames* record);

// The line's box cycle after its conditional rows, or null.
sUser* get_line_box_cycle(int line);

// 0; -1 on a failure (a missing pattern or pallet base, conveyor, path or
// location, or a failed robot write); -5 when the line has no box cycle.
int write_box_cycle_frames(sLine_Frames* record, int robot, int line, int write_to_robot,
                           sUser* line_item, sUser* pattern);
// 0; -1 without a pattern; -10 when the line has no "Product_Layers"; the
// robot's result code of a failed write.
int write_box_variables(int robot, int line, int write_to_robot, sUser* line_item, sUser* pattern);
// 0; -1 on the first failure, also for a row whose conveyor is missing and
// for a robot make whose locations cannot be written.
int setup_robot_programmed_frames(sLine_Frames* record, int robot, int line, int write_to_robot,
                                  sUser* line_item, sUser* pattern);

