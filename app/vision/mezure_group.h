// The store group 'Mezure' (42): one measurement program per item, its find
// table, panes, things and reference colours, with the buttons Edit (the
// measurement editor on a copy of the item) and Snap (a camera snapshot as
// the item's picture).
#pragma once

#include "shared/store_item.h"

// Gives group 42 its fields, buttons and callback (before the groups load).
void register_mezure_group();
// The group's event callback; answers 0 to every event. An item just
// loaded has its old find list converted into find rows.
long Mezure_Gui_FN(const char* text, long code, sUser* item);
