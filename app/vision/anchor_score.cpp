#include "app/vision/anchor_score.h"

#include <algorithm>
#include <cstdint>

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

}  // namespace

void score_anchor_match(const mez_find*, const mez_program*, const anchor_signature* a,
                        const anchor_signature* p, anchor_candidate* c) {
  if (a == nullptr || p == nullptr || c == nullptr) return;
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

  for (long r = 3; r < rows; r += step) {
    const int count = row_points_of(a, r);
    for (int e = 0; e < count; e += step) {
      const long column = a->row_points[r][e][0];
      if (column <= SKIPPED_EDGE) continue;
      int weight;
      const bool hit = weigh(p, r + dy, column + dx, &weight);
      (hit ? c->forward_hits : c->forward_misses) += weight;
      c->forward_quadrants[r < half_rows ? 0 : 1][column < half_columns ? 0 : 1][hit ? 1 : 0] +=
          weight;
    }
  }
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
  for (long row = first; row < end; row += step) {
    const int count = row_points_of(p, row);
    for (int g = 0; g < count; g += step) {
      const long column = p->row_points[row][g][0];
      if (column < dx || column >= a->grid_columns + dx || column <= SKIPPED_EDGE) continue;
      const long ar = row - dy, ac = column - dx;
      int weight;
      const bool hit = weigh(a, ar, ac, &weight);
      (hit ? c->reverse_hits : c->reverse_misses) += weight;
      c->reverse_quadrants[ar < half_rows ? 0 : 1][ac < half_columns ? 0 : 1][hit ? 1 : 0] +=
          weight;
    }
  }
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
