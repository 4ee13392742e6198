// The fixed-cell event of the advanced string grid: asked before a cell
// opens its editor, it may declare the cell fixed (a label cell), which then
// opens none. Kept beside the grid, one event a grid.
#pragma once

#include <functional>

#include "platform/vcl/vcl.h"

using fixed_cell_event = std::function<void(TObject* Sender, int ARow, int ACol, bool& IsFixed)>;

// Sets (or, with an empty event, clears) the grid's event.
void set_fixed_cell_event(TAdvStringGrid* grid, fixed_cell_event event);
// Whether the grid's event declares the cell fixed; false without an event.
bool is_fixed_cell(TAdvStringGrid* grid, int col, int row);
