// Runs of the generic cell through its real controls with robot 0 an
// "Adept" on the simulated serial robot over a socat pair: the start-up
// opens the robot's message link; choose, INI, "Home:" (the 1069 position
// line and the robot's "OK"), "Eject:" (the link reset's 1061 and the
// robot's ready report, then the stop mark), "Rgo:" (1060 with mode 3,
// value 0 and the count 2) and Stop. A reset the robot never confirms stops
// the run; a cell that is not online sends nothing. The program clock moves
// only when a test moves it; the tests wait only for the robot's bytes.
#include "app/pick_place/xgeneric_dog.h"
#include "app/robot/robot_sequences.h"
#include "tests/pick_place/run/generic_cell.h"
#include "tests/robot_serial/serial_fixture.h"

namespace {

using namespace generic_test;
using serial_test::SimulatedRobot;

constexpr int ROBOT_PORT = 44;

// The fields of a command line as numbers.
std::vector<long> fields(const std::string& line) {
  std::vector<long> out;
  for (std::string_view w : split_words(line, ',')) out.push_back(std::atol(std::string(w).c_str()));
  return out;
}

class GenericEject : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pair.ready()); }
  void TearDown() override {
    stopwatch(1);
    serial_port_close(&robot_serial_ports[0]);
    com_device_set(ROBOT_PORT, nullptr);
  }
  // The cell on the pair, started; from then on the test drives the ticks
  // and the clock.
  void start(const char* online) {
    com_device_set(ROBOT_PORT, pair.a());
    Generic_Cell cell;
    cell.online = online;
    cell.robot_type = "Adept";
    cell.serial_port = ROBOT_PORT;
    start_generic_cell(cell);
    front->Timer1->Enabled = false;
    serial_test::freeze_clock();
  }
  static void advance(int ms) { serial_test::advance_clock(ms); }
  // One main-loop pass: the link's task, the watchdogs, the window events.
  static void tick() {
    serial_test::serial_tick();
    QCoreApplication::processEvents();
  }
  static bool settle(const std::function<bool()>& done) {
    for (int i = 0; i < 300; i++) {
      tick();
      if (done()) return true;
      if (robot_serial_ports[0].port) robot_serial_ports[0].port->WaitForData(20);
    }
    return false;
  }
  // The link reset that a press started, confirmed by the robot: its stop
  // time passes, and the next tick lets its starter see the end.
  static void reset_confirmed() {
    tick();
    ASSERT_TRUE(settle([] { return robot_link_free == 1; }));
    advance(20100);
    tick();
    ASSERT_EQ(reset_com_machine.dog.active, 0);
    EXPECT_EQ(reset_com_machine.dog.error, 0);
    tick();
  }
  static bool robot_got(const SimulatedRobot& robot, int command) {
    const std::vector<std::string> lines = robot.lines();
    return !lines.empty() && fields(lines.back())[0] == command;
  }
  static int slot_of(const sDog* dog) {
    for (int i = 0; i < MAX_DOGS; i++)
      if (active_dogs[i] == dog) return i;
    return -1;
  }
  SerialPair pair;
};

void expect_all_available() {
  for (int k = 0; k < GENERIC_BUTTONS; k++) {
    EXPECT_EQ(look(k).cursor, crDefault) << k;
    EXPECT_EQ(look(k).colour, clBlue) << k;
  }
}

TEST_F(GenericEject, ChooseInitialiseHomeEjectRgoAndStopWithASerialRobot) {
  SimulatedRobot robot(pair.b(), "Adept");
  start("On");
  ASSERT_EQ(robot_serial_ports[0].open, 1) << "the start-up opened the robot's message link";
  EXPECT_EQ(robot_serial_ports[0].port_number, ROBOT_PORT);

  choose_job("Crate");
  press(0);
  ASSERT_EQ(generic_status, 1);

  press(1);
  ASSERT_TRUE(settle([] { return move_machine.dog.active == 0; }));
  EXPECT_EQ(move_machine.dog.error, 0) << "the robot answered the move with \"OK\"";
  ASSERT_TRUE(robot_got(robot, 1069));
  EXPECT_EQ(fields(robot.lines().back()).size(), 10u) << "X, Y, Z, three angles and the height";

  press(2);
  reset_confirmed();
  EXPECT_EQ(robot.lines().back(), "1061,3,64,0,0,0,0,0,0,0");
  EXPECT_EQ(xgeneric_dog.dog.stop, 1);
  EXPECT_EQ(xgeneric_dog.dog.active, 1);
  EXPECT_EQ(xgeneric_dog.dog.error, 0);
  EXPECT_EQ(generic_status, 1) << "the run goes on";

  press(3);
  reset_confirmed();
  ASSERT_TRUE(settle([&] { return robot_got(robot, 1060); }));
  const std::vector<long> modes = fields(robot.lines().back());
  ASSERT_EQ(modes.size(), 10u);
  EXPECT_EQ(modes[3], 3);
  EXPECT_EQ(modes[4], 0);
  EXPECT_EQ(modes[9], 2);

  press(0);
  EXPECT_EQ(generic_status, 2);
  EXPECT_EQ(look(0).caption, "RUN");
  expect_all_available();
}

TEST_F(GenericEject, AResetTheRobotNeverConfirmsStopsTheRun) {
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "all"});
  start("On");
  choose_job("Crate");
  press(0);
  ASSERT_EQ(generic_status, 1);
  // The watchdog page of the ongoing-details window is shown.
  Win_Ongo->Pages->ActivePageIndex = 1;
  press(2);
  tick();
  advance(20100);
  tick();
  advance(2100);
  tick();
  ASSERT_EQ(reset_com_machine.dog.error, -1);
  tick();
  EXPECT_EQ(xgeneric_dog.dog.error, 1);
  EXPECT_EQ(xgeneric_dog.dog.active, 0);
  EXPECT_EQ(generic_status, 2);
  EXPECT_EQ(look(0).caption, "RUN");
  expect_all_available();
  tick();  // the page redraws its rows on every tick
  const int slot = slot_of(&xgeneric_dog.dog);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(String(Win_Ongo->dgList->Cells[1][slot]).utf8(), "XGENERIC X");
  EXPECT_EQ(String(Win_Ongo->dgList->Cells[4][slot]).utf8(), "ERR ");
}

TEST_F(GenericEject, ACellThatSimulatesSendsNothingAndTheResetSucceeds) {
  SimulatedRobot robot(pair.b(), "Adept");
  start("Simulate");
  choose_job("Crate");
  press(0);
  press(2);
  tick();
  advance(20100);
  tick();
  tick();
  EXPECT_EQ(reset_com_machine.dog.active, 0);
  EXPECT_EQ(reset_com_machine.dog.error, 0);
  EXPECT_EQ(xgeneric_dog.dog.stop, 1);
  press(3);
  tick();
  EXPECT_EQ(slot_of(&alarm_mode_machine.dog), -1) << "no alarm mode without the link online";
  EXPECT_FALSE(robot_serial_ports[0].port && robot_serial_ports[0].port->WaitForData(100));
  EXPECT_EQ(robot.lines(), std::vector<std::string>{});
  EXPECT_EQ(generic_status, 1);
}

}  // namespace
