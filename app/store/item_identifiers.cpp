// The identifiers of a loaded group's items made unique: each item keeps
// the identifier its file gave unless it is 0 or another later item has it.
#include "app/store/item_identifiers.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "shared/lazy_pages.h"
#include "shared/store_item.h"

namespace group_loading {

// Counting every identifier once keeps this linear in the number of items
// (a group may hold thousands).
void repair_identifiers(sAny_Group* group) {
  const int n = num_in_buffer(&group->items);
  std::unordered_map<int, int> uses;
  uses.reserve(static_cast<size_t>(n));
  int highest = 0;
  // The identifiers are read and written through the ring's compact forms
  // where its pages are filled on first touch: the repair fills no page.
  auto id_of = [&](int i) {
    int id = 0;
    lazy_read(&static_cast<const sUser*>(position_in_buffer(&group->items, i))->Obj_ID, &id, sizeof id);
    return id;
  };
  std::vector<int> ids(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    const int id = ids[static_cast<size_t>(i)] = id_of(i);
    if (i == 0 || id > highest) highest = id;
    uses[id]++;
  }
  for (int i = 0; i < n; i++) {
    const int id = ids[static_cast<size_t>(i)];
    int& count = uses[id];
    if (id != 0 && count == 1) continue;
    count--;
    const int made = ++highest;
    lazy_write(&static_cast<sUser*>(position_in_buffer(&group->items, i))->Obj_ID, &made, sizeof made);
    uses[highest] = 1;
  }
}

}  // namespace group_loading
