/*
 * Exercises the calls through which shared code reaches its host. A record of callbacks is stored
 * with store_zero_functions, and the wrappers then either reach the recording functions here or,
 * for empty slots, do nothing and answer zero. The recorders append to file-wide lists, which the
 * fixture clears before a test.
 */
#include "shared/host_callbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

namespace {

std::vector<std::string> lines;
std::vector<std::string> warnings;
int trace_switch = 1;

void record_line(int kind, const char* text) { lines.push_back(std::to_string(kind) + ":" + text); }
void record_warning(const char* message, const char* detail) {
  warnings.push_back(std::string(message) + "|" + detail);
}
int answer(int n) { return n + 10; }

class HostCallbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    store_zero_functions(cKey_Base{});
    lines.clear();
    warnings.clear();
    trace_switch = 1;
  }
  // Leaves no callback set for tests that run later in the same process.
  void TearDown() override { store_zero_functions(cKey_Base{}); }
};

TEST_F(HostCallbacks, EmptyRecordCallsNothingAndAnswersZero) {
  EXPECT_FALSE(dll_trace_on());
  ongo_dll_add("nobody listens");
  dll_crash("a", "b");
  dll_warn("a", "b");
  dll_verbose_on(0, "task");
  dll_verbose_off(0);
  EXPECT_EQ(dll_question(0), 0);
  EXPECT_EQ(dll_question(2), 0);
  EXPECT_EQ(dll_ask_user_level(), 0);
  EXPECT_TRUE(lines.empty());
}

TEST_F(HostCallbacks, SlotsReachTheHostAndTheSwitchIsReadAtEachUse) {
  cKey_Base keys{};
  // The address is stored, not the value, so setting the variable to 0 further down switches
  // tracing off without storing the record again.
  keys.trace_switch = &trace_switch;
  keys.trace_line = record_line;
  keys.warn = record_warning;
  keys.question = answer;
  store_zero_functions(keys);

  ASSERT_TRUE(dll_trace_on());
  ongo_dll_add("line one");
  EXPECT_EQ(lines, std::vector<std::string>{"4:line one"});
  // answer() adds 10, so 1 gives 11.
  EXPECT_EQ(dll_question(1), 11);
  // Slots 10 to 12 left empty, as the program leaves them.
  EXPECT_EQ(dll_ask_user_level(), 0);

  trace_switch = 0;
  EXPECT_FALSE(dll_trace_on());

  // A buffer of the wrong kind warns through slot 5.
  S0buffer fixed{};
  init_fixed_buffer(&fixed, "Fixed", 0, 0, 4);
  allocate_buffer(&fixed);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Buffer [Fixed] Not Initialised |Buffer");
  quick_allocate_buffer(&fixed);
  EXPECT_EQ(warnings.back(), "Buffer [Fixed] Not Initialised |Buffer Quuick");
}

}  // namespace
