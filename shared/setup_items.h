// The current set-up items that every subsystem reads: the set-up item
// (store group 5) and the application item (store group 4), whole copies the
// store makes when their groups load. The language item, Plint_Lang, lives
// with the language table.
#pragma once

#include "shared/ondara_api.h"
#include "shared/store_item.h"

extern ONDARA_API sUser Plint_Setup;
extern ONDARA_API sUser Plint_Setup_Application;
