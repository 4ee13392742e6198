// Painting a camera frame of 1280 x 1024 pixels into a 500 x 500 bitmap
// (the front page's camera chart), beside Qt's nearest-pixel scaling of the
// same picture in the same run. The camera is a simulated uEye camera whose
// folder holds one BMP picture.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/shell/basics.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_set.h"
#include "app/vision/ueye_camera.h"
#include "platform/ueye/image_files.h"
#include "platform/ueye/ueye.h"
#include "platform/vcl/chart_controls.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

namespace {

namespace fs = std::filesystem;

constexpr int WIDTH = 1280, HEIGHT = 1024;

std::vector<unsigned char> test_picture() {
  std::vector<unsigned char> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 3);
  for (int r = 0; r < HEIGHT; r++)
    for (int c = 0; c < WIDTH; c++) {
      unsigned char* p = &pixels[(static_cast<size_t>(r) * WIDTH + c) * 3];
      p[0] = static_cast<unsigned char>(c);
      p[1] = static_cast<unsigned char>(r);
      p[2] = static_cast<unsigned char>(c ^ r);
    }
  return pixels;
}

void set_field(sUser* item, const char* key, const char* value) {
  if (char* slot = get_item_field_value(item, key, 0)) str_set(slot, value, SLOT_VALUE_SIZE);
}

// A Ueye camera on slot 0 with vision on.
bool start_bench_camera(const std::vector<unsigned char>& pixels) {
  const fs::path root = fs::temp_directory_path() / "camera_paint_bench";
  fs::create_directories(root / "1");
  if (!write_bmp_file((root / "1" / "frame.bmp").string(), pixels.data(), WIDTH, HEIGHT, 3, WIDTH * 3))
    return false;
  ueye_set_camera_root(root.string());
  register_camera_groups();
  fillin_empty_obj(store_group(GRP_APPLICATIONS), GRP_APPLICATIONS, &Plint_Setup_Application, "Bench");
  set_field(&Plint_Setup_Application, "Use_Vision:", "Yes");
  fillin_empty_obj(store_group(GRP_VISION), GRP_VISION, &vision_item, "Bench");
  set_field(&vision_item, "Type:", "Ueye");
  return start_camera(0, nullptr, nullptr) == 0;
}

void BM_CameraPaintFrame(benchmark::State& state) {
  static const std::vector<unsigned char> pixels = test_picture();
  static const bool started = start_bench_camera(pixels);
  if (!started) {
    state.SkipWithError("the bench camera did not start");
    return;
  }
  TBitmap bitmap;
  bitmap.SetSize(500, 500);
  for (auto _ : state) {
    camera_paint_frame(&bitmap, 0, 0);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
}
// Wall time: Qt may scale a large picture on several threads.
BENCHMARK(BM_CameraPaintFrame)->UseRealTime();

void BM_QtNearestPixelScale(benchmark::State& state) {
  static const std::vector<unsigned char> pixels = test_picture();
  const QImage picture(pixels.data(), WIDTH, HEIGHT, WIDTH * 3, QImage::Format_BGR888);
  for (auto _ : state) {
    QImage scaled = picture.scaled(500, 500, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    benchmark::DoNotOptimize(scaled.constBits());
  }
}
BENCHMARK(BM_QtNearestPixelScale)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
