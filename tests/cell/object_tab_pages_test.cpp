// The demo's robot and frame as the engineer sees them on the object tab:
// every robot field with the two transfer buttons, the frame without the
// turn buttons. The robot page is saved as a picture under the build folder.
#include <gtest/gtest.h>

#include "app/cell/cell_groups.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

TEST(CellPages, TheRobotShowsItsFieldsAndTransferButtonsAndTheFrameNoTurnButtons) {
  start_demo_cell();
  open_group_from_chart(GRP_ROBOTS);
  select_tree_item("Robot_1");
  TAdvStringGrid* grid = object_details_grid();
  ASSERT_NE(grid, nullptr);
  for (const char* key : {"Robot_Title:", "rob_Type:", "Ethernet_IP:", "Alarm_I:"})
    EXPECT_GT(details_row(grid, key), 0) << key;
  EXPECT_TRUE(visible("mt_Obj_But1"));
  EXPECT_TRUE(visible("mt_Obj_But2"));
  EXPECT_FALSE(visible("mt_Obj_But3"));
  grab_object_tab("cell_robot_page");

  open_group_in_tab(GRP_FRAMES);
  select_tree_item("Pallet_Frame");
  EXPECT_GT(details_row(object_details_grid(), "Frame:"), 0);
  EXPECT_FALSE(visible("mt_Obj_But1"));
  grab_object_tab("cell_frame_page");
}

}  // namespace
