// Pictures held in memory for the vision tests: a pixel buffer with its
// row table, in the layout the camera set hands the tools.
#pragma once

#include <vector>

#include "app/vision/picture_view.h"

struct test_picture {
  std::vector<unsigned char> pixels;
  std::vector<unsigned char*> rows;
  sPicture view{};

  test_picture(int width, int height, int bytes_per_pixel, unsigned char fill = 0)
      : pixels(static_cast<size_t>(width) * height * bytes_per_pixel, fill),
        rows(height + 2, nullptr) {
    for (int y = 0; y < height; y++)
      rows[y] = pixels.data() + static_cast<size_t>(y) * width * bytes_per_pixel;
    view.rows = height;
    view.columns = width;
    view.bytes_per_pixel = bytes_per_pixel;
    view.stride = width * bytes_per_pixel;
    view.row_table = rows.data();
  }
  // Bytes blue, green, red of a colour pixel.
  void set(int x, int y, unsigned char b, unsigned char g, unsigned char r) {
    unsigned char* p = picture_pixel(&view, x, y);
    p[0] = b;
    if (view.bytes_per_pixel >= 3) {
      p[1] = g;
      p[2] = r;
    }
  }
  sPicture* get() { return &view; }
};

