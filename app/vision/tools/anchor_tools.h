// The anchor tools: Teach_Anchor stores the signature of its rectangle as an
// anchor file (the signature record raw, 826,100 bytes, named after the
// anchor with the extension "DAT" in the folder of the store group
// 'Anchor'); Find_Anchor takes the anchors of a 'List_of_Anchors' item,
// keeps them per camera in the anchor cache, slides each over the
// signature of its own rectangle in a coarse pass and refines the best
// placements quarter by quarter, which gives the anchor's stretch along
// and across its rectangle.
#pragma once

#include "app/vision/anchor_score.h"
#include "app/vision/measurement_records.h"
#include "shared/matrix.h"

constexpr int ANCHOR_CAMERAS = 2;
constexpr int ANCHOR_LIST_LIMIT = 20;  // anchors of a list that are searched
constexpr int ANCHOR_RANKS = 3;        // placements kept per anchor

// The stored anchors of one camera: slot i holds the anchor of entry i of
// the list that Find_Anchor last used with the camera. Slots are made
// cleared, never given back, and the array only grows.
struct anchor_slots {
  anchor_signature** records = nullptr;
  int count = 0;
};
extern anchor_slots anchor_cache[ANCHOR_CAMERAS];

// One scored placement: the candidate the score fills (its step, its
// block offsets x = column_offset and y = row_offset, its scales, the
// anchor's list position, the score with its sums and quarters; spare_1
// stands for the rotation, always 0) and, for the final best only, the
// picture point of the placement in the translation of picture_point.
struct anchor_match {
  sMatrix picture_point;
  anchor_candidate candidate;
};

// The three best placements of each anchor by descending score (an empty
// entry has score 0), and their copy taken after the coarse pass.
extern anchor_match anchor_ranking[ANCHOR_LIST_LIMIT][ANCHOR_RANKS];
extern anchor_match coarse_ranking[ANCHOR_LIST_LIMIT][ANCHOR_RANKS];

// Properties: 0 TA_xx, 1 TA_yy, 2 TA_width, 3 TA_depth, 4 TA_angle, 5 and
// 6 the end extensions of the frame, 7 TA_Polarity and 8 TA_Weight (not
// used), 9 TA_Contrast, 10 TA_Anchor (the name; empty: captured only), 11
// TA_Camera (the cache refreshed: 0 or 1), 12 TA_Magnification (1 .. 3).
// Writes no property; a named anchor's file is written at every run.
mez_find* teach_anchor_tool(const sPicture* picture, mez_find* find, int index,
                            mez_program* program);

// Writes the record as the anchor file of the name (the record's name set
// to it, at most 79 characters) and copies it into every slot of the
// camera's cache (0 or 1) that holds an anchor of that name. The file is
// written beside and renamed over the old one only when whole; a name that
// would lead out of the anchor folder writes nothing and refreshes nothing.
void save_anchor_picture(int camera, const char* name, anchor_signature* record);
// Reads the anchor file of the name into the record, up to 826,100 bytes
// (a short file leaves the tail as it was; a missing one, or a name
// refused as a path, the whole record). A record whose grid sizes, row
// list lengths or listed columns lie outside the record's arrays is
// cleared: it holds no anchor and never matches.
void load_anchor_picture(const char* name, anchor_signature* record);

// Properties: 0 FA_xx .. 4 FA_angle (the search rectangle), 5 and 6 the
// end extensions of its frame, 7 and 8 not used, 9 FA_Contrast, 10
// FA_step (the coarse step in blocks, at least 1), 11 FA_Anchors (the
// 'List_of_Anchors' item), 12 FA_slip (blocks added to half the step for
// the refining window), 13 FA_Camera (0 or 1, anything else 0), 14
// FA_Magnification (1 .. 3). Results: 15 FA_score, 16 FA_Best_num, 17
// FA_Best_name, 19 FA_mag_x, 20 FA_mag_y, 21 FA_loc_x, 22 FA_loc_y, 23
// FA_rot (0); 18 FA_RZ is cleared by the capture.
mez_find* find_anchor_tool(const sPicture* picture, mez_find* find, int index,
                           mez_program* program);

// The best refined placement of the n anchors over the search record, with
// its picture point; given the picture, the point and the scales are those
// of the anchor's place on the pixels (anchor_place.h).
void search_anchors(const image_context* image, mez_find* find, int index, mez_program* program,
                    anchor_match* best, anchor_signature* const* anchors, int n,
                    const anchor_signature* search, int step, float magnification);
// What search_anchors makes at the start of each search for the score (the
// records can change between searches): the search record's weight map,
// its point walks for the coarse step and for step 1, and the weight map of
// anchor q at index q. Any may be null.
struct anchor_search_aids {
  const anchor_weight_map* search_weights = nullptr;
  const anchor_point_walk* walks[2] = {};
  const anchor_weight_map* anchor_weights[ANCHOR_LIST_LIMIT] = {};
};
// Scores the placements (x from .. x to by x step, y likewise, ends
// included, none left of or above the grid and none where the anchor
// would reach the grid's end) of the anchors first .. end - 1 and ranks
// them; the refining pass (pass 1) also ranks, per anchor, the combination
// of the four quarters' best placements with its scales. The aids, when
// given, only spare the score its look-ups.
void scan_anchor_positions(const mez_find* find, const mez_program* program, int pass,
                           const anchor_signature* search, anchor_signature* const* anchors,
                           int first, int end, int scoring_step, long x_from, long x_to,
                           long x_step, long y_from, long y_to, long y_step, float magnification,
                           const anchor_search_aids* aids = nullptr);
void score_and_rank(const mez_find* find, const mez_program* program,
                    const anchor_signature* anchor, const anchor_signature* search,
                    anchor_match* match, float magnification,
                    const anchor_score_aids* aids = nullptr);

// Places the match among its anchor's three best: before the first whose
// score it exceeds; a score of 0 is not ranked.
void rank_anchor_match(const anchor_match* match);

