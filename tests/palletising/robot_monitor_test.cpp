// The robot watchdog "Mon Robot " stepped tick by tick against the
// simulated controller over UDP, its time driven by the library's paused
// stopwatch: the driver start, the connection of each robot (robot A has no
// port and fails, robot B answers), the line watchdogs, the monitor times,
// a robot status input on the simulated I/O board, and the requests of the
// front page with their robot.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/palletising/front_registry.h"
#include "app/palletising/line_monitor.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_buttons.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_monitor.h"
#include "app/palletising/robot_net_monitor.h"
#include "app/plant_io/io_board.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_link_setup.h"
#include "app/shell/message_line.h"
#include "platform/daqnavi/daqnavi.h"
#include "shared/ondara_api.h"
#include "shared/variables.h"
#include "tests/palletising/pall_cell.h"
#include "tests/palletising/pall_info_lines.h"
#include "tests/robot_link/link_fixture.h"
#include "tests/vcl/main_window.h"

// The library's stopwatch (its header's presence probe clashes with the
// robot link's, which the controller fixture brings in).
ONDARA_API double stopwatch(int command);
ONDARA_API double sys_time_ms();

namespace {

using pall_test::Cell;

// Lines 0 and 1 are robot B's (slots 0 and 1), line 2 is robot A's.
const char* const controller_state =
    "VAR 2 6 3\nVAR 3 9 0.75\n"
    "VAR 3 51 0.5\nVAR 2 48 4\nVAR 2 47 17\nVAR 2 46 2\nVAR 2 41 1\n"
    "VAR 3 71 0.25\nVAR 2 68 9\nVAR 2 67 30\nVAR 2 66 5\nVAR 2 61 6\n";

// The info window's lines, without their markup.
struct Info_Texts : sChat_List {
  std::vector<std::string> lines;
  void chat_add_item(const char* markup) override { lines.push_back(markup); }
  void chat_clear() override { lines.clear(); }
  void chat_refresh() override {}
  int count(const std::string& text) const {
    int n = 0;
    for (const std::string& l : lines) n += l.find(">" + text) != std::string::npos;
    return n;
  }
};

int traces_of(const std::string& label) {
  int n = 0;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
    n += std::string(static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text).rfind(label, 0) == 0;
  return n;
}

class RobotMonitor : public ::testing::Test {
 protected:
  void start(std::vector<std::string> application, std::vector<std::string> robot_b = {},
             std::vector<std::string> robot_a = {}) {
    // The robots' speed controls are on the front page.
    show_main_window();
    link.preset(controller_state);
    ASSERT_TRUE(link.start());
    Cell cell;
    cell.line_robots = {"B", "B", "A"};
    application.insert(application.begin(), "Type_App: Durovazod");
    cell.application = application;
    robot_a.insert(robot_a.begin(), "rob_Type: Motoman");
    cell.robot_a = robot_a;
    robot_b.push_back("Ethernet_IP: " + link.address);
    cell.robot_b = robot_b;
    cell.items["Devices"]["Sim_IO"] = {"Device_Type: 0, board", "Card_Name: USB-4702,BID#0", "Num_Ports: 4",
                                       "Inputs: 32", "Outputs: 32"};
    const pall_test::path root = cell.write();
    pall_test::write_item(root, "Setups", "Default", "3.3484", {"Application: Cell", "Online: On"});
    pall_test::load_cell_stores(root);
    pall_test::clear_traces();
    num_robot_items = 0;
    for (const char* name : {"A", "B"})
      std::memcpy(static_cast<void*>(&robot_items[num_robot_items++]), get_item_by_name(GRP_ROBOTS, name),
                  sizeof(sUser));
    robot_driver_table = sPass_To_Dll{};
    robot_connected[0] = robot_connected[1] = 0;
    daq_sim_reset();
    daq_sim_add_board(0, "USB-4702,BID#0", 4);
    dog_init(0);
    init_durovazod_module();
    ASSERT_NE(pall_work, nullptr);
    std::memset(static_cast<void*>(pall_work), 0, sizeof(sPall_Work));
    clear_watchdog_requests();
    // No line request of an earlier test waits for the line watchdogs.
    for (int& r : line_dog_request) r = 0;
    own_info = std::make_unique<pall_test::Own_Info_Viewer>(&info);
    // Time moves only when the test moves it; the first scan falls due
    // however young the process is.
    // (The clock's first reading starts the watch: it is read before the
    // pause.)
    sys_time_ms();
    stopwatch(2);
    advance_ms(2000);
  }
  void TearDown() override {
    stopwatch(1);
    own_info.reset();
    robot_close_all(&robot_driver_table);
    robot_driver_table = sPass_To_Dll{};
    robot_connected[0] = robot_connected[1] = 0;
    dog_init(0);
  }
  // One main-loop pass of the watchdogs.
  static void tick() { update_dog_fn(); }
  static void advance_ms(int ms) {
    for (int i = 0; i < ms / 100; i++) stopwatch(3);
  }
  // The first two ticks: driver, then connection.
  void connect() {
    tick();
    tick();
  }
  // Ticks until a data read under way is in (at most 20 ticks): the ticks
  // it took. A read takes a tick for each line with counters.
  static int ticks_of_the_read(int32_t reads) {
    int ticks = 0;
    for (; robot_data_counter == reads && ticks < 20; ticks++) tick();
    return ticks;
  }
  int robot_d(int n, int robot = 1) {
    int v = -1;
    EXPECT_EQ(robot_read_d(&robot_driver_table, robot, n, &v), 0);
    return v;
  }

  link_test::Link link{link_test::Transport::udp};
  // Robot A's controller, where a case starts one: it outlives the links'
  // closing in TearDown.
  link_test::Link link_a{link_test::Transport::udp};
  Info_Texts info;
  std::unique_ptr<pall_test::Own_Info_Viewer> own_info;
};

TEST_F(RobotMonitor, StateZeroFillsTheDriverAndStateOneConnectsEachRobot) {
  start({"Monitor_Times: 0"});
  ASSERT_EQ(robot_monitor_dog.step, ROBOT_DOG_START);
  EXPECT_STREQ(robot_monitor_dog.name, "Mon Robot ");
  robot_data_counter = 5;
  tick();
  EXPECT_EQ(robot_data_counter, 0);
  EXPECT_EQ(robot_monitor_dog.step, ROBOT_DOG_CONNECT);
  EXPECT_NE(robot_driver_table.connect_ethernet, nullptr) << "the driver's table is filled";
  EXPECT_EQ(traces_of(" COM"), 0) << "nothing connects before the second tick";
  tick();
  EXPECT_EQ(robot_monitor_dog.step, ROBOT_DOG_MONITOR);
  EXPECT_TRUE(pall_test::traced(" COM ERR =0")) << "robot A has no port";
  EXPECT_TRUE(pall_test::traced(" COM OK =1"));
  // Robot B went on: its status and its lines' counters, each from the
  // line's base (line 1 is B's second line: base 20).
  EXPECT_EQ(pall_work->robots[1].run_mode, 3);
  EXPECT_DOUBLE_EQ(pall_work->robots[1].speed, 0.75);
  double speed = 0;
  ASSERT_EQ(get_variable("Robot_Speed", 1, &speed), 0);
  EXPECT_DOUBLE_EQ(speed, 0.75);
  struct Counters {
    int line;
    double speed;
    int pallets, places, layers, state;
  } expected[] = {{0, 0.5, 4, 17, 2, 1}, {1, 0.25, 9, 30, 5, 6}};
  for (const Counters& e : expected) {
    const sLine_Work& w = pall_work->lines[e.line];
    EXPECT_DOUBLE_EQ(w.line_speed, e.speed) << e.line;
    EXPECT_EQ(w.pallets_done, e.pallets) << e.line;
    EXPECT_EQ(w.places_done, e.places) << e.line;
    EXPECT_EQ(w.layers_done, e.layers) << e.line;
    EXPECT_EQ(w.robot_line_state, e.state) << e.line;
  }
  // The line watchdogs exist from the connection on, one per line.
  int line_dogs = 0;
  for (sDog* d : active_dogs) line_dogs += d && std::string(d->name) == "Monitor Pall" && d->active;
  EXPECT_EQ(line_dogs, 3);
}

TEST_F(RobotMonitor, ARefusedReadShowsFailureAndKeepsTheOldValues) {
  start({"Monitor_Times: 0"});
  connect();
  // Line 2 is robot A's, which never connected.
  pall_work->lines[2].pallets_done = 11;
  pall_work->lines[2].line_speed = 0.4;
  info.lines.clear();
  robot_dog_request = ROBOT_STEP_GET_DATA;
  // Robot A's line, then robot B's two: a line a tick, and the count of the
  // reads moves when the last is in.
  const int32_t reads = robot_data_counter, lines = robot_lines_read;
  tick();
  EXPECT_EQ(robot_lines_read, lines + 1);
  EXPECT_EQ(robot_data_counter, reads) << "the read is not in yet";
  EXPECT_EQ(ticks_of_the_read(reads), 2);
  EXPECT_EQ(robot_lines_read, lines + 3);
  EXPECT_EQ(pall_work->lines[2].pallets_done, 11);
  EXPECT_DOUBLE_EQ(pall_work->lines[2].line_speed, 0.4);
  EXPECT_EQ(info.count("Failure"), 1);
  // Robot B's two lines: five reads each.
  EXPECT_EQ(info.count("OK "), 10);
}

struct Monitor_Case {
  const char* name;
  const char* setting;
  int reads_at_connection;  // "GET DATA" by the first monitoring call
  int reads_after_12_s;     // ticks of 100 ms, no input change
};

class MonitorTimes : public RobotMonitor, public ::testing::WithParamInterface<Monitor_Case> {};

TEST_P(MonitorTimes, ReadOnTheirPeriodOnly) {
  const Monitor_Case& c = GetParam();
  start({c.setting});
  connect();
  EXPECT_EQ(traces_of("GET DATA"), c.reads_at_connection);
  for (int t = 0; t < 120; t++) {
    advance_ms(100);
    tick();
  }
  EXPECT_EQ(traces_of("GET DATA"), c.reads_after_12_s);
}

// Off: data only on request or an input change. Five seconds: at once (no
// data yet), then at most every 5 s plus the scan period.
INSTANTIATE_TEST_SUITE_P(Settings, MonitorTimes,
                         ::testing::Values(Monitor_Case{"Off", "Monitor_Times: 0", 0, 0},
                                           Monitor_Case{"FiveSeconds", "Monitor_Times: 5", 1, 3}),
                         [](const ::testing::TestParamInfo<Monitor_Case>& i) { return i.param.name; });

TEST_F(RobotMonitor, AStatusInputChangeReadsOncePerChangeAtMostOnceASecond) {
  start({"Monitor_Times: 0", "Device_IO: Sim_IO"}, {"Alarm_I: 3"});
  ASSERT_TRUE(copy_io_device_item());
  open_io_board();
  io_image_size(&io_inputs, 32);
  connect();
  const int counter = robot_data_counter;
  advance_ms(1100);
  tick();
  EXPECT_EQ(traces_of("GET DATA"), 0) << "no change yet";
  daq_sim_set_input(0, 0, 0x08);
  tick();
  EXPECT_EQ(traces_of("GET DATA"), 0) << "the scan waits for its second";
  advance_ms(1100);
  tick();
  EXPECT_EQ(traces_of("GET DATA"), 1);
  ticks_of_the_read(counter);
  EXPECT_EQ(robot_data_counter, counter + 1);
  // Off and on again within the second: the next scan sees no change.
  daq_sim_set_input(0, 0, 0x00);
  tick();
  daq_sim_set_input(0, 0, 0x08);
  advance_ms(1100);
  tick();
  EXPECT_EQ(traces_of("GET DATA"), 1);
  daq_sim_set_input(0, 0, 0x00);
  advance_ms(1100);
  tick();
  EXPECT_EQ(traces_of("GET DATA"), 2);
  // Other input bits are not the robot's.
  daq_sim_set_input(0, 0, 0x04);
  advance_ms(1100);
  tick();
  EXPECT_EQ(traces_of("GET DATA"), 2);
}

// With the network scan on, what the robot sets on its own network outputs
// (read by the network monitor) starts a data read at the next scan; the
// PC's own network inputs changing does not.
TEST_F(RobotMonitor, TheRobotsNetworkOutputsChangingReadsAtTheNextScan) {
  start({"Monitor_Times: 0", "Scan_Net_Secs: 1"});
  connect();
  // The outputs as robot B's controller holds them, read as the network
  // monitor reads them.
  auto read_outputs = [] { ASSERT_EQ(read_robot_net_outputs(1), 0); };
  read_outputs();
  advance_ms(1100);
  tick();
  const int reads = traces_of("GET DATA");
  advance_ms(1100);
  tick();
  EXPECT_EQ(traces_of("GET DATA"), reads) << "nothing changed";

  struct Case {
    const char* what;
    std::function<void()> change;
    int more_reads;
  } cases[] = {
      {"the robot sets output 9",
       [&] {
         unsigned short set[ROBOT_NET_INPUTS] = {};
         set[8] = 1;
         ASSERT_EQ(robot_write_io(&robot_driver_table, 1, robot_io_address(35000, 1), ROBOT_NET_INPUTS, set), 0);
         read_outputs();
       },
       1},
      {"the PC changes its network input 1",
       [] {
         pall_work->robots[1].robot_net_image[0] = 1;
         pall_work->robots[0].robot_net_image[0] = 1;
       },
       0},
      {"the robot clears output 9",
       [&] {
         unsigned short clear[ROBOT_NET_INPUTS] = {};
         ASSERT_EQ(robot_write_io(&robot_driver_table, 1, robot_io_address(35000, 1), ROBOT_NET_INPUTS, clear),
                   0);
         read_outputs();
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = traces_of("GET DATA");
    c.change();
    advance_ms(1100);
    tick();
    EXPECT_EQ(traces_of("GET DATA"), before + c.more_reads);
    // The change is seen once.
    advance_ms(1100);
    tick();
    EXPECT_EQ(traces_of("GET DATA"), before + c.more_reads);
  }
}

TEST_F(RobotMonitor, RequestsActOnTheirRobotAndReturnToMonitoring) {
  start({"Monitor_Times: 0"});
  connect();
  struct Case {
    const char* what;
    std::function<void()> request;
    std::function<void()> check;
  } cases[] = {
      {"UPDA reads now",
       [] {
         const char* text = "UPDA";
         general_buttons_event(text, GUI_BUTTON, nullptr);
       },
       [&] {
         EXPECT_EQ(traces_of("GET DATA"), 1);
         EXPECT_EQ(info.count("Failure"), 1) << "robot A's line";
       }},
      {"run mode to the requested robot's D6", [] { set_robot_request(1, 75); },
       [&] {
         EXPECT_EQ(robot_d(6), 75);
         EXPECT_EQ(pall_work->robots[1].run_mode, 75);
       }},
      {"a robot outside the cell is refused", [] { set_robot_request(7, 92); },
       [&] {
         EXPECT_EQ(robot_d(6), 75);
         EXPECT_TRUE(pall_test::traced("Robot Request Refused =4 =7"));
       }},
      {"speed 0.05 is clamped and written as 10 %",
       [] {
         // A track bar at its maximum asks for nothing itself (the page's
         // speed panel has one, for its first robot).
         TTrackBar* bar = nullptr;
         get_robot_speed_controls(0, &bar, nullptr, nullptr);
         ASSERT_NE(bar, nullptr);
         bar->Position = bar->Max;
         make_variable("Op_Request_Robot_Speed", 1, 0.05);
         robot_request_index = 1;
         robot_dog_request = ROBOT_STEP_SPEED;
       },
       [&] {
         EXPECT_EQ(robot_d(7), 10);
         double v = 0;
         ASSERT_EQ(get_variable("Robot_Speed", 1, &v), 0);
         EXPECT_DOUBLE_EQ(v, 0.1);
         // The translated result: its tag, where the language has no text.
         EXPECT_EQ(info.count("Succesful_Completion"), 1);
         EXPECT_EQ(info.count("Failure"), 0);
       }},
      {"remote only returns", [] {
         robot_request_index = 1;
         robot_dog_request = ROBOT_STEP_REMOTE;
       },
       [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    info.lines.clear();
    c.request();
    tick();
    c.check();
    EXPECT_EQ(robot_monitor_dog.step, ROBOT_DOG_MONITOR);
    EXPECT_EQ(robot_dog_request, 0) << "the request is taken";
  }
}

// Requests of two robots made before the watchdog's next tick (two columns
// pressed while the window thread was busy, two lines switched on in one
// pass): each reaches its own robot, one a tick, a request made twice goes
// once, and nothing is written after the last.
TEST_F(RobotMonitor, RequestsOfTwoRobotsInOneTickEachReachTheirOwnRobot) {
  // Robot A answers too. Started first: the fixture's own link leaves the
  // working folder where the cell is written.
  link_a.preset("VAR 2 6 3\n");
  ASSERT_TRUE(link_a.start());
  start({"Monitor_Times: 0"}, {}, {"Ethernet_IP: " + link_a.address});
  connect();
  ASSERT_TRUE(pall_test::traced(" COM OK =0"));
  const int A = 0, B = 1;
  make_variable("Op_Request_Robot_Speed", B, 0.5);
  struct Case {
    const char* what;
    std::function<void()> requests;
    // Robot A's and B's D6 and B's D7 after each tick; -1: not looked at.
    std::vector<std::array<int, 3>> after_ticks;
  } cases[] = {
      {"home for B, then on for A",
       [] {
         set_robot_request(B, 91);
         set_robot_request(A, 75);
         set_robot_request(B, 91);
       },
       {{3, 91, -1}, {75, 91, -1}, {75, 91, -1}}},
      {"the speed of B, then off for A",
       [] {
         post_robot_request(ROBOT_STEP_SPEED, B);
         set_robot_request(A, 0);
       },
       {{75, 91, 50}, {0, 91, 50}}},
      {"the same robot twice: its latest word",
       [] {
         set_robot_request(A, 91);
         set_robot_request(A, 92);
       },
       {{92, 91, 50}, {92, 91, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.requests();
    for (const std::array<int, 3>& expected : c.after_ticks) {
      tick();
      EXPECT_EQ(robot_d(6, A), expected[0]);
      EXPECT_EQ(robot_d(6, B), expected[1]);
      if (expected[2] >= 0) {
        EXPECT_EQ(robot_d(7, B), expected[2]);
      }
    }
    EXPECT_EQ(robot_dog_request, 0) << "every request is taken";
    // Nothing is written again: a value the robots take meanwhile stays.
    ASSERT_EQ(robot_write_d(&robot_driver_table, A, 6, 1), 0);
    ASSERT_EQ(robot_write_d(&robot_driver_table, B, 6, 1), 0);
    tick();
    EXPECT_EQ(robot_d(6, A), 1);
    EXPECT_EQ(robot_d(6, B), 1);
    // The next case starts from the values the last tick left.
    ASSERT_EQ(robot_write_d(&robot_driver_table, A, 6, c.after_ticks.back()[0]), 0);
    ASSERT_EQ(robot_write_d(&robot_driver_table, B, 6, c.after_ticks.back()[1]), 0);
  }
}

TEST_F(RobotMonitor, TheWatchdogRunsInItsRegisteredSlotWithItsStateNames) {
  start({"Monitor_Times: 0"});
  EXPECT_STREQ(dog_state_name(&robot_monitor_dog), "plan ");
  connect();
  EXPECT_STREQ(dog_state_name(&robot_monitor_dog), "MONITOR_MOTO_PAL_Monitor_Robot");
  robot_monitor_dog.step = 42;
  tick();
  EXPECT_TRUE(pall_test::traced("GOT TO BAD VAL =42"));
}

}  // namespace
