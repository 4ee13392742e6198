// The event log in a temporary installation: lines written by the writers,
// outside text kept out of the line structure, pruning by hour stamps, the
// production event found again, and the Logs tab grid filled by category.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/screens/logs_page.h"
#include "app/shell/event_log.h"
#include "app/shell/front.h"
#include "shared/folders.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "tests/shell/traced_lines.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// Runs the event log against real files in a temporary folder and reads back what was written. The
// fixture points WORKING_DIRECTORY at a bin folder whose sibling logs folder receives log.txt and
// production.txt, so this must happen before any event is logged. Tests then call the writers,
// block or free the folder, prune the files or fill the Logs tab, and compare lines, return codes
// and grid cells. Lines that cannot be written are held in memory shared by all tests, so they are
// forgotten around each one.
std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Replaces the whole file, so a test that reuses one path begins each case with just the given
// lines.
void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const auto& l : lines) out << l << "\n";
}

// Day and month carry no leading zero, and tm counts months from 0 and years from 1900: 5 March
// 2026 gives "5/3/2026|". Local time is used, as the expected lines carry the local date.
std::string today_prefix() {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  char s[32];
  snprintf(s, sizeof s, "%d/%d/%02d|", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return s;
}

// Each test gets a folder of its own, removed with the fixture, while the working directory, held
// lines, trace window and clock mode are global and have to be set or reset by hand.
class EventLogTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::string logs;
  void SetUp() override {
    ensure_application();
    std::string root = dir.path().toStdString();
    QDir(dir.path()).mkpath("bin");
    QDir(dir.path()).mkpath("logs");
    str_set(WORKING_DIRECTORY, (root + "/bin").c_str(), TEXT_SIZE);
    logs = root + "/logs/";
    // Lines held by an earlier test would otherwise be written into this test's files with its
    // first event.
    forget_held_log_lines();
    fresh_trace_window();
  }
  void TearDown() override {
    forget_held_log_lines();
    forget_traces();
    // Gives the clock back to real time, also after a test that failed while stepping it by hand.
    sys_clock_stepped(false);
  }
  // The warnings traced (the message line's own trace of its text aside).
  static size_t warnings() {
    size_t n = 0;
    // rfind with position 0 matches only at the start of the line, which leaves out lines that
    // merely contain the warning text further on.
    for (const std::string& line : traced_with("Couldnt open File to write")) n += line.rfind("Couldnt", 0) == 0;
    return n;
  }
  // The logs folder cannot be written while a file stands in its place.
  void block_logs_folder() {
    // The folder has to go first, since a file cannot take the name of an existing folder. The
    // last character of logs is its slash, which is cut off to get the file's name. Log files
    // already written are lost with the folder.
    QDir(QString::fromStdString(logs)).removeRecursively();
    std::ofstream(logs.substr(0, logs.size() - 1)) << "not a folder";
  }
  void free_logs_folder() {
    // The blocking file must be removed before a folder can be made under the same name. The new
    // folder is empty, so tests count only lines written from here on.
    std::remove(logs.substr(0, logs.size() - 1).c_str());
    QDir().mkpath(QString::fromStdString(logs));
  }
};

}  // namespace

TEST_F(EventLogTest, EveryWriterWritesOneLineToBothFilesInTheFixedFormat) {
  // The trailing blanks and the tab are there to be trimmed: the line is expected to hold "| text
  // a| text b".
  log_event_value(2, "LOT-7", 42, "text a   ", "text b\t ");
  log_event_subject(23, "LOT-8", "entered");
  log_event_subject_texts(10, "Door open", "Cell", "Guard");
  // A null text becomes an empty field, so the line keeps its number of fields.
  log_event_texts(0, "sent", nullptr);
  log_event_texts_b(8, "ron", "level 3");
  log_software_error("bad", "worse");
  std::vector<std::string> general = read_lines(logs + "log.txt");
  ASSERT_EQ(general, read_lines(logs + "production.txt"));
  ASSERT_EQ(general.size(), 6u);
  const std::string p = today_prefix();
  const std::vector<std::string> tails = {
      "|2,ev_ext_req|LOT-7 |42| text a| text b",  "|23,ev_lot_enters|LOT-8 |0| | entered",
      "|10,ev_alarm_on|Door open |0| Cell| Guard", "|0,ev_send_rs| |0| sent| ",
      "|8,ev_user_on| |0| ron| level 3",         "|22,ev_software_error| |0| bad| worse"};
  for (size_t i = 0; i < tails.size(); ++i) {
    SCOPED_TRACE(general[i]);
    EXPECT_EQ(general[i].rfind(p, 0), 0u);
    // "h:mm" between the date and the type.
    std::string rest = general[i].substr(p.size());
    size_t bar = rest.find('|');
    ASSERT_NE(bar, std::string::npos);
    EXPECT_EQ(rest.substr(bar), tails[i]);
    // Minutes always take two digits while the hour may take one or two, so the colon is located
    // from the bar backwards: in "9:05|" the bar is at 4 and the colon at 1.
    EXPECT_EQ(rest[bar - 3], ':');
  }
}

// The first text carries bars, a line break and a whole forged record. One line with six bars is
// the shape of an ordinary record: date, time, type, subject, value and two texts. A seventh bar
// would shift the fields for whatever reads the log back.
TEST_F(EventLogTest, OutsideTextCannotAddFieldsOrLines) {
  log_event_texts(1, "ok|1|2\r\n1/1/2000|0:00|14,forged|X |9| a| b", "b|c");
  std::vector<std::string> lines = read_lines(logs + "log.txt");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '|'), 6);
}

TEST_F(EventLogTest, UnopenableGeneralLogStillLetsTheProductionLogBeWritten) {
  // A folder in place of the general log cannot be opened for appending.
  QDir(QString::fromStdString(logs)).mkpath("log.txt");
  // The event is passed straight to write_log_event because its return code is checked: -1 reports
  // the failed general log although the production line was written.
  sLog_Event e{};
  e.type = 14;
  EXPECT_EQ(write_log_event(&e), -1);
  EXPECT_EQ(read_lines(logs + "production.txt").size(), 1u);
}

TEST_F(EventLogTest, UnwritableFolderWarnsOnceAMinuteAndKeepsTheLinesForLater) {
  // With the clock stepped by hand, the gap between warnings passes without the test waiting for
  // it.
  sys_clock_stepped(true);
  block_logs_folder();
  // QElapsedTimer measures real time and is not moved by the stepped clock, so it shows whether
  // logging itself blocked.
  QElapsedTimer spent;
  spent.start();
  for (const char* text : {"first", "second", "third"}) {
    log_event_texts(8, text, "held");
    // Three events one second apart stay inside the warning gap, so the second and third are held
    // without a new warning.
    sys_clock_step(1000);
  }
  // Nothing waits for an answer or a time: three events cost the tick well
  // under the ten seconds one warning box held it.
  EXPECT_LT(spent.elapsed(), 5000);
  EXPECT_EQ(warnings(), 2u) << "one warning for each file";
  EXPECT_EQ(held_log_lines(0), 3);
  EXPECT_EQ(held_log_lines(1), 3);

  sys_clock_step(LOG_WARNING_GAP_MS);
  log_event_texts(8, "fourth", "held");
  EXPECT_EQ(warnings(), 4u) << "a minute later, again once a file";

  free_logs_folder();
  // The first event after the folder is back also brings out the four held ones, oldest first and
  // before itself, in both files.
  log_event_texts(8, "fifth", "written");
  for (const char* file : {"log.txt", "production.txt"}) {
    SCOPED_TRACE(file);
    const std::vector<std::string> lines = read_lines(logs + file);
    ASSERT_EQ(lines.size(), 5u);
    const char* order[] = {"first", "second", "third", "fourth", "fifth"};
    for (int i = 0; i < 5; ++i) EXPECT_NE(lines[i].find(std::string("| ") + order[i] + "|"), std::string::npos) << lines[i];
  }
  EXPECT_EQ(held_log_lines(0), 0);
}

TEST_F(EventLogTest, LinesBeyondTheHeldOnesAreCountedInTheLog) {
  block_logs_folder();
  // Five more events than can be held: values 0 to 4 are given up and value 5 becomes the oldest
  // one left.
  const size_t events = LOG_HELD_LINES + 5;
  for (size_t i = 0; i < events; ++i) log_event_value(1, "LOT", static_cast<long>(i), "kept", "");
  EXPECT_EQ(lost_log_lines(0), 5);
  free_logs_folder();
  // The task of the held lines writes them without an event of its own.
  prance_init();
  wake_up_log();
  // The task is looked up by name among the registered ones and called directly, so the test does
  // not depend on when the scheduler would run it.
  prance_fn task = nullptr;
  for (int i = 0; i < SYS_prance.capacity; ++i)
    if (std::string(SYS_prance.entries[i].name) == "Held Log Lines") task = SYS_prance.entries[i].fn;
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task(), 0);
  const std::vector<std::string> lines = read_lines(logs + "log.txt");
  // All held lines plus one record of the loss, which comes first because the lost lines were
  // older than those kept. Its value field carries the number lost, 5.
  ASSERT_EQ(lines.size(), LOG_HELD_LINES + 1);
  EXPECT_NE(lines[0].find("|22,ev_software_error| |5| Log Lines Lost|"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("|LOT |5| kept|"), std::string::npos) << "the oldest lines were given up: " << lines[1];
  EXPECT_EQ(lost_log_lines(0), 0);
}

// One pruning run: the file's lines before it and the lines expected after it. The span is counted
// back in days from now.
struct PruneCase {
  const char* name;
  int days;
  long now;  // hour stamp
  std::vector<std::string> lines;
  std::vector<std::string> kept;
};

// Lines are compared by the hour, without minutes. With now at 12:00 and zero days, 11:59 is an
// hour too old while 12:00 and 12:30 both stay. With one day, 12:05 of the day before is exactly
// at the limit and stays, and 11:00 is dropped. Pruning stops looking at the first line within the
// span, so everything after that line is kept whatever its date.
TEST_F(EventLogTest, PruningDropsTheLinesBeforeTheFirstWithinTheSpan) {
  const long noon_15_12 = log_hour_stamp(2026, 12, 15, 12);
  const std::vector<PruneCase> cases = {
      {"zero days keeps from the present hour", 0, noon_15_12,
       {"15/12/2026|11:59|14,x|a |1| |", "15/12/2026|12:00|14,x|b |1| |",
        "15/12/2026|12:30|8,x|c |1| |"},
       {"15/12/2026|12:00|14,x|b |1| |", "15/12/2026|12:30|8,x|c |1| |"}},
      {"one day", 1, noon_15_12,
       {"14/12/2026|11:00|1,x|a |1| |", "14/12/2026|12:05|1,x|b |1| |"},
       {"14/12/2026|12:05|1,x|b |1| |"}},
      // 30 days a month: 31/12 counts as 1/1 of the next year.
      {"month end counts 30 days", 0, log_hour_stamp(2027, 1, 1, 0),
       {"31/12/2026|0:10|1,x|a |1| |"}, {"31/12/2026|0:10|1,x|a |1| |"}},
      {"an older line after the first kept one stays", 0, noon_15_12,
       {"15/12/2026|12:00|1,x|a |1| |", "1/1/2020|3:00|1,x|b |1| |"},
       {"15/12/2026|12:00|1,x|a |1| |", "1/1/2020|3:00|1,x|b |1| |"}},
      {"everything old", 2, noon_15_12, {"1/12/2026|12:00|1,x|a |1| |"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = logs + "log.txt";
    write_lines(path, c.lines);
    // Dropping every line still counts as success and returns 0.
    ASSERT_EQ(prune_log_file(path.c_str(), c.days, c.now), 0);
    EXPECT_EQ(read_lines(path), c.kept);
    // The old log is kept as the backup.
    EXPECT_EQ(read_lines(logs + "log.bak"), c.lines);
  }
}

// The search wants type 14 and the exact subject, and takes the newest match: value 6, not the
// older 5, nor 77, which belongs to a type 23 event. The subject and texts come back without the
// blanks that pad them in the file.
TEST_F(EventLogTest, ProductionEventOfASubjectIsFoundAgain) {
  log_event_value(14, "LOT-1", 5, "first", "");
  log_event_value(14, "LOT-2", 9, "other", "");
  log_event_value(23, "LOT-1", 77, "not production", "");
  log_event_value(14, "LOT-1", 6, "last", "b");
  sLog_Event e{};
  ASSERT_EQ(find_last_production_event(&e, "LOT-1"), 0);
  EXPECT_EQ(e.type, 14);
  EXPECT_STREQ(e.subject, "LOT-1");
  EXPECT_EQ(e.value, 6);
  EXPECT_STREQ(e.text_a, "last");
  EXPECT_STREQ(e.text_b, "b");
  // A failed search must also clear the event, or the caller would still see the values of LOT-1
  // found just before.
  EXPECT_EQ(find_last_production_event(&e, "LOT-9"), -1);
  EXPECT_EQ(e.value, 0);
  EXPECT_STREQ(e.subject, "");
}

// An identifier is two numbers joined by a dash. The first is the same for both calls, and the
// second goes up by one with each call.
TEST_F(EventLogTest, RunEventIdentifiersCount) {
  char a[32], b[32];
  make_run_event_id(a);
  make_run_event_id(b);
  int run_a, n_a, run_b, n_b;
  ASSERT_EQ(sscanf(a, "%d-%d", &run_a, &n_a), 2);
  ASSERT_EQ(sscanf(b, "%d-%d", &run_b, &n_b), 2);
  EXPECT_EQ(run_a, run_b);
  EXPECT_EQ(n_b, n_a + 1);
}

TEST_F(EventLogTest, LogsTabShowsEachCategoryNewestFirst) {
  new Tfront(nullptr);
  front->SetBounds(0, 0, 1280, 900);
  front->Visible = true;
  // The main window sets the working folder of its own.
  SetUp();
  for (int type = 0; type < NUM_LOG_TYPES; ++type)
    log_event_value(type, ("S" + std::to_string(type)).c_str(), type, "a", "b");
  // A line from long ago goes with the hourly pruning; today's stay.
  std::vector<std::string> lines = read_lines(logs + "log.txt");
  // The old line goes in front because pruning keeps everything after the first recent line. It is
  // an alarm, so if it survived, the Alarms grid would have one row too many.
  lines.insert(lines.begin(), "1/1/2000|0:00|10,ev_alarm_on|OLD |0| |");
  write_lines(logs + "log.txt", lines);
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  // A span of one day keeps the events just logged, even if the hour changes during the test.
  ASSERT_EQ(prune_log_file(log_file_path(0), 1,
                           log_hour_stamp(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour)),
            0);
  open_logs_tab();
  TStringGrid* grid = logs_tab_grid();
  ASSERT_NE(grid, nullptr);
  // The grid stays hidden until one of the category buttons is pressed.
  EXPECT_FALSE(grid->Visible);
  struct Case {
    const char* button;
    std::vector<int> types;  // newest first
  };
  // Events were logged in ascending type order, so newest first means descending types. Categories
  // may overlap: type 7 is listed under both Alarms and Com, and type 13 under both Alarms and
  // Lots. Types 16 to 18 are in none of the four.
  const std::vector<Case> cases = {
      {"Alarms", {22, 13, 12, 11, 10, 7}},
      {"Users", {15, 9, 8}},
      {"Com", {7, 6, 5, 4, 1, 0}},
      {"Lots", {26, 25, 24, 23, 21, 20, 19, 14, 13, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    log_grid_event(c.button, GUI_BUTTON, nullptr);
    EXPECT_TRUE(grid->Visible);
    // The extra row is the heading, so event i is found in row i + 1.
    ASSERT_EQ(grid->RowCount, static_cast<int>(c.types.size()) + 1);
    EXPECT_EQ(String(grid->Cells[2][0]).utf8(), "Event Type");
    for (size_t i = 0; i < c.types.size(); ++i) {
      int t = c.types[i];
      EXPECT_EQ(String(grid->Cells[2][i + 1]).utf8(), Log_Types[t].text);
      EXPECT_EQ(String(grid->Cells[3][i + 1]).utf8(), "S" + std::to_string(t));
      EXPECT_EQ(String(grid->Cells[4][i + 1]).utf8(), std::to_string(t));
    }
  }
  EXPECT_EQ(grid->ColWidths[6], 600);
  // A colour query is answered through the return value, here white, and needs no button name.
  EXPECT_EQ(log_grid_event("", GUI_COLOUR_QUERY, nullptr), 0xFFFFFF);
}
