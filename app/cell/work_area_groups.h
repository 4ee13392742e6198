// Work areas and the small groups of the cell: batches of the tray
// application, window layouts, assorted I/O numbers, assorted locations and
// lighting sequences.
#pragma once

#include "shared/store_item.h"

constexpr int WORK_AREA_FIELD_ITEMS = 7;
constexpr int WORK_AREA_KINDS = 10;
constexpr int BATCH_FIELD_NUM_TRAYS = 3;
constexpr int BATCH_FIELD_NUM_PARTS = 4;

void register_work_area_groups();

// The lists of a work area's display items: the variable names for
// "Variable." and "Value.", the ten item kinds "(%x) <kind>" for "ID.". On
// load an item of the version that still kept its display items one per
// line ("Num_Items:", "Item[n]:") gets them as rows of "Items:" and is saved
// again.
long Work_Areas_Gui_FN(const char* text, long code, sUser* item);
// Deleting a batch tells the first open screen; opening its teach page
// takes the batch's counters from its last production event.
long Batch_Gui_FN(const char* text, long code, sUser* item);
long Layouts_Gui_FN(const char* text, long code, sUser* item);
long Assorted_ios_Gui_FN(const char* text, long code, sUser* item);
long Assorted_Locations_Gui_FN(const char* text, long code, sUser* item);
long lightings_Gui_FN(const char* text, long code, sUser* item);
