/*
 * Checks score_anchor_match, which rates how well an anchor's edge points fit a picture at one
 * placement. The tests build small signatures by hand, fill a candidate with offsets, stride and
 * pass, let the scorer write its results into it and compare them with hand-worked sums. Forward
 * figures come from anchor points looked up in the picture, reverse figures from picture points
 * looked up in the anchor. Each quarter of the anchor gives up to 15 forward and 10 reverse, so a
 * perfect fit is 100. The last tests score seeded random signatures twice, plainly and with
 * precomputed maps and walks, and require identical results.
 */
#include "app/vision/anchor_score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using block = std::pair<int, int>;  // (row, column)

// A signature of the given grid holding exactly these edge points, with
// its counts, lists and flags as the signature builder leaves them.
std::unique_ptr<anchor_signature> signature_of(int rows, int columns,
                                               const std::vector<block>& points) {
  // The counters below are used as running indexes, so this relies on a new signature starting
  // with all counts at zero.
  auto sig = std::make_unique<anchor_signature>();
  sig->grid_rows = rows;
  sig->grid_columns = columns;
  for (const block& b : points) {
    const int r = b.first, c = b.second;
    // Flags lie in rows of SIGNATURE_BLOCKS whatever the grid's width; using the column count as
    // the stride would put them in the wrong blocks.
    sig->block_flags[r * SIGNATURE_BLOCKS + c] = 1;
    // The row's count is the next free slot and grows with the write. Nothing here limits it, so
    // callers must pass at most SIGNATURE_ROW_POINTS points per row, all inside the grid and none
    // twice: a repeated point would be listed and counted twice but flagged once.
    sig->row_points[r][sig->row_point_counts[r]++][0] = static_cast<int16_t>(c);
    sig->row_edge_counts[r]++;
    sig->column_edge_counts[c]++;
    sig->edge_total++;
  }
  return sig;
}

// Nothing is clipped, so the caller picks shifts that keep the points inside the picture's grid:
// the lattice moved by (11, 7) ends at row 46 and column 42.
std::vector<block> shifted(const std::vector<block>& points, int dy, int dx) {
  std::vector<block> moved;
  for (const block& b : points) moved.push_back({b.first + dy, b.second + dx});
  return moved;
}

// Takes the column offset first, the other way round from a block, which is (row, column); callers
// holding a block therefore pass its second member first. A refine of 0 is the coarse pass, 1 the
// refining pass.
anchor_candidate placement(int dx, int dy, int step = 1, int refine = 0) {
  anchor_candidate c{};
  c.step = step;
  c.column_offset = dx;
  c.row_offset = dy;
  c.scale_x = c.scale_y = 1.0;
  c.refine_pass = refine;
  // A value other than zero, so that a test can tell that the scorer cleared these fields.
  c.spare_1 = c.spare_2 = c.spare_3 = 77;
  return c;
}

// A lattice of points every 5 blocks over a 40 x 40 anchor: 49 points, at
// least 9 in every quarter.
std::vector<block> lattice() {
  std::vector<block> points;
  // With 5 blocks between neighbours and weights that reach 2 blocks, a placed point can be near
  // only one lattice point, which keeps the expected sums simple.
  for (int r = 5; r < 40; r += 5)
    for (int c = 5; c < 40; c += 5) points.push_back({r, c});
  return points;
}

// The picture holds the anchor's points moved by exactly the placement's offsets, so all 49 points
// are exact hits of weight 10 in both directions: 490 each.
TEST(AnchorScore, AShiftedCopyScores100) {
  auto anchor = signature_of(40, 40, lattice());
  auto picture = signature_of(300, 300, shifted(lattice(), 11, 7));
  anchor_candidate c = placement(7, 11);
  score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &c);
  EXPECT_DOUBLE_EQ(c.score, 100.0);
  for (int q = 0; q < 4; q++) EXPECT_DOUBLE_EQ(c.quadrant_scores[q / 2][q % 2], 25.0) << q;
  EXPECT_EQ(c.forward_hits, 490);
  EXPECT_EQ(c.forward_misses, 0);
  EXPECT_EQ(c.reverse_hits, 490);
  EXPECT_EQ(c.reverse_misses, 0);
  EXPECT_EQ(c.spare_1, 0);
  EXPECT_EQ(c.spare_2, 0);
  EXPECT_EQ(c.spare_3, 0);
  // Rows 5..15 and columns 5..15 are the first halves.
  EXPECT_EQ(c.forward_quadrants[0][0][1], 90);
  // The anchor's halves meet at block 20, so rows and columns 20, 25, 30 and 35 fall in the
  // second: 4 x 4 points of 10 each. The first halves hold 3 x 3, which gives the 90 above.
  EXPECT_EQ(c.forward_quadrants[1][1][1], 160);
  // Elsewhere the lattice misses: every anchor point weighs 30.
  anchor_candidate off = placement(9, 14, 1, 1);
  score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &off);
  // The placement is 3 rows and 2 columns too far, so the closest picture points lie 3 rows up or
  // 2 down, and 2 columns left or 3 right. The only one within 2 blocks is (2, -2), a lower
  // corner, which carries no weight.
  EXPECT_EQ(off.forward_misses, 49 * 30);
  EXPECT_EQ(off.forward_hits, 0);
  EXPECT_LE(off.score, 40.0) << "only the reverse part";
}

TEST(AnchorScore, PointsOneBlockOffScore15ForwardInEveryQuarter) {
  auto anchor = signature_of(40, 40, lattice());
  // One step down, one to the left and one diagonal: all three neighbours weigh the same 6.
  for (block offset : {block{1, 0}, block{0, -1}, block{-1, 1}}) {
    SCOPED_TRACE(std::to_string(offset.first) + "," + std::to_string(offset.second));
    auto picture = signature_of(300, 300, shifted(lattice(), 11 + offset.first, 7 + offset.second));
    anchor_candidate c = placement(7, 11);
    score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &c);
    EXPECT_EQ(c.forward_hits, 49 * 6);
    EXPECT_EQ(c.forward_misses, 0);
    double reverse = 0;
    for (int q = 0; q < 4; q++) {
      const int32_t* pair = c.forward_quadrants[q / 2][q % 2];
      EXPECT_EQ(pair[0], 0);
      // A quarter's forward score is 15 times the hits' share of all its weight, and that weight
      // is taken as at least 10. The smallest quarter has 9 points of 6, so 15 * 54 / 54 stays at
      // the full 15 although no point hits exactly.
      EXPECT_DOUBLE_EQ(15.0 * pair[1] / std::max(10, pair[0] + pair[1]), 15.0);
      // What is left of the quarter after its forward 15 is the reverse part, at most 10 a quarter
      // and 40 in all.
      reverse += c.quadrant_scores[q / 2][q % 2] - 15.0;
    }
    EXPECT_NEAR(c.score, 60 + reverse, 1e-9);
    EXPECT_LE(reverse, 40.0);
  }
}

TEST(AnchorScore, TheOuterRingHasOnlyItsUpperCorners) {
  // One anchor point at (10, 10) of a 20 x 20 anchor: quarter [1][1].
  struct ring_case {
    int row, column;  // where the only picture point lies, from the anchor point
    int forward_hits, forward_misses;
  } cases[] = {
      {0, 0, 10, 0},  {1, 1, 6, 0},   {-1, 0, 6, 0},  {-2, -2, 3, 0}, {-2, 2, 3, 0},
      {-2, 0, 3, 0},  {0, -2, 3, 0},  {1, 2, 3, 0},   {2, -1, 3, 0},  {2, 1, 3, 0},
      {2, -2, 0, 30}, {2, 2, 0, 30},  {3, 0, 0, 30},  {0, 3, 0, 30},
  };
  // Block 10 is the first of the second half of 20, which puts the point in quarter [1][1].
  auto anchor = signature_of(20, 20, {{10, 10}});
  for (const ring_case& k : cases) {
    SCOPED_TRACE(std::to_string(k.row) + "," + std::to_string(k.column));
    auto picture = signature_of(300, 300, {{30 + k.row, 40 + k.column}});
    // The anchor point lands on picture block (30, 40). The refining pass is used because the
    // coarse pass may reject an empty placement with all counts at zero, which would hide the
    // expected 30.
    anchor_candidate c = placement(30, 20, 1, 1);
    score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &c);
    EXPECT_EQ(c.forward_hits, k.forward_hits);
    EXPECT_EQ(c.forward_misses, k.forward_misses);
    EXPECT_EQ(c.forward_quadrants[1][1][1], k.forward_hits);
    EXPECT_EQ(c.forward_quadrants[1][1][0], k.forward_misses);
  }
}

TEST(AnchorScore, TheFirstThreeRowsAndColumnsAreNotWeighed) {
  struct margin_case {
    const char* what;
    block anchor_point;
    int dx;
    bool forward, reverse;
  } cases[] = {
      {"anchor row 2", {2, 10}, 5, false, true},
      {"anchor column 2", {10, 2}, 5, false, true},
      {"anchor row and column 3", {3, 3}, 5, true, true},
      {"picture column 2", {10, 2}, 0, false, false},
      {"picture column 3", {10, 3}, 0, true, true},
  };
  for (const margin_case& m : cases) {
    SCOPED_TRACE(m.what);
    auto anchor = signature_of(20, 20, {m.anchor_point});
    // The picture point is always the anchor point moved by the placement, so each case would be
    // an exact hit both ways if no margin applied.
    auto picture = signature_of(
        300, 300, {{m.anchor_point.first + 4, m.anchor_point.second + m.dx}});
    anchor_candidate c = placement(m.dx, 4, 1, 1);
    score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &c);
    EXPECT_EQ(c.forward_hits, m.forward ? 10 : 0);
    // The reverse margin goes by the picture's column: anchor column 2 with dx 5 lies at picture
    // column 7 and counts, with dx 0 it lies at column 2 and does not.
    EXPECT_EQ(c.reverse_hits, m.reverse ? 10 : 0);
    // A point in the margin is left out altogether; it does not turn into a miss.
    EXPECT_EQ(c.forward_misses + c.reverse_misses, 0);
  }
}

TEST(AnchorScore, TheCoarsePassRejectsAnEmptyPlacement) {
  auto anchor = signature_of(40, 40, lattice());
  // Picture points only far below the anchor's rows.
  auto picture = signature_of(300, 300, {{200, 20}, {201, 21}});
  anchor_candidate coarse = placement(7, 11);
  // A leftover score, to show that a rejected placement is set to 0 and does not keep its old
  // value.
  coarse.score = 55;
  score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &coarse);
  EXPECT_EQ(coarse.score, 0.0);
  EXPECT_EQ(coarse.forward_misses + coarse.forward_hits, 0);
  EXPECT_EQ(coarse.reverse_misses + coarse.reverse_hits, 0);
  for (int q = 0; q < 4; q++) EXPECT_EQ(coarse.quadrant_scores[q / 2][q % 2], 0.0);
  // The refining pass weighs it: every anchor point misses.
  anchor_candidate refine = placement(7, 11, 1, 1);
  score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &refine);
  EXPECT_EQ(refine.forward_misses, 49 * 30);
}

TEST(AnchorScore, AQuarterWithFewerThan10IsScoredAgainst10) {
  struct few_case {
    const char* what;
    block picture_point;
    // Forward is 15 * 10 / 10 = 15 for the exact hit and 15 * 6 / 10 = 9 for the near one. Without
    // the floor of 10 the near hit would be 6 / 6 and earn the full 15. The reverse part is 10 in
    // both cases.
    double quarter_score;  // forward and reverse of quarter [1][1]
  } cases[] = {
      {"a single exact hit: 15 + 10", {30, 40}, 25.0},
      {"a single near hit: 9 + 10", {31, 40}, 19.0},
  };
  auto anchor = signature_of(20, 20, {{10, 10}});
  for (const few_case& f : cases) {
    SCOPED_TRACE(f.what);
    auto picture = signature_of(300, 300, {f.picture_point});
    anchor_candidate c = placement(30, 20);
    score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &c);
    EXPECT_DOUBLE_EQ(c.quadrant_scores[1][1], f.quarter_score);
    // The other three quarters hold no points and add nothing, so the total equals this quarter's
    // score.
    EXPECT_DOUBLE_EQ(c.score, f.quarter_score);
  }
}

TEST(AnchorScore, ACorruptAnchorFileIsReadOnlyInsideItsRecord) {
  auto picture = signature_of(300, 300, shifted(lattice(), 0, 0));
  // An anchor file with counts above 50, columns outside 0..299, a grid
  // beyond 300 blocks and a huge edge total.
  auto anchor = std::make_unique<anchor_signature>();
  anchor->grid_rows = 5000;
  anchor->grid_columns = 100000;
  anchor->edge_total = 2000000000;
  for (int r = 0; r < SIGNATURE_BLOCKS; r++) {
    // Even rows claim more points than a list can hold, odd rows a negative number, so both ends
    // of the count are tried.
    anchor->row_point_counts[r] = r % 2 == 0 ? 1000 : -4;
    for (int e = 0; e < SIGNATURE_ROW_POINTS; e++)
      anchor->row_points[r][e][0] = static_cast<int16_t>(e % 3 == 0 ? 32000 : e % 3 == 1 ? -7 : 299);
  }
  // The picture's count is out of range too, since the reverse direction walks the picture's
  // lists.
  picture->row_point_counts[10] = 70000;
  for (block offset : {block{-5, -5}, block{-400, 3}, block{0, -2000000}, block{299, 299}}) {
    SCOPED_TRACE(std::to_string(offset.first) + "," + std::to_string(offset.second));
    for (int refine : {0, 1}) {
      anchor_candidate c = placement(offset.second, offset.first, 1, refine);
      score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &c);
      // No exact score is expected from such data, only a finite one within the normal range.
      EXPECT_TRUE(std::isfinite(c.score));
      EXPECT_GE(c.score, 0.0);
      EXPECT_LE(c.score, 100.0);
    }
  }
  // A negative row offset in the refining pass keeps the stride's phase:
  // picture row 0 lies at anchor row 4 here, and rows below 0 have none.
  auto small = signature_of(20, 20, {{4, 10}, {8, 10}});
  auto image = signature_of(300, 300, {{0, 10}, {4, 10}});
  anchor_candidate c = placement(0, -4, 2, 1);
  score_anchor_match(nullptr, nullptr, small.get(), image.get(), &c);
  // Both picture points hit exactly, row 0 on anchor row 4 and row 4 on anchor row 8, for 10 each.
  // Picture row 0 is thus weighed in reverse, unlike picture column 2 in the margin test.
  EXPECT_EQ(c.reverse_hits, 20);
}

// A grid of seeded random edge blocks, denser towards the grid's borders,
// with the rows' lists in shuffled order and cut at 50 as the builder cuts
// them (the flags keep every edge).
std::unique_ptr<anchor_signature> random_signature(int rows, int columns, unsigned seed) {
  std::mt19937 random(seed);
  auto sig = std::make_unique<anchor_signature>();
  sig->grid_rows = rows;
  sig->grid_columns = columns;
  for (int r = 0; r < rows; r++) {
    std::vector<int> edges;
    for (int c = 0; c < columns; c++) {
      // At 40 in 100, a border row of 300 columns gets about 120 edges, well over the 50 a list
      // holds, so large grids do exercise the cut; an inner row gets about 38.
      const bool border = r < 4 || c < 4 || r >= rows - 3 || c >= columns - 3;
      if (std::uniform_int_distribution<int>(0, 99)(random) < (border ? 40 : 12)) edges.push_back(c);
    }
    std::shuffle(edges.begin(), edges.end(), random);
    for (int c : edges) {
      sig->block_flags[r * SIGNATURE_BLOCKS + c] = 1;
      // The flag is set before this check and the loop goes on, so edges past the cut still show
      // in the flags but not in the list or in any count.
      if (sig->row_point_counts[r] == SIGNATURE_ROW_POINTS) continue;
      sig->row_points[r][sig->row_point_counts[r]++][0] = static_cast<int16_t>(c);
      sig->row_edge_counts[r]++;
      sig->column_edge_counts[c]++;
      sig->edge_total++;
    }
  }
  return sig;
}

// Scores are compared exactly, with no tolerance: the aids may only save work, not change even the
// rounding of a result.
void expect_same_score(const anchor_candidate& by_lookups, const anchor_candidate& aided) {
  EXPECT_EQ(aided.score, by_lookups.score);
  EXPECT_EQ(aided.forward_misses, by_lookups.forward_misses);
  EXPECT_EQ(aided.forward_hits, by_lookups.forward_hits);
  EXPECT_EQ(aided.reverse_misses, by_lookups.reverse_misses);
  EXPECT_EQ(aided.reverse_hits, by_lookups.reverse_hits);
  EXPECT_EQ(aided.spare_1, by_lookups.spare_1);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) {
      EXPECT_EQ(aided.quadrant_scores[i][j], by_lookups.quadrant_scores[i][j]) << i << j;
      for (int k = 0; k < 2; k++) {
        EXPECT_EQ(aided.forward_quadrants[i][j][k], by_lookups.forward_quadrants[i][j][k]);
        EXPECT_EQ(aided.reverse_quadrants[i][j][k], by_lookups.reverse_quadrants[i][j][k]);
      }
    }
}

TEST(AnchorScore, WeightMapsAndPointWalksScoreAsTheLookUps) {
  auto picture = random_signature(300, 300, 7);
  // A picture whose lists reach outside the grid has no walk.
  auto wild_picture = random_signature(300, 300, 8);
  // Columns 320 and -3 lie outside 0..299. They must be written before the maps and walks are
  // made, as those are built from the signature's contents.
  wild_picture->row_points[40][0][0] = 320;
  wild_picture->row_points[41][0][0] = -3;
  auto corrupt = signature_of(20, 20, {{10, 10}});
  corrupt->grid_rows = 5000;
  corrupt->grid_columns = 100000;
  for (int r = 0; r < SIGNATURE_BLOCKS; r += 7) {
    corrupt->row_point_counts[r] = 1000;
    for (int e = 0; e < SIGNATURE_ROW_POINTS; e++)
      corrupt->row_points[r][e][0] = static_cast<int16_t>(e % 3 == 0 ? 32000 : e % 3 == 1 ? -7 : 299);
  }
  struct anchor_case {
    const char* what;
    std::unique_ptr<anchor_signature> anchor;
  };
  // Names give width x depth while random_signature takes rows first, so "100 x 60" is built from
  // (60, 100). The odd grid cannot be split into equal halves.
  anchor_case anchors[] = {
      {"20 x 20", random_signature(20, 20, 1)},
      {"100 x 60", random_signature(60, 100, 2)},
      {"odd 37 x 41", random_signature(41, 37, 3)},
      {"as wide and deep as the picture", random_signature(300, 300, 4)},
      {"corrupt", std::move(corrupt)},
  };
  // Placements at and beyond the picture's borders: points that fall on the
  // margin of two blocks around the grid (rows and columns -2, -1, 300,
  // 301) and beyond it.
  const block offsets[] = {{0, 0},     {4, 8},    {-1, -1},  {-4, -5},  {-5, -6},
                           {-2, 3},    {280, 1},  {1, 280},  {298, 299}, {299, 299},
                           {-400, 3},  {3, -400}, {0, -2000000}, {150, 201}, {201, 150}};
  for (const anchor_case& a : anchors) {
    auto anchor_weights = std::make_unique<anchor_weight_map>();
    auto picture_weights = std::make_unique<anchor_weight_map>();
    auto wild_weights = std::make_unique<anchor_weight_map>();
    // A weight map takes no step, so one per signature serves all three strides; a walk is made
    // for one step and is rebuilt in the loop below.
    make_anchor_weight_map(a.anchor.get(), anchor_weights.get());
    make_anchor_weight_map(picture.get(), picture_weights.get());
    make_anchor_weight_map(wild_picture.get(), wild_weights.get());
    for (int step : {1, 2, 4}) {
      auto walk = std::make_unique<anchor_point_walk>();
      auto wild_walk = std::make_unique<anchor_point_walk>();
      make_anchor_point_walk(picture.get(), step, walk.get());
      make_anchor_point_walk(wild_picture.get(), step, wild_walk.get());
      EXPECT_TRUE(walk->ready);
      // The unready walk is still handed to the scorer below, where the result must equal the
      // plain look-ups.
      EXPECT_FALSE(wild_walk->ready);
      for (const block& offset : offsets)
        for (int refine : {0, 1}) {
          SCOPED_TRACE(std::string(a.what) + " step " + std::to_string(step) + " at " +
                       std::to_string(offset.first) + "," + std::to_string(offset.second) +
                       " pass " + std::to_string(refine));
          for (bool wild : {false, true}) {
            const anchor_signature* p = wild ? wild_picture.get() : picture.get();
            anchor_candidate by_lookups = placement(offset.second, offset.first, step, refine);
            score_anchor_match(nullptr, nullptr, a.anchor.get(), p, &by_lookups);
            const anchor_weight_map* weights = wild ? wild_weights.get() : picture_weights.get();
            const anchor_point_walk* points = wild ? wild_walk.get() : walk.get();
            // Each aid alone and then all together, so that a difference points to the aid that
            // caused it. A null member leaves that aid out.
            const anchor_score_aids aid_sets[] = {
                {anchor_weights.get(), nullptr, nullptr},
                {nullptr, weights, nullptr},
                {nullptr, nullptr, points},
                {anchor_weights.get(), weights, points},
            };
            for (const anchor_score_aids& aids : aid_sets) {
              // The scorer writes its results into the candidate, so every run starts from a fresh
              // one.
              anchor_candidate aided = placement(offset.second, offset.first, step, refine);
              score_anchor_match(nullptr, nullptr, a.anchor.get(), p, &aided, &aids);
              expect_same_score(by_lookups, aided);
            }
          }
        }
    }
  }
}

TEST(AnchorScore, AWalkOfAnotherStepIsNotTaken) {
  auto anchor = random_signature(40, 40, 5);
  auto picture = random_signature(300, 300, 6);
  auto walk = std::make_unique<anchor_point_walk>();
  make_anchor_point_walk(picture.get(), 1, walk.get());
  const anchor_score_aids aids{nullptr, nullptr, walk.get()};
  // The walk was made for step 1 but the candidates use step 4. Taking it would visit the wrong
  // picture points, so the scorer has to ignore it and give the plain result.
  anchor_candidate by_lookups = placement(30, 20, 4, 1), aided = placement(30, 20, 4, 1);
  score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &by_lookups);
  score_anchor_match(nullptr, nullptr, anchor.get(), picture.get(), &aided, &aids);
  expect_same_score(by_lookups, aided);
  // Makes sure some picture points were weighed; otherwise the comparison could pass on two empty
  // reverse results.
  EXPECT_GT(by_lookups.reverse_hits + by_lookups.reverse_misses, 0);
}

}  // namespace
