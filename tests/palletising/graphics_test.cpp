// The graphics group's conversion of old button keys into table rows, and
// the handlers of the camera and conveyor columns.
#include <gtest/gtest.h>

#include "app/palletising/camera_chart.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_buttons.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/mezure_data.h"
#include "tests/palletising/pall_cell.h"

namespace {

using pall_test::Cell;

struct Version_Case {
  const char* version;
  int rows;
};

// The two versions carry the same keys. The item written as 1.9799 is converted into one table row
// per Button[n] key, while the one written as 1.98 gets none, so the pair marks where the
// conversion stops.
TEST(Graphics, OldButtonKeysBecomeFunctionButtonRows) {
  for (const Version_Case& c : {Version_Case{"1.9799", 2}, Version_Case{"1.98", 0}}) {
    Cell cell;
    const pall_test::path root = cell.write();
    pall_test::write_item(root, "Applications/Cell/One_Pall_Graphics", "G", c.version,
                          {"Num_Buttons: 2", "Button[1]: Button INIT+ON+OFF", "Button[2]: Reset"});
    pall_test::load_cell_stores(root);
    sUser* g = get_item_by_name(GRP_ONE_PALL_GRAPHICS, "G");
    ASSERT_NE(g, nullptr);
    s1P* buttons = item_slot(g, GRAPHICS_FIELD_FUNCTION_BUTTONS);
    ASSERT_EQ(table_row_count(buttons), c.rows) << c.version;
    // Without rows there is nothing for table_row to return, so the 1.98 case ends here.
    if (c.rows == 0) continue;
    EXPECT_STREQ(bline_cell(table_row(buttons, 0), BUTTON_COL_CAPTION), "Button INIT+ON+OFF");
    EXPECT_STREQ(bline_cell(table_row(buttons, 0), BUTTON_COL_FUNCTION), "Button INIT+ON+OFF");
    EXPECT_STREQ(bline_cell(table_row(buttons, 1), BUTTON_COL_FUNCTION), "Reset");
    // The converted rows are also written back to the item's file, where the old text appears
    // twice, as caption and as function.
    const std::string saved = app_setup_test::read_file(root / "APP_DATA/Applications/Cell/One_Pall_Graphics/G.txt");
    EXPECT_NE(saved.find("Reset | Reset |"), std::string::npos) << saved;
  }
}

// Indexed by conveyor. The start value -1 differs from both values the hook receives, 0 and 1, so
// a conveyor that was not purged still shows -1 at the end.
int purged[2] = {-1, -1};

// The camera columns write the exit sequence's camera flags and its step;
// the conveyor columns hand their purge to the sequence.
TEST(Graphics, CameraColumnsWriteTheCameraFlagsAndConveyorColumnsPurge) {
  clear_front_registry();
  front_screen_count = 1;
  // Panels count from these starts: panel 5 is camera 5 - 4 = 1, and panel 7 is conveyor 7 - 6 =
  // 1.
  area_first_camera_panel[0] = 4;
  area_first_conveyor_panel[0] = 6;
  pall_owner_hooks.purge_exit_buffer = [](int conveyor, int on) { purged[conveyor] = on; };
  auto press = [](int panel, int row, int index) {
    sUser event{};
    event.event_panel = panel;
    event.group_index = row;
    event.event_index = index;
    return camera_column_event("", GUI_BUTTON, &event);
  };
  trigger_accepted[1] = 0;
  camera_hold[1] = 1;
  mezure_dog.step = 0;
  EXPECT_EQ(press(5, 4, 1), 0);  // camera 1 "FIND"
  EXPECT_EQ(mm_camera, 1);
  EXPECT_EQ(trigger_accepted[1], -1);
  EXPECT_EQ(find_request[1], 1);
  EXPECT_EQ(camera_hold[1], 0);
  EXPECT_EQ(mezure_dog.step, MEZ_MONITOR_LOOP_PREPARE_ANAL);
  press(5, 4, 1);
  EXPECT_EQ(trigger_accepted[1], 0) << "FIND toggles between 0 and -1";

  auto_chuck[0] = auto_chuck[1] = 0;
  press(5, 4, 2);  // "Auto_Chuck"
  EXPECT_EQ(auto_chuck[1], 1);
  press(5, 4, 2);
  EXPECT_EQ(auto_chuck[1], 0);
  EXPECT_EQ(auto_chuck[0], 0);

  camera_hold[0] = 1;
  // In row 5 the button's index is the input line: index 3 ends up in mm_input_line, and the press
  // also releases the camera's hold and marks a manual route as pending.
  press(4, 5, 3);  // camera 0, line button 3
  EXPECT_EQ(mm_camera, 0);
  EXPECT_EQ(mm_input_line, 3);
  EXPECT_EQ(manual_route_pending[0], 1);
  EXPECT_EQ(camera_hold[0], 0);
  EXPECT_EQ(mezure_dog.step, MEZ_MMEZ_SET_OUT);
  manual_route_pending[0] = 0;
  mezure_dog.step = 0;
  EXPECT_EQ(press(3, 4, 1), 0) << "a panel before the first camera is no camera";
  EXPECT_EQ(mezure_dog.step, 0);

  sUser event{};
  event.event_panel = 7;  // conveyor 1
  EXPECT_EQ(conveyor_column_event("", GUI_COLOUR_QUERY, &event), 0xdddddd);
  event.event_index = 0;
  conveyor_column_event("Manual", GUI_BUTTON, &event);
  EXPECT_EQ(purged[1], 1);
  event.event_index = 1;
  conveyor_column_event("Automatic", GUI_BUTTON, &event);
  EXPECT_EQ(purged[1], 0);
  EXPECT_EQ(purged[0], -1);
  EXPECT_EQ(chart_panel_event("", GUI_BUTTON, &event), 0);
  // The hooks and the registry are globals, so both are put back for whichever test runs next.
  pall_owner_hooks = sPall_Owner_Hooks{};
  clear_front_registry();
}

}  // namespace
