/*
 * Makes a copy of a pattern item that has its own table rows, and counts the layouts a pattern
 * asks for.
 */
#include "app/pallet_design/pattern_copy.h"

#include <cstring>

#include "app/pallet_design/layer_places.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/shell/basics.h"
#include "app/store/store_groups.h"

void copy_pattern_item(sUser* to, bool* owns, sUser* from) {
  if (to == nullptr || from == nullptr || to == from) return;
  // Must come before the memcpy, which overwrites what to knows of its old rows.
  if (owns && *owns) keep_rows_for_reuse(to, 0);
  std::memcpy(static_cast<void*>(to), from, sizeof(sUser));
  repoint_item(to);
  copy_blines(store_group(GRP_PALLETTE), to, from);
  if (owns) *owns = true;
}

int pattern_layout_count(sUser* pattern) {
  int n = 0, m = 0;
  pall_layers_counts(item_field_value(pattern, PAT_FIELD_PALL_LAYERS), &n, &m);
  return n + m;
}
