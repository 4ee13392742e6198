// The demo's robot and frame as the engineer sees them on the object tab:
// every robot field with the two transfer buttons, the frame without the
// turn buttons. The robot page is saved as a picture under the build folder.
#include <gtest/gtest.h>

#include "app/cell/cell_groups.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/robot_link/link_fixture.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

TEST(CellPages, TheRobotShowsItsFieldsAndTransferButtonsAndTheFrameNoTurnButtons) {
  const fs::path root = start_demo_cell();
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
  const int frame_row = details_row(object_details_grid(), "Frame:");
  ASSERT_GT(frame_row, 0);
  EXPECT_FALSE(visible("mt_Obj_But1"));
  grab_object_tab("cell_frame_page");

  // A frame typed over is computed again from its points when it is saved.
  type_into_cell(object_details_grid(), frame_row, DETAILS_VALUE_COLUMN, "1, 2, 3, 0, 0, 0, 0");
  save_in_tab();
  const std::string saved = link_test::read_file(
      (root / "APP_DATA" / "Applications" / "Demo_Pall" / "frames" / "Pallet_Frame.txt").string());
  const std::string computed =
      "\nFrame:  1200.000,  -600.000,   200.000,   0.00000,   0.00000,   0.00000, 0\n";
  EXPECT_NE(saved.find(computed), std::string::npos) << saved;
}

}  // namespace
