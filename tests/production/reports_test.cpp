// Production statistics: the statistics window by mode, its texts, the HTML
// and CSV reports built from the installation's snippets, and the save.
#include "app/pallet_design/production_stats.h"
#include "app/shell/front.h"
#include "app/shell/message_line.h"
#include "tests/production/production_support.h"
#include "tests/vcl/dialog_driving.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace production_test;
using dialog_driving::answer_text;

namespace {


class Reports : public Cell {
 protected:
  void SetUp() override {
    Cell::SetUp();
    // No key a case before set: the report's own keys find room.
    while (num_in_buffer(&report_keys) > 0) remove_last_from_buffer(&report_keys);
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

TEST_F(Reports, KeysAreReplacedOnceAndTheirValuesAsWritten) {
  set_report_key("$A", "x$B", 0);
  set_report_key("$B", "y", 0);
  char out[TEXT_SIZE];
  // A value is not searched for keys again: a name cannot take another
  // cell's value into the report.
  substitute_report_keys("$A-$B-$A", out);
  EXPECT_STREQ(out, "x$B-y-x$B");
  // Where keys share a beginning the longer one is meant.
  set_report_key("$AB", "long", 0);
  substitute_report_keys("$AB $A", out);
  EXPECT_STREQ(out, "long x$B");
  set_report_key("$A", "z", 0);
  substitute_report_keys("$A", out);
  EXPECT_STREQ(out, "z");
  for (int i = 0; i < 30; i++) set_report_key(("$K" + std::to_string(i)).c_str(), "v", 0);
  EXPECT_EQ(num_in_buffer(&report_keys), MAX_REPORT_KEYS);
}

// The fields of CSV rows as RFC 4180 reads them, with the separator given.
std::vector<std::vector<std::string>> csv_rows(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') rows.back().back() += text[++i];
      else if (c == '"') quoted = false;
      else rows.back().back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else if (c != '\r') {
      rows.back().back() += c;
    }
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

// The texts of the HTML report's table cells as a browser lays them out.
std::vector<std::string> html_cells(const std::string& html) {
  QTextDocument document;
  document.setHtml(QString::fromStdString(html));
  std::vector<std::string> cells;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
    if (QTextTable* table = QTextCursor(b).currentTable(); table && !b.text().isEmpty())
      cells.push_back(b.text().replace(QChar::LineSeparator, '\n').toStdString());
  return cells;
}

// A product named with the characters of both formats, a line end too,
// goes from the day file through both reports as it was written: not a
// tag, an entity, a line or a column more.
TEST_F(Reports, ANameWithMarkupAndSeparatorsRoundTripsThroughBothReports) {
  const std::string name = "Mix <B> & Co;\"x\"\n'2'";
  lines[0].product = lines[0].pattern = name;
  ASSERT_EQ(record_production_for_line(0, 120, 0), 0);
  ASSERT_EQ(write_production_day_file(), 0);
  answer_text("Odd <names> & \"co\"; 1");
  ASSERT_EQ(save_stats_report(), 0);
  const std::string title = "Odd <names> & \"co\"; 1";
  const std::string html = report(title, "HTML"), csv = report(title, "CSV");
  const std::vector<std::string> cells = html_cells(html);
  EXPECT_NE(std::find(cells.begin(), cells.end(), name), cells.end()) << html;
  EXPECT_EQ(html.find("<B>"), std::string::npos) << "no markup of the name";
  const auto rows = csv_rows(csv, REPORT_CSV_SEPARATOR);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Report", title}));
  bool found = false;
  for (size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].size(), 4u) << csv;
    found = found || (rows[r][0] == name && rows[r][1] == "120");
  }
  EXPECT_TRUE(found) << csv;
}

// A text with a line end in it stays one cell: a quoted field of the CSV
// row, a line break inside the HTML cell.
TEST_F(Reports, ATextOverLinesStaysOneCell) {
  const std::string text = "two\nlines; \"q\" & <i>";
  const std::string file = root + "/cells.txt";
  for (const int kind : {STATS_HTML, STATS_CSV}) {
    SCOPED_TRACE(kind);
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    if (kind == STATS_HTML) std::fputs("<table>", f);
    clear_row_cell_keys();
    set_row_cell_key(0, text.c_str(), kind == STATS_HTML ? REPORT_HTML_TEXT : REPORT_CSV_FIELD);
    set_row_cell_number(1, 7, kind == STATS_HTML ? REPORT_HTML_TEXT : REPORT_CSV_FIELD);
    emit_snippet("doch_statistics_table_data_row", f, kind);
    if (kind == STATS_HTML) std::fputs("</table>", f);
    std::fclose(f);
    if (kind == STATS_HTML) {
      EXPECT_EQ(html_cells(read_text(file)), (std::vector<std::string>{text, "7"}));
    } else {
      EXPECT_EQ(csv_rows(read_text(file), REPORT_CSV_SEPARATOR),
                (std::vector<std::vector<std::string>>{{text, "7", "", ""}}));
    }
  }
}

}  // namespace
