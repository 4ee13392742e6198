// The demo installation with vision on, offscreen: it starts without a
// warning, its Vision item names the exit camera, the camera tuning tab is
// built, the development menu's "Save Picture" writes the camera's frame
// as images/image.bmp, and the tab shows the camera live and saves a
// dragged region when it is left.
#include <gtest/gtest.h>

#include <chrono>

#include <QEvent>
#include <QMouseEvent>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shell/message_boxes.h"
#include "app/shell/front.h"
#include "app/vision/camera_set.h"
#include "app/vision/tuning_state.h"
#include "app/vision/ueye_camera.h"
#include "app/vision/video_frames.h"
#include "platform/ueye/image_files.h"
#include "platform/ueye/ueye.h"
#include "shared/chat_viewer.h"
#include "shared/file_copy.h"
#include "shared/par_list.h"
#include "shared/ring_buffer.h"
#include "shared/variables.h"
#include "shared/folders.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/vision/camera_test_support.h"

namespace {

namespace fs = std::filesystem;


const sMenu_Function_Item* menu_entry(const char* category, const char* caption) {
  for (int i = 0; i < num_in_buffer(&buf_Integration_Functions); i++) {
    const auto* item = static_cast<const sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i));
    if (item->category && std::strcmp(item->category, category) == 0 && std::strcmp(item->caption, caption) == 0)
      return item;
  }
  return nullptr;
}

// The demo started with "Use_Vision: Yes" in its palletising application;
// the number of warnings shown while it started.
int start_demo_with_vision() {
  camera_test::forget_cameras();
  ueye_set_camera_root("");  // the demo's own: "cameras" beside its working folder
  ensure_application();
  object_tab_test::WarningCounter warnings;
  qApp->installEventFilter(&warnings);
  object_tab_test::start_demo_cell(false, [](const fs::path& demo) { camera_test::set_demo_vision(demo, true); });
  qApp->removeEventFilter(&warnings);
  return warnings.shown;
}

TEST(DemoVision, WithVisionOnSavePictureWritesTheExitCamerasFrame) {
  EXPECT_EQ(start_demo_with_vision(), 0);
  ASSERT_TRUE(vision_on());
  EXPECT_STREQ(vision_item.Name, "Cell_Vision");
  EXPECT_EQ(camera_type(), CAMERA_UEYE);
  ASSERT_NE(camera_items[0], nullptr);
  EXPECT_STREQ(camera_items[0]->Name, "Exit_Camera");
  // Vision on: the palletising start-up built the camera tuning tab and
  // loaded its region and exposures.
  ASSERT_EQ(tuning_tab_built, 1);
  EXPECT_TRUE(front->Atabs->Pages(tuning_tab_state.screen_slot)->TabVisible);
  EXPECT_NE(get_pnt_variable("cam_xx", 0), nullptr);
  EXPECT_NE(get_pnt_variable("pm_exposure_cam0", 0), nullptr);

  const sMenu_Function_Item* save = menu_entry("MGRP_visi", "Save Picture");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(menu_entry("MGRP_visi", "Picture 0"), nullptr);
  EXPECT_EQ(save->function(), 0);
  const fs::path image = fs::path(BASE_DIRECTORY) / "images" / "image.bmp";
  sImage_Frame saved;
  ASSERT_TRUE(read_image_file(image.string(), 3, &saved)) << image;
  EXPECT_EQ(saved.width, 640);
  EXPECT_EQ(saved.height, 480);
  close_cameras();
  camera_test::forget_cameras();
}

// The tuning tab in the running demo (its own main-loop timer and the
// camera's live thread): entering shows the exit camera live, a drag of the
// region's corner and leaving the tab write "v_roi Variables.txt".
TEST(DemoVision, TheTuningTabShowsTheCameraLiveAndLeavingItSavesADraggedRegion) {
  ASSERT_EQ(start_demo_with_vision(), 0);
  ASSERT_EQ(tuning_tab_built, 1);
  const int slot = tuning_tab_state.screen_slot;
  front->Atabs->ActivePageIndex = slot;
  ASSERT_TRUE(run_until([] { return current_video_view == &tuning_tab_state.tuning_view && ueye_live[0]; }));
  ASSERT_TRUE(run_until([] { return last_frame_display_ms > 0; })) << "a frame was shown";
  TImage* picture = tuning_picture();
  QWidget* w = picture->widget();
  auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
  };
  // Marker 1, the region's bottom-right corner, dragged 40 pixels right.
  const sVideo_View& view = tuning_tab_state.tuning_view;
  const QPoint corner(static_cast<int>(view.markers[1].column * video_frame_bitmap->Width() / view.aoi_width),
                      static_cast<int>(view.markers[1].row * video_frame_bitmap->Height() / view.aoi_height));
  send(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(view.grabbed_marker, 1);
  const int width = view.roi_width;
  send(QEvent::MouseMove, corner + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_GT(view.roi_width, width);
  EXPECT_EQ(tuning_tab_state.roi_changed, 1);
  front->Atabs->ActivePageIndex = 0;
  char folder[TEXT_SIZE];
  make_mez_vars_run_dir(folder);
  const fs::path file = fs::path(folder) / "v_roi Variables.txt";
  // The region is kept by this installation, in its working folder.
  EXPECT_EQ(fs::path(folder), fs::path(WORKING_DIRECTORY) / "Run Time Info");
  EXPECT_FALSE(fs::exists("/Run Time Info/v_roi Variables.txt") &&
               fs::last_write_time("/Run Time Info/v_roi Variables.txt") > fs::file_time_type::clock::now() - std::chrono::minutes(1));
  ASSERT_TRUE(run_until([&] { return tuning_tab_state.roi_changed == 0; }));
  EXPECT_TRUE(fs::exists(file)) << file;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  char line[64];
  std::snprintf(line, sizeof line, "[v_roi_Parameter:cam_nx:%7.2f]", static_cast<double>(view.roi_width));
  EXPECT_NE(text.str().find(line), std::string::npos) << text.str();
  EXPECT_EQ(ueye_live[0], 0) << "leaving stopped the live picture";
  close_cameras();
  camera_test::forget_cameras();
}

}  // namespace
