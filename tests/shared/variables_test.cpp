/*
 * Checks the store of named numeric variables in buf_Vars and the periodic run that times them. A
 * record is found by its name, without regard to case, together with its index; make_variable adds
 * one or sets the existing one, and making, setting and getting answer 0 when done and -1 when
 * not. fn_inc_timers measures how long values stay unchanged against dog_time, which the tests set
 * by hand, and toggles the pulse variables. gogo_names creates those variables and registers the
 * Timers task, which prance_periodic then runs.
 */
#include "shared/variables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/watchdog.h"
#include "tests/shared/runtime_test_support.h"

namespace {

using namespace runtime_test;

class Variables : public RuntimeRecords {};

TEST_F(Variables, MakeSetGetByNameWithoutRegardToCase) {
  EXPECT_EQ(make_variable("Alarm_On", 0, 1), 0);
  EXPECT_EQ(make_variable("Alarm_On", 1, 5), 0);
  double v = -1;
  EXPECT_EQ(get_variable("ALARM_ON", 0, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(get_variable("alarm_on", 1, &v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(set_variable("alarm_ON", 1, 9), 0);
  EXPECT_EQ(get_pnt_variable("Alarm_On", 1)->value, 9);
  // Making an existing variable only sets it.
  EXPECT_EQ(make_variable("ALARM_ON", 0, 3), 0);
  // Two records, not three: the last make found Alarm_On at index 0 by its other spelling.
  EXPECT_EQ(num_in_buffer(&buf_Vars), 2);
  EXPECT_EQ(get_pnt_variable("Alarm_On", 0)->value, 3);
}

TEST_F(Variables, MissingVariablesChangeNothing) {
  ASSERT_EQ(make_variable("Line_State", 0, 2), 0);
  double v = 42;
  // Index 0 exists but index 1 does not: both name and index must match, and the caller's value
  // stays as it was.
  EXPECT_EQ(get_variable("Line_State", 1, &v), -1);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(set_variable("No_Such", 0, 1), -1);
  EXPECT_EQ(get_pnt_variable("Line_Stat", 0), nullptr) << "no match on a prefix";
  EXPECT_EQ(num_in_buffer(&buf_Vars), 1);
}

TEST_F(Variables, WildcardRecordAnswersForEveryIndex) {
  sVar* v = nullptr;
  ASSERT_EQ(make_variable("Robot_Busy", 0, 0), 0);
  v = get_pnt_variable("Robot_Busy", 0);
  // make_variable has no argument for the wildcard, so the test marks the record itself; the later
  // make at index 3 then sets its value to 7.
  v->wildcard = '*';
  ASSERT_EQ(make_variable("Robot_Busy", 3, 7), 0);
  EXPECT_EQ(num_in_buffer(&buf_Vars), 1) << "the wildcard record answers for index 3";
  EXPECT_EQ(get_pnt_variable("robot_busy", 99), v);
  EXPECT_EQ(v->value, 7);
}

TEST_F(Variables, LongNamesAreCut) {
  const std::string name(100, 'v');
  ASSERT_EQ(make_variable(name.c_str(), 0, 1), 0);
  EXPECT_EQ(std::string(nth_variable(0)->name), name.substr(0, 79));
}

TEST_F(Variables, FullListDropsTheNewVariableWithATrace) {
  for (int i = 0; i < MAX_VARIABLES; i++)
    ASSERT_EQ(make_variable(("v" + std::to_string(i)).c_str(), 0, i), 0);
  EXPECT_EQ(make_variable("one_too_many", 0, 1), -1);
  EXPECT_EQ(traces, std::vector<std::string>{"Vars Full one_too_many"});
  EXPECT_EQ(num_in_buffer(&buf_Vars), MAX_VARIABLES);
  EXPECT_EQ(get_pnt_variable("one_too_many", 0), nullptr);
  // Existing variables are still set.
  EXPECT_EQ(make_variable("v699", 0, -1), 0);
  EXPECT_EQ(get_pnt_variable("v699", 0)->value, -1);
  // The first record is still there: a full list drops the newcomer, not the oldest.
  EXPECT_STREQ(nth_variable(0)->name, "v0");
}

TEST_F(Variables, ListingForCombos) {
  ASSERT_EQ(make_variable("Alarm_On", 0, 0), 0);
  ASSERT_EQ(make_variable("Alarm_On", 1, 0), 0);
  ASSERT_EQ(make_variable("Line_1", 0, 0), 0);
  ASSERT_EQ(make_variable("alarm_horn", 0, 0), 0);
  EXPECT_EQ(nth_variable(-1), nullptr);
  EXPECT_EQ(nth_variable(4), nullptr);
  EXPECT_STREQ(nth_variable(3)->name, "alarm_horn");
  // The first argument counts from 0 among the matches with the index given last: at index 0
  // Alarm_On is match 0, alarm_horn match 1, and there is no match 2.
  EXPECT_STREQ(find_nth_var_name(1, "ALARM", 0), "alarm_horn");
  EXPECT_STREQ(find_nth_var_name(0, "ALARM", 1), "Alarm_On");
  EXPECT_EQ(find_nth_var_name(2, "ALARM", 0), nullptr);

  std::vector<std::string> items;
  // Var_Combo_Prepare takes the position from Dynamic_Combo_Num and leaves the text in
  // Dynamic_Combo_Item. Four records give three items, as Alarm_On is listed once for its two
  // indexes.
  for (Dynamic_Combo_Num = 0; Var_Combo_Prepare(nullptr, 0) == 1; Dynamic_Combo_Num++)
    items.push_back(Dynamic_Combo_Item);
  EXPECT_EQ(items, (std::vector<std::string>{"Alarm_On", "Line_1", "alarm_horn"}));
  EXPECT_EQ(Dynamic_Combo_Num, 3);
}

// fn_inc_timers runs every 5 s of system time and times the variables with
// dog_time; each row sets dog_time, runs it and expects the pulse values.
struct PulseStep {
  double dog_time;
  double pulse_5;
  double pulse_20;
};

TEST_F(Variables, PulsesToggleAfterAWholeUnchangedPeriod) {
  gogo_names();
  // At 5,000 ms $Var_Pulse_5 still holds; it toggles at 10,000 and on every second run of this
  // table after that. $Var_Pulse_20 toggles at 25,000 and 50,000, one run past its 20,000 ms.
  const std::vector<PulseStep> steps = {
      {0, 0, 0},     {5000, 0, 0},  {10000, 1, 0}, {15000, 1, 0}, {20000, 0, 0}, {25000, 0, 1},
      {30000, 1, 1}, {35000, 1, 1}, {40000, 0, 1}, {45000, 0, 1}, {50000, 1, 0},
  };
  for (const PulseStep& s : steps) {
    dog_time = s.dog_time;
    fn_inc_timers();
    double p5 = -1, p20 = -1;
    ASSERT_EQ(get_variable("$Var_Pulse_5", 0, &p5), 0);
    ASSERT_EQ(get_variable("$Var_Pulse_20", 0, &p20), 0);
    EXPECT_EQ(p5, s.pulse_5) << "at " << s.dog_time;
    EXPECT_EQ(p20, s.pulse_20) << "at " << s.dog_time;
  }
}

TEST_F(Variables, TimerRunRecordsChangeAndUnchangedTimes) {
  ASSERT_EQ(make_variable("Count", 0, 1), 0);
  sVar* v = get_pnt_variable("Count", 0);
  dog_time = 1000;
  fn_inc_timers();
  EXPECT_EQ(v->change_time, 1000);
  EXPECT_EQ(v->previous_value, 1);
  dog_time = 4000;
  fn_inc_timers();
  // 4000 less the change_time of 1000; a run without a change leaves change_time alone.
  EXPECT_EQ(v->unchanged_time, 3000);
  EXPECT_EQ(v->change_time, 1000);
}

TEST_F(Variables, PulseSetElsewhereReturnsToZero) {
  ASSERT_EQ(make_variable("$Var_Pulse_Debug", 0, 7), 0);
  // Filled by hand, as no timer run comes before the flip; the value 7 shows that a value other
  // than 1 also goes back to 0.
  get_pnt_variable("$Var_Pulse_Debug", 0)->unchanged_time = 1000;
  flip_pulse_deb();
  EXPECT_EQ(get_pnt_variable("$Var_Pulse_Debug", 0)->value, 0);
}

TEST_F(Variables, StartUpRegistersTheTimersTask) {
  system_time = 0;
  // The task table is set up before gogo_names, which registers Timers in it.
  prance_init();
  gogo_names();
  EXPECT_NE(get_pnt_variable("$Var_Pulse_5", 0), nullptr);
  EXPECT_NE(get_pnt_variable("$Var_Pulse_20", 0), nullptr);
  EXPECT_NE(get_pnt_variable("$Var_Pulse_Debug", 0), nullptr);
  const prs* timers = nullptr;
  for (int i = 0; i < SYS_prance.capacity; i++)
    if (strcmp(SYS_prance.entries[i].name, "Timers") == 0) timers = &SYS_prance.entries[i];
  ASSERT_NE(timers, nullptr);
  EXPECT_EQ(timers->period, 5000);
  EXPECT_EQ(timers->clock_type, CLOCK_TIME_MS);
  // 166 ticks of 30 ms are 4,980 ms: not yet; the 167th runs it.
  for (int t = 0; t < 166; t++) prance_periodic(30);
  EXPECT_EQ(timers->run_count, 0);
  prance_periodic(30);
  EXPECT_EQ(timers->run_count, 1);
  gogo_names();
  int registered = 0;
  for (int i = 0; i < SYS_prance.capacity; i++)
    registered += strcmp(SYS_prance.entries[i].name, "Timers") == 0;
  EXPECT_EQ(registered, 1) << "a second start-up keeps one task";
}

}  // namespace
