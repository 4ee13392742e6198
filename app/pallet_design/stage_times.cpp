/*
 * Keeps recent stage durations in one ring per line and turns them into averages, actual rates and
 * a rate computed from the pallet plan. Adding a sample stamps it, stores it and then calls a
 * hook; updating scans the ring, asks another hook for the plan and writes the line's row of
 * stage_stats. Both use the same clock, so sample ages can be compared, and either one allocates
 * the rings when they are first needed.
 */
#include "app/pallet_design/stage_times.h"

#include <algorithm>

#include "app/shell/trace_format.h"
#include "shared/stopwatch.h"

S0buffer stage_time_rings[MAX_PALL_LINES] = {};
double stage_stats[MAX_PALL_LINES][9] = {};
double (*stage_clock)() = nullptr;

namespace {

// Shortest span used for rates. One placement of 4 boxes 2 s ago would otherwise count as 120
// boxes a minute; over 30 s it counts as 8.
constexpr double MIN_SPAN_MS = 30000;

double elapsed_ms() { return stage_clock ? stage_clock() : sys_time_ms(); }

bool is_line(int line) { return line >= 0 && line < MAX_PALL_LINES; }

}  // namespace

// Covers only the lines that line_hook_count reports, so callers test their ring's data again
// afterwards.
void init_stage_time_rings() {
  const int lines = line_hook_count();
  for (int i = 0; i < lines; i++) {
    S0buffer* ring = &stage_time_rings[i];
    if (ring->capacity == 0) *ring = heap_buffer("stato", sizeof(sStage_Sample), STAGE_RING_CAPACITY);
    quick_allocate_buffer(ring);
  }
}

void add_stage_time_sample(int line, sStage_Sample sample) {
  if (!is_line(line)) return;
  S0buffer* ring = &stage_time_rings[line];
  if (!ring->data) init_stage_time_rings();
  if (!ring->data) return;
  // Any time set by the caller is overwritten, in this function's own copy.
  sample.time = elapsed_ms();
  put_to_buffer(ring, &sample);
  hook_call(pall_line_hooks.stage_sample_added, "stage_sample_added", line);
}

void update_stage_time_stats(int line) {
  if (!is_line(line)) return;
  const double now = elapsed_ms();
  double earliest = now;
  double sums[STAGE_COUNT] = {};
  int counts[STAGE_COUNT] = {};
  sStage_Plan plan{};
  // Without a plan, or with no boxes to divide by, the previous statistics stay.
  if (!hook_value(pall_line_hooks.line_plan, "line_plan", false, line, &plan) || plan.total_boxes == 0)
    return;
  S0buffer* ring = &stage_time_rings[line];
  if (!ring->data) init_stage_time_rings();
  const int n = ring->data ? num_in_buffer(ring) : 0;
  for (int i = 0; i < n; i++) {
    auto* s = static_cast<sStage_Sample*>(position_in_buffer(ring, i));
    if (!s || now - s->time > STAGE_WINDOW_MS) continue;
    earliest = std::min(earliest, s->time);
    if (s->stage >= 0 && s->stage < STAGE_COUNT) {
      sums[s->stage] += s->duration;
      counts[s->stage]++;
    }
  }
  double averages[STAGE_COUNT] = {};
  for (int k = 0; k < STAGE_COUNT; k++) {
    if (!counts[k]) continue;
    averages[k] = sums[k] / counts[k];
    tracef("%s =%6.8f", "STAGE TIME", averages[k]);
  }
  double* stats = stage_stats[line];
  double span = now - earliest;
  // No sample in the window: the actual rates become 0, while stage averages and the theoretical
  // rate keep their values.
  if (span == 0) {
    for (int k = STAT_BOXES; k <= STAT_PALLETS_PER_HOUR; k++) stats[k] = 0;
    return;
  }
  span = std::max(span, MIN_SPAN_MS);
  // With 2 boxes per placement, 15 placements in 180000 ms are 30 boxes, 10 a minute; at 40 boxes
  // per pallet that makes 15 pallets an hour.
  stats[STAT_BOXES] = plan.boxes_per_place * counts[2];
  stats[STAT_BOXES_PER_MS] = stats[STAT_BOXES] / span;
  stats[STAT_BOXES_PER_MIN] = stats[STAT_BOXES_PER_MS] * 60 * 1000;
  tracef("%s =%6.8f", "boxs_per_min", stats[STAT_BOXES_PER_MIN]);
  stats[STAT_PALLETS_PER_HOUR] = stats[STAT_BOXES_PER_MIN] * 60 / plan.total_boxes;
  // A stage without recent samples keeps its last average, so the plan calculation below can still
  // use it.
  for (int k = 0; k < 3; k++)
    if (counts[k]) stats[k] = averages[k];
  // A needed stage with no average yet would make the pallet time too short, so the theoretical
  // rate is not updated.
  if ((plan.bring_base && stats[STAT_BASE_MS] == 0) || (plan.paper_layers && stats[STAT_PAPER_MS] == 0) ||
      (plan.total_places && stats[STAT_PLACE_MS] == 0))
    return;
  // One base of 20000 ms, 4 papers of 10000 and 20 places of 5000 make 160000 ms; over 40 boxes
  // that is 4000 ms each, or 15 a minute.
  const double pallet_ms = plan.bring_base * stats[STAT_BASE_MS] + plan.paper_layers * stats[STAT_PAPER_MS] +
                           plan.total_places * stats[STAT_PLACE_MS];
  tracef("%s =%6.8f", "TIME PALL", pallet_ms / 1000);
  const double product_ms = pallet_ms / plan.total_boxes;
  tracef("%s =%6.8f", "TIME PROD", product_ms / 1000);
  tracef("%s =%d", "## Bases", plan.bring_base);
  tracef("%s =%d", "## Papers", plan.paper_layers);
  tracef("%s =%d", "## Places", plan.total_places);
  if (product_ms != 0) stats[STAT_THEORETICAL] = 60000 / product_ms;
}
