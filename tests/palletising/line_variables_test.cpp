// Line numbering: the variable block and user frames of a line by its place
// among its robot's lines, the frame mode, the checking of a path and the
// report of a write in the info window, and the run-time names.
#include <gtest/gtest.h>

#include "app/palletising/line_variables.h"
#include "app/palletising/pall_info_log.h"
#include "shared/folders.h"
#include "shared/text_utils.h"
#include "tests/palletising/pall_cell.h"
#include "tests/palletising/pall_info_lines.h"

namespace {

using pall_test::Cell;
using pall_test::start_cell;

// The size read back is the larger of the setting and 20: 12, an empty value and -3 all give 20,
// while 25 stays 25.
TEST(LineVariables, BlockSizeIsTheSettingButAtLeastTwenty) {
  struct Case {
    const char* setting;
    int v;
  } cases[] = {{"12", 20}, {"", 20}, {"25", 25}, {"20", 20}, {"-3", 20}};
  for (const Case& c : cases) {
    Cell cell;
    cell.line_robots = {"A", "A"};
    cell.pall_app = {std::string("Robot_Vars_Per_Line: ") + c.setting};
    start_cell(cell);
    EXPECT_EQ(vars_per_line(), c.v) << c.setting;
    EXPECT_EQ(line_var_base(1), c.v) << c.setting;
    // The variable lies 40 into the line's block, so a setting of 25 gives 25 + 40 = 65.
    EXPECT_EQ(line_var_number(1, LINE_B_END_ALARMS), c.v + 40) << c.setting;
  }
}

TEST(LineVariables, SlotsNumberVariablesFramesAndJobFiles) {
  // Robot A serves lines 0 and 2, robot B lines 1 and 3.
  Cell cell;
  cell.line_robots = {"A", "B", "A", "B"};
  start_cell(cell);
  struct Case {
    int line, slot, base, box_source_frame, box_dest_frame;
    const char* job;
  } cases[] = {{0, 0, 0, 1, 4, "KV0.JBI"}, {1, 0, 0, 1, 4, "KV0.JBI"},
               {2, 1, 20, 5, 8, "KV1.JBI"}, {3, 1, 20, 5, 8, "KV1.JBI"}};
  for (const Case& c : cases) {
    EXPECT_EQ(line_slot_of(c.line), c.slot) << c.line;
    EXPECT_EQ(line_var_base(c.line), c.base) << c.line;
    EXPECT_EQ(line_user_frame(c.line, LINE_FRAME_BOX_SOURCE), c.box_source_frame) << c.line;
    EXPECT_EQ(line_user_frame(c.line, LINE_FRAME_BOX_DEST), c.box_dest_frame) << c.line;
    char job[TEXT_SIZE];
    make_line_job_name(job, c.line);
    EXPECT_STREQ(job, c.job) << c.line;
  }
  // The second line of a robot owns the numbers from 60 up.
  EXPECT_EQ(line_var_number(2, LINE_B_END_ALARMS), 60);
  // Offset 50 in a block that starts at 20.
  EXPECT_EQ(line_var_number(2, LINE_I_PAPER_MODE), 70);
  EXPECT_EQ(line_user_frame(2, LINE_FRAME_PAPER_DEST), 7);
  EXPECT_EQ(line_var_base(4), -1) << "no such line";
  EXPECT_EQ(line_user_frame(-1, 1), -1);
}

TEST(LineVariables, FourthLineOfOneRobotHasSlotThree) {
  Cell cell;
  cell.line_robots = {"A", "A", "A", "A"};
  // The 12 is raised to 20 before it is multiplied, so slot 3 starts at 3 x 20 = 60 and not at 36.
  cell.pall_app = {"Robot_Vars_Per_Line: 12"};
  start_cell(cell);
  char job[TEXT_SIZE];
  make_line_job_name(job, 3);
  EXPECT_STREQ(job, "KV3.JBI");
  EXPECT_EQ(line_var_base(3), 60);
}

TEST(LineVariables, PerLineProgramsTakeTheLetterOfTheProgramBox) {
  Cell cell;
  // With this setting the job name gets a dash and a program letter after the slot number; the
  // cells without it expect plain names such as KV0.JBI.
  cell.pall_app = {"Download_Programs_Per_Line: 3"};
  start_cell(cell);
  // The number in the box counts from 'A', so 2 gives C. Added to the code of 'A' (65), -18 would
  // give 47, which is the slash, and 40 would give 105, a lower-case i; both end up as A, as does
  // an empty box.
  struct Case {
    const char* box;
    const char* job;
  } cases[] = {{"[P:2:Third]", "KV0-C.JBI"}, {"[P:0:First]", "KV0-A.JBI"}, {"", "KV0-A.JBI"},
               // A number that is no letter falls back to the first program,
               // never a separator in the name.
               {"[P:-18:x]", "KV0-A.JBI"}, {"[P:40:x]", "KV0-A.JBI"}};
  for (const Case& c : cases) {
    str_set(source_segments[0].program_text, c.box, 900);
    char job[TEXT_SIZE];
    make_line_job_name(job, 0);
    EXPECT_STREQ(job, c.job) << c.box;
  }
  // The segments are global and outlive the case, so the text is emptied for the tests that
  // follow.
  source_segments[0].program_text[0] = 0;
}

TEST(LineVariables, ProgrammedFramesNeedTheModeAndARow) {
  const std::vector<std::string> two_rows =
      pall_test::table("Frames:", {"Name", "Handling", "Stage", "Index"},
                       {{"A", "0, Base", "0, Lift", "1"}, {"B", "1, Paper", "1, Place", "2"}});
  // Each of the first two cases lacks one condition: the mode is set but the table has no rows, or
  // the rows are there but the mode is the default. Only the third meets both.
  struct Case {
    std::vector<std::string> app;
    bool rows;
    int mode;
  } cases[] = {
      {{"Robot_Frames_Usage: 1, Programmed", "Frames: "}, false, FRAMES_DEFAULT},
      {{"Robot_Frames_Usage: 0, Default"}, true, FRAMES_DEFAULT},
      {{"Robot_Frames_Usage: 1, Programmed"}, true, FRAMES_PROGRAMMED},
  };
  for (const Case& c : cases) {
    Cell cell;
    cell.line_robots = {"A", "A"};
    cell.pall_app = c.app;
    if (c.rows) pall_test::add_lines(&cell.pall_app, two_rows);
    start_cell(cell);
    EXPECT_EQ(line_frame_mode(), c.mode) << c.app[0];
    if (c.mode == FRAMES_PROGRAMMED) {
      // The row count is a factor in the frame number (slot x rows + row + 1), so a wrong count
      // would make the numbers below meaningless; hence the fatal check.
      ASSERT_EQ(line_frames_rows(), 2);
      // Slot 1, row 1: frame 1 x 2 + 1 + 1, location 20 + 4 + 43, zero 20 + 4 + 42.
      EXPECT_EQ(line_programmed_frame(1, 1), 4);
      EXPECT_EQ(line_programmed_location(1, 1), 67);
      EXPECT_EQ(line_programmed_zero(1, 1), 66);
    }
  }
}

TEST(LineVariables, SwitchesAndFrameDistance) {
  Cell cell;
  cell.pall_app = {"To_File: yes", "Init_Ends_Line_Alarms: No"};
  // A negative distance is not taken over: -4 reads back as 50.
  cell.robot_a = {"mm_frame_calculation: -4"};
  start_cell(cell);
  EXPECT_TRUE(line_jobs_to_file());
  EXPECT_FALSE(line_init_ends_alarms());
  EXPECT_EQ(line_frame_distance_mm(), 50);
  // A line without a paper cycle gives an empty text and not a null pointer, which this comparison
  // would tell apart.
  EXPECT_STREQ(line_paper_cycle(0), "");
}

// The info window's list as a test keeps it: each line's markup.
struct Info_List : sChat_List {
  std::vector<std::string> lines;
  // The markup is copied into a string of the list's own, so a line stays readable whatever the
  // caller does with its buffer.
  void chat_add_item(const char* markup) override { lines.push_back(markup); }
  void chat_clear() override { lines.clear(); }
  void chat_refresh() override {}
  // Whether line i shows the text in the colour of the category's markup.
  bool shows(size_t i, const std::string& text, const std::string& colour) const {
    // An index past the end counts as not shown, so a missing line fails the expectation instead
    // of reading outside the vector.
    return i < lines.size() && lines[i].find(text) != std::string::npos && lines[i].find(colour) != std::string::npos;
  }
};

TEST(LineVariables, CheckingAPathAndReportingAWriteShowTheirLines) {
  Cell cell;
  start_cell(cell);
  Info_List info;
  // Declared after the list it points to, so it is destroyed first and the log has its former
  // viewer back before the list goes.
  pall_test::Own_Info_Viewer own(&info);
  const std::string grey = "#DDDDDD", peach = "#FFCCAA";
  sMatrix m{};
  // The flag chooses what the path should lead to: false looks for a location, true for a frame,
  // as the two failure tags show. A path that leads nowhere returns -1 and shows the path, the tag
  // and the invalid location, in that order.
  EXPECT_EQ(check_line_path(get_pall_line(0), "Nothing:,Location:", false, &m), -1);
  ASSERT_EQ(info.lines.size(), 3u);
  EXPECT_TRUE(info.shows(0, "Nothing:,Location:", grey)) << info.lines[0];
  EXPECT_TRUE(info.shows(1, "Get_Location_Fail", peach)) << info.lines[1];
  EXPECT_TRUE(info.shows(2, " INVALID LOC", peach)) << info.lines[2];
  info.lines.clear();
  EXPECT_EQ(check_line_path(get_pall_line(0), "Nothing:,Frame:", true, &m), -1);
  EXPECT_TRUE(info.shows(1, "Get_Frame_Fail", peach));

  info.lines.clear();
  // The first argument is the result of the write: 0 shows the OK line alone, while 5 returns -1
  // and names what was written before the failure line.
  EXPECT_EQ(report_line_write(0, "P 42"), 0);
  ASSERT_EQ(info.lines.size(), 1u);
  EXPECT_TRUE(info.shows(0, "OK ", peach));
  info.lines.clear();
  EXPECT_EQ(report_line_write(5, "P 42"), -1);
  ASSERT_EQ(info.lines.size(), 2u);
  EXPECT_TRUE(info.shows(0, "P 42", peach));
  EXPECT_TRUE(info.shows(1, "Failure ", peach));
}

TEST(LineVariables, RunTimeFoldersLieInTheWorkingFolder) {
  char saved[TEXT_SIZE];
  // The working folder is global, so it is kept here and put back at the end; the checks between
  // are non-fatal, so the last line is reached even when one of them fails.
  str_set(saved, WORKING_DIRECTORY, TEXT_SIZE);
  str_set(WORKING_DIRECTORY, "/cell/bin", TEXT_SIZE);
  char dir[TEXT_SIZE];
  make_misc_vars_dir(dir);
  EXPECT_STREQ(dir, "/cell/bin/Misc_Vars");
  // The folder name carries the line's index from 0, without padding: 0 and 12 appear as they are.
  make_run_time_info_dir(dir, 0);
  EXPECT_STREQ(dir, "/cell/bin/Line 0 - Run Time Info");
  make_run_time_info_dir(dir, 12);
  EXPECT_STREQ(dir, "/cell/bin/Line 12 - Run Time Info");
  str_set(WORKING_DIRECTORY, saved, TEXT_SIZE);
}

}  // namespace
