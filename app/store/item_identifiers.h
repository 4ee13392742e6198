// The repair of a loaded group's item identifiers.
#pragma once

#include "shared/store_item.h"
#include "shared/variables.h"

namespace group_loading {

// An item whose identifier is 0 or shared gets the highest identifier + 1;
// of items sharing one, the later keeps it.
void repair_identifiers(sAny_Group* group);

}  // namespace group_loading
