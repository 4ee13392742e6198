// The anchor search and the anchor files, each beside comparable work in
// one run:
// - the capture and search of a Find_Anchor run (step 4, slip 2) with 20
//   stored anchors of 100 x 100 blocks over a 1200 x 1200 rectangle
//   (300 x 300 blocks), against 20 cv::matchTemplate runs of the anchors'
//   block maps over the rectangle's block map (edge blocks 255, others 0);
//   goal within 5 x;
// - loading 20 anchor files through the anchor path against one read of
//   the same 16,522,000 bytes from one file; goal within 1.5 x.
// OpenCV runs on one thread, as the tools do on the window thread.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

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
#include "app/vision/anchor_tools.h"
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

cv::Mat edge_map(const anchor_signature& record, int blocks) {
  cv::Mat map(blocks, blocks, CV_8U);
  for (int i = 0; i < blocks; i++)
    for (int j = 0; j < blocks; j++)
      map.at<unsigned char>(i, j) = record.block_flags[SIGNATURE_BLOCKS * i + j] == 1 ? 255 : 0;
  return map;
}

void BM_FindAnchorCaptureAndSearch(benchmark::State& state) {
  ongo_trace_on = 0;
  anchor_set& set = anchors();
  const image_context image = make_image_context(&picture().view, 0);
  auto find = rectangle(20, 20, AREA, AREA);
  auto search = std::make_unique<anchor_signature>();
  anchor_match best;
  for (auto _ : state) {
    make_anchor_signature(&image, find.get(), 0, nullptr, search.get(), 1.0f);
    search_anchors(&image, find.get(), 0, nullptr, &best, set.pointers.data(), ANCHORS,
                   search.get(), 4, 1.0f);
    // The address: a double held in a register by DoNotOptimize can come
    // back changed with this compiler.
    benchmark::DoNotOptimize(&best);
    benchmark::ClobberMemory();
  }
  state.counters["score"] = best.candidate.score;
  state.counters["anchor"] = best.candidate.anchor_number;
}
BENCHMARK(BM_FindAnchorCaptureAndSearch)->Unit(benchmark::kMillisecond);

void BM_OpenCvMatchTemplateOfTheBlockMaps(benchmark::State& state) {
  cv::setNumThreads(1);
  anchor_set& set = anchors();
  const image_context image = make_image_context(&picture().view, 0);
  auto find = rectangle(20, 20, AREA, AREA);
  auto search = std::make_unique<anchor_signature>();
  make_anchor_signature(&image, find.get(), 0, nullptr, search.get(), 1.0f);
  const cv::Mat area = edge_map(*search, SIGNATURE_BLOCKS);
  std::vector<cv::Mat> templates;
  for (const anchor_signature* a : set.pointers) templates.push_back(edge_map(*a, 100));
  cv::Mat result;
  for (auto _ : state)
    for (const cv::Mat& t : templates) {
      cv::matchTemplate(area, t, result, cv::TM_CCORR);
      benchmark::DoNotOptimize(result.data);
    }
}
BENCHMARK(BM_OpenCvMatchTemplateOfTheBlockMaps)->Unit(benchmark::kMillisecond);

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
