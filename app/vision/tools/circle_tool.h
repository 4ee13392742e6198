// The measurement tool Circle: the radius of curvature of a curved edge in
// a find's window (properties 0..6 the window, 7 the polarity text). The
// edge points of the window are fitted with the parabola
// y = k0 + k1 x + k2 x^2 (results 8..11: k0, k1, k2, fit quality); the
// normals of the parabola at two of the points cross at the centre, and
// the mean distance of the two points from it, in world units, is
// ci_cradius (12).
#pragma once

#include "app/vision/measurement_records.h"

// Writes nothing with three edge points or fewer; the parabola but no
// radius, line or label when the normals do not cross.
mez_find* circle_tool(const sPicture* picture, mez_find* find, int index, mez_program* program);
