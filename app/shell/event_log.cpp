#include "app/shell/event_log.h"

// The task "Prune Log" comes with the event log files.
void wake_up_log() {}

// The event grid comes with the event log; it has no menu entries yet.
void register_event_grid_menu() {}
