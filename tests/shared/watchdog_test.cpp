/*
 * Checks the table of registered watchdogs, active_dogs, and the pass that steps them.
 * add_active_dog puts the caller's record in a free slot, or in a matching one under DOG_REUSE,
 * and update_dog_fn walks the slots in order and calls the step functions of the active ones. The
 * table holds pointers, so a record stays with its owner and has to outlive its use there. Step
 * functions and the display callback write into the shared events list, which shows their order.
 */
#include "shared/watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/stopwatch.h"
#include "tests/shared/runtime_test_support.h"

namespace {

std::vector<std::string> events;
using namespace runtime_test;

bool display_shown = false;

// Advances step at each call, so step also tells how often a dog was called since it was
// registered.
long count_step(sDog* dog) {
  events.push_back(dog->name);
  dog->step++;
  return 0;
}
void record_row(int slot, int code) {
  events.push_back("row " + std::to_string(slot) + ":" + std::to_string(code));
}
// Yes to number 1 alone, and only while display_shown is set; the display callbacks of
// update_dog_fn depend on it.
int question(int n) { return n == 1 && display_shown; }

// A palletising line keeps its run-time data behind the library's fields.
struct Line_Monitor {
  sDog dog;
  int boxes;
};

class Watchdogs : public ::testing::Test {
 protected:
  // The callbacks go in before dog_init empties the table, and events is cleared last so that
  // nothing from the set-up is left in it.
  void SetUp() override {
    cKey_Base keys = tracing_host();
    keys.dog_row = record_row;
    keys.question = question;
    store_zero_functions(keys);
    display_shown = false;
    dog_init(0);
    events.clear();
  }
  // The slots point to records that end with the test, and the callbacks write into this suite's
  // events, so both are withdrawn here.
  void TearDown() override {
    reset_dogs();
    store_zero_functions(cKey_Base{});
  }
  int slots_in_use() {
    int n = 0;
    for (sDog* d : active_dogs) n += d != nullptr;
    return n;
  }
  // More than the 35 slots of the table, so that there is a record left to be refused.
  sDog dogs[40] = {};
};

TEST_F(Watchdogs, RegistrationFillsTheLibraryFields) {
  static sLangText states[2] = {{"Idle", "Idle", "", "", 0, {}},
                                {"Init", "Initialising", "", "", 0, {}}};
  Line_Monitor line{};
  line.dog.step = 7;
  line.dog.error = 3;
  line.boxes = 12;
  ASSERT_EQ(add_active_dog(DOG_WORKING, "Monitor Pall", &line.dog, count_step, states, 2), 1);
  EXPECT_EQ(active_dogs[0], &line.dog);
  EXPECT_EQ(line.dog.active, 1);
  EXPECT_EQ(line.dog.step, 0);
  EXPECT_EQ(line.dog.error, 0);
  EXPECT_EQ(line.dog.flags, DOG_WORKING);
  EXPECT_STREQ(line.dog.name, "Monitor Pall");
  EXPECT_EQ(line.boxes, 12) << "owner data is not touched";
  EXPECT_EQ(dogs_on, 'Y');
  EXPECT_STREQ(dog_state_name(&line.dog), "Idle");
  update_dog_fn();
  EXPECT_STREQ(dog_state_name(&line.dog), "Initialising");
  update_dog_fn();
  EXPECT_STREQ(dog_state_name(&line.dog), "") << "a step beyond the state names has no name";
}

TEST_F(Watchdogs, LongNamesAreCut) {
  const std::string name(120, 'n');
  ASSERT_EQ(add_active_dog(0, name.c_str(), &dogs[0], count_step, nullptr, 0), 1);
  EXPECT_EQ(std::string(dogs[0].name), name.substr(0, 79));
}

TEST_F(Watchdogs, FullTableRefusesTheThirtySixthWithATrace) {
  for (int i = 0; i < MAX_DOGS; i++)
    ASSERT_EQ(
        add_active_dog(0, ("dog " + std::to_string(i)).c_str(), &dogs[i], count_step, nullptr, 0),
        1);
  traces.clear();
  EXPECT_EQ(add_active_dog(0, "one too many", &dogs[MAX_DOGS], count_step, nullptr, 0), 0);
  EXPECT_EQ(traces, std::vector<std::string>{"Dog Table Full one too many"});
  // The refused dog is not stepped: 35 events, the last from dog 34.
  update_dog_fn();
  EXPECT_EQ(events.size(), static_cast<size_t>(MAX_DOGS));
  EXPECT_EQ(events.back(), "dog 34");
}

TEST_F(Watchdogs, ReuseFlagReplacesBySameRecordOrSameName) {
  ASSERT_EQ(add_active_dog(0, "Mon Robot ", &dogs[0], count_step, nullptr, 0), 1);
  ASSERT_EQ(add_active_dog(0, "Monitor Pall", &dogs[1], count_step, nullptr, 0), 1);
  dogs[0].step = 4;
  dogs[0].error = 1;
  // The same record under a new name takes its old slot, back at step 0.
  ASSERT_EQ(add_active_dog(DOG_REUSE, "Mon Robot 2", &dogs[0], count_step, nullptr, 0), 1);
  EXPECT_EQ(active_dogs[0], &dogs[0]);
  EXPECT_EQ(dogs[0].step, 0);
  EXPECT_EQ(dogs[0].error, 0);
  // Another record under a registered name takes that name's slot.
  ASSERT_EQ(add_active_dog(DOG_REUSE, "Monitor Pall", &dogs[2], count_step, nullptr, 0), 1);
  EXPECT_EQ(active_dogs[1], &dogs[2]);
  EXPECT_EQ(slots_in_use(), 2);
  // The number in the trace is the slot: 0 for the match by record, 1 for the match by name.
  EXPECT_TRUE(traced("Add Iden =0"));
  EXPECT_TRUE(traced("Add same =1"));
}

TEST_F(Watchdogs, WithoutReuseTheSameRecordIsSteppedTwice) {
  ASSERT_EQ(add_active_dog(0, "seq", &dogs[0], count_step, nullptr, 0), 1);
  ASSERT_EQ(add_active_dog(0, "seq", &dogs[0], count_step, nullptr, 0), 1);
  EXPECT_EQ(slots_in_use(), 2);
  update_dog_fn();
  // Both slots hold the same pointer, so one pass calls it twice.
  EXPECT_EQ(dogs[0].step, 2);
}

TEST_F(Watchdogs, InactiveAndStepLessDogsKeepTheirSlots) {
  ASSERT_EQ(add_active_dog(0, "stopped", &dogs[0], count_step, nullptr, 0), 1);
  ASSERT_EQ(add_active_dog(0, "no step", &dogs[1], nullptr, nullptr, 0), 1);
  ASSERT_EQ(add_active_dog(0, "running", &dogs[2], count_step, nullptr, 0), 1);
  // The pass skips an inactive dog and one without a step function, but both still appear in
  // ongo_list; setting active again is enough to resume.
  dogs[0].active = 0;
  update_dog_fn();
  EXPECT_EQ(events, std::vector<std::string>{"running"});
  traces.clear();
  ongo_list();
  EXPECT_EQ(traces, (std::vector<std::string>{"## DogList stopped", "## DogList no step",
                                              "## DogList running"}));
  dogs[0].active = 1;
  events.clear();
  update_dog_fn();
  EXPECT_EQ(events, (std::vector<std::string>{"stopped", "running"}));
}

TEST_F(Watchdogs, DisplayCallbacksWhenTheDisplayIsShown) {
  update_dog_fn();
  EXPECT_TRUE(events.empty()) << "no display callbacks while it is not shown";
  display_shown = true;
  EXPECT_EQ(show_updated_dog_cycle(), 1);
  update_dog_fn();
  ASSERT_EQ(events.size(), static_cast<size_t>(MAX_DOGS)) << "code 1 for every slot";
  EXPECT_EQ(events[34], "row 34:1");
  ASSERT_EQ(add_active_dog(0, "seq", &dogs[0], count_step, nullptr, 0), 1);
  events.clear();
  update_dog_fn();
  // An occupied slot gets code 1 before its step and code 2 after it; an empty one, such as slot
  // 1, gets code 1 alone.
  EXPECT_EQ(events[0], "row 0:1");
  EXPECT_EQ(events[1], "seq");
  EXPECT_EQ(events[2], "row 0:2");
  EXPECT_EQ(events[3], "row 1:1");
}

TEST_F(Watchdogs, InitResetAndWorkingDogs) {
  ASSERT_EQ(add_active_dog(DOG_WORKING, "reset link", &dogs[0], count_step, nullptr, 0), 1);
  ASSERT_EQ(add_active_dog(0, "Mon Robot ", &dogs[1], count_step, nullptr, 0), 1);
  dog_init(1);
  EXPECT_EQ(slots_in_use(), 2);
  // Frees the slots registered with DOG_WORKING, here slot 0; dog_init(1) before it left both in
  // place, while dog_init(0) at the end empties the table.
  set_working_dogs_inactive();
  EXPECT_EQ(active_dogs[0], nullptr);
  EXPECT_EQ(active_dogs[1], &dogs[1]);
  EXPECT_EQ(dogs[0].active, 1) << "the record itself is untouched";
  // A new registration takes the freed slot 0.
  ASSERT_EQ(add_active_dog(0, "seq", &dogs[2], count_step, nullptr, 0), 1);
  EXPECT_EQ(active_dogs[0], &dogs[2]);
  dog_init(0);
  EXPECT_EQ(slots_in_use(), 0);
}

std::vector<double> seen_times;
long note_time(sDog*) {
  seen_times.push_back(dog_time);
  return 0;
}

TEST_F(Watchdogs, DogTimeIsTakenOnceAtTheStartOfEachPass) {
  seen_times.clear();
  ASSERT_EQ(add_active_dog(0, "a", &dogs[0], note_time, nullptr, 0), 1);
  ASSERT_EQ(add_active_dog(0, "b", &dogs[1], note_time, nullptr, 0), 1);
  update_dog_fn();
  sys_delay_ms(5);
  update_dog_fn();
  ASSERT_EQ(seen_times.size(), 4u);
  EXPECT_EQ(seen_times[0], seen_times[1]);
  EXPECT_EQ(seen_times[2], seen_times[3]);
  // Asks for 4 of the 5 ms waited, which leaves room for rounding of the clock.
  EXPECT_GE(seen_times[2] - seen_times[0], 4.0);
}

}  // namespace
