// Stage times: the averages and productivity of a line from the stage samples
// of the last three minutes.
#include "app/pallet_design/stage_times.h"
#include "tests/production/production_support.h"

using namespace production_test;

namespace {

// The cases add stage samples, move a hand-driven clock forward, update one line's statistics and
// check the figures. The clock, the plan and the sample count are globals because the lambdas
// installed as hooks capture nothing. SetUp has to install the clock before the first sample, and
// time moves only when a case adds to now_ms.
double now_ms = 0;
sStage_Plan plan{};
int samples_reported = 0;

class StageTimes : public Cell {
 protected:
  void SetUp() override {
    Cell::SetUp();
    now_ms = 1000000;
    // Ten places of two boxes make a pallet of 20, with no base stage asked for.
    plan = {0, 0, 10, 20, 2};
    samples_reported = 0;
    stage_clock = [] { return now_ms; };
    pall_line_hooks.line_plan = [](int, sStage_Plan* out) {
      *out = plan;
      return true;
    };
    pall_line_hooks.stage_sample_added = [](int) { samples_reported++; };
    // An update can leave a figure as it was, so values from an earlier case would show through.
    for (auto& s : stage_stats)
      for (double& v : s) v = 0;
    init_stage_time_rings();
  }
  void TearDown() override {
    stage_clock = nullptr;
    Cell::TearDown();
  }
  static void sample(int line, int stage, double ms) { add_stage_time_sample(line, {stage, ms, 0}); }
};

TEST_F(StageTimes, OnePlaceSampleGivesFourBoxesAMinute) {
  sample(0, 2, 10000);
  EXPECT_EQ(samples_reported, 1);
  now_ms += 10000;
  update_stage_time_stats(0);
  const double* s = stage_stats[0];
  EXPECT_DOUBLE_EQ(s[STAT_BOXES], 2);
  // Two boxes over the raised span are 2 x 60 / 30 = 4 a minute; over the real 10 s they would be
  // 12.
  EXPECT_DOUBLE_EQ(s[STAT_BOXES_PER_MIN], 4) << "the span is raised to 30 s";
  EXPECT_DOUBLE_EQ(s[STAT_PALLETS_PER_HOUR], 4.0 * 60 / 20);
  EXPECT_DOUBLE_EQ(s[STAT_PLACE_MS], 10000);
  // 10 places of 10 s make a pallet of 20 boxes: 5 s a box.
  EXPECT_DOUBLE_EQ(s[STAT_THEORETICAL], 12);
}

TEST_F(StageTimes, SamplesCountUpToThreeMinutesOld) {
  struct Case {
    double age;
    double boxes;
  } cases[] = {{180000, 2}, {180001, 0}};
  for (const Case& c : cases) {
    // Emptied so that each pass counts only its own sample; the averages are not cleared by this.
    init_stage_time_rings();
    sample(0, 2, 5000);
    now_ms += c.age;
    update_stage_time_stats(0);
    EXPECT_DOUBLE_EQ(stage_stats[0][STAT_BOXES], c.boxes) << c.age;
  }
  EXPECT_DOUBLE_EQ(stage_stats[0][STAT_PLACE_MS], 5000) << "the average stays without samples";
}

TEST_F(StageTimes, AMissingBaseTimeLeavesTheTheoreticalFigure) {
  plan.bring_base = 1;
  // A value the formula would not give, to show that the figure is left alone while the base
  // sample is missing.
  stage_stats[0][STAT_THEORETICAL] = 7;
  sample(0, 2, 10000);
  sample(0, 7, 99999);  // kept, counted nowhere
  now_ms += 1000;
  update_stage_time_stats(0);
  EXPECT_DOUBLE_EQ(stage_stats[0][STAT_THEORETICAL], 7);
  EXPECT_DOUBLE_EQ(stage_stats[0][STAT_PLACE_MS], 10000);
  EXPECT_EQ(num_in_buffer(&stage_time_rings[0]), 2);
  sample(0, 0, 30000);
  // This sample does not enter the figure: 30 s + 10 x 10 s = 130 s, over 20 boxes.
  sample(0, 1, 2000);
  now_ms += 1000;
  update_stage_time_stats(0);
  // A base of 30 s and ten places of 10 s for 20 boxes: 6.5 s a box.
  EXPECT_NEAR(stage_stats[0][STAT_THEORETICAL], 60000 / 6500.0, 1e-9);
}

TEST_F(StageTimes, NoPlanChangesNothing) {
  // Without boxes there is no pallet to divide by, so the update must keep the 3 set below.
  plan.total_boxes = 0;
  stage_stats[0][STAT_BOXES_PER_MIN] = 3;
  sample(0, 2, 1000);
  now_ms += 1000;
  update_stage_time_stats(0);
  EXPECT_DOUBLE_EQ(stage_stats[0][STAT_BOXES_PER_MIN], 3);
}

TEST_F(StageTimes, AFullRingDropsTheOldestSample) {
  // Durations run upwards from 1000; five samples too many push out 1000 to 1004, leaving 1005 as
  // the oldest.
  for (int i = 0; i < STAGE_RING_CAPACITY + 5; i++) sample(1, 2, 1000 + i);
  ASSERT_EQ(num_in_buffer(&stage_time_rings[1]), STAGE_RING_CAPACITY);
  EXPECT_DOUBLE_EQ(static_cast<sStage_Sample*>(position_in_buffer(&stage_time_rings[1], 0))->duration, 1005);
}

}  // namespace
