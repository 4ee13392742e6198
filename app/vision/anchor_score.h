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

// Scores the anchor A at the candidate's placement over the picture's
// signature P; adds to the candidate's sums (which the caller passes as 0)
// and overwrites its score. The find and the program are the calling
// tool's and not used. Reads only inside both records, whatever counts,
// columns and offsets they hold.
void score_anchor_match(const mez_find* find, const mez_program* program,
                        const anchor_signature* anchor, const anchor_signature* picture,
                        anchor_candidate* candidate);
