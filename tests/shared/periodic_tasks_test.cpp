#include "shared/periodic_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/stopwatch.h"
#include "shared/watchdog.h"
#include "tests/shared/runtime_test_support.h"

namespace {

// What ran, in order, during the current tick: task names, and watchdog
// names prefixed with "dog:".
std::vector<std::string> ran;
std::vector<std::string> fatals;

int record_task() {
  ran.push_back(pub_prs.name);
  return 0;
}
int other_task() {
  ran.push_back(std::string("other:") + pub_prs.name);
  return 0;
}
long record_dog(sDog* dog) {
  ran.push_back(std::string("dog:") + dog->name);
  return 0;
}
void record_fatal(const char* message, const char* detail) {
  fatals.push_back(std::string(message) + "|" + detail);
}

prs task(const char* name, int period, int flags = 0, int clock = CLOCK_TIME_MS,
         prance_fn fn = record_task) {
  prs p{};
  strncpy(p.name, name, sizeof p.name - 1);
  p.flags = flags;
  p.clock_type = static_cast<signed char>(clock);
  p.period = period;
  p.fn = fn;
  return p;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : " ") + s;
  return out;
}

// One 30 ms tick of the main loop; returns what ran in it.
std::string tick(int ms = 30) {
  ran.clear();
  prance_periodic(ms);
  return joined(ran);
}

// The same, in name order, for cases where only the set of runs matters.
std::string sorted_tick() {
  ran.clear();
  prance_periodic(30);
  std::sort(ran.begin(), ran.end());
  return joined(ran);
}

int entries_in_use() {
  int n = 0;
  for (int i = 0; i < SYS_prance.capacity; i++) n += SYS_prance.entries[i].name[0] != 0;
  return n;
}

class Scheduler : public ::testing::Test {
 protected:
  void SetUp() override {
    cKey_Base keys = runtime_test::tracing_host();
    keys.fatal = record_fatal;
    store_zero_functions(keys);
    system_time = 0;
    dog_init(0);
    prance_init();
    SYS_prance.last_index = 0;  // as at load
    ran.clear();
    fatals.clear();
  }
  void TearDown() override { store_zero_functions(cKey_Base{}); }
};

TEST_F(Scheduler, InitEntersTheSystemListOnce) {
  prance_init();
  int served = 0;
  for (Sprance* list : Lprances) served += list == &SYS_prance;
  EXPECT_EQ(served, 1);
  EXPECT_EQ(init_all_prance, 1);
  EXPECT_STREQ(SYS_prance.name, "System");
  EXPECT_EQ(SYS_prance.capacity, 30);
}

// Registrations before the first tick, then the runs expected in each tick.
struct Registration {
  const char* name;
  int period;
  int flags;
  int clock;
  bool entered = true;  // false: the registration is expected to change nothing
};
struct TickCase {
  const char* title;
  std::vector<Registration> tasks;
  int last_index;  // the entry that ran last before the first tick
  std::vector<std::string> ticks;
  std::vector<const char*> dogs = {};  // watchdogs registered in this order
};

sDog table_dogs[MAX_DOGS];

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.title; }

class SchedulerTicks : public Scheduler, public ::testing::WithParamInterface<TickCase> {};

TEST_P(SchedulerTicks, RunsTasksAtTheirPeriods) {
  const TickCase& c = GetParam();
  for (const Registration& r : c.tasks) {
    const int result = add_sys_prance(task(r.name, r.period, r.flags, r.clock));
    if (r.entered)
      ASSERT_GT(result, 0) << r.name;
    else
      ASSERT_EQ(result, 0) << r.name;
  }
  for (size_t d = 0; d < c.dogs.size(); d++)
    ASSERT_EQ(add_active_dog(0, c.dogs[d], &table_dogs[d], record_dog, nullptr, 0), 1);
  SYS_prance.last_index = c.last_index;
  for (size_t t = 0; t < c.ticks.size(); t++)
    EXPECT_EQ(tick(), c.ticks[t]) << c.title << ", tick " << t + 1 << " at " << system_time;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SchedulerTicks,
    ::testing::Values(TickCase{"period 0 runs on every tick",
                               {{"every", 0, 0, 0}},
                               0,
                               {"every", "every", "every"}},
                      // Registered at 0 with 100 ms: due at the first tick at or past 100
                      // (120), then 100 ms after that run (240).
                      TickCase{"100 ms period on 30 ms ticks",
                               {{"p100", 100, PRANCE_PERIODIC, 0}},
                               0,
                               {"", "", "", "p100", "", "", "", "p100", ""}},
                      TickCase{"two periods interleave",
                               {{"p60", 60, 0, 0}, {"p90", 90, 0, 0}},
                               0,
                               {"", "p60", "p90", "p60", "", "p90 p60"}},
                      // Entries 0 to 6 are registered; the three due tasks are 2, 4 and 6.
                      // After entry 5 ran last, the order is 6, then wrapping to 2 and 4;
                      // after that entry 4 ran last, so the next tick is the same order.
                      TickCase{"rotation starts after the task that ran last",
                               {{"slow0", 1000, 0, 0},
                                {"slow1", 1000, 0, 0},
                                {"due2", 0, 0, 0},
                                {"slow3", 1000, 0, 0},
                                {"due4", 0, 0, 0},
                                {"slow5", 1000, 0, 0},
                                {"due6", 0, 0, 0}},
                               5,
                               {"due6 due2 due4", "due6 due2 due4"}},
                      // The "Loops" clock counts one per read: registration reads it once
                      // and every pass reads it once, so a period of 2 runs every 2nd tick.
                      TickCase{"loops clock counts passes",
                               {{"loops2", 2, 0, CLOCK_LOOPS}},
                               0,
                               {"", "loops2", "", "loops2"}},
                      // The same function under the same name keeps its first entry.
                      TickCase{"a task registered twice runs once",
                               {{"poll_io", 0, 0, 0}, {"poll_io", 0, 0, 0, false}},
                               0,
                               {"poll_io", "poll_io"}},
                      TickCase{"watchdogs step once per tick after the tasks, in slot order",
                               {{"Get alarm", 0, 0, 0}, {"Timers", 60, 0, 0}},
                               0,
                               {"Get alarm dog:Mon Robot  dog:Monitor Pall",
                                "Timers Get alarm dog:Mon Robot  dog:Monitor Pall"},
                               {"Mon Robot ", "Monitor Pall"}}),
    [](const ::testing::TestParamInfo<TickCase>& info) {
      std::string name;
      for (const char* p = info.param.title; *p; p++)
        if (isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

TEST_F(Scheduler, DueTasksWrapPastTheLastEntry) {
  // Fill all 30 entries; entries 3, 7 and 29 are due every tick.
  for (int i = 0; i < 30; i++) {
    const std::string name = "t" + std::to_string(i);
    const bool due = i == 3 || i == 7 || i == 29;
    ASSERT_GT(add_sys_prance(task(name.c_str(), due ? 0 : 100000)), 0);
  }
  SYS_prance.last_index = 5;
  EXPECT_EQ(tick(), "t7 t29 t3");
  EXPECT_EQ(SYS_prance.last_index, 3);
  EXPECT_EQ(tick(), "t7 t29 t3");
}

TEST_F(Scheduler, WatchdogsStepOncePerTickInSlotOrderAfterTheTasks) {
  static sDog dogs[3];
  const char* names[3] = {"Mon Robot ", "Monitor Pall", "Mmezure"};
  for (int i = 0; i < 3; i++)
    ASSERT_EQ(add_active_dog(0, names[i], &dogs[i], record_dog, nullptr, 0), 1);
  ASSERT_GT(add_sys_prance(task("Get alarm", 0)), 0);
  ASSERT_GT(add_sys_prance(task("Timers", 60)), 0);
  EXPECT_EQ(tick(), "Get alarm dog:Mon Robot  dog:Monitor Pall dog:Mmezure");
  // "Get alarm" ran last, so the rotation begins with "Timers".
  EXPECT_EQ(tick(), "Timers Get alarm dog:Mon Robot  dog:Monitor Pall dog:Mmezure");
  dogs[1].active = 0;
  EXPECT_EQ(tick(), "Get alarm dog:Mon Robot  dog:Mmezure");
  EXPECT_EQ(dog_nn, MAX_DOGS);
}

TEST_F(Scheduler, SameTaskTwiceKeepsOneEntry) {
  ASSERT_GT(add_sys_prance(task("poll_io", 0)), 0);
  EXPECT_EQ(add_sys_prance(task("poll_io", 500)), 0);
  EXPECT_EQ(entries_in_use(), 1);
  EXPECT_EQ(SYS_prance.entries[0].period, 0) << "the first registration stays unchanged";
  EXPECT_EQ(tick(), "poll_io");
  // Another function under the same name is another task.
  EXPECT_GT(add_sys_prance(task("poll_io", 0, 0, CLOCK_TIME_MS, other_task)), 0);
  EXPECT_EQ(tick(), "other:poll_io poll_io");
}

TEST_F(Scheduler, ReplaceAndDuplicateFlags) {
  ASSERT_GT(add_sys_prance(task("filler", 100000)), 0);
  ASSERT_GT(add_sys_prance(task("Get dog_msg", 1000)), 0);
  del_prance(&SYS_prance, task("filler", 0));
  // Replace frees entry 1 and lands in the first free entry, 0.
  ASSERT_GT(add_sys_prance(task("Get dog_msg", 0, PRANCE_REPLACE)), 0);
  EXPECT_EQ(entries_in_use(), 1);
  EXPECT_STREQ(SYS_prance.entries[0].name, "Get dog_msg");
  EXPECT_EQ(tick(), "Get dog_msg");
  ASSERT_GT(add_sys_prance(task("Get dog_msg", 0, PRANCE_DUPLICATES)), 0);
  EXPECT_EQ(entries_in_use(), 2);
  EXPECT_EQ(tick(), "Get dog_msg Get dog_msg");
}

TEST_F(Scheduler, DeletedTasksNoLongerRun) {
  prs a = task("a", 0);
  a.ids[0] = 'x';
  prs b = task("b", 0);
  b.ids[1] = 7;
  ASSERT_GT(add_sys_prance(a), 0);
  ASSERT_GT(add_sys_prance(b), 0);
  ASSERT_GT(add_sys_prance(task("c", 0, PRANCE_PERIODIC)), 0);
  EXPECT_EQ(sorted_tick(), "a b c");

  del_prance(&SYS_prance, task("a", 0));  // identifier 0 differs: not deleted
  EXPECT_EQ(sorted_tick(), "a b c");
  del_prance(&SYS_prance, a);
  EXPECT_EQ(sorted_tick(), "b c");
  delete_prances_by_id(&SYS_prance, 3, 7);  // only identifiers 0 to 2 exist
  EXPECT_EQ(sorted_tick(), "b c");
  delete_prances_by_id(&SYS_prance, 1, 7);
  EXPECT_EQ(sorted_tick(), "c");
  EXPECT_EQ(SYS_prance.flags_in_use, PRANCE_PERIODIC);
  delete_prances_of_types(&SYS_prance, PRANCE_PERIODIC);
  EXPECT_EQ(sorted_tick(), "");
  EXPECT_EQ(SYS_prance.flags_in_use, 0);
}

TEST_F(Scheduler, FullListRefusesWithFatalReportAndTrace) {
  for (int i = 0; i < 30; i++)
    ASSERT_GT(add_sys_prance(task(("t" + std::to_string(i)).c_str(), 0)), 0);
  EXPECT_EQ(add_sys_prance(task("Record", 0)), -1);
  ASSERT_EQ(fatals.size(), 1u);
  EXPECT_EQ(fatals[0], "Prance Allocation Fail List Memory|Record");
  EXPECT_TRUE(runtime_test::traced("Prance Allocation Fail List Memory Record"));
  EXPECT_EQ(entries_in_use(), 30);
  const std::string runs = tick();
  EXPECT_EQ(runs.find("Record"), std::string::npos);
  EXPECT_NE(runs.find("t29"), std::string::npos);
}

TEST_F(Scheduler, InvalidClockTypeIsRefused) {
  EXPECT_EQ(add_sys_prance(task("bad clock", 0, 0, 2)), -1);
  EXPECT_EQ(add_sys_prance(task("negative clock", 0, 0, -1)), -1);
  EXPECT_EQ(fatals.size(), 2u);
  EXPECT_EQ(entries_in_use(), 0);
}

TEST_F(Scheduler, EnablesOneShotsAndTheClockGoingBack) {
  int off = 0;
  int once = 'P';
  prs disabled = task("disabled", 0);
  disabled.enable = &off;
  prs pulse = task("pulse", 0, PRANCE_CONSUME);
  pulse.enable = &once;
  ASSERT_GT(add_sys_prance(disabled), 0);
  ASSERT_GT(add_sys_prance(pulse), 0);
  ASSERT_GT(add_sys_prance(task("one shot", 0, PRANCE_ONE_SHOT)), 0);
  ASSERT_GT(add_sys_prance(task("hourly", 3600000)), 0);
  EXPECT_EQ(tick(), "pulse one shot");
  EXPECT_EQ(once, 0);
  EXPECT_EQ(entries_in_use(), 3) << "the one-shot entry is free after its run";
  EXPECT_EQ(tick(), "");
  once = 'Y';
  EXPECT_EQ(tick(), "pulse");
  // The clock went back below the hourly task's last run: due at once.
  system_time = -1000;
  EXPECT_EQ(tick(), "hourly");
  EXPECT_EQ(tick(), "");
}

TEST_F(Scheduler, RunBookkeepingAndDisplayCallbacks) {
  static std::vector<std::string> rows;
  rows.clear();
  cKey_Base keys{};
  keys.task_row = [](int entry, int code) {
    rows.push_back(std::to_string(entry) + ":" + std::to_string(code));
  };
  keys.question = [](int n) { return n == 0 ? 1 : 0; };
  store_zero_functions(keys);
  const int runs_before = SYS_prance.runs;
  ASSERT_GT(add_sys_prance(task("skip", 100000)), 0);
  ASSERT_GT(add_sys_prance(task("Displays", 0)), 0);
  tick();
  tick();
  EXPECT_EQ(rows, (std::vector<std::string>{"1:1", "1:2", "1:1", "1:2"}));
  EXPECT_EQ(SYS_prance.entries[1].run_count, 2);
  EXPECT_EQ(SYS_prance.entries[1].last_run, 60);
  EXPECT_EQ(SYS_prance.runs - runs_before, 2);
  EXPECT_EQ(SYS_prance.running_index, -1);
  EXPECT_EQ(SYS_prance.running_mark, 0);
}

// A task that lets a second tick in (as a modal dialog would) is not
// re-entered; the other due tasks still run in the inner tick.
int nested_depth = 0;
int reentering_task() {
  ran.push_back(pub_prs.name);
  if (nested_depth++ == 0) prance_periodic(30);
  nested_depth--;
  return 0;
}

TEST_F(Scheduler, RunningTaskIsNotReentered) {
  ASSERT_GT(add_sys_prance(task("modal", 0, 0, CLOCK_TIME_MS, reentering_task)), 0);
  ASSERT_GT(add_sys_prance(task("beside", 0)), 0);
  // The outer tick runs "beside", then "modal", which lets in a tick that
  // runs only "beside" and skips the running "modal".
  EXPECT_EQ(tick(), "beside modal beside");
  EXPECT_EQ(SYS_prance.running_index, -1);
  EXPECT_EQ(SYS_prance.running_mark, 0);
  EXPECT_EQ(SYS_prance.last_index, 0) << "restored to the task that ran outside";
  EXPECT_EQ(tick(), "beside modal beside");
}

int self_deleting_task() {
  ran.push_back(pub_prs.name);
  del_prance(&SYS_prance, pub_prs);
  add_sys_prance(task("added by a task", 0));
  return 0;
}

TEST_F(Scheduler, TaskMayDeleteItselfAndRegisterOthers) {
  ASSERT_GT(add_sys_prance(task("self", 0, 0, CLOCK_TIME_MS, self_deleting_task)), 0);
  // The new task lands in entry 0, already passed over in this tick's order.
  EXPECT_EQ(tick(), "self");
  EXPECT_EQ(tick(), "added by a task");
}

TEST_F(Scheduler, CheckWordMismatchStillRuns) {
  ASSERT_GT(add_sys_prance(task("checked", 0)), 0);
  EXPECT_EQ(SYS_prance.entries[0].check_word, check_prance_vector(&SYS_prance.entries[0]));
  SYS_prance.entries[0].check_word ^= 1;
  EXPECT_EQ(tick(), "checked");
}

// A list of its own with a hook and kept host values, served beside the
// system list.
TEST_F(Scheduler, ListHookAndKeptValuesFrameEveryPass) {
  static std::vector<int> hook_codes;
  static int host_value = 5;
  hook_codes.clear();
  static int list_on = 'Y';
  static prs entries[4];
  static prs copy;
  static sClock* clocks[1] = {&Vclock_timer};
  static int* kept[2] = {&yes, &host_value};
  Sprance list{};
  strcpy(list.name, "Own");
  list.clock_count = 1;
  list.clocks = clocks;
  list.capacity = 4;
  list.current_copy = &copy;
  list.list_enable = &list_on;
  list.list_hook = [](int code, int) { hook_codes.push_back(code); };
  list.kept_count = 2;
  list.kept_values = kept;
  list.entries = entries;
  any_prance_list_init(&list);
  prs p = task("changes host value", 0, 0, CLOCK_TIME_MS, [] {
    host_value = 99;
    return 0;
  });
  ASSERT_GT(add_any_prance(&list, p), 0);
  tick();
  EXPECT_EQ(hook_codes, (std::vector<int>{4, 5}));
  EXPECT_EQ(host_value, 5) << "the pass writes the saved value back";
  EXPECT_STREQ(copy.name, "changes host value");
  list_on = 0;
  tick();
  EXPECT_EQ(hook_codes.size(), 2u) << "a disabled list makes no pass";
  any_prance_delete(&list);
}

}  // namespace
