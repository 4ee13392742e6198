#include "app/cell/cell_start.h"

#include "app/shell/trace_format.h"

// The text list "PATHS" comes with the paths of the cell set-up.
void wake_paths() { trace_not_available("wake_paths"); }
