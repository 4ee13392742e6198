// What a group's load tells the person: broken, unreadable or doubled item
// files, and a group that could not be loaded.
#pragma once

#include <string>

#include "shared/store_item.h"
#include "shared/variables.h"

namespace group_loading {

// The question asked before an item loaded from a broken file is saved over
// it; 1 to save.
int ask_to_save_over_broken_file(const char* path);

// A group whose ring cannot be given storage is not loaded at all (a part
// of it would lose the rest at the next save); the person is told which.
void report_group_not_loaded(const sAny_Group* group, int entries);

// Two files of the listing's first entries whose names differ only in
// letter case: lookups find the first; both are loaded, and the second is
// named. folder: the group's folder as found.
void report_names_differing_in_case(const std::string& folder, int entries);

// After the item file at path was read (has_nul: the file holds a NUL
// byte): a broken file is reported, and the item file's record notes it.
void report_item_file_read(const char* path, bool has_nul);

}  // namespace group_loading
