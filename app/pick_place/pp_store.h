// Writing back an item of a pick-and-place group that its callback has
// brought up to date while it loaded.
#pragma once

#include "shared/store_item.h"

// Saves the item through the group's own definition, unless its name is no
// plain file name (a name with a folder separator or a control character
// would write outside the group's folder or under another file's name):
// that item is traced and not written. 0 when written.
int save_migrated_item(int group, sUser* item);
