// The identifiers of a loaded group's items made unique: each item keeps
// the identifier its file gave unless it is 0 or another later item has it.
#include "app/store/item_identifiers.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "shared/lazy_pages.h"
#include "shared/store_item.h"

namespace group_loading {

// The identifiers are counted in one sorted copy, which keeps this at
// n log n in the number of items (a group may hold thousands) without a
// table entry made for each; a group whose identifiers are all set and
// unique is done once they are sorted.
void repair_identifiers(sAny_Group* group) {
  const int n = num_in_buffer(&group->items);
  if (n <= 0) return;
  // The identifiers are read and written through the ring's compact forms
  // where its pages are filled on first touch: the repair fills no page.
  auto id_of = [&](int i) {
    int id = 0;
    lazy_read(&static_cast<const sUser*>(position_in_buffer(&group->items, i))->Obj_ID, &id, sizeof id);
    return id;
  };
  std::vector<int> ids(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) ids[static_cast<size_t>(i)] = id_of(i);
  std::vector<int> known(ids);
  std::sort(known.begin(), known.end());
  if (known.front() != 0 && std::adjacent_find(known.begin(), known.end()) == known.end()) return;
  int highest = known.back();
  // Each identifier once, beside the items that still have it.
  std::vector<int> uses;
  uses.reserve(known.size());
  size_t distinct = 0;
  for (size_t k = 0; k < known.size(); k++) {
    if (k == 0 || known[k] != known[distinct - 1]) {
      known[distinct++] = known[k];
      uses.push_back(0);
    }
    uses.back()++;
  }
  known.resize(distinct);
  // An identifier made is above every one read, so no later item has it.
  for (int i = 0; i < n; i++) {
    const int id = ids[static_cast<size_t>(i)];
    int& count = uses[static_cast<size_t>(std::lower_bound(known.begin(), known.end(), id) - known.begin())];
    if (id != 0 && count == 1) continue;
    count--;
    const int made = ++highest;
    lazy_write(&static_cast<sUser*>(position_in_buffer(&group->items, i))->Obj_ID, &made, sizeof made);
  }
}

}  // namespace group_loading
