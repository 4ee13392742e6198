// Split placement and the container range check of the part-arrangement
// calculator, one implementation over container and tray records: a split
// lays up to three blocks of parts as transforms in the container's frame
// and keeps those whose outline lies inside the rimmed container.
#pragma once

#include "app/pick_place/arrange_layout.h"
#include "shared/ring_buffer.h"

// The capacity of every list of the pick-and-place applications: the
// "Extras:" number of the application set-up, read as a decimal integer,
// or 300 when that is below 300.
int extras_capacity();

// Readies item list n (0 or 1) of the store for filling: set up as a heap
// ring of whole items named "Extras" when it never was, with the Extras
// capacity; its storage follows the capacity at its next emptying.
void ready_item_list(int n);

// Positions of the last split ("Extras", heap, one sMatrix per record),
// containers and trays apart. A placement empties its list first.
// Also known as `split_places`.
extern S0buffer arrange_positions;
extern S0buffer tray_split_places;
// How many candidates the last split accepted, also those the full list
// could not keep.
extern int arrange_positions_accepted;
extern int tray_arrange_positions_accepted;

// How far a part's outline may reach past the rim at a wall.
constexpr double ARRANGE_WALL_TOLERANCE = 0.2;

// 1 when the four corners of the part's outline, carried by the candidate,
// lie inside the container less its rim (0.2 of tolerance at each wall) and,
// when Avoid_Corners is not 0, no nearer than Avoid_Corners to a container
// corner; else 0. Reads only its arguments.
// Also known as `check_part_place`.
int check_part_in_container(const sArrange_Layout& layout, const sMatrix& candidate);
int check_part_in_container(const sTray_Layout& layout, const sMatrix& candidate);

// Lays block 0 (block_rows x block_columns parts in their own orientation),
// then, for block_count 2 and 3, the quarter-turned blocks beside it along x
// and above it along y; the accepted transforms go to the record's own list.
// Always 0.
int arrange_parts_split(const sArrange_Layout& layout, int block_rows, int block_columns,
                        int block_count);
int arrange_parts_split(const sTray_Layout& layout, int block_rows, int block_columns,
                        int block_count);
