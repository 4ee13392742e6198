// Ellipse_Centre: the centre of an elliptical figure from a start point
// inside it. Probes step outward up and down from the start until their
// colour is the find's colour class, the middle of the two hits is taken,
// then the same left and right from that middle: for an ellipse whose axes
// run along the picture's rows and columns the second middle is its centre.
#pragma once

#include "app/vision/measurement_records.h"

// Properties: 0 ec_xx and 1 ec_yy the start point, 2 ec_Max_Offs the
// largest number of one-pixel steps in each direction (at most 1200).
// Results 3 ec_Mid_xx and 4 ec_Mid_yy the centre. When a direction finds
// no probe of the colour: both 0, "tl_errors" (result_extra) 1 and the
// error text "Not Found", so that finds referring to it fail. The find's
// result is not set.
mez_find* ellipse_centre_tool(const sPicture* picture, mez_find* find, int index,
                              mez_program* program);
