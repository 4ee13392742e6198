// The part offsets of a container or tray: the places of item list 0 (the
// last arrangement), each carrying every place of a sub-container's own list
// when the item names one, as transforms in the container's frame.
#pragma once

#include "shared/matrix.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

// [0] container offsets, [1] sub offsets (both shared by the generic and the
// tray application), [2] the generic container's part offsets. Each is set
// up once from generic_offset_template with the Extras capacity of that
// moment, and emptied at every build.
// Also known as `place_frames` and `pp_offset_buffers`.
extern S0buffer generic_offsets[3];
extern S0buffer generic_offset_template;
// The tray's place positions, set up as the offsets are.
// Also known as `tray_place_frames`.
extern S0buffer tray_place_positions;

// Empties generic_offsets[n] and fills it with one "generic Offset" per
// record of item list n, oldest first: (X, Y, 0) turned RZ about z. Always 0.
// Also known as `make_offsets_from_list`.
int make_generic_offsets(int n);

// The part offsets of a generics item into generic_offsets[2]. Always 0.
// Also known as `build_part_places`.
int build_generic_offsets(sUser* item);

// The place positions of a trays item into tray_place_positions. Always 0.
// Also known as `build_tray_part_places`.
int make_tray_positions(sUser* tray);

// "<label> =X,Y,Z  x:y:z ROTS rx:ry:rz" of a copy with its angle sets
// computed, while the trace is on; the transform itself is not changed.
void trace_offset(const char* label, const sMatrix& offset);
