// The palletising front page: one page of the main window per area (row of
// the application's "Areas:"; one page for the whole cell without rows).
// Classic layout: a line panel per line of the area, stacked, beside the
// "General Butttons" and "Speed" panels. Graphical layout (the graphics
// item's "Front_Graphical_Layout:" on): two page controls side by side, the
// first with the cell map and the debug page, the second with a tab per line
// panel, the "External_Selection" panel, a "Robot" panel per robot of the
// area, a "Durovazod Camera" panel per camera and a "Conveyor" panel per
// conveyor. The pages are built once, filled, and entered in the front
// registry, where the runtime finds their controls.
#pragma once

#include "shared/store_item.h"

// The event callback of every palletising front page: it does nothing.
long pall_screen_event(const char* text, long code, sUser* item);
// Builds, opens and fills the pages and fills the registry; the number of
// pages opened.
int build_pall_front_page();
