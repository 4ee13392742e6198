// The layout generator: proposes the place rows of one layer by searching
// two-block arrangements of the box footprint over the pallet (a split after
// every whole number of minimum groups, across X and across Y), filling each
// block with picks of several boxes, and keeping the arrangement that places
// the most boxes with the fewest picks. The picks are chained by "Relative
// To" and "Connection Point" so that the layer computation turns them back
// into positions. Pure computation over program-lifetime records; the Edit
// Pallet window's option panel drives it.
#pragma once

#include "shared/matrix.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

constexpr int LAYOUT_REF_SIZE = 20;
// Picks a list holds; an arrangement is cut there, also in its score.
constexpr int LAYOUT_LIST_SIZE = 70;
// The path the generated rows name.
constexpr const char* LAYOUT_PATH = "BOXS VERTICAL";

// One rectangular area to be filled, and the search's parameter record.
struct layout_block {
  double area_x, area_y;  // extent along the block's own X and Y, mm
  double box_x, box_y;    // box footprint along the block's X and Y
  int min_x_boxes, min_y_boxes;
  int max_x_boxes, max_y_boxes;
  int weave_x, weave_y, no_weave;
  // At the root the options "Plus X" and "Plus Y"; in a block the
  // directions its reference chains take.
  int plus_x, plus_y;
  int dual_pick, rotate_180, mirror;
  sMatrix transform;  // where the block lies; its turn gives the picks' angle
  char start_ref[LAYOUT_REF_SIZE];
  int corner;             // connection corner of all picks of the block
  int last_column_start;  // list index of the first pick of the last column, -1 none
  int first_column_end;   // list index of the last pick of the first column, -1 none
  double angle;           // 0, 90, 180 or 270
  int boxes_turned;       // boxes picked turned by 90 degrees
};

// One proposed pick.
struct layout_entry {
  sMatrix location;
  int boxes_y;
  int boxes_x;
  char relative_to[LAYOUT_REF_SIZE];
  int connection_point;
  int boxes_turned;
  // The pick's "Plus X (mm)" and "Plus Y (mm)" from its reference: set by
  // the guillotine arrangement, whose picks all start from the pallet's
  // corner "PAL--0"; 0 (an empty cell) for the split search's chains.
  int plus_x, plus_y;
};

// The working list and the best list, both rings "tx_Clutch" of
// LAYOUT_LIST_SIZE entries (storage taken on the first search).
extern S0buffer layout_working;
extern S0buffer layout_best;

// "PAL--<corner name>" and "<index + 1>--<'A' + corner>".
void format_pallet_corner_ref(char* out, int corner);
void format_place_corner_ref(char* out, int index, int corner);

// Copies the parent with a new area and sets angle, corner and chain
// directions for a block lying as the parent, or turned across it.
layout_block* make_same_block(const layout_block* parent, layout_block* out, double area_x,
                              double area_y);
layout_block* make_turned_block(const layout_block* parent, layout_block* out, double area_x,
                                double area_y);
// Appends the block's picks to the working list.
void fill_block_with_picks(layout_block* block);
// Replaces the best list by the working list when that places more boxes,
// or as many with fewer picks.
void keep_better_layout();
// Sum of boxes_x x boxes_y over the list's entries.
int count_layout_boxes(S0buffer* list);
// The search from the root block; the result is in layout_best.
void generate_pall_layout(layout_block* root);

// The most boxes a guillotine arrangement puts on an area: cut straight
// through from edge to edge, again and again, each piece a grid of boxes
// all lying one way (the box, or the box turned a quarter round). 0 for an
// area or box side of 0 or less, and for a search too large to run.
int best_guillotine_boxes(double area_x, double area_y, double box_x, double box_y);
// Fills the working list with the picks of the best guillotine arrangement
// of the root's area, each pick within the root's group limits as a block's
// picks are, placed by its plus values from "PAL--0" with the arrangement
// centred on a pallet of the area less the spill on each side.
void fill_guillotine_layout(const layout_block* root, double spill_x, double spill_y);
// "Suggest Layout": the split search, then the guillotine arrangement in
// its place when that is better (keep_better_layout). The result is in
// layout_best.
void suggest_pall_layout(layout_block* root, double spill_x, double spill_y);

// The place row of a generated pick (row number row, 1-based), as the Edit
// Pallet grid shows it; with rotate_180 the pick is turned half round: its
// angle, connection corner and the corner of a place reference.
void layout_entry_row(const layout_entry* entry, int row, int rotate_180, sBLine* out);
// The n-th entry (0 the oldest) of a list, or null.
layout_entry* layout_list_entry(S0buffer* list, int n);
