// The demo's tray cell as it is bundled ("Online: Simulate", robot 0 an
// "Adept" on its serial message link "COM9"), started as "setup = Tray_Cell"
// starts it, with the simulated serial robot on the far end of COM9 as the
// demo's run command puts it: the operator's presses on its front page.
#include <cstring>
#include <string>

#include "app/robot/robot_serial_commands.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/message_line.h"
#include "tests/pick_place/run/serial_robot_cycle.h"
#include "tests/pick_place/run/tray_cell.h"

namespace {

using namespace tray_test;
using namespace serial_cycle_test;

constexpr int DEMO_ROBOT_PORT = 9;

class DemoTrayCell : public SerialRobotCycle {
 protected:
  void SetUp() override {
    SerialRobotCycle::SetUp();
    com_device_set(DEMO_ROBOT_PORT, pair.a());
    // A move of an earlier test is not this one's: the Dogs page names the
    // record only once this test's press has started it.
    std::memset(static_cast<void*>(&move_machine), 0, sizeof move_machine);
  }
  void TearDown() override {
    SerialRobotCycle::TearDown();
    com_device_set(DEMO_ROBOT_PORT, nullptr);
  }
  // The demo unchanged, its batch chosen and its buttons shown.
  static void start() {
    const fs::path root = object_tab_test::copy_demo(false);
    forget_tray_screen();
    start_with_traces(root, "Tray_Cell");
    take_the_clock();
    ASSERT_STREQ(item_field_value(&Plint_Setup, SETUP_FIELD_ONLINE), "Simulate");
    ASSERT_TRUE(robot0_is("Adept"));
    choose_batch("Order_Brackets");
    ASSERT_TRUE(settle([] { return tray_button(1)->widget()->isVisible(); }));
  }
  static std::string shown() { return front->msg1->Caption.get().utf8(); }
};

TEST_F(DemoTrayCell, HomeMovesWithoutARobotAndReportsNoFailure) {
  SimulatedRobot robot(pair.b(), "Adept");
  start();
  show_info_line("");
  press_tray(1);
  tick();
  // Well past the robot's reply limit on the program clock.
  for (int ms = 0; ms <= robot_reply_limit_ms() + 1000; ms += 250) {
    advance(250);
    tick();
  }
  EXPECT_EQ(shown().find("Robot Move Failed"), std::string::npos) << shown();
  EXPECT_EQ(move_machine.dog.active, 0);
  EXPECT_EQ(move_machine.dog.error, 0);
  // The Dogs page shows the move ended without error.
  EXPECT_EQ(dogs_row(&move_machine.dog), std::make_pair(std::string("Move"), std::string("")));
  expect_nothing_sent(robot);
}

}  // namespace
