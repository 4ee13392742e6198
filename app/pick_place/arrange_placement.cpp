/*
 * Tries one split of a container: up to three blocks of parts, the first upright and the other two
 * turned a quarter, beside it in x and beyond it in y. Each cell becomes a candidate frame that is
 * tested by its four corners; those that fit go into the position list and the count of that
 * record type. The next split resets that count, so it must be read before then. The layout's
 * width rule and frames must be ready beforehand.
 */
#include "app/pick_place/arrange_placement.h"

#include <climits>
#include <cstdlib>

#include "app/shell/trace.h"
#include "app/store/object_paths.h"
#include "shared/setup_items.h"

S0buffer arrange_positions = heap_buffer("Extras", sizeof(sMatrix), 0);
S0buffer tray_split_places = heap_buffer("Extras", sizeof(sMatrix), 0);
int arrange_positions_accepted = 0;
int tray_arrange_positions_accepted = 0;

namespace {

constexpr int EXTRAS_FIELD = 14;
constexpr int EXTRAS_LEAST = 300;
constexpr double RIM_TOLERANCE = ARRANGE_WALL_TOLERANCE;

// The candidate carries each corner frame into container coordinates; columns 0 and 3 with rows 0
// and 2 span the full Part_XX by Part_YY.
template <class Layout>
int check(const Layout& l, const sMatrix& candidate) {
  const sMatrix* corners[4] = {&l.c_frames[0][0], &l.c_frames[2][0], &l.c_frames[0][3],
                               &l.c_frames[2][3]};
  const sMatrix* container[4] = {&l.co_frames[0][0], &l.co_frames[1][0], &l.co_frames[0][1],
                                 &l.co_frames[1][1]};
  const double low = l.Rim_Space - RIM_TOLERANCE;
  // The high bounds in this order: the length less twice the rim, plus 0.4,
  // plus the low bound.
  const double high_x = (container_xx(l) - 2.0 * l.Rim_Space + 0.4) + (l.Rim_Space - 0.2);
  // Each high bound comes to the length less one rim plus 0.2: for length 600 and rim 10, 580.4 +
  // 9.8 = 590.2.
  const double high_y = (container_yy(l) - 2.0 * l.Rim_Space + 0.4) + (l.Rim_Space - 0.2);
  int result = 1;
  for (const sMatrix* corner : corners) {
    const sMatrix carried = matrix_operate("CRange", &candidate, corner);
    const double x = carried.elements[0][3];
    const double y = carried.elements[1][3];
    // Written as a negated range so that a coordinate that is not a number is refused too.
    if (!(low <= x && x < high_x)) result = 0;
    if (!(low <= y && y < high_y)) result = 0;
    if (l.Avoid_Corners != 0)
      for (const sMatrix* co : container)
        if (matrix_distance(co, &carried) < l.Avoid_Corners) result = 0;
  }
  return result;
}

struct Block {
  double x0, y0;
  int nx, ny;
};

// A block without room gets a zero or negative count, and the loops in split then lay nothing.
template <class Layout>
Block block_of(const Layout& l, int k, int block_rows, int block_columns) {
  const double R = l.Rim_Space, E = l.part_xx_used, Px = l.Part_XX, Py = l.Part_YY;
  const double Sx = l.Space_XX, Sy = l.Space_YY;
  const double Gx = container_xx(l), Gy = container_yy(l);
  Block b{R, R, block_columns, block_rows};
  if (k == 1) {
    b.x0 = block_columns * (E + Sx) + 2 * R;
    // In a nested row an odd last part is unturned and reaches Px - E past its pitch. With E 75,
    // Px 100, Sx 5, R 10 and 3 columns, x0 is 260 + 25 = 285.
    if (block_columns % 2 != 0) b.x0 += Px - E;
    b.nx = truncate_to_int((Gx - R - b.x0) / (Py + Sx));
    b.ny = truncate_to_int((Gy - R - b.y0) / (E + Sy));
  } else if (k == 2) {
    b.y0 = block_rows * (Py + Sy) + 2 * R;
    b.nx = truncate_to_int(block_columns * (E + Sx) / (Py + Sx));
    b.ny = truncate_to_int((Gy - 2 * R - b.y0) / (E + Sy));
  }
  return b;
}

template <class Layout>
int split(const Layout& l, int block_rows, int block_columns, int block_count, S0buffer* positions,
          int* accepted) {
  positions->capacity = extras_capacity();
  quick_allocate_buffer(positions);
  *accepted = 0;
  const double E = l.part_xx_used, Py = l.Part_YY, Sx = l.Space_XX, Sy = l.Space_YY;
  // A value that is not a number counts as different: such parts nest.
  const bool nest = !(E == l.Part_XX);
  // The turn about each pivot is the same for every part of the split:
  // "Spin Corner" = SPIN x "Inverse Corner", made once per turn.
  const double turns[3] = {90, 180, 270};
  // The pivot is the part corner that lands on the cell's origin. At 90 degrees that is (0,
  // Part_YY), so the turned part covers 0 to Part_YY in x and 0 to Part_XX in y.
  const sMatrix* pivots[3] = {&l.c_frames[2][0], &l.c_frames[2][2], &l.c_frames[0][2]};
  sMatrix inverses[3], spin_corners[3];
  for (int t = 0; t < 3; t++) {
    inverses[t] = matrix_make_inverse_transform("Inverse Corner", pivots[t]);
    const sMatrix spin = matrix_make_transform_from_coords("SPIN", 0, 0, 0, 0, 0, turns[t]);
    spin_corners[t] = matrix_operate("Spin Corner", &spin, &inverses[t]);
  }
  // A k above 2 would fall through block_of and lay block 0 again, hence the cap.
  for (int k = 0; k < block_count && k < 3; k++) {
    const Block b = block_of(l, k, block_rows, block_columns);
    for (int j = 0; j < b.ny; j++) {
      for (int i = 0; i < b.nx; i++) {
        double px, py, theta;
        if (k == 0) {
          px = (E + Sx) * i + b.x0;
          py = (Py + Sy) * j + b.y0;
          theta = nest && i % 2 != 0 ? 180 : 0;
        } else {
          px = (Py + Sx) * i + b.x0;
          py = (E + Sy) * j + b.y0;
          theta = nest && j % 2 != 0 ? 270 : 90;
        }
        sMatrix candidate = matrix_make_transform_from_coords("BASE", px, py, 0, 0, 0, 0);
        if (theta != 0) {
          const int t = theta == 90 ? 0 : theta == 180 ? 1 : 2;
          log_matrix_rotations(inverses[t]);
          candidate = matrix_operate("Final", &candidate, &spin_corners[t]);
        }
        // The turn itself, as laid: 270 stays 270.
        candidate.elements[2][MATRIX_WORLD_COLUMN] = theta;
        if (check(l, candidate) != 0) {
          // Counted apart from the list, whose capacity is limited, so that the pass can compare
          // splits by all the places that fit.
          if (*accepted < INT_MAX) ++*accepted;
          add_to_buffer(positions, &candidate);
        }
      }
    }
  }
  return 0;
}

}  // namespace

int extras_capacity() {
  const long extras = std::strtol(Plint_Setup_Application.param_slots[EXTRAS_FIELD].value,
                                  nullptr, 10);
  // Text that is no number reads as 0 and so gives 300.
  if (extras < EXTRAS_LEAST) return EXTRAS_LEAST;
  return extras > INT_MAX ? INT_MAX : static_cast<int>(extras);
}

void ready_item_list(int n) {
  if (n < 0 || n > 1) return;
  S0buffer* list = &item_list_buffers[n];
  // Capacity 0 marks a list not yet set up; later calls change only its capacity, and allocating
  // the storage is left to the caller.
  if (list->capacity == 0) *list = heap_buffer("Extras", sizeof(sUser), 0);
  list->capacity = extras_capacity();
}

int check_part_in_container(const sArrange_Layout& layout, const sMatrix& candidate) {
  return check(layout, candidate);
}
int check_part_in_container(const sTray_Layout& layout, const sMatrix& candidate) {
  return check(layout, candidate);
}

int arrange_parts_split(const sArrange_Layout& layout, int block_rows, int block_columns,
                        int block_count) {
  return split(layout, block_rows, block_columns, block_count, &arrange_positions,
               &arrange_positions_accepted);
}
int arrange_parts_split(const sTray_Layout& layout, int block_rows, int block_columns,
                        int block_count) {
  return split(layout, block_rows, block_columns, block_count, &tray_split_places,
               &tray_arrange_positions_accepted);
}
