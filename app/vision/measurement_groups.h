// The small store groups of the measurement: 'Font' (44), 'Anchor' (45),
// 'List_of_Anchors' (46) and 'List_of_Mesurement_Faces' (47). Fonts and
// anchors are named text records (an anchor's name also names its raw record
// file, which the anchor tools write and read); an anchor list names the
// anchors a search chooses among; a face list names, per camera, the
// measurement program the exit measurement runs ("Default" is the one used).
#pragma once

#include "shared/store_item.h"

constexpr int GRP_FONTS = 44;
constexpr int GRP_ANCHORS = 45;
constexpr int GRP_ANCHOR_LISTS = 46;
constexpr int GRP_MESUREMENT_FACES = 47;

// The slots of an anchor list: "Camera:", "Variables:", "Num_Anchors:", then
// Anchor[1]: .. Anchor[n]: (n by "Num_Anchors:").
constexpr int ANCHOR_LIST_NUM_SLOT = 2;
constexpr int ANCHOR_LIST_FIRST_ANCHOR_SLOT = 3;
// The slots of a face list: "Calibration:", "Num_Faces:", then Face[1]: ..
// Face[n]:, Face[c + 1]: being the program of camera c.
constexpr int FACE_LIST_NUM_SLOT = 1;
constexpr int FACE_LIST_FIRST_FACE_SLOT = 2;

// Gives the four groups their fields (before the groups load).
void register_measurement_groups();

// The groups' callbacks. Each answers 0 and changes nothing, except that the
// anchor list's answers the entries of its "Variables:" list: the names of
// the variables that have an element 0, in the variable table's order.
long Font_Gui_FN(const char* text, long code, sUser* item);
long Anchor_Gui_FN(const char* text, long code, sUser* item);
long List_of_Anchors_Gui_FN(const char* text, long code, sUser* item);
long List_of_Mesurement_Faces_Gui_FN(const char* text, long code, sUser* item);
