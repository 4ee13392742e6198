/*
 * Stores block signatures of a find's rectangle as files and looks for them again in another
 * rectangle. Teaching captures a record, saves it and copies it into the cache slots of the same
 * name. Finding brings the camera's slots in line with a list, captures the search rectangle and
 * runs search_anchors: a coarse scan fills anchor_ranking, which is copied and cleared, then scans
 * at step 1 around the kept placements fill it again. The winner is refined on the pixels before
 * its results reach the properties. Buffers, cache, rankings and the refining memo are shared, so
 * one search must end before another starts.
 */
#include "app/vision/tools/anchor_tools.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <unistd.h>

#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/tools/anchor_place.h"
#include "app/vision/edge_search.h"
#include "app/vision/value_labels.h"
#include "shared/text_utils.h"

anchor_slots anchor_cache[ANCHOR_CAMERAS];
// The row is the anchor's list position. Both passes rank into this table, so search_anchors
// clears it before each of them.
anchor_match anchor_ranking[ANCHOR_LIST_LIMIT][ANCHOR_RANKS];
// The refining pass takes its centres from here, as its own ranking changes anchor_ranking
// meanwhile.
anchor_match coarse_ranking[ANCHOR_LIST_LIMIT][ANCHOR_RANKS];

namespace {

constexpr int32_t RED = 0x0000FF;
constexpr int NAME_CAPACITY = 80;
constexpr int LABEL_RAISE = 30;  // the label stands this many pixels above the point
constexpr int PATH_SIZE = ITEM_TEXT_SIZE;

// The teach and search buffers, each made on its tool's first run.
anchor_signature* teach_buffer = nullptr;
anchor_signature* search_buffer = nullptr;

// The scratch copy of a find for the marks of the anchor found.
mez_find* marked_find = nullptr;

// A record on the heap, cleared; null (traced) when it cannot be had.
anchor_signature* new_record(const char* what) {
  auto* record = new (std::nothrow) anchor_signature();
  if (record == nullptr) trace_pair("Anchor Memory Error", what);
  return record;
}

// Names that differ in their first character are settled without the call.
bool same_anchor_name(const char* a, const char* b) {
  return a[0] == b[0] && strings_compare(a, b);
}

// The magnification of a property value: held to 1 .. 3 (a value that is
// no number stays, and the quick sampler then samples nothing).
float magnification_of(double value) {
  // Both comparisons below are false for NaN, so it passes through unchanged, while 0.4 becomes 1
  // and 7 becomes 3.
  float m = static_cast<float>(value);
  if (1.0f > m) m = 1.0f;
  if (m > 3.0f) m = 3.0f;
  return m;
}

// The anchor file of the name, false (traced) when the name would lead
// out of the anchor folder.
bool anchor_path(char* path, const char* name) {
  // Zero is the success result here. The callers stop on false before they touch a file or the
  // cache.
  if (make_group_file_name(path, GRP_ANCHOR, name, "DAT") == 0) return true;
  trace_pair("Anchor Name Refused", name);
  return false;
}

// Whether the grid sizes, the row list lengths and every listed column of
// a record lie inside its arrays, as the search reads them.
bool record_in_bounds(const anchor_signature* r) {
  if (r->grid_columns < 0 || r->grid_columns > SIGNATURE_BLOCKS) return false;
  if (r->grid_rows < 0 || r->grid_rows > SIGNATURE_BLOCKS) return false;
  // Rows beyond grid_rows are checked too, so a bad length in an unused row also rejects the
  // record.
  for (int row = 0; row < SIGNATURE_BLOCKS; row++) {
    const int32_t length = r->row_point_counts[row];
    if (length < 0 || length > SIGNATURE_ROW_POINTS) return false;
    for (int e = 0; e < length; e++) {
      const int16_t column = r->row_points[row][e][0];
      // With grid_columns 0 no column can pass, so such a record is accepted only when its row
      // lists are empty.
      if (column < 0 || column >= r->grid_columns) return false;
    }
  }
  return true;
}

// Writes the record whole beside the file and renames it over the file.
bool write_record(const char* path, const anchor_signature* record) {
  // The process number keeps two processes from writing the same temporary file; the 32 extra
  // bytes hold the number and the ending.
  char beside[PATH_SIZE + 32];
  std::snprintf(beside, sizeof beside, "%s.%ld.part", path, static_cast<long>(getpid()));
  FILE* f = std::fopen(beside, "wb");
  if (f == nullptr) return false;
  bool whole = std::fwrite(record, sizeof *record, 1, f) == 1;
  // Buffered bytes may reach the disk only at the close, so its result counts as well. The close
  // stands first in the expression so that it also runs after a short write.
  whole = std::fclose(f) == 0 && whole;
  // The rename replaces the old file in one step, so a reader finds either the old record or the
  // new one, not a mixture.
  if (whole && std::rename(beside, path) == 0) return true;
  std::remove(beside);
  return false;
}

// The table is taken by reference so that sizeof covers all of it; a pointer parameter would give
// only a pointer's size.
void clear_rankings(anchor_match (&ranking)[ANCHOR_LIST_LIMIT][ANCHOR_RANKS]) {
  std::memset(static_cast<void*>(ranking), 0, sizeof ranking);
}

// The camera's cache with at least n slots, the new ones cleared; false
// (traced) when they cannot be had, and the cache stays as it was.
bool grow_cache(anchor_slots& cache, int n) {
  if (cache.count >= n) return true;
  // The larger array is completed before the cache is touched, which is what lets a failure leave
  // the cache as it was.
  auto** records = new (std::nothrow) anchor_signature*[n];
  if (records == nullptr) {
    trace_label("Anchor Cache Memory Error");
    return false;
  }
  for (int i = 0; i < cache.count; i++) records[i] = cache.records[i];
  for (int i = cache.count; i < n; i++) {
    records[i] = new (std::nothrow) anchor_signature();
    if (records[i] != nullptr) continue;
    trace_label("Anchor Cache Memory Error");
    // Only the new records are deleted, as those below cache.count still belong to the cache.
    // Growing from 3 to 8 with a failure at i = 6 deletes records 3, 4 and 5.
    for (int k = cache.count; k < i; k++) delete records[k];
    delete[] records;
    return false;
  }
  // Only the old pointer array goes; its records live on at the same addresses in the new one.
  delete[] cache.records;
  cache.records = records;
  cache.count = n;
  return true;
}

// The whole number at the start of a text, held to -1 .. limit + 1.
int leading_count(const char* text, int limit) {
  // A text without a leading number gives 0. The value is held in range while still a long, so the
  // narrowing to int cannot change it: with limit 20, "500" gives 21.
  const long n = std::strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(n, -1, limit + 1));
}

// Keeps block offsets below SIGNATURE_BLOCKS, which the index of refined_placements relies on.
int grid_size(int32_t cells) { return std::clamp<int32_t>(cells, 0, SIGNATURE_BLOCKS); }

// The first of from, from + step, ... at or beyond 0.
long first_inside(long from, long step) {
  // Negative starts move up by whole steps, so the grid of placements keeps its phase: from -7
  // with step 3 the result is -7 + 9 / 3 * 3 = 2, as in -7, -4, -1, 2.
  if (from >= 0) return from;
  return from + (-from + step - 1) / step * step;
}

// The placements of one anchor that the refining pass scored in this
// search: the windows of an anchor's three candidates overlap (they are
// often neighbours on one peak), and a placement scores the same each
// time, so its candidate is taken again instead of scoring it anew.
struct refined_placements {
  // A cell counts as scored only while its stamp equals anchor_stamp, so changing the anchor needs
  // no clearing of the whole grid.
  std::vector<uint32_t> stamp = std::vector<uint32_t>(SIGNATURE_BLOCKS * SIGNATURE_BLOCKS, 0);
  std::vector<uint32_t> slot = std::vector<uint32_t>(SIGNATURE_BLOCKS * SIGNATURE_BLOCKS, 0);
  std::vector<anchor_candidate> scored;
  uint32_t anchor_stamp = 0;
  void next_anchor() {
    scored.clear();
    // When the counter wraps to 0 it would match cells never used, so the stamps are cleared and
    // counting restarts at 1.
    if (++anchor_stamp == 0) {
      std::fill(stamp.begin(), stamp.end(), 0);
      anchor_stamp = 1;
    }
  }
  // The candidate scored at (x, y) before, or null.
  const anchor_candidate* find(long x, long y) const {
    const long at = y * SIGNATURE_BLOCKS + x;
    // The pointer leads into scored, which a later keep may move, so the candidate must be copied
    // before the next keep.
    return stamp[at] == anchor_stamp ? &scored[slot[at]] : nullptr;
  }
  void keep(long x, long y, const anchor_candidate& c) {
    const long at = y * SIGNATURE_BLOCKS + x;
    stamp[at] = anchor_stamp;
    // The size before the push is the index the new candidate will get.
    slot[at] = static_cast<uint32_t>(scored.size());
    scored.push_back(c);
  }
};
// Set while search_anchors refines.
refined_placements* refining = nullptr;

// The aids of one search, made on the first search and kept, filled anew
// by every search; what cannot be had is left out, and the score then
// takes its look-ups, with the same result.
struct search_aid_store {
  anchor_weight_map* search_weights = nullptr;
  anchor_point_walk* walks[2] = {};
  anchor_weight_map* anchor_weights[ANCHOR_LIST_LIMIT] = {};
  bool made = false;
  anchor_search_aids fill(const anchor_signature* search, anchor_signature* const* anchors, int n,
                          int step) {
    if (!made) {
      // Set before the allocations, so one that failed is not tried again in later searches.
      made = true;
      search_weights = new (std::nothrow) anchor_weight_map;
      for (anchor_point_walk*& walk : walks) walk = new (std::nothrow) anchor_point_walk;
      for (anchor_weight_map*& map : anchor_weights) map = new (std::nothrow) anchor_weight_map;
    }
    anchor_search_aids aids;
    if (search_weights != nullptr) {
      make_anchor_weight_map(search, search_weights);
      aids.search_weights = search_weights;
    }
    const int steps[2] = {step, 1};
    for (int k = 0; k < 2; k++)
      if (walks[k] != nullptr && (k == 0 || step != 1)) {
        // With a coarse step of 1 the first walk serves both passes, and the second is left null.
        make_anchor_point_walk(search, steps[k], walks[k]);
        aids.walks[k] = walks[k];
      }
    for (int q = 0; q < n; q++)
      if (anchor_weights[q] != nullptr) {
        make_anchor_weight_map(anchors[q], anchor_weights[q]);
        aids.anchor_weights[q] = anchor_weights[q];
      }
    // The pointers lead into this store, so the returned aids describe the current search only
    // until the next fill.
    return aids;
  }
};

// The best entry 0 over the anchors, the lower anchor on equal scores.
const anchor_match* best_of(const anchor_match (&ranking)[ANCHOR_LIST_LIMIT][ANCHOR_RANKS],
                            int n) {
  // Looking at entry 0 of each row is enough because rank_anchor_match keeps rows in descending
  // order. With nothing ranked the result is a cleared entry with score 0.
  const anchor_match* best = &ranking[0][0];
  for (int k = 1; k < std::min(n, ANCHOR_LIST_LIMIT); k++)
    if (ranking[k][0].candidate.score > best->candidate.score) best = &ranking[k][0];
  return best;
}

}  // namespace

// The capture runs in every case, in an exit program too; only the save depends on a name in text
// 10 and on the program's flag. A null program does not count as production.
mez_find* teach_anchor_tool(const sPicture* picture, mez_find* find, int index,
                            mez_program* program) {
  if (find == nullptr) return find;
  const float m = magnification_of(find->prop_values[12]);
  if (teach_buffer == nullptr) teach_buffer = new_record("Teach_Anchor");
  if (teach_buffer == nullptr) return find;
  const image_context image = make_image_context(picture, find->output_pane);
  make_anchor_signature(picture != nullptr ? &image : nullptr, find, index, program, teach_buffer,
                        m);
  // The exit sequence's run teaches nothing: a Teach_Anchor row left in a
  // production program would rewrite its anchor at every lot, with whatever
  // lot stood at the camera.
  const bool production = program != nullptr && (program->flags & MEZ_EXIT_PROGRAM) != 0;
  if (find->prop_texts[10][0] != 0) {
    if (!production)
      save_anchor_picture(trunc_value(find->prop_values[11]), find->prop_texts[10], teach_buffer);
    else
      tracef("%s %s", "Anchor Not Taught In Production", find->prop_texts[10]);
  }
  return find;
}

void save_anchor_picture(int camera, const char* name, anchor_signature* record) {
  if (name == nullptr || name[0] == 0 || record == nullptr) return;
  char path[PATH_SIZE];
  if (!anchor_path(path, name)) return;
  // The name goes into the record before the write, so the file and the cache copies both carry
  // the name that later comparisons look for.
  str_set(record->anchor_name, name, NAME_CAPACITY);
  tracef("%s %s", "Save ", path);
  // A failed write is only traced; the cache refresh below still follows.
  if (!write_record(path, record)) tracef("%s %s %s", "Anchor Not Saved", path, std::strerror(errno));
  if (camera != 0 && camera != 1) return;
  const anchor_slots& cache = anchor_cache[camera];
  // The loop does not stop at the first hit, since a list may name an anchor twice. A slot that is
  // the record itself is left out because memcpy must not copy a block onto itself.
  for (int i = 0; i < cache.count; i++)
    if (cache.records[i] != record && same_anchor_name(cache.records[i]->anchor_name, record->anchor_name))
      std::memcpy(static_cast<void*>(cache.records[i]), record, sizeof *record);
}

void load_anchor_picture(const char* name, anchor_signature* record) {
  if (name == nullptr || name[0] == 0 || record == nullptr) return;
  char path[PATH_SIZE];
  if (!anchor_path(path, name)) return;
  tracef("%s %s", "Load ", path);
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return;
  // Counting in bytes rather than whole records lets a short file through, and the bounds check
  // then judges the result.
  const size_t read = std::fread(record, 1, sizeof *record, f);
  std::fclose(f);
  // Names are compared as texts: a file's name ends within its field.
  record->anchor_name[NAME_CAPACITY - 1] = 0;
  if (read > 0 && !record_in_bounds(record)) {
    tracef("%s %s", "Anchor File Out Of Bounds", path);
    // This also empties the name, so find_anchor_tool will not take the slot for a loaded anchor
    // and reads the file again on its next run.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
  }
}

// Each early return before the search leaves without storing a result property here. The cache is
// filled before the capture, and the search needs both.
mez_find* find_anchor_tool(const sPicture* picture, mez_find* find, int index,
                           mez_program* program) {
  if (find == nullptr) return find;
  const int step = std::max(1, trunc_value(find->prop_values[10]));
  int camera = trunc_value(find->prop_values[13]);
  if (camera != 0 && camera != 1) camera = 0;
  const float m = magnification_of(find->prop_values[14]);
  if (search_buffer == nullptr) search_buffer = new_record("Find_Anchor");
  if (search_buffer == nullptr) return find;
  set_find_frames(find);
  if (find->prop_texts[11][0] == 0) return find;
  sUser* list = get_item_by_name(GRP_LIST_OF_ANCHORS, find->prop_texts[11]);
  if (list == nullptr) return find;
  // Field 2 of the list item holds the count and the names start at field 3, so entry i stands in
  // field 3 + i.
  int n = leading_count(item_field_value(list, 2), ANCHOR_LIST_LIMIT);
  tracef("%s %s", "List of Anchors", list->Name);
  if (n == 0) return find;
  n = std::min(n, ANCHOR_LIST_LIMIT);
  anchor_slots& cache = anchor_cache[camera];
  if (!grow_cache(cache, n)) return find;
  for (int i = 0; i < n; i++) {
    const char* entry = item_field_value(list, 3 + i);
    anchor_signature* slot = cache.records[i];
    tracef("%s: %s: %s", "Names", entry, slot->anchor_name);
    // Slots go by list position, not by name alone: changing a list from A, B to B, A loads both
    // again. A slot whose file was missing has an empty name and is tried again at every run.
    if (same_anchor_name(slot->anchor_name, entry)) continue;
    // A slot without a readable file holds no anchor.
    std::memset(static_cast<void*>(slot), 0, sizeof *slot);
    load_anchor_picture(entry, slot);
  }

  const image_context image = make_image_context(picture, find->output_pane);
  const image_context* shown = picture != nullptr ? &image : nullptr;
  make_anchor_signature(shown, find, index, program, search_buffer, m);
  static anchor_match best;
  search_anchors(shown, find, index, program, &best, cache.records, n, search_buffer, step, m);
  const anchor_candidate& c = best.candidate;
  tracef("%s =[%8.2f ,%8.2f,%8.2f]", "Mag", m, static_cast<double>(c.anchor_number), c.score);

  // Column 3 holds the translation: the place found on the pixels, or the block placement where
  // that refinement gave nothing.
  const double x = best.picture_point.elements[0][3];
  const double y = best.picture_point.elements[1][3];
  set_prop_int(find, 21, trunc_value(x));
  set_prop_int(find, 22, trunc_value(y));
  set_prop_int(find, 23, c.spare_1);
  set_prop_int(find, 15, trunc_value(c.score));
  set_prop_int(find, 16, c.anchor_number);
  set_prop_real(find, 19, c.scale_x);
  set_prop_real(find, 20, c.scale_y);
  // The numbers above are stored in any case. From here on the anchor number is an index into the
  // list and the cache, so it must lie below n.
  if (c.anchor_number < 0 || c.anchor_number >= n) return find;

  const char* entry = item_field_value(list, 3 + c.anchor_number);
  set_prop_text(find, 17, entry);
  draw_value_label(find, program, trunc_value(x), trunc_value(y) - LABEL_RAISE, entry, c.score, 0,
                   0);
  if (!(ongo_trace_on || find_shows_details(find, index, program)) || program == nullptr) return find;
  if (marked_find == nullptr) marked_find = new (std::nothrow) mez_find;
  if (marked_find == nullptr) return find;
  // The origin is moved on a copy, so the search rectangle in the find itself stays put.
  std::memcpy(static_cast<void*>(marked_find), find, sizeof *find);
  // A block is 4 pixels, so a column offset of 10 adds 40.
  marked_find->prop_values[0] += 4.0 * c.column_offset;
  marked_find->prop_values[1] += 4.0 * c.row_offset;
  // The copied frames still belong to the old origin and are set anew before drawing.
  set_find_frames(marked_find);
  program->detail_colour = RED;
  draw_signature_edges(shown, marked_find, program, 4, cache.records[c.anchor_number]);
  return find;
}

void search_anchors(const image_context* image, mez_find* find, int, mez_program* program,
                    anchor_match* best, anchor_signature* const* anchors, int n,
                    const anchor_signature* search, int step, float magnification) {
  if (find == nullptr || best == nullptr || search == nullptr) return;
  n = std::min(n, ANCHOR_LIST_LIMIT);
  step = std::max(1, step);
  const long slip = trunc_value(find->prop_values[12]);
  clear_rankings(anchor_ranking);
  // The smallest anchor sets the range of the shared coarse scan, and the scan stops larger ones
  // earlier. With 60 search columns and anchors 20 and 30 wide, x_to is 40, but the anchors end at
  // 39 and 29.
  int min_w = SIGNATURE_BLOCKS, min_h = SIGNATURE_BLOCKS;
  for (int q = 0; q < n; q++) {
    min_w = std::min(min_w, grid_size(anchors[q]->grid_columns));
    min_h = std::min(min_h, grid_size(anchors[q]->grid_rows));
  }
  const int columns = grid_size(search->grid_columns), rows = grid_size(search->grid_rows);
  static search_aid_store aid_store;
  const anchor_search_aids aids = aid_store.fill(search, anchors, n, step);
  scan_anchor_positions(find, program, 0, search, anchors, 0, n, step, 0, columns - min_w, step, 0,
                        rows - min_h, step, magnification, &aids);
  // Clearing after the copy makes the final winner come from refined scores alone.
  std::memcpy(static_cast<void*>(coarse_ranking), anchor_ranking, sizeof anchor_ranking);
  clear_rankings(anchor_ranking);

  const double coarse_best = best_of(coarse_ranking, n)->candidate.score;
  // Half a step to each side covers the gaps between coarse placements. Step 4 with slip 1 gives
  // 3, a window of 7 by 7 placements.
  const long half = step / 2 + slip;
  static refined_placements placements;
  refining = &placements;
  for (int k = 0; k < n; k++) {
    // Called once per anchor and not per entry, so that the overlapping windows of its entries
    // share their scores.
    placements.next_anchor();
    for (const anchor_match& entry : coarse_ranking[k]) {
      // The bar is half the best score over all anchors, so weak anchors drop out here: with a
      // best of 0.8, an entry of 0.4 is skipped. Empty entries fail too, even when the best is 0.
      if (!(entry.candidate.score > 0.5 * coarse_best)) continue;
      const long x = entry.candidate.column_offset, y = entry.candidate.row_offset;
      scan_anchor_positions(find, program, 1, search, anchors, k, k + 1, 1, x - half, x + half, 1,
                            y - half, y + half, 1, magnification, &aids);
    }
  }
  // Other callers of scan_anchor_positions must not meet candidates of this search, as the records
  // may change afterwards.
  refining = nullptr;

  *best = *best_of(anchor_ranking, n);
  anchor_candidate& c = best->candidate;
  // Set before the refinement so that a valid point remains if that returns false. The row offset
  // goes first, the column offset second.
  best->picture_point = find_point_frame(find, 4.0 * c.row_offset, 4.0 * c.column_offset);
  // The blocks leave the place coarse: it is refined on the pixels.
  anchor_place place;
  // A search without a match also yields anchor number 0, so the score has to be tested as well.
  if (c.score > 0 && c.anchor_number >= 0 && c.anchor_number < n &&
      refine_anchor_place(image, find, anchors[c.anchor_number], magnification, c.row_offset,
                          c.column_offset, c.scale_y, c.scale_x, &place)) {
    best->picture_point = find_point_frame(find, place.d, place.w);
    // The frame gives the orientation at the refined origin, while its x and y are replaced by
    // those the refinement measured in the picture.
    best->picture_point.elements[0][3] = place.x;
    best->picture_point.elements[1][3] = place.y;
    // The axes cross over in name: scale_w runs along the window and belongs to x, scale_d across
    // it and belongs to y.
    c.scale_x = place.scale_w;
    c.scale_y = place.scale_d;
  }
  if (!ongo_trace_on) return;
  // The angles are written into a copy, so tracing does not alter the result.
  sMatrix angles = best->picture_point;
  matrix_calculate_and_fill_Rotations(&angles);
  const auto& e = angles.elements;
  tracef("%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", "RES POS", e[0][3], e[1][3],
         e[2][3], e[0][MATRIX_WORLD_COLUMN], e[1][MATRIX_WORLD_COLUMN], e[2][MATRIX_WORLD_COLUMN]);
}

void scan_anchor_positions(const mez_find* find, const mez_program* program, int pass,
                           const anchor_signature* search, anchor_signature* const* anchors,
                           int first, int end, int scoring_step, long x_from, long x_to,
                           long x_step, long y_from, long y_to, long y_step, float magnification,
                           const anchor_search_aids* search_aids) {
  if (search == nullptr || anchors == nullptr || x_step < 1 || y_step < 1) return;
  const long columns = grid_size(search->grid_columns), rows = grid_size(search->grid_rows);
  for (int q = std::max(first, 0); q < std::min(end, ANCHOR_LIST_LIMIT); q++) {
    const anchor_signature* anchor = anchors[q];
    const long w = grid_size(anchor->grid_columns), h = grid_size(anchor->grid_rows);
    anchor_score_aids aids;
    if (search_aids != nullptr) {
      aids.anchor_weights = search_aids->anchor_weights[q];
      aids.picture_weights = search_aids->search_weights;
      // A walk is tied to the step it was made for, so one with another step is not used.
      for (const anchor_point_walk* walk : search_aids->walks)
        if (walk != nullptr && walk->step == scoring_step) aids.picture_walk = walk;
    }
    anchor_match quarter_best[2][2];
    bool quarter_found[2][2] = {};
    // Starting from zero scores, a quarter counts as found only once a placement scores above 0 in
    // it.
    std::memset(static_cast<void*>(quarter_best), 0, sizeof quarter_best);
    anchor_match match;
    std::memset(static_cast<void*>(&match), 0, sizeof match);
    anchor_candidate& c = match.candidate;
    // The memo knows a placement by x and y alone, so it serves only the refining pass at step 1,
    // where the anchor and the search record stay the same between its calls.
    refined_placements* known = pass == 1 && scoring_step == 1 ? refining : nullptr;
    // The upper bound is strict: with 40 rows an anchor 38 high is tried at y = 0 and 1, and one
    // 40 high at no place.
    for (long y = first_inside(y_from, y_step); y <= y_to && y < rows - h; y += y_step)
      for (long x = first_inside(x_from, x_step); x <= x_to && x < columns - w; x += x_step) {
        if (const anchor_candidate* before = known ? known->find(x, y) : nullptr) {
          // A known candidate still goes through the quarter comparison below, because
          // quarter_best starts empty in each call.
          c = *before;
          rank_anchor_match(&match);
        } else {
          // Starts from a fresh candidate so that no sums or quarters of the previous placement
          // remain.
          c = anchor_candidate{};
          c.column_offset = static_cast<int32_t>(x);
          c.row_offset = static_cast<int32_t>(y);
          c.step = scoring_step;
          c.anchor_number = q;
          c.refine_pass = pass;
          c.scale_x = c.scale_y = 1.0;
          score_and_rank(find, program, anchor, search, &match, magnification, &aids);
          if (known) known->keep(x, y, c);
        }
        if (pass == 0 || c.score == 0) continue;
        for (int i = 0; i < 2; i++)
          for (int j = 0; j < 2; j++)
            if (c.quadrant_scores[i][j] > quarter_best[i][j].candidate.quadrant_scores[i][j]) {
              quarter_best[i][j] = match;
              quarter_found[i][j] = true;
            }
      }
    // A quarter that no placement scored leaves the combination out: its
    // place would be a guess.
    if (pass == 0 || !(quarter_found[0][0] && quarter_found[0][1] && quarter_found[1][0] &&
                       quarter_found[1][1]))
      continue;
    // The first index is the upper or lower half, the second the left or right half.
    const anchor_candidate& tl = quarter_best[0][0].candidate;
    const anchor_candidate& tr = quarter_best[0][1].candidate;
    const anchor_candidate& bl = quarter_best[1][0].candidate;
    const anchor_candidate& br = quarter_best[1][1].candidate;
    // The combination takes its position from the upper left quarter's best placement; only score
    // and scales are worked out anew.
    anchor_match combined = quarter_best[0][0];
    combined.candidate.score = tl.quadrant_scores[0][0] + tr.quadrant_scores[0][1] +
                               bl.quadrant_scores[1][0] + br.quadrant_scores[1][1];
    // Quarter centres lie w / 2 apart and the shift is the mean of two offsets, so both halves
    // cancel. With w = 40, left offsets 10 and 10 and right offsets 12 and 12, the scale is (24 -
    // 20) / 40 + 1 = 1.1.
    if (w > 0)
      combined.candidate.scale_x =
          static_cast<double>((tr.column_offset + br.column_offset) -
                              (tl.column_offset + bl.column_offset)) / w + 1.0;
    if (h > 0)
      combined.candidate.scale_y =
          static_cast<double>((bl.row_offset + br.row_offset) - (tl.row_offset + tr.row_offset)) /
              h + 1.0;
    // Competes with the single placements and wins only with a higher score.
    rank_anchor_match(&combined);
  }
}

// The caller must have set the candidate's anchor number, since the ranking picks its row by it.
// The magnification is not used.
void score_and_rank(const mez_find* find, const mez_program* program,
                    const anchor_signature* anchor, const anchor_signature* search,
                    anchor_match* match, float, const anchor_score_aids* aids) {
  if (match == nullptr) return;
  score_anchor_match(find, program, anchor, search, &match->candidate, aids);
  rank_anchor_match(match);
}

void rank_anchor_match(const anchor_match* match) {
  if (match == nullptr) return;
  const int q = match->candidate.anchor_number;
  const double score = match->candidate.score;
  // Negative and NaN scores pass this test but are not ranked either, as they exceed no entry,
  // empty ones being 0.
  if (q < 0 || q >= ANCHOR_LIST_LIMIT || !(score != 0)) return;
  anchor_match* entries = anchor_ranking[q];
  for (int i = 0; i < ANCHOR_RANKS; i++) {
    if (!(score > entries[i].candidate.score)) continue;
    // Moving from the end backwards copies each entry before it is overwritten, and the last drops
    // out: 9, 7, 5 with a new 8 becomes 9, 8, 7.
    for (int k = ANCHOR_RANKS - 1; k > i; k--) entries[k] = entries[k - 1];
    entries[i] = *match;
    return;
  }
}

