#include "app/vision/anchor_score.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int EXACT_HIT = 10;
constexpr int NEAR_HIT = 6;
constexpr int RING_HIT = 3;
constexpr int MISS = 30;
constexpr int SKIPPED_EDGE = 2;  // rows and columns 0..2 are not weighed

bool edge_block(const anchor_signature* sig, long row, long column) {
  if (row < 0 || column < 0 || row >= SIGNATURE_BLOCKS || column >= SIGNATURE_BLOCKS) return false;
  return sig->block_flags[row * SIGNATURE_BLOCKS + column] == 1;
}

// The weight of an edge point that falls on block (row, column) of the
// other pattern; true for a hit.
bool weigh(const anchor_signature* other, long row, long column, int* weight) {
  if (edge_block(other, row, column)) {
    *weight = EXACT_HIT;
    return true;
  }
  for (int i = -1; i <= 1; i++)
    for (int j = -1; j <= 1; j++)
      if ((i != 0 || j != 0) && edge_block(other, row + i, column + j)) {
        *weight = NEAR_HIT;
        return true;
      }
  // The outer ring without its two lower corners.
  for (int j = -2; j <= 2; j++)
    if (edge_block(other, row - 2, column + j)) {
      *weight = RING_HIT;
      return true;
    }
  for (int i = -1; i <= 1; i++)
    if (edge_block(other, row + i, column - 2) || edge_block(other, row + i, column + 2)) {
      *weight = RING_HIT;
      return true;
    }
  for (int j = -1; j <= 1; j++)
    if (edge_block(other, row + 2, column + j)) {
      *weight = RING_HIT;
      return true;
    }
  *weight = MISS;
  return false;
}

// The weights of the other pattern's blocks, one row at a time: taken
// from its flags by the look-ups around each point, or read from its map.
struct flag_weights {
  const anchor_signature* sig;
  struct line {
    const anchor_signature* sig;
    long row;
    int at(long column) const {
      int weight;
      return weigh(sig, row, column, &weight) ? weight : 0;
    }
  };
  line row(long r) const { return {sig, r}; }
};

struct map_weights {
  const anchor_weight_map* map;
  struct line {
    const uint8_t* cells;  // null for a row beyond the margin
    int at(long column) const {
      const unsigned long at = static_cast<unsigned long>(column + WEIGHT_MAP_MARGIN);
      return cells != nullptr && at < WEIGHT_MAP_SIDE ? cells[at] : 0;
    }
  };
  line row(long r) const {
    const unsigned long at = static_cast<unsigned long>(r + WEIGHT_MAP_MARGIN);
    return {at < WEIGHT_MAP_SIDE ? map->weights + at * WEIGHT_MAP_SIDE : nullptr};
  }
};

// The number of recorded points of a block row, within the record.
int row_points_of(const anchor_signature* sig, long row) {
  if (row < 0 || row >= SIGNATURE_BLOCKS) return 0;
  return std::clamp<int32_t>(sig->row_point_counts[row], 0, SIGNATURE_ROW_POINTS);
}

long sum_counts(const int16_t* counts, long first, long end) {
  long sum = 0;
  for (long i = std::max(0L, first); i < std::min<long>(SIGNATURE_BLOCKS, end); i++)
    sum += counts[i];
  return sum;
}

// (misses, hits) per quarter, summed apart from the candidate.
using quarter_sums = int32_t[2][2][2];

// The hit weights and the number of misses of the points of one row in one
// half, kept in registers while the row is walked (hits and misses
// alternate at random: no branch).
struct run_sums {
  int32_t weight = 0, misses = 0;
  void add(int w) {
    weight += w;
    misses += w == 0;
  }
  void into(quarter_sums& sums, int row_half, int column_half) const {
    sums[row_half][column_half][1] += weight;
    sums[row_half][column_half][0] += MISS * misses;
  }
};

// The index of the first of a walk's row entries at or right of column t.
long first_at(const anchor_point_walk* walk, long row, long t) {
  if (t <= 0) return 0;
  if (t >= SIGNATURE_BLOCKS) return walk->counts[row];
  return walk->left_of[row][t];
}

// Adds the quarters' sums to the candidate's and to its totals.
void add_sums(const quarter_sums& sums, int32_t (&quadrants)[2][2][2], int32_t* misses,
              int32_t* hits) {
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) {
      quadrants[i][j][0] += sums[i][j][0];
      quadrants[i][j][1] += sums[i][j][1];
      *misses += sums[i][j][0];
      *hits += sums[i][j][1];
    }
}

template <class PictureWeights, class AnchorWeights>
void score_with(const anchor_signature* a, const anchor_signature* p, anchor_candidate* c,
                PictureWeights on_picture, AnchorWeights on_anchor,
                const anchor_point_walk* walk) {
  c->score = 0.0;
  c->spare_1 = c->spare_2 = c->spare_3 = 0;
  const long dx = c->column_offset, dy = c->row_offset;
  const int step = std::max(1, c->step);
  // A grid beyond the record's 300 x 300 blocks has no points there.
  const long rows = std::min<long>(a->grid_rows, SIGNATURE_BLOCKS);
  const long half_rows = a->grid_rows / 2, half_columns = a->grid_columns / 2;
  const int64_t edge_total = a->edge_total;

  if (c->refine_pass == 0) {
    const int64_t threshold = std::max<int64_t>(1, (5 * edge_total) / 500);
    if (sum_counts(p->row_edge_counts, dy - 1, a->grid_rows + dy) < threshold) return;
    if (sum_counts(p->column_edge_counts, dx - 1, a->grid_columns + dx) < threshold) return;
  }

  quarter_sums forward = {};
  for (long r = 3; r < rows; r += step) {
    const int count = row_points_of(a, r);
    const auto line = on_picture.row(r + dy);
    const int row_half = r < half_rows ? 0 : 1;
    run_sums left, right;
    for (int e = 0; e < count; e += step) {
      const long column = a->row_points[r][e][0];
      if (column <= SKIPPED_EDGE) continue;
      (column < half_columns ? left : right).add(line.at(column + dx));
    }
    left.into(forward, row_half, 0);
    right.into(forward, row_half, 1);
  }
  add_sums(forward, c->forward_quadrants, &c->forward_misses, &c->forward_hits);
  for (int q = 0; q < 4; q++) {
    const int32_t* pair = c->forward_quadrants[q / 2][q % 2];
    const double s = 15.0 * pair[1] / std::max<int64_t>(10, int64_t{pair[0]} + pair[1]);
    c->score += s;
    c->quadrant_scores[q / 2][q % 2] += s;
  }

  // Rows outside the picture's grid have no points: the walk starts at its
  // first row inside, in the stride's phase, and ends at its last.
  long first = dy;
  if (first < 0) first += (-first + step - 1) / step * step;
  const long end = std::min<long>(int64_t{a->grid_rows} + dy, SIGNATURE_BLOCKS);
  quarter_sums reverse = {};
  if (walk != nullptr && walk->ready && walk->step == step) {
    // Each row's points under the anchor, left and right of its half.
    for (long row = first; row < end; row += step) {
      const long ar = row - dy;
      const auto line = on_anchor.row(ar);
      const int row_half = ar < half_rows ? 0 : 1;
      const int16_t* columns = walk->columns[row];
      const long lo = first_at(walk, row, std::max<long>(dx, SKIPPED_EDGE + 1));
      const long hi = std::max(lo, first_at(walk, row, a->grid_columns + dx));
      const long mid = std::clamp(first_at(walk, row, dx + half_columns), lo, hi);
      run_sums left, right;
      for (long g = lo; g < mid; g++) left.add(line.at(columns[g] - dx));
      for (long g = mid; g < hi; g++) right.add(line.at(columns[g] - dx));
      left.into(reverse, row_half, 0);
      right.into(reverse, row_half, 1);
    }
  } else {
    for (long row = first; row < end; row += step) {
      const int count = row_points_of(p, row);
      const long ar = row - dy;
      const auto line = on_anchor.row(ar);
      const int row_half = ar < half_rows ? 0 : 1;
      run_sums left, right;
      for (int g = 0; g < count; g += step) {
        const long column = p->row_points[row][g][0];
        if (column < dx || column >= a->grid_columns + dx || column <= SKIPPED_EDGE) continue;
        const long ac = column - dx;
        (ac < half_columns ? left : right).add(line.at(ac));
      }
      left.into(reverse, row_half, 0);
      right.into(reverse, row_half, 1);
    }
  }
  add_sums(reverse, c->reverse_quadrants, &c->reverse_misses, &c->reverse_hits);
  const int64_t least = (10 * edge_total) / 8;
  for (int q = 0; q < 4; q++) {
    const int32_t* pair = c->reverse_quadrants[q / 2][q % 2];
    const int64_t n = std::max<int64_t>(int64_t{pair[0]} + pair[1], least);
    if (n == 0) continue;
    const double s = 10.0 * pair[1] / n;
    c->score += s;
    c->quadrant_scores[q / 2][q % 2] += s;
  }
}

template <class PictureWeights>
void score_over(const anchor_signature* a, const anchor_signature* p, anchor_candidate* c,
                PictureWeights on_picture, const anchor_score_aids& aids) {
  if (aids.anchor_weights != nullptr)
    score_with(a, p, c, on_picture, map_weights{aids.anchor_weights}, aids.picture_walk);
  else
    score_with(a, p, c, on_picture, flag_weights{a}, aids.picture_walk);
}

}  // namespace

void make_anchor_weight_map(const anchor_signature* sig, anchor_weight_map* map) {
  if (sig == nullptr || map == nullptr) return;
  std::memset(map->weights, 0, sizeof map->weights);
  // A point at block b weighs by the nearest edge block around it; so each
  // edge block e raises the blocks e - d for the offsets d of each ring.
  auto raise = [map](long row, long column, uint8_t weight) {
    uint8_t& cell = map->weights[(row + WEIGHT_MAP_MARGIN) * WEIGHT_MAP_SIDE + column +
                                 WEIGHT_MAP_MARGIN];
    cell = std::max(cell, weight);
  };
  for (long r = 0; r < SIGNATURE_BLOCKS; r++)
    for (long k = 0; k < SIGNATURE_BLOCKS; k++) {
      if (!edge_block(sig, r, k)) continue;
      raise(r, k, EXACT_HIT);
      for (int i = -1; i <= 1; i++)
        for (int j = -1; j <= 1; j++)
          if (i != 0 || j != 0) raise(r - i, k - j, NEAR_HIT);
      for (int j = -2; j <= 2; j++) raise(r + 2, k - j, RING_HIT);
      for (int i = -1; i <= 1; i++) {
        raise(r - i, k + 2, RING_HIT);
        raise(r - i, k - 2, RING_HIT);
      }
      for (int j = -1; j <= 1; j++) raise(r - 2, k - j, RING_HIT);
    }
}

void make_anchor_point_walk(const anchor_signature* sig, int step, anchor_point_walk* walk) {
  if (sig == nullptr || walk == nullptr) return;
  walk->step = std::max(1, step);
  walk->ready = false;
  for (long row = 0; row < SIGNATURE_BLOCKS; row++) {
    int16_t* columns = walk->columns[row];
    int n = 0;
    const int count = row_points_of(sig, row);
    for (int g = 0; g < count; g += walk->step) {
      const int16_t column = sig->row_points[row][g][0];
      if (column < 0 || column >= SIGNATURE_BLOCKS) return;
      columns[n++] = column;
    }
    std::sort(columns, columns + n);
    walk->counts[row] = static_cast<uint8_t>(n);
    uint8_t* left = walk->left_of[row];
    int k = 0;
    for (int t = 0; t <= SIGNATURE_BLOCKS; t++) {
      while (k < n && columns[k] < t) k++;
      left[t] = static_cast<uint8_t>(k);
    }
  }
  walk->ready = true;
}

void score_anchor_match(const mez_find*, const mez_program*, const anchor_signature* a,
                        const anchor_signature* p, anchor_candidate* c,
                        const anchor_score_aids* aids) {
  if (a == nullptr || p == nullptr || c == nullptr) return;
  const anchor_score_aids none;
  const anchor_score_aids& given = aids != nullptr ? *aids : none;
  if (given.picture_weights != nullptr)
    score_over(a, p, c, map_weights{given.picture_weights}, given);
  else
    score_over(a, p, c, flag_weights{p}, given);
}
