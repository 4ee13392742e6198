// The navigation chart of a palletising cell: after the module's start it
// shows the groups of the palletising engineering menu (tools, frames,
// locations, paths, conveyors, One_Pall_App, One_Pall_Line, Pallette and
// the rest), and the measurement groups only with "Use_Vision:" "Yes".
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "app/palletising/pall_work.h"
#include "app/palletising/robot_monitor.h"
#include "app/shell/front.h"
#include "app/store/nav_chart.h"
#include "platform/vcl/screen_controls.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"

namespace {

using pall_test::Cell;

void start_with_vision(const char* use_vision) {
  show_main_window();
  Cell cell;
  cell.application.push_back(std::string("Use_Vision: ") + use_vision);
  // The line switching group is offered only where the set-up uses it.
  cell.application.push_back("Use_Line_Switching: Yes");
  pall_test::start_cell(cell);
  robot_monitor_dog.active = 0;
  build_nav_chart();
  ASSERT_NE(nav_chart(), nullptr);
}

// (Pall_Cats keeps itself out of the menu by its callback.)
const int palletising_groups[] = {GRP_ONE_PALL_APP, GRP_ONE_PALL_GRAPHICS, GRP_ONE_PALL_LINE, GRP_PALL_BASE,
                                  GRP_PALLETTE,     GRP_PALL_OPTIMISE,     GRP_PALL_SWITCH,
                                  GRP_TOOLS,        GRP_FRAMES,            GRP_LOCATIONS,     GRP_LOC_LIST,
                                  GRP_PATHS,        GRP_LOC_CYCLE,         GRP_CONVEYORS,     GRP_ALIGNS,
                                  GRP_PALL_SPEEDS};

TEST(PallMenu, TheChartShowsThePalletisingGroupsAndNoVisionGroupsWithoutVision) {
  start_with_vision("yes");
  for (int g : palletising_groups) EXPECT_NE(nav_chart_group_node(g), nullptr) << store_group(g)->name;
  for (int g : {GRP_MEZURE, GRP_CALIBRATION, store_group_named("Font"), store_group_named("Anchor")})
    EXPECT_EQ(nav_chart_group_node(g), nullptr) << store_group(g)->name;
  front->Atabs->ActivePageIndex = org_tab_index;
  ASSERT_TRUE(run_until([] { return nav_chart()->widget()->isVisible(); }));
  run_for(100);
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(front->widget(), "pall_navigation_chart"))).isNull());
}

TEST(PallMenu, VisionYesAddsTheMeasurementGroups) {
  start_with_vision("Yes");
  EXPECT_NE(nav_chart_group_node(GRP_ONE_PALL_LINE), nullptr);
  // A group whose callback keeps it out of the menu stays out; the others
  // of the measurement heading are there.
  int shown = 0;
  for (int k = PALL_MENU_WITHOUT_CAMERAS + 1; k < PALL_MENU_ENTRIES; k++)
    shown += nav_chart_group_node(pall_layered_menu[k].group) != nullptr;
  EXPECT_GT(shown, 0);
}

}  // namespace
