// Robot talk against the simulated serial robot: writes and reads of each
// kind of value, the robot's refusals and silences, and the 3000 ms limit.
#include "app/robot/robot_talk.h"
#include "tests/robot_serial/serial_fixture.h"

using namespace serial_test;

namespace {

// Value-initialises the record, so a test sets only the fields its kind of value needs and the
// rest stay zero. The label "Lift" comes back at the end of the time-out trace.
robot_talk_rec request(int flags, int last) {
  robot_talk_rec r{};
  str_set(r.label, "Lift", sizeof r.label);
  r.flags = flags;
  r.last = last;
  return r;
}

class RobotTalk : public SerialCell {};

}  // namespace

TEST_F(RobotTalk, WritesAndReadsBack) {
  SimulatedRobot robot(pair.b(), "Adept");
  // The flags combine a direction bit with a kind bit: kind 8 goes out as command 1041 when
  // written and 1031 when read.
  robot_talk_rec w = request(ROBOT_TALK_WRITE | 8, 12);
  w.values[0] = 1234;
  EXPECT_EQ(robot_talk(&w), 0);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(robot_comm_state[0], 1);

  robot_talk_rec r = request(ROBOT_TALK_READ | 8, 12);
  EXPECT_EQ(robot_talk(&r), 0);
  EXPECT_EQ(r.values[0], 1234);

  robot_talk_rec real = request(ROBOT_TALK_WRITE | 32, 3);
  real.real_value = -1.239;
  EXPECT_EQ(robot_talk(&real), 0);

  robot_talk_rec pose = request(ROBOT_TALK_WRITE | 64, 4);
  pose.position = matrix_make_transform_from_coords("P", 100, 200, 300, 10, 20, 30);
  EXPECT_EQ(robot_talk(&pose), 0);
  robot_talk_rec back = request(ROBOT_TALK_READ | 64, 4);
  EXPECT_EQ(robot_talk(&back), 0);
  // The rotations are worked out on a copy, which fills the world column that the RX and RY checks
  // read.
  sMatrix p = back.position;
  matrix_calculate_and_fill_Rotations(&p);
  EXPECT_NEAR(p.elements[0][3], 100, 1e-6);
  EXPECT_NEAR(p.elements[2][3], 300, 1e-6);
  EXPECT_NEAR(p.elements[0][MATRIX_WORLD_COLUMN], 0, 1e-6) << "RX is 0 whatever was sent";
  EXPECT_NEAR(p.elements[1][MATRIX_WORLD_COLUMN], 0, 1e-6);

  // Flags 3 count as a write; the reset request waits for "RESET".
  robot_talk_rec both = request(ROBOT_TALK_WRITE | ROBOT_TALK_READ | 4, 1);
  EXPECT_EQ(robot_talk(&both), 0);
  robot_talk_rec reset = request(ROBOT_TALK_WRITE | 256, 0);
  EXPECT_EQ(robot_talk(&reset), 0);

  // SetUp leaves the sequence at 1, so the seven requests carry 2 to 8, one line each. The third
  // field is command + sequence - 1000 + values + last: 1041 + 2 - 1000 + 1234 + 12 = 1289.
  const std::vector<std::string> lines = robot.lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "1041,2,1289,1234,0,0,0,0,0,12");
  EXPECT_EQ(lines[1], "1031,3,46,0,0,0,0,0,0,12");
  // The real value goes out in hundredths, cut toward zero: -1.239 becomes -123, and the sum is
  // 1043 + 4 - 1000 - 123 + 3 = -73.
  EXPECT_EQ(lines[2], "1043,4,-73,-123,0,0,0,0,0,3");
  EXPECT_EQ(lines[5].substr(0, 5), "1040,");
  EXPECT_EQ(lines[6], "1020,8,28,0,0,0,0,0,0,0");
}

TEST_F(RobotTalk, SilencesAndUnknownKindsEndInMinusOneAfterTheLimit) {
  struct Case {
    std::vector<std::string> faults;
    int flags;
    size_t lines_sent;
  } cases[] = {
      // Garbled answers are never the awaited reply.
      {{"--garble", "reply"}, ROBOT_TALK_READ | 8, 1},
      {{"--drop", "reply"}, ROBOT_TALK_WRITE | 16, 1},
      // A read of a kind without a command sends nothing and waits in vain.
      {{}, ROBOT_TALK_READ | 128, 0},
  };
  for (const Case& c : cases) {
    SimulatedRobot robot(pair.b(), "Adept", c.faults);
    // The case before ended in silence; the reset empties the reply store and frees the link, so
    // nothing of it reaches this request.
    reset_robot_serial_link();
    robot_talk_rec r = request(c.flags, 1);
    // 7 is neither success nor the -1 of a time-out, so any write to the field would show.
    r.result = 7;
    const double start = sys_time_ms();
    EXPECT_EQ(robot_talk(&r), -1);
    EXPECT_GE(sys_time_ms() - start, ROBOT_TALK_LIMIT_MS);
    EXPECT_LT(sys_time_ms() - start, ROBOT_TALK_LIMIT_MS + 500);
    EXPECT_EQ(r.result, 7) << "a time-out leaves the result field";
    EXPECT_TRUE(traced("Timeout Error - No Response Lift"));
    EXPECT_EQ(robot_comm_state[0], 0);
    EXPECT_EQ(robot.lines().size(), c.lines_sent);
    traces.clear();
  }
}

// The first request gets its reply and returns 0, but without the ready report the link is never
// freed. The second therefore times out with its line unsent, and the robot logs one line.
TEST_F(RobotTalk, ARobotThatNeverReportsReadyGetsNothingMore) {
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "ready"});
  robot_talk_rec first = request(ROBOT_TALK_WRITE | 4, 1);
  EXPECT_EQ(robot_talk(&first), 0);
  robot_talk_rec second = request(ROBOT_TALK_WRITE | 4, 2);
  EXPECT_EQ(robot_talk(&second), -1);
  EXPECT_EQ(robot.lines().size(), 1u);
}

TEST_F(RobotTalk, OfflineRequestsPassWithoutAnAnswer) {
  PtyPeer peer(pair.b());
  set_setup(SETUP_FIELD_ONLINE, "Off");
  robot_talk_rec w = request(ROBOT_TALK_WRITE | 4, 1);
  // Drops the states recorded while the fixture opened the link, so the check covers this request
  // alone.
  comm_states.clear();
  EXPECT_EQ(robot_talk(&w), 0);
  EXPECT_TRUE(comm_states.empty());
  EXPECT_EQ(peer.line(200), "");
}
