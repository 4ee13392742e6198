// The part-arrangement pass: finds the split of a container or tray that
// holds the most parts, widens rim and gaps by 0.1 while that many still
// fit, and leaves the places of the final arrangement in item list 0.
#pragma once

#include "app/pick_place/arrange_layout.h"
#include "shared/store_item.h"

// The all-zero item every record of item list 0 reads as, before its four
// list fields are written. Nothing changes it.
extern sUser zero_item;

// What the last pass of either store chose: the split, the widened rim and
// gaps of the accepted record, how many places its arrangement held and how
// many of them item list 0 could not keep (its capacity is the Extras
// capacity). refused is 1 when the counts lay beyond the int range.
struct sArrange_Result {
  int rows, columns;
  double Rim_Space, Space_XX, Space_YY;
  int places, not_kept;
  int refused;
  int splits;  // placements the pass ran, the final one included
};
extern sArrange_Result arrange_result;

// layout: the pass's own copy; block_count 3 for "Optimise:", 1 for
// "Arrange:". Always 0.
int arrange_parts_pass(sArrange_Layout layout, int block_count);
int arrange_parts_pass(sTray_Layout layout, int block_count);

// The column and row counts of the split search, formed and truncated in
// extended precision; 0 for a quotient that is not finite. 0 when both lie
// in the int range, else -1 (the counts are then not set).
int arrange_counts(const sArrange_Layout& layout, int* columns, int* rows);
int arrange_counts(const sTray_Layout& layout, int* columns, int* rows);
