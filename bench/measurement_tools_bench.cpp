// The measurement tools Blob_Locate and Circle_Loc on a 1280 x 1024 picture
// at step 1, each beside OpenCV doing the same work: Blob_Locate by
// brightness against a threshold plus connected components with
// statistics, Circle_Loc against OpenCV's Hough circle finder over the same
// radius band. Goals: within 4 x (blobs) and 10 x (circles) of OpenCV.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/vision/measurement_tools.h"

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 1024;
constexpr int RADIUS = 40;
constexpr int TOLERANCE = 4;

// Bright discs of radius 40 on a dark ramp, one every 160 x 128 pixels, as
// blue, green, red bytes; the same bytes for both sides.
struct bench_picture {
  std::vector<unsigned char> pixels;
  std::vector<unsigned char*> rows;
  sPicture view{};
  cv::Mat mat, grey;

  bench_picture() : pixels(static_cast<size_t>(WIDTH) * HEIGHT * 3), rows(HEIGHT + 2, nullptr) {
    for (int y = 0; y < HEIGHT; y++) {
      rows[y] = pixels.data() + static_cast<size_t>(y) * WIDTH * 3;
      for (int x = 0; x < WIDTH; x++) {
        unsigned char* p = rows[y] + x * 3;
        const bool disc = std::hypot((x % 160) - 80, (y % 128) - 64) < RADIUS;
        const unsigned char v = static_cast<unsigned char>(disc ? 220 : 20 + x * 60 / WIDTH);
        p[0] = p[1] = p[2] = v;
      }
    }
    view.rows = HEIGHT;
    view.columns = WIDTH;
    view.bytes_per_pixel = 3;
    view.stride = WIDTH * 3;
    view.row_table = rows.data();
    mat = cv::Mat(HEIGHT, WIDTH, CV_8UC3, pixels.data());
    cv::cvtColor(mat, grey, cv::COLOR_BGR2GRAY);
  }
};

bench_picture& picture() {
  static bench_picture p;
  return p;
}

mez_find* whole_picture_find(const std::vector<double>& numbers) {
  static mez_find find;
  std::memset(static_cast<void*>(&find), 0, sizeof find);
  for (size_t k = 0; k < numbers.size(); k++) set_prop_real(&find, static_cast<int>(k), numbers[k]);
  find.class_flags = 7;
  return &find;
}

void BM_BlobLocateBright(benchmark::State& state) {
  static mez_program program = make_mez_program();
  mez_find* find = whole_picture_find({0, 0, WIDTH, HEIGHT, 1, 100, 0, 0});
  std::strcpy(find->prop_texts[10], "(1) As_Bright");
  set_prop_real(find, 11, 0.5);
  for (auto _ : state) {
    quick_allocate_buffer(&program.graphic_items);
    find->error_text[0] = 0;
    tool_blob_locate(&picture().view, find, 0, &program);
    benchmark::DoNotOptimize(find->prop_values[15]);
  }
  state.counters["blobs"] = find->prop_values[15];
}
BENCHMARK(BM_BlobLocateBright)->Unit(benchmark::kMillisecond);

void BM_OpenCvThresholdAndComponents(benchmark::State& state) {
  cv::Mat mask, labels, stats, centroids;
  int count = 0;
  for (auto _ : state) {
    cv::threshold(picture().grey, mask, 127, 255, cv::THRESH_BINARY);
    count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_16U);
    benchmark::DoNotOptimize(count);
  }
  state.counters["blobs"] = count - 1;
}
BENCHMARK(BM_OpenCvThresholdAndComponents)->Unit(benchmark::kMillisecond);

void BM_CircleLoc(benchmark::State& state) {
  static mez_program program = make_mez_program();
  // Window of the whole picture, edge band 50 .. 1050, radius 40 +- 4, step 1.
  mez_find* find = whole_picture_find({0, 0, WIDTH, HEIGHT, 0, 0, 50, 1000, RADIUS, TOLERANCE, 1, 0});
  find->polarity_option = 2;
  for (auto _ : state) {
    quick_allocate_buffer(&program.graphic_items);
    tool_circle_loc(&picture().view, find, 0, &program);
    benchmark::DoNotOptimize(find->result);
  }
  state.counters["votes"] = find->result;
}
BENCHMARK(BM_CircleLoc)->Unit(benchmark::kMillisecond);

void BM_OpenCvHoughCircles(benchmark::State& state) {
  std::vector<cv::Vec3f> circles;
  for (auto _ : state) {
    cv::HoughCircles(picture().grey, circles, cv::HOUGH_GRADIENT, 1, 80, 150, 15, RADIUS - TOLERANCE,
                     RADIUS + TOLERANCE);
    benchmark::DoNotOptimize(circles.data());
  }
  state.counters["circles"] = static_cast<double>(circles.size());
}
BENCHMARK(BM_OpenCvHoughCircles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
