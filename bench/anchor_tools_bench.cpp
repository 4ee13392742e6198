// The anchor search and the anchor files, each beside comparable work in
// one run (wall time; OpenCV on one thread, as the tools run on the window
// thread):
// - the capture and search of a Find_Anchor run with 20 stored anchors of
//   100 x 100 blocks over a 1200 x 1200 rectangle (300 x 300 blocks) at
//   step 1, every one of the 40,401 block placements of each anchor
//   scored, against OpenCV from the same pixels: the rectangle and the
//   anchors' places reduced to 4 x 4 blocks (cv::resize, INTER_AREA) and
//   20 cv::matchTemplate (TM_CCOEFF_NORMED) over the same placements, the
//   best taken; both sides' preparation is timed;
// - the same at the tool's usual step 4 (a sixteenth of the placements,
//   then the refining pass and the place on the pixels), against OpenCV's
//   two-level search from the same pixels: the blocks' match over every
//   placement, then the best anchor's pixels matched within 8 pixels of
//   its block peak;
// - where each puts an unscaled copy of a taught pattern, moved by whole
//   and part pixels to 56 places of a 640 x 480 picture: Find_Anchor's
//   point (before its whole-number results) and scales, against
//   cv::matchTemplate (TM_CCOEFF_NORMED) of the taught pixels over the
//   window; counters max_px, mean_px (and the scales' range);
// - loading 20 anchor files through the anchor path against one read of
//   the same 16,522,000 bytes from one file; goal within 1.5 x.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/shell/trace.h"
#include "app/store/store_groups.h"
#include "app/vision/tools/anchor_tools.h"
#include "bench/bench_picture.h"
#include "shared/text_utils.h"

namespace {

constexpr int SIZE = 1280;
constexpr int AREA = 1200;
constexpr int ANCHORS = 20;
constexpr int ANCHOR_PIXELS = 400;  // 100 blocks

// Light with short dark bars of a fixed seed: 8..12 pixels wide, 6..8 high.
bench_picture& picture() {
  static bench_picture p = [] {
    std::mt19937 random(2026);
    std::vector<unsigned char> dark(static_cast<size_t>(SIZE) * SIZE, 0);
    for (int k = 0; k < 2500; k++) {
      const int x = std::uniform_int_distribution<int>(0, SIZE - 12)(random);
      const int y = std::uniform_int_distribution<int>(0, SIZE - 8)(random);
      const int w = std::uniform_int_distribution<int>(8, 12)(random);
      const int h = std::uniform_int_distribution<int>(6, 8)(random);
      for (int j = y; j < y + h; j++) std::memset(&dark[static_cast<size_t>(j) * SIZE + x], 1, w);
    }
    return bench_picture(
        [&](int x, int y, unsigned char* px) {
          std::memset(px, dark[static_cast<size_t>(y) * SIZE + x] ? 50 : 200, 3);
        },
        SIZE, SIZE);
  }();
  return p;
}

std::unique_ptr<mez_find> rectangle(double x, double y, double width, double depth) {
  auto find = std::make_unique<mez_find>();
  std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
  int k = 0;
  for (double v : {x, y, width, depth, 0.0, 0.0, 0.0, 0.0, 0.0, 30.0, 4.0, 0.0, 2.0})
    set_prop_real(find.get(), k++, v);
  set_find_frames(find.get());
  return find;
}

// The 20 anchors, taught at places spread over the rectangle.
struct anchor_set {
  std::vector<std::unique_ptr<anchor_signature>> records;
  std::vector<anchor_signature*> pointers;
  anchor_set() {
    const image_context image = make_image_context(&picture().view, 0);
    for (int k = 0; k < ANCHORS; k++) {
      auto find = rectangle(40 + (k % 5) * 180, 40 + (k / 5) * 200, ANCHOR_PIXELS, ANCHOR_PIXELS);
      records.push_back(std::make_unique<anchor_signature>());
      make_anchor_signature(&image, find.get(), 0, nullptr, records.back().get(), 1.0f);
      pointers.push_back(records.back().get());
    }
  }
};

anchor_set& anchors() {
  static anchor_set set;
  return set;
}

// The place each anchor was taught from, in the picture.
cv::Rect taught_place(int k) {
  return cv::Rect(40 + (k % 5) * 180, 40 + (k / 5) * 200, ANCHOR_PIXELS, ANCHOR_PIXELS);
}

// Find_Anchor's capture and search at the step, as the tool runs them.
void find_anchor_at_step(benchmark::State& state, int step) {
  ongo_trace_on = 0;
  anchor_set& set = anchors();
  const image_context image = make_image_context(&picture().view, 0);
  auto find = rectangle(20, 20, AREA, AREA);
  auto search = std::make_unique<anchor_signature>();
  anchor_match best;
  for (auto _ : state) {
    make_anchor_signature(&image, find.get(), 0, nullptr, search.get(), 1.0f);
    search_anchors(&image, find.get(), 0, nullptr, &best, set.pointers.data(), ANCHORS,
                   search.get(), step, 1.0f);
    // The address: a double held in a register by DoNotOptimize can come
    // back changed with this compiler.
    benchmark::DoNotOptimize(&best);
    benchmark::ClobberMemory();
  }
  state.counters["score"] = best.candidate.score;
  state.counters["anchor"] = best.candidate.anchor_number;
  state.counters["x"] = best.picture_point.elements[0][3];
  state.counters["y"] = best.picture_point.elements[1][3];
}

void BM_FindAnchorEveryPlacement(benchmark::State& state) { find_anchor_at_step(state, 1); }
BENCHMARK(BM_FindAnchorEveryPlacement)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindAnchorAtStepFour(benchmark::State& state) { find_anchor_at_step(state, 4); }
BENCHMARK(BM_FindAnchorAtStepFour)->Unit(benchmark::kMillisecond)->UseRealTime();

// The channel the tools read (0), reduced to 4 x 4 blocks.
cv::Mat blocks_of(const cv::Mat& colour, const cv::Rect& place) {
  cv::Mat channel, blocks;
  cv::extractChannel(colour(place), channel, 0);
  cv::resize(channel, blocks, cv::Size(place.width / 4, place.height / 4), 0, 0, cv::INTER_AREA);
  return blocks;
}

struct block_match {
  int anchor = -1;
  double score = -2;
  cv::Point at;
};

// OpenCV's match of the 20 anchors' blocks over every block placement of
// the rectangle, all made from the pixels.
block_match opencv_block_match(const cv::Mat& colour) {
  const cv::Mat area = blocks_of(colour, cv::Rect(20, 20, AREA, AREA));
  cv::Mat result;
  block_match best;
  for (int k = 0; k < ANCHORS; k++) {
    cv::matchTemplate(area, blocks_of(colour, taught_place(k)), result, cv::TM_CCOEFF_NORMED);
    double top;
    cv::Point at;
    cv::minMaxLoc(result, nullptr, &top, nullptr, &at);
    if (top > best.score) best = {k, top, at};
  }
  return best;
}

void BM_OpenCvBlockMatchEveryPlacement(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat& colour = picture().mat;
  block_match best;
  for (auto _ : state) {
    best = opencv_block_match(colour);
    benchmark::DoNotOptimize(&best);
    benchmark::ClobberMemory();
  }
  state.counters["anchor"] = best.anchor;
  state.counters["x"] = 20 + 4 * best.at.x;
  state.counters["y"] = 20 + 4 * best.at.y;
}
BENCHMARK(BM_OpenCvBlockMatchEveryPlacement)->Unit(benchmark::kMillisecond)->UseRealTime();

// The blocks' match, then the best anchor's pixels within 8 pixels of its
// block peak.
void BM_OpenCvBlocksThenPixels(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat& colour = picture().mat;
  cv::Point found;
  for (auto _ : state) {
    const block_match best = opencv_block_match(colour);
    const cv::Point corner(20 + 4 * best.at.x - 8, 20 + 4 * best.at.y - 8);
    const cv::Rect window =
        cv::Rect(corner, cv::Size(ANCHOR_PIXELS + 16, ANCHOR_PIXELS + 16)) &
        cv::Rect(0, 0, SIZE, SIZE);
    cv::Mat area, pattern, result;
    cv::extractChannel(colour(window), area, 0);
    cv::extractChannel(colour(taught_place(best.anchor)), pattern, 0);
    cv::matchTemplate(area, pattern, result, cv::TM_CCOEFF_NORMED);
    cv::Point at;
    cv::minMaxLoc(result, nullptr, nullptr, nullptr, &at);
    found = window.tl() + at;
    benchmark::DoNotOptimize(&found);
    benchmark::ClobberMemory();
  }
  state.counters["x"] = found.x;
  state.counters["y"] = found.y;
}
BENCHMARK(BM_OpenCvBlocksThenPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The accuracy scene: 16 dark bars, four in each quarter of a 240 x 160
// pattern, each pixel as dark as the share of it the bars cover, with
// noise of sigma 6; taught with the pattern at (100, 100) and searched in
// the window (40, 40) 480 x 320 with the pattern at 56 places.
constexpr int SCENE_WIDTH = 640, SCENE_HEIGHT = 480;
constexpr int PATTERN_WIDTH = 240, PATTERN_DEPTH = 160;

struct scene_bar {
  double x, y, width, height;
};

std::vector<scene_bar> scene_bars() {
  std::mt19937 random(2);
  auto within = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<scene_bar> bars;
  for (int quarter = 0; quarter < 4; quarter++) {
    const int left = (quarter % 2) * PATTERN_WIDTH / 2, top = (quarter / 2) * PATTERN_DEPTH / 2;
    for (int k = 0; k < 4; k++) {
      const double y = top + within(4, 64);
      bars.push_back({left + 8.0 + k * 27 + within(0, 12), y, within(0, 1) ? 12.0 : 8.0,
                      static_cast<double>(within(6, 8))});
    }
  }
  return bars;
}

std::unique_ptr<bench_picture> scene(double x0, double y0, unsigned seed) {
  const std::vector<scene_bar> bars = scene_bars();
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 6);
  auto overlap = [](double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
  };
  return std::make_unique<bench_picture>(
      [&](int x, int y, unsigned char* p) {
        double dark = 0;
        for (const scene_bar& b : bars)
          dark += overlap(x, x + 1, x0 + b.x, x0 + b.x + b.width) *
                  overlap(y, y + 1, y0 + b.y, y0 + b.y + b.height);
        const double level = 200 - 150 * std::min(dark, 1.0) + noise(random);
        std::memset(p, static_cast<unsigned char>(std::clamp(level, 0.0, 255.0) + 0.5), 3);
      },
      SCENE_WIDTH, SCENE_HEIGHT);
}

// The taught picture and the 56 moved ones, with the true places.
struct shift_table {
  std::unique_ptr<bench_picture> taught = scene(100, 100, 1);
  std::vector<std::unique_ptr<bench_picture>> moved;
  std::vector<cv::Point2d> truth;
  double worst = 0, sum = 0, scale_low = 0, scale_high = 0;
  int n = 0;
  shift_table() {
    for (int i = 0; i < 8; i++)
      for (int j = 0; j < 7; j++) {
        truth.emplace_back(44 + 31.37 * i, 44 + 23.71 * j + 0.25 * (i % 4));
        moved.push_back(scene(truth.back().x, truth.back().y, 100 + 7 * i + j));
      }
  }
  void start() {
    worst = sum = 0;
    scale_low = 1e9, scale_high = -1e9;
    n = 0;
  }
  void add(int k, double x, double y) {
    const double off = std::max(std::fabs(x - truth[k].x), std::fabs(y - truth[k].y));
    worst = std::max(worst, off);
    sum += off;
    n++;
  }
  void add_scale(double s) {
    scale_low = std::min(scale_low, s);
    scale_high = std::max(scale_high, s);
  }
  void report(benchmark::State& state) const {
    state.counters["max_px"] = worst;
    state.counters["mean_px"] = n > 0 ? sum / n : 0;
    if (scale_low <= scale_high) {
      state.counters["scale_min"] = scale_low;
      state.counters["scale_max"] = scale_high;
    }
  }
};

shift_table& shifts() {
  static shift_table table;
  return table;
}

void BM_FindAnchorPlacesOfAnUnscaledCopy(benchmark::State& state) {
  ongo_trace_on = 0;
  shift_table& table = shifts();
  auto anchor = std::make_unique<anchor_signature>();
  {
    const image_context image = make_image_context(&table.taught->view, 0);
    auto taught = rectangle(100, 100, PATTERN_WIDTH, PATTERN_DEPTH);
    make_anchor_signature(&image, taught.get(), 0, nullptr, anchor.get(), 1.0f);
  }
  anchor_signature* anchors[1] = {anchor.get()};
  auto find = rectangle(40, 40, 480, 320);
  auto search = std::make_unique<anchor_signature>();
  anchor_match best;
  for (auto _ : state) {
    table.start();
    for (size_t k = 0; k < table.moved.size(); k++) {
      const image_context image = make_image_context(&table.moved[k]->view, 0);
      make_anchor_signature(&image, find.get(), 0, nullptr, search.get(), 1.0f);
      search_anchors(&image, find.get(), 0, nullptr, &best, anchors, 1, search.get(), 4, 1.0f);
      table.add(static_cast<int>(k), best.picture_point.elements[0][3],
                best.picture_point.elements[1][3]);
      table.add_scale(best.candidate.scale_x);
      table.add_scale(best.candidate.scale_y);
    }
  }
  table.report(state);
}
BENCHMARK(BM_FindAnchorPlacesOfAnUnscaledCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvMatchTemplatePlacesOfAnUnscaledCopy(benchmark::State& state) {
  cv::setNumThreads(1);
  shift_table& table = shifts();
  const cv::Rect window(40, 40, 480, 320);
  for (auto _ : state) {
    table.start();
    cv::Mat pattern, area, result;
    cv::extractChannel(table.taught->mat(cv::Rect(100, 100, PATTERN_WIDTH, PATTERN_DEPTH)),
                       pattern, 0);
    for (size_t k = 0; k < table.moved.size(); k++) {
      cv::extractChannel(table.moved[k]->mat(window), area, 0);
      cv::matchTemplate(area, pattern, result, cv::TM_CCOEFF_NORMED);
      cv::Point at;
      cv::minMaxLoc(result, nullptr, nullptr, nullptr, &at);
      table.add(static_cast<int>(k), window.x + at.x, window.y + at.y);
    }
  }
  table.report(state);
}
BENCHMARK(BM_OpenCvMatchTemplatePlacesOfAnUnscaledCopy)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 20 anchors as files in a folder of their own, and one file of the
// same bytes.
struct anchor_files {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("anchor_bench_" + std::to_string(getpid()));
  std::filesystem::path whole = folder / "whole.bin";
  anchor_files() {
    std::filesystem::create_directories(folder);
    str_set(store_group(GRP_ANCHOR)->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    FILE* out = std::fopen(whole.c_str(), "wb");
    for (int k = 0; k < ANCHORS; k++) {
      save_anchor_picture(-1, ("Anchor_" + std::to_string(k)).c_str(), anchors().pointers[k]);
      std::fwrite(anchors().pointers[k], sizeof(anchor_signature), 1, out);
    }
    std::fclose(out);
  }
  ~anchor_files() { std::filesystem::remove_all(folder); }
};

void BM_LoadTwentyAnchorFiles(benchmark::State& state) {
  ongo_trace_on = 0;
  anchor_files files;
  std::vector<std::unique_ptr<anchor_signature>> slots;
  for (int k = 0; k < ANCHORS; k++) slots.push_back(std::make_unique<anchor_signature>());
  for (auto _ : state)
    for (int k = 0; k < ANCHORS; k++) {
      load_anchor_picture(("Anchor_" + std::to_string(k)).c_str(), slots[k].get());
      benchmark::DoNotOptimize(slots[k]->edge_total);
    }
  state.counters["edges"] = slots[ANCHORS - 1]->edge_total;
}
BENCHMARK(BM_LoadTwentyAnchorFiles)->Unit(benchmark::kMillisecond);

void BM_OneReadOfTheSameBytes(benchmark::State& state) {
  anchor_files files;
  std::vector<char> bytes(sizeof(anchor_signature) * ANCHORS);
  for (auto _ : state) {
    const int fd = open(files.whole.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(read(fd, bytes.data(), bytes.size()));
    close(fd);
  }
}
BENCHMARK(BM_OneReadOfTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
