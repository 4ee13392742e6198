// The demo installation with vision on, offscreen: it starts without a
// warning, its Vision item names the exit camera, the camera tuning tab is
// built, and the development menu's
// "Save Picture" writes the camera's frame as images/image.bmp.
#include <gtest/gtest.h>

#include <QEvent>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shell/message_boxes.h"
#include "app/shell/front.h"
#include "app/vision/camera_set.h"
#include "app/vision/tuning_state.h"
#include "platform/ueye/image_files.h"
#include "platform/ueye/ueye.h"
#include "shared/chat_viewer.h"
#include "shared/file_copy.h"
#include "shared/ring_buffer.h"
#include "shared/variables.h"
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

TEST(DemoVision, WithVisionOnSavePictureWritesTheExitCamerasFrame) {
  camera_test::forget_cameras();
  ueye_set_camera_root("");  // the demo's own: "cameras" beside its working folder
  ensure_application();
  object_tab_test::WarningCounter warnings;
  qApp->installEventFilter(&warnings);
  const fs::path root = object_tab_test::start_demo_cell(false, [](const fs::path& demo) {
    const fs::path app = demo / "APP_DATA" / "Applications" / "Demo_Pall.txt";
    std::ifstream in(app);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const size_t at = s.find("Use_Vision: No");
    ASSERT_NE(at, std::string::npos);
    s.replace(at, 14, "Use_Vision: Yes");
    std::ofstream(app) << s;
  });
  qApp->removeEventFilter(&warnings);
  EXPECT_EQ(warnings.shown, 0);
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

}  // namespace
