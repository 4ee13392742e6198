// The measurement building blocks on a 1280 x 1024 picture at step 1, each
// beside OpenCV doing the same work: sampling plus gradients against the
// conversion to HSV plus Sobel, the blob finder on a mask against
// connected components with statistics (8-connectivity), and the hue and
// saturation histogram against OpenCV's histogram of the converted picture;
// the pixel count of a find's window against OpenCV's histogram of the same
// rectangle, and the anchor signature of a window turned by 1 degree
// against OpenCV's area resize of the rectangle to a quarter each way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/vision/anchor_signature.h"
#include "app/vision/blob_finder.h"
#include "app/vision/colour_views.h"
#include "app/vision/find_services.h"
#include "app/vision/image_grid.h"
#include "app/vision/measurement_records.h"
#include "app/vision/picture_view.h"
#include "bench/bench_picture.h"

namespace {

// OpenCV on one thread, as the tools run on the window thread: the fair
// setting for both sides (figures are wall time).
const bool opencv_on_one_thread = (cv::setNumThreads(1), true);

// Camera-like noise of a pixel's byte: -12 to +12, the same for every run.
int camera_noise(int x, int y, int byte) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(byte) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<int>(h % 25) - 12;
}

unsigned char noisy(int value, int x, int y, int byte) {
  return static_cast<unsigned char>(std::clamp(value + camera_noise(x, y, byte), 0, 255));
}

// A colour picture with colour ramps and dark discs, as blue, green, red
// bytes, with noise on every byte as a camera gives it (a smooth ramp
// flatters the gradients); the same bytes for both sides. Without noise:
// the same picture smooth, for what noise costs each side.
template <bool WITH_NOISE>
bench_picture& ramps_and_discs() {
  static bench_picture p([](int x, int y, unsigned char* px) {
    const bool disc = std::hypot((x % 160) - 80, (y % 128) - 64) < 40;
    const auto byte = [x, y](int value, int b) {
      return WITH_NOISE ? noisy(value, x, y, b) : static_cast<unsigned char>(value);
    };
    px[0] = byte(disc ? 20 : x * 255 / WIDTH, 0);
    px[1] = byte(disc ? 30 : y * 255 / HEIGHT, 1);
    px[2] = byte(disc ? 40 : 255 - x * 255 / WIDTH, 2);
  });
  return p;
}

bench_picture& picture() { return ramps_and_discs<true>(); }

bench_picture& picture_of(bool with_noise) {
  return with_noise ? ramps_and_discs<true>() : ramps_and_discs<false>();
}

// The discs of the picture as marks of class 1, one blob each.
bool in_disc(int x, int y) { return std::hypot((x % 160) - 80, (y % 128) - 64) < 40; }

// OpenCV's gradient directions of a picture, degrees, where its Sobel
// magnitude is at least min_magnitude (elsewhere -1).
cv::Mat opencv_edge_directions(const bench_picture& p, float min_magnitude) {
  cv::Mat hsv, value, gx, gy, magnitude, direction;
  cv::cvtColor(p.mat, hsv, cv::COLOR_BGR2HSV_FULL);
  cv::extractChannel(hsv, value, 2);
  cv::Sobel(value, gx, CV_32F, 1, 0);
  cv::Sobel(value, gy, CV_32F, 0, 1);
  cv::cartToPolar(gx, gy, magnitude, direction, true);
  direction.setTo(-1, magnitude < min_magnitude);
  return direction;
}

// Range 0: 1 the noisy picture, 0 the smooth one. BM_GridSampleAndGradients
// is the one pass the edge tools run (sample_with_gradients),
// BM_GridSampleThenGradients the same cells by sample_picture and then
// compute_gradients. edge_direction_max_deg and _mean_deg: how far the
// grid's directions lie from OpenCV's at the discs' edges (OpenCV's Sobel
// magnitude 400 or more), the same sense and axes on both sides.
void grid_benchmark(benchmark::State& state, bool one_pass) {
  static image_grid grid;
  const bench_picture& p = picture_of(state.range(0) == 1);
  grid.resize_and_clear(HEIGHT, WIDTH);
  for (auto _ : state) {
    if (one_pass) {
      grid.sample_with_gradients(&p.view, 0, 0, 1, 0);
    } else {
      grid.sample_picture(&p.view, 0, 0, 1, 0);
      grid.compute_gradients();
    }
    benchmark::DoNotOptimize(grid.cells);
  }
  const cv::Mat reference = opencv_edge_directions(p, 400);
  double largest = 0, sum = 0;
  long edges = 0;
  for (int y = 1; y < HEIGHT - 1; y++)
    for (int x = 1; x < WIDTH - 1; x++) {
      const float theirs = reference.at<float>(y, x);
      if (theirs < 0) continue;
      double difference = std::fabs(grid.cell_at(y, x)->direction - theirs);
      difference = std::min(difference, 360 - difference);
      largest = std::max(largest, difference);
      sum += difference;
      edges++;
    }
  state.counters["edge_cells"] = static_cast<double>(edges);
  state.counters["edge_direction_max_deg"] = largest;
  state.counters["edge_direction_mean_deg"] = edges > 0 ? sum / edges : 0;
}

void BM_GridSampleAndGradients(benchmark::State& state) { grid_benchmark(state, true); }
void BM_GridSampleThenGradients(benchmark::State& state) { grid_benchmark(state, false); }
BENCHMARK(BM_GridSampleAndGradients)->ArgName("noise")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSampleThenGradients)->ArgName("noise")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_OpenCvHsvAndSobel(benchmark::State& state) {
  const bench_picture& p = picture_of(state.range(0) == 1);
  cv::Mat hsv, value, gx, gy, magnitude, direction;
  for (auto _ : state) {
    cv::cvtColor(p.mat, hsv, cv::COLOR_BGR2HSV_FULL);
    cv::extractChannel(hsv, value, 2);
    cv::Sobel(value, gx, CV_32F, 1, 0);
    cv::Sobel(value, gy, CV_32F, 0, 1);
    cv::cartToPolar(gx, gy, magnitude, direction, true);
    benchmark::DoNotOptimize(direction.data);
  }
}
BENCHMARK(BM_OpenCvHsvAndSobel)->ArgName("noise")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BlobFind(benchmark::State& state) {
  static blob_image image{};
  image.rows = HEIGHT;
  image.columns = WIDTH;
  blob_image_size(&image);
  std::vector<int16_t> mask(static_cast<size_t>(WIDTH) * HEIGHT);
  for (int y = 0; y < HEIGHT; y++)
    for (int x = 0; x < WIDTH; x++) mask[y * WIDTH + x] = in_disc(x, y) ? -1 : 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(mask.begin(), mask.end(), image.label_image);
    state.ResumeTiming();
    blob_find(&image, 0);
    benchmark::DoNotOptimize(blob_count);
  }
  state.counters["blobs"] = blob_count - 1;
}
BENCHMARK(BM_BlobFind)->Unit(benchmark::kMillisecond);

void BM_OpenCvConnectedComponents(benchmark::State& state) {
  cv::Mat mask(HEIGHT, WIDTH, CV_8U);
  for (int y = 0; y < HEIGHT; y++)
    for (int x = 0; x < WIDTH; x++) mask.at<unsigned char>(y, x) = in_disc(x, y) ? 255 : 0;
  cv::Mat labels, stats, centroids;
  int count = 0;
  for (auto _ : state) {
    count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_16U);
    benchmark::DoNotOptimize(count);
  }
  state.counters["blobs"] = count - 1;
}
BENCHMARK(BM_OpenCvConnectedComponents)->Unit(benchmark::kMillisecond);

void BM_HueSaturationHistogram(benchmark::State& state) {
  for (auto _ : state) {
    picture_hue_saturation_histogram(&picture().view);
    benchmark::DoNotOptimize(picture().view.hue_saturation);
  }
}
BENCHMARK(BM_HueSaturationHistogram)->Unit(benchmark::kMillisecond);

void BM_OpenCvHueSaturationHistogram(benchmark::State& state) {
  cv::Mat hsv, histogram;
  const int channels[] = {0, 1};
  const int sizes[] = {360, 100};
  const float hue_range[] = {0, 360}, saturation_range[] = {0, 1};
  const float* ranges[] = {hue_range, saturation_range};
  cv::Mat floats;
  for (auto _ : state) {
    picture().mat.convertTo(floats, CV_32FC3, 1.0 / 255);
    cv::cvtColor(floats, hsv, cv::COLOR_BGR2HSV);
    cv::calcHist(&hsv, 1, channels, cv::Mat(), histogram, 2, sizes, ranges);
    benchmark::DoNotOptimize(histogram.data);
  }
}
BENCHMARK(BM_OpenCvHueSaturationHistogram)->Unit(benchmark::kMillisecond);

// A find's window from (x, y) with the given width, depth and angle.
mez_find* window_find(double x, double y, double width, double depth, double angle) {
  static mez_find find;
  std::memset(&find, 0, sizeof find);
  const double values[5] = {x, y, width, depth, angle};
  for (int k = 0; k < 5; k++) set_prop_real(&find, k, values[k]);
  return &find;
}

void BM_CountPixelsInRange(benchmark::State& state) {
  const image_context image = make_image_context(&picture().view, 1);
  mez_find* find = window_find(100, 10, 1000, 1000, 0);
  for (auto _ : state) {
    count_pixels_in_range(&image, find, 0, 0, nullptr, 0, 255, 1);
    benchmark::DoNotOptimize(grey_histogram);
  }
  long counted = 0;
  for (int v = 0; v < 256; v++) counted += grey_histogram[v];
  state.counters["counted"] = static_cast<double>(counted);
}
BENCHMARK(BM_CountPixelsInRange)->Unit(benchmark::kMillisecond);

void BM_OpenCvCalcHistOfTheWindow(benchmark::State& state) {
  cv::Mat histogram;
  const cv::Mat window = picture().mat(cv::Rect(100, 10, 1000, 1000));
  const int channels[] = {1};
  const int sizes[] = {256};
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  for (auto _ : state) {
    cv::calcHist(&window, 1, channels, cv::Mat(), histogram, 1, sizes, ranges);
    benchmark::DoNotOptimize(histogram.data);
  }
}
BENCHMARK(BM_OpenCvCalcHistOfTheWindow)->Unit(benchmark::kMillisecond);

void BM_AnchorSignatureAt1Degree(benchmark::State& state) {
  const image_context image = make_image_context(&picture().view, 1);
  mez_find* find = window_find(40, 1, 1200, 1000, 1);
  set_prop_real(find, 9, 30);
  static anchor_signature signature;
  for (auto _ : state) {
    make_anchor_signature(&image, find, 0, nullptr, &signature, 1.0f);
    benchmark::DoNotOptimize(signature.edge_total);
  }
  state.counters["edges"] = signature.edge_total;
}
BENCHMARK(BM_AnchorSignatureAt1Degree)->Unit(benchmark::kMillisecond);

void BM_OpenCvAreaResizeToAQuarter(benchmark::State& state) {
  cv::Mat small;
  const cv::Mat window = picture().mat(cv::Rect(40, 1, 1200, 1000));
  for (auto _ : state) {
    cv::resize(window, small, cv::Size(300, 250), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(small.data);
  }
}
BENCHMARK(BM_OpenCvAreaResizeToAQuarter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
