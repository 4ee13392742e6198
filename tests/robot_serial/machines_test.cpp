// The step machines against the simulated serial robot: "RESET COM",
// "Move", "SEND VARS", "Send io" and "AL_MODE", each with the lines the
// robot received, and each wait ending in the machine's error state when
// the robot does not answer; a full watchdog table refuses a start.
#include <chrono>

#include "app/robot/robot_guarded.h"
#include "app/robot/robot_sequences.h"
#include "app/store/location_teach.h"
#include "tests/robot_serial/serial_fixture.h"

using namespace serial_test;

namespace {

class Machines : public SerialCell {
 protected:
  bool finished(const sRobot_Machine& m, double ms = 3000) {
    return run_until([&] { return m.dog.active == 0; }, ms);
  }
};

// The fields of a command line as numbers.
std::vector<long> fields(const std::string& line) {
  std::vector<long> out;
  for (std::string_view w : split_words(line, ',')) out.push_back(std::atol(std::string(w).c_str()));
  return out;
}

// A line's sum as the robot checks it.
bool sum_holds(const std::string& line) {
  const std::vector<long> f = fields(line);
  if (f.size() < 4) return false;
  long sum = f[0] + f[1] - 1000;
  for (size_t i = 3; i < f.size(); i++) sum += f[i];
  return sum == f[2];
}

}  // namespace

TEST_F(Machines, ResetComOpensTheCommunicationWhenTheRobotReportsReady) {
  SimulatedRobot robot(pair.b(), "Adept");
  const double start = sys_time_ms();
  ASSERT_EQ(start_robot_com_reset(), 1);
  ASSERT_TRUE(finished(reset_com_machine));
  EXPECT_GE(sys_time_ms() - start, robot_stop_wait_ms);
  EXPECT_EQ(reset_com_machine.dog.error, 0);
  EXPECT_EQ(robot_comm_state[0], 1);
  EXPECT_EQ(robot.lines(), std::vector<std::string>{"1061,2,63,0,0,0,0,0,0,0"});
  EXPECT_TRUE(traced("RESET COM 1 Wait Confirm "));
}

TEST_F(Machines, ResetComGivesTheRobotItsStopTimeAsAStateOnTheProgramClock) {
  SimulatedRobot robot(pair.b(), "Adept");
  robot_stop_wait_ms = 20000;
  sys_time_ms();
  stopwatch(2);
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_EQ(start_robot_com_reset(), 1);
  update_dog_fn();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5)) << "the tick is not held";
  EXPECT_EQ(reset_com_machine.dog.step, 0);
  // The link's task reads the robot's confirmation and ready report meanwhile.
  for (int i = 0; i < 300 && !robot_link_free; i++) {
    serial.WaitForData(20);
    service_robot_serial_link();
  }
  ASSERT_EQ(robot_link_free, 1);
  for (int i = 0; i < 199; i++) stopwatch(3);
  update_dog_fn();
  EXPECT_EQ(reset_com_machine.dog.step, 0) << "19.9 s: still the robot's stop time";
  stopwatch(3);
  stopwatch(3);
  update_dog_fn();
  stopwatch(1);
  EXPECT_EQ(reset_com_machine.dog.active, 0);
  EXPECT_EQ(reset_com_machine.dog.error, 0);
  EXPECT_EQ(robot_comm_state[0], 1);
  EXPECT_EQ(robot.lines(), std::vector<std::string>{"1061,2,63,0,0,0,0,0,0,0"});
}

TEST_F(Machines, ResetComFailsWithoutAReadyReport) {
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "all"});
  const double start = sys_time_ms();
  start_robot_com_reset();
  ASSERT_TRUE(finished(reset_com_machine, 5000));
  EXPECT_GE(sys_time_ms() - start, robot_stop_wait_ms + 2000);
  EXPECT_EQ(reset_com_machine.dog.error, -1);
  EXPECT_EQ(robot_comm_state[0], 0);
}

TEST_F(Machines, MoveSendsFrameTimesLocationAndWaitsForOk) {
  SimulatedRobot robot(pair.b(), "Toshiba");
  make_robot("Toshiba");
  const sMatrix location = matrix_make_transform_from_coords("L", 100, 200, 300, 180, 0, 0);
  ASSERT_EQ(move_robot(sMatrix{}, location, MOVE_TO_LOC_OPEN), 1);
  ASSERT_TRUE(finished(move_machine));
  EXPECT_EQ(move_machine.dog.error, 0);
  const sMatrix frame = matrix_make_transform_from_coords("F", 1000, 0, 0, 0, 0, 0);
  move_robot(frame, location, MOVE_TO_TOUCH);
  ASSERT_TRUE(finished(move_machine));
  const std::vector<std::string> lines = robot.lines();
  ASSERT_EQ(lines.size(), 2u);
  std::vector<long> f = fields(lines[0]);
  ASSERT_EQ(f.size(), 8u);
  EXPECT_EQ(f[0], 1077);
  EXPECT_EQ(std::vector<long>(f.begin() + 3, f.begin() + 6), (std::vector<long>{10000, 20000, 30000}));
  EXPECT_EQ(f[7], 200);
  f = fields(lines[1]);
  EXPECT_EQ(f[0], 1100);
  EXPECT_EQ(f[3], 110000) << "frame x location";
  EXPECT_TRUE(sum_holds(lines[0]) && sum_holds(lines[1]));
}

TEST_F(Machines, AMoveWithoutAnswerEndsInTheErrorState) {
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "reply"});
  move_robot(sMatrix{}, matrix_make_transform_from_coords("L", 1, 2, 3, 0, 0, 0), MOVE_TO_LOCATION);
  ASSERT_TRUE(finished(move_machine, 3000));
  EXPECT_EQ(move_machine.dog.error, -1);
  EXPECT_TRUE(traced("Move 4 error "));
}

TEST_F(Machines, AMoveInACellThatIsNotOnlineSendsNothingAndEndsAtOnceWithoutError) {
  // The link writes nothing when the set-up is not online, so no robot can
  // answer: the move waits for nothing and shows no failure.
  PtyPeer peer(pair.b());
  for (const char* make : {"Adept", "Toshiba", "Staubli_V2"}) {
    for (const char* online : {"Simulate", "Off"}) {
      SCOPED_TRACE(std::string(make) + " " + online);
      make_robot(make);
      set_setup(SETUP_FIELD_ONLINE, online);
      traces.clear();
      ASSERT_EQ(move_robot(sMatrix{}, matrix_make_transform_from_coords("L", 1, 2, 3, 0, 0, 0), MOVE_TO_LOCATION), 1);
      update_dog_fn();
      EXPECT_EQ(move_machine.dog.active, 0) << "ended in its first pass";
      EXPECT_EQ(move_machine.dog.error, 0);
      EXPECT_TRUE(traced("Move 3 END "));
      EXPECT_FALSE(traced("Move 2 MOVE POS Wait  ")) << "waited for a reply";
      EXPECT_TRUE(std::none_of(traces.begin(), traces.end(), [](const std::string& t) {
        return t.rfind("Flashing Robot Move Failed", 0) == 0;
      }));
      EXPECT_EQ(peer.line(100), "") << "something went out";
    }
  }
}

TEST_F(Machines, AMotomanMoveWritesPAndDVariablesWithoutSerialTraffic) {
  PtyPeer peer(pair.b());
  make_robot("Motoman");
  set_robot("Simulate:", "Yes");
  teach_data.robot = 0;
  move_robot(sMatrix{}, matrix_make_transform_from_coords("L", 1, 2, 3, 0, 0, 0), MOVE_TO_LOCATION);
  EXPECT_EQ(move_machine.dog.active, 0);
  EXPECT_EQ(peer.line(200), "");
  EXPECT_TRUE(traced("Write  And Do OK"));
}

TEST_F(Machines, SendVarsGoesOutInChunksUntilTheSumsMatch) {
  struct Case {
    const char* make;
    std::vector<std::string> lines;
  } cases[] = {
      // L = 5 and four values a line: positions 1 and 5.
      {"Toshiba", {"1063,2,6107,5,11,12,13,6001", "1063,3,6085,14,0,0,0,6005"}},
      // Six values a line: the block fits in one chunk.
      {"Adept", {"1063,2,6121,5,11,12,13,14,0,6001"}},
  };
  for (const Case& c : cases) {
    SimulatedRobot robot(pair.b(), c.make);
    make_robot(c.make);
    robot_command_sequence = 1;
    int row[] = {0, 5, 11, 12, 13, 14};
    std::memset(robot_var_sets[6], 0, sizeof robot_var_sets[6]);
    std::memcpy(robot_var_sets[6], row, sizeof row);
    ASSERT_EQ(send_var_sets(6, 6), 1);
    ASSERT_TRUE(finished(send_vars_machine)) << c.make;
    EXPECT_EQ(send_vars_machine.dog.error, 0) << c.make;
    EXPECT_EQ(robot.lines(), c.lines) << c.make;
    EXPECT_TRUE(traced("FINI OK =55"));
    traces.clear();
  }
}

// A block whose tail sums to 0 (a last step numbered 0) matches the robot's
// running sum before its last values went out: the set is complete only once
// the chunk that holds the block's last element has been answered.
TEST_F(Machines, SendVarsSendsTheWholeBlockEvenWhenItsTailSumsToZero) {
  struct Case {
    const char* make;
    std::vector<int> block;  // elements 1 to L, element 1 = L
    std::vector<long> positions;  // the last field of each chunk
  } cases[] = {
      // Steps A 5, B 0; four values a line: element 5 is in the second chunk.
      {"Toshiba", {5, 'A', 5, 'B', 0}, {6001, 6005}},
      // Steps A 5, B 7, C 0; six values a line: element 7 in the second.
      {"Adept", {7, 'A', 5, 'B', 7, 'C', 0}, {6001, 6007}},
      // Six steps, the last numbered 0: chunks at 1, 7 and 13 (13 = L).
      {"Adept", {13, 'A', 1, 'B', 2, 'C', 3, 'D', 4, 'E', 5, 'F', 0}, {6001, 6007, 6013}},
  };
  for (const Case& c : cases) {
    SimulatedRobot robot(pair.b(), c.make);
    make_robot(c.make);
    robot_command_sequence = 1;
    std::memset(robot_var_sets[6], 0, sizeof robot_var_sets[6]);
    for (size_t i = 0; i < c.block.size(); i++) robot_var_sets[6][1 + i] = c.block[i];
    ASSERT_EQ(send_var_sets(6, 6), 1);
    ASSERT_TRUE(finished(send_vars_machine)) << c.make;
    EXPECT_EQ(send_vars_machine.dog.error, 0) << c.make;
    std::vector<long> positions;
    for (const std::string& l : robot.lines()) positions.push_back(fields(l).back());
    EXPECT_EQ(positions, c.positions) << c.make << " L=" << c.block[0];
  }
}

TEST_F(Machines, SendVarsWithoutAnswerFails) {
  SimulatedRobot robot(pair.b(), "Adept", {"--garble", "reply"});
  robot_var_sets[6][1] = 3;
  send_var_sets(6, 6);
  ASSERT_TRUE(finished(send_vars_machine));
  EXPECT_EQ(send_vars_machine.dog.error, -1);
  EXPECT_EQ(robot.lines().size(), 1u);
}

TEST_F(Machines, ASequenceIsDownloadedAsSetSixAndPerformed) {
  SimulatedRobot robot(pair.b(), "Toshiba");
  make_robot("Toshiba");
  const sIO_Step steps[] = {{'A', 5}, {'B', 7}, {'C', 9}};
  ASSERT_EQ(start_sequence(SEQUENCE_SET, 3, steps), 1);
  const sIO_Step more[] = {{'D', 1}};
  start_sequence(SEQUENCE_SET, 1, more);  // joins the running pass
  ASSERT_TRUE(finished(send_io_machine, 5000));
  EXPECT_EQ(send_io_machine.dog.error, 0);
  const std::vector<std::string> lines = robot.lines();
  std::vector<long> commands;
  for (const std::string& l : lines) {
    commands.push_back(fields(l)[0]);
    EXPECT_TRUE(sum_holds(l)) << l;
  }
  EXPECT_EQ(commands, (std::vector<long>{1061, 1063, 1063, 1068, 1063, 1068}));
  std::vector<long> f = fields(lines[1]);
  EXPECT_EQ(std::vector<long>(f.begin() + 3, f.end()), (std::vector<long>{7, 'A', 5, 'B', 6001}));
  f = fields(lines[3]);
  EXPECT_EQ(std::vector<long>(f.begin() + 3, f.end()), (std::vector<long>{6, 0, 0, 0, 6}));
  EXPECT_EQ(robot_var_sets[6][1], 3) << "the second sequence's row";
}

TEST_F(Machines, SendIoStopsWhenTheRobotDoesNotAnswer) {
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "all"});
  const sIO_Step steps[] = {{'A', 5}};
  start_sequence(SEQUENCE_SET, 1, steps);
  ASSERT_TRUE(finished(send_io_machine, 5000));
  EXPECT_EQ(send_io_machine.dog.error, -1);
  EXPECT_EQ(num_in_buffer(&sequence_queue), 1) << "the queue keeps its entry";
}

TEST_F(Machines, AlarmModesGoOutAfterTheResetAndAreKept) {
  SimulatedRobot robot(pair.b(), "Adept");
  const int pairs[] = {2, 1, 10, 4};
  ASSERT_EQ(send_alarm_modes(pairs, 4), 1);
  EXPECT_EQ(robot_mode_values[2], 1);
  ASSERT_TRUE(finished(alarm_mode_machine));
  EXPECT_EQ(alarm_mode_machine.dog.error, 0);
  // No reply is awaited: the line may still be on its way.
  run_until([&] { return robot.lines().size() >= 2; }, 2000);
  const std::vector<std::string> lines = robot.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "1060,3,84,2,1,10,4,0,0,4");
  // The robot's mode reports of the pairs come back; mode 10 is not kept.
  run_for(100);
  EXPECT_EQ(robot_mode_values[2], 1);

  make_robot("Motoman");
  EXPECT_NE(send_alarm_modes(pairs, 2), 0);
  set_setup(SETUP_FIELD_ONLINE, "Off");
  make_robot("Adept");
  EXPECT_EQ(send_alarm_modes_3(), 0);
  EXPECT_EQ(robot.lines().size(), 2u);
}

TEST_F(Machines, AlarmModesAreNotSentWhenTheResetFails) {
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "ready"});
  const int pairs[] = {3, 0};
  send_alarm_modes(pairs, 2);
  ASSERT_TRUE(finished(alarm_mode_machine, 5000));
  EXPECT_EQ(alarm_mode_machine.dog.error, 1);
  EXPECT_EQ(robot.lines().size(), 1u) << "only the stop command";
}

// The horn (alarm mode 2) is owed from the time it is asked for until a run
// of "AL_MODE" sends it, and only then worth sending again when no run is
// under way and the robot's link is open.
TEST_F(Machines, AHornTheRobotNeverGotIsOwedUntilARunSendsIt) {
  // The first ready report is lost: the first run's reset fails.
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "ready:1"});
  const int horn_on[] = {2, 1};
  const int mode_3[] = {3, 0};
  ASSERT_EQ(send_alarm_modes(horn_on, 2), 1);
  EXPECT_EQ(robot_horn_owed(), 0) << "its run is under way";
  ASSERT_TRUE(finished(alarm_mode_machine, 5000));
  ASSERT_EQ(alarm_mode_machine.dog.error, 1);
  EXPECT_EQ(robot_horn_owed(), 1) << "the failed run sent nothing";

  // Another mode that goes out does not carry the horn.
  ASSERT_EQ(send_alarm_modes(mode_3, 2), 1);
  ASSERT_TRUE(finished(alarm_mode_machine, 5000));
  ASSERT_EQ(alarm_mode_machine.dog.error, 0);
  EXPECT_EQ(robot_horn_owed(), 1) << "mode 3 went out, the horn did not";

  ASSERT_EQ(send_alarm_modes(horn_on, 2), 1);
  ASSERT_TRUE(finished(alarm_mode_machine, 5000));
  EXPECT_EQ(robot_horn_owed(), 0);
  ASSERT_TRUE(run_until([&] { return robot.lines_of(1060).size() == 2; }, 2000));
  const std::vector<long> f = fields(robot.lines_of(1060).back());
  ASSERT_EQ(f.size(), 10u);
  EXPECT_EQ(std::vector<long>(f.begin() + 3, f.end()), (std::vector<long>{2, 1, 0, 0, 0, 0, 2}));
}

TEST_F(Machines, AHornRunReplacedBeforeItSentIsOwedOnceTheLinkIsOpen) {
  SimulatedRobot robot(pair.b(), "Adept");
  const int horn_off[] = {2, 0};
  const int mode_3[] = {3, 0};
  send_alarm_modes(horn_off, 2);
  // Mode 3 restarts "AL_MODE" from its first state with its own values.
  send_alarm_modes(mode_3, 2);
  ASSERT_TRUE(finished(alarm_mode_machine, 5000));
  ASSERT_EQ(alarm_mode_machine.dog.error, 0);
  ASSERT_TRUE(run_until([&] { return robot.lines_of(1060).size() == 1; }, 2000));
  EXPECT_EQ(fields(robot.lines_of(1060)[0])[3], 3);
  EXPECT_EQ(robot_horn_owed(), 1);
  // A closed link takes nothing: the horn waits until it is open again.
  serial_port_close(&robot_serial_ports[0]);
  EXPECT_EQ(robot_horn_owed(), 0);
  open_robot_serial_link();
  EXPECT_EQ(robot_horn_owed(), 1);

  // A robot of make "Motoman" takes no alarm mode: nothing is owed.
  robot_horn_unsent = false;
  make_robot("Motoman");
  send_alarm_modes(horn_off, 2);
  EXPECT_EQ(robot_horn_owed(), 0);
}

TEST_F(Machines, AFullWatchdogTableIsReportedToTheStarter) {
  static sDog others[MAX_DOGS];
  for (int i = 0; i < MAX_DOGS; i++)
    add_active_dog(0, "other", &others[i], [](sDog*) -> long { return 0; }, nullptr, 0);
  EXPECT_EQ(start_robot_com_reset(), 0);
  EXPECT_EQ(send_var_sets(6, 6), 0);
  EXPECT_EQ(move_robot(sMatrix{}, sMatrix{}, MOVE_TO_LOCATION), 0);
  const sIO_Step steps[] = {{'A', 1}};
  EXPECT_EQ(start_sequence(SEQUENCE_SET, 1, steps), 0);
  // A restart of a running machine keeps its one slot.
  dog_init(0);
  start_robot_com_reset();
  start_robot_com_reset();
  int taken = 0;
  for (sDog* d : active_dogs) taken += d == &reset_com_machine.dog;
  EXPECT_EQ(taken, 1);
}
