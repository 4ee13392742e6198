// What the group loader shares with the reader of item files and the folder
// listing.
#pragma once

#include <cstddef>

#include "shared/ring_buffer.h"

// The next free record of a heap ring that has storage, counted in and not
// written (it keeps what it held); null when the ring is full.
void* claim_ring_record(S0buffer* ring);

// The text (length bytes: an item file read whole) whose lines
// read_item_line gives from now on, whole and without their line ends, in
// place of the file's; a null text ends it, and the lines come from the
// file again. The lines are ended where they stand: the text is changed.
// True when the text holds a 0 byte (it ends the line it stands in).
bool set_item_lines(char* text, size_t length);
