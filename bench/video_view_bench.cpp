// Drawing a live frame beside OpenCV doing the same work, in one run:
// - a 1280 x 1024 grey frame and a colour one into a 640 x 512 bitmap with
//   the region's outline and two markers (render_video_frame; alone, and
//   with the bitmap shown in its image control), against
//   cv::resize (nearest), cv::cvtColor of the grey frame to three channels
//   and cv::line of the same six lines;
// - the grey frame with 3,000 overlay crosses (6,000 lines), against the
//   same resize and conversion with as many cv::line.
// Goal: within 3 x each. OpenCV runs on one thread, as the drawing does on
// the window thread.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/vision/ueye_camera.h"
#include "app/vision/video_view.h"
#include "platform/ueye/ueye.h"

namespace {

constexpr int W = 1280, H = 1024, BW = 640, BH = 512;

QApplication& application() {
  static int argc = 1;
  static char name[] = "video_view_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  return app;
}

struct Scene {
  std::vector<char> memory;
  sVideo_View view;
  TImage* image = nullptr;
  explicit Scene(int bytes) : memory(static_cast<size_t>(W) * H * bytes) {
    application();
    for (size_t i = 0; i < memory.size(); i++) memory[i] = static_cast<char>((i * 7) % 251);
    ueye_image_mem[0][0] = memory.data();
    ueye_slot_pitch[0] = W * bytes;
    ueye_slot_height[0] = H;
    view.camera = 0;
    view.frame_count = 2;
    view.active = 1;
    view.view_width = view.sensor_width = W;
    view.view_height = view.sensor_height = H;
    view.bytes_per_pixel = bytes;
    view.line_pitch = W * bytes;
    view.colour_mode = bytes == 1 ? IS_CM_MONO8 : IS_CM_BGR8_PACKED;
    view.flags = VIDEO_ROI;
    view.roi_top = 200, view.roi_left = 300, view.roi_height = 500, view.roi_width = 600;
    view.marker_count = 2;
    view.markers[0] = {200, 300, 0};
    view.markers[1] = {700, 900, 0};
    image = new TImage(nullptr);
    image->SetBounds(0, 0, BW, BH);
    view.image = image;
    current_video_view = &view;
    if (video_frame_bitmap == nullptr) video_frame_bitmap = new TBitmap;
    video_frame_bitmap->SetSize(BW, BH);
    if (video_roi_bitmap == nullptr) video_roi_bitmap = new TBitmap;
  }
  ~Scene() {
    current_video_view = nullptr;
    ueye_image_mem[0][0] = nullptr;
    delete image;
  }
};

// The drawing alone (a view not active draws its bitmaps and shows
// nothing), and the drawing with the bitmap shown in its image control.
void BM_RenderFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  scene.view.active = 0;
  for (auto _ : state) render_video_frame();
}
BENCHMARK(BM_RenderFrame)->Arg(1)->Arg(3)->ArgName("bytes")->Unit(benchmark::kMillisecond);

void BM_RenderAndShowFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) render_video_frame();
}
BENCHMARK(BM_RenderAndShowFrame)->Arg(1)->Arg(3)->ArgName("bytes")->Unit(benchmark::kMillisecond);

void BM_OpenCvFrame(benchmark::State& state) {
  cv::setNumThreads(1);
  const int bytes = static_cast<int>(state.range(0));
  cv::Mat frame(H, W, bytes == 1 ? CV_8UC1 : CV_8UC3);
  for (size_t i = 0; i < frame.total() * frame.elemSize(); i++) frame.data[i] = static_cast<uchar>((i * 7) % 251);
  cv::Mat small, shown;
  const cv::Scalar outline(180, 0, 0), white(255, 255, 255);
  for (auto _ : state) {
    cv::resize(frame, small, cv::Size(BW, BH), 0, 0, cv::INTER_NEAREST);
    if (bytes == 1)
      cv::cvtColor(small, shown, cv::COLOR_GRAY2BGR);
    else
      shown = small;
    cv::line(shown, {150, 100}, {450, 100}, outline, 3);
    cv::line(shown, {150, 100}, {150, 350}, outline, 3);
    cv::line(shown, {450, 350}, {450, 100}, outline, 3);
    cv::line(shown, {450, 350}, {150, 350}, outline, 3);
    cv::line(shown, {142, 100}, {157, 100}, white, 3);
    cv::line(shown, {150, 92}, {150, 107}, white, 3);
    benchmark::DoNotOptimize(shown.data);
  }
}
BENCHMARK(BM_OpenCvFrame)->Arg(1)->Arg(3)->ArgName("bytes")->Unit(benchmark::kMillisecond);

void BM_Overlays(benchmark::State& state) {
  Scene scene(1);
  scene.view.flags = 0;
  scene.view.overlay_count = VIDEO_OVERLAYS;
  for (int i = 0; i < VIDEO_OVERLAYS; i++) {
    sVideo_Overlay& o = scene.view.overlays[i];
    o.x = 40 + (i * 37) % 1200;
    o.y = 40 + (i * 53) % 940;
    o.kind = 0;
    o.size = 20;
    o.colour = 0x00FF00;
  }
  for (auto _ : state) render_video_frame();
}
BENCHMARK(BM_Overlays)->Unit(benchmark::kMillisecond);

void BM_OpenCvOverlays(benchmark::State& state) {
  cv::setNumThreads(1);
  cv::Mat frame(H, W, CV_8UC1);
  for (size_t i = 0; i < frame.total(); i++) frame.data[i] = static_cast<uchar>((i * 7) % 251);
  cv::Mat small, shown;
  const cv::Scalar green(0, 255, 0);
  for (auto _ : state) {
    cv::resize(frame, small, cv::Size(BW, BH), 0, 0, cv::INTER_NEAREST);
    cv::cvtColor(small, shown, cv::COLOR_GRAY2BGR);
    for (int i = 0; i < VIDEO_OVERLAYS; i++) {
      const int x = (40 + (i * 37) % 1200) / 2, y = (40 + (i * 53) % 940) / 2;
      cv::line(shown, {x - 5, y - 5}, {x + 5, y + 5}, green, 3);
      cv::line(shown, {x + 5, y - 5}, {x - 5, y + 5}, green, 3);
    }
    benchmark::DoNotOptimize(shown.data);
  }
}
BENCHMARK(BM_OpenCvOverlays)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
