// What the ring library knows of a heap ring's storage beside its header:
// the header has no field for the size its storage was obtained for, and
// keeps the layout stored records and copied headers rely on.
#pragma once

#include "shared/ring_buffer.h"

// The bytes a buffer's storage was obtained for (blocks that allocate_buffer
// or a growing add made), or -1 when it has no storage or storage of
// unknown size (given by its owner). quick_allocate_buffer makes storage
// anew when it was obtained for fewer records than the capacity now asks.
ONDARA_API long buffer_storage_size(const S0buffer* buf);
