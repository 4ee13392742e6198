#include "app/vision/blob_finder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

blob_record blob_records[BLOB_MAX_RECORDS];
int blob_count = 1;
int blob_selected = 1;

namespace {

// The image of the current run, for the morphology steps and the fill.
blob_image* current_image = nullptr;

// The fill's neighbour order: below, above, below right, above left, right,
// left, above right, below left.
constexpr int FILL_STEPS[8][2] = {{1, 0}, {-1, 0}, {1, 1}, {-1, -1},
                                  {0, 1}, {0, -1}, {-1, 1}, {1, -1}};

struct fill_frame {
  int32_t row;
  int32_t column;
  int32_t next;  // the neighbour to try next
};

// One stack for every fill of the program, so a large region costs its
// storage once.
std::vector<fill_frame> fill_stack;

void count_pixel(blob_record& record, int row, int column) {
  if (record.pixels == 0) {
    record.min_row = record.max_row = row;
    record.min_column = record.max_column = column;
  } else {
    if (row < record.min_row) record.min_row = row;
    if (row > record.max_row) record.max_row = row;
    if (column < record.min_column) record.min_column = column;
    if (column > record.max_column) record.max_column = column;
  }
  record.pixels++;
  record.centre.x += row;
  record.centre.y += column;
}

// The neighbours a step may take, the smallest (dilation) or largest
// (erosion) of the pixel's eight neighbours and itself.
template <bool dilate>
void morphology_step() {
  blob_image* image = current_image;
  if (image == nullptr || image->label_image == nullptr || image->work_image == nullptr) return;
  const int rows = image->rows;
  const int columns = image->columns;
  if (rows < 3 || columns < 3) return;
  int16_t* in = image->label_image;
  int16_t* out = image->work_image;
  std::memcpy(out, in, static_cast<size_t>(rows) * columns * sizeof(int16_t));
  for (int r = 1; r <= rows - 2; r++) {
    for (int c = 1; c <= columns - 2; c++) {
      int16_t v = in[r * columns + c];
      if (dilate ? v != 0 : v == 0) continue;
      int16_t best = dilate ? 0 : v;
      for (int dr = -1; dr <= 1; dr++)
        for (int dc = -1; dc <= 1; dc++) {
          int16_t n = in[(r + dr) * columns + c + dc];
          if (dilate ? n < best : n > best) best = n;
        }
      out[r * columns + c] = best;
    }
  }
  std::memcpy(in, out, static_cast<size_t>(rows) * columns * sizeof(int16_t));
}

bool accepted(const blob_image* image, const blob_record& record) {
  int k = record.class_number;
  if (k < 0 || k >= BLOB_CLASSES) return false;
  const blob_class_limit& limit = image->class_limits[k];
  if (limit.max_pixels == 0) return true;
  return limit.min_pixels <= record.pixels && record.pixels < limit.max_pixels;
}

void complete_points(blob_record& r) {
  r.centre.x /= r.pixels;
  r.centre.y /= r.pixels;
  r.centre.valid = 1;
  r.max_row_point = r.min_row_point = r.min_column_point = r.max_column_point = r.centre;
  r.max_row_point.x = r.max_row;
  r.min_row_point.x = r.min_row;
  r.min_column_point.y = r.min_column;
  r.max_column_point.y = r.max_column;
}

}  // namespace

void blob_image_size(blob_image* image) {
  if (image == nullptr) return;
  long bytes = static_cast<long>(image->rows) * image->columns * 2;
  if (image->rows <= 0 || image->columns <= 0) bytes = 0;
  if (bytes != image->image_bytes || image->label_image == nullptr) {
    std::free(image->label_image);
    std::free(image->work_image);
    image->label_image = nullptr;
    image->work_image = nullptr;
    image->image_bytes = 0;
    if (bytes > 0 && bytes <= 0x7fffffff) {
      image->label_image = static_cast<int16_t*>(std::malloc(bytes));
      image->work_image = static_cast<int16_t*>(std::malloc(bytes));
      if (image->label_image == nullptr || image->work_image == nullptr) {
        std::free(image->label_image);
        std::free(image->work_image);
        image->label_image = image->work_image = nullptr;
        return;
      }
      image->image_bytes = static_cast<int32_t>(bytes);
    }
  }
  if (image->label_image != nullptr) std::memset(image->label_image, 0, image->image_bytes);
}

void blob_dilate() { morphology_step<true>(); }
void blob_erode() { morphology_step<false>(); }

void blob_morphology(int bits) {
  if (bits & 1) blob_dilate();
  if (bits & 2) blob_erode();
  if (bits & 8) {
    blob_erode();
    blob_dilate();
  }
  if (bits & 4) {
    blob_dilate();
    blob_erode();
  }
}

// Depth first with a stack of our own in place of the call stack: a frame
// is entered (counted and relabelled) when pushed, then tries its eight
// neighbours in order, each only once the one before has been filled. That
// is the visiting order of a recursive fill, without its depth limit: a
// region as large as the whole frame stays one blob. The last column is
// followed like any other, so a region touching the window's right edge
// is not split there.
void blob_fill(int row, int column, int v, int n) {
  blob_image* image = current_image;
  if (image == nullptr || image->label_image == nullptr) return;
  const int rows = image->rows;
  const int columns = image->columns;
  if (row < 0 || row >= rows || column < 0 || column >= columns) return;
  int16_t* pixels = image->label_image;
  const bool any_negative = (image->flags & BLOB_SEED_MINUS_ONE) != 0;
  blob_record* record = (n >= 0 && n < BLOB_MAX_RECORDS) ? &blob_records[n] : nullptr;

  auto enter = [&](int r, int c) {
    int16_t& pixel = pixels[r * columns + c];
    if (record != nullptr && pixel == v) count_pixel(*record, r, c);
    pixel = static_cast<int16_t>(n);
    fill_stack.push_back(fill_frame{r, c, 0});
  };

  fill_stack.clear();
  enter(row, column);
  while (!fill_stack.empty()) {
    fill_frame& frame = fill_stack.back();
    if (frame.next >= 8) {
      fill_stack.pop_back();
      continue;
    }
    int r = frame.row + FILL_STEPS[frame.next][0];
    int c = frame.column + FILL_STEPS[frame.next][1];
    frame.next++;
    if (r < 0 || r >= rows || c < 0 || c >= columns) continue;
    int16_t value = pixels[r * columns + c];
    if (value == v || (any_negative && value < 0)) enter(r, c);
  }
}

void blob_find(blob_image* image, int morphology) {
  blob_count = 1;
  blob_selected = 1;
  if (image == nullptr || image->mode < 0 || image->mode > 3) return;
  if (image->label_image == nullptr) blob_image_size(image);
  if (image->label_image == nullptr) return;
  current_image = image;
  std::memset(blob_records, 0, sizeof blob_records);
  if (morphology != 0) blob_morphology(morphology);
  for (int i = 0; i < image->extra_dilations; i++) blob_dilate();

  const int rows = image->rows;
  const int columns = image->columns;
  int16_t* pixels = image->label_image;
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < columns; c++) {
      int v = pixels[r * columns + c];
      if (v >= 0 || blob_count >= BLOB_MAX_RECORDS) continue;
      if ((image->flags & BLOB_SEED_MINUS_ONE) && v != -1) continue;
      blob_record& record = blob_records[blob_count];
      record.class_number = -v;
      if (record.class_number >= BLOB_CLASSES) continue;
      blob_fill(r, c, v, blob_count);
      if (accepted(image, record))
        blob_count++;
      else
        record = blob_record{};
    }
  }
  // A class of 100 or more leaves its number in the next free record.
  if (blob_count < BLOB_MAX_RECORDS) blob_records[blob_count] = blob_record{};

  for (int b = 1; b < blob_count; b++)
    if (blob_records[b].pixels > 0) complete_points(blob_records[b]);

  for (int b = 2; b < blob_count; b++) {
    const blob_record& candidate = blob_records[b];
    if (candidate.pixels <= 0) continue;
    const blob_record& chosen = blob_records[blob_selected];
    bool better;
    if (image->flags & BLOB_SELECT_MAX_ROW)
      better = candidate.centre.x > chosen.centre.x;
    else if (image->flags & BLOB_SELECT_MIN_ROW)
      better = candidate.centre.x < chosen.centre.x;
    else
      better = candidate.pixels > chosen.pixels;
    if (better) blob_selected = b;
  }
  fill_stack.clear();
}
