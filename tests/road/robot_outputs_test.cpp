// The robot watchdog of a started program reads the robot's data when the
// robot's own network outputs change: the simulated controller placing
// boxes counts them on its network outputs, and with the periodic read off
// ("Monitor_Times: 0") every count the network monitor brings starts a
// read. A dropped box's answer sends the robot back the drop code it put
// on its outputs. One program start a process.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "app/palletising/drop_procedure.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_monitor.h"
#include "tests/palletising/line_product_choice.h"
#include "tests/road/road_cell.h"

namespace {

using namespace road;

int reads_follow_the_outputs() {
  RoadCell cell;
  cell.play = {"--play", "0:0:0:0:400"};
  cell.start_peers();
  const fs::path application = cell.demo.root / "APP_DATA" / "Applications" / "Demo_Pall.txt";
  set_line(application, "Monitor_Times:", "Monitor_Times: 0");
  set_line(application, "Scan_Net_Secs:", "Scan_Net_Secs: 1");
  cell.start_program();
  pall_test::attach_info_list();
  if (!cell.tick_until([] { return robot_connected[0] == 1; })) return 1;
  pall_test::choose_line_product(0, "Cartons_Brown");
  EXPECT_EQ(line_button_state[0], LINE_MODE_INIT);
  auto press = [] {
    front->Atabs->ActivePageIndex = 0;
    QCoreApplication::processEvents();
    QTest::mouseClick(line_column(0)->buttons[0]->widget(), Qt::LeftButton);
  };
  press();
  EXPECT_TRUE(cell.tick_until([] { return line_button_state[0] == LINE_MODE_RUN; }));
  press();
  EXPECT_TRUE(cell.tick_until([] { return pall_work->lines[0].line_active == 1; }, 200));
  // The robot places a box every 400 ms and counts it on its outputs; the
  // reads follow, one a change the network monitor brings.
  std::set<double> reads;
  const int outputs_read = pall_work->robots[0].net_read_count;
  EXPECT_TRUE(cell.tick_paced_until(
      [&] {
        if (last_data_ms != 0) reads.insert(last_data_ms);
        return reads.size() >= 4 && pall_work->robots[0].net_read_count > outputs_read + 3;
      },
      30000))
      << reads.size() << " reads, " << pall_work->robots[0].net_read_count - outputs_read << " output reads";
  return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST(RobotOutputs, TheWatchdogReadsWhenTheRobotsNetworkOutputsChange) {
  EXPECT_TRUE(run_as_a_process([] { return reads_follow_the_outputs(); }));
}

}  // namespace

namespace {

// A line function button by its caption, turning the line's button pages
// with "More" until it shows.
bool press_line_button(int line, const std::string& caption) {
  front->Atabs->ActivePageIndex = 0;
  QCoreApplication::processEvents();
  for (int page = 0; page < 8; page++) {
    TAdvGlowButton* more = nullptr;
    for (int b = 0; b < line_column(line)->button_count; b++) {
      TAdvGlowButton* button = line_column(line)->buttons[b];
      if (button == nullptr || !button->widget()->isVisible()) continue;
      const std::string text = button->Caption.get().utf8();
      if (text == caption) {
        QTest::mouseClick(button->widget(), Qt::LeftButton);
        return true;
      }
      if (text == "More") more = button;
    }
    if (more == nullptr) return false;
    QTest::mouseClick(more->widget(), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  return false;
}

// A box dropped on line 1 (slot 0 of the demo's robot): the robot reports
// its drop code 7 in byte 14 of the slot on its network outputs (signal
// group 3501 + 14 of the simulated controller); the operator answers from
// the line's "Dropped" button, and the code goes back with the answer into
// the robot's network inputs, byte 10 of the slot the code and byte 11 the
// answer (groups 2501 + 10 and 2501 + 11).
int drop_answer_carries_the_robots_code() {
  RoadCell cell;
  std::ofstream(cell.demo.root / "robot" / "state.txt") << "MODE 2\nIO 3515 7\n";
  cell.start_peers();
  cell.start_program();
  if (!cell.tick_until([] { return robot_connected[0] == 1; })) return 1;
  EXPECT_TRUE(cell.tick_until([] { return pall_work->robots[0].net_read_count > 0; }));
  EXPECT_TRUE(press_line_button(0, "Dropped"));
  EXPECT_TRUE(Form_Drop_Proc != nullptr && Form_Drop_Proc->Visible);
  if (Form_Drop_Proc == nullptr) return 1;
  QTest::mouseClick(Form_Drop_Proc->bt_just_carry_on->widget(), Qt::LeftButton);
  EXPECT_FALSE(Form_Drop_Proc->Visible) << "answered";
  auto has = [&](const std::string& line) {
    const auto lines = cell.robot_state_lines("IO ");
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(cell.tick_until([&] { return has("IO 2512 1"); })) << cell.robot_state();
  EXPECT_TRUE(has("IO 2511 7")) << cell.robot_state();
  return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST(RobotOutputs, TheDropAnswerSendsTheRobotTheCodeItReported) {
  EXPECT_TRUE(run_as_a_process([] { return drop_answer_carries_the_robots_code(); }));
}

}  // namespace
