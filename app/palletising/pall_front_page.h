// The least palletising front page: one screen per area (row of the
// application's "Areas:"; one screen for the whole cell without areas),
// each with the general robot panel, a column per line of the area's
// robots and a column per robot, made by the screen engine and entered in
// the front registry. It holds only what the selection, the buttons and
// the monitor use; the full front page replaces it and fills the same
// registry.
#pragma once

#include "shared/store_item.h"

// The event callback of every palletising front page: it does nothing.
long pall_screen_event(const char* text, long code, sUser* item);
// Builds and opens the screens and fills the registry; the number of
// screens opened.
int build_pall_front_page();
