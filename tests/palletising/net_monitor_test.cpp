// The network monitor against the simulated controller over UDP: a robot's
// 400 network inputs go in one write, its 400 outputs come in one read and
// are packed, one exchange a run, a failed write is sent again; and the
// task's registration by "Scan_Net_Secs:", the robots and the set-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/palletising/pall_work.h"
#include "app/palletising/robot_net_monitor.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"
#include "tests/palletising/pall_cell.h"
#include "tests/robot_link/link_fixture.h"

namespace {

using pall_test::Cell;

// Each exchange that reached the driver table: 'r' or 'w', robot, count.
struct Exchange {
  char kind;
  int robot, count;
};
// Shared by the two recording functions and the cases; SetUp empties it, so each case counts from
// zero.
std::vector<Exchange> exchanges;
// The link's own functions, kept apart from the program's table. The recorders pass calls on
// through it, and the cases use it to reach the controller without adding to the exchanges.
sPass_To_Dll trusk_table;
bool fail_writes = false;

int record_read(int r, int address, int count, unsigned short* values) {
  exchanges.push_back({'r', r, count});
  // Only robot 0 has a simulated controller. Any other robot is answered with 0, a success, and
  // its values are left untouched.
  return r == 0 ? trusk_table.read_io(r, address, count, values) : 0;
}
int record_write(int r, int address, int count, unsigned short* values) {
  exchanges.push_back({'w', r, count});
  // The attempt is already recorded at this point, so a case sees the failed write although
  // nothing reaches the controller.
  if (fail_writes) return 1;
  return r == 0 ? trusk_table.write_io(r, address, count, values) : 0;
}

// Each case runs with a connected link for robot 0, a loaded cell of two robots and the recorders
// in the program's driver table. The monitor's global state is reset as well, because it outlives
// a case.
class NetMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.start());
    link.table.report_results = 1;
    link.table.result_fn = [](int, int, int, const char*) {};
    ASSERT_EQ(link.connect(), 0);
    Cell cell;
    cell.line_robots = {"A", "B"};
    cell.application = {"Type_App: Durovazod", "Scan_Net_Secs: 2"};
    const pall_test::path root = cell.write();
    // Replaces the set-up that the cell has just written, to add the online field; it has to come
    // before the stores are loaded.
    pall_test::write_item(root, "Setups", "Default", "3.3484", {"Application: Cell", "Online: On"});
    pall_test::load_cell_stores(root);
    // Only the stores are loaded here, not the palletising module, so the robots are copied into
    // the program's array by hand.
    num_robot_items = 0;
    for (const char* name : {"A", "B"})
      std::memcpy(static_cast<void*>(&robot_items[num_robot_items++]), get_item_by_name(GRP_ROBOTS, name),
                  sizeof(sUser));
    trusk_table = link.table;
    robot_driver_table = link.table;
    // Only the program's table gets the recorders. Putting them into the table they call through
    // would make them call themselves.
    robot_driver_table.read_io = record_read;
    robot_driver_table.write_io = record_write;
    robot_connected[0] = robot_connected[1] = 1;
    // Allocated once for the whole process and cleared before each case.
    if (pall_work == nullptr) pall_work = static_cast<sPall_Work*>(std::calloc(1, sizeof(sPall_Work)));
    std::memset(static_cast<void*>(pall_work), 0, sizeof(sPall_Work));
    std::memset(robot_net_changed, 0, sizeof robot_net_changed);
    robot_net_read_index = 0;
    exchanges.clear();
    fail_writes = false;
  }
  void TearDown() override {
    // Runs before the link member is destroyed, so the program's table no longer holds the link's
    // functions when the link goes.
    robot_driver_table = sPass_To_Dll{};
    robot_connected[0] = robot_connected[1] = 0;
  }
  link_test::Link link{link_test::Transport::udp};
};

TEST_F(NetMonitor, InputsGoInOneWriteAndAFailedWriteIsSentAgain) {
  num_robot_items = 1;
  for (int i = 0; i < ROBOT_NET_INPUTS; i++) pall_work->robots[0].robot_net_image[i] = i % 3 == 0 ? 1 : 0;
  // This flag makes the monitor write the image; without it a run would read.
  robot_net_changed[0] = 1;
  fail_writes = true;
  monitor_robot_net();
  // The failed write uses up the run: no read follows it.
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].kind, 'w');
  EXPECT_EQ(exchanges[0].count, 400);
  EXPECT_EQ(robot_net_changed[0], 1) << "a failed write stays pending";
  fail_writes = false;
  // Nothing sets the flag again, so the second write comes from the flag that the failure left
  // standing.
  monitor_robot_net();
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_EQ(exchanges[1].kind, 'w');
  EXPECT_EQ(robot_net_changed[0], 0);
  // The controller holds the inputs 1..400 as written.
  unsigned short back[ROBOT_NET_INPUTS] = {};
  // Read past the recorder, so the count below goes from 2 to 3 by the monitor's own read alone.
  ASSERT_EQ(trusk_table.read_io(0, robot_io_address(25000, 1), ROBOT_NET_INPUTS, back), 0);
  for (int i = 0; i < ROBOT_NET_INPUTS; i++) ASSERT_EQ(back[i], i % 3 == 0 ? 1 : 0) << i;
  // Nothing pending: the next run reads.
  monitor_robot_net();
  ASSERT_EQ(exchanges.size(), 3u);
  EXPECT_EQ(exchanges[2].kind, 'r');
}

TEST_F(NetMonitor, OutputsComeInOneReadAndArePacked) {
  num_robot_items = 1;
  unsigned short set[ROBOT_NET_INPUTS] = {};
  // Chosen to hit different bits and both ends of the packed bytes: output 10 is 8 x 1 + 1 + 1, so
  // byte 1 bit 1 (0x02); output 400 is 8 x 49 + 7 + 1, so byte 49 bit 7 (0x80).
  for (int output : {1, 10, 17, 400}) set[output - 1] = 1;
  ASSERT_EQ(trusk_table.write_io(0, robot_io_address(35000, 1), ROBOT_NET_INPUTS, set), 0);
  EXPECT_EQ(monitor_robot_net(), 0);
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].kind, 'r');
  EXPECT_EQ(exchanges[0].count, 400);
  // A reference and not a copy, so the checks after the failed read see the current state.
  const robot_status& s = pall_work->robots[0];
  EXPECT_EQ(s.net_read_count, 1);
  for (int i = 0; i < ROBOT_NET_INPUTS; i++) EXPECT_EQ(s.net_outputs[i], set[i]) << i;
  // Bit k of byte j is output 8j + k + 1.
  EXPECT_EQ(s.net_output_bytes[0], 0x01);
  EXPECT_EQ(s.net_output_bytes[1], 0x02);
  EXPECT_EQ(s.net_output_bytes[2], 0x01);
  EXPECT_EQ(s.net_output_bytes[49], 0x80);
  for (int j = 3; j < 49; j++) EXPECT_EQ(s.net_output_bytes[j], 0) << j;
  // A failed read changes neither the image nor the count.
  link.controller.stop();
  robot_driver_table.read_io = [](int, int, int, unsigned short*) { return 1; };
  EXPECT_NE(read_robot_net_outputs(0), 0);
  EXPECT_EQ(s.net_read_count, 1);
  EXPECT_EQ(s.net_output_bytes[49], 0x80);
}

TEST_F(NetMonitor, OneExchangeARunRobotAfterRobot) {
  robot_net_changed[0] = robot_net_changed[1] = 1;
  for (int run = 0; run < 5; run++) monitor_robot_net();
  ASSERT_EQ(exchanges.size(), 5u);
  // Pending writes go first, one a run, lowest robot first. The read index starts at 0 and moves
  // on before each read, so the first read is robot 1's, then the turn wraps to 0.
  const std::vector<std::pair<char, int>> expected = {{'w', 0}, {'w', 1}, {'r', 1}, {'r', 0}, {'r', 1}};
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_EQ(exchanges[i].kind, expected[i].first) << i;
    EXPECT_EQ(exchanges[i].robot, expected[i].second) << i;
  }
  // With one robot the read index stays 0.
  num_robot_items = 1;
  exchanges.clear();
  monitor_robot_net();
  monitor_robot_net();
  EXPECT_EQ(exchanges[0].robot, 0);
  EXPECT_EQ(exchanges[1].robot, 0);
}

const prs* monitor_task() {
  // Searches the whole capacity and not a count of used entries, so the task is found wherever its
  // entry lies.
  for (int i = 0; i < SYS_prance.capacity; i++)
    if (!std::strcmp(SYS_prance.entries[i].name, "monitor_robot_net")) return &SYS_prance.entries[i];
  return nullptr;
}

void forget_monitor_task() {
  // Each pass removes one entry of that name; the bound ends the loop even if an entry cannot be
  // removed, and the check below then reports it.
  for (int tries = 0; tries < 10; tries++)
    if (const prs* task = monitor_task()) del_prance(&SYS_prance, *task);
  ASSERT_EQ(monitor_task(), nullptr);
}

TEST_F(NetMonitor, RegisteredByScanSecondsRobotsAndTheSetUp) {
  struct Case {
    const char* secs;
    int robots;
    const char* online;
    const char* simulate;
    // The seconds are shared out among the robots, as a run serves one of them: 2 x 1000 / 2 =
    // 1000 ms, and 2000 / 3 is cut to 666. Zero seconds, no robots, a simulated set-up or a
    // simulated robot 0 leave the task out.
    int period;  // -1: not registered
  } cases[] = {{"2", 2, "On", "", 1000},  {"2", 3, "On", "", 666},    {"0", 2, "On", "", -1},
               {"2", 0, "On", "", -1},    {"2", 2, "Simulate", "", -1}, {"2", 2, "On", "yes", -1}};
  if (SYS_prance.entries == nullptr) prance_init();
  for (const Case& c : cases) {
    // Starts each case without the task, so one left by the case before cannot pass for a new
    // registration.
    forget_monitor_task();
    // The fields are changed in the loaded items directly, so no store has to be loaded again for
    // each case.
    str_set(get_item_field_value(&Plint_Setup_Application, "Scan_Net_Secs:", 0), c.secs, SLOT_VALUE_SIZE);
    str_set(Plint_Setup.param_slots[SETUP_FIELD_ONLINE].value, c.online, SLOT_VALUE_SIZE);
    num_robot_items = c.robots;
    str_set(robot_items[0].param_slots[ROBOT_FIELD_SIMULATE].value, c.simulate, SLOT_VALUE_SIZE);
    register_robot_net_monitor();
    const prs* task = monitor_task();
    if (c.period < 0) {
      EXPECT_EQ(task, nullptr) << c.secs << " " << c.robots << " " << c.online << " " << c.simulate;
    } else {
      ASSERT_NE(task, nullptr) << c.secs << " " << c.robots;
      EXPECT_EQ(task->period, c.period);
      EXPECT_EQ(task->clock_type, CLOCK_TIME_MS);
      // The not-periodic bit is masked out, so the check holds whether it is set or not; no other
      // flag may be present.
      EXPECT_EQ(task->flags & ~PRANCE_NOT_PERIODIC, PRANCE_PLANT_DATA) << "it takes the plant's data";
    }
  }
  // The task table belongs to the process, so no monitor task is left in it for later tests.
  forget_monitor_task();
}

}  // namespace
