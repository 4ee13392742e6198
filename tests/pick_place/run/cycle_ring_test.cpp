// The cycle ring "PEVE": its capacity settled by "Extras:" at the first
// record, each record's code and clock time, a full ring replacing its
// oldest record, and a later raise of "Extras:" that waits for the next
// program start.
#include <gtest/gtest.h>

#include <string>

#include "app/pick_place/pp_start.h"
#include "shared/ring_buffer.h"
#include "shared/setup_items.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

namespace {

constexpr int EXTRAS_SLOT = 14;

// Changes only the setting in memory, cut to the size of the slot, so a test can alter it between
// two records.
void set_extras(const char* text) {
  str_set(Plint_Setup_Application.param_slots[EXTRAS_SLOT].value, text,
          sizeof Plint_Setup_Application.param_slots[EXTRAS_SLOT].value);
}

// The ring as a program that has appended nothing yet.
void fresh_ring() {
  // The ring is global, so records left by an earlier test would count here. Emptying it makes the
  // next add_pp_cycle_record a first record again, which settles the capacity anew: the case
  // "450xy" expects 450 right after "1200" gave 1200.
  release_buffer(&pp_cycle_ring);
  pp_cycle_ring.data = nullptr;
  pp_cycle_ring.count = 0;
  pp_cycle_ring.write_index = 0;
}

// Index 0 is the oldest record, so once a full ring takes another, the same index names a
// different record.
const sPP_Cycle_Record* record(int i) {
  return static_cast<const sPP_Cycle_Record*>(position_in_buffer(&pp_cycle_ring, i));
}

struct Extras_Case {
  const char* extras;
  int capacity;
};

class CycleRingCapacity : public ::testing::TestWithParam<Extras_Case> {
 protected:
  void TearDown() override {
    fresh_ring();
    set_extras("");
  }
};

TEST_P(CycleRingCapacity, TheFirstRecordSettlesTheCapacity) {
  fresh_ring();
  set_extras(GetParam().extras);
  // The two readings bracket the append; the bounds are inclusive because the clock may not
  // advance between them.
  const double before = sys_time_ms();
  add_pp_cycle_record(16);
  const double after = sys_time_ms();
  EXPECT_EQ(pp_cycle_ring.capacity, GetParam().capacity);
  ASSERT_EQ(num_in_buffer(&pp_cycle_ring), 1);
  EXPECT_EQ(record(0)->event_code, 16);
  EXPECT_GE(record(0)->time_ms, before);
  EXPECT_LE(record(0)->time_ms, after);
  for (char c : record(0)->reserved) ASSERT_EQ(c, 0);
}

// 300 is the floor: empty, wordy, negative or smaller values end there. Leading blanks are skipped
// and reading stops at the first non-digit, so "450xy" gives 450.
INSTANTIATE_TEST_SUITE_P(Extras, CycleRingCapacity,
                         ::testing::Values(Extras_Case{"", 300}, Extras_Case{"abc", 300}, Extras_Case{"-5", 300},
                                           Extras_Case{"299", 300}, Extras_Case{"300", 300},
                                           Extras_Case{"1200", 1200}, Extras_Case{"450xy", 450},
                                           Extras_Case{"  600", 600}));

TEST(CycleRing, TheRecordAfterAFullRingReplacesTheOldestAndARaiseWaitsForTheNextStart) {
  fresh_ring();
  set_extras("300");
  // Only the first record gets code 7, so its loss shows when the ring wraps.
  for (int i = 0; i < 300; i++) add_pp_cycle_record(i == 0 ? 7 : 16);
  ASSERT_EQ(num_in_buffer(&pp_cycle_ring), 300);
  EXPECT_EQ(record(0)->event_code, 7);
  // Copied before the next append, after which this record is expected at index 0.
  const double second = record(1)->time_ms;
  set_extras("1000");
  add_pp_cycle_record(16);
  EXPECT_EQ(pp_cycle_ring.capacity, 300);
  EXPECT_EQ(num_in_buffer(&pp_cycle_ring), 300);
  EXPECT_EQ(record(0)->event_code, 16) << "the first record was replaced";
  EXPECT_EQ(record(0)->time_ms, second);
  EXPECT_GE(record(299)->time_ms, record(298)->time_ms);
  EXPECT_EQ(record(299)->event_code, 16);
  fresh_ring();
  set_extras("");
}

}  // namespace
