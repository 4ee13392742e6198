// User frames: the store group "frames" and its callback, which computes an
// item's "Frame:" from its taught points before the item is saved and when a
// location list asks for it.
#pragma once

#include "shared/store_item.h"

constexpr int FRAME_FIELD_TYPE_CALC = 0;
constexpr int FRAME_FIELD_FRAME = 4;

void register_frames_group();

// On load an item older than the kinds of frame gets the three-point kind.
// Before a save (GUI_CALC) and on a recalculation request the frame is
// computed by "Type_Calc:" and written into "Frame:". Points that are
// missing leave "Frame:" as it was; points that make no frame (coincident,
// on one line, or an upright tool axis) leave it as well and the engineer is
// told. Always 0.
long frames_Gui_FN(const char* text, long code, sUser* item);
