// Presses the operator makes before the main loop's next tick (the window
// thread held by a tick's robot reads, say), on a started program against
// the simulated controllers: each is carried out, in the order made, on
// the robot it was made for. The demo's line, and the demo with a second
// robot in its area.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/palletising/front_registry.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_link_setup.h"
#include "app/screens/screens.h"
#include "tests/road/road_cell.h"

namespace {

using namespace road;

// A robot's button on the area's page, its tab in front.
void press_robot_button(int column, int button) {
  const sFront_Screen& f = front_screens[0];
  f.process_tabs->ActivePageIndex = f.first_robot_tab + column;
  TControl* control = screens[f.page]->panels[f.area_first_robot_panel + column].row_controls[0][button];
  ASSERT_NE(control, nullptr);
  QTest::mouseClick(control->widget(), Qt::LeftButton);
}

// The controller's state lines of one variable ("VAR 2 6 " is D006).
std::vector<std::string> state_lines(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(file_text(folder / "state.txt"));
  for (std::string l; std::getline(in, l);)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// The running line's status button ("STOP") and then "Finished": the line
// is switched off and then its pallet ejected. Before, the eject replaced
// the switch-off and the line went on running.
TEST(PressesBeforeATick, ASwitchOffAndAnEjectAreBothCarriedOutInTurn) {
  EXPECT_TRUE(run_as_a_process([] {
    RoadCell cell;
    cell.start_peers();
    // The line starts initialised and stopped ("RUN" on its button).
    std::ofstream(cell.demo.root / "bin" / "Line 0 - Run Time Info" / "Selected.txt", std::ios::binary)
        << "Cartons_Brown\r\n2\r\n0\r\n";
    cell.start_program();
    pall_test::attach_info_list();
    EXPECT_TRUE(cell.tick_until([] { return robot_connected[0] == 1; })) << cell.robot_state();
    if (::testing::Test::HasFailure()) return 1;
    sLine_Column* column = line_column(0);
    EXPECT_NE(column, nullptr);
    if (column == nullptr || column->button_count < 2) return 1;
    QTest::mouseClick(column->buttons[0]->widget(), Qt::LeftButton);
    EXPECT_TRUE(cell.tick_until([] { return pall_work->lines[0].line_active == 1 && line_dog_request[0] == 0; }, 20));
    EXPECT_EQ(cell.robot_state_lines("VAR 2 40 "), std::vector<std::string>{"VAR 2 40 1"});
    EXPECT_EQ(line_button_state[0], LINE_MODE_STOP);
    QTest::mouseClick(column->buttons[0]->widget(), Qt::LeftButton);
    QTest::mouseClick(column->buttons[1]->widget(), Qt::LeftButton);
    cell.tick();
    EXPECT_EQ(cell.robot_state_lines("VAR 2 40 "), std::vector<std::string>{"VAR 2 40 0"}) << "switched off first";
    EXPECT_EQ(line_button_state[0], LINE_MODE_RUN);
    EXPECT_TRUE(cell.tick_until([] { return line_dog_request[0] == 0; }, 20));
    cell.tick();
    EXPECT_EQ(cell.robot_state_lines("VAR 2 41 "), std::vector<std::string>{"VAR 2 41 4"}) << "then the pallet ejected";
    EXPECT_EQ(cell.robot_state_lines("VAR 2 40 "), std::vector<std::string>{"VAR 2 40 0"});
    return ::testing::Test::HasFailure() ? 1 : 0;
  }));
}

// Robot 1's "Home" and then robot 2's "Alarm" (which writes at once and
// asks the robot watchdog nothing), pressed while no tick ran: robot 1
// goes home and robot 2 only has its alarm cleared. Before, the second
// column's press took the waiting request over: robot 1 never got its
// home, and robot 2 got a run mode written that nobody had asked of it.
TEST(PressesBeforeATick, OnBothRobotsEachReachTheirOwnRobot) {
  EXPECT_TRUE(run_as_a_process([] {
    RoadCell cell;
    const fs::path first = cell.demo.root / "robot", second = cell.demo.root / "robot_2";
    fs::create_directories(second);
    for (const fs::path& folder : {first, second}) std::ofstream(folder / "state.txt") << "MODE 2\nVAR 2 6 3\nVAR 0 16 3\n";
    cell.start_peers();
    Peer controller_2;
    EXPECT_TRUE(controller_2.start({ROBOT_CONTROLLER, "--udp-port", "0", "--folder", second.string()}));
    const std::string ready = controller_2.wait_line("PORT ");
    EXPECT_FALSE(ready.empty());
    if (ready.empty()) return 1;
    const fs::path robot_2 = cell.demo.app() / "Robots" / "Robot_2.txt";
    fs::copy_file(cell.demo.app() / "Robots" / "Robot_1.txt", robot_2);
    set_line(robot_2, "Name:", "Name:  Robot_2");
    set_line(robot_2, "Obj_ID:", "Obj_ID:  2");
    set_line(robot_2, "Robot_Title:", "Robot_Title: Palletising robot 2");
    set_line(robot_2, "Ethernet_IP:", "Ethernet_IP: 127.0.0.1:" + ready.substr(5));
    set_line(cell.demo.root / "APP_DATA" / "Applications" / "Demo_Pall.txt", "Cell | Area_1 |",
             "Cell | Area_1 | Robot_1 | Robot_2 |  | ");
    cell.start_program();
    pall_test::attach_info_list();
    EXPECT_TRUE(cell.tick_until([] { return robot_connected[0] == 1 && robot_connected[1] == 1; }))
        << cell.robot_state();
    EXPECT_EQ(front_screens[0].robot_count, 2);
    if (::testing::Test::HasFailure()) return 1;
    // Whatever the start-up asked of the robots is done.
    EXPECT_TRUE(cell.tick_until([] { return robot_dog_request == 0; }));
    cell.tick();
    EXPECT_EQ(state_lines(second, "VAR 2 6 "), std::vector<std::string>{"VAR 2 6 3"});
    press_robot_button(0, 0);
    press_robot_button(1, 1);
    EXPECT_EQ(state_lines(second, "VAR 0 16 "), std::vector<std::string>{"VAR 0 16 0"}) << "the alarm is cleared at once";
    EXPECT_TRUE(cell.tick_until([] { return robot_dog_request == 0; }, 20));
    cell.tick();
    cell.tick();
    EXPECT_EQ(state_lines(first, "VAR 2 6 "), std::vector<std::string>{"VAR 2 6 91"}) << "robot 1 goes home";
    EXPECT_EQ(state_lines(second, "VAR 2 6 "), std::vector<std::string>{"VAR 2 6 3"}) << "robot 2 was asked nothing";
    EXPECT_EQ(state_lines(first, "VAR 0 16 "), std::vector<std::string>{"VAR 0 16 3"}) << "robot 1's alarm stays";
    return ::testing::Test::HasFailure() ? 1 : 0;
  }));
}

}  // namespace
