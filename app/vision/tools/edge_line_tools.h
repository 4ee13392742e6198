// The edge line tools Find and Find_3rds: a straight edge in a rotated
// window of the picture, fitted through the collected edge points as
// y = k x + d, with its middle point and the points beyond both ends of
// the window where the edge ends.
#pragma once

#include "app/vision/measurement_records.h"

class TCurveFit;

// Fit options of property 10.
constexpr int FIND_STANDARD = 0;
constexpr int FIND_VIA_ENDS = 1;
constexpr int FIND_SIMPLE = 2;

// The option of property 10 (outside 0..2: Standard), then the line.
mez_find* tool_find(const sPicture* picture, mez_find* find, int index, mez_program* program);
// The line through the means of both halves of the edge points.
mez_find* tool_find_3rds(const sPicture* picture, mez_find* find, int index,
                         mez_program* program);
void find_edge_line(const sPicture* picture, mez_find* find, int index, int option,
                    mez_program* program);

// The curve fit the tools use for their least-squares lines.
TCurveFit* find_curve_fit();
