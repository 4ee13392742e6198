// The view of a camera frame or a picture file as rows of pixels, as the
// measurement tools and the colour views read it: row_table[y] points at
// the first byte of picture row y, each pixel bytes_per_pixel bytes (blue,
// green, red first when there are three or more).
#pragma once

#include <cstdint>

constexpr int32_t PICTURE_OWNS_PIXELS = 0x1;
constexpr int32_t PICTURE_BOTTOM_UP = 0x2;
// Also known as `image_buffer`.
struct sPicture {
  int32_t flags;            // PICTURE_OWNS_PIXELS, PICTURE_BOTTOM_UP
  int32_t rows;             // height in pixels
  int32_t columns;          // width in pixels
  int32_t bytes_per_pixel;  // 1 grey, 3 and more colour
  int32_t stride;           // columns x bytes_per_pixel
  unsigned char* own_pixels;
  unsigned char** row_table;   // rows + 2 row starts, null before the first set-up
  uint32_t* hue_saturation;    // 360 x 100 counters of the colour views, null until used
  // Sizes of the buffers above as allocated (the pixel memory only grows
  // with init_picture, the row table follows the rows; never freed).
  int32_t own_size;
  int32_t row_table_size;
  // Set by the program run before each find's tool: the find's input pane
  // and the byte within a pixel that the searches read.
  int32_t pane_number;
  int32_t channel_index;
};

// The first byte of pixel (x, y), or null outside the picture or before
// it has rows.
inline unsigned char* picture_pixel(const sPicture* picture, int x, int y) {
  if (picture == nullptr || picture->row_table == nullptr) return nullptr;
  if (x < 0 || y < 0 || x >= picture->columns || y >= picture->rows) return nullptr;
  unsigned char* row = picture->row_table[y];
  if (row == nullptr) return nullptr;
  return row + static_cast<long>(x) * picture->bytes_per_pixel;
}
