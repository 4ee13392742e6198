// The edge searches, the anchor match score and the colour classifier,
// each beside OpenCV doing comparable work in one run:
// - score_anchor_match over the placements of a 100 x 100-block anchor in a
//   300 x 300-block signature, at step 4 by its look-ups and with the aids
//   a search makes, and at step 1 (every one of the 40,401 placements,
//   every point weighed) with the aids, against cv::matchTemplate
//   (TM_CCORR) of the two block-flag images made from the same records in
//   each round (every placement); wall time; goal within 4 x;
// - collect_edge_points on a 1000 x 1000 window of a 1280 x 1024 picture,
//   against sampling the same 100 scan lines with cv::LineIterator and
//   taking each line's strongest step; goal within 3 x;
// - build_cross_profile (Hist_Width's profile) of a 400 x 200 window at 0.2
//   pixel steps, against cv::resize (bilinear, 5 x) of the window plus
//   cv::reduce to its row means; goal within 2 x;
// - classifying every pixel of that picture, and of the same picture
//   without noise, against 20 colour classes with the flags 7, a row at a
//   time through the tools' colour memo, by the row pass alone and one
//   pixel at a time, against cv::cvtColor to HSV plus 20
//   cv::inRange; goal within 2 x, noise no dearer than the reference's.
// OpenCV runs on one thread, as the searches do on the window thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/vision/anchor_score.h"
#include "app/vision/colour_classes.h"
#include "app/vision/edge_search.h"
#include "app/vision/tools/colour_memo.h"
#include "bench/bench_picture.h"

namespace {

constexpr int ANCHOR_BLOCKS = 100;
constexpr int COARSE_STEP = 4;
constexpr int CLASSES = 20;

// ---------------------------------------------------------------- the picture

// Colour patches of 64 x 64 pixels in random hues, darker below a sloped
// edge, with noise of a fixed seed (or without noise: the same patches
// smooth); bytes blue, green, red.
std::mt19937& picture_random() {
  static std::mt19937 random(1234);
  return random;
}

void paint_patches(int x, int y, unsigned char* px, bool noisy) {
  static std::uniform_int_distribution<int> channel(60, 255), noise(-3, 3);
  static std::vector<unsigned char> patch = [] {
    std::vector<unsigned char> colours(static_cast<size_t>(WIDTH / 64 + 1) * (HEIGHT / 64 + 1) * 3);
    for (unsigned char& c : colours) c = static_cast<unsigned char>(channel(picture_random()));
    return colours;
  }();
  const unsigned char* colour = &patch[((y / 64) * (WIDTH / 64 + 1) + x / 64) * 3];
  const double dim = y > 500 + 0.1 * x ? 0.35 : 1.0;
  for (int b = 0; b < 3; b++) {
    const int v = static_cast<int>(colour[b] * dim) + (noisy ? noise(picture_random()) : 0);
    px[b] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

bench_picture& picture(bool noisy = true) {
  static bench_picture with_noise(
      [](int x, int y, unsigned char* px) { paint_patches(x, y, px, true); });
  static bench_picture smooth(
      [](int x, int y, unsigned char* px) { paint_patches(x, y, px, false); });
  return noisy ? with_noise : smooth;
}

// ---------------------------------------------------------------- anchor score

void add_edge_point(anchor_signature* sig, int r, int c) {
  if (sig->block_flags[r * SIGNATURE_BLOCKS + c] == 1 ||
      sig->row_point_counts[r] >= SIGNATURE_ROW_POINTS)
    return;
  sig->block_flags[r * SIGNATURE_BLOCKS + c] = 1;
  sig->row_points[r][sig->row_point_counts[r]++][0] = static_cast<int16_t>(c);
  sig->row_edge_counts[r]++;
  sig->column_edge_counts[c]++;
  sig->edge_total++;
}

// A picture signature of 300 x 300 blocks with random outlines (short runs
// of edge blocks), and the anchor cut from it at block (100, 100).
struct bench_signatures {
  std::unique_ptr<anchor_signature> picture = std::make_unique<anchor_signature>();
  std::unique_ptr<anchor_signature> anchor = std::make_unique<anchor_signature>();
  cv::Mat picture_flags, anchor_flags;

  bench_signatures() {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> where(0, SIGNATURE_BLOCKS - 1), along(0, 1);
    picture->grid_rows = picture->grid_columns = SIGNATURE_BLOCKS;
    for (int k = 0; k < 1500; k++) {
      int r = where(random), c = where(random);
      const bool down = along(random) == 1;
      for (int i = 0; i < 8 && r < SIGNATURE_BLOCKS && c < SIGNATURE_BLOCKS; i++) {
        add_edge_point(picture.get(), r, c);
        (down ? r : c)++;
      }
    }
    anchor->grid_rows = anchor->grid_columns = ANCHOR_BLOCKS;
    for (int r = 0; r < ANCHOR_BLOCKS; r++)
      for (int e = 0; e < picture->row_point_counts[r + 100]; e++) {
        const int c = picture->row_points[r + 100][e][0] - 100;
        if (c >= 0 && c < ANCHOR_BLOCKS) add_edge_point(anchor.get(), r, c);
      }
  }
  // The block-flag images of the two records, edge blocks 1, others 0.
  void make_flag_images() {
    const cv::Mat picture_bytes(SIGNATURE_BLOCKS, SIGNATURE_BLOCKS, CV_8U, picture->block_flags);
    const cv::Mat anchor_bytes(ANCHOR_BLOCKS, ANCHOR_BLOCKS, CV_8U, anchor->block_flags,
                               SIGNATURE_BLOCKS);
    cv::Mat edges;
    cv::compare(picture_bytes, 1, edges, cv::CMP_EQ);
    edges.convertTo(picture_flags, CV_32F, 1.0 / 255);
    cv::compare(anchor_bytes, 1, edges, cv::CMP_EQ);
    edges.convertTo(anchor_flags, CV_32F, 1.0 / 255);
  }
};

bench_signatures& signatures() {
  static bench_signatures s;
  return s;
}

// Every placement at the step scored, with the aids given (or none), made
// anew by prepare in each round.
void score_placements(benchmark::State& state, int step, const anchor_score_aids* aids,
                      const std::function<void()>& prepare) {
  bench_signatures& s = signatures();
  double best = 0;
  int placements = 0;
  for (auto _ : state) {
    prepare();
    best = 0;
    placements = 0;
    for (int dy = 0; dy <= SIGNATURE_BLOCKS - ANCHOR_BLOCKS; dy += step)
      for (int dx = 0; dx <= SIGNATURE_BLOCKS - ANCHOR_BLOCKS; dx += step) {
        anchor_candidate c{};
        c.step = step;
        c.column_offset = dx;
        c.row_offset = dy;
        c.scale_x = c.scale_y = 1.0;
        score_anchor_match(nullptr, nullptr, s.anchor.get(), s.picture.get(), &c, aids);
        if (c.score > best) best = c.score;
        placements++;
      }
    benchmark::DoNotOptimize(best);
  }
  state.counters["placements"] = placements;
  state.counters["best_score"] = best;
}

void BM_ScoreAnchorPlacements(benchmark::State& state) {
  score_placements(state, COARSE_STEP, nullptr, [] {});
}
BENCHMARK(BM_ScoreAnchorPlacements)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the weight maps and the point walk that a search makes once
// (their making timed too).
void score_placements_aided(benchmark::State& state, int step) {
  bench_signatures& s = signatures();
  auto anchor_weights = std::make_unique<anchor_weight_map>();
  auto picture_weights = std::make_unique<anchor_weight_map>();
  auto walk = std::make_unique<anchor_point_walk>();
  const anchor_score_aids aids{anchor_weights.get(), picture_weights.get(), walk.get()};
  score_placements(state, step, &aids, [&] {
    make_anchor_weight_map(s.anchor.get(), anchor_weights.get());
    make_anchor_weight_map(s.picture.get(), picture_weights.get());
    make_anchor_point_walk(s.picture.get(), step, walk.get());
  });
}

void BM_ScoreAnchorPlacementsAided(benchmark::State& state) {
  score_placements_aided(state, COARSE_STEP);
}
BENCHMARK(BM_ScoreAnchorPlacementsAided)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScoreEveryAnchorPlacementAided(benchmark::State& state) {
  score_placements_aided(state, 1);
}
BENCHMARK(BM_ScoreEveryAnchorPlacementAided)->Unit(benchmark::kMillisecond)->UseRealTime();

// The flag images made from the records and matched, every placement.
void BM_OpenCvMatchTemplate(benchmark::State& state) {
  bench_signatures& s = signatures();
  cv::Mat result;
  for (auto _ : state) {
    s.make_flag_images();
    cv::matchTemplate(s.picture_flags, s.anchor_flags, result, cv::TM_CCORR);
    benchmark::DoNotOptimize(result.data);
  }
  state.counters["placements"] = result.rows * result.cols;
}
BENCHMARK(BM_OpenCvMatchTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------- edge points

constexpr int WINDOW = 1000;
constexpr int WINDOW_X = 140;
constexpr int WINDOW_Y = 12;

void BM_CollectEdgePoints(benchmark::State& state) {
  static mez_program program = make_mez_program();
  static mez_find find;
  std::memset(static_cast<void*>(&find), 0, sizeof find);
  const double values[] = {WINDOW_X, WINDOW_Y, WINDOW, WINDOW, 0, 0, 0, 0, 0, 20};
  for (int k = 0; k < 10; k++) set_prop_real(&find, k, values[k]);
  set_prop_text(&find, 7, "Any");
  set_prop_text(&find, 8, "(0) Strongest");
  const image_context image = make_image_context(&picture().view, 1);
  for (auto _ : state) {
    quick_allocate_buffer(&program.graphic_items);
    collect_edge_points(&image, &find, 0, &program);
    benchmark::DoNotOptimize(edge_pass_ends[0]);
  }
  state.counters["points"] = edge_pass_ends[0];
}
BENCHMARK(BM_CollectEdgePoints)->Unit(benchmark::kMicrosecond);

void BM_OpenCvLineIteratorScan(benchmark::State& state) {
  cv::Mat green;
  cv::extractChannel(picture().mat, green, 1);
  int found = 0;
  std::vector<int> samples(WINDOW);
  for (auto _ : state) {
    found = 0;
    for (int p = 0; p < WINDOW; p += WINDOW / 100) {
      cv::LineIterator line(green, cv::Point(WINDOW_X + p, WINDOW_Y),
                            cv::Point(WINDOW_X + p, WINDOW_Y + WINDOW - 1), 8);
      int best = 0;
      for (int i = 0; i < line.count; i++, ++line) {
        samples[i] = **line;
        if (i >= 5 && std::abs(samples[i] - samples[i - 5]) > best)
          best = std::abs(samples[i] - samples[i - 5]);
      }
      if (best > 20) found++;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["points"] = found;
}
BENCHMARK(BM_OpenCvLineIteratorScan)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- cross profile

// The window's lines along its width sampled bilinearly every 0.2 pixels:
// 1,000 lines of 2,000 samples, the work of a 5 x bilinear enlargement and
// its row means.
constexpr int PROFILE_X = 300, PROFILE_Y = 200, PROFILE_WIDTH = 400, PROFILE_DEPTH = 200;
constexpr double PROFILE_STEP = 0.2;

void BM_HistWidthProfile(benchmark::State& state) {
  static mez_program program = make_mez_program();
  static mez_find find;
  std::memset(static_cast<void*>(&find), 0, sizeof find);
  const double values[] = {PROFILE_X, PROFILE_Y, PROFILE_WIDTH, PROFILE_DEPTH, 0};
  for (int k = 0; k < 5; k++) set_prop_real(&find, k, values[k]);
  const image_context image = make_image_context(&picture().view, 1);
  for (auto _ : state) {
    quick_allocate_buffer(&program.graphic_items);
    build_cross_profile(&image, &find, 0, PROFILE_STEP, &program);
    benchmark::DoNotOptimize(cross_profile[cross_profile_length / 2]);
  }
  state.counters["entries"] = cross_profile_length;
}
BENCHMARK(BM_HistWidthProfile)->Unit(benchmark::kMillisecond);

void BM_OpenCvResizeAndRowMeans(benchmark::State& state) {
  cv::Mat green;
  cv::extractChannel(picture().mat, green, 1);
  const cv::Mat window = green(cv::Rect(PROFILE_X, PROFILE_Y, PROFILE_WIDTH, PROFILE_DEPTH));
  cv::Mat enlarged, means;
  for (auto _ : state) {
    cv::resize(window, enlarged, cv::Size(), 1 / PROFILE_STEP, 1 / PROFILE_STEP,
               cv::INTER_LINEAR);
    cv::reduce(enlarged, means, 1, cv::REDUCE_AVG, CV_64F);
    benchmark::DoNotOptimize(means.ptr<double>(means.rows / 2));
  }
  state.counters["entries"] = means.rows;
}
BENCHMARK(BM_OpenCvResizeAndRowMeans)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- colour classes

// 20 classes spread around the hue circle at two saturations.
std::vector<colour_class> bench_classes() {
  std::vector<colour_class> classes(CLASSES);
  for (int i = 0; i < CLASSES; i++) {
    colour_sample s{};
    s.hue = 360.0f * (i % 10) / 10;
    set_hue_closeness(&s);
    classes[i].thing = i + 1;
    classes[i].hue_yellow = s.hue_yellow;
    classes[i].hue_red = s.hue_red;
    classes[i].saturation = i < 10 ? 0.8f : 0.4f;
    classes[i].intensity = i < 10 ? 0.8f : 0.4f;
  }
  return classes;
}

// Every pixel's class as the colour tools classify their lines of pixels:
// through the tool's colour memo, the colours it does not hold classified
// as a row eight side by side (memo_colour_classes), the memo started
// afresh for each pass over the picture as a tool starts it.
void BM_ClassifyEveryPixel(benchmark::State& state) {
  const bench_picture& p = picture(state.range(0) != 0);
  const std::vector<colour_class> classes = bench_classes();
  std::vector<int32_t> things(static_cast<size_t>(WIDTH) * HEIGHT);
  static colour_class_table table;
  static colour_class_memo memo;
  for (auto _ : state) {
    prepare_colour_classes(&table, classes.data(), CLASSES);
    start_colour_memo(&memo, &table, 7);
    for (int y = 0; y < HEIGHT; y++)
      memo_colour_classes(&memo, p.rows[y], WIDTH, &things[static_cast<size_t>(y) * WIDTH]);
    benchmark::DoNotOptimize(things.data());
  }
  state.counters["class_of_pixel_0"] = things[0];
}
BENCHMARK(BM_ClassifyEveryPixel)->ArgName("noise")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same by the row pass alone, without the memo: every pixel
// classified, eight side by side where the processor has AVX2 (four
// without).
void BM_ClassifyEveryRow(benchmark::State& state) {
  const bench_picture& p = picture(state.range(0) != 0);
  const std::vector<colour_class> classes = bench_classes();
  std::vector<int32_t> things(static_cast<size_t>(WIDTH) * HEIGHT);
  static colour_class_table table;
  for (auto _ : state) {
    prepare_colour_classes(&table, classes.data(), CLASSES);
    for (int y = 0; y < HEIGHT; y++)
      classify_colour_pixels(7, p.rows[y], WIDTH, table, &things[static_cast<size_t>(y) * WIDTH]);
    benchmark::DoNotOptimize(things.data());
  }
  state.counters["class_of_pixel_0"] = things[0];
}
BENCHMARK(BM_ClassifyEveryRow)->ArgName("noise")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same one pixel at a time: a colour sample and nearest_colour_class.
void BM_ClassifyEveryPixelOneByOne(benchmark::State& state) {
  const bench_picture& p = picture(state.range(0) != 0);
  const std::vector<colour_class> classes = bench_classes();
  std::vector<unsigned char> things(static_cast<size_t>(WIDTH) * HEIGHT);
  static colour_class_table table;
  for (auto _ : state) {
    prepare_colour_classes(&table, classes.data(), CLASSES);
    for (int y = 0; y < HEIGHT; y++) {
      const unsigned char* row = p.rows[y];
      for (int x = 0; x < WIDTH; x++)
        things[static_cast<size_t>(y) * WIDTH + x] = static_cast<unsigned char>(
            nearest_colour_class(7, colour_sample_of_pixel(row + 3 * x), table));
    }
    benchmark::DoNotOptimize(things.data());
  }
  state.counters["class_of_pixel_0"] = things[0];
}
BENCHMARK(BM_ClassifyEveryPixelOneByOne)
    ->ArgName("noise")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

void BM_OpenCvHsvAndInRange(benchmark::State& state) {
  const bench_picture& p = picture(state.range(0) != 0);
  cv::Mat hsv, mask;
  for (auto _ : state) {
    cv::cvtColor(p.mat, hsv, cv::COLOR_BGR2HSV);
    for (int i = 0; i < CLASSES; i++) {
      const int hue = 18 * (i % 10);
      cv::inRange(hsv, cv::Scalar(hue, i < 10 ? 150 : 60, i < 10 ? 150 : 60),
                  cv::Scalar(hue + 9, 255, 255), mask);
      benchmark::DoNotOptimize(mask.data);
    }
  }
}
BENCHMARK(BM_OpenCvHsvAndInRange)->ArgName("noise")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

// The searches run on the window thread: OpenCV gets one thread too.
int main(int argc, char** argv) {
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
