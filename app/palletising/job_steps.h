// The lines of one step of a line's INFORM job, behind its label
// "*L<layer>P<place>": the incoming sub line and its reference position, a
// special pick path, the cycle types of this step and the next, the boxes
// taken, the tool masks, the pick position P025, the place position P035 on
// top of the layer's level, and the put-path selection or the jump to the
// lift paths. One note per step goes into the side file.
#pragma once

#include "app/palletising/step_geometry.h"

// 0 or, for a step that places, the put-path selection's result (1 when the
// put path cannot be listed); -5 or -1 when the step fails. level is the
// level of the layer whose places section is written (job_layer_level).
int write_job_step(const sJob_Inputs& in, int layer, int place, const sMatrix& level);

// The cycle type of the step after place of layer: the layer's next place,
// else the first place of the next layer, else 0 (the pallet's last step).
int job_next_cycle_type(const sPall_Plan* plan, int layer, int place);
