// The match score of a stored anchor's signature at one placement over
// the signature of the picture under the Find_Anchor window: up to 60 for
// the anchor's edge points that find picture edge points at or near their
// place, up to 40 for the picture's edge points under the anchor that find
// anchor edge points at or near theirs, in total and per quarter of the
// anchor.
#pragma once

#include <cstdint>

#include "app/vision/anchor_signature.h"

// One placement of an anchor. The caller clears it, fills the step, the
// offsets, the two scale factors (1.0), the anchor's number and the pass,
// and reads the score and the quarter scores afterwards. Quarters are
// [row half][column half] of the anchor's own rows and columns.
struct anchor_candidate {
  int32_t step;           // stride through rows and each row's points, at least 1
  int32_t column_offset;  // block column of the picture under the anchor's column 0
  int32_t row_offset;     // block row of the picture under the anchor's row 0
  double scale_x;
  double scale_y;
  int32_t spare_1;  // set to 0 by the score
  int32_t anchor_number;
  double score;
  int32_t forward_misses;  // weighted misses and hits of the anchor's points
  int32_t forward_hits;
  int32_t reverse_misses;  // and of the picture's points under the anchor
  int32_t reverse_hits;
  int32_t spare_2;  // set to 0 by the score
  int32_t spare_3;
  int32_t refine_pass;  // 0: the coarse pass, whose quick rejection applies
  double quadrant_scores[2][2];
  int32_t forward_quadrants[2][2][2];  // (misses, hits) per quarter
  int32_t reverse_quadrants[2][2][2];
};

// What an edge point weighs where it falls on a signature's blocks, for
// every block of the 300 x 300 grid and a margin of two blocks around it
// (beyond the margin nothing hits): 10 on an edge block, 6 beside one, 3 on
// the outer ring, 0 for a miss (which weighs 30). Made once for a
// signature, it stands for the look-ups around every point scored over that
// signature, and holds while the signature's block flags stay as they were.
constexpr int WEIGHT_MAP_MARGIN = 2;
constexpr int WEIGHT_MAP_SIDE = SIGNATURE_BLOCKS + 2 * WEIGHT_MAP_MARGIN;
struct anchor_weight_map {
  uint8_t weights[WEIGHT_MAP_SIDE * WEIGHT_MAP_SIDE];
};
void make_anchor_weight_map(const anchor_signature* sig, anchor_weight_map* map);

// The points of a signature's rows as the score's walk over the picture
// visits them with one step (entries 0, step, 2 step, ... of each row),
// each row's in ascending column order, with the number of them left of
// every column: a placement then takes the points under it without passing
// the others (the sums do not depend on the order). Ready only when every
// visited column lies inside the grid of 300; otherwise the score walks the
// lists.
struct anchor_point_walk {
  int32_t step;
  bool ready;
  uint8_t counts[SIGNATURE_BLOCKS];
  int16_t columns[SIGNATURE_BLOCKS][SIGNATURE_ROW_POINTS];
  uint8_t left_of[SIGNATURE_BLOCKS][SIGNATURE_BLOCKS + 1];
};
void make_anchor_point_walk(const anchor_signature* sig, int step, anchor_point_walk* walk);

// What a search makes once for its records to score many placements
// quickly; each may be null. The walk serves only candidates of its step.
struct anchor_score_aids {
  const anchor_weight_map* anchor_weights = nullptr;
  const anchor_weight_map* picture_weights = nullptr;
  const anchor_point_walk* picture_walk = nullptr;
};

// Scores the anchor A at the candidate's placement over the picture's
// signature P; adds to the candidate's sums (which the caller passes as 0)
// and overwrites its score. The find and the program are the calling
// tool's and not used. Reads only inside both records, whatever counts,
// columns and offsets they hold. Aids made from A and P as they are
// replace the look-ups in their flags and the walk along P's lists; the
// score and the sums are the same either way.
void score_anchor_match(const mez_find* find, const mez_program* program,
                        const anchor_signature* anchor, const anchor_signature* picture,
                        anchor_candidate* candidate, const anchor_score_aids* aids = nullptr);
