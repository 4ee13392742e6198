// Measurement programs of set-up versions up to 2.106 may keep their finds
// as a count "Finds:" and one old definition text per find, "Find[1]:",
// "Find[2]:" ... When such an item has been loaded, each text becomes a find
// row of "Mez_Table:" behind the rows the item holds. The conversion works on
// the loaded item only: the item file keeps its old lines until the item is
// saved again, and each load converts the file afresh.
#pragma once

#include "shared/store_item.h"

// The last set-up version whose programs may hold old find lists, and the
// last whose old heads lack three of their fields (",0,0,0" is inserted).
constexpr double LAST_OLD_FIND_LIST_VERSION = 2.106;
constexpr double LAST_SHORT_HEAD_VERSION = 2.0241;

// Converts the old find list of the item whose file the section reader has
// just read (its header lines are read with getshoot). No result.
void convert_old_find_lists(sUser* item);
