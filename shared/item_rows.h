// The storage of an item's table rows held apart from its record, for an
// item whose record is written over before its rows are given up for reuse
// (a reload writes its items into the ring of the items it replaces).
#pragma once

#include <vector>

#include "shared/ondara_api.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

struct sItem_Rows {
  std::vector<S0buffer> buffers;  // rows, then sub-tables, of each table slot in order
};

// Copies of the item's table slots' buffer headers (a few bytes per table
// slot; the rows stay where they are).
ONDARA_API void item_rows(const sUser* item, sItem_Rows* rows);
// Gives them up as keep_rows_for_reuse gives up the item's own, and empties rows.
ONDARA_API void keep_item_rows_for_reuse(sItem_Rows* rows, int for_next);
