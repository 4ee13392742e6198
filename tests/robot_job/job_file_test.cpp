// The whole job of a line, its header and start-up lines by the
// application's options, its name and files, and the generator's refusals.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "app/palletising/job_paths.h"
#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_work.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "tests/inform_check/inform_check.h"
#include "tests/robot_job/job_test_support.h"

using namespace job_test;

namespace {

// The job of the default cell, written by hand: a pattern without layers,
// the pick path of its source conveyor (two steps before its anchor, one
// after), the base cycle from the wood source to the pallet conveyor.
const std::vector<std::string> whole_job = {
    "/JOB",
    "//NAME KV0",
    "//POS",
    "///NPOS 0,0,0,0,0,0",
    "//INST",
    "///DATE 2000/03/29 16:24",
    "///ATTR SC,RW",
    "///GROUP1 RB1",
    "NOP",
    "CLEAR D000 4",
    "SET I[I002] I[I000]",
    "SET I[I003] I[I001]",
    "SET I[I000] 0",
    "SET I[I001] 0",
    "SET I031 I[I004]",
    "SET I[I008] 0",
    "SET I[I004] 0",
    "SET I[I000] 0",
    "SET R006 D007",
    "DIV R006 100",
    "SET R009 R006",
    "SET P025 P[I002]",
    "SET P035 P[I005]",
    "SET D001 52",
    "'-------------------",
    "'---- Info        ",
    "'-------------------",
    "SET R[I000] 4.00000E+05",
    "SET R[I001] 3.00000E+05",
    "SET R[I002] 0.00000E+00",
    "SET B[I019] 44",
    "SET D[I017] -123457",
    "JUMP *SKIP_WD IF D[I001]>0",
    "SETE P018 (1) 1234568",
    "SETE P018 (2) -50000",
    "SETE P018 (3) 700000",
    "SETE P018 (4) 0",
    "SETE P018 (5) 0",
    "SETE P018 (6) 0",
    "SETE P040 (1) 1234568",
    "SETE P040 (2) -50000",
    "SETE P040 (3) 700000",
    "SETE P040 (4) 0",
    "SETE P040 (5) 0",
    "SETE P040 (6) 0",
    "SETE P043 (1) 10500",
    "SETE P043 (2) 20250",
    "SETE P043 (3) -2",
    "SETE P043 (4) 0",
    "SETE P043 (5) 0",
    "SETE P043 (6) 1235",
    "*SKIP_WD",
    "JUMP *SKIP_FI IF D[I005]>0",
    "'--Code  Info ---",
    "SET I[I007] 12",
    "SET B[I009] 0",
    "'--Speeds Info ---",
    "SET R007 10000.000",
    "SET R008 5000.000",
    "SET R011    0.800",
    "SET R[I010] 5.00000E-01",
    "SET R[I009] 0.00000E+00",
    "SET R[I013] 5.50000E-01",
    "SET R[I012] 4.00000E-01",
    "SET R[I014] 1.00000E+00",
    "CALL JOB:CSPEED",
    "SET R[I003] 0.00000E+00",
    "SET R[I004] 0.00000E+00",
    "SET R[I005] 0.00000E+00",
    "SET R[I007] 1.00000E+00",
    "SET R[I008] 0",
    "*SKIP_FI",
    "'-- Each Position ---",
    "*PLACES",
    "*PLIST",
    "*LPATHS",
    "*LLIST",
    "*LPATH00",
    "SET I020  2",
    "'-- Approachs Lift ---",
    "SET B021 2",
    "SET D021 50",
    "SET P021 P[D001]",
    "SETE P021 (1) 0",
    "SETE P021 (2) 0",
    "SETE P021 (3) 100000",
    "SET B020 0",
    "SET D020 30",
    "SET P020 P[D001]",
    "SETE P020 (1) 0",
    "SETE P020 (2) 0",
    "SETE P020 (3) 300000",
    "'-- Final  Lift  ---",
    "SET B025 0",
    "SET D025 30",
    "'-- Departs Lift  ---",
    "SET I026  1",
    "SET B026 0",
    "SET D026 30",
    "SET P026 P[D001]",
    "SETE P026 (1) 0",
    "SETE P026 (2) 0",
    "SETE P026 (3) 200000",
    "RET",
    "*EXIT",
    "END",
};

// The start-up lines from "NOP" to the reference positions.
std::vector<std::string> start_up(const std::vector<std::string>& job) {
  std::vector<std::string> lines;
  bool in = false;
  for (const std::string& l : job) {
    if (l == "NOP") in = true;
    if (in && l.rfind("'--", 0) == 0 && l.find("Info") != std::string::npos) break;
    if (in && l == "'-------------------") break;
    if (in) lines.push_back(l);
  }
  return lines;
}

inform::Job_Check_Options robot_written(std::set<int> positions) {
  inform::Job_Check_Options o;
  o.robot_positions = std::move(positions);
  return o;
}

TEST_F(JobTest, TheWholeJobOfAPatternWithoutLayersIsWrittenAsByHandAndPassesTheCheck) {
  cell.load();
  ASSERT_EQ(cell.generate(), 0) << inform::describe(cell.info.lines);
  EXPECT_EQ(cell.job_lines(), whole_job);
  const std::string bytes = cell.job_text();
  // Text mode: every line, the last one too, ends in CR LF.
  size_t lf = 0, crlf = 0;
  for (size_t i = 0; i < bytes.size(); i++)
    if (bytes[i] == '\n') {
      lf++;
      if (i > 0 && bytes[i - 1] == '\r') crlf++;
    }
  EXPECT_EQ(lf, whole_job.size());
  EXPECT_EQ(crlf, lf);
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "END\r\n");
  EXPECT_EQ(inform::check_job(bytes, "KV0.JBI", robot_written({18, 40, 43})), std::vector<std::string>{});
  // The side file is made empty beside it; nothing is left half written.
  struct stat st;
  ASSERT_EQ(stat((cell.folder() / "job_info.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_NE(stat((cell.folder() / "KV0.JBI.part").c_str(), &st), 0);
  EXPECT_TRUE(cell.info.has("Opening Job File"));
  // The line keeps a whole copy of the pattern it produces.
  EXPECT_STREQ(pall_line_patterns[0].Name, "Plain");
  EXPECT_EQ(pall_line_patterns[0].Obj_ID, 12);
}

struct Start_Up_Case {
  const char* title;
  std::vector<std::pair<const char*, const char*>> app;
  std::vector<std::string> lines;
  int place_reference = 53;  // V x slot + 53, or the place row's variable
};

TEST_F(JobTest, StartUpLinesFollowTheApplicationsOptions) {
  const std::vector<std::string> plain = {
      "NOP", "CLEAR D000 4", "SET I[I002] I[I000]", "SET I[I003] I[I001]", "SET I[I000] 0",
      "SET I[I001] 0", "SET I031 I[I004]", "SET I[I008] 0", "SET I[I004] 0", "SET I[I000] 0",
      "SET R006 D007", "DIV R006 100", "SET R009 R006", "SET P025 P[I002]", "SET P035 P[I005]",
      "SET D001 52"};
  const std::vector<Start_Up_Case> cases = {
      {"plain", {}, plain},
      {"locals",
       {{"Pall_App_Jobs_Use_Locals:", "yes"}},
       {"NOP", "CLEAR D000 4", "SET LI002 LI000", "SET LI003 LI001", "SET LI000 0", "SET LI001 0",
        "SET I[I003] 0", "SET I031 I[I004]", "SET I[I008] 0", "SET I[I004] 0", "SET I[I000] 0",
        "SET R006 D007", "DIV R006 100", "SET R009 R006", "SET P025 P[I002]", "SET P035 P[I005]",
        "SET D001 52"}},
      {"layer count and extra comments",
       {{"To_File:", "On"}, {"Jobs_Extra_Comments:", "TRUE"}},
       {"NOP", "CLEAR D000 4", "SET I[I002] I[I000]", "SET I[I003] I[I001]", "SET I[I000] 0",
        "SET I[I001] 0", "SET I031 I[I004]", "'^^^ Number of Layers ^^^", "SET I[002] 0",
        "'^^^ Defaults Sub+Pick ^^^", "SET I[I008] 0", "SET I[I004] 0", "SET I[I000] 0",
        "'^^^ Speeds ^^^", "SET R006 D007", "DIV R006 100", "SET R009 R006",
        "'^^^ Pick & Place - Empty -Default ^^^", "SET P025 P[I002]", "SET P035 P[I005]",
        "SET D001 52"}},
      {"programmed frames: rows 1 and 2 are the product's lift and place",
       {{"Robot_Frames_Usage:", "1, Programmed"}},
       {"NOP", "CLEAR D000 4", "SET I[I002] I[I000]", "SET I[I003] I[I001]", "SET I[I000] 0",
        "SET I[I001] 0", "SET I031 I[I004]", "SET I[I008] 0", "SET I[I004] 0", "SET I[I000] 0",
        "SET R006 D007", "DIV R006 100", "SET R009 R006", "SET P025 P[I007]", "SET D001 46",
        "SET P035 P[I011]"},
       4 * 2 + 42},
  };
  cell.write(GRP_ONE_PALL_APP,
             Item_Text("App")
                 .field("Lines:", "1")
                 .field("Robot_Vars_Per_Line:", "20")
                 .field("Speed_Per_Line:", "80")
                 .table("Frames:", {"Name", "Handling", "Stage", "Index"},
                        {{"Base", "0", "0", "0"}, {"Lift", "2", "0", "0"}, {"Put", "2", "1", "0"}})
                 .field("Line[1]:", "Line_1"));
  cell.load();
  for (const Start_Up_Case& c : cases) {
    SCOPED_TRACE(c.title);
    cell.load();
    for (const auto& [key, value] : c.app) cell.set_app(key, value);
    ASSERT_EQ(cell.generate(), 0);
    EXPECT_EQ(start_up(cell.job_lines()), c.lines);
    EXPECT_EQ(place_reference_position, c.place_reference);
    EXPECT_EQ(inform::check_job(cell.job_text(), "KV0.JBI", robot_written({18, 40, 43})),
              std::vector<std::string>{});
  }
}

TEST_F(JobTest, TheSecondLineOfARobotHasItsOwnNameAndVariables) {
  cell.write(GRP_ONE_PALL_APP, Item_Text("App")
                                   .field("Lines:", "2")
                                   .field("Robot_Vars_Per_Line:", "12")
                                   .field("Download_Programs_Per_Line:", "1")
                                   .field("Line[1]:", "Line_1")
                                   .field("Line[2]:", "Line_2"));
  cell.write(GRP_ONE_PALL_LINE, Item_Text("Line_2").field("Robot:", "Robot_1").field("Box_Cycle:", "Box"));
  cell.load();
  str_set(source_segments[1].program_text, "Sub Prog:2", sizeof source_segments[1].program_text);
  char name[TEXT_SIZE];
  make_line_job_name(name, 1);
  EXPECT_STREQ(name, "KV1-C.JBI");
  line_geometry geometry{};
  ASSERT_EQ(generate_line_jobs(1, get_pall_line(1), cell.item(GRP_PALLETTE, "Plain"), &geometry,
                               cell.folder().c_str(), name, 0),
            0);
  const std::vector<std::string> job = cell.job_lines(name);
  ASSERT_GT(job.size(), 2u);
  EXPECT_EQ(job[1], "//NAME KV1-C");
  // 12 variables per line count as 20: the lift reference is P(20 + 52).
  EXPECT_NE(std::find(job.begin(), job.end(), "SET D001 72"), job.end());
  EXPECT_NE(std::find(job.begin(), job.end(), "SET I[I008] 1"), job.end());
  EXPECT_EQ(place_reference_position, 73);
  EXPECT_EQ(inform::check_job(cell.job_text(name), name), std::vector<std::string>{});

  // The first line showing its third sub program.
  str_set(source_segments[0].program_text, "Sub Prog:2", sizeof source_segments[0].program_text);
  make_line_job_name(name, 0);
  EXPECT_STREQ(name, "KV0-C.JBI");
  ASSERT_EQ(cell.generate(name), 0);
  EXPECT_EQ(cell.job_lines(name)[1], "//NAME KV0-C");
  str_set(source_segments[0].program_text, "", sizeof source_segments[0].program_text);

  // A test job named after its pattern carries the line's own name inside.
  cell.set_app("Download_Programs_Per_Line:", "0");
  ASSERT_EQ(cell.generate("Plain.jbi"), 0);
  EXPECT_EQ(cell.job_lines("Plain.jbi")[1], "//NAME KV0");
  inform::Job_Check_Options named;
  named.job_name = "KV0";
  named.robot_positions = {18, 40, 43};
  EXPECT_EQ(inform::check_job(cell.job_text("Plain.jbi"), "Plain.jbi", named), std::vector<std::string>{});
}

TEST_F(JobTest, GeneratingAgainRewritesBothFilesFromEmpty) {
  cell.load();
  ASSERT_EQ(cell.generate(), 0);
  const std::string first = cell.job_text();
  std::ofstream(cell.folder() / "job_info.txt") << "old notes";
  ASSERT_EQ(cell.generate(), 0);
  EXPECT_EQ(cell.job_text(), first);
  EXPECT_EQ(cell.job_text("job_info.txt"), "");
}

}  // namespace
