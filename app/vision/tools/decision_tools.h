// The verdict tools: they look at no picture and turn the values of their
// properties (usually references to other finds' results) into the find's
// result, by which the exit measurement routes a lot (a result above 0
// names output line trunc(result - 1), -1 none).
//
// Decision: properties 0..8 are nine conditions; the result is the number
// (1..9) of the last one that is given and holds, -1 when none does.
// Result: property 0 is the number given when every check passes; then
// five checks A..E of four properties each (label, value, lower limit,
// upper limit). A check whose value is not given passes, a limit that is
// not given is not tested, a value on a limit passes. The result is the
// number or, at the first failing check, -1; result_score counts the
// checks passed before it.
#pragma once

#include "app/vision/measurement_records.h"

mez_find* decision_tool(const sPicture* picture, mez_find* find, int index,
                        mez_program* program);
mez_find* result_tool(const sPicture* picture, mez_find* find, int index, mez_program* program);
