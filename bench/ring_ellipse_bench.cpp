// The Ring and Ellipse_Centre tools on a 1280 x 1024 colour picture, each
// beside OpenCV doing comparable work in one run:
// - Ring with outer radius 300 (inner 150) around the picture's middle,
//   against cv::cvtColor to HSV, cv::Sobel in x and y of the value plane
//   and cv::calcHist of the three bytes over the 601 x 601 square around
//   the ring; goal within 3 x;
// - Ellipse_Centre without a match (2 x 1200 probes of pass 0), against
//   the three byte histograms of the same 24 x 24 patches counted in one
//   plain pass a patch; goal within 2 x.
// OpenCV runs on one thread, as the tools do on the window thread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/vision/tools/ellipse_centre_tool.h"
#include "app/vision/tools/light_meter_tool.h"
#include "app/vision/measurement_run.h"
#include "app/vision/tools/ring_tool.h"
#include "bench/bench_picture.h"

namespace {

constexpr int CX = WIDTH / 2, CY = HEIGHT / 2;
constexpr int RING_OUTER = 300, RING_INNER = 150;

// Grey-blue with noise of a fixed seed, a few yellow spots and a glare
// patch in the ring; bytes blue, green, red.
bench_picture& picture() {
  static std::mt19937 random(4321);
  static std::uniform_int_distribution<int> noise(-6, 6);
  static bench_picture p([](int x, int y, unsigned char* px) {
    const unsigned char base[3] = {120, 100, 90}, yellow[3] = {60, 230, 230};
    const bool spot = (x / 8) % 23 == 0 && (y / 8) % 19 == 0;
    const bool glare = x >= CX + 200 && x < CX + 210 && y >= CY && y < CY + 10;
    for (int b = 0; b < 3; b++) {
      const int v = glare ? 255 : spot ? yellow[b] : base[b] + noise(random);
      px[b] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  });
  return p;
}

std::unique_ptr<mez_find> make_find(std::initializer_list<double> values) {
  auto find = std::make_unique<mez_find>();
  std::memset(find.get(), 0, sizeof(mez_find));
  int k = 0;
  for (double v : values) set_prop_real(find.get(), k++, v);
  return find;
}

// ---------------------------------------------------------------- Ring

void BM_RingTool(benchmark::State& state) {
  bench_picture& p = picture();
  mez_program program = make_mez_program();
  auto find = make_find({CX, CY, RING_INNER, RING_OUTER, 0.1, 3, 1.2, 0.1, 0.3});
  light_sample = {};
  light_sample.value = 0.5f;
  ring_tool(&p.view, find.get(), 0, &program);  // the work map once, as after the first run
  for (auto _ : state) {
    quick_allocate_buffer(&program.graphic_items);
    benchmark::DoNotOptimize(ring_tool(&p.view, find.get(), 0, &program));
  }
  state.counters["flaws"] = find->prop_values[13];
}
BENCHMARK(BM_RingTool)->Unit(benchmark::kMillisecond);

void BM_OpenCvHsvSobelAndHistograms(benchmark::State& state) {
  bench_picture& p = picture();
  const cv::Rect square(CX - RING_OUTER, CY - RING_OUTER, 2 * RING_OUTER + 1, 2 * RING_OUTER + 1);
  cv::Mat hsv, value, gx, gy, histogram;
  const int sizes[] = {256};
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  for (auto _ : state) {
    const cv::Mat roi = p.mat(square);
    cv::cvtColor(roi, hsv, cv::COLOR_BGR2HSV);
    cv::extractChannel(hsv, value, 2);
    cv::Sobel(value, gx, CV_32F, 1, 0);
    cv::Sobel(value, gy, CV_32F, 0, 1);
    for (int channel = 0; channel < 3; channel++) {
      cv::calcHist(&roi, 1, &channel, cv::Mat(), histogram, 1, sizes, ranges);
      benchmark::DoNotOptimize(histogram.data);
    }
    benchmark::DoNotOptimize(gx.data);
    benchmark::DoNotOptimize(gy.data);
  }
}
BENCHMARK(BM_OpenCvHsvSobelAndHistograms)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- Ellipse_Centre

void BM_EllipseCentreWithoutAMatch(benchmark::State& state) {
  bench_picture& p = picture();
  mez_program program = make_mez_program();
  // Two classes, neither of them the find's.
  colour_class_count = 2;
  colour_classes[0] = colour_class{0, {}, 0.667f, 1.0f, 0.0f, 0.5f};
  colour_classes[1] = colour_class{1, {}, 0.667f, 1.0f, 0.85f, 0.8f};
  auto find = make_find({CX, CY, 5000});
  find->thing_index = 7;
  find->class_flags = 7;
  for (auto _ : state) {
    quick_allocate_buffer(&program.graphic_items);
    find->error_text[0] = 0;
    benchmark::DoNotOptimize(ellipse_centre_tool(&p.view, find.get(), 0, &program));
  }
  state.counters["probes"] = 2 * 1200;
}
BENCHMARK(BM_EllipseCentreWithoutAMatch)->Unit(benchmark::kMillisecond);

// The same probes' histograms counted in one plain pass over each probe's
// square, the three bytes into three tables: the work without a call per
// channel and probe (7,200 calls of calcHist, each with its set-up, cost
// more than the counting).
void BM_OnePassHistogramsOfTheProbes(benchmark::State& state) {
  bench_picture& p = picture();
  int tables[3][256];
  for (auto _ : state) {
    for (int k = 0; k < 2; k++)
      for (int t = 0; t < 1200; t++) {
        const int y = CY + (k == 0 ? -t : t);
        const cv::Rect square = cv::Rect(CX - 12, y - 12, 24, 24) & cv::Rect(0, 0, WIDTH, HEIGHT);
        if (square.empty()) continue;
        std::memset(tables, 0, sizeof tables);
        for (int row = square.y; row < square.y + square.height; row++) {
          const unsigned char* px = p.mat.ptr<unsigned char>(row) + 3 * square.x;
          for (int x = 0; x < square.width; x++, px += 3) {
            tables[0][px[0]]++;
            tables[1][px[1]]++;
            tables[2][px[2]]++;
          }
        }
        benchmark::DoNotOptimize(tables);
      }
  }
}
BENCHMARK(BM_OnePassHistogramsOfTheProbes)->Unit(benchmark::kMillisecond);

}  // namespace

// The tools run on the window thread: OpenCV gets one thread too, from
// before the benchmarks start.
const bool opencv_on_one_thread = (cv::setNumThreads(1), true);

BENCHMARK_MAIN();
