// The demo's two pick-and-place set-ups, each started as the program starts
// it with "setup = <name>": no warning, nothing in the event log but the
// log-on, the application and its Motoman
// robot, the taught home, the containers or trays with a sub-container
// whose file holds its places, and the generic front-panel layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <sstream>
#include <string>

#include "app/pick_place/arrange_placement.h"
#include "app/pick_place/pp_graphics.h"
#include "app/robot/robot_cell_items.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/setup_items.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

struct Demo_Setup {
  const char* setup;
  const char* application;
  const char* type;
  int group;  // generics or trays
  const char* container;
  const char* sub;
  int sub_places;
  int places;  // the places the container's own file lists
};

class PickPlaceDemo : public ::testing::TestWithParam<Demo_Setup> {};

TEST_P(PickPlaceDemo, StartsWithoutAWarningWithItsContainersAndLayout) {
  const Demo_Setup& d = GetParam();
  ensure_application();
  WarningCounter warnings;
  qApp->installEventFilter(&warnings);
  const fs::path root = copy_demo(false);
  start_cell_in(root, d.setup);
  qApp->removeEventFilter(&warnings);
  EXPECT_EQ(warnings.shown, 0);
  // A folder of the application's store that the start had to make again
  // would be a software error (type 22) in the event log, and named on the
  // message line.
  std::ostringstream log;
  log << std::ifstream(root / "logs" / "log.txt").rdbuf();
  EXPECT_EQ(log.str().find("|22,"), std::string::npos) << log.str();

  EXPECT_STREQ(Plint_Setup.Name, d.setup);
  EXPECT_STREQ(Plint_Setup_Application.Name, d.application);
  EXPECT_STREQ(Plint_Setup_Application.param_slots[3].value, d.type);
  ASSERT_EQ(num_robot_items, 1);
  EXPECT_STREQ(robot_items[0].Name, "Robot_1");
  EXPECT_NE(get_item_by_name(GRP_LOCATIONS, "Home"), nullptr);
  const sUser* container = get_item_by_name(d.group, d.container);
  ASSERT_NE(container, nullptr);
  EXPECT_NE(get_item_by_name(d.group, d.sub), nullptr);
  ready_item_list(1);
  EXPECT_EQ(load_item_lists(1, d.group, d.sub), d.sub_places);
  EXPECT_NE(get_item_by_name(GRP_GENERIC_ONE_PALL_GRAPHICS, "Generic_Front"), nullptr);

  // Both buttons arrange the container as its file lists it: a part that
  // fits exactly is a place.
  ready_item_list(1);
  EXPECT_EQ(load_item_lists(1, d.group, d.container), d.places);
  for (const char* button : {"Arrange:", "Optimise:"}) {
    Any_Groups[d.group]->callback(button, GUI_BUTTON, get_item_by_name(d.group, d.container));
    EXPECT_EQ(num_in_buffer(&item_list_buffers[0]), d.places) << button;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Setups, PickPlaceDemo,
    ::testing::Values(Demo_Setup{"Generic_Cell", "Demo_Generic", "Generic_Robot_Interface", GRP_GENERICS,
                                 "Crate", "Insert", 6, 2},
                      Demo_Setup{"Tray_Cell", "Demo_Tray", "Pick And Place On a Tray", GRP_TRAYS,
                                 "Main_Tray", "Tray_Insert", 4, 4}),
    [](const ::testing::TestParamInfo<Demo_Setup>& info) { return std::string(info.param.setup); });

}  // namespace
