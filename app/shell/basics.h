// Basic helpers of the program that every layer of it uses: the slots and
// field values of an item, the number at the start of a text, the current
// folder.
#pragma once

#include <cstdint>

#include "shared/store_item.h"

// Points the item's parameter buffer at its own slots (needed after the item
// was copied whole); returns the item.
sUser* repoint_item(sUser* item);
// Slot k of the item in storage order, or null.
s1P* item_slot(sUser* item, int k);
// The value text of slot k, "" when there is no such slot.
const char* item_field_value(sUser* item, int k);

// The value of the field of that key ("rob_Type:"; a "!" in the key stands
// for n + 1), or null when the item has no such field.
char* get_item_field_value(sUser* item, const char* key, int n);

// The decimal number at the start of a text as atol reads it; 0 without one.
int32_t atol_text(const char* text);

// The current folder into out (TEXT_SIZE characters, a POSIX path); returns out.
char* current_dir(char* out);
