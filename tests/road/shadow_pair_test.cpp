// The demo's second line as the shadow slave of the first, on a started
// program against the simulated controller: the operator switches and
// initialises the pair from the first line's status button, and the slave
// fails its part. The master does not run alone while its button offers to
// switch it on, and after a failed initialisation the master's button and
// Selected.txt wait for another one. One case a process: the program
// starts once in a process.
#include <gtest/gtest.h>

#include <functional>

#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "tests/palletising/line_product_choice.h"
#include "tests/road/road_cell.h"

namespace {

using namespace road;

// The cell with line 2 the shadow slave of line 1; `prepare` changes the
// copy further before the program starts. The case runs once the robot is
// connected and answers whether it failed.
int run_pair(const std::function<void(RoadCell&)>& prepare, const std::function<void(RoadCell&)>& run) {
  RoadCell cell;
  cell.start_peers();
  const fs::path app = cell.demo.app();
  set_line(app / "One_Pall_Apps" / "Demo_Pall_App.txt", "Diversion:", "Diversion: Shadow");
  cell.demo.write("Pall_Switchs/Shadow.txt",
                  plant_test::Item("Shadow")
                      .table("Shadows", {"Slave_Li.", "Master_Li.", "Thing."}, {{"(1) Line_2", "(0) Line_1", "2, Product"}})
                      .done());
  prepare(cell);
  cell.start_program();
  pall_test::attach_info_list();
  EXPECT_TRUE(cell.tick_until([] { return robot_connected[0] == 1; })) << cell.robot_state();
  if (!::testing::Test::HasFailure()) run(cell);
  return ::testing::Test::HasFailure() ? 1 : 0;
}

void press_status_button() { QTest::mouseClick(line_column(0)->buttons[0]->widget(), Qt::LeftButton); }

// The line's Selected.txt: its choice and its mode.
std::string selected_file(int line) {
  char path[TEXT_SIZE];
  make_selected_file_name(path, line);
  return file_text(path);
}

// The slave's variable block lies beyond the controller's variables (0 to
// 999): its switch is refused, the master's goes through. The first line
// starts stopped and initialised ("RUN" on its button).
TEST(ShadowPair, AMasterWhoseSlaveRefusesToRunIsSwitchedOffAgain) {
  EXPECT_TRUE(run_as_a_process([] {
    return run_pair(
        [](RoadCell& cell) {
          set_line(cell.demo.app() / "One_Pall_Apps" / "Demo_Pall_App.txt", "Robot_Vars_Per_Line:",
                   "Robot_Vars_Per_Line: 960");
          std::ofstream(cell.demo.root / "bin" / "Line 0 - Run Time Info" / "Selected.txt", std::ios::binary)
              << "Cartons_Brown\r\n2\r\n0\r\n";
        },
        [](RoadCell& cell) {
          ASSERT_EQ(line_button_state[0], LINE_MODE_RUN);
          press_status_button();
          ASSERT_TRUE(cell.tick_until([] { return line_dog_request[0] == 0; }, 10));
          cell.tick();
          EXPECT_EQ(cell.robot_state_lines("VAR 2 40 "), std::vector<std::string>{"VAR 2 40 0"})
              << "the master is not active on the robot";
          EXPECT_EQ(pall_work->lines[0].line_active, 0);
          EXPECT_EQ(line_button_state[0], LINE_MODE_RUN) << "the button still offers to switch it on";
          EXPECT_STREQ(to_text(line_column(0)->buttons[0]->Caption), line_mode_text(LINE_MODE_RUN));
          EXPECT_EQ(selected_file(0), "Cartons_Brown\r\n2\r\n0\r\n");
        });
  }));
}

// The slave's paper cycle is not there: its initialisation is refused
// after the master's job went in and started.
TEST(ShadowPair, AFailedSlaveLeavesItsMasterWaitingForInitialisation) {
  EXPECT_TRUE(run_as_a_process([] {
    return run_pair(
        [](RoadCell& cell) {
          set_line(cell.demo.app() / "One_Pall_Lines" / "Line_2.txt", "Paper_Cycle:", "Paper_Cycle: Paper_Gone");
        },
        [](RoadCell& cell) {
          pall_test::choose_line_product(0, "Cartons_Brown");
          ASSERT_EQ(line_button_state[0], LINE_MODE_INIT);
          press_status_button();
          const auto failed = [] {
            for (const std::string& l : pall_test::info_texts())
              if (l.rfind("Line Left Off", 0) == 0) return true;
            return false;
          };
          ASSERT_TRUE(cell.tick_until(failed)) << ::testing::PrintToString(pall_test::info_texts());
          EXPECT_EQ(cell.robot_state_lines("LINE "), std::vector<std::string>{"LINE 1"}) << "the master's job started";
          EXPECT_EQ(line_button_state[0], LINE_MODE_INIT);
          EXPECT_STREQ(to_text(line_column(0)->buttons[0]->Caption), line_mode_text(LINE_MODE_INIT));
          EXPECT_EQ(selected_file(0), "Cartons_Brown\r\n3\r\n0\r\n") << "a restart offers the initialisation again";
        });
  }));
}

}  // namespace
