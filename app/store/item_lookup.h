// Finding the items of a store group: by name, by the value of their first
// field, by position. The results point into the group's item ring and stay
// valid until the group is loaded again. A group number outside 0..57 finds
// nothing.
#pragma once

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "shared/store_item.h"

sUser* get_item_by_name(int group, const char* name);
sUser* get_item_by_first_value(int group, const char* text);
// Not re-pointed: whoever reads the item's fields re-points it first.
sUser* get_item_by_index(int group, int position);
sUser* get_first_item(int group);
sUser* get_single_or_named_item(int group, const char* name);
int num_items_in_group(int group);

// "<group folder>/<name>.<extension>" into output (ITEM_TEXT_SIZE characters);
// 0, or -1 with an empty output when the group does not exist or the name
// would lead out of the group's folder.
int make_group_file_name(char* output, int group, const char* name, const char* extension);

// A name under which an item may be stored as a file in its group's folder:
// not empty, not "." or "..", not beginning with a drive (a letter and
// ':'), without a folder separator or a control character.
bool is_safe_item_name(const char* name);

