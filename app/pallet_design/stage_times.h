// Stage times of the palletising cycle (bringing a base pallet, laying a
// paper sheet, placing boxes) per line, and from the samples of the last
// three minutes the line's average stage times, its actual productivity and
// the productivity its pallet plan allows.
#pragma once

#include "app/pallet_design/pall_line_hooks.h"
#include "shared/ring_buffer.h"

struct sStage_Sample {
  int stage;        // 0 base, 1 paper, 2 place; 3 to 5 averaged, not used further
  double duration;  // ms
  double time;      // the millisecond clock when the sample was added
};

constexpr int STAGE_RING_CAPACITY = 100;
constexpr int STAGE_COUNT = 6;
constexpr double STAGE_WINDOW_MS = 180000;

// stage_stats entries.
constexpr int STAT_BASE_MS = 0, STAT_PAPER_MS = 1, STAT_PLACE_MS = 2, STAT_BOXES = 4,
              STAT_BOXES_PER_MS = 5, STAT_BOXES_PER_MIN = 6, STAT_PALLETS_PER_HOUR = 7,
              STAT_THEORETICAL = 8;

extern S0buffer stage_time_rings[MAX_PALL_LINES];
extern double stage_stats[MAX_PALL_LINES][9];
// The millisecond clock of the samples: null reads the library's clock;
// tests set their own.
extern double (*stage_clock)();

void init_stage_time_rings();
void add_stage_time_sample(int line, sStage_Sample sample);
void update_stage_time_stats(int line);
