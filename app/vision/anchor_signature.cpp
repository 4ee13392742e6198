/*
 * Reduces a find's rectangle to coarse grids of grey levels and picks out where dark runs end. A
 * signature is built in a fixed order: one of two samplers fills the block levels and the shared
 * grey_histogram, the histogram's median sets the contrast step, the row scans use both to record
 * edge points, and the edge counts give the start positions. Brightness is cut from that same
 * histogram, so its contents last only until the next measurement. The tile levels are separate:
 * they live in one program-wide buffer that stays allocated between builds.
 */
#include "app/vision/anchor_signature.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "shared/percentiles.h"

// Null until make_tile_levels first succeeds in allocating it; later builds clear and reuse the
// same block. It holds 50 x 50 four-byte levels (10,000 bytes), then 2,500 tiles of 256 two-byte
// counters (1,280,000 bytes).
unsigned char* tile_levels = nullptr;

namespace {

constexpr int32_t GREEN = 0x8000;
// Keeps contrast x level (level at most 255) inside 32 bits.
constexpr double CONTRAST_LIMIT = 8000000;

int block_index(int i, int j) { return SIGNATURE_BLOCKS * i + j; }

// trunc(v) >> shift, at most limit; 0 for a value that is no number.
int32_t grid_count(double v, int shift, int limit) {
  if (std::isnan(v)) return 0;
  if (v >= limit << shift) return limit;
  if (v <= -(1 << 30)) v = -(1 << 30);
  return static_cast<int32_t>(v) >> shift;
}

int32_t* tile_level_slot(int i, int j) {
  return reinterpret_cast<int32_t*>(tile_levels) + (TILE_COUNT * i + j);
}

uint16_t* tile_counters(int i, int j) {
  return reinterpret_cast<uint16_t*>(tile_levels + 10000) + 256 * (TILE_COUNT * i + j);
}

// The flag is set before the row's limit is tested, so a block beyond the 50th point is still
// marked as an edge but enters no list or count. Duplicates are not filtered: a block reached from
// several candidates is listed and counted each time.
void record_edge_point(anchor_signature* sig, int i, int k) {
  sig->block_flags[block_index(i, k)] = 1;
  int32_t& count = sig->row_point_counts[i];
  if (count >= SIGNATURE_ROW_POINTS) return;
  int16_t* entry = sig->row_points[i][count];
  entry[0] = static_cast<int16_t>(k);
  entry[1] = entry[2] = 0;
  count++;
  sig->column_edge_counts[k]++;
  sig->row_edge_counts[i]++;
  sig->edge_total++;
}

// One scan from block j of row i towards the blocks first .. last (step
// +1 or -1): the block of the steepest rise is recorded once a block lies
// more than the contrast step above the candidate. Returns the block at
// which the scan ended that way, or -1 when it ran out.
int scan_for_edge(anchor_signature* sig, int i, int j, int last, int direction) {
  const int32_t v = sig->block_levels[block_index(i, j)];
  int32_t prev = v, best = 0;
  int best_k = j;
  for (int k = j + direction; direction < 0 ? k >= last : k <= last; k += direction) {
    // An unsampled block leaves prev alone, so the next rise is measured across the gap.
    if (sig->block_samples[block_index(i, k)] == 0) continue;
    const int32_t u = sig->block_levels[block_index(i, k)];
    // Rises are taken between neighbouring sampled blocks, and a tie keeps the one nearer the
    // start. From 40 through 60 to 110 with a step of 50, the scan ends at 110, which also has the
    // steepest rise (50 against 20).
    if (u - prev > best) {
      best = u - prev;
      best_k = k;
    }
    prev = u;
    if (u - v > sig->contrast_step) {
      // A negative contrast step can end the scan without any rise; then nothing is recorded.
      if (best > 0) record_edge_point(sig, i, best_k);
      return k;
    }
  }
  return -1;
}

// The edge points of the dark runs along each block row.
void find_dark_run_edges(anchor_signature* sig) {
  // With a median of 120 and a contrast step of 24, only blocks below 96 count as dark.
  const int32_t low = sig->median_level - sig->contrast_step;
  for (int i = 0; i < sig->grid_rows; i++) {
    int j = 1;
    // The first and last columns are never candidates, because the test reads both neighbours. A
    // single dark block between two brighter ones is passed over.
    while (j < sig->grid_columns - 1) {
      const int32_t* levels = &sig->block_levels[block_index(i, 0)];
      const bool candidate = sig->block_samples[block_index(i, j)] != 0 && levels[j] < low &&
                             !(levels[j - 1] > low && levels[j + 1] > low);
      if (!candidate) {
        j++;
        continue;
      }
      scan_for_edge(sig, i, j, j - 5 > 0 ? j - 5 : 0, -1);
      const int right_end = j + 4 < sig->grid_columns - 1 ? j + 4 : sig->grid_columns - 1;
      const int ended = scan_for_edge(sig, i, j, right_end, +1);
      // Continues behind the bright block that ended the right-hand scan: from 10, an end at 13
      // leads to 14. If that scan ran out, the next block is tried, and its left-hand scan may
      // find the same edge again.
      j = ended >= 0 ? ended + 1 : j + 1;
    }
  }
}

}  // namespace

int measure_brightness(const image_context* image, mez_find* find, int number,
                       mez_program* program, int percent) {
  if (find == nullptr) return 0;
  draw_find_frame(image, find, number, program);
  count_pixels_in_range(image, find, number, 0, program, 0, 256, 10);
  const int level = cutlist_long(grey_histogram, percent, 256);
  trace_number("Brightness", level);
  return level;
}

void make_anchor_signature(const image_context* image, mez_find* find, int number,
                           mez_program* program, anchor_signature* sig, float magnification) {
  if (find == nullptr || sig == nullptr) return;
  // No number counts as zero contrast. After the clamp the product with the median is at most
  // 8,000,000 x 255 = 2,040,000,000, which an int32_t still holds.
  double contrast_value = find->prop_values[9];
  if (std::isnan(contrast_value)) contrast_value = 0;
  if (std::fabs(contrast_value) > CONTRAST_LIMIT)
    contrast_value = std::copysign(CONTRAST_LIMIT, contrast_value);
  const int32_t contrast = static_cast<int32_t>(contrast_value);
  // Both clears are needed: edge points are appended at the row counts, the angled sampler adds to
  // the block sums, and both samplers add to the histogram.
  std::memset(sig, 0, sizeof *sig);
  std::memset(grey_histogram, 0, sizeof grey_histogram);
  sig->grid_columns = grid_count(find->prop_values[2], 2, SIGNATURE_BLOCKS);
  sig->grid_rows = grid_count(find->prop_values[3], 2, SIGNATURE_BLOCKS);
  draw_find_frame(image, find, number, program);
  // The values only: Find_Anchor's property 18 keeps its text.
  find->prop_values[18] = 0.0;
  find->prop_values[19] = 0.0;
  // Without an image the later steps still run, but no block counts as sampled, so no edge is
  // found.
  if (image != nullptr) {
    if (std::fabs(find->prop_values[4]) >= 0.5)
      sample_blocks_angled(image, find, sig);
    else
      sample_blocks_quick(image, find, sig, magnification);
  }
  // Each sampled block has one entry in the histogram, so this is the median of block averages,
  // not of pixels. It must precede the contrast step, whose division truncates: 15 percent of 90
  // gives 13.
  sig->median_level = cutlist_long(grey_histogram, 50, 256);
  sig->contrast_step = contrast * sig->median_level / 100;
  trace_number("LEVEL NW", sig->median_level);
  find_dark_run_edges(sig);
  // The signed counts can be read as unsigned because they are never negative and stay small: 300
  // rows of at most 50 points give a column no more than 15,000.
  sig->start_column = static_cast<int16_t>(cutlist(
      reinterpret_cast<const uint16_t*>(sig->column_edge_counts), 5, sig->grid_columns));
  sig->start_row = static_cast<int16_t>(
      cutlist(reinterpret_cast<const uint16_t*>(sig->row_edge_counts), 5, sig->grid_rows));
  if (program != nullptr && (ongo_trace_on || find_shows_details(find, number, program))) {
    program->detail_colour = GREEN;
    draw_signature_edges(image, find, program, 4, sig);
  }
}

void sample_blocks_quick(const image_context* image, const mez_find* find, anchor_signature* sig,
                         float magnification) {
  for (int i = 0; i < sig->grid_rows; i++)
    for (int j = 0; j < sig->grid_columns; j++) {
      sig->block_samples[block_index(i, j)] = 0;
      sig->block_levels[block_index(i, j)] = 0;
    }
  trace_label("Get Quick");
  const double m = magnification;
  // Returning here leaves every block of the grid unsampled, as cleared above.
  if (!find_geometry_usable(find) || !std::isfinite(m) || std::fabs(m) > 1e6) return;
  const double bottom = image->rows - 4, right = image->columns - 4;
  for (int i = 0; i < sig->grid_rows; i++) {
    // The magnification spreads whole blocks: at 1.5, row 3 lies trunc(4.5) x 4 = 16 pixels from
    // the start. Below 1, several rows read the same pixels.
    const double yd = 4 * std::trunc(i * m) + find->prop_values[1];
    // Written as a negated test so that a NaN is skipped too. Values just above -1 are let in
    // because the cast turns them into 0.
    if (!(yd > -1 && yd < bottom)) continue;
    const int y = static_cast<int>(yd);
    for (int j = 0; j < sig->grid_columns; j++) {
      const double xd = 4 * std::trunc(j * m) + find->prop_values[0];
      if (!(xd > -1 && xd < right)) continue;
      const int x = static_cast<int>(xd);
      const int s = picture_sample(image, x, y) + picture_sample(image, x + 2, y) +
                    picture_sample(image, x, y + 2) + picture_sample(image, x + 2, y + 2);
      const int v = s / 4;
      // The average indexes the histogram directly, so samples must lie in 0..255.
      grey_histogram[v]++;
      sig->block_samples[block_index(i, j)] = 1;
      sig->block_levels[block_index(i, j)] = v;
      sig->block_flags[block_index(i, j)] = 2;
    }
  }
}

void sample_blocks_angled(const image_context* image, const mez_find* find,
                          anchor_signature* sig) {
  trace_label("Get Angled");
  // The line sampler leaves sums in block_levels; the loop below turns them into averages, so four
  // samples adding up to 400 become level 100. The sums must start at zero.
  walk_find_lines(find, 2, [&](int w) { sample_blocks_on_line(image, find, w, 2, sig); });
  for (int i = 0; i < sig->grid_rows; i++)
    for (int j = 0; j < sig->grid_columns; j++) {
      const int b = block_index(i, j);
      if (sig->block_samples[b] == 0) {
        sig->block_flags[b] = 0;
        continue;
      }
      sig->block_levels[b] /= sig->block_samples[b];
      sig->block_flags[b] = 2;
      if (sig->block_levels[b] >= 0 && sig->block_levels[b] <= 255)
        grey_histogram[sig->block_levels[b]]++;
    }
}

void sample_blocks_on_line(const image_context* image, const mez_find* find, int w, int step,
                           anchor_signature* sig) {
  // The shift rounds down, so offset -1 gives block -1 and is rejected; a division would put it in
  // block 0.
  const int j = w >> 2;
  if (j < 0 || j >= SIGNATURE_BLOCKS) return;
  walk_scan_line(image, find, w, step, [&](int t, double x, double y) {
    const int i = t >> 2;
    // Only the upper end is checked: the depth position t is relied on not to be negative.
    if (i >= SIGNATURE_BLOCKS) return;
    const int b = block_index(i, j);
    sig->block_samples[b]++;
    sig->block_levels[b] += picture_sample(image, static_cast<int>(x), static_cast<int>(y));
  });
}

void draw_signature_edges(const image_context* image, const mez_find* find,
                          mez_program* program, int offset_step, const anchor_signature* sig) {
  if (image == nullptr) return;
  walk_find_lines(find, offset_step, [&](int w) {
    draw_signature_edges_on_line(image, find, w, program, 4, sig);
  });
}

void draw_signature_edges_on_line(const image_context* image, const mez_find* find, int w,
                                  mez_program* program, int step, const anchor_signature* sig) {
  const int j = w >> 2;
  if (program == nullptr || j < 0 || j >= SIGNATURE_BLOCKS) return;
  walk_scan_line(image, find, w, step, [&](int t, double x, double y) {
    const int i = t >> 2;
    if (i >= SIGNATURE_BLOCKS || sig->block_flags[block_index(i, j)] != 1) return;
    program->mark_template.mark_colour = program->detail_colour;
    program->mark_template.mark_fill_colour = 0;
    add_result_mark(program, 1, x, y, 2, 2);
  });
}

// Zero also stands for a tile outside the grid or the last find's rectangle, and for a buffer not
// yet built.
int32_t tile_level(int i, int j) {
  if (tile_levels == nullptr || i < 0 || j < 0 || i >= TILE_COUNT || j >= TILE_COUNT) return 0;
  return *tile_level_slot(i, j);
}

bool make_tile_levels(const image_context* image, mez_find* find, int step) {
  if (find == nullptr) return false;
  const int rows = grid_count(find->prop_values[3], 5, TILE_COUNT);
  const int columns = grid_count(find->prop_values[2], 5, TILE_COUNT);
  if (tile_levels == nullptr) {
    // Four-byte storage, so that the levels and counters lie aligned.
    tile_levels = reinterpret_cast<unsigned char*>(new (std::nothrow)
                                                       uint32_t[TILE_LEVELS_SIZE / 4]);
    if (tile_levels == nullptr) {
      trace_label("Tile Levels Memory Error");
      return false;
    }
  }
  // The whole buffer is cleared, so neither old counts nor levels of a larger earlier rectangle
  // remain.
  std::memset(tile_levels, 0, TILE_LEVELS_SIZE);
  set_prop_real(find, 18, 0.0);
  set_prop_real(find, 19, 0.0);
  set_find_frames(find);
  if (image != nullptr)
    walk_find_lines(find, step, [&](int w) { sample_tiles_on_line(image, find, w, step); });
  // Medians wait until all lines are walked, since a tile collects its samples from many lines.
  for (int i = 0; i < rows; i++)
    for (int j = 0; j < columns; j++) *tile_level_slot(i, j) = cutlist(tile_counters(i, j), 50, 256);
  return true;
}

void sample_tiles_on_line(const image_context* image, const mez_find* find, int w, int step) {
  const int j = w >> 5;
  if (tile_levels == nullptr || j < 0 || j >= TILE_COUNT) return;
  walk_scan_line(image, find, w, step, [&](int t, double x, double y) {
    const int i = t >> 5;
    if (i >= TILE_COUNT) return;
    tile_counters(i, j)[picture_sample(image, static_cast<int>(x), static_cast<int>(y))]++;
  });
}
