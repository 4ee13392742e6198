// A line's small files and shared services against the simulated controller:
// Misc_Vars.txt read back with either separator, the warnings of an event
// asked in turn until one is cancelled, and a line switched on or off in its
// variable, on its robot and in its run-time record.
#include <gtest/gtest.h>

#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>

#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_start.h"
#include "app/palletising/pall_work.h"
#include "app/shell/dialog_forms.h"
#include "shared/folders.h"
#include "shared/setup_items.h"
#include "shared/variables.h"
#include "tests/line_init/line_cell.h"
#include "tests/vcl/offscreen_app.h"

namespace {

namespace fs = std::filesystem;
using line_test::Line_Cell;

class LineFiles : public Line_Cell {};

void write_misc(const std::string& text) {
  char folder[TEXT_SIZE];
  make_misc_vars_dir(folder);
  fs::create_directories(folder);
  std::ofstream(fs::path(folder) / "Misc_Vars.txt") << text;
}

TEST_F(LineFiles, MiscVarsTakeEitherSeparatorAndIgnoreOtherKeys) {
  start();
  struct Case {
    const char* what;
    const char* text;
    int wood, external;
  } cases[] = {
      {"colons", "Wood_Extra_Z:15\nExternal_Program_Active:1\n", 15, 1},
      {"commas", "Wood_Extra_Z,22\r\nExternal_Program_Active,0\r\n", 22, 0},
      {"other keys", "Wood_Extra:7\nSpeed:3\nwood_extra_z:9\n", 22, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_misc(c.text);
    load_misc_vars();
    EXPECT_EQ(wood_extra_z, c.wood);
    EXPECT_EQ(external_program_active, c.external);
    double v = -1;
    ASSERT_EQ(get_variable("Wood_Extra_Z", 0, &v), 0);
    EXPECT_EQ(v, c.wood);
  }
  // What is saved reads back.
  wood_extra_z = 31;
  external_program_active = 1;
  ASSERT_EQ(write_misc_vars(), 0);
  wood_extra_z = external_program_active = 0;
  load_misc_vars();
  EXPECT_EQ(wood_extra_z, 31);
  EXPECT_EQ(external_program_active, 1);
  // A missing file changes nothing.
  char folder[TEXT_SIZE];
  make_misc_vars_dir(folder);
  fs::remove(fs::path(folder) / "Misc_Vars.txt");
  load_misc_vars();
  EXPECT_EQ(wood_extra_z, 31);
}

TEST_F(LineFiles, ThreeWarningsStopAtTheCancelledSecond) {
  start();
  const fs::path folder = fs::path(LANG_DIRECTORY) / Plint_Lang.Name / "warnings" / "on test";
  fs::create_directories(folder);
  for (const char* name : {"1.txt", "2.txt", "3.txt"})
    std::ofstream(folder / name) << "Check " << name << "\nMust be done.\n";
  std::vector<std::string> asked;
  // The operator confirms the first and closes the second.
  std::function<void()> answer = [&] {
    QTimer::singleShot(20, [&] {
      ASSERT_TRUE(run_until([] { return dlog_op_qn && dlog_op_qn->Visible; }));
      asked.push_back(dlog_op_qn->Caption.get().utf8());
      if (asked.size() == 1) {
        QTest::mouseClick(dlog_op_qn->but_ok->widget(), Qt::LeftButton);
        answer();
      } else {
        dlog_op_qn->widget()->close();
      }
    });
  };
  answer();
  EXPECT_EQ(ask_warnings("on test"), 1);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(ask_warnings("no such event"), 0) << "no folder: nothing to confirm";
}

// Robot A carries both lines: line 1 is its slot 1.
TEST_F(LineFiles, TheActiveStateGoesToTheLinesOwnVariable) {
  struct Case {
    const char* per_line;
    const char* variable;
  } cases[] = {{"Robot_Vars_Per_Line: 12", "D60"}, {"Robot_Vars_Per_Line: 30", "D70"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.per_line);
    pall_test::Cell cell = line_test::line_cell();
    cell.pall_app[0] = c.per_line;
    start(cell);
    ASSERT_NE(pall_work, nullptr);
    EXPECT_EQ(switch_line_active(1, 1), 0);
    EXPECT_EQ(robot_value(c.variable), "1");
    EXPECT_EQ(pall_work->lines[1].line_active, 1);
    double v = 0;
    ASSERT_EQ(get_variable("Line_Active", 1, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(switch_line_active(1, 0), 0);
    EXPECT_EQ(robot_value(c.variable), "0");
    EXPECT_EQ(pall_work->lines[1].line_active, 0);
  }
}

}  // namespace
