// The graphics group's conversion of old button keys into table rows, and
// the handlers of the camera and conveyor columns through their owners'
// hooks.
#include <gtest/gtest.h>

#include "app/palletising/front_registry.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_buttons.h"
#include "app/pallet_design/pallet_pattern.h"
#include "tests/palletising/pall_cell.h"

namespace {

using pall_test::Cell;

struct Version_Case {
  const char* version;
  int rows;
};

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
    if (c.rows == 0) continue;
    EXPECT_STREQ(bline_cell(table_row(buttons, 0), BUTTON_COL_CAPTION), "Button INIT+ON+OFF");
    EXPECT_STREQ(bline_cell(table_row(buttons, 0), BUTTON_COL_FUNCTION), "Button INIT+ON+OFF");
    EXPECT_STREQ(bline_cell(table_row(buttons, 1), BUTTON_COL_FUNCTION), "Reset");
    const std::string saved = app_setup_test::read_file(root / "APP_DATA/Applications/Cell/One_Pall_Graphics/G.txt");
    EXPECT_NE(saved.find("Reset | Reset |"), std::string::npos) << saved;
  }
}

int automatic_flag[2];
int purged[2] = {-1, -1};

TEST(Graphics, CameraAndConveyorColumnsGoToTheirOwners) {
  clear_front_registry();
  front_screen_count = 1;
  front_screens[0].first_camera_panel = 4;
  front_screens[0].first_conveyor_panel = 6;
  pall_owner_hooks.camera_automatic = [](int k) { return automatic_flag[k] != 0; };
  pall_owner_hooks.set_camera_automatic = [](int k, bool on) { automatic_flag[k] = on ? 1 : 0; };
  pall_owner_hooks.purge_exit_buffer = [](int conveyor, int on) { purged[conveyor] = on; };
  sUser event{};
  event.event_panel = 5;  // camera 1
  event.group_index = 4;
  event.event_index = 2;  // "Auto_Chuck"
  EXPECT_EQ(camera_column_event("Auto_Chuck", GUI_BUTTON, &event), 0);
  EXPECT_EQ(automatic_flag[1], 1);
  camera_column_event("Auto_Chuck", GUI_BUTTON, &event);
  EXPECT_EQ(automatic_flag[1], 0);
  EXPECT_EQ(automatic_flag[0], 0);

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
  pall_owner_hooks = sPall_Owner_Hooks{};
  clear_front_registry();
}

}  // namespace
