// The guarded operations over the real driver: the program's table filled by
// libtrusk.so, talking to the simulated controller over UDP.
#include "tests/robot/robot_fixture.h"
#include "tests/robot_link/link_fixture.h"

using namespace robot_test;

namespace {

class ThroughTrusk : public Cell {
 protected:
  void SetUp() override {
    Cell::SetUp();
    ASSERT_TRUE(link.start());
    link.table.report_results = 1;
    link.table.result_fn = table.result_fn;
    ASSERT_EQ(link.connect(), 0);
    robot_connected[0] = 1;
  }
  link_test::Link link{link_test::Transport::udp};
  sPass_To_Dll* t = &link.table;
};

TEST_F(ThroughTrusk, OperationsReachTheControllerOnlyPastTheGate) {
  ASSERT_EQ(robot_write_b(t, 0, 12, 77), 0);
  int v = 0;
  ASSERT_EQ(robot_read_b(t, 0, 12, &v), 0);
  EXPECT_EQ(v, 77);
  EXPECT_EQ(robot_comm_state[0], 1);

  // Teach mode is ensured through the controller's status.
  ASSERT_EQ(robot_select_mode(t, 0, 1), 0);
  bool teach = true;
  ASSERT_EQ(robot_ensure_mode(t, 0, &teach), 0);
  EXPECT_FALSE(teach);
  ASSERT_EQ(robot_status_flag(t, 0, &teach), 0);
  EXPECT_TRUE(teach);

  unsigned short on[2] = {1, 1};
  ASSERT_EQ(robot_write_network_input(t, 0, 3, 2, on), 0);
  unsigned short back[2] = {};
  ASSERT_EQ(robot_read_io(t, 0, 25012, 2, back), 0);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1], 1);

  // The controller's refusal comes back as its number, and is shown so.
  EXPECT_GE(robot_start_job(t, 0, "NOSUCH"), 1000);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().text.rfind("Robot Error ", 0), 0u);
  EXPECT_EQ(robot_comm_state[0], 0);

  // Offline, the same call changes nothing on the controller.
  set_online("Off");
  EXPECT_EQ(robot_write_b(t, 0, 12, 5), 0);
  set_online("On");
  ASSERT_EQ(robot_read_b(t, 0, 12, &v), 0);
  EXPECT_EQ(v, 77);
}

}  // namespace
