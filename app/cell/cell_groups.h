// The cell's store groups: robots, conveyors, frames, work areas and the
// small groups of the cell get their field definitions, buttons and event
// callbacks here, at start-up, before the store loads them.
#pragma once

#include "app/store/field_definitions.h"
#include "app/store/store_groups.h"
#include "shared/store_item.h"

// Gives every cell group its definitions and callback. Runs before the store
// loads the groups, so that the items keep the values of these fields.
void register_cell_groups();

// One field definition or table column of the cell's groups.
constexpr sTitles cell_field(const char* key, int type = 0, void* options = nullptr,
                             int count = 0, const char* caption = nullptr,
                             const char* hint = nullptr) {
  return field_definitions::field(key, caption, hint, type, options, count);
}
constexpr sTitles cell_link(const char* key, int group, const char* caption = nullptr,
                            const char* hint = nullptr) {
  return field_definitions::link(key, group, caption, hint);
}

// Puts the definitions, callback and buttons into the group's record.
void set_cell_group(int number, sTitles* fields, int field_count, Group_Gui_FN callback,
                    sLangText* buttons = nullptr, int button_count = 0);
