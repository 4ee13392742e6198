// The identifiers of a loaded group's items made unique: each item keeps
// the identifier its file gave unless it is 0 or another later item has it.
#include "app/store/item_identifiers.h"

#include <cstddef>
#include <unordered_map>

#include "shared/store_item.h"

namespace group_loading {

// Counting every identifier once keeps this linear in the number of items
// (a group may hold thousands).
void repair_identifiers(sAny_Group* group) {
  const int n = num_in_buffer(&group->items);
  std::unordered_map<int, int> uses;
  uses.reserve(static_cast<size_t>(n));
  int highest = 0;
  for (int i = 0; i < n; i++) {
    const int id = static_cast<const sUser*>(position_in_buffer(&group->items, i))->Obj_ID;
    if (i == 0 || id > highest) highest = id;
    uses[id]++;
  }
  for (int i = 0; i < n; i++) {
    sUser* item = static_cast<sUser*>(position_in_buffer(&group->items, i));
    int& count = uses[item->Obj_ID];
    if (item->Obj_ID != 0 && count == 1) continue;
    count--;
    item->Obj_ID = ++highest;
    uses[highest] = 1;
  }
}

}  // namespace group_loading
