// The result report: texts by code, the communication state, and silence
// while reporting is off.
#include "tests/robot/robot_fixture.h"

using namespace robot_test;

namespace {

using Report = Cell;

struct TextCase {
  int code;
  const char* text;
};

TEST_F(Report, TextsAndStatesByCode) {
  // Below 1000 a code is a set of bits with one text each: 3 is 1 + 2 and gives two texts, and 999
  // has eight bits set and gives eight. From 1000 on the number is shown whole as a robot error. A
  // negative code is still decoded by bits, so -1, with all of them set, lists all thirteen texts.
  const TextCase cases[] = {
      {0, ""},
      {3, "Com Error 3:  Timeout  Bad Socket "},
      {512, "Com Error 512:  Unknown Function "},
      {999,
       "Com Error 999:  Timeout  Bad Bcc  Err Nak  Unexpected Data  cant write file  cant read "
       "file  Bad Socket  Unknown Function "},
      {1000, "Robot Error 1000"},
      {1024, "Robot Error 1024"},
      {-1,
       "Com Error -1:  Timeout  Bad Bcc  Bad Length  Bad Data  Err Nak  Unexpected Data  cant "
       "write file  cant read file  Bad Socket  Unknown Function  Out of Range  No More Jobs  "
       "Cant Open On PC "},
  };
  for (const TextCase& c : cases) {
    reports.clear();
    comm_states.clear();
    EXPECT_EQ(robot_report_result(&table, 3, c.code), c.code);
    ASSERT_EQ(reports.size(), 1u) << c.code;
    EXPECT_EQ(reports[0].robot, 3);
    EXPECT_EQ(reports[0].kind, 2);
    EXPECT_EQ(reports[0].code, c.code);
    EXPECT_EQ(reports[0].text, c.text);
    // Only code 0 sets the state to 1; communication and robot errors both set it to 0.
    EXPECT_EQ(robot_comm_state[3], c.code == 0 ? 1 : 0) << c.code;
    EXPECT_EQ(comm_states.size(), 1u);
  }
}

TEST_F(Report, SilentWhileReportingIsOff) {
  // Neither outcome of a report leaves 2, so finding 2 afterwards proves the state was not
  // touched. The display list is cleared because this call may add to it.
  robot_set_comm_state(1, 2);
  comm_states.clear();
  table.report_results = 0;
  // The error code 5 is swallowed and comes back as 0.
  EXPECT_EQ(robot_report_result(&table, 1, 5), 0);
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(comm_states.empty());
  EXPECT_EQ(robot_comm_state[1], 2);
}

TEST_F(Report, WithoutAResultCallbackTheStateStillChanges) {
  table.result_fn = nullptr;
  EXPECT_EQ(robot_report_result(&table, 0, 4), 4);
  EXPECT_EQ(robot_comm_state[0], 0);
  EXPECT_EQ(robot_report_result(&table, 0, 0), 0);
  EXPECT_EQ(robot_comm_state[0], 1);
}

TEST_F(Report, FeedbackReachesTheTestWindowOnlyWhileItIsShown) {
  // Static, so the lambda below can reach it without a capture and still convert to a plain
  // function pointer.
  static std::vector<std::string> memo;
  memo.clear();
  robot_test_form_memo = nullptr;
  robot_feedback_to_test_form(0, "hidden");
  robot_test_form_memo = [](const char* text) { memo.push_back(text); };
  robot_feedback_to_test_form(0, "shown");
  // Put back to null, so later tests do not write into this list.
  robot_test_form_memo = nullptr;
  EXPECT_EQ(memo, std::vector<std::string>{"shown"});
}

}  // namespace
