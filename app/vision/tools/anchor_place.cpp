#include "app/vision/tools/anchor_place.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Scales beyond these are not looked at: the block search finds no anchor
// stretched that far.
constexpr double SCALE_LOW = 0.5;
constexpr double SCALE_HIGH = 2.0;
// Fewer blocks than this inside the picture compare nothing.
constexpr long FEWEST_BLOCKS = 16;
constexpr double NO_FIT = -2;

// The window's local positions in the picture: local (d, w) lies at
// origin + w along + d across.
struct window_frame {
  double ox, oy, ux, uy, vx, vy;
  bool upright;
  double spacing;  // the magnification the blocks are laid out with
};

bool frame_of(const mez_find* find, float magnification, window_frame* f) {
  if (!find_geometry_usable(find)) return false;
  f->upright = !(std::fabs(find->prop_values[4]) >= 0.5);
  if (f->upright) {
    // As the quick sampler reads the window: along the picture's axes.
    f->ox = find->prop_values[0];
    f->oy = find->prop_values[1];
    f->ux = 1, f->uy = 0, f->vx = 0, f->vy = 1;
    f->spacing = magnification;
    return std::isfinite(f->spacing) && f->spacing >= 1 && f->spacing <= 3;
  }
  double x, y;
  if (!find_point_at(find, 0, 0, &f->ox, &f->oy) || !find_point_at(find, 0, 1, &x, &y))
    return false;
  f->ux = x - f->ox, f->uy = y - f->oy;
  if (!find_point_at(find, 1, 0, &x, &y)) return false;
  f->vx = x - f->ox, f->vy = y - f->oy;
  f->spacing = 1;  // the turned sampler takes no magnification
  return true;
}

// Where a block row or column of index i begins, as the samplers lay them out.
double block_start(int i, double spacing) { return 4 * std::trunc(i * spacing); }

// The anchor's sample points (two rows and two columns a block, 2 pixels
// apart, as the samplers take them) from its centre, and its block levels
// (below 0 where it has no sample).
struct anchor_layout {
  int rows = 0, columns = 0;
  long sampled = 0;
  std::vector<double> row_at, column_at, levels;
  double centre_d = 0, centre_w = 0;

  bool make(const anchor_signature* a, double spacing) {
    rows = std::min<int>(std::max<int>(a->grid_rows, 0), SIGNATURE_BLOCKS);
    columns = std::min<int>(std::max<int>(a->grid_columns, 0), SIGNATURE_BLOCKS);
    row_at.clear();
    column_at.clear();
    levels.clear();
    if (rows < 2 || columns < 2) return false;
    centre_d = (block_start(rows - 1, spacing) + 4) / 2;
    centre_w = (block_start(columns - 1, spacing) + 4) / 2;
    for (int i = 0; i < rows; i++)
      for (int k = 0; k < 2; k++) row_at.push_back(block_start(i, spacing) + 2 * k - centre_d);
    for (int j = 0; j < columns; j++)
      for (int k = 0; k < 2; k++) column_at.push_back(block_start(j, spacing) + 2 * k - centre_w);
    double low = 1e9, high = -1e9;
    sampled = 0;
    for (int i = 0; i < rows; i++)
      for (int j = 0; j < columns; j++) {
        const int k = SIGNATURE_BLOCKS * i + j;
        const double level = a->block_samples[k] == 0 ? -1 : a->block_levels[k];
        levels.push_back(level);
        if (level < 0) continue;
        sampled++;
        low = std::min(low, level);
        high = std::max(high, level);
      }
    return sampled >= FEWEST_BLOCKS && high > low;
  }
};

// A placement: the anchor's centre at local (d, w), stretched by scale_d
// across and scale_w along.
struct placement {
  double d, w, scale_d, scale_w;
};

// Which blocks a comparison takes: every stride-th block row and column,
// and of each block the first taken x taken of its four samples.
struct thinning {
  int stride, taken;
};
// A comparison takes about this many blocks at most: a coarse one with one
// sample a block, a fine one with all four.
constexpr long COARSE_BLOCKS = 600;
constexpr long FINE_BLOCKS = 2500;

// The sums of a correlation.
struct correlation_sums {
  double sa = 0, saa = 0, sp = 0, spp = 0, sap = 0;
  long n = 0;
  void add(double a, double p) {
    sa += a, saa += a * a, sp += p, spp += p * p, sap += a * p;
    n++;
  }
  double correlation() const {
    const double va = n * saa - sa * sa, vp = n * spp - sp * sp;
    if (n < FEWEST_BLOCKS || !(va > 0 && vp > 0)) return NO_FIT;
    return (n * sap - sa * sp) / std::sqrt(va * vp);
  }
};

class level_comparison {
 public:
  // The picture, the window's frame and the anchor the next fits compare.
  void use(const image_context* image, const window_frame& frame, const anchor_layout* layout) {
    image_ = image;
    frame_ = frame;
    layout_ = layout;
  }

  // The correlation of the anchor's levels with the picture's under the
  // placement, over the blocks the thinning takes, times the share of
  // those blocks whose samples all lie inside the picture.
  double fit(const placement& p, const thinning& t) {
    long visited = 0;
    const correlation_sums sums = frame_.upright ? upright_sums(p, t, &visited)
                                                 : turned_sums(p, t, &visited);
    const double r = sums.correlation();
    return r == NO_FIT ? NO_FIT : r * sums.n / visited;
  }

 private:
  // Along the picture's axes the sample rows and columns are straight:
  // each row's pixel rows and each column's byte offset are found once.
  correlation_sums upright_sums(const placement& p, const thinning& t, long* visited) {
    const size_t rows = layout_->row_at.size(), columns = layout_->column_at.size();
    top_.resize(rows), bottom_.resize(rows), row_part_.resize(rows);
    at_.resize(columns), column_part_.resize(columns);
    for (size_t k = 0; k < rows; k++) {
      const double y = frame_.oy + p.d + p.scale_d * layout_->row_at[k];
      const double fy = std::floor(y);
      top_[k] = bottom_[k] = nullptr;
      if (!(fy >= 0 && fy + 1 < image_->rows)) continue;
      const int y0 = static_cast<int>(fy);
      if (image_->row_table[y0] == nullptr || image_->row_table[y0 + 1] == nullptr) continue;
      top_[k] = image_->row_table[y0];
      bottom_[k] = image_->row_table[y0 + 1];
      row_part_[k] = y - fy;
    }
    const long step = image_->bytes_per_pixel;
    for (size_t k = 0; k < columns; k++) {
      const double x = frame_.ox + p.w + p.scale_w * layout_->column_at[k];
      const double fx = std::floor(x);
      at_[k] = fx >= 0 && fx + 1 < image_->columns ? static_cast<long>(fx) * step + image_->channel
                                                    : -1;
      column_part_[k] = x - fx;
    }
    const int stride = t.stride, taken = t.taken;
    correlation_sums sums;
    for (int i = 0; i < layout_->rows; i += stride) {
      const double* levels = &layout_->levels[static_cast<size_t>(i) * layout_->columns];
      const bool rows_inside = top_[2 * i] != nullptr && top_[2 * i + 1] != nullptr;
      for (int j = 0; j < layout_->columns; j += stride) {
        if (levels[j] < 0) continue;
        ++*visited;
        if (!rows_inside || at_[2 * j] < 0 || at_[2 * j + 1] < 0) continue;
        double sum = 0;
        for (int r = 2 * i; r < 2 * i + taken; r++)
          for (int c = 2 * j; c < 2 * j + taken; c++) {
            const unsigned char* t = top_[r] + at_[c];
            const unsigned char* b = bottom_[r] + at_[c];
            const double upper = t[0] + column_part_[c] * (t[step] - t[0]);
            const double lower = b[0] + column_part_[c] * (b[step] - b[0]);
            sum += upper + row_part_[r] * (lower - upper);
          }
        sums.add(levels[j], sum / (taken * taken));
      }
    }
    return sums;
  }

  // Along a turned window the signature takes the pixel a sample point
  // falls in, which lies half a pixel up and left of the point on
  // average: the picture is read there too, so that the place found is not
  // half a pixel off.
  correlation_sums turned_sums(const placement& p, const thinning& t, long* visited) {
    const size_t rows = layout_->row_at.size(), columns = layout_->column_at.size();
    row_x_.resize(rows), row_y_.resize(rows), column_x_.resize(columns), column_y_.resize(columns);
    for (size_t k = 0; k < rows; k++) {
      const double d = p.d + p.scale_d * layout_->row_at[k];
      row_x_[k] = d * frame_.vx, row_y_[k] = d * frame_.vy;
    }
    for (size_t k = 0; k < columns; k++) {
      const double w = p.w + p.scale_w * layout_->column_at[k];
      column_x_[k] = frame_.ox - 0.5 + w * frame_.ux;
      column_y_[k] = frame_.oy - 0.5 + w * frame_.uy;
    }
    const int stride = t.stride, taken = t.taken;
    correlation_sums sums;
    for (int i = 0; i < layout_->rows; i += stride) {
      const double* levels = &layout_->levels[static_cast<size_t>(i) * layout_->columns];
      for (int j = 0; j < layout_->columns; j += stride) {
        if (levels[j] < 0) continue;
        ++*visited;
        double sum = 0;
        bool inside = true;
        for (int r = 2 * i; r < 2 * i + taken && inside; r++)
          for (int c = 2 * j; c < 2 * j + taken && inside; c++)
            sum += sample(column_x_[c] + row_x_[r], column_y_[c] + row_y_[r], &inside);
        if (inside) sums.add(levels[j], sum / (taken * taken));
      }
    }
    return sums;
  }

  // The bilinear value at picture position (x, y), pixel (i, j) standing at
  // (i, j) as the samplers read it.
  double sample(double x, double y, bool* inside) const {
    const double fx = std::floor(x), fy = std::floor(y);
    if (!(fx >= 0 && fy >= 0 && fx + 1 < image_->columns && fy + 1 < image_->rows)) {
      *inside = false;
      return 0;
    }
    const int y0 = static_cast<int>(fy);
    const unsigned char* top = image_->row_table[y0];
    const unsigned char* bottom = image_->row_table[y0 + 1];
    if (top == nullptr || bottom == nullptr) {
      *inside = false;
      return 0;
    }
    const long step = image_->bytes_per_pixel;
    const long at = static_cast<long>(fx) * step + image_->channel;
    const double ax = x - fx, ay = y - fy;
    const double upper = top[at] + ax * (top[at + step] - top[at]);
    const double lower = bottom[at] + ax * (bottom[at + step] - bottom[at]);
    return upper + ay * (lower - upper);
  }

  const image_context* image_ = nullptr;
  window_frame frame_{};
  const anchor_layout* layout_ = nullptr;
  std::vector<const unsigned char*> top_, bottom_;
  std::vector<long> at_;
  std::vector<double> row_part_, column_part_;
  std::vector<double> row_x_, row_y_, column_x_, column_y_;
};

// What a placement is worth: its fit, less a little for its distance from
// the block placement, so that of places that fit alike (a straight edge
// fits as well anywhere along itself) the one nearest the block placement
// is kept. At the reach the allowance is about a thousandth, far below what
// a pixel's shift of a textured anchor costs.
constexpr double DISTANCE_ALLOWANCE = 1e-5;  // per square pixel

class placement_search {
 public:
  placement_search(level_comparison& compare, const placement& start, bool scales_free,
                   long blocks)
      : compare_(compare),
        start_(start),
        scales_free_(scales_free),
        coarse_{std::max(2, stride_for(blocks, COARSE_BLOCKS)), 1},
        fine_{stride_for(blocks, FINE_BLOCKS), 2} {}

  double worth(const placement& p, const thinning& t) {
    const double f = compare_.fit(p, t);
    if (f == NO_FIT) return NO_FIT;
    const double dd = p.d - start_.d, dw = p.w - start_.w;
    return f - DISTANCE_ALLOWANCE * (dd * dd + dw * dw);
  }

  // The best placement at whole-pixel shifts of the centre within reach of
  // the start, its scales kept: every second shift over every second block
  // first, then single steps over every block while they gain.
  placement whole_pixels(int reach, double* best_worth) {
    placement best = start_;
    double top = NO_FIT;
    for (int u = -reach; u <= reach; u += 2)
      for (int v = -reach; v <= reach; v += 2) {
        placement p = start_;
        p.d += u, p.w += v;
        const double f = worth(p, coarse_);
        if (f > top) top = f, best = p;
      }
    top = worth(best, fine_);
    for (int moves = 0; moves < 2 * reach && top != NO_FIT; moves++) {
      placement next = best;
      double gained = top;
      for (int u = -1; u <= 1; u++)
        for (int v = -1; v <= 1; v++) {
          if ((u == 0) == (v == 0)) continue;
          placement p = best;
          p.d += u, p.w += v;
          const double f = worth(p, fine_);
          if (f > gained) gained = f, next = p;
        }
      if (!(gained > top)) break;
      top = gained, best = next;
    }
    *best_worth = top;
    return best;
  }

  // Below a pixel: the peak of the parabola through the worth at the
  // whole-pixel best and its two neighbours, across and then along; where
  // the scales are free, then steps of each value (position and scales) up
  // and down, halved when none gains, down to an eighth of a pixel.
  placement below_a_pixel(placement best, double* best_worth) {
    double top = *best_worth;
    for (int k = 0; k < 2; k++) {
      placement low = best, high = best;
      (k == 0 ? low.d : low.w) -= 1;
      (k == 0 ? high.d : high.w) += 1;
      const double f_low = worth(low, fine_), f_high = worth(high, fine_);
      const double bend = f_low - 2 * top + f_high;
      if (f_low == NO_FIT || f_high == NO_FIT || !(bend < 0)) continue;
      const double shift = std::clamp(0.5 * (f_low - f_high) / bend, -0.5, 0.5);
      placement p = best;
      (k == 0 ? p.d : p.w) += shift;
      const double f = worth(p, fine_);
      if (f > top) top = f, best = p;
    }
    if (!scales_free_) {
      *best_worth = top;
      return best;
    }
    double steps[4] = {0.25, 0.25, 0.01, 0.01};
    for (int rounds = 0; rounds < 40 && steps[0] >= 1.0 / 8; rounds++) {
      placement next = best;
      double gained = top;
      for (int k = 0; k < 4; k++)
        for (double sign : {-1.0, 1.0}) {
          placement p = best;
          double* value[4] = {&p.d, &p.w, &p.scale_d, &p.scale_w};
          *value[k] += sign * steps[k];
          if (p.scale_d < SCALE_LOW || p.scale_d > SCALE_HIGH || p.scale_w < SCALE_LOW ||
              p.scale_w > SCALE_HIGH)
            continue;
          const double f = worth(p, fine_);
          if (f > gained) gained = f, next = p;
        }
      if (gained > top) {
        top = gained, best = next;
        continue;
      }
      for (double& step : steps) step /= 2;
    }
    *best_worth = top;
    return best;
  }

 private:
  level_comparison& compare_;
  placement start_;
  bool scales_free_;
  thinning coarse_, fine_;

  // The least stride that takes at most about the number of the blocks.
  static int stride_for(long blocks, long most) {
    int stride = 1;
    while (blocks / (static_cast<long>(stride) * stride) > most) stride++;
    return stride;
  }
};

}  // namespace

bool refine_anchor_place(const image_context* image, const mez_find* find,
                         const anchor_signature* anchor, float magnification, int row_offset,
                         int column_offset, double scale_d, double scale_w, anchor_place* place) {
  if (image == nullptr || find == nullptr || anchor == nullptr || place == nullptr) return false;
  if (image->row_table == nullptr || image->channel < 0 ||
      image->channel >= image->bytes_per_pixel)
    return false;
  window_frame frame;
  if (!frame_of(find, magnification, &frame)) return false;
  // Kept between calls: the search allocates nothing once they have grown.
  static anchor_layout layout;
  static level_comparison compare;
  if (!layout.make(anchor, frame.spacing)) return false;
  compare.use(image, frame, &layout);

  // The block placement's origin, as the search's own blocks lie.
  const double d0 = block_start(row_offset, frame.spacing);
  const double w0 = block_start(column_offset, frame.spacing);
  const int reach = static_cast<int>(std::ceil(ANCHOR_PLACE_REACH * frame.spacing));
  placement starts[2] = {{d0 + layout.centre_d, w0 + layout.centre_w, 1, 1}, {}};
  int count = 1;
  // Where the block search's quarters found the anchor stretched, the
  // scales are looked for too, from 1 and from the quarters' scales (which
  // can lie far off on a plateau of the score); where they found none,
  // the scales stay at 1.
  const bool stretched = scale_d != 1 || scale_w != 1;
  if (stretched && std::isfinite(scale_d) && std::isfinite(scale_w) && scale_d >= SCALE_LOW &&
      scale_d <= SCALE_HIGH && scale_w >= SCALE_LOW && scale_w <= SCALE_HIGH)
    starts[count++] = {d0 + scale_d * layout.centre_d, w0 + scale_w * layout.centre_w, scale_d,
                       scale_w};

  double top = NO_FIT;
  placement best{};
  for (int k = 0; k < count; k++) {
    placement_search search(compare, starts[k], stretched, layout.sampled);
    double f;
    placement p = search.whole_pixels(reach, &f);
    if (f == NO_FIT) continue;
    p = search.below_a_pixel(p, &f);
    if (f > top) top = f, best = p;
  }
  if (top == NO_FIT) return false;
  place->scale_d = best.scale_d;
  place->scale_w = best.scale_w;
  place->d = best.d - best.scale_d * layout.centre_d;
  place->w = best.w - best.scale_w * layout.centre_w;
  place->x = frame.ox + place->w * frame.ux + place->d * frame.vx;
  place->y = frame.oy + place->w * frame.uy + place->d * frame.vy;
  place->fit = compare.fit(best, thinning{1, 2});
  return true;
}
