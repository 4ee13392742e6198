// The eject cycles "XGENERIC X" and "XTRAY X" tick by tick against the
// simulated serial robot over a socat pair. The program clock stands still
// unless a test moves it, so the robot's 20 s stop time and the reply
// time-out pass without waiting; the tests wait only for the robot's bytes.
#include <fstream>
#include <sstream>

#include "app/pick_place/xgeneric_dog.h"
#include "app/pick_place/xtray_dog.h"
#include "app/shell/event_log.h"
#include "tests/robot_serial/serial_fixture.h"

using namespace serial_test;

namespace {

// Fixture for both eject cycles. A test freezes the clock, starts a cycle, ticks it and moves the
// clock by hand. Both cycles hand the link reset to the one shared record reset_com_machine, so
// the helpers check that record whichever cycle runs.
class EjectCell : public SerialCell {
 protected:
  void SetUp() override {
    SerialCell::SetUp();
    // Set after the base set-up, so that it cannot overwrite them. The three limits lie far apart,
    // so moving the clock past one shows which of them a step obeys.
    robot_stop_wait_ms = 20000;
    robot_reply_timeout_ms = 5000;
    robot_move_timeout_ms = 60000;
  }
  void TearDown() override {
    // Goes with freeze(): the loops below that freeze the clock in each pass also end the pass
    // with this call.
    stopwatch(1);
    SerialCell::TearDown();
  }
  static void freeze() { freeze_clock(); }
  static void advance(int ms) { advance_clock(ms); }
  // Static, so that it can be handed on as a plain function, as reset_unanswered() does.
  static void tick() { serial_tick(); }
  // Ticks until the condition holds, waiting only for the robot's bytes.
  bool settle(const std::function<bool()>& done) {
    // The condition is tested straight after each tick, so the cycle stands exactly where that
    // tick left it. After 300 rounds without success the answer is false, and the caller has to
    // assert on it.
    for (int i = 0; i < 300; i++) {
      tick();
      if (done()) return true;
      serial.WaitForData(20);
    }
    return false;
  }
  // The reset has sent its stop command and the robot has reported ready:
  // its stop time passes and the next tick ends it.
  void reset_confirmed() {
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on with its next
    // line.
    ASSERT_TRUE(settle([] { return robot_link_free == 1; }));
    EXPECT_EQ(reset_com_machine.dog.step, 0) << "the reset still gives the robot its stop time";
    // 20100 is 100 ms past the 20000 ms stop time set in SetUp. With the clock frozen, the reset
    // could not end by itself.
    advance(20100);
    tick();
    ASSERT_EQ(reset_com_machine.dog.active, 0);
  }
  // A press of "Eject:" in a tray cell, up to the end of its link reset.
  void tray_eject_after_reset() {
    start_xtray_dog();
    tick();
    reset_confirmed();
  }
  // The reset has sent its stop command and the robot never answers.
  static void reset_unanswered() {
    run_out_unanswered_reset(tick);
    // The reset reports its failure as -1; the cycles do not copy that value but set their own
    // error to 1.
    ASSERT_EQ(reset_com_machine.dog.active, 0);
    ASSERT_EQ(reset_com_machine.dog.error, -1);
  }
  // The trace lines of one machine, and every line after the first of them.
  static std::vector<std::string> lines_of(const std::string& name) {
    std::vector<std::string> out;
    // The blank after the name makes the match end at a whole name. "ERROR " carries no machine
    // name, so it is taken in whichever machine is asked for.
    for (const std::string& t : traces)
      if (t.rfind(name + " ", 0) == 0 || t == "ERROR ") out.push_back(t);
    return out;
  }
  static int slots_holding(const sDog* dog) {
    int n = 0;
    // Compares addresses, not names: 0 means the record is not registered, 2 that it would be run
    // twice per round.
    for (sDog* d : active_dogs) n += d == dog;
    return n;
  }
  static std::string event_log() {
    std::ifstream in(log_file_path(0));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool traced_prefix(const std::string& prefix) {
    for (const std::string& t : traces)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

// The lines a ends with, then more.
std::vector<std::string> then(std::vector<std::string> a, std::initializer_list<std::string> more) {
  // The list comes in by value, so the shared first-tick lists stay unchanged for the other tests.
  a.insert(a.end(), more);
  return a;
}

// Two steps in one tick: a cycle runs on until a step has to wait, here for the reset. The
// comparisons are exact, so the trailing blanks count.
const std::vector<std::string> generic_first_tick = {"XGENERIC X 1 XGENERIC_com_robot  ",
                                                     "XGENERIC X 2 XGENERIC_com_robot_wait  "};
const std::vector<std::string> tray_first_tick = {"XTRAY X 1 XTRAY_com_robot  ",
                                                  "XTRAY X 2 XTRAY_com_robot_wait  "};
// The second number is the line's sequence number. In the lines expected here, the third is the
// last two digits of the first two added: 1061 + 2 = 1063 gives 63.
const std::string stop_line = "1061,2,63,0,0,0,0,0,0,0";

// --- XGENERIC X ---

TEST_F(EjectCell, GenericResetThatSucceedsRaisesTheStopMarkAndWaitsUntilItIsCleared) {
  SimulatedRobot robot(pair.b(), "Adept");
  freeze();
  start_xgeneric_dog();
  tick();
  EXPECT_EQ(lines_of("XGENERIC X"), generic_first_tick);
  EXPECT_EQ(reset_com_machine.dog.active, 1) << "the reset started in the same pass";
  reset_confirmed();
  EXPECT_EQ(reset_com_machine.dog.error, 0);
  EXPECT_EQ(robot_comm_state[0], 1);
  // The cycle sees the end of the reset one tick after it happens, hence this extra tick. It then
  // passes step 3 and stops at 4.
  tick();
  std::vector<std::string> expected =
      then(generic_first_tick, {"XGENERIC X 3 XGENERIC_STOP  ", "XGENERIC X 4 XGENERIC_AM_STOPPED  "});
  EXPECT_EQ(lines_of("XGENERIC X"), expected);
  EXPECT_EQ(xgeneric_dog.dog.stop, 1);
  EXPECT_EQ(xgeneric_dog.dog.active, 1);
  // Later ticks change nothing.
  for (int i = 0; i < 5; i++) {
    // Five seconds pass in all; step 4 has no time limit and is left only through the stop mark.
    advance(1000);
    tick();
  }
  EXPECT_EQ(lines_of("XGENERIC X"), expected);
  EXPECT_EQ(xgeneric_dog.dog.step, 4);
  EXPECT_EQ(xgeneric_dog.dog.active, 1);
  // Whoever clears the stop mark ends the sequence.
  xgeneric_dog.dog.stop = 0;
  // Step 4 goes straight to 6, because 5 is the error step and is entered only when the reset
  // failed.
  tick();
  EXPECT_EQ(lines_of("XGENERIC X"), then(expected, {"XGENERIC X 6 End  "}));
  EXPECT_EQ(xgeneric_dog.dog.active, 0);
  EXPECT_EQ(xgeneric_dog.dog.error, 0);
  EXPECT_EQ(robot.lines(), std::vector<std::string>{stop_line});
}

TEST_F(EjectCell, GenericResetThatFailsMarksTheErrorAndEnds) {
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "all"});
  freeze();
  start_xgeneric_dog();
  reset_unanswered();
  EXPECT_EQ(xgeneric_dog.dog.active, 1) << "sees the reset's end on the next tick";
  // One tick takes the cycle from step 2 through 5 to 6. The step then stays at 6 with active at
  // 0, so the end can still be read from the record.
  tick();
  std::vector<std::string> expected = generic_first_tick;
  expected.push_back("XGENERIC X 5 XGENERIC_error  ");
  expected.push_back("ERROR ");
  EXPECT_EQ(lines_of("XGENERIC X"), then(expected, {"XGENERIC X 6 End  "}));
  EXPECT_EQ(xgeneric_dog.dog.error, 1);
  EXPECT_EQ(xgeneric_dog.dog.active, 0);
  EXPECT_EQ(xgeneric_dog.dog.step, 6);
  EXPECT_EQ(robot_comm_state[0], 0);
}

TEST_F(EjectCell, WithTheTraceOffNothingIsTracedAndSwitchedOnOnlyLaterChangesAre) {
  SimulatedRobot robot(pair.b(), "Adept");
  freeze();
  trace_switch = 0;
  start_xgeneric_dog();
  tick();
  EXPECT_EQ(lines_of("XGENERIC X"), std::vector<std::string>{});
  EXPECT_EQ(xgeneric_dog.dog.previous_step, 2) << "the previous step follows the step untraced";
  // A line is written when the step differs from the previous one. As previous_step already equals
  // 2, switching on does not bring the missed steps 1 and 2 back; the first line is that of step
  // 3.
  trace_switch = 1;
  reset_confirmed();
  tick();
  EXPECT_EQ(lines_of("XGENERIC X"), (std::vector<std::string>{"XGENERIC X 3 XGENERIC_STOP  ",
                                                             "XGENERIC X 4 XGENERIC_AM_STOPPED  "}));
  trace_switch = 1;
}

TEST_F(EjectCell, EveryPressKeepsTheOneSlotOfEachRecord) {
  SimulatedRobot robot(pair.b(), "Adept");
  freeze();
  // Each press restarts a cycle that is still running, so a start has to find its record's slot
  // again instead of taking another one.
  for (int press = 0; press < 20; press++) {
    start_xgeneric_dog();
    EXPECT_EQ(start_xtray_dog(), 1) << press;
    tick();
  }
  EXPECT_EQ(slots_holding(&xgeneric_dog.dog), 1);
  EXPECT_EQ(slots_holding(&xtray_dog.dog), 1);
  EXPECT_EQ(slots_holding(&reset_com_machine.dog), 1);
  // The table still has room for the program's other watchdogs.
  sDog other{};
  EXPECT_EQ(add_active_dog(0, "Other", &other, [](sDog*) -> long { return 0; }, nullptr, 0), 1);
}

// A reset that finds the watchdog table full never ran: both cycles count
// it as failed, and nothing goes out to the robot.
TEST_F(EjectCell, AResetThatCannotBeRegisteredIsAFailedReset) {
  struct Case {
    const char* name;
    std::function<void()> start;
    const sXgeneric_Dog* generic;
    std::vector<std::string> after_first_tick;
  } cases[] = {
      {"XGENERIC X", [] { start_xgeneric_dog(); }, &xgeneric_dog,
       {"XGENERIC X 1 XGENERIC_com_robot  ", "XGENERIC X 2 XGENERIC_com_robot_wait  ",
        "XGENERIC X 5 XGENERIC_error  ", "ERROR ", "XGENERIC X 6 End  "}},
      {"XTRAY X", [] { start_xtray_dog(); }, nullptr,
       {"XTRAY X 1 XTRAY_com_robot  ", "XTRAY X 2 XTRAY_com_robot_wait  ", "XTRAY X 7 XTRAY_error  ",
        "ERROR ", "XTRAY X 8 End  "}},
  };
  // Static, because the table keeps the addresses of these records and must not point to a stack
  // that is gone when the test returns.
  static sDog fillers[MAX_DOGS];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedRobot robot(pair.b(), "Adept");
    dog_init(0);
    traces.clear();
    // Cleared so that the result of the pass before cannot be taken for this one's.
    std::memset(static_cast<void*>(&reset_com_machine), 0, sizeof reset_com_machine);
    // One slot short of full: the cycle takes the last one, and its reset then finds none. The
    // failure is known at once, so the first tick already runs through to "End".
    for (int i = 0; i < MAX_DOGS - 1; i++)
      add_active_dog(0, "Filler", &fillers[i], [](sDog*) -> long { return 0; }, nullptr, 0);
    c.start();
    tick();
    EXPECT_EQ(lines_of(c.name), c.after_first_tick);
    const sDog& dog = c.generic ? c.generic->dog : xtray_dog.dog;
    EXPECT_EQ(dog.error, 1);
    EXPECT_EQ(dog.active, 0);
    EXPECT_EQ(robot.lines(), std::vector<std::string>{});
  }
}

// --- XTRAY X ---

TEST_F(EjectCell, TrayEjectSendsTheEjectCommandAndEndsOnAnOkReply) {
  // Both makes get the same command, sequence and check numbers, but an Adept line has ten numbers
  // and a Toshiba line eight.
  struct Case {
    const char* make;
    std::vector<std::string> lines;
  } cases[] = {
      {"Adept", {"1061,4,65,0,0,0,0,0,0,0", "1058,5,63,0,0,0,0,0,0,0"}},
      {"Toshiba", {"1061,4,65,0,0,0,0,0", "1058,5,63,0,0,0,0,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.make);
    SimulatedRobot robot(pair.b(), c.make);
    make_robot(c.make);
    // Each line sent takes the next number: from 3, the stop command gets 4 and the eject 5.
    robot_command_sequence = 3;
    traces.clear();
    freeze();
    ASSERT_EQ(start_xtray_dog(), 1);
    tick();
    EXPECT_EQ(lines_of("XTRAY X"), tray_first_tick);
    reset_confirmed();
    tick();
    EXPECT_EQ(xtray_dog.dog.step, 4) << "waits for the reply";
    ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
    EXPECT_EQ(lines_of("XTRAY X"), then(tray_first_tick, {"XTRAY X 3 XTRAY_Send_Eject  ",
                                                          "XTRAY X 4 XTRAY_wait_remove  ",
                                                          "XTRAY X 8 End  "}));
    EXPECT_EQ(count_traced("RECE  CMOVED 1058 OK"), 1);
    EXPECT_EQ(xtray_dog.dog.error, 0);
    EXPECT_EQ(robot.lines(), c.lines);
    stopwatch(1);
  }
}

TEST_F(EjectCell, TheReplysWordTwoDecidesAndAFailureShowsWordsThreeAndFour) {
  // Words count from 0. In "CMOVED 1058 NOK E17 Tray_Jam" word 2 is "NOK", so the eject fails and
  // shows words 3 and 4. "CMOVED OK" has "OK" as word 1 and nothing as word 2, so it fails as
  // well. Capitals matter: "ok" is a failure.
  struct Case {
    const char* reply;
    const char* why;  // what a failure shows after "Eject Failed"; null for success
  } cases[] = {
      {"CMOVED 1058 OK", nullptr},
      {"5 CMOVED OK", nullptr},  // found by its second word
      {"CMOVED 1058 ok", ""},
      {"CMOVED 1058 NOK E17 Tray_Jam", "E17 Tray_Jam"},
      {"CMOVED OK", ""},  // word 2 empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    SimulatedRobot robot(pair.b(), "Adept", {"--eject-reply", c.reply});
    traces.clear();
    freeze();
    tray_eject_after_reset();
    ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
    EXPECT_EQ(xtray_dog.dog.error, c.why ? 1 : 0);
    EXPECT_EQ(xtray_dog.dog.step, 8);
    EXPECT_EQ(count_traced("RECE  " + std::string(c.reply)), 1);
    EXPECT_EQ(traced("XTRAY X 7 XTRAY_error  "), c.why != nullptr);
    if (c.why) {
      const std::string why = c.why;
      // Without a reason the flashing text ends right after "Failed", while the log line keeps its
      // empty last column.
      EXPECT_TRUE(traced("Flashing Eject Failed" + (why.empty() ? "" : " " + why)));
      EXPECT_NE(event_log().find("| Eject Failed| " + why + "\n"), std::string::npos) << event_log();
    } else {
      EXPECT_FALSE(traced_prefix("Flashing Eject Failed"));
    }
    stopwatch(1);
  }
}

TEST_F(EjectCell, AFailedResetStopsTheTrayRunWithoutTheEjectCommand) {
  SimulatedRobot robot(pair.b(), "Adept", {"--drop", "all"});
  freeze();
  start_xtray_dog();
  reset_unanswered();
  tick();
  EXPECT_EQ(lines_of("XTRAY X"),
            then(tray_first_tick, {"XTRAY X 7 XTRAY_error  ", "ERROR ", "XTRAY X 8 End  "}));
  EXPECT_EQ(xtray_dog.dog.error, 1);
  // The simulated robot takes its lines in at its own pace, so the test waits for the first before
  // comparing the whole list.
  ASSERT_TRUE(settle([&] { return !robot.lines().empty(); }));
  EXPECT_EQ(robot.lines(), std::vector<std::string>{stop_line}) << "no 1058 on the line";
}

TEST_F(EjectCell, ARobotThatNeverAnswersTheEjectFailsAfterItsLimit) {
  // A robot that confirmed the eject is changing the tray: the move limit
  // bounds it. One that never confirmed it is bounded by the reply limit.
  struct Case {
    const char* name;
    bool confirmed;
  } cases[] = {{"confirmed", true}, {"never confirmed", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--eject-never"};
    // Dropping "rec" holds back the confirmations, so the cycle stays under the shorter reply
    // limit.
    if (!c.confirmed) args = {"--eject-never", "--drop", "rec"};
    SimulatedRobot robot(pair.b(), "Adept", args);
    traces.clear();
    freeze();
    tray_eject_after_reset();
    tick();
    // Stop and eject must both have arrived before the clock moves. As it stood still since the
    // eject was sent, the waiting time below is exact.
    ASSERT_TRUE(settle([&] { return robot.lines().size() == 2; }));
    settle([&] { return robot_line_confirmed(xtray_dog.sent_sequence) == c.confirmed; });
    ASSERT_EQ(robot_line_confirmed(xtray_dog.sent_sequence), c.confirmed);
    const int limit = c.confirmed ? robot_move_timeout_ms : robot_reply_timeout_ms;
    // Confirmed, the checks fall at 59900 and 60100 ms around the limit of 60000; never confirmed,
    // at 4900 and 5100 around 5000.
    advance(limit - 100);
    tick();
    EXPECT_EQ(xtray_dog.dog.step, 4) << "still within the limit";
    advance(200);
    tick();
    EXPECT_EQ(xtray_dog.dog.active, 0);
    EXPECT_EQ(xtray_dog.dog.error, 1);
    EXPECT_TRUE(traced("XTRAY X 7 XTRAY_error  "));
    EXPECT_TRUE(traced("Flashing Eject Failed No Answer From Robot"));
    // The robot is stopped, whether or not its confirmation came; none gets
    // the eject again.
    ASSERT_TRUE(settle([&] { return robot.lines().size() == 3; }));
    // Gives a wrongly repeated eject time to show up before the lines are counted: one eject, and
    // two stops, the reset's and the one after the time-out.
    serial.WaitForData(200);
    tick();
    EXPECT_EQ(robot.lines_of(1058).size(), 1u);
    EXPECT_EQ(robot.lines_of(1061).size(), 2u);
    stopwatch(1);
  }
}

TEST_F(EjectCell, AReplyThatComesLateWithinTheTimeOutStillAnswers) {
  SimulatedRobot robot(pair.b(), "Adept", {"--eject-delay", "200"});
  freeze();
  tray_eject_after_reset();
  // The robot's delay passes in real time while the program clock stands still, so no limit can
  // run out meanwhile.
  ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
  EXPECT_EQ(xtray_dog.dog.error, 0);
  EXPECT_EQ(count_traced("RECE  CMOVED 1058 OK"), 1);
}

TEST_F(EjectCell, StoredCmovedRepliesCannotAnswerANewEject) {
  SimulatedRobot robot(pair.b(), "Adept", {"--eject-reply", "CMOVED 1058 NOK E2 Late"});
  freeze();
  tray_eject_after_reset();
  // Replies of an earlier eject, by the first and by the second word, and
  // one of another name that stays.
  classify_robot_line("CMOVED 1058 OK");
  // Put in after the reset but before the tick that sends the eject. Sending has to drop both kept
  // CMOVED lines, or their "OK" would end the cycle without error.
  classify_robot_line("9 CMOVED OK");
  classify_robot_line("HERE 1 2 3");
  ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
  EXPECT_EQ(xtray_dog.dog.error, 1) << "the robot's own answer decided";
  EXPECT_TRUE(traced("RECE  CMOVED 1058 NOK E2 Late"));
  EXPECT_EQ(find_robot_reply("CMOVED"), nullptr);
  EXPECT_NE(find_robot_reply("HERE"), nullptr);
}

TEST_F(EjectCell, APressWhileWaitingResetsTheLinkAndSendsTheEjectAgain) {
  SimulatedRobot robot(pair.b(), "Adept", {"--eject-never"});
  freeze();
  tray_eject_after_reset();
  tick();
  ASSERT_EQ(xtray_dog.dog.step, 4);
  traces.clear();
  ASSERT_EQ(start_xtray_dog(), 1);
  // The press takes the record from step 4 back to 0 at once; the new reset starts only with the
  // next tick.
  EXPECT_EQ(xtray_dog.dog.step, 0);
  tick();
  EXPECT_EQ(lines_of("XTRAY X"), tray_first_tick);
  reset_confirmed();
  tick();
  EXPECT_EQ(xtray_dog.dog.step, 4);
  ASSERT_TRUE(settle([&] { return robot.lines().size() == 4; }));
  // The numbering runs on over the second press: stop 2 and eject 3 from the first, stop 4 and
  // eject 5 from the second.
  EXPECT_EQ(robot.lines(), (std::vector<std::string>{stop_line, "1058,3,61,0,0,0,0,0,0,0",
                                                     "1061,4,65,0,0,0,0,0,0,0",
                                                     "1058,5,63,0,0,0,0,0,0,0"}));
  EXPECT_EQ(slots_holding(&xtray_dog.dog), 1);
}

TEST_F(EjectCell, APressAfterAFailureStartsWithoutTheError) {
  SimulatedRobot robot(pair.b(), "Adept", {"--eject-reply", "CMOVED 1058 NOK E17 Tray_Jam"});
  freeze();
  tray_eject_after_reset();
  ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
  ASSERT_EQ(xtray_dog.dog.error, 1);
  // No tick follows, so the checks show that the start itself clears the old error and step.
  start_xtray_dog();
  EXPECT_EQ(xtray_dog.dog.error, 0);
  EXPECT_EQ(xtray_dog.dog.active, 1);
  EXPECT_EQ(xtray_dog.dog.step, 0);
}

TEST_F(EjectCell, TheReceivedLineIsCutAtAWholeCharacter) {
  // "ש" is two bytes: the line's 299 characters would end inside one.
  std::string reply = "CMOVED 1058 OK  ";
  for (int i = 0; i < 200; i++) reply += "ש";
  SimulatedRobot robot(pair.b(), "Adept", {"--eject-reply", reply});
  freeze();
  tray_eject_after_reset();
  ASSERT_TRUE(settle([] { return xtray_dog.dog.active == 0; }));
  EXPECT_EQ(xtray_dog.dog.error, 0);
  std::string rece;
  for (const std::string& t : traces)
    if (t.rfind("RECE ", 0) == 0) rece = t;
  ASSERT_FALSE(rece.empty());
  EXPECT_LE(rece.size(), static_cast<size_t>(XTRAY_TRACE_SIZE - 1));
  // "RECE  CMOVED 1058 OK  " takes 22 bytes. Of the 299 there is room for, 277 remain, an odd
  // number, so 138 letters of two bytes fit and the line ends at 298.
  EXPECT_GE(rece.size(), static_cast<size_t>(XTRAY_TRACE_SIZE - 2));
  EXPECT_EQ(("RECE  " + reply).compare(0, rece.size(), rece), 0) << "a beginning of the line";
  EXPECT_EQ((rece.size() - std::string("RECE  CMOVED 1058 OK  ").size()) % 2, 0u)
      << "whole characters only";
}

TEST_F(EjectCell, ACellThatIsNotOnlineSendsNothingAndBothCyclesSucceed) {
  SimulatedRobot robot(pair.b(), "Adept");
  set_setup(SETUP_FIELD_ONLINE, "Simulate");
  freeze();
  start_xgeneric_dog();
  start_xtray_dog();
  tick();
  // The reset keeps its stop time even when nothing is sent, so the clock has to move here too.
  advance(20100);
  tick();
  EXPECT_EQ(reset_com_machine.dog.active, 0);
  EXPECT_EQ(reset_com_machine.dog.error, 0) << "the reset counts as succeeded";
  // On this tick both cycles see the reset's end. The tray cycle passes its sending and waiting
  // steps without a reply and is finished.
  tick();
  EXPECT_EQ(xgeneric_dog.dog.stop, 1);
  EXPECT_EQ(xgeneric_dog.dog.error, 0);
  EXPECT_EQ(xtray_dog.dog.active, 0);
  EXPECT_EQ(xtray_dog.dog.error, 0);
  // Leaves time for stray bytes to arrive, so that the empty list means nothing was sent and not
  // merely that it was read too early.
  serial.WaitForData(100);
  EXPECT_EQ(robot.lines(), std::vector<std::string>{});
}

}  // namespace
