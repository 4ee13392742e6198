// A robot never carries out a command after the cell told the operator it
// failed. The demo's tray and generic cells with robot 0 an "Adept" on the
// simulated serial robot: a lost confirmation, a tray change or move that
// takes 8 s, the line pulled in the middle of it, a batch chosen again, INI
// or "Rgo:" pressed meanwhile. The robot's own record of what it finished
// and what a stop ended says whether it moved after the failure; the failure
// is shown on the message line within 15 s of the loss on the program clock.
#include <memory>

#include "app/pick_place/generic_run.h"
#include "app/pick_place/xgeneric_dog.h"
#include "app/pick_place/xtray_dog.h"
#include "app/robot/robot_serial_commands.h"
#include "app/shell/message_line.h"
#include "tests/pick_place/run/serial_robot_cycle.h"
#include "tests/pick_place/run/tray_cell.h"

namespace {

using namespace tray_test;
using namespace serial_cycle_test;

enum class Cell { tray, generic };
enum class Work { eject, home };

constexpr int SHOWN_WITHIN_MS = 15000;
constexpr const char* SLOW = "8000";

// What a cell has the robot do that takes its time.
struct Moving {
  Cell cell;
  Work work;
  std::string name() const {
    return std::string(cell == Cell::tray ? "tray " : "generic ") + (work == Work::eject ? "eject" : "home");
  }
  // The robot's option that makes it slow.
  const char* slow() const { return work == Work::eject ? "--eject-delay" : "--move-delay"; }
};
constexpr Moving moving[] = {{Cell::tray, Work::eject}, {Cell::tray, Work::home}, {Cell::generic, Work::home}};

class RobotStops : public SerialRobotCycle {
 protected:
  static void start(Cell cell, const char* online = "On") {
    if (cell == Cell::tray) {
      start_tray_cell(serial_adept_cell<Tray_Cell>(online));
      take_the_clock();
      choose_batch("Order_Brackets");
      press_tray(0);
      ASSERT_EQ(tray_start_mode[0], 1);
    } else {
      // The robot's port is the new run's, as the tray cell's start makes it.
      serial_port_close(&robot_serial_ports[0]);
      robot_serial_ports[0] = serial_port_rec{};
      start_generic_cell(serial_adept_cell<Generic_Cell>(online));
      take_the_clock();
      choose_job("Crate");
      generic_test::press(0);
      ASSERT_EQ(generic_status, 1);
    }
  }
  // The same buttons stand in the same places on both run pages.
  static void press_on(Cell cell, int k) {
    if (cell == Cell::tray) press_tray(k);
    else generic_test::press(k);
  }
  // "Eject:" after its link reset, or "Home:": the command the robot got.
  static int begin(Cell cell, Work work, const SimulatedRobot& robot) {
    if (work == Work::eject) {
      press_on(cell, 2);
      reset_confirmed();
    } else {
      press_on(cell, 1);
    }
    // Whatever an earlier case left on the message line is gone.
    show_info_line("");
    const int command = work == Work::eject ? 1058 : 1069;
    EXPECT_TRUE(settle([&] { return robot.lines_of(command).size() == 1; }));
    return work == Work::eject ? xtray_dog.sent_sequence : move_machine.sent_sequence;
  }
  static std::string shown() { return front->msg1->Caption.get().utf8(); }
  // Program-clock milliseconds until the message line shows the text, -1
  // when it did not within 15 s.
  static int shown_after(const std::string& text) {
    for (int ms = 0; ms <= SHOWN_WITHIN_MS; ms += 250) {
      tick();
      if (shown() == text) return ms;
      if (robot_serial_ports[0].port) robot_serial_ports[0].port->WaitForData(5);
      advance(250);
    }
    return -1;
  }
  static std::string failure(Work work, const std::string& why) {
    return (work == Work::eject ? "Eject Failed " : "Robot Move Failed ") + why;
  }
  static const char* kind(Work work) { return work == Work::eject ? "EJECT" : "MOVE"; }
  static bool noted(const SimulatedRobot& robot, const std::string& line) {
    const std::vector<std::string> moves = robot.moves();
    return std::find(moves.begin(), moves.end(), line) != moves.end();
  }
  // The robot's side: a stop ended the work, and it never finished it.
  static void expect_stopped_unfinished(const SimulatedRobot& robot, Work work, int sequence) {
    const std::string seq = std::to_string(sequence);
    EXPECT_TRUE(settle([&] { return noted(robot, std::string(kind(work)) + " STOPPED " + seq); }))
        << "the robot got no stop";
    EXPECT_FALSE(noted(robot, std::string(kind(work)) + " " + seq)) << "the robot moved after the failure";
  }
};

TEST_F(RobotStops, AGivenUpCommandStopsTheRobotEvenWhenItsConfirmationWasLost) {
  for (const Moving& c : moving) {
    SCOPED_TRACE(c.name());
    const char* command = c.work == Work::eject ? "1058" : "1069";
    SimulatedRobot robot(pair.b(), "Adept", {"--lose-rec", command, c.slow(), SLOW});
    start(c.cell);
    const int sequence = begin(c.cell, c.work, robot);
    EXPECT_FALSE(robot_line_confirmed(sequence));
    const int after = shown_after(failure(c.work, "No Answer From Robot"));
    EXPECT_GE(after, robot_reply_limit_ms() - 250) << "bounded by the reply limit, unconfirmed";
    EXPECT_NE(after, -1) << shown();
    expect_stopped_unfinished(robot, c.work, sequence);
    if (c.work == Work::eject) {
      EXPECT_EQ(tray_start_mode[0], 2) << "the run stopped";
    }
    stopwatch(1);
  }
}

TEST_F(RobotStops, AReplyToAnotherCommandNeverAnswersTheMoveUnderWay) {
  SimulatedRobot robot(pair.b(), "Adept", {"--move-delay", "1500"});
  start(Cell::tray);
  const int sequence = begin(Cell::tray, Work::home, robot);
  // A reply of the same name to the line before, as a late one would come.
  classify_robot_line((std::to_string(sequence - 1) + " OK MOVED 69").c_str());
  tick();
  tick();
  EXPECT_EQ(move_machine.dog.active, 1) << "an earlier command's reply answered the move";
  // The robot's own answer ends it.
  ASSERT_TRUE(settle([] { return move_machine.dog.active == 0; }));
  EXPECT_EQ(move_machine.dog.error, 0);
  EXPECT_TRUE(noted(robot, "MOVE " + std::to_string(sequence)));
}

TEST_F(RobotStops, ALinePulledMidMoveEndsTheWaitAtOnceAndTheStopGoesFirstWhenItReturns) {
  for (const Moving& c : moving) {
    SCOPED_TRACE(c.name());
    auto robot = std::make_unique<SimulatedRobot>(pair.b(), "Adept", std::vector<std::string>{c.slow(), SLOW});
    start(c.cell);
    const int sequence = begin(c.cell, c.work, *robot);
    ASSERT_TRUE(settle([&] { return robot_line_confirmed(sequence); }));
    pair.cut();
    robot.reset();
    const int after = shown_after(failure(c.work, "Robot Serial Link Lost"));
    EXPECT_NE(after, -1) << shown();
    EXPECT_LT(after, robot_reply_limit_ms()) << "the lost link ends the wait, not a limit";
    if (c.work == Work::eject) {
      EXPECT_EQ(tray_start_mode[0], 2) << "the run stopped";
    }

    // The line comes back with a robot on it: its first line is the stop.
    ASSERT_TRUE(pair.remake());
    robot = std::make_unique<SimulatedRobot>(pair.b(), "Adept");
    advance(robot_reopen_interval_ms + 100);
    ASSERT_TRUE(settle([&] { return !robot->lines().empty(); }));
    EXPECT_EQ(fields(robot->lines().front())[0], 1061);
    robot.reset();
    stopwatch(1);
  }
}

TEST_F(RobotStops, ABatchChosenAgainIniOrRgoMidMoveEndsTheWaitAsFailedAndStopsTheRobot) {
  struct Case {
    const char* name;
    Moving target;
  } cases[] = {{"batch chosen again", {Cell::tray, Work::eject}},
               {"INI", {Cell::tray, Work::home}},
               {"Rgo", {Cell::tray, Work::eject}},
               {"job chosen again", {Cell::generic, Work::home}},
               {"Rgo", {Cell::generic, Work::home}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.target.name());
    const Cell cell = c.target.cell;
    const Work work = c.target.work;
    SimulatedRobot robot(pair.b(), "Adept", {c.target.slow(), SLOW});
    start(cell);
    const bool ini = std::string(c.name) == "INI";
    // INI is the Start button's once a batch is chosen.
    if (ini) choose_batch("Order_Brackets");
    const int sequence = begin(cell, work, robot);
    ASSERT_TRUE(settle([&] { return robot_line_confirmed(sequence); }));
    if (ini) {
      press_tray(0);
    } else if (std::string(c.name) == "Rgo") {
      press_on(cell, 3);
    } else if (cell == Cell::tray) {
      choose_batch("Order_Brackets");
    } else {
      choose_job("Crate");
    }
    // Told at once, before anything else the press starts shows its line.
    EXPECT_EQ(shown(), failure(work, "Robot Stopped"));
    expect_stopped_unfinished(robot, work, sequence);
    // "Rgo:" goes on as ever: its link reset, then the alarm mode.
    if (std::string(c.name) == "Rgo") expect_alarm_mode_3(robot);
    if (ini) {
      EXPECT_EQ(tray_start_mode[0], 1) << "INI started the run";
    }
    stopwatch(1);
  }
}

TEST_F(RobotStops, TheGenericEjectEndsWhenTheRobotsMoveLimitRunsOut) {
  // A successful link reset and the robot's bounded wait are a successful
  // eject, online as offline: the mark is cleared, the run goes on.
  for (const char* online : {"On", "Simulate"}) {
    SCOPED_TRACE(online);
    SimulatedRobot robot(pair.b(), "Adept");
    start(Cell::generic, online);
    press_on(Cell::generic, 2);
    if (std::string(online) == "On") reset_confirmed();
    else reset_offline();
    ASSERT_EQ(xgeneric_dog.dog.stop, 1);
    show_info_line("");
    advance(robot_move_limit_ms() - 500);
    tick();
    EXPECT_EQ(xgeneric_dog.dog.active, 1) << "within the move limit";
    advance(1000);
    tick();
    EXPECT_EQ(xgeneric_dog.dog.active, 0);
    EXPECT_EQ(xgeneric_dog.dog.error, 0);
    EXPECT_EQ(xgeneric_dog.dog.stop, 0) << "the mark is cleared";
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(generic_status, 1) << "the run goes on";
    EXPECT_EQ(dogs_row(&xgeneric_dog.dog), std::make_pair(std::string("XGENERIC X"), std::string("")));
    stopwatch(1);
  }
}

TEST_F(RobotStops, ALostLinkOrAStopDuringTheGenericEjectsWaitStillFailsIt) {
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {{"a stop of the program's own", "Robot Stopped"}, {"the line pulled", "Robot Serial Link Lost"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto robot = std::make_unique<SimulatedRobot>(pair.b(), "Adept");
    start(Cell::generic);
    press_on(Cell::generic, 2);
    reset_confirmed();
    ASSERT_EQ(xgeneric_dog.dog.stop, 1);
    show_info_line("");
    if (std::string(c.why) == "Robot Stopped") {
      send_robot_command_plain(ROBOT_CMD_STOP);
    } else {
      pair.cut();
      robot.reset();
    }
    const int after = shown_after(failure(Work::eject, c.why));
    EXPECT_NE(after, -1) << shown();
    EXPECT_LT(after, robot_reply_limit_ms()) << "ended at once, not by a limit";
    EXPECT_EQ(xgeneric_dog.dog.active, 0);
    EXPECT_EQ(xgeneric_dog.dog.error, 1);
    EXPECT_EQ(generic_status, 2) << "the run stopped";
    // The line is back for whatever comes next.
    robot.reset();
    ASSERT_TRUE(pair.remake());
    stopwatch(1);
  }
}

TEST_F(RobotStops, AResetOpensNothingOnALinePutBackDuringItsStopTime) {
  auto robot = std::make_unique<SimulatedRobot>(pair.b(), "Adept");
  start(Cell::tray);
  press_tray(2);
  tick();
  // The robot confirms the stop and reports ready; then its line is pulled
  // and another robot is put on it, which never got the stop.
  ASSERT_TRUE(settle([] { return robot_link_free == 1; }));
  pair.cut();
  robot.reset();
  ASSERT_TRUE(settle([] { return !robot_serial_link_open(); }));
  ASSERT_TRUE(pair.remake());
  robot = std::make_unique<SimulatedRobot>(pair.b(), "Adept");
  advance(robot_reopen_interval_ms + 100);
  ASSERT_TRUE(settle([] { return robot_serial_link_open(); }));
  advance(robot_stop_wait_ms + 100);
  tick();
  tick();
  EXPECT_EQ(reset_com_machine.dog.error, -1);
  EXPECT_EQ(xtray_dog.dog.error, 1);
  EXPECT_EQ(shown(), "No communication with the robot") << "the demo's text of the failed reset";
  EXPECT_EQ(robot->lines_of(1058).size(), 0u) << "no eject to the robot that was never stopped";
}

}  // namespace
