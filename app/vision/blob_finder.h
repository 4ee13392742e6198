// The blob finder: groups the marked pixels of a 16-bit label image into
// connected regions (8-connectivity), keeps each region's statistics and
// extreme points, rejects regions outside their class's size window and
// chooses one region. Marks are negative (-k for class k, 1..99), blobs
// are numbered 1 and up in the image after a run.
#pragma once

#include <cstdint>

#include "shared/points_lines.h"

constexpr int BLOB_MAX_RECORDS = 255;
constexpr int BLOB_CLASSES = 100;

// Only pixels of value -1 start a region, any negative neighbour joins it.
constexpr int32_t BLOB_SEED_MINUS_ONE = 0x10;
// Choose the region with the largest mean row (wins over the next).
constexpr int32_t BLOB_SELECT_MAX_ROW = 0x40;
// Choose the region with the smallest mean row.
constexpr int32_t BLOB_SELECT_MIN_ROW = 0x80;

struct blob_class_limit {
  int32_t min_pixels;
  int32_t max_pixels;  // 0: no window
};

struct blob_image {
  int32_t flags;
  int32_t extra_dilations;  // dilation steps before labelling
  int32_t rows;
  int32_t columns;
  int32_t mode;  // 0..3; any other value makes the finder return at once
  blob_class_limit class_limits[BLOB_CLASSES];
  int16_t* label_image;
  int16_t* work_image;
  int32_t image_bytes;  // bytes of each image the buffers were made for
};

struct blob_record {
  int32_t class_number;  // class k of the seed pixel
  sPoint centre;         // x mean row, y mean column, valid 1
  sPoint max_row_point;
  sPoint min_row_point;
  sPoint min_column_point;
  sPoint max_column_point;
  int32_t pixels;
  int32_t min_row, max_row, min_column, max_column;
};

// The results of the last run: blobs are 1 .. blob_count - 1; record 0 is
// never used; blob_selected is 1 (a zeroed record) when there is none.
extern blob_record blob_records[BLOB_MAX_RECORDS];
extern int blob_count;
extern int blob_selected;

// Re-sizes both images when rows x columns x 2 differs from image_bytes and
// zeroes the label image then.
// Also known as `prepare_blob_image`.
void blob_image_size(blob_image* image);
// Labels the image and fills the results. morphology: blob_morphology bits.
// Also known as `find_blobs`.
void blob_find(blob_image* image, int morphology);
// Bit 1 a dilation, 2 an erosion, 8 an erosion then a dilation, 4 a
// dilation then an erosion; several bits run in the order 1, 2, 8, 4.
void blob_morphology(int bits);
// One step on the inner pixels of the image of the current run.
void blob_dilate();
void blob_erode();
// Fills the region of seed value v from (row, column) with label n,
// depth first in the finder's neighbour order, counting into
// blob_records[n] (used by blob_find; the image is that of the current run).
void blob_fill(int row, int column, int v, int n);
