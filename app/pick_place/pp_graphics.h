// The generic application's view of the front-panel layout items (store
// group 57, "One_Pall_Graphics", the folder of the palletising graphics):
// its fifteen fields and the conversion of old numbered button, meter and
// counter lines into table rows.
#pragma once

#include "app/store/store_groups.h"
#include "shared/store_item.h"

// The group's fields; field 0 is "Front_Graphical_Layout:", whose two
// options the generic unit's start-up links in.
constexpr int GENERIC_GRAPHICS_FIELD_COUNT = 15;
extern sTitles generic_graphics_fields[GENERIC_GRAPHICS_FIELD_COUNT];

// The 22 button functions a row of "Function." offers.
constexpr int GENERIC_BUTTON_FUNCTION_COUNT = 22;
extern sLangText generic_button_functions[GENERIC_BUTTON_FUNCTION_COUNT];

// An old file's count above this is refused: only this many rows are made.
constexpr int GENERIC_GRAPHICS_MAX_OLD_ROWS = 1000;
// An old line's text longer than this is cut at a whole UTF-8 character, so
// that it fits twice (caption and function) into one row's text pool.
constexpr int GENERIC_GRAPHICS_MAX_OLD_TEXT = 498;

void register_generic_graphics_group();
