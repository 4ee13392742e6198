// The colour tools Object_Locate and Cam_Calibrate_Distortion on a 1280 x
// 1024 colour picture, each beside OpenCV doing comparable work in one run:
// - Object_Locate at step 1 over a 1200 x 1000 window with 20 colour
//   classes, against cv::cvtColor of the window to HSV, cv::inRange of the
//   wanted hues and cv::reduce to the row and column counts; goal within
//   8 x;
// - Cam_Calibrate_Distortion over the whole picture with 300 blue dots,
//   against cv::inRange of the picture plus cv::connectedComponentsWithStats
//   (8-connectivity); goal within 5 x.
// The picture: a green belt with red discs and blue dots, noise of a fixed
// seed on every byte. OpenCV runs on one thread, as the tools do on the
// window thread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/vision/tools/cam_calibrate_distortion_tool.h"
#include "app/vision/measurement_run.h"
#include "app/vision/tools/object_locate_tool.h"
#include "bench/bench_picture.h"

namespace {

constexpr int WINDOW_X = 40, WINDOW_Y = 12, WINDOW_W = 1200, WINDOW_H = 1000;
constexpr int CLASSES = 20, RED_THING = 1, BLUE_THING = 2;
constexpr int DOTS_X = 20, DOTS_Y = 15, DOT_RADIUS = 5;

bool in_dot(int x, int y) {
  // 20 x 15 dots, 62 and 66 pixels apart, from (30, 40).
  const int i = (x - 30 + 31) / 62, j = (y - 40 + 33) / 66;
  if (i < 0 || i >= DOTS_X || j < 0 || j >= DOTS_Y) return false;
  const int dx = x - (30 + 62 * i), dy = y - (40 + 66 * j);
  return dx * dx + dy * dy <= DOT_RADIUS * DOT_RADIUS;
}

bool in_disc(int x, int y) {
  const int dx = (x % 200) - 100, dy = (y % 170) - 85;
  return dx * dx + dy * dy <= 18 * 18;
}

bench_picture& picture() {
  static std::mt19937 random(4321);
  static std::uniform_int_distribution<int> noise(-6, 6);
  static bench_picture p([](int x, int y, unsigned char* px) {
    const unsigned char belt[3] = {40, 150, 50}, red[3] = {40, 30, 210}, blue[3] = {210, 40, 30};
    const unsigned char* base = in_dot(x, y) ? blue : in_disc(x, y) ? red : belt;
    for (int b = 0; b < 3; b++) {
      const int v = base[b] + noise(random);
      px[b] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  });
  return p;
}

// Twenty classes around the hue circle; thing 1 is red, 2 blue.
void set_classes() {
  colour_class_count = CLASSES;
  for (int k = 0; k < CLASSES; k++) {
    colour_sample s{};
    s.hue = 18.0f * k;
    set_hue_closeness(&s);
    colour_classes[k] = colour_class{};
    colour_classes[k].thing = k;
    colour_classes[k].hue_yellow = s.hue_yellow;
    colour_classes[k].hue_red = s.hue_red;
    colour_classes[k].saturation = 0.75f;
    colour_classes[k].intensity = 0.75f;
  }
  // Red (hue 0) is class 0's hue; give the red discs thing 1 there and
  // the blue dots (hue 240, class 13) thing 2.
  colour_classes[0].thing = RED_THING;
  colour_classes[1].thing = 0;
  colour_classes[13].thing = BLUE_THING;
}

std::unique_ptr<mez_find> make_find(std::initializer_list<double> values, int thing) {
  auto find = std::make_unique<mez_find>();
  std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
  int k = 0;
  for (double v : values) set_prop_real(find.get(), k++, v);
  find->thing_index = thing;
  find->class_flags = 7;
  return find;
}

// The program of the colour tools, with their classes.
struct colour_program : bench_program {
  colour_program() { set_classes(); }
};

void BM_ObjectLocateStep1(benchmark::State& state) {
  colour_program p;
  auto find = make_find({WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H, 0, 0, 0, 0, 1, 50, 50}, RED_THING);
  for (auto _ : state) {
    quick_allocate_buffer(&p.program.graphic_items);
    object_locate_tool(&picture().view, find.get(), 0, &p.program);
    benchmark::DoNotOptimize(find->prop_values[11]);
  }
  state.counters["x"] = find->prop_values[11];
  state.counters["y"] = find->prop_values[12];
}
BENCHMARK(BM_ObjectLocateStep1)->Unit(benchmark::kMillisecond);

void BM_OpenCvHsvInRangeAndReduce(benchmark::State& state) {
  colour_program p;
  const cv::Mat window = picture().mat(cv::Rect(WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H));
  cv::Mat hsv, mask, rows, columns;
  for (auto _ : state) {
    cv::cvtColor(window, hsv, cv::COLOR_BGR2HSV);
    cv::inRange(hsv, cv::Scalar(0, 100, 100), cv::Scalar(9, 255, 255), mask);
    sum_mask_rows_and_columns(mask, rows, columns);
  }
}
BENCHMARK(BM_OpenCvHsvInRangeAndReduce)->Unit(benchmark::kMillisecond);

void BM_CamCalibrateDistortion300Dots(benchmark::State& state) {
  colour_program p;
  auto find = make_find({0, 0, WIDTH, HEIGHT, 0, 0, 0, 0, 10, 0}, BLUE_THING);
  for (auto _ : state) {
    quick_allocate_buffer(&p.program.graphic_items);
    cam_calibrate_distortion_tool(&picture().view, find.get(), 0, &p.program);
    benchmark::DoNotOptimize(find->prop_values[12]);
  }
  state.counters["blobs"] = find->prop_values[12];
}
BENCHMARK(BM_CamCalibrateDistortion300Dots)->Unit(benchmark::kMillisecond);

void BM_OpenCvInRangeAndConnectedComponents(benchmark::State& state) {
  colour_program p;
  cv::Mat mask, labels, stats, centroids;
  int count = 0;
  for (auto _ : state) {
    cv::inRange(picture().mat, cv::Scalar(150, 0, 0), cv::Scalar(255, 100, 100), mask);
    count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_16U);
    benchmark::DoNotOptimize(labels.data);
  }
  state.counters["blobs"] = count - 1;
}
BENCHMARK(BM_OpenCvInRangeAndConnectedComponents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
