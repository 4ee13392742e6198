#include "app/store/group_callbacks.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/folders.h"
#include "shared/text_utils.h"

// Callbacks of groups whose behaviour comes with their own subsystem: until
// it is built each answers every event with 0 (the defaults) and traces once
// that it is not available.
#define NOT_BUILT_CALLBACK(name)                   \
  long name(const char*, long, sUser*) {           \
    trace_not_available(#name);                    \
    return 0;                                      \
  }

NOT_BUILT_CALLBACK(Status_Lists_Gui_FN)
