// What a save keeps of the item's old file that the saving group does not
// write itself: the list sections ("-{L") of a group that has list fields,
// and the lines, table blocks and sub-table sections of keys that the host
// names. Two groups that read one folder each define only some of its
// fields; a save through one would otherwise drop what only the other
// defines.
#pragma once

#include "shared/ondara_api.h"
#include "shared/store_item.h"

// Non-zero when a save through the group keeps the old file's line with
// that key (a key of one of its own slots is never asked).
using Item_Kept_Key_FN = int (*)(const sAny_Group* group, const char* key);
ONDARA_API void set_item_kept_key_question(Item_Kept_Key_FN ask);
