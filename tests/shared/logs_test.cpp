#include "shared/logs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "tests/shared/runtime_test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace runtime_test;

// Length of the date and time cells "%d/%d/%04d,%d:%02d:%02d," at the start
// of a row, or 0 when the row does not begin with them.
size_t stamp_length(const std::string& row) {
  // Each letter stands for digits: D one or two, Y four, N two.
  const std::string shape = "D/D/Y,D:N:N,";
  size_t p = 0;
  for (char c : shape) {
    auto digits = [&](size_t least, size_t most) {
      size_t n = 0;
      while (p < row.size() && n < most && isdigit(static_cast<unsigned char>(row[p]))) p++, n++;
      return n >= least;
    };
    const bool ok = c == 'D'   ? digits(1, 2)
                    : c == 'Y' ? digits(4, 4)
                    : c == 'N' ? digits(2, 2)
                               : (p < row.size() && row[p++] == c);
    if (!ok) return 0;
  }
  return p;
}

// The rows of a log with their stamps checked and shown as <date>,<time>,.
std::string with_stamps_replaced(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size() - 1;
    const std::string row = text.substr(start, end - start + 1);
    const size_t n = stamp_length(row);
    out += n ? "<date>,<time>," + row.substr(n) : row;
    start = end + 1;
  }
  return out;
}

// Each case gets a working folder of its own, without a logs folder beside it.
class Logs : public ::testing::Test {
 protected:
  void SetUp() override {
    root = case_folder("logs_test");
    fs::create_directories(root / "work");
    str_set(WORKING_DIRECTORY, (root / "work").c_str(), sizeof WORKING_DIRECTORY);
    store_zero_functions(tracing_host());
  }
  void TearDown() override {
    store_zero_functions(cKey_Base{});
    fs::remove_all(root);
  }
  fs::path logs() const { return root / "work" / ".." / "logs"; }
  fs::path root;
};

TEST_F(Logs, UndatedCsvIsCreatedByTheFirstRowNotByOpen) {
  sLog log{};
  ASSERT_EQ(log.open_log("telegrams", LOG_NO_OPEN | LOG_CSV), 0);
  EXPECT_EQ(std::string(log.path), (root / "work").string() + "/../logs/telegrams.CSV");
  EXPECT_FALSE(fs::exists(log.path));
  const char* cells[] = {"in", "0042"};
  ASSERT_EQ(log.append_to_csv(cells, 2), 0);
  const std::string text = read_file(log.path);
  EXPECT_EQ(with_stamps_replaced(text), "<date>,<time>,in,0042,\n");
  EXPECT_EQ(log.file, nullptr);
}

// A barcode or telegram text with a comma, a quote or a line end stays one
// field of its row (RFC 4180); any other text is written as it is.
TEST_F(Logs, TextsWithCommasQuotesOrLineEndsAreOneQuotedField) {
  sLog log{};
  ASSERT_EQ(log.open_log("scans", LOG_NO_OPEN | LOG_CSV), 0);
  const char* cells[] = {"AB,12", "say \"hi\"", "two\nlines", "plain"};
  ASSERT_EQ(log.append_to_csv(cells, 4), 0);
  int value = 7;
  char text[] = "x,y";
  log.register_csv_cols(nullptr, 2);
  log.csv_newline();
  log.csv_data_str(0, text);
  log.csv_data_int(1, &value);
  ASSERT_EQ(log.append_to_csv(), 0);
  EXPECT_EQ(with_stamps_replaced(read_file(log.path)),
            "<date>,<time>,\"AB,12\",\"say \"\"hi\"\"\",\"two\nlines\",plain,\n"
            "<date>,<time>,\"x,y\",7,\n");
  std::free(log.values);  // a log's columns otherwise live as long as the program
  std::free(log.types);
}

// Rows of a dated log compared with rows written by hand from the format:
// the date and time cells are checked against their formats, then stand as
// <date> and <time>.
TEST_F(Logs, DatedCsvRowsMatchTheFixture) {
  static sLangText columns[] = {{"Box", "Box", "", "", 0, {}},
                                {"Count", "Count", "", "", 0, {}},
                                {"Weight", "Weight", "", "", 0, {}}};
  sLog log{};
  ASSERT_EQ(log.open_log("pallets", LOG_NO_OPEN | LOG_CSV | LOG_DATED), 0);
  log.register_csv_cols(columns, 3);
  char box[16] = "A12";
  int count = 7;
  float weight = 12.5f;
  log.csv_newline();
  log.csv_data_str(0, box);
  log.csv_data_int(1, &count);
  log.csv_data_float(2, &weight);
  log.csv_data_int(3, &count);  // outside the columns: ignored
  log.csv_data_int(-1, &count);
  ASSERT_EQ(log.append_to_csv(), 0);
  log.csv_newline();
  count = 0;
  weight = -3.25f;
  log.csv_data_int(1, &count);
  log.csv_data_float(2, &weight);
  ASSERT_EQ(log.append_to_csv(), 0);
  log.csv_newline();
  str_set(box, "B7", sizeof box);
  count = 1234567;
  weight = 123.456f;
  log.csv_data_str(0, box);
  log.csv_data_int(1, &count);  // values are read when the row is written
  log.csv_data_float(2, &weight);
  ASSERT_EQ(log.append_to_csv(), 0);

  // The name carries the day and month padded with a blank.
  const time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char name[64];
  snprintf(name, sizeof name, "pallets %2d-%2d-%d.CSV", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  ASSERT_EQ(fs::path(log.path).filename().string(), name);

  std::string text = read_file(log.path);
  text = with_stamps_replaced(text);
  EXPECT_EQ(text, read_file(fs::path(TEST_FIXTURES) / "logs" / "dated_rows.csv"));
  std::free(log.values);  // a log's columns otherwise live as long as the program
  std::free(log.types);
}

TEST_F(Logs, MissingLogsFolderIsCreated) {
  ASSERT_FALSE(fs::exists(logs()));
  sLog log{};
  ASSERT_EQ(log.open_log("plc", 0), 0);
  EXPECT_TRUE(fs::is_regular_file(logs() / "plc.TXT"));
  EXPECT_TRUE(traced_prefix("### Open Log "));
  ASSERT_EQ(log.append_to_log("first line"), 0);
  ASSERT_EQ(log.append_to_log("second line"), 0);
  EXPECT_EQ(read_file(logs() / "plc.TXT"), "first line\nsecond line\n");
}

TEST_F(Logs, UnopenableFileGivesTraceAndFailure) {
  // A folder where the file should be: it cannot be opened for writing.
  fs::create_directories(logs() / "blocked.CSV");
  sLog log{};
  EXPECT_EQ(log.open_log("blocked", LOG_CSV), -1);
  EXPECT_TRUE(traced_prefix("Log Open Fail "));
  traces.clear();
  const char* cells[] = {"x"};
  EXPECT_EQ(log.append_to_csv(cells, 1), -1);
  EXPECT_EQ(log.append_to_csv(), -1);
  EXPECT_EQ(log.append_to_log("lost?"), -1);
  EXPECT_TRUE(traced_prefix("Log Open Fail "));
  EXPECT_EQ(log.file, nullptr);
}

TEST_F(Logs, KeptOpenTextLog) {
  sLog log{};
  log_adds(&log, "nowhere");  // never opened: nothing happens
  ASSERT_EQ(log.open_log("init", LOG_KEEP_OPEN), 0);
  ASSERT_NE(log.file, nullptr);
  log_adds(&log, "pallet 1 initialised");
  EXPECT_TRUE(traced_prefix("As Log pallet 1 initialised"));
  // Written at once, so another program can read it while the log stays open.
  EXPECT_EQ(read_file(logs() / "init.TXT"), "pallet 1 initialised\n");
  log_close(&log);
  EXPECT_EQ(log.file, nullptr);
  log_adds(&log, "after close");
  EXPECT_EQ(read_file(logs() / "init.TXT"), "pallet 1 initialised\n");
  // Opening again under the stored name empties the file.
  ASSERT_EQ(log_open(&log, "ignored"), 0);
  EXPECT_EQ(read_file(logs() / "init.TXT"), "");
  // An append leaves the log with no open file.
  ASSERT_EQ(log.append_to_log("appended"), 0);
  EXPECT_EQ(log.file, nullptr);
  log_adds(&log, "dropped");
  EXPECT_EQ(read_file(logs() / "init.TXT"), "appended\n");
}

TEST_F(Logs, LibraryLogRecord) {
  EXPECT_STREQ(vLog_Init.name, "x.log");
  EXPECT_EQ(vLog_Init.flags, 0);
  EXPECT_EQ(vLog_Init.file, nullptr);
}

}  // namespace
