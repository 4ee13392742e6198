// The colour picture of the vision benchmarks, 1280 x 1024 unless sized: bytes blue,
// green, red as paint(x, y, pixel) sets them, row by row, with the row
// table the tools read and an OpenCV view of the same bytes.
#pragma once

#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include "app/vision/measurement_records.h"
#include "app/vision/picture_view.h"

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 1024;

// The row and column sums of an OpenCV mask, as the locate tools' x and y
// histograms count their pixels.
inline void sum_mask_rows_and_columns(const cv::Mat& mask, cv::Mat& rows, cv::Mat& columns) {
  cv::reduce(mask, columns, 0, cv::REDUCE_SUM, CV_32S);
  cv::reduce(mask, rows, 1, cv::REDUCE_SUM, CV_32S);
  benchmark::DoNotOptimize(rows.data);
  benchmark::DoNotOptimize(columns.data);
}

struct bench_picture {
  std::vector<unsigned char> pixels;
  std::vector<unsigned char*> rows;
  sPicture view{};
  cv::Mat mat;

  template <typename Paint>
  explicit bench_picture(Paint paint, int width = WIDTH, int height = HEIGHT)
      : pixels(static_cast<size_t>(width) * height * 3), rows(height + 2, nullptr) {
    for (int y = 0; y < height; y++) {
      rows[y] = pixels.data() + static_cast<size_t>(y) * width * 3;
      for (int x = 0; x < width; x++) paint(x, y, rows[y] + x * 3);
    }
    view.rows = height;
    view.columns = width;
    view.bytes_per_pixel = 3;
    view.stride = width * 3;
    view.row_table = rows.data();
    mat = cv::Mat(height, width, CV_8UC3, pixels.data());
  }
  ~bench_picture() { std::free(view.hue_saturation); }
};

// A program with its own mark list for the tools; OpenCV on one thread, as
// the tools run on the window thread.
struct bench_program {
  mez_program program = make_mez_program();
  bench_program() {
    allocate_buffer(&program.graphic_items);
    cv::setNumThreads(1);
  }
  ~bench_program() { release_buffer(&program.graphic_items); }
};
