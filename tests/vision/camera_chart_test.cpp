// The camera chart of the front page's camera panels, offscreen: nothing
// until the measurement has planned its run, then the camera grabbed last,
// in a bitmap the size of the chart inside its rims.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "app/palletising/camera_chart.h"
#include "app/screens/control_factory.h"
#include "app/shell/front.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/measurement_planning.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/vision_start.h"
#include "platform/ueye/ueye.h"
#include "platform/vcl/chart_controls.h"
#include "platform/vcl/screen_controls.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/vision/camera_test_support.h"

namespace {

using namespace camera_test;

Picture solid(int width, int height, unsigned char blue, unsigned char green, unsigned char red) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bytes = 3;
  p.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < p.pixels.size(); i += 3) {
    p.pixels[i] = blue;
    p.pixels[i + 1] = green;
    p.pixels[i + 2] = red;
  }
  return p;
}

TEST(CameraChart, TheChartPaintsTheCameraGrabbedLastOnceTheMeasurementIsPlanned) {
  ensure_application();
  Cell cell;
  cell.entries = {"C0", "C1"};
  cell.cameras = {{"C0", ""}, {"C1", ""}};
  const fs::path root = load_cell(cell);
  write_camera_pictures(root / "cameras", 1, 2, 64, 48);
  write_jpeg(root / "cameras" / "2" / "yellow.jpg", solid(64, 48, 0, 255, 255));
  ASSERT_EQ(start_camera(0, nullptr, nullptr), 0);
  ASSERT_EQ(start_camera(1, nullptr, nullptr), 0);
  ASSERT_EQ(grab_camera_frame(1, nullptr), 0);
  ASSERT_EQ(grab_camera_frame(0, nullptr), 0);
  ASSERT_EQ(grab_camera_frame(1, nullptr), 0);

  TRChart chart(nullptr);
  chart.SetBounds(0, 0, 160, 120);
  chart.LRim = 10;
  chart.RRim = 10;
  chart.TRim = 5;
  chart.BRim = 15;
  chart.ChartCol = clBlack;
  chart.WindCol = clBlack;
  area_camera_charts[0] = &chart;
  // The chart's area is the page the main window shows, whatever page a
  // start before left in front.
  first_area_page = front != nullptr && front->Atabs != nullptr ? static_cast<int>(front->Atabs->ActivePageIndex) : 0;
  chart.OnBeforeRenderData = [](TObject*, TCanvas* canvas) {
    chart_canvas = canvas;
    sGraph_Event event{};
    draw_camera_chart(&event);
  };
  chart.widget()->show();

  camera_chart_ready = 0;
  runs_since_paint = 0;  // no measurement since a paint, whatever a test before ran
  QImage before = chart.widget()->grab().toImage();
  EXPECT_EQ(QColor(before.pixel(20, 20)), QColor(Qt::black)) << "no paint before the plan";
  EXPECT_EQ(ueye_camera_settings(2)->frames_taken, 3u) << "and no grab";

  camera_chart_ready = 1;
  QImage after = chart.widget()->grab().toImage();
  fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
  after.save(QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / "camera_chart.png").string()));
  ASSERT_NE(camera_chart_bitmap, nullptr);
  EXPECT_EQ(camera_chart_bitmap->Width(), 140);
  EXPECT_EQ(camera_chart_bitmap->Height(), 100);
  const QColor shown(after.pixel(70, 50));
  EXPECT_GT(shown.red(), 200);
  EXPECT_GT(shown.green(), 200);
  EXPECT_LT(shown.blue(), 60) << "camera 1, grabbed last, is yellow";
  EXPECT_GT(ueye_camera_settings(2)->frames_taken, 3u) << "a new frame was grabbed for the paint";
  EXPECT_EQ(camera_last_grabbed, 1);

  // A measurement ran since: the chart shows the picture it measured, grabs
  // nothing, and the next paint grabs again.
  const uint32_t frames = ueye_camera_settings(2)->frames_taken;
  runs_since_paint = 2;
  chart.widget()->grab();
  EXPECT_EQ(ueye_camera_settings(2)->frames_taken, frames) << "no grab over a measured picture";
  EXPECT_EQ(runs_since_paint, 0);
  chart.widget()->grab();
  EXPECT_EQ(ueye_camera_settings(2)->frames_taken, frames + 1);

  camera_chart_ready = 0;
  area_camera_charts[0] = nullptr;
  chart_canvas = nullptr;
  forget_cameras();
}

}  // namespace
