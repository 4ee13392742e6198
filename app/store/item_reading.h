// Reading one item from its file's lines: the item built in a scratch
// record, its slots by the group's field definitions and repeat rules, and
// the sub-table sections behind it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

#include "app/store/folder_listing.h"
#include "shared/store_item.h"
#include "shared/variables.h"

namespace group_loading {

// Items are built here and then stored in the group's ring.
extern sUser scratch_item;
// Empties the scratch item: the parts of it noted as written.
void clear_scratch();
// Notes n bytes at `at` of the scratch item as written since its last
// clear: all it holds outside the parts noted reads as zero.
void note_scratch_written(const void* at, size_t n);
// Stores the scratch item, its first slots of them, in the group's ring
// (store_item with the parts noted as written); null when the ring is full.
sUser* store_scratch(sAny_Group* group, int slots);

// Whether the item file read last was broken: a section of it ended before
// its end mark (a truncated file) or lost texts.
extern bool item_file_broken;
// Whether its item was stored.
extern bool item_file_stored;
// Whether it held an item section (a line beginning with "-{").
extern bool item_section_found;

// The item of an opened item file (its lines from the file or from the text
// set_item_lines gave); file_status is the file's (null: taken from the
// stream).
void load_item(sAny_Group* group, int number, const sFolder_Entry* entry, FILE* file,
               const struct stat* file_status);

}  // namespace group_loading
