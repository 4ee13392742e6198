// The layer sections of a line's INFORM job: per layer its label, the box
// sides of a layer on its side, the paper flag, the layer's level as local
// variables or heights, and either a jump to the places of an identical
// earlier layer or the layer's own places section: the step count, a jump
// table over the steps and each step behind its label.
#pragma once

#include "app/palletising/step_geometry.h"

// The layer section of layer b, with its places unless it reuses an
// earlier layer: the places section's problem count (0 on reuse).
int write_job_layer(const sJob_Inputs& in, int b);
// The places section in plan order: the sum of its steps' results. level
// is the layer's level (job_layer_level), which the steps take.
int write_job_places(const sJob_Inputs& in, int b, const sMatrix& level);
// The places section in move order: the sum of its steps' results, or 1
// when a move number is missing.
int write_job_places_ordered(const sJob_Inputs& in, int b, const sMatrix& level);

// The level of layer b in robot terms, the one computation of it that the
// layer's lines and its steps share: the layers below (each the product's
// height, or its own boxes' height when they lie on their side), the paper
// under it and its extras, expressed in the pallet base's zero location.
sMatrix job_layer_level(const sJob_Inputs& in, int b);

// The plan's inputs that no job may be written from, told in the info
// window: a box larger than its pallet base either way round, a place whose
// cycle type is none of the four, tool masks beyond bit 31. 0, or -1.
int check_job_plan(const sPall_Plan* plan);
