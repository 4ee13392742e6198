// Production statistics: the statistics window by mode, its texts, the HTML
// and CSV reports built from the installation's snippets, and the save.
#include "app/pallet_design/production_stats.h"
#include "app/shell/front.h"
#include "app/shell/message_line.h"
#include "tests/production/production_support.h"
#include "tests/vcl/dialog_driving.h"

using namespace production_test;
using dialog_driving::answer_text;

namespace {


class Reports : public Cell {
 protected:
  void SetUp() override {
    Cell::SetUp();
    const std::string snippets = std::string(TEST_FIXTURES) + "/production/SNIPPETS";
    ASSERT_EQ(std::system(("cp -r '" + snippets + "' '" + work + "/SNIPPETS'").c_str()), 0);
    mkdir(production_folder_path().c_str(), 0755);
    write_text(day_file(46005), fixture("shift.DAY"));
    stats_subdivide = 1;
    set_stats_window_start(46005.7, 1);
    show_production_stats();
  }
  void TearDown() override {
    stats_subdivide = 0;
    Cell::TearDown();
  }
  std::string report(const std::string& name, const char* extension) const {
    return read_text(root + "/reports/" + name + "/" + name + "." + extension);
  }
};

TEST_F(Reports, BuiltFromTheSnippetsByteForByte) {
  answer_text("Shift 1");
  ASSERT_EQ(save_stats_report(), 0);
  EXPECT_EQ(report("Shift 1", "HTML"), fixture("Shift.HTML"));
  EXPECT_EQ(report("Shift 1", "CSV"), fixture("Shift.CSV"));
  // The operator is told where the report went.
  EXPECT_TRUE(traced("Report saved in " + work + "/../reports/Shift 1"));
}

TEST_F(Reports, RefusalsAndFailuresAreToldToTheOperator) {
  answer_text(nullptr);
  EXPECT_EQ(save_stats_report(), -1);
  for (const char* bad : {"../Shift", "a/b", ".."}) {
    answer_text(bad);
    EXPECT_EQ(save_stats_report(), -2) << bad;
    EXPECT_TRUE(traced("Report name refused")) << bad;
  }
  EXPECT_FALSE(path_exists(root + "/Shift"));
  answer_text("Twice");
  ASSERT_EQ(save_stats_report(), 0);
  write_text(root + "/reports/Twice/Twice.CSV", "kept");
  answer_text("Twice");
  EXPECT_EQ(save_stats_report(), -3);
  EXPECT_TRUE(traced("Report exists already"));
  EXPECT_EQ(report("Twice", "CSV"), "kept") << "the second save writes nothing";
  // A report file that cannot be written.
  mkdir((root + "/reports/Blocked").c_str(), 0755);
  mkdir((root + "/reports/Blocked/Blocked.HTML").c_str(), 0755);
  EXPECT_EQ(write_stats_html("Blocked"), -1);
  EXPECT_TRUE(traced("Report NOT saved"));
}

TEST_F(Reports, WindowStartsByMode) {
  // 14 December 2025 was a Sunday; 20 December a Saturday.
  struct Case {
    double at;
    int mode;
    double start, end;
  } cases[] = {
      {46005.02083, 2, 46005, 46012 - 1.0 / 86400},  // Sunday 00:30
      {46011.5, 2, 46005, 46012 - 1.0 / 86400},      // Saturday
      {46005.5, 0, 46005.5 - 1.0 / 24, 46005.5},
      {46005.5, 1, 46005, 46006 - 1.0 / 86400000},
      {46005.5, 3, 45992, 46023 - 1.0 / 86400000},  // December 2025
  };
  for (const Case& c : cases) {
    set_stats_window_start(c.at, c.mode);
    EXPECT_NEAR(stats_start, c.start, 1e-9) << c.at << " mode " << c.mode;
    EXPECT_NEAR(stats_window_end(stats_start, c.mode), c.end, 1e-9) << c.at << " mode " << c.mode;
  }
}

TEST_F(Reports, SubPeriodsPerMode) {
  struct Case {
    int mode;
    int rows;
  } cases[] = {{0, 3}, {1, 3}, {2, 7}, {3, 4}};
  for (const Case& c : cases) {
    set_stats_window_start(46005.5, c.mode);
    show_production_stats();
    windows.clear();
    read_production_windows(stats_start, stats_end, stats_step, collect_window, 0);
    EXPECT_EQ(static_cast<int>(windows.size()), c.rows) << c.mode;
  }
}

TEST_F(Reports, WindowTextsAndRates) {
  char text[TEXT_SIZE];
  format_stats_window_text(text, 46005.25, 46005.5);
  EXPECT_STREQ(text, "14/12/2025 - 06:00  <>  12:00");
  format_stats_window_text(text, 46005.5, 46006.25);
  EXPECT_STREQ(text, "14/12/2025 - 12:00  <-> 15/12/2025 - 06:00");
  EXPECT_STREQ(format_rate_per_minute(1440), " 1.00");
  EXPECT_STREQ(format_rate_per_minute(14400 * 10), "100.00");
}

TEST_F(Reports, KeysAreReplacedInTheOrderFirstSet) {
  set_report_key("$A", "x$B", 0);
  set_report_key("$B", "y", 0);
  char out[TEXT_SIZE];
  substitute_report_keys("$A-$B-$A", out);
  EXPECT_STREQ(out, "xy-y-xy");
  set_report_key("$A", "z", 0);
  substitute_report_keys("$A", out);
  EXPECT_STREQ(out, "z");
  for (int i = 0; i < 30; i++) set_report_key(("$K" + std::to_string(i)).c_str(), "v", 0);
  EXPECT_EQ(num_in_buffer(&report_keys), MAX_REPORT_KEYS);
}

}  // namespace
