// Cost of a trace line while the ongoing-details window is shown, set beside
// the same row appended to a bare Qt table of 600 rows in the same run: a
// row with the time and the text goes in on top, the 601st row leaves.
//
// BM_TraceLine/N and BM_BareTableRow/N time 100 lines added to a list that
// already shows N rows (wall time of the lines alone; the paint that follows
// at the next pass of the message loop is not timed), so the figures for
// N = 0 ... 500 show whether a line costs the same from the first row to the
// 600th. BM_TraceTick/K and BM_BareTableTick/K time the ticks of a running
// loop, one every 30 ms: K lines and the pass of the message loop after
// them, with the paints that fall in it. Both lists are painted under the
// same rule, at most every ONGO_PAINT_MS (the trace list's own pacing, given
// to the bare table too), so about one tick in 17 carries a paint.
//
// Runs on Qt's offscreen platform; DUROVAZOD_BENCH_QPA=xcb under xvfb-run
// runs it on an X server.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/trace.h"
#include "platform/vcl/vcl.h"
#include "shared/ring_buffer.h"

namespace {

constexpr int kTimedLines = 100;
constexpr int kBareRows = 600;
// The loop's ticks: 30 ms apart, 340 of them (about 20 paints each way).
constexpr int kTickMs = 30;
constexpr int kTicks = 340;

void start_window() {
  static bool started = false;
  if (started) return;
  started = true;
  const char* qpa = std::getenv("DUROVAZOD_BENCH_QPA");
  setenv("QT_QPA_PLATFORM", qpa && *qpa ? qpa : "offscreen", 1);
  Application = new TApplication;
  static char name[] = "trace_lines";
  char* argv[] = {name, nullptr};
  Application->Initialize(1, argv);
  Application->CreateForm(Win_Ongo);
  ongo_trace_on = 1;
  QApplication::processEvents();
}

// Texts as the call sites make them: a label and a value.
const std::vector<std::string>& texts() {
  static std::vector<std::string> t = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 1000; ++i) v.push_back("Robot Job_Step =" + std::to_string(i));
    return v;
  }();
  return t;
}

// An empty ring and list, as before the first line.
void empty_trace_list() {
  quick_allocate_buffer(&ongo_lines);
  ongo_refresh_list();
  trace_line_count = 0;
  QApplication::processEvents();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TraceLine(benchmark::State& state) {
  start_window();
  const int shown = static_cast<int>(state.range(0));
  for (auto _ : state) {
    empty_trace_list();
    for (int i = 0; i < shown; ++i) log_debug_line(texts()[i].c_str());
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimedLines; ++i) log_debug_line(texts()[shown + i].c_str());
    state.SetIterationTime(seconds_since(t0));
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * kTimedLines);
}
BENCHMARK(BM_TraceLine)->Arg(0)->Arg(200)->Arg(400)->Arg(500)->Arg(600)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// With the window closed the switch is off, as the tool button leaves it.
void BM_TraceLineWindowHidden(benchmark::State& state) {
  start_window();
  Win_Ongo->Hide();
  ongo_trace_on = 0;
  for (auto _ : state) log_debug_line(texts()[1].c_str());
  ongo_trace_on = 1;
  Win_Ongo->Show();
  QApplication::processEvents();
}
BENCHMARK(BM_TraceLineWindowHidden);

// The bare table: a window of the ongoing-details window's size with a Qt
// table of 600 rows and two columns, no headers.
struct Bare_Table {
  QWidget window;
  QTableWidget* table = new QTableWidget(kBareRows, 2, &window);
  Bare_Table() {
    window.resize(751, 495);
    table->setGeometry(0, 30, 751, 465);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setColumnWidth(0, 50);
    table->setColumnWidth(1, 751 - 55);
    window.show();
    QApplication::processEvents();
  }
  void empty() {
    table->clearContents();
    QApplication::processEvents();
  }
  // The row on top, the oldest gone.
  void append(double ms, const std::string& text) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%5.3f", ms * 0.001);
    table->insertRow(0);
    table->setItem(0, 0, new QTableWidgetItem(QString::fromUtf8(seconds)));
    table->setItem(0, 1, new QTableWidgetItem(QString::fromStdString(text)));
    table->removeRow(kBareRows);
  }
};

Bare_Table& bare() {
  start_window();
  static Bare_Table* b = new Bare_Table;
  return *b;
}

void BM_BareTableRow(benchmark::State& state) {
  Bare_Table& b = bare();
  const int shown = static_cast<int>(state.range(0));
  for (auto _ : state) {
    b.empty();
    for (int i = 0; i < shown; ++i) b.append(i, texts()[i]);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimedLines; ++i) b.append(shown + i, texts()[shown + i]);
    state.SetIterationTime(seconds_since(t0));
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * kTimedLines);
}
BENCHMARK(BM_BareTableRow)->Arg(0)->Arg(200)->Arg(400)->Arg(500)->Arg(600)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// One tick of the loop: the lines and the pass after them, timed; then the
// rest of the 30 ms untimed and without a pass, so that what the lines
// leave for the message loop (the paint when its time is up) is done in
// the next timed pass, as the loop's own pass does it.
template <typename Lines>
void loop_ticks(benchmark::State& state, Lines add_lines) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    add_lines();
    QApplication::processEvents();
    state.SetIterationTime(seconds_since(t0));
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(kTickMs));
  }
}

void BM_TraceTick(benchmark::State& state) {
  start_window();
  empty_trace_list();
  for (int i = 0; i < kBareRows; ++i) log_debug_line(texts()[i].c_str());
  const int lines = static_cast<int>(state.range(0));
  int next = 0;
  loop_ticks(state, [&] {
    for (int i = 0; i < lines; ++i) log_debug_line(texts()[next++ % 1000].c_str());
  });
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_TraceTick)->Arg(1)->Arg(11)->Arg(100)->Iterations(kTicks)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_BareTableTick(benchmark::State& state) {
  Bare_Table& b = bare();
  b.empty();
  for (int i = 0; i < kBareRows; ++i) b.append(i, texts()[i]);
  paint_at_most_every(b.table, ONGO_PAINT_MS);
  const int lines = static_cast<int>(state.range(0));
  int next = 0;
  loop_ticks(state, [&] {
    for (int i = 0; i < lines; ++i, ++next) b.append(next, texts()[next % 1000]);
  });
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_BareTableTick)->Arg(1)->Arg(11)->Arg(100)->Iterations(kTicks)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
