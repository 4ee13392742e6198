// The Logs tab: the event log's lines in a grid, with the buttons that
// choose the categories shown.
#pragma once

#include "platform/vcl/vcl.h"
#include "shared/store_item.h"

void open_logs_tab();
long log_grid_event(const char* text, long code, sUser* item);
// The grid of the Logs tab, null until the tab is built.
TStringGrid* logs_tab_grid();
// Forgets the tab: it belongs to the main window that built it, and a new
// main window builds its own.
void forget_logs_tab();
