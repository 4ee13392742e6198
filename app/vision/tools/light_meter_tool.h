// Light_Meter: the light level of a rectangle of the picture, the median
// colour of a sparse grid of its pixels, whose value (its largest part,
// 0..1) is the level. The tool publishes its measurement to the whole
// process: the light sample (whose level the Ring tool scales) and the
// run's light_level_factor (by which the colour classes scale the value of
// every colour they match).
#pragma once

#include "app/vision/colour_classes.h"
#include "app/vision/measurement_records.h"

// The colour the last Light_Meter run measured, all 0 before the first one;
// each run replaces it whole.
extern colour_sample light_sample;

// Properties: 0 lm_xx and 1 lm_yy the rectangle's left and top edge, 2
// lm_width and 3 lm_depth its extent along x and y, 4 lm_min_ok and 5
// lm_max_ok the limits of the level for the chart colour; result 6 Run_V,
// the level, also the find's result. On the chart of a program that has
// one: the rectangle and "<title> X=<level>" in blue below the lower
// limit, in red above the upper one, "<title> =<level>" in green within.
mez_find* light_meter_tool(const sPicture* picture, mez_find* find, int index,
                           mez_program* program);
