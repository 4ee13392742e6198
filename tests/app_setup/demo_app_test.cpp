// The demo installation with its palletising application: it starts without
// a warning, the module copies the application and its graphics, both lines
// are robot 1's, the Logs page stands, and the object tab shows the
// application item.
#include <gtest/gtest.h>

#include <QEvent>
#include <filesystem>
#include <string>

#include "app/cell/app_setup.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_cell_items.h"
#include "app/screens/logs_page.h"
#include "app/screens/screens.h"
#include "app/shell/message_boxes.h"
#include "app/store/object_tab.h"
#include "tests/app_setup/app_setup_support.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;
using app_setup_test::Group_Texts_Kept;


TEST(DemoApplication, StartsWithoutAWarningAndShowsItsPalletisingApplication) {
  ensure_application();
  const Group_Texts_Kept group_texts;
  WarningCounter warnings;
  qApp->installEventFilter(&warnings);
  start_demo_cell();
  qApp->removeEventFilter(&warnings);
  EXPECT_EQ(warnings.shown, 0);

  ASSERT_EQ(num_robot_items, 1);
  EXPECT_STREQ(robot_items[0].Name, "Robot_1");
  EXPECT_STREQ(work_area_items[0].Name, "Area_1");
  EXPECT_STREQ(pall_app_item.Name, "Demo_Pall_App");
  EXPECT_STREQ(pall_graphics_item.Name, "Demo_Graphics");
  ASSERT_NE(pall_work, nullptr);
  EXPECT_EQ(pall_line_count(), 2);
  for (int line = 0; line < 2; line++) {
    EXPECT_EQ(get_line_robot(line), 0);
    EXPECT_EQ(line_robot_slot[line], line);
    ASSERT_NE(get_pall_line(line), nullptr);
  }
  EXPECT_STREQ(get_pall_line(1)->Name, "Line_2");

  bool logs = false;
  for (sScreen* s : screens) logs = logs || (s && std::string(s->name) == "LogTab");
  EXPECT_TRUE(logs) << "the application set-up builds the Logs page";

  open_group_in_tab(GRP_ONE_PALL_APP);
  select_tree_item("Demo_Pall_App");
  ASSERT_NE(current_object_item(), nullptr);
  EXPECT_STREQ(current_object_item()->Name, "Demo_Pall_App");
  const std::string png = grab_object_tab("demo_one_pall_app");
  EXPECT_GT(std::filesystem::file_size(png), 10000u);
}

}  // namespace
