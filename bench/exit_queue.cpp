// The exit queue display: update_que_info writing ten exit buffers of 100
// lots each into the queue grids of ten conveyor columns of the real
// palletising front page (graphical layout, offscreen), beside formatting the
// same 6,000 cell texts into plain strings in the same run. The share of the
// 30 ms main-loop tick is the counter "tick_share_pct"; the goal for the
// display is under 10 %.
#include "bench/cell_bench.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/palletising/front_registry.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/store/item_lookup.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/exit/exit_queue.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/exit/mezure_dog.h"
#include "app/vision/vision_start.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"

namespace {

constexpr int CONVEYORS = 10;
constexpr int LINES = 3;

// Two cameras of five outputs leading to the conveyors K0 to K9, each
// conveyor a row of "Conveyors:", every buffer full: lots of the three lines
// and rejects in turn.
bool make_cell() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  show_main_window();
  pall_test::Cell cell = exit_area_cell();
  std::vector<std::vector<std::string>> rows;
  for (int k = 0; k < CONVEYORS; k++) rows.push_back({"K" + std::to_string(k)});
  pall_test::add_lines(&cell.application, pall_test::table("Conveyors:", {"Conveyor."}, rows));
  cell.items["Vision"]["V"] = {"Total_Num_Of_Cameras: 2", "Camera[1]: C0", "Camera[2]: C1"};
  for (int c = 0; c < 2; c++) {
    std::vector<std::string> lines = {"Camera_Title: Exit " + std::to_string(c), "Num_Outputs: 5"};
    for (int j = 1; j <= 5; j++) lines.push_back("Output[" + std::to_string(j) + "]: " + std::to_string(j));
    for (int j = 1; j <= 5; j++) lines.push_back("O_Lines[" + std::to_string(j) + "]: 1");
    for (int j = 1; j <= 5; j++)
      lines.push_back("O_Conveyor[" + std::to_string(j) + "]: K" + std::to_string(c * 5 + j - 1));
    cell.items["Cameras"]["C" + std::to_string(c)] = lines;
  }
  cell.items["Pallettes"]["PA"] = {"Base: Base"};
  cell.items["Pall_Bases"]["Base"] = {"Side_X: 1200", "Side_Y: 800"};
  pall_test::start_cell(cell, register_vision_groups);
  ongo_trace_on = 0;
  measurement_dog_step(&mezure_dog);  // the sequence's first tick makes the exit buffers
  if (front_screen_count < 1 || front_screens[0].conveyor_count != CONVEYORS || exit_buffer_count != CONVEYORS)
    return false;
  for (int n = 0; n < LINES; n++) str_set(pall_line_dogs[n].pattern_name, "PA", sizeof pall_line_dogs[n].pattern_name);
  for (int k = 0; k < CONVEYORS; k++)
    for (int i = 0; i < MEZ_EXIT_BUFFER_LOTS; i++) {
      sLot lot{};
      lot.valid = 1;
      lot.input_line = i % (LINES + 1);  // every fourth a reject
      lot.output_line = lot.input_line % LINES;
      add_to_buffer(&exit_buffers[k], &lot);
    }
  update_que_info();
  return true;
}

void BM_UpdateQueInfo(benchmark::State& state) {
  if (!cell_started(state, make_cell, "no front page with ten conveyor columns")) return;
  for (auto _ : state) update_que_info();
  report_tick_share(state);
}
BENCHMARK(BM_UpdateQueInfo)->Unit(benchmark::kMillisecond);

const char* field(int line, const char* key) {
  sUser* item = get_pall_line(line);
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

// The same texts, each lot's six cells, into strings, each line's texts
// looked up once per refresh as the display does.
void BM_FormatQueueTexts(benchmark::State& state) {
  if (!cell_started(state, make_cell, "no front page with ten conveyor columns")) return;
  std::vector<std::string> texts(CONVEYORS * MEZ_EXIT_BUFFER_LOTS * 6);
  for (auto _ : state) {
    struct Line {
      bool known = false;
      std::string title, segment, pattern;
    } lines[LINES];
    auto line = [&](int n) -> const Line& {
      Line& l = lines[n];
      if (!l.known) {
        l.known = true;
        l.title = field(n, "Line_Title:");
        l.segment = field(n, "input_segment_title:");
        sUser* pattern = get_item_by_name(GRP_PALLETTE, pall_line_dogs[n].pattern_name);
        l.pattern = pattern ? pattern->Name : "";
      }
      return l;
    };
    size_t t = 0;
    for (int k = 0; k < CONVEYORS; k++)
      for (int i = 0; i < exit_buffers[k].count; i++) {
        const sLot* lot = exit_buffer_lot(&exit_buffers[k], i);
        texts[t++] = std::to_string(i + 1);
        const bool reject = lot->input_line < 0 || lot->input_line >= LINES;
        texts[t++] = reject ? "פסול" : line(lot->output_line).title;
        texts[t++].clear();
        texts[t++] = reject ? "REJECT" : line(lot->input_line).segment;
        texts[t++].clear();
        texts[t++] = reject ? "" : line(lot->output_line).pattern;
      }
    benchmark::DoNotOptimize(texts.data());
  }
  report_tick_share(state);
}
BENCHMARK(BM_FormatQueueTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_cell_benchmarks(argc, argv); }
