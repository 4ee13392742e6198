// The demo installation's cell items: its robot and work area with their
// fields, two conveyors and a frame from three taught points, loaded without
// a warning at start-up.
#include <gtest/gtest.h>

#include "app/cell/frames.h"
#include "app/cell/cell_groups.h"
#include "app/cell/robot_groups.h"
#include "app/cell/work_area_groups.h"
#include "app/palletising/line_frames.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/product_selection.h"
#include "app/shell/basics.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_browser.h"
#include "tests/palletising/pall_info_lines.h"
#include "tests/plant_io/plant_demo.h"
#include "tests/vcl/main_window.h"

using namespace plant_test;

namespace {

TEST(DemoCell, TheCellsItemsLoadWithTheirFieldsAndWithoutAWarning) {
  PlantDemo demo;
  put_message_window_aside();
  demo.start();
  EXPECT_EQ(form_msg, nullptr);
  for (const char* fault : {"RESAVED", "make no frame", "Not Found", "Not Valid", "Broken"})
    EXPECT_EQ(traced_with(fault), std::vector<std::string>{}) << fault;

  sUser* robot = get_item_by_name(GRP_ROBOTS, "Robot_1");
  ASSERT_NE(robot, nullptr);
  const struct {
    const char* key;
    const char* value;
  } robot_fields[] = {{"rob_Type:", "Motoman"},
                      {"Com_Type:", "0, via harnu plug"},
                      {"Ethernet_IP:", "127.0.0.1"},
                      {"Simulate:", "No"},
                      {"Alarm_I:", "0"}};
  for (const auto& f : robot_fields)
    EXPECT_STREQ(get_item_field_value(robot, f.key, 0), f.value) << f.key;

  sUser* area = get_item_by_name(GRP_WORK_AREAS, "Area_1");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(num_in_buffer(&item_slot(area, WORK_AREA_FIELD_ITEMS)->blines), 7);
  EXPECT_STREQ(get_item_field_value(area, "X_Max:", 0), "6000");
  EXPECT_EQ(num_items_in_group(GRP_CONVEYORS), 4);

  // The frame's stored value is what its three points give.
  sUser* frame = get_item_by_name(GRP_FRAMES, "Pallet_Frame");
  ASSERT_NE(frame, nullptr);
  sMatrix stored{}, computed{};
  make_matrix_from_loc_string(&stored, "stored", item_field_value(frame, FRAME_FIELD_FRAME));
  ASSERT_TRUE(stored.valid);
  frames_Gui_FN("Pallet_Frame", GUI_RECALC_REQUEST, frame);
  make_matrix_from_loc_string(&computed, "computed", item_field_value(frame, FRAME_FIELD_FRAME));
  ASSERT_TRUE(computed.valid);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(computed.elements[i][j], stored.elements[i][j], 1e-6);

  // The robot, its frame's points and the conveyors are in use.
  for (const char* used : {"Robot_1", "Area_1", "Pallet_Origin", "Pallet_Y", "In_2"})
    EXPECT_STREQ(item_name_used(used), "y") << used;
}

}  // namespace

namespace {

// The demo's line 1 with its box and paper cycles: every frame and location
// of its initialisation resolves, up to the job.
TEST(DemoCell, TheFirstLinesFramesAndLocationsResolve) {
  PlantDemo demo;
  demo.start();
  ASSERT_EQ(select_line_product(0, "Cartons_Brown"), 0);
  pall_test::attach_info_list();
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, 0);
  write_line_robot_frames(0, 0, get_line_pallette(0), folder, "KV0.JBI");
  const std::vector<std::string> demo_info = pall_test::info_texts();
  pall_info_chat.viewer = nullptr;
  bool job = false;
  for (const std::string& line : demo_info) {
    // The demo's English texts of the stages and of the failed reads.
    if (line.rfind("Generate job", 0) == 0) job = true;
    if (!job) {
      for (int failed : {PALL_MSG_GET_LOCATION_FAIL, PALL_MSG_GET_FRAME_FAIL}) {
        EXPECT_NE(line, pall_msg_text(failed)) << line;
      }
    }
  }
  EXPECT_TRUE(job) << ::testing::PrintToString(demo_info);
  for (const char* shown : {"Box Cycle:Box_Cycle_1", "Box Cycle Conveyor:In_1"}) {
    bool found = false;
    for (const std::string& line : demo_info) found = found || line == shown;
    EXPECT_TRUE(found) << shown;
  }
}

}  // namespace
