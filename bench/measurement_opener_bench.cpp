// Opening the measurement editor on an item without finds and its 1280 x
// 1024 bitmap (the file read into the editor's bitmap, the picture's rows
// pointed into it, the colour and hue/saturation histograms counted, the
// empty program built and run, no window), beside OpenCV reading the same
// file and taking the histograms of its three channels and of its hue and
// saturation, in the same run.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/colour_views.h"
#include "app/vision/editor/measurement_opener.h"
#include "app/vision/mezure_group.h"
#include "shared/text_utils.h"

namespace {

// OpenCV on one thread, as the tools run on the window thread: the fair
// setting for both sides (figures are wall time).
const bool opencv_on_one_thread = (cv::setNumThreads(1), true);

constexpr int WIDTH = 1280, HEIGHT = 1024;

// The item "Bench" and its bitmap of colour ramps in a folder of its own.
sUser* bench_item(std::string* picture) {
  static sUser item;
  static std::string path;
  if (path.empty()) {
    register_mezure_group();
    register_camera_parameter_groups();
    char folder[] = "/tmp/opener_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    sAny_Group* group = store_group(GRP_MEZURE);
    str_set(group->folder, folder, GROUP_FOLDER_SIZE);
    fillin_empty_obj(group, GRP_MEZURE, &item, "Bench");
    char file[ITEM_TEXT_SIZE];
    make_group_file_name(file, GRP_MEZURE, "Bench", "bmp");
    path = file;
    QImage image(WIDTH, HEIGHT, QImage::Format_RGB888);
    for (int y = 0; y < HEIGHT; y++)
      for (int x = 0; x < WIDTH; x++) {
        const bool disc = std::hypot((x % 160) - 80, (y % 128) - 64) < 40;
        image.setPixel(x, y, disc ? qRgb(40, 30, 20)
                                  : qRgb(255 - x * 255 / WIDTH, y * 255 / HEIGHT, x * 255 / WIDTH));
      }
    if (!image.save(QString::fromStdString(path), "BMP")) std::abort();
  }
  *picture = path;
  return &item;
}

void BM_OpenMeasurementEditor(benchmark::State& state) {
  std::string path;
  sUser* item = bench_item(&path);
  for (auto _ : state) {
    open_measurement_editor(item);
    benchmark::DoNotOptimize(edit_picture.row_table);
  }
  state.counters["bytes_per_pixel"] = edit_picture.bytes_per_pixel;
}
BENCHMARK(BM_OpenMeasurementEditor)->Unit(benchmark::kMillisecond);

void BM_OpenCvReadAndHistograms(benchmark::State& state) {
  std::string path;
  bench_item(&path);
  cv::Mat floats, hsv, colour_histograms[3], hue_saturation;
  const int sizes[] = {360, 100};
  const float hue_range[] = {0, 360}, saturation_range[] = {0, 1};
  const float* hs_ranges[] = {hue_range, saturation_range};
  const int bins = 256;
  const float byte_range[] = {0, 256};
  const float* byte_ranges[] = {byte_range};
  for (auto _ : state) {
    const cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
    for (int c = 0; c < 3; c++)
      cv::calcHist(&picture, 1, &c, cv::Mat(), colour_histograms[c], 1, &bins, byte_ranges);
    picture.convertTo(floats, CV_32FC3, 1.0 / 255);
    cv::cvtColor(floats, hsv, cv::COLOR_BGR2HSV);
    const int channels[] = {0, 1};
    cv::calcHist(&hsv, 1, channels, cv::Mat(), hue_saturation, 2, sizes, hs_ranges);
    benchmark::DoNotOptimize(hue_saturation.data);
  }
}
BENCHMARK(BM_OpenCvReadAndHistograms)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
