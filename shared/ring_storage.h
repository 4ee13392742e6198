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

// Storage of count * size zero bytes in pages reserved for it: the address
// space is taken at once, memory only where it is written, so a large ring
// costs memory by what it holds, not by its capacity. Null when the address
// space cannot be had (nothing is reported: the caller tells what it could
// not do). The buffers' operations give it back as they give back any other
// storage (release_buffer, allocate_buffer, a growing add); a heap buffer
// that grows out of it grows into reserved pages again.
ONDARA_API void* reserve_zero_storage(long count, long size);
// Reserved zero storage whose pages are filled on first touch from the
// compact forms of the records put into it (lazy_put, shared/lazy_pages.h);
// where the system has no fault handler to give, plain reserved storage.
ONDARA_API void* reserve_lazy_storage(long count, long size);
// Storage of count * size zero bytes carved, with other blocks of its size,
// from reserved pages filled on first touch as reserve_lazy_storage's are
// (one block of its own would cost a page and a mapping where a few records
// are written); the block's record is the whole block (lazy_put at its
// beginning). Given back (release_buffer, allocate_buffer, a growing add),
// its pages are given back and it is carved again reading as zero. Null when
// the address space cannot be had.
ONDARA_API void* carve_lazy_storage(long count, long size);
// The same, from arenas of plain zero pages (no fault handler): a block
// costs memory only in the pages written, and no mapping of its own.
ONDARA_API void* carve_zero_storage(long count, long size);
// 1 when the block came from reserve_zero_storage and is still held.
ONDARA_API int is_reserved_storage(const void* storage);
