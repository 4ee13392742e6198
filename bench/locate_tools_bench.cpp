// The locate tools on a 1200 x 1000 window of a 1280 x 1024 picture, each
// beside OpenCV doing comparable work in one run:
// - Weight_Locate at step 1 against cv::inRange of the window plus the row
//   and column sums of the mask (cv::reduce); goal within 3 x;
// - Font_Locate at step 1 against cv::calcHist of each 32 x 32 tile of the
//   window plus cv::inRange of the window; goal within 4 x;
// - Locate against a scan of the same lines with cv::LineIterator; goal no
//   slower.
// The tools read the green byte; OpenCV gets the green channel extracted
// beforehand and runs on one thread, as the tools do on the window thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/vision/tools/locate_tools.h"
#include "bench/bench_picture.h"
#include "shared/text_utils.h"

namespace {

// OpenCV on one thread, as the tools run on the window thread.
const bool opencv_on_one_thread = (cv::setNumThreads(1), true);

constexpr int WINDOW_X = 40, WINDOW_Y = 12, WINDOW_W = 1200, WINDOW_H = 1000;
constexpr int GREEN = 1;

// Light paper with dark marks of 12 x 16 pixels every 40 pixels in the
// upper half and a dark band below row 700, noise of a fixed seed.
bench_picture& picture() {
  static std::mt19937 random(4321);
  static std::uniform_int_distribution<int> noise(-3, 3);
  static bench_picture p([](int x, int y, unsigned char* px) {
    const bool mark = y < 500 && x % 40 < 12 && y % 40 < 16;
    const int grey = (mark || y >= 700 ? 50 : 210) + noise(random);
    for (int b = 0; b < 3; b++) px[b] = static_cast<unsigned char>(grey);
  });
  return p;
}

cv::Mat window_green() {
  static cv::Mat green = [] {
    cv::Mat g;
    cv::extractChannel(picture().mat, g, GREEN);
    return g;
  }();
  return green(cv::Rect(WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H));
}

// A find over the window reading the green byte, with its other properties.
std::unique_ptr<mez_find> window_find(std::initializer_list<double> more, const char* polarity) {
  auto find = std::make_unique<mez_find>();
  std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
  int k = 0;
  for (double v : {double(WINDOW_X), double(WINDOW_Y), double(WINDOW_W), double(WINDOW_H), 0.0, 0.0, 0.0})
    set_prop_real(find.get(), k++, v);
  set_prop_text(find.get(), k++, polarity);
  for (double v : more) set_prop_real(find.get(), k++, v);
  find->output_pane = GREEN;
  return find;
}

template <typename Tool>
void run_tool(benchmark::State& state, Tool tool, mez_find* find, int x_slot) {
  bench_program p;
  for (auto _ : state) {
    quick_allocate_buffer(&p.program.graphic_items);
    tool(&picture().view, find, 0, &p.program);
    benchmark::DoNotOptimize(find->prop_values[x_slot]);
  }
  state.counters["x"] = find->prop_values[x_slot];
  state.counters["y"] = find->prop_values[x_slot + 1];
}

void BM_WeightLocateStep1(benchmark::State& state) {
  auto find = window_find({20, 1}, "Light_To_Dark");
  run_tool(state, weight_locate_tool, find.get(), 12);
}
BENCHMARK(BM_WeightLocateStep1)->Unit(benchmark::kMillisecond);

void BM_OpenCvInRangeAndSums(benchmark::State& state) {
  bench_program p;
  const cv::Mat window = window_green();
  cv::Mat mask, rows, columns;
  for (auto _ : state) {
    cv::inRange(window, 0, 120, mask);
    sum_mask_rows_and_columns(mask, rows, columns);
  }
}
BENCHMARK(BM_OpenCvInRangeAndSums)->Unit(benchmark::kMillisecond);

void BM_FontLocateStep1(benchmark::State& state) {
  auto find = window_find({0, 1}, "");
  run_tool(state, font_locate_tool, find.get(), 12);
  state.counters["nx"] = find->prop_values[14];
}
BENCHMARK(BM_FontLocateStep1)->Unit(benchmark::kMillisecond);

void BM_OpenCvTileHistogramsAndInRange(benchmark::State& state) {
  bench_program p;
  const cv::Mat window = window_green();
  const int channels[] = {0}, bins[] = {256};
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  cv::Mat histogram, mask;
  for (auto _ : state) {
    for (int ty = 0; ty + 32 <= WINDOW_H; ty += 32)
      for (int tx = 0; tx + 32 <= WINDOW_W; tx += 32) {
        const cv::Mat tile = window(cv::Rect(tx, ty, 32, 32));
        cv::calcHist(&tile, 1, channels, cv::Mat(), histogram, 1, bins, ranges);
        benchmark::DoNotOptimize(histogram.data);
      }
    cv::inRange(window, 0, 120, mask);
    benchmark::DoNotOptimize(mask.data);
  }
}
BENCHMARK(BM_OpenCvTileHistogramsAndInRange)->Unit(benchmark::kMillisecond);

void BM_Locate(benchmark::State& state) {
  auto find = window_find({0, 20}, "Any");
  str_set(find->prop_texts[8], "(0) Strongest", MEZ_TEXT_SIZE);
  run_tool(state, locate_tool, find.get(), 10);
}
BENCHMARK(BM_Locate)->Unit(benchmark::kMicrosecond);

// The same 100 scan lines down the window, 1000 samples each, taken pixel
// by pixel with cv::LineIterator and their strongest step found: the work
// of the tool's scan (a Sobel of the whole window is twelve times more).
void BM_OpenCvScanOfTheSameLines(benchmark::State& state) {
  bench_program p;
  const cv::Mat window = window_green();
  std::vector<int> samples(WINDOW_H);
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (int x = 0; x < WINDOW_W; x += WINDOW_W / 100) {
      cv::LineIterator line(window, cv::Point(x, 0), cv::Point(x, WINDOW_H - 1), 8);
      int best = 0;
      for (int i = 0; i < line.count; i++, ++line) {
        samples[i] = **line;
        if (i >= 1) best = std::max(best, std::abs(samples[i] - samples[i - 1]));
      }
      if (best > 20) found++;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["lines_with_an_edge"] = found;
}
BENCHMARK(BM_OpenCvScanOfTheSameLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
