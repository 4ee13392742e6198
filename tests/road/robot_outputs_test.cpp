// The robot watchdog of a started program reads the robot's data when the
// robot's own network outputs change: the simulated controller placing
// boxes counts them on its network outputs, and with the periodic read off
// ("Monitor_Times: 0") every count the network monitor brings starts a
// read. One program start a process.
#include <gtest/gtest.h>

#include <set>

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
