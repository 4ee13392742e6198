// The History tab: the statistics window's text, the bar graph and the
// table on two pages, and the buttons that choose, move, cut and save the
// window.
#pragma once

#include "platform/vcl/screen_controls.h"
#include "shared/store_item.h"

void build_history_tab();
// Forgets the tab and the controls the screen engine made for it: they
// belong to the main window that built them, and a new main window builds
// its own (the text refresh touches none of the old ones).
void forget_history_tab();
// Also known as `trace_panel_press`.
long history_tab_event(const char* text, long code, sUser* item);
long history_chart_event(const char* text, long code, sUser* item);
// The tab's controls; null until the tab is built.
TLabel* history_window_label();
TRChart* history_chart();
TcxTreeList* history_tree();
TTabSheet* history_tab_page();
