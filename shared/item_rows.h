// The storage of an item's table rows held apart from its record, for an
// item whose record is written over before its rows are given up for reuse
// (a reload writes its items into the ring of the items it replaces).
#pragma once

#include <vector>

#include "shared/ondara_api.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

// Appends copies of the item's table slots' buffer headers (the rows, then
// the sub-tables, of each such slot in order; the rows stay where they are)
// and returns how many it appended.
ONDARA_API int add_item_rows(const sUser* item, std::vector<S0buffer>* buffers);
// Gives count of them up as keep_rows_for_reuse gives up the item's own.
ONDARA_API void keep_item_rows_for_reuse(S0buffer* buffers, int count, int for_next);
