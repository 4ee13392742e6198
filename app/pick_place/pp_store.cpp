/*
 * Writes an item back to its group's store, and answers -1 without saving when the group or item
 * is missing or the name is no plain file name.
 */
#include "app/pick_place/pp_store.h"

#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"

int save_migrated_item(int group, sUser* item) {
  sAny_Group* definition = store_group(group);
  if (definition == nullptr || item == nullptr) return -1;
  if (!is_safe_item_name(item->Name)) {
    trace_pair("Not rewritten, no plain file name:", item->Name);
    return -1;
  }
  return Save_Any_Item(definition, item);
}
