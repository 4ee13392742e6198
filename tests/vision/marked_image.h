// A blob image of the test: sized and zeroed, freed at the end of the test.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "app/vision/blob_finder.h"

struct marked_image {
  blob_image image{};
  marked_image(int rows, int columns) {
    image.rows = rows;
    image.columns = columns;
    blob_image_size(&image);
  }
  ~marked_image() {
    std::free(image.label_image);
    std::free(image.work_image);
  }
  marked_image(const marked_image&) = delete;
  marked_image& operator=(const marked_image&) = delete;
  int16_t& at(int row, int column) { return image.label_image[row * image.columns + column]; }
  // Rows of text: '.' unmarked, a digit k marks class k.
  void draw(const std::vector<std::string>& lines) {
    for (size_t r = 0; r < lines.size(); r++)
      for (size_t c = 0; c < lines[r].size(); c++)
        at(r, c) = lines[r][c] == '.' ? 0 : -(lines[r][c] - '0');
  }
};
