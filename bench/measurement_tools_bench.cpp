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

#include "app/vision/tools/measurement_tools.h"
#include "bench/bench_picture.h"

namespace {

// OpenCV on one thread, as the tools run on the window thread: the fair
// setting for both sides (figures are wall time).
const bool opencv_on_one_thread = (cv::setNumThreads(1), true);

constexpr int RADIUS = 40;
constexpr int TOLERANCE = 4;

// Bright discs of radius 40 on a dark ramp, one every 160 x 128 pixels, as
// blue, green, red bytes; the same bytes for both sides, and their grey.
struct disc_picture {
  bench_picture colour{[](int x, int y, unsigned char* p) {
    const bool disc = std::hypot((x % 160) - 80, (y % 128) - 64) < RADIUS;
    p[0] = p[1] = p[2] = static_cast<unsigned char>(disc ? 220 : 20 + x * 60 / WIDTH);
  }};
  sPicture& view = colour.view;
  cv::Mat grey;
  disc_picture() { cv::cvtColor(colour.mat, grey, cv::COLOR_BGR2GRAY); }
};

disc_picture& picture() {
  static disc_picture p;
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
