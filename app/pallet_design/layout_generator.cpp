#include "app/pallet_design/layout_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/pallet_design/layer_places.h"
#include "shared/text_utils.h"

S0buffer layout_working = heap_buffer("tx_Clutch", sizeof(layout_entry), LAYOUT_LIST_SIZE);
S0buffer layout_best = heap_buffer("tx_Clutch", sizeof(layout_entry), LAYOUT_LIST_SIZE);

namespace {

const char* const pallet_corner_names[4] = {"0", "+X", "+Y", "+XY"};

// The four working blocks: the two of a candidate and their variants.
layout_block block_a, block_b, block_c, block_d;

// Per parent direction (P + 2Q): angle, corner and the child's P, Q of a
// block lying as the parent and of one turned across it.
struct Block_Turn {
  double angle;
  int corner, plus_x, plus_y;
};
const Block_Turn same_turns[4] = {{0, 0, 0, 0}, {180, 2, 0, 1}, {0, 2, 0, 1}, {180, 0, 0, 0}};
const Block_Turn turned_turns[4] = {{90, 2, 0, 1}, {90, 0, 0, 0}, {270, 0, 0, 0}, {270, 2, 0, 1}};

int direction(const layout_block* b) { return (b->plus_x ? 1 : 0) + (b->plus_y ? 2 : 0); }

layout_block* make_block(const layout_block* parent, layout_block* out, double area_x,
                         double area_y, const Block_Turn& turn) {
  if (out != parent) *out = *parent;
  out->area_x = area_x;
  out->area_y = area_y;
  out->angle = turn.angle;
  out->corner = turn.corner;
  out->plus_x = turn.plus_x;
  out->plus_y = turn.plus_y;
  out->transform = matrix_make_transform_from_coords("Block", 0, 0, 0, 0, 0, turn.angle);
  out->start_ref[0] = 0;
  out->last_column_start = -1;
  out->first_column_end = -1;
  return out;
}

void ensure_lists() {
  if (layout_working.data == nullptr) allocate_buffer(&layout_working);
  if (layout_best.data == nullptr) allocate_buffer(&layout_best);
}

// Empties a list, keeping its storage.
void clear_list(S0buffer* list) { quick_allocate_buffer(list); }

// The smallest group of at most limit boxes (and at least least) that
// covers n boxes with as few picks as the largest one.
int group_size(int n, int limit, int least) {
  int k = std::min(n, limit);
  if (k <= 0) return k;
  const int picks = (n + k - 1) / k;
  while (k - 1 >= least && k - 1 >= 1 && (n + k - 2) / (k - 1) == picks) k--;
  return k;
}

void exchange_box_sides(layout_block* b) { std::swap(b->box_x, b->box_y); }

// Sets the start of the second filled block: a corner of a pick of the
// first one, or the pallet corner when the first block placed nothing.
void start_after(layout_block* second, int index, int corner, int pallet_corner) {
  if (index >= 0)
    format_place_corner_ref(second->start_ref, index, corner);
  else
    format_pallet_corner_ref(second->start_ref, pallet_corner);
}

// Starts a block at the pallet corner and fills it.
void fill_first(layout_block* first, int pallet_corner) {
  format_pallet_corner_ref(first->start_ref, pallet_corner);
  fill_block_with_picks(first);
}

}  // namespace

void format_pallet_corner_ref(char* out, int corner) {
  snprintf(out, LAYOUT_REF_SIZE, "PAL--%s", pallet_corner_names[corner & 3]);
}

void format_place_corner_ref(char* out, int index, int corner) {
  snprintf(out, LAYOUT_REF_SIZE, "%d--%c", index + 1, 'A' + corner);
}

layout_block* make_same_block(const layout_block* parent, layout_block* out, double area_x,
                              double area_y) {
  return make_block(parent, out, area_x, area_y, same_turns[direction(parent)]);
}

layout_block* make_turned_block(const layout_block* parent, layout_block* out, double area_x,
                                double area_y) {
  return make_block(parent, out, area_x, area_y, turned_turns[direction(parent)]);
}

layout_entry* layout_list_entry(S0buffer* list, int n) {
  return static_cast<layout_entry*>(position_in_buffer(list, n));
}

void fill_block_with_picks(layout_block* b) {
  ensure_lists();
  if (b->box_x <= 0 || b->box_y <= 0) return;
  const int ny = static_cast<int>(static_cast<int>(b->area_y) / b->box_y);
  const int nx = static_cast<int>(static_cast<int>(b->area_x) / b->box_x);
  if (ny < b->min_y_boxes) return;
  const int ky = group_size(ny, b->max_y_boxes, b->min_y_boxes);
  if (std::min(nx, b->max_x_boxes) < b->min_x_boxes) return;
  const int kx = group_size(nx, b->max_x_boxes, b->min_x_boxes);
  if (kx <= 0 || ky <= 0) return;
  const int above = (b->plus_x ? 1 : 0) + (b->plus_y ? 0 : 2);
  const int beside = (b->plus_x ? 0 : 1) + (b->plus_y ? 2 : 0);
  int previous_column = -1;
  for (int x = 0; x < nx && x < 100; x += kx) {
    const int gx = std::min(nx - x, kx);
    if (gx < b->min_x_boxes) continue;
    int column_first = -1;
    int last_added = -1;
    for (int y = 0; y < ny; y += ky) {
      const int gy = std::min(ny - y, ky);
      if (gy < b->min_y_boxes) continue;
      layout_entry e{};
      const sMatrix move =
          matrix_make_transform_from_coords("Move", x * b->box_x, y * b->box_y, 0, 0, 0, 0);
      e.location = matrix_operate("Pick", &b->transform, &move);
      e.boxes_x = gx;
      e.boxes_y = gy;
      e.connection_point = b->corner;
      e.boxes_turned = b->boxes_turned;
      if (last_added < 0 && previous_column < 0)
        str_set(e.relative_to, b->start_ref, LAYOUT_REF_SIZE);
      else if (last_added >= 0)
        format_place_corner_ref(e.relative_to, last_added, above);
      else
        format_place_corner_ref(e.relative_to, previous_column, beside);
      const int index = num_in_buffer(&layout_working);
      if (add_to_buffer(&layout_working, &e) != 0) return;  // the list is full
      last_added = index;
      if (column_first < 0) column_first = index;
      if (y == 0) b->last_column_start = index;
      if (x == 0) b->first_column_end = index;
    }
    if (column_first >= 0) previous_column = column_first;
  }
}

int count_layout_boxes(S0buffer* list) {
  int sum = 0;
  for (int i = 0; i < num_in_buffer(list); i++) {
    const layout_entry* e = layout_list_entry(list, i);
    sum += e->boxes_x * e->boxes_y;
  }
  return sum;
}

void keep_better_layout() {
  ensure_lists();
  const int a = count_layout_boxes(&layout_best);
  const int b = count_layout_boxes(&layout_working);
  const bool better =
      b > a || (b == a && num_in_buffer(&layout_working) < num_in_buffer(&layout_best));
  if (!better) return;
  clear_list(&layout_best);
  for (int i = 0; i < num_in_buffer(&layout_working); i++)
    add_to_buffer(&layout_best, layout_list_entry(&layout_working, i));
}

void generate_pall_layout(layout_block* root) {
  ensure_lists();
  clear_list(&layout_best);
  const int P = root->plus_x ? 1 : 0;
  const int Q = root->plus_y ? 1 : 0;
  const int R = P + 2 * Q;
  if (root->box_x <= 0 || root->box_y <= 0) return;

  if (root->weave_x) {
    const int n = static_cast<int>(root->area_x / root->box_x);
    const int m = std::max(1, root->min_x_boxes);
    const int beside_b = P ? (Q ? 0 : 2) : (Q ? 2 : 0);
    for (int d = m; d < n; d += m) {
      const double e = d * root->box_x;
      const double rest = root->area_x - e;
      clear_list(&layout_working);
      layout_block* a = make_same_block(root, &block_a, e, root->area_y);
      layout_block* second;
      if (!root->dual_pick) {
        second = make_turned_block(root, &block_b, root->area_y, rest);
      } else {
        second = make_same_block(root, &block_c, rest, root->area_y);
        second->boxes_turned = 1;
        exchange_box_sides(second);
      }
      if (!root->mirror) {
        fill_first(a, R);
        start_after(second, a->last_column_start, 1 + beside_b, R);
        fill_block_with_picks(second);
      } else {
        fill_first(second, R);
        if (!root->dual_pick)
          start_after(a, second->first_column_end, beside_b, R);
        else
          start_after(a, second->last_column_start, 1 + beside_b, R);
        fill_block_with_picks(a);
      }
      keep_better_layout();
    }
  }

  if (root->weave_y) {
    const int n = static_cast<int>(root->area_y / root->box_y);
    const int m = std::max(1, root->min_y_boxes);
    const int beside_a = P ? (Q ? 2 : 0) : (Q ? 0 : 2);
    for (int d = m; d <= n; d += m) {
      const double e = d * root->box_y;
      const double rest = root->area_y - e;
      clear_list(&layout_working);
      layout_block* first;
      if (!root->dual_pick) {
        first = make_same_block(root, &block_a, root->area_x, e);
      } else {
        first = make_turned_block(root, &block_d, e, root->area_x);
        first->boxes_turned = 1;
        exchange_box_sides(first);
      }
      layout_block* b = make_turned_block(root, &block_b, rest, root->area_x);
      if (!root->mirror) {
        fill_first(first, R);
        if (!root->dual_pick)
          start_after(b, first->first_column_end, b->corner, R);
        else
          start_after(b, first->last_column_start, 1 + beside_a, R);
        fill_block_with_picks(b);
      } else {
        fill_first(b, R);
        start_after(first, b->last_column_start, 1 + beside_a, R);
        fill_block_with_picks(first);
      }
      keep_better_layout();
    }
  }
}

namespace {

constexpr double LENGTH_EPS = 1e-6;
// The guillotine search holds its states and cuts below this many steps.
constexpr double GUILLOTINE_STEP_LIMIT = 3e7;

// The lengths up to limit that i boxes of a and j of b add up to (0
// included), ascending: the only places a cut needs to be tried.
std::vector<double> normal_lengths(double limit, double a, double b) {
  std::vector<double> out;
  for (int i = 0; i * a <= limit + LENGTH_EPS; i++)
    for (int j = 0; i * a + j * b <= limit + LENGTH_EPS; j++) out.push_back(i * a + j * b);
  std::sort(out.begin(), out.end());
  std::vector<double> unique;
  for (double v : out)
    if (unique.empty() || v - unique.back() > LENGTH_EPS) unique.push_back(v);
  return unique;
}

// The index of the largest length not above v.
int length_index(const std::vector<double>& lengths, double v) {
  const auto at = std::upper_bound(lengths.begin(), lengths.end(), v + LENGTH_EPS);
  return static_cast<int>(at - lengths.begin()) - 1;
}

int boxes_along(double length, double box) { return static_cast<int>(std::floor(length / box + LENGTH_EPS)); }

// The search over the normal lengths of both directions: per state (the
// rectangle X[i] x Y[j]) its best count and how it is made.
struct Guillotine {
  double a = 0, b = 0;
  std::vector<double> xs, ys;
  std::vector<int> best;
  // 0: upright grid, 1: turned grid, 2 + k: cut across X at xs[k],
  // 2 + xs.size() + k: cut across Y at ys[k].
  std::vector<int> how;
  int at(int i, int j) const { return i * static_cast<int>(ys.size()) + j; }

  bool run(double area_x, double area_y, double box_x, double box_y) {
    a = box_x, b = box_y;
    xs = normal_lengths(area_x, a, b);
    ys = normal_lengths(area_y, a, b);
    const double nx = static_cast<double>(xs.size()), ny = static_cast<double>(ys.size());
    if (nx * ny * (nx + ny) > GUILLOTINE_STEP_LIMIT) return false;
    best.assign(xs.size() * ys.size(), 0);
    how.assign(xs.size() * ys.size(), 0);
    const int cut_y = static_cast<int>(xs.size());
    for (size_t i = 0; i < xs.size(); i++)
      for (size_t j = 0; j < ys.size(); j++) {
        const double w = xs[i], h = ys[j];
        int v = boxes_along(w, a) * boxes_along(h, b), kind = 0;
        const int turned = boxes_along(w, b) * boxes_along(h, a);
        if (turned > v) v = turned, kind = 1;
        for (size_t k = 1; k < i; k++) {
          if (xs[k] > w - xs[k] + LENGTH_EPS) break;  // the other piece is tried as this one
          const int t = best[at(static_cast<int>(k), static_cast<int>(j))] +
                        best[at(length_index(xs, w - xs[k]), static_cast<int>(j))];
          if (t > v) v = t, kind = 2 + static_cast<int>(k);
        }
        for (size_t k = 1; k < j; k++) {
          if (ys[k] > h - ys[k] + LENGTH_EPS) break;
          const int t = best[at(static_cast<int>(i), static_cast<int>(k))] +
                        best[at(static_cast<int>(i), length_index(ys, h - ys[k]))];
          if (t > v) v = t, kind = 2 + cut_y + static_cast<int>(k);
        }
        best[at(static_cast<int>(i), static_cast<int>(j))] = v;
        how[at(static_cast<int>(i), static_cast<int>(j))] = kind;
      }
    return true;
  }

  struct Piece {
    double x, y, w, h;
    bool turned;
  };
  // The grid pieces of state (i, j) with its corner at (x, y).
  void pieces(int i, int j, double x, double y, std::vector<Piece>* out) const {
    const int kind = how[at(i, j)];
    const int cut_y = static_cast<int>(xs.size());
    if (kind < 2) {
      if (best[at(i, j)] > 0) out->push_back({x, y, xs[i], ys[j], kind == 1});
      return;
    }
    if (kind < 2 + cut_y) {
      const int k = kind - 2;
      pieces(k, j, x, y, out);
      pieces(length_index(xs, xs[i] - xs[k]), j, x + xs[k], y, out);
      return;
    }
    const int k = kind - 2 - cut_y;
    pieces(i, k, x, y, out);
    pieces(i, length_index(ys, ys[j] - ys[k]), x, y + ys[k], out);
  }
};

// Adds the picks of one grid piece; false when the list is full.
bool add_piece_picks(const layout_block* root, const Guillotine::Piece& piece, double ox, double oy) {
  // A turned piece's boxes have their X side along the pallet's Y: its
  // picks are turned a quarter round with their corner +Y on the point.
  const double along_x = piece.turned ? root->box_y : root->box_x;
  const double along_y = piece.turned ? root->box_x : root->box_y;
  const int nx = boxes_along(piece.w, along_x), ny = boxes_along(piece.h, along_y);
  // The pick's own X (boxes_x) runs along the pallet's X, or its Y when turned.
  const int n_own_x = piece.turned ? ny : nx, n_own_y = piece.turned ? nx : ny;
  if (n_own_y < root->min_y_boxes || std::min(n_own_x, root->max_x_boxes) < root->min_x_boxes) return true;
  const int kx = group_size(n_own_x, root->max_x_boxes, root->min_x_boxes);
  const int ky = group_size(n_own_y, root->max_y_boxes, root->min_y_boxes);
  if (kx <= 0 || ky <= 0) return true;
  for (int u = 0; u < n_own_x; u += kx) {
    const int gx = std::min(n_own_x - u, kx);
    if (gx < root->min_x_boxes) continue;
    for (int v = 0; v < n_own_y; v += ky) {
      const int gy = std::min(n_own_y - v, ky);
      if (gy < root->min_y_boxes) continue;
      // The pick's lower left corner on the pallet.
      const double px = ox + piece.x + (piece.turned ? v * along_x : u * along_x);
      const double py = oy + piece.y + (piece.turned ? u * along_y : v * along_y);
      layout_entry e{};
      e.location = matrix_make_transform_from_coords("Pick", px, py, 0, 0, 0, piece.turned ? 90 : 0);
      e.boxes_x = gx;
      e.boxes_y = gy;
      e.connection_point = piece.turned ? CORNER_Y : 0;
      format_pallet_corner_ref(e.relative_to, 0);
      e.plus_x = static_cast<int>(std::lround(px));
      e.plus_y = static_cast<int>(std::lround(py));
      if (add_to_buffer(&layout_working, &e) != 0) return false;
    }
  }
  return true;
}

}  // namespace

int best_guillotine_boxes(double area_x, double area_y, double box_x, double box_y) {
  if (area_x <= 0 || area_y <= 0 || box_x <= 0 || box_y <= 0) return 0;
  static Guillotine g;
  if (!g.run(area_x, area_y, box_x, box_y)) return 0;
  return g.best[g.at(static_cast<int>(g.xs.size()) - 1, static_cast<int>(g.ys.size()) - 1)];
}

void fill_guillotine_layout(const layout_block* root, double spill_x, double spill_y) {
  ensure_lists();
  if (root->area_x <= 0 || root->area_y <= 0 || root->box_x <= 0 || root->box_y <= 0) return;
  static Guillotine g;
  if (!g.run(root->area_x, root->area_y, root->box_x, root->box_y)) return;
  std::vector<Guillotine::Piece> pieces;
  g.pieces(static_cast<int>(g.xs.size()) - 1, static_cast<int>(g.ys.size()) - 1, 0, 0, &pieces);
  double used_x = 0, used_y = 0;
  for (const auto& p : pieces) {
    const double along_x = p.turned ? root->box_y : root->box_x;
    const double along_y = p.turned ? root->box_x : root->box_y;
    used_x = std::max(used_x, p.x + boxes_along(p.w, along_x) * along_x);
    used_y = std::max(used_y, p.y + boxes_along(p.h, along_y) * along_y);
  }
  // Centred on the pallet: the spill is shared by both edges.
  const double ox = (root->area_x - 2 * spill_x - used_x) / 2;
  const double oy = (root->area_y - 2 * spill_y - used_y) / 2;
  for (const auto& p : pieces)
    if (!add_piece_picks(root, p, ox, oy)) return;
}

void suggest_pall_layout(layout_block* root, double spill_x, double spill_y) {
  generate_pall_layout(root);
  clear_list(&layout_working);
  fill_guillotine_layout(root, spill_x, spill_y);
  keep_better_layout();
}

void layout_entry_row(const layout_entry* entry, int row, int rotate_180, sBLine* out) {
  zero_bline(out);
  sMatrix location = entry->location;
  matrix_calculate_and_fill_Rotations(&location);
  double angle = location.elements[2][MATRIX_WORLD_COLUMN];
  int corner = entry->connection_point;
  char reference[LAYOUT_REF_SIZE];
  str_set(reference, entry->relative_to, LAYOUT_REF_SIZE);
  if (rotate_180) {
    angle += 180;
    if (angle >= 360) angle -= 360;
    corner ^= 3;
    if (!search(reference, "PAL")) {
      const char* dash = strchr(reference, '-');
      const int n = atoi(reference);
      const char* letter = dash;
      while (letter && *letter == '-') letter++;
      if (dash && letter && *letter) format_place_corner_ref(reference, n - 1, (*letter - 'A') ^ 3);
    }
  }
  // Angles are whole quarter turns: rounding keeps the text free of the
  // last digits of the angle calculation.
  angle = std::round(angle * 1000) / 1000;
  if (angle == 0) angle = 0;  // no "-0"
  char text[40];
  add_int_to_bline(out, 0, row);
  add_twig_to_bline(out, 1, "3");
  add_twig_to_bline(out, 2, entry->boxes_turned ? "Rotated" : "");
  add_int_to_bline(out, 3, entry->boxes_x);
  add_int_to_bline(out, 4, entry->boxes_y);
  snprintf(text, sizeof text, "%g", angle);
  add_twig_to_bline(out, 5, text);
  add_twig_to_bline(out, 6, reference);
  // The grid's own form of a corner, which its read-back parses.
  snprintf(text, sizeof text, "%d-%c", row, 'A' + (corner & 3));
  add_twig_to_bline(out, 7, text);
  if (entry->plus_x != 0) add_int_to_bline(out, 8, entry->plus_x);
  else add_twig_to_bline(out, 8, "");
  if (entry->plus_y != 0) add_int_to_bline(out, 9, entry->plus_y);
  else add_twig_to_bline(out, 9, "");
  add_twig_to_bline(out, 10, "");
  add_twig_to_bline(out, 11, LAYOUT_PATH);
  add_twig_to_bline(out, 12, "");
  add_twig_to_bline(out, 13, "");
}
