// The run of a measurement program set beside the least it must do, on a
// 1280 x 1024 picture with a straight edge: a program of 40 Find finds
// against calling the Find handler on copies of the same 40 finds directly
// (goal: within 1.2 times), and 2,000 line marks painted into the picture
// against cv::line of the same lines into a picture of the same size
// (goal: within 3 times).
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <random>
#include <string>
#include <vector>

#include "app/store/store_groups.h"
#include "app/vision/tools/edge_line_tools.h"
#include "app/vision/measurement_program.h"
#include "app/vision/measurement_run.h"
#include "app/vision/mezure_group.h"

namespace {

// OpenCV on one thread, as the tools run on the window thread: the fair
// setting for both sides (figures are wall time).
const bool opencv_on_one_thread = (cv::setNumThreads(1), true);

constexpr int WIDTH = 1280, HEIGHT = 1024;
constexpr int LINES = 2000;

// The picture: dark left of x = 640, bright from there on.
struct bench_picture {
  std::vector<unsigned char> pixels = std::vector<unsigned char>(WIDTH * HEIGHT * 3);
  std::vector<unsigned char*> rows = std::vector<unsigned char*>(HEIGHT + 2, nullptr);
  sPicture view{};
  bench_picture() {
    for (int y = 0; y < HEIGHT; y++) {
      rows[y] = pixels.data() + static_cast<size_t>(y) * WIDTH * 3;
      for (int x = 0; x < WIDTH; x++)
        for (int b = 0; b < 3; b++) rows[y][3 * x + b] = x < 640 ? 40 : 200;
    }
    view.rows = HEIGHT;
    view.columns = WIDTH;
    view.bytes_per_pixel = 3;
    view.stride = WIDTH * 3;
    view.row_table = rows.data();
  }
};

bench_picture& picture() {
  static bench_picture p;
  return p;
}

// A program of 40 Find finds across the edge, one window every 25 rows.
mez_program& forty_finds() {
  static mez_program program = make_mez_program();
  static bool built = false;
  if (built) return program;
  built = true;
  register_mezure_group();
  static sUser item;
  fillin_empty_obj(store_group(GRP_MEZURE), GRP_MEZURE, &item, "Bench");
  s1P* table = item_table(&item, "Mez_Table:");
  for (int r = 0; r < MEZ_PROGRAM_FINDS; r++) {
    sBLine row;
    zero_bline(&row);
    const std::string cells[] = {"", "Edge" + std::to_string(r), "Find", "Edge",
                                 "", "", "", "", "", "", "", "", "", "", "620",
                                 std::to_string(20 + 25 * r), "20", "40", "-90", "", "", "", "",
                                 "40", "(0) Standard"};
    for (int c = 0; c < static_cast<int>(std::size(cells)); c++)
      add_twig_to_bline(&row, c, cells[c].c_str());
    add_bline(table, &row);
  }
  build_measurement_program(&program, nullptr, MEZ_EXIT_PROGRAM, &item);
  return program;
}

void BM_RunFortyFinds(benchmark::State& state) {
  mez_program& program = forty_finds();
  for (auto _ : state) {
    run_measurement_program(0, &picture().view, &program);
    benchmark::DoNotOptimize(tx_FIND.data);
  }
  state.counters["collected"] = num_in_buffer(&tx_FIND);
}
BENCHMARK(BM_RunFortyFinds)->Unit(benchmark::kMicrosecond);

void BM_FortyFindHandlersDirect(benchmark::State& state) {
  mez_program& program = forty_finds();
  std::vector<mez_find> finds(MEZ_PROGRAM_FINDS);
  for (int i = 0; i < MEZ_PROGRAM_FINDS; i++)
    finds[i] = *static_cast<mez_find*>(position_in_buffer(&program.finds, i));
  for (auto _ : state) {
    quick_allocate_buffer(&program.graphic_items);
    for (int i = 0; i < MEZ_PROGRAM_FINDS; i++)
      benchmark::DoNotOptimize(tool_find(&picture().view, &finds[i], i, &program));
  }
}
BENCHMARK(BM_FortyFindHandlersDirect)->Unit(benchmark::kMicrosecond);

struct line_mark {
  int x1, y1, x2, y2;
};

const std::vector<line_mark>& lines() {
  static std::vector<line_mark> all;
  if (!all.empty()) return all;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> x(0, WIDTH - 1), y(0, HEIGHT - 1), d(-60, 60);
  for (int i = 0; i < LINES; i++) {
    const int x1 = x(random), y1 = y(random);
    all.push_back({x1, y1, x1 + d(random), y1 + d(random)});
  }
  return all;
}

void BM_DrawLineMarks(benchmark::State& state) {
  static mez_program program = make_mez_program();
  quick_allocate_buffer(&program.graphic_items);
  for (const line_mark& l : lines()) {
    graphic_mark m{};
    m.x1 = l.x1;
    m.y1 = l.y1;
    m.x2 = l.x2;
    m.y2 = l.y2;
    m.mark_colour = 0xFF;
    add_to_buffer(&program.graphic_items, &m);
  }
  for (auto _ : state) {
    draw_items_into_picture(&picture().view, &program);
    benchmark::DoNotOptimize(picture().pixels.data());
  }
}
BENCHMARK(BM_DrawLineMarks)->Unit(benchmark::kMicrosecond);

void BM_CvLines(benchmark::State& state) {
  cv::Mat image(HEIGHT, WIDTH, CV_8UC3, cv::Scalar(40, 40, 40));
  for (auto _ : state) {
    for (const line_mark& l : lines())
      cv::line(image, cv::Point(l.x1, l.y1), cv::Point(l.x2, l.y2), cv::Scalar(0, 0, 255), 1,
               cv::LINE_8);
    benchmark::DoNotOptimize(image.data);
  }
}
BENCHMARK(BM_CvLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
