// Trace lines in the ongoing-details window, and the rows the library draws
// of its watchdogs and tasks.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTableWidget>
#include <cstring>
#include <string>
#include <vector>

#include "app/program/start_up.h"
#include "app/shell/trace.h"
#include "shared/matrix.h"
#include "shared/periodic_tasks.h"
#include "shared/ring_buffer.h"
#include "shared/watchdog.h"
#include "tests/shell/traced_lines.h"
#include "tests/vcl/offscreen_app.h"

namespace {

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_trace_window(); }
  void TearDown() override { forget_traces(); }
  std::string cell(int c, int r) { return String(Win_Ongo->List->Cells[c][r]).utf8(); }
};

}  // namespace

TEST_F(TraceTest, NothingIsStoredWhileTracingIsOffOrTheWindowHidden) {
  ongo_trace_on = 0;
  log_debug_line("off");
  EXPECT_EQ(num_in_buffer(&ongo_lines), 0);
  ongo_trace_on = 1;
  Win_Ongo->Hide();
  log_debug_line("hidden");
  EXPECT_EQ(num_in_buffer(&ongo_lines), 0);
  Win_Ongo->Show();
  log_debug_line("shown");
  EXPECT_EQ(num_in_buffer(&ongo_lines), 1);
  EXPECT_EQ(cell(1, 0), "shown");
}

TEST_F(TraceTest, LinesTracedAfterTheWindowWasFreedGoNowhere) {
  Win_Ongo->Show();
  delete Win_Ongo;
  EXPECT_EQ(Win_Ongo, nullptr);
  const int before = num_in_buffer(&ongo_lines);
  log_debug_line("after the window");
  EXPECT_EQ(num_in_buffer(&ongo_lines), before);
}

TEST_F(TraceTest, NewestFirstWithTheGapToTheOlderLine) {
  log_debug_line("first");
  run_for(120);
  log_debug_line("second");
  run_for(60);
  log_debug_line("third");
  EXPECT_EQ(Win_Ongo->List->ColCount, 2);
  EXPECT_EQ(cell(1, 0), "third");
  EXPECT_EQ(cell(1, 1), "second");
  EXPECT_EQ(cell(1, 2), "first");
  // Relative: each row but the oldest shows the seconds to the next older line.
  double gap0 = std::stod(cell(0, 0)), gap1 = std::stod(cell(0, 1));
  EXPECT_GE(gap0, 0.055);
  EXPECT_LT(gap0, 0.5);
  EXPECT_GE(gap1, 0.115);
  EXPECT_LT(gap1, 1.0);
  EXPECT_EQ(cell(0, 2), "");
  // Absolute: the seconds since the trace start, the newest the largest.
  Win_Ongo->Relative->Checked = false;
  ongo_refresh_list();
  EXPECT_GT(std::stod(cell(0, 0)), std::stod(cell(0, 2)));
  save_grab(Win_Ongo->widget(), "trace_window");
}

TEST_F(TraceTest, KindFiltersHideLinesThatStayInTheRing) {
  log_com_line("com");
  log_debug_line("debug");
  log_line(2, "dde");
  EXPECT_EQ(num_in_buffer(&ongo_lines), 3);
  EXPECT_EQ(cell(1, 0), "dde");
  EXPECT_EQ(cell(1, 1), "debug");
  EXPECT_EQ(cell(1, 2), "");  // Com is unchecked at start
  QTest::mouseClick(Win_Ongo->Com->widget(), Qt::LeftButton, {}, QPoint(6, 8));
  ASSERT_TRUE(Win_Ongo->Com->Checked);
  EXPECT_EQ(cell(1, 2), "com");
  Win_Ongo->Debug->Checked = false;
  ongo_refresh_list();
  EXPECT_EQ(cell(1, 0), "dde");
  EXPECT_EQ(cell(1, 1), "com");
  EXPECT_EQ(cell(1, 2), "");  // the rows below the shown ones are blanked
}

TEST_F(TraceTest, LongLinesAreCutAndAtMost601RowsAreFilled) {
  std::string long_line(400, 'z');
  log_debug_line(long_line.c_str());
  EXPECT_EQ(cell(1, 0).size(), 249u);
  Win_Ongo->Hide();  // fill the ring cheaply, then draw once
  ongo_trace_on = 1;
  Win_Ongo->Show();
  for (int i = 0; i < 700; ++i) {
    sOngo_Line line{};
    line.kind = 4;
    snprintf(line.text, sizeof line.text, "line %d", i);
    put_to_buffer(&ongo_lines, &line);
  }
  ongo_refresh_list();
  EXPECT_EQ(shown_rows, 601);
  EXPECT_EQ(cell(1, 0), "line 699");
  EXPECT_EQ(cell(1, 600), "line 99");
  EXPECT_EQ(cell(1, 601), "");
}

namespace {
// Every text of the list's first rows, column by column.
std::vector<std::string> list_texts(int rows) {
  std::vector<std::string> texts;
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < rows; ++r) texts.push_back(String(Win_Ongo->List->Cells[c][r]).utf8());
  return texts;
}

// Counts the paint events of a widget.
struct Paint_Counter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};
}  // namespace

// Lines traced one by one give the rows a full redraw from the ring gives:
// the newest 601 shown lines, newest first, with their times, under either
// time mode and with lines the filters hide.
TEST_F(TraceTest, LinesTracedOneByOneShowWhatARedrawFromTheRingShows) {
  for (bool relative : {false, true}) {
    SCOPED_TRACE(relative ? "relative" : "absolute");
    Win_Ongo->Relative->Checked = relative;
    ongo_refresh_list();
    for (int i = 0; i < 900; ++i) {
      char text[32];
      snprintf(text, sizeof text, "%s %d", relative ? "rel" : "abs", i);
      log_line(i % 7 == 3 ? ONGO_COM : ONGO_DEBUG, text);  // Com is unchecked: hidden
      if (i % 100 == 0) run_for(2);
    }
    EXPECT_EQ(shown_rows, 601);
    EXPECT_EQ(cell(1, 0), relative ? "rel 898" : "abs 898");  // 899 is a communication line
    EXPECT_EQ(cell(1, 601), "");
    const std::vector<std::string> traced = list_texts(602);
    ongo_refresh_list();
    const std::vector<std::string> redrawn = list_texts(602);
    for (size_t k = 0; k < traced.size(); ++k) {
      // The oldest row's gap is kept from before, in both ways of drawing.
      if (relative && k == 600) continue;
      EXPECT_EQ(traced[k], redrawn[k]) << "column " << k / 602 << " row " << k % 602;
    }
  }
  // Ticking Com shows the communication lines again, in their places.
  Win_Ongo->Com->Checked = true;
  log_debug_line("after");
  EXPECT_EQ(cell(1, 0), "after");
  EXPECT_EQ(cell(1, 1), "rel 899");
  EXPECT_EQ(cell(1, 5), "rel 895");
  EXPECT_EQ(num_in_buffer(&ongo_lines), ONGO_LINES);
}

// However many lines arrive, the list is painted once, when the message loop
// runs next, not while each line is traced.
// The lines of a pass are painted together, and the list rests for a
// moment after each paint: lines that keep coming are painted once a
// moment, the last of them when the moment is over.
TEST_F(TraceTest, TheListIsPaintedOncePerPassAndRestsAfterEachPaint) {
  QWidget* viewport = static_cast<QAbstractScrollArea*>(Win_Ongo->List->widget())->viewport();
  Paint_Counter counter;
  viewport->installEventFilter(&counter);
  log_debug_line("first");
  run_for(ONGO_PAINT_MS + 100);
  ASSERT_GT(counter.paints, 0) << "the list is not painted on this platform";
  counter.paints = 0;
  for (int i = 0; i < 200; ++i) log_debug_line("line");
  run_for(50);
  EXPECT_EQ(counter.paints, 1) << "the lines of a pass in one paint";
  EXPECT_EQ(cell(1, 0), "line");
  EXPECT_EQ(cell(1, 200), "first");
  log_debug_line("next");
  run_for(50);
  EXPECT_EQ(counter.paints, 1) << "painted again before its rest was over";
  run_for(ONGO_PAINT_MS + 100);  // the rest began 50 ms ago; 150 ms for the timer on a busy machine
  EXPECT_EQ(counter.paints, 2) << "the line that came in the rest, when it is over";
  EXPECT_EQ(cell(1, 0), "next");
  counter.paints = 0;
  run_for(ONGO_PAINT_MS + 100);
  EXPECT_EQ(counter.paints, 0) << "nothing new, nothing painted";
  viewport->removeEventFilter(&counter);
}

namespace {
// The row changes of a grid's model, and the texts of the grid's first
// column of texts as its viewport's paints found them (read from the table
// itself, not through Cells, which brings the grid up to date first).
struct Row_Watch : QObject {
  QTableWidget* table;
  int insertions = 0, removals = 0, rows_inserted = 0;
  std::vector<std::vector<std::string>> painted;
  explicit Row_Watch(TStringGrid* grid) : table(static_cast<QTableWidget*>(grid->widget())) {
    connect(table->model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
      ++insertions;
      rows_inserted += last - first + 1;
    });
    connect(table->model(), &QAbstractItemModel::rowsRemoved, this, [this] { ++removals; });
    table->viewport()->installEventFilter(this);
  }
  std::string text(int row) const {
    const QTableWidgetItem* it = table->item(row, 1);
    return it ? it->text().toStdString() : std::string();
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted.push_back({text(0), text(1), text(89), text(90)});
    return false;
  }
};
}  // namespace

// A traced line goes into the ring and nothing of the grid changes until
// the list is painted: then the lines that waited take their rows in one
// step, before the paint draws them, and they are the rows a redraw from
// the ring gives.
TEST_F(TraceTest, TracedLinesTakeTheirRowsAtOnceRightBeforeThePaint) {
  for (bool relative : {false, true}) {
    SCOPED_TRACE(relative ? "relative" : "absolute");
    Win_Ongo->Relative->Checked = relative;
    log_debug_line("first");
    run_for(ONGO_PAINT_MS + 100);  // painted, and at rest
    Row_Watch watch(Win_Ongo->List);
    for (int i = 0; i < 100; ++i) log_line(i % 10 == 5 ? ONGO_COM : ONGO_DEBUG, ("line " + std::to_string(i)).c_str());
    EXPECT_EQ(watch.insertions + watch.removals, 0) << "rows changed while tracing";
    EXPECT_EQ(watch.text(0), "first");
    ASSERT_TRUE(run_until([&] { return !watch.painted.empty(); }, 2 * ONGO_PAINT_MS))
        << "the list is not painted on this platform";
    EXPECT_EQ(watch.painted.front(), (std::vector<std::string>{"line 99", "line 98", "line 0", "first"}))
        << "the first paint draws every line that waited";
    EXPECT_EQ(watch.insertions, 1);
    EXPECT_EQ(watch.removals, 1);
    EXPECT_EQ(watch.rows_inserted, 90);  // the communication lines are hidden
    // Lines that come while the list rests wait for the paint after it.
    for (int i = 100; i < 700; ++i) log_debug_line(("line " + std::to_string(i)).c_str());
    run_for(50);
    EXPECT_EQ(watch.insertions, 1);
    EXPECT_EQ(watch.text(0), "line 99");
    const size_t paints = watch.painted.size();
    EXPECT_TRUE(run_until([&] { return watch.painted.size() > paints; }, 2 * ONGO_PAINT_MS));
    EXPECT_EQ(watch.insertions, 2);
    EXPECT_EQ(watch.painted.back()[0], "line 699") << "taken in before the paint";
    EXPECT_EQ(shown_rows, 601);
    const std::vector<std::string> traced = list_texts(602);
    ongo_refresh_list();
    const std::vector<std::string> redrawn = list_texts(602);
    for (size_t k = 0; k < traced.size(); ++k)
      EXPECT_EQ(traced[k], redrawn[k]) << "column " << k / 602 << " row " << k % 602;
    forget_traces();
    fresh_trace_window();
  }
}

// A paint of the trace window that another of its controls asks for at
// once paints whatever of the window waits, the list too: the lines traced
// since the list's last paint are in its rows when it is drawn.
TEST_F(TraceTest, APaintAskedByAnotherControlOfTheWindowDrawsTheLinesThatWaited) {
  QTableWidget* table = static_cast<QTableWidget*>(Win_Ongo->List->widget());
  Row_Watch watch(Win_Ongo->List);
  log_debug_line("first");
  ASSERT_TRUE(run_until([&] { return !watch.painted.empty(); }, 2 * ONGO_PAINT_MS))
      << "the list is not painted on this platform";
  // The rest after that paint begins and ends; then nothing holds the list.
  ASSERT_TRUE(run_until([&] { return !table->updatesEnabled(); }, ONGO_PAINT_MS));
  ASSERT_TRUE(run_until([&] { return table->updatesEnabled(); }, 3 * ONGO_PAINT_MS));
  const size_t paints = watch.painted.size();
  log_debug_line("late");
  EXPECT_EQ(watch.text(0), "first") << "the line waits for the paint";
  Win_Ongo->Com->Repaint();
  ASSERT_GT(watch.painted.size(), paints) << "the list is painted with the window";
  EXPECT_EQ(watch.painted.back()[0], "late");
  EXPECT_EQ(watch.painted.back()[1], "first");
}

TEST_F(TraceTest, TheGridIsClearedAtThe1002ndLineSinceTheLastClearing) {
  Win_Ongo->Hide();  // lines are counted, not stored, while hidden
  Win_Ongo->List->Cells[0][5] = "stale";
  for (int i = 0; i < 1001; ++i) log_debug_line("x");
  EXPECT_EQ(trace_line_count, 1001);
  EXPECT_EQ(String(Win_Ongo->List->Cells[0][5]).utf8(), "stale");
  double start = trace_start_ms;
  run_for(20);
  log_debug_line("x");
  EXPECT_EQ(trace_line_count, 0);
  EXPECT_GT(trace_start_ms, start);
  EXPECT_EQ(String(Win_Ongo->List->Cells[0][5]).utf8(), "");
}

TEST_F(TraceTest, PageQuestionsOfTheLibrary) {
  struct Case {
    int page;
    int n;
    int expected;
  };
  const Case cases[] = {{2, 0, 1}, {1, 1, 1}, {3, 2, 1}, {1, 0, 0}, {0, 1, 0},
                        {2, 2, 0}, {4, 3, 0}, {1, -1, 0}};
  for (const Case& c : cases) {
    Win_Ongo->Pages->ActivePageIndex = c.page;
    EXPECT_EQ(is_trace_page_shown(c.n), c.expected) << c.page << " " << c.n;
  }
  Win_Ongo->Pages->ActivePageIndex = 1;
  Win_Ongo->Hide();
  EXPECT_EQ(is_trace_page_shown(1), 0);
}

namespace {
sLangText robot_states[] = {{"Idle", "Idle", "", "", 0, {}}, {"Connect", "Connect", "", "", 0, {}}};
long step_robot(sDog* d) {
  d->step = 1;
  return 0;
}
int poll_task() { return 0; }
}  // namespace

TEST_F(TraceTest, WatchdogAndTaskRowsAsTheLibraryRunsThem) {
  register_host_callbacks();
  dog_init(0);
  prance_init();
  static sDog robot{};
  robot.stop = 1;
  robot.initialised = 1;
  ASSERT_EQ(add_active_dog(0, "Mon Robot ", &robot, step_robot, robot_states, 2), 1);
  prs task{};
  strcpy(task.name, "Poll_Robot");
  task.flags = PRANCE_PERIODIC;
  task.period = 0;
  task.fn = poll_task;
  ASSERT_GT(add_any_prance(&SYS_prance, task), 0);
  int slot = -1;
  for (int i = 0; i < MAX_DOGS; ++i)
    if (active_dogs[i] == &robot) slot = i;
  ASSERT_GE(slot, 0);

  show_dog_row(slot, 1);
  TAdvStringGrid* d = Win_Ongo->dgList;
  EXPECT_EQ(d->RowCount, 36);
  EXPECT_EQ(d->ColCount, 5);
  EXPECT_EQ(String(d->Cells[1][slot]).utf8(), "Mon Robot ");
  EXPECT_EQ(String(d->Cells[2][slot]).utf8(), "Idle");
  EXPECT_EQ(String(d->Cells[3][slot]).utf8(), "STP ");
  EXPECT_EQ(String(d->Cells[4][slot]).utf8(), "ini ");
  EXPECT_EQ(static_cast<TColor>(d->Colors[2][slot]), clAqua);
  show_dog_row(slot, 2);
  EXPECT_EQ(static_cast<TColor>(d->Colors[2][slot]), clWhite);
  show_dog_row(slot, 5);  // the single row 0
  EXPECT_EQ(d->RowCount, 1);
  EXPECT_EQ(String(d->Cells[1][0]).utf8(), "Mon Robot ");

  // The library draws the task rows itself while the "Prances" page is shown.
  Win_Ongo->Pages->ActivePageIndex = 2;
  prance_periodic(30);
  prance_periodic(30);
  TAdvStringGrid* p = Win_Ongo->PrancesGrid;
  int entry = -1;
  for (int r = 0; r < p->RowCount; ++r)
    if (String(p->Cells[0][r]).utf8() == "Poll_Robot") entry = r;
  ASSERT_GE(entry, 0) << "no task row drawn";
  EXPECT_EQ(p->ColCount, 3);
  EXPECT_EQ(String(p->Cells[1][entry]).utf8(), "0");
  EXPECT_GE(std::stoi(String(p->Cells[2][entry]).utf8()), 1);
  EXPECT_EQ(static_cast<TColor>(p->Colors[0][entry]), clWhite);  // it has run
}

TEST_F(TraceTest, TransformsAreTracedOnlyWhileTransIsTicked) {
  const double pos[3] = {12.5, 0, 0};
  sMatrix t = matrix_create_4x4_unit_trans("T1", "World", "Tool", pos);
  log_matrix_rotations(t);
  EXPECT_EQ(num_in_buffer(&ongo_lines), 0);
  Win_Ongo->Trans->Checked = true;
  log_matrix_rotations(t);
  ASSERT_EQ(num_in_buffer(&ongo_lines), 8);
  // Newest first, so the window reads: name, parent, child, rows 0 to 3.
  EXPECT_EQ(cell(1, 0), "Matrix Name T1 (Valid)");
  EXPECT_EQ(cell(1, 1), "Matrix Parent Name World");
  EXPECT_EQ(cell(1, 2), "Matrix Child Name Tool");
  EXPECT_EQ(cell(1, 3), "[ 1.000 ,  0.000 ,  0.000 , 12.500,  0.000,  0.000]");
  EXPECT_EQ(cell(1, 6), "[ 0.000 ,  0.000 ,  0.000 ,  1.000,  0.000,  0.000]");
  EXPECT_EQ(cell(1, 7), "");
  t.valid = 0;
  t.cols = 2;
  t.rows = 1;
  t.parent_name[0] = t.child_name[0] = 0;
  log_matrix("Frame", &t);
  EXPECT_EQ(cell(1, 0), "Frame T1 Not Valid");
  EXPECT_EQ(cell(1, 1), "[ 1.000 ,  0.000]");
}
