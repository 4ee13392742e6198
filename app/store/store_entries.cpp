#include "app/store/store_entries.h"

#include <cstring>

#include "shared/item_file.h"

Store_Entry store_entry_of(const char* name) {
  if (name == nullptr || name[0] == 0 || !std::strcmp(name, ".") || !std::strcmp(name, ".."))
    return Store_Entry::none;
  if (is_item_temporary_name(name)) return Store_Entry::temporary;
  return Store_Entry::store;
}

bool belongs_to_store(const char* name) { return store_entry_of(name) == Store_Entry::store; }
