// The event log's start-up step and its development menu.
#pragma once

void wake_up_log();
void register_event_grid_menu();
