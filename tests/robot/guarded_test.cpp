// The gate and the guarded operations against a recording driver: which
// slot each operation calls, with which arguments, and what it returns.
#include <functional>

#include "shared/stopwatch.h"
#include "tests/robot/robot_fixture.h"

using namespace robot_test;

namespace {

// What the recording driver saw last.
struct Call {
  // -1 is no slot number of the recording driver, so a test that resets the record and then sees
  // no call fails its slot check.
  int slot = -1;
  int robot = -1;
  // The numeric arguments after the robot, in the order record() is given them. Whatever an
  // operation does not pass stays 0.
  long a = 0, b = 0;
  std::string text;
};
// The record and the values the driver gives back are kept at file level, because the lambdas in
// the table capture nothing.
Call last;
int calls = 0;
// Returned by every slot of the recording driver, so one assignment makes the whole driver succeed
// or fail.
int slot_result = 0;
unsigned short status_word_1 = 0;

// Replaces the whole record, so a test sees the newest call and learns from the counter how many
// there were. A null text is kept as an empty string, since std::string can't be built from a null
// pointer.
void record(int slot, int r, long a = 0, long b = 0, const char* text = nullptr) {
  calls++;
  last = Call{slot, r, a, b, text ? text : ""};
}

// The slot numbers have to differ from one another and agree with the table of operations further
// down. The read slots other than read_status leave their output arguments untouched, so a test
// must not rely on values read through them.
void fill_recording_driver(sPass_To_Dll& t) {
  t.hold = [](int r, unsigned char on) { record(4, r, on); return slot_result; };
  t.start_job = [](int r, const char* j) { record(5, r, 0, 0, j); return slot_result; };
  t.servo = [](int r, unsigned char on) { record(6, r, on); return slot_result; };
  t.select_mode = [](int r, unsigned char m) { record(7, r, m); return slot_result; };
  t.read_job_directory = [](int r) { record(8, r); return slot_result; };
  t.first_job_name = [](int r, char*, int size) { record(9, r, size); return slot_result; };
  t.next_job_name = [](int r, char*, int size) { record(10, r, size); return slot_result; };
  t.upload_job = [](int r, const char* j) { record(11, r, 0, 0, j); return slot_result; };
  t.delete_job = [](int r, const char* j) { record(13, r, 0, 0, j); return slot_result; };
  t.write_b_var = [](int r, int n, int v) { record(16, r, n, v); return slot_result; };
  t.write_i_var = [](int r, int n, int v) { record(17, r, n, v); return slot_result; };
  t.write_d_var = [](int r, int n, int v) { record(18, r, n, v); return slot_result; };
  // The value is kept as tenths in a long, so 1.5 is recorded as 15 and the fraction can be
  // compared exactly.
  t.write_r_var = [](int r, int n, double v) { record(19, r, n, static_cast<long>(v * 10)); return slot_result; };
  // Of the matrix just the x translation is recorded, cut to a whole number: a transform made with
  // x = 12 gives 12.
  t.write_p_var = [](int r, int n, sMatrix m) { record(20, r, n, static_cast<long>(m.elements[0][3])); return slot_result; };
  // This slot and the next take the same arguments and differ in their number, so the record shows
  // which of them an operation used. robot_write_user_frame() is expected at 22.
  t.write_user_frame = [](int r, int f, sMatrix, int mm) { record(21, r, f, mm); return slot_result; };
  t.write_user_frame_2 = [](int r, int f, sMatrix, int mm) { record(22, r, f, mm); return slot_result; };
  t.write_p_var_2 = [](int r, int n, sMatrix, int k) { record(23, r, n, k); return slot_result; };
  t.read_b_var = [](int r, int n, int*) { record(24, r, n); return slot_result; };
  t.read_i_var = [](int r, int n, int*) { record(25, r, n); return slot_result; };
  t.read_d_var = [](int r, int n, int*) { record(26, r, n); return slot_result; };
  t.read_r_var = [](int r, int n, double*) { record(27, r, n); return slot_result; };
  t.read_p_var = [](int r, int n, sMatrix*) { record(28, r, n); return slot_result; };
  t.read_io = [](int r, int a, int c, unsigned short*) { record(29, r, a, c); return slot_result; };
  t.write_io = [](int r, int a, int c, unsigned short*) { record(30, r, a, c); return slot_result; };
  t.read_position = [](int r, sMatrix*) { record(31, r); return slot_result; };
  t.read_status = [](int r, unsigned short* s) {
    record(33, r);
    // The test chooses the first status word; the second is always 0. Both are filled in even when
    // the slot returns a failure.
    s[0] = status_word_1;
    s[1] = 0;
    return slot_result;
  };
  t.read_job_sequence = [](int r, char*, int*, int*) { record(34, r); return slot_result; };
}

// The recording driver goes into the table that Cell has set up, and the file-level record is put
// back to its start, so the tests don't depend on their order.
class Guarded : public Cell {
 protected:
  void SetUp() override {
    Cell::SetUp();
    fill_recording_driver(table);
    last = Call{};
    calls = 0;
    slot_result = 0;
    status_word_1 = 0;
  }
};

struct GateCase {
  const char* name;
  const char* online;
  const char* simulate;
  int connected;
  // Together with the result this separates three outcomes: the driver is called, the call is
  // skipped as offline with result 0, or it is refused with result 1 because the link is not open.
  bool calls_driver;
  int result;
};

// The online text is compared with its case but without trailing blanks: "On  \t" is online and
// "on" is not. The robot's simulate field accepts yes, true and on in any mix of case, as in "oN".
TEST_F(Guarded, TheGateDecidesWhetherTheDriverIsCalled) {
  const GateCase cases[] = {
      {"online", "On", "", 1, true, 0},
      {"online with trailing blanks", "On  \t", "No", 1, true, 0},
      {"lower-case on is off", "on", "", 1, false, 0},
      {"off", "Off", "", 1, false, 0},
      {"simulate cell", "Simulate", "", 1, false, 0},
      {"simulated robot", "On", "yes", 1, false, 0},
      {"simulated robot, capitals", "On", "TRUE", 1, false, 0},
      {"simulated robot, on", "On", "oN", 1, false, 0},
      {"link not open", "On", "", 0, false, 1},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_online(c.online);
    set_field(robot_items[1], ROBOT_FIELD_SIMULATE, c.simulate);
    robot_connected[1] = c.connected;
    calls = 0;
    traces.clear();
    reports.clear();
    // 7 serves as a mark: an offline operation has to leave the robot's state as it was, so the
    // mark must still be there afterwards.
    robot_set_comm_state(1, 7);
    EXPECT_EQ(robot_hold(&table, 1, 1), c.result);
    EXPECT_EQ(calls, c.calls_driver ? 1 : 0);
    // The closed link does not call the driver either, but it returns 1, so the result of 0 is
    // what marks an offline skip.
    const bool offline = !c.calls_driver && c.result == 0;
    EXPECT_EQ(traced("OFFLINE"), offline);
    if (offline) {
      EXPECT_EQ(robot_comm_state[1], 7);
      EXPECT_TRUE(reports.empty());
    }
  }
  // The not-open link is reported as a link failure.
  ASSERT_FALSE(reports.empty());
  // The row with the closed link must stay last. Each row empties the reports, so what is left
  // after the loop belongs to the last row.
  EXPECT_EQ(reports.back().text, "Com Error 1:  Bad Socket ");
  EXPECT_EQ(robot_comm_state[1], 0);
}

TEST_F(Guarded, EveryOperationCallsItsSlotAndReportsItsResult) {
  sMatrix m = matrix_make_transform_from_coords("M", 12, 0, 0, 0, 0, 0);
  char name[40];
  int i;
  double d;
  unsigned short s[2];
  struct OpCase {
    const char* name;
    // The operations capture the locals above by reference, so those must outlive the loop that
    // runs them.
    std::function<int()> op;
    int slot;
    // What record() keeps of the arguments, not always the arguments themselves: write_r passes
    // 1.5 and expects 15, write_p passes the matrix and expects its x of 12.
    long a, b;
  };
  const OpCase ops[] = {
      {"hold", [&] { return robot_hold(&table, 1, 1); }, 4, 1, 0},
      {"servo", [&] { return robot_servo(&table, 1, 0); }, 6, 0, 0},
      {"select_mode", [&] { return robot_select_mode(&table, 1, 1); }, 7, 1, 0},
      {"start_job", [&] { return robot_start_job(&table, 1, "JOB"); }, 5, 0, 0},
      {"read_job_directory", [&] { return robot_read_job_directory(&table, 1); }, 8, 0, 0},
      {"job_list_first", [&] { return robot_job_list_first(&table, 1, name, 40); }, 9, 40, 0},
      {"job_list_next", [&] { return robot_job_list_next(&table, 1, name, 40); }, 10, 40, 0},
      {"delete_job", [&] { return robot_delete_job(&table, 1, "JOB"); }, 13, 0, 0},
      {"upload_job", [&] { return robot_upload_job(&table, 1, "JOB"); }, 11, 0, 0},
      {"read_b", [&] { return robot_read_b(&table, 1, 3, &i); }, 24, 3, 0},
      {"read_i", [&] { return robot_read_i(&table, 1, 4, &i); }, 25, 4, 0},
      {"read_d", [&] { return robot_read_d(&table, 1, 5, &i); }, 26, 5, 0},
      {"read_r", [&] { return robot_read_r(&table, 1, 6, &d); }, 27, 6, 0},
      {"read_p", [&] { return robot_read_p(&table, 1, 7, &m); }, 28, 7, 0},
      {"write_b", [&] { return robot_write_b(&table, 1, 3, 30); }, 16, 3, 30},
      {"write_i", [&] { return robot_write_i(&table, 1, 4, 40); }, 17, 4, 40},
      {"write_d", [&] { return robot_write_d(&table, 1, 5, 50); }, 18, 5, 50},
      {"write_r", [&] { return robot_write_r(&table, 1, 6, 1.5); }, 19, 6, 15},
      {"write_p", [&] { return robot_write_p(&table, 1, 7, m); }, 20, 7, 12},
      {"write_user_frame", [&] { return robot_write_user_frame(&table, 1, 2, m, 99.9f); }, 22, 2, 99},
      {"write_location", [&] { return robot_write_location(&table, 1, 8, m, 3); }, 23, 8, 3},
      {"read_location", [&] { return robot_read_location(&table, 1, &m); }, 31, 0, 0},
      {"read_status", [&] { return robot_read_status(&table, 1, s); }, 33, 0, 0},
      {"read_job_state", [&] { return robot_read_job_state(&table, 1, name, &i, &i); }, 34, 0, 0},
      {"read_io", [&] { return robot_read_io(&table, 1, 10010, 4, s); }, 29, 10010, 4},
      {"write_io", [&] { return robot_write_io(&table, 1, 25010, 2, s); }, 30, 25010, 2},
  };
  // A result other than 0 shows that each operation hands the driver's code through unchanged and
  // reports it. With 0, a lost result would go unnoticed.
  slot_result = 7;
  for (const OpCase& c : ops) {
    SCOPED_TRACE(c.name);
    // Without this, an operation that called nothing could pass on the record of the one before
    // it.
    last = Call{};
    reports.clear();
    robot_link_lost_ms[1] = 0;  // each case on a link that works
    EXPECT_EQ(c.op(), 7);
    EXPECT_EQ(last.slot, c.slot);
    EXPECT_EQ(last.robot, 1);
    EXPECT_EQ(last.a, c.a);
    EXPECT_EQ(last.b, c.b);
    // Exactly one report for each operation; a second one from a nested guard would fail here.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 7);
  }
  // The user frame was asked for with 99.9 and is cut to 99, not rounded to 100, both in the trace
  // and in the argument the driver gets.
  EXPECT_TRUE(traced("want mm =99"));
  EXPECT_TRUE(traced("uPLOAD JOB JOB"));
}

TEST_F(Guarded, EmptySlotAndSilentReporting) {
  table.servo = nullptr;
  // A null slot is found before it is called: the result is 512, and it is reported like a
  // driver's own failure.
  EXPECT_EQ(robot_servo(&table, 0, 1), 512);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text, "Com Error 512:  Unknown Function ");
  // With reporting off the result is 0 and the state stays "in progress".
  table.report_results = 0;
  slot_result = 32;
  // The driver did run and returned 32, but with reporting off the caller sees 0, so a 0 in that
  // mode says nothing about success.
  EXPECT_EQ(robot_hold(&table, 0, 1), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(robot_comm_state[0], 2);
  // A robot index outside the ten robots.
  EXPECT_EQ(robot_hold(&table, 10, 1), 1024);
  // Both ends of the range are checked: 10 is the first index past the ten robots and -1 the first
  // below them.
  EXPECT_EQ(robot_hold(&table, -1, 1), 1024);
}

// A robot that did not answer rests; an operator's request tries it at
// once, and until an exchange succeeds it is shown lost, never talking,
// also while the clock has not yet run a whole rest (a program's first
// seconds).
TEST_F(Guarded, ALostRobotTriedAtOnceIsShownLostUntilItAnswers) {
  // The rest is set a minute longer than the clock has run. At a clock of 5000 it is 65000, so a
  // time one whole rest ago would be -60000; the code has to cope with that.
  robot_link_retry_ms = sys_time_ms() + 60000;
  int v = 0;
  slot_result = ROBOT_TIMEOUT;
  EXPECT_EQ(robot_read_d(&table, 1, 5, &v), ROBOT_TIMEOUT);
  // Asked again while resting, the robot gives the same timeout without a call to the driver,
  // which is why the count stays at 1.
  EXPECT_EQ(robot_read_d(&table, 1, 5, &v), ROBOT_TIMEOUT);
  EXPECT_EQ(calls, 1) << "the rest starts no exchange";
  // The timeout has to come first, as the robot must still be lost when the second round starts.
  // The cast gives both values of the list the same type.
  for (const int answer : {static_cast<int>(ROBOT_TIMEOUT), 0}) {
    SCOPED_TRACE(answer);
    // Emptied before the retry is asked for, so that states shown by robot_link_retry_now() itself
    // are checked as well.
    comm_states.clear();
    robot_link_retry_now(1);
    slot_result = answer;
    const int before = calls;
    EXPECT_EQ(robot_read_d(&table, 1, 5, &v), answer);
    EXPECT_EQ(calls, before + 1) << "tried at once";
    ASSERT_FALSE(comm_states.empty());
    for (const auto& [robot, state] : comm_states) EXPECT_NE(state, 2) << "shown talking while lost";
    // The last state shown is 1 after an answer and 0 after another timeout.
    EXPECT_EQ(comm_states.back().second, answer == 0 ? 1 : 0);
  }
  EXPECT_FALSE(robot_link_resting(1));
}

TEST_F(Guarded, SignalAddresses) {
  // Signals count from 1 in groups of eight, and each group starts at the next ten: 8 is 10 + 7 =
  // 17, 9 opens the second group at 20, and 17 the third at 30. Numbers below 1 have no address
  // and give -1.
  const int expected[][2] = {{1, 10}, {8, 17}, {9, 20}, {16, 27}, {17, 30}, {0, -1}, {-3, -1}};
  for (const auto& e : expected) EXPECT_EQ(robot_io_address(0, e[0]), e[1]) << e[0];
  unsigned short v[4] = {};
  ASSERT_EQ(robot_write_network_input(&table, 1, 3, 2, v), 0);
  // The network input base is 25010 here, and signal 3 lies two further on, at 25012.
  EXPECT_EQ(last.a, 25012);
  ASSERT_EQ(robot_read_general_output(&table, 1, 1, 4, v), 0);
  EXPECT_EQ(last.a, 10010);
  EXPECT_TRUE(traced("Read_Gen_Output o_addr =10010"));
  ASSERT_EQ(robot_read_general_input(&table, 1, 9, 1, v), 0);
  // General inputs have no base added: signal 9 is address 20, as in the table above.
  EXPECT_EQ(last.a, 20);
  ASSERT_EQ(robot_read_network_output(&table, 1, 2, 1, v), 0);
  EXPECT_EQ(last.a, 35011);
  // Robot 0's controller moves the network bases, whichever robot is asked.
  set_field(robot_items[0], ROBOT_FIELD_CONTROLLER, "DX200");
  ASSERT_EQ(robot_write_network_input(&table, 1, 3, 2, v), 0);
  // With DX200 in robot 0's controller field the base becomes 27010, so signal 3 is now 27012
  // although robot 1 is the one asked.
  EXPECT_EQ(last.a, 27012);
  ASSERT_EQ(robot_read_network_output(&table, 1, 2, 1, v), 0);
  EXPECT_EQ(last.a, 37011);
  // Signal 0 does not exist: 1024, not reported, driver not called.
  calls = 0;
  reports.clear();
  EXPECT_EQ(robot_read_network_output(&table, 1, 0, 1, v), 1024);
  EXPECT_TRUE(traced("Network_Output Out of Range =0"));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(reports.empty());
  // The state stays at 2, as with reporting switched off: nothing was reported that would move it
  // on.
  EXPECT_EQ(robot_comm_state[1], 2);
}

TEST_F(Guarded, TeachModeTestAndEnsuringTeachMode) {
  bool teach = false;
  // Teach mode is the bit of value 32 in the first status word.
  status_word_1 = 32;
  ASSERT_EQ(robot_status_flag(&table, 0, &teach), 0);
  EXPECT_TRUE(teach);
  // 223 is 255 - 32, every low bit but the one for teach, so a test of any other bit would fail
  // here.
  status_word_1 = 223;
  ASSERT_EQ(robot_status_flag(&table, 0, &teach), 0);
  EXPECT_FALSE(teach);
  // Not in teach: teach is selected.
  ASSERT_EQ(robot_ensure_mode(&table, 0, &teach), 0);
  // The status is read first and the mode is selected after it, so the last call recorded is the
  // selection, with mode 0 for teach.
  EXPECT_EQ(last.slot, 7);
  EXPECT_EQ(last.a, 0);
  // Already in teach: nothing more.
  status_word_1 = 32 | 1;
  calls = 0;
  ASSERT_EQ(robot_ensure_mode(&table, 0, &teach), 0);
  // The single call is the status read, so no mode is selected when the robot is already in teach.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last.slot, 33);
  // A failed status read is returned and leaves teach alone.
  slot_result = 2;
  teach = true;
  EXPECT_EQ(robot_status_flag(&table, 0, &teach), 2);
  EXPECT_TRUE(teach);
}

}  // namespace
