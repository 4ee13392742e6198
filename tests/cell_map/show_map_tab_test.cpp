// The Show_Map tab over a small palletising cell of two robots and three
// lines on the main window, driven by runs of "pr_Show_Map": the columns
// left to right and mirrored, the blink of a missing communication and of a
// dropped box, "Online:" off, a warning that keeps its text, a line button
// clicked acting on its own line and the robots' flow charts; pictures of
// both directions under build/screens/.
#include "app/palletising/show_map_tab.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "app/palletising/pall_work.h"
#include "app/palletising/pall_hooks.h"
#include "platform/vcl/chart_controls.h"
#include "shared/periodic_tasks.h"
#include "app/robot/robot_cell_items.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/front.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/cell_map/cell_installation.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/main_window.h"

namespace {

using namespace cell_map_test;

const char* const rule = "----------------------------------------------------";
int warnings[3];
std::vector<int> dropped;

std::vector<std::string> table(const char* key, const char* column, const std::vector<std::string>& rows) {
  std::vector<std::string> lines = {std::string(key) + " ", rule,
                                    std::string(key).substr(0, std::strlen(key) - 1) + "; " + column + " ", rule};
  for (const std::string& r : rows) lines.push_back(r + " | ");
  lines.push_back(rule);
  return lines;
}

class ShowMap : public Cell_Installation {
 protected:
  void start(const char* mirror, const char* online = "On") {
    show_main_window();
    app_setup_test::write_item(root, "Setups", "Default", "3.3484",
                               {"Application: Cell", std::string("Online: ") + online});
    for (const char* robot : {"R1", "R2"}) write("Robots", robot, {std::string("Robot_Title: Robot ") + robot});
    const char* robots[3] = {"R1", "R1", "R2"};
    for (int i = 0; i < 3; i++) {
      const std::string n = std::to_string(i + 1);
      write("One_Pall_Lines", "Line" + n,
            {"Line_Title: Line " + n, "input_segment_title: In " + n, std::string("Robot: ") + robots[i]});
    }
    write("One_Pall_Apps", "App", {"Graphics: G", "Lines: 3", "Line[1]: Line1", "Line[2]: Line2", "Line[3]: Line3"});
    std::vector<std::string> graphics = {std::string("Display_Right_To_Left: ") + mirror};
    for (auto part : {table("Line_Information:", "Info.", {"0, Product", "1, Line Warning", "4, line_active"}),
                      table("Line_Numbers:", "Info.", {"0, Boxs_On_Line"}),
                      table("Line_Buttons:", "Graf_But.", {"0, Handle_Alarm", "0, Handle_Alarm"})})
      graphics.insert(graphics.end(), part.begin(), part.end());
    write("One_Pall_Graphics", "G", graphics);
    application({"Cell | WA | R1 | R2 |  | "});
    load();
    num_robot_items = 0;
    for (const char* robot : {"R1", "R2"}) {
      std::memcpy(static_cast<void*>(&robot_items[num_robot_items]), item(GRP_ROBOTS, robot), sizeof(sUser));
      repoint_item(&robot_items[num_robot_items++]);
    }
    std::memcpy(static_cast<void*>(&pall_graphics_item), item(GRP_ONE_PALL_GRAPHICS, "G"), sizeof(sUser));
    repoint_item(&pall_graphics_item);
    std::memcpy(static_cast<void*>(&Plint_Setup), item(GRP_SETUPS, "Default"), sizeof(sUser));
    repoint_item(&Plint_Setup);
    build_line_robot_table();
    saved = show_map_hooks;
    show_map_hooks = {};
    show_map_hooks.line_warning = [](int line) { return line >= 0 && line < 3 ? warnings[line] : 0; };
    show_map_hooks.drop_procedure = [](int line) { dropped.push_back(line); };
    // The rest as the palletising runtime answers it.
    hook_show_map_to_lines();
    std::memset(warnings, 0, sizeof warnings);
    for (sSource_Segment& s : source_segments) s.line_mode = 0;
    // Line 1 (the second of robot 1) is on.
    source_segments[1].line_mode = 1;
    robot_map_fresh[0] = robot_map_fresh[1] = 0;
    dropped.clear();
    make_variable("Communication_Robot", 0, 1);
    make_variable("Communication_Robot", 1, 0);
    build_show_map_tab();
    ASSERT_NE(show_map_screen.tab_sheet, nullptr);
    front->Atabs->ActivePageIndex = show_map_screen.tab_sheet->PageIndex();
    ASSERT_EQ(front->Atabs->ActivePage(), show_map_screen.tab_sheet);
    // Each case starts with the tab not yet filled.
    show_map_runs = 0;
  }
  void TearDown() override {
    show_map_hooks = saved;
    Cell_Installation::TearDown();
  }
  // One tick of the main loop's second: the task list runs "pr_Show_Map".
  static void tick() { prance_periodic(1000); }
  static std::string text_of(int row, int index) {
    TControl* c = show_map_control(row, index);
    return c ? c->Caption.get().utf8() : "?";
  }
  static int left_of(int row, int index) {
    TControl* c = show_map_control(row, index);
    return c ? c->ClientOrigin().X : -1;
  }
  sShow_Map_Hooks saved;
};

TEST_F(ShowMap, RunsFillThenRefreshWithTheBlinkAndTheWarnings) {
  start("No");
  tick();  // the first run fills
  EXPECT_EQ(show_map_runs, 1);
  EXPECT_EQ(text_of(MAP_ROW_ROBOT_NAMES, 0), "Robot R1");
  EXPECT_EQ(text_of(MAP_ROW_COMMS, 1), "Tikkshoret");
  EXPECT_LT(left_of(MAP_ROW_ROBOTS, 0), left_of(MAP_ROW_ROBOTS, 1));
  EXPECT_LT(left_of(MAP_ROW_LINES, 0), left_of(MAP_ROW_LINES, 1));
  warnings[1] = 1;
  warnings[2] = 2;
  tick();
  EXPECT_EQ(show_map_runs, 2);
  EXPECT_EQ(text_of(MAP_ROW_COMMS, 0), "Tikkshoret OK");
  EXPECT_EQ(text_of(MAP_ROW_COMMS, 1), "No Tikkshoret");
  const TColor first = show_map_control(MAP_ROW_COMMS, 1)->Color;
  // Line 1's warning row (index 3 + 1) shows the dropped box; line 2's
  // warning 2 keeps its text and blinks.
  EXPECT_EQ(text_of(MAP_ROW_INFOS, 4), "Dropped_Box");
  show_map_control(MAP_ROW_INFOS, 7)->Caption = String("kept");
  tick();
  EXPECT_EQ(text_of(MAP_ROW_INFOS, 7), "kept");
  EXPECT_NE(show_map_control(MAP_ROW_COMMS, 1)->Color, first) << "the blink";
  EXPECT_EQ(show_map_control(MAP_ROW_INFOS, 7)->Color, show_map_control(MAP_ROW_COMMS, 1)->Color);
  EXPECT_EQ(text_of(MAP_ROW_INFOS, 2), "line_inactive");
  // The buttons show while their line has a warning.
  EXPECT_FALSE(show_map_control(MAP_ROW_BUTTONS, 0)->Visible);
  EXPECT_TRUE(show_map_control(MAP_ROW_BUTTONS, 2 + 1)->Visible);
  EXPECT_EQ(text_of(MAP_ROW_BUTTONS, 3), "Handle_Alarm");
  // Button B + 1 (B = 2) is line 1's second button: a click opens line 1's
  // dropped-box procedure.
  TControl* button = show_map_control(MAP_ROW_BUTTONS, 2 + 1);
  ASSERT_TRUE(button->OnClick);
  button->OnClick(button);
  EXPECT_EQ(dropped, std::vector<int>{1});
  // Robot 1's chart: a segment and a line box per line, aqua above yellow,
  // and one connection into the box of its line that is on.
  EXPECT_EQ(robot_map_fresh[0], 1);
  auto* chart = dynamic_cast<TdxFlowChart*>(show_map_control(MAP_ROW_CHARTS, 0));
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->ObjectCount(), 4);
  EXPECT_EQ(chart->Objects[0]->BkColor, TColor(0xFFFF00));
  EXPECT_EQ(chart->Objects[1]->BkColor, TColor(0xFFFF));
  EXPECT_LT(chart->Objects[0]->Top, chart->Objects[1]->Top);
  EXPECT_LT(chart->Objects[0]->Left, chart->Objects[2]->Left);
  ASSERT_EQ(chart->ConnectionCount(), 1);
  EXPECT_EQ(chart->Connections[0]->ObjectSource, chart->Objects[2]);
  EXPECT_EQ(chart->Connections[0]->ObjectDest, chart->Objects[3]);
  // The product selection clears the flag; the next refresh draws again.
  source_segments[1].line_mode = 0;
  robot_map_fresh[0] = 0;
  tick();
  EXPECT_EQ(robot_map_fresh[0], 1);
  EXPECT_EQ(chart->ConnectionCount(), 0);
  // Another tab on top: the task leaves the tab alone.
  const int runs = show_map_runs;
  front->Atabs->ActivePageIndex = show_map_screen.tab_sheet->PageIndex() == 0 ? 1 : 0;
  tick();
  EXPECT_EQ(show_map_runs, runs);
  front->Atabs->ActivePageIndex = show_map_screen.tab_sheet->PageIndex();
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(front->widget(), "show_map_left_to_right"))).isNull());
}

TEST_F(ShowMap, MirroredTheFirstRobotAndItsFirstLineAreRightmostAndOfflineIsSaid) {
  start("Yes", "Off");
  tick();
  tick();
  EXPECT_GT(left_of(MAP_ROW_ROBOTS, 0), left_of(MAP_ROW_ROBOTS, 1));
  EXPECT_GT(left_of(MAP_ROW_LINES, 0), left_of(MAP_ROW_LINES, 1));
  // Robot 1's first line is drawn rightmost in its chart too.
  auto* chart = dynamic_cast<TdxFlowChart*>(show_map_control(MAP_ROW_CHARTS, 0));
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->ObjectCount(), 4);
  EXPECT_GT(chart->Objects[0]->Left, chart->Objects[2]->Left);
  EXPECT_EQ(text_of(MAP_ROW_COMMS, 0), "Tikkshoret - Off");
  EXPECT_EQ(text_of(MAP_ROW_COMMS, 1), "Tikkshoret - Off");
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(front->widget(), "show_map_right_to_left"))).isNull());
}

}  // namespace
