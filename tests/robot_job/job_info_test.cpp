// The information section of the job: box sizes, pallet type, code
// information, outputs byte, speed limits and travel speeds.
#include "app/palletising/job_info.h"
#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_work.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"
#include "tests/inform_check/inform_check.h"
#include "tests/robot_job/job_test_support.h"

using namespace job_test;

namespace {

class InfoTest : public JobTest {
 protected:
  std::vector<std::string> section() {
    return written_lines([&](FILE* f) {
      return write_job_info_section(0, get_pall_line(0), cell.item(GRP_PALLETTE, "Plain"), f);
    }, &result);
  }
  // Returns the first match, so an expected line also proves that no earlier line has the same
  // beginning; an empty string means no line has it.
  static std::string line_with(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) return l;
    return "";
  }
  int result = 99;
};

// Speeds are percentages written as fractions: 55 becomes 0.55. Gen_Speed is held between 10 and
// 100, so 5 and an empty field both give 0.1 and 150 gives 1.0. When the pattern names a speeds
// item that does not exist, the section writes 0.8, 0.5 and 1.0 and ignores the robot's 55, 40 and
// 100.
TEST_F(InfoTest, TravelSpeedsAreClampedAndDefaultWithoutTheirItem) {
  struct Case {
    const char* general;
    const char* pattern_speeds;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"5", "", {"SET R[I013] 1.00000E-01", "SET R[I012] 4.00000E-01", "SET R[I014] 1.00000E+00"}},
      {"150", "", {"SET R[I013] 1.00000E+00", "SET R[I012] 4.00000E-01", "SET R[I014] 1.00000E+00"}},
      {"55", "", {"SET R[I013] 5.50000E-01", "SET R[I012] 4.00000E-01", "SET R[I014] 1.00000E+00"}},
      {"", "", {"SET R[I013] 1.00000E-01", "SET R[I012] 4.00000E-01", "SET R[I014] 1.00000E+00"}},
      // The pattern's own speeds replace the robot's, also when they do not exist.
      {"55", "Gone", {"SET R[I013] 8.00000E-01", "SET R[I012] 5.00000E-01", "SET R[I014] 1.00000E+00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.general) + "/" + c.pattern_speeds);
    cell.write(GRP_PALL_SPEEDS, Item_Text("Normal").field("Gen_Speed:", c.general)
                                    .field("Oil_Speed:", "40").field("Empty_Speed:", "100"));
    cell.write(GRP_PALLETTE, Item_Text("Plain", 12).field("Base:", "EURO").field("Speeds:", c.pattern_speeds));
    cell.load();
    const std::vector<std::string> lines = section();
    const std::vector<std::string> speeds = between(lines, "SET R[I009] 0.00000E+00", "CALL JOB:CSPEED");
    // Start line, three speeds and end line. The check must stop the test here, because the
    // iterator arithmetic below needs a first and a last element.
    ASSERT_EQ(speeds.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(speeds.begin() + 1, speeds.end() - 1), c.lines);
  }
}

// An empty linear limit and a joint limit of 0 give 3000 and 500, while 5000 and 150 end at 24000
// and 10000. Numbers are padded to eight characters, hence the two spaces before 500.000.
TEST_F(InfoTest, SpeedLimitsOfTheRobotAreBoundedAndWrittenDirectly) {
  struct Case {
    const char* linear;
    const char* joint;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", "0", {"SET R007 3000.000", "SET R008  500.000", "SET R011    0.800"}},
      {"5000", "150", {"SET R007 24000.000", "SET R008 10000.000", "SET R011    0.800"}},
  };
  cell.load();
  for (const Case& c : cases) {
    cell.set_robot("rob_Max_Linear_Speed:", c.linear);
    cell.set_robot("rob_Max_Joint_Speed:", c.joint);
    EXPECT_EQ(written_lines([](FILE* f) { return write_job_speeds_info(0, f); }),
              (std::vector<std::string>{"'--Speeds Info ---", c.lines[0], c.lines[1], c.lines[2]}));
  }
}

TEST_F(InfoTest, TheOutputsByteSumsTheNamedVariablesOfTheLine) {
  cell.write(GRP_NAMES, Item_Text("Outs").table("nm_list:", {"Name.", "Wild.", "Units.", "Value.", "Bits.", "Bit_Index.", "Options."},
                                                 {{"Out_A", "", "", "", "1", "0"},
                                                  {"Out_B", "", "", "", "1", "3"},
                                                  {"Out_C", "", "", "", "0", "1"}}));
  cell.load();
  cell.set_app("Outputs:", "Outs");
  make_variable("Out_A", 0, 1);
  make_variable("Out_B", 0, 1);
  make_variable("Out_C", 0, 1);  // no bits: not counted
  // Each value is shifted by its Bit_Index: 1 at bit 0 plus 1 at bit 3 is 1 + 8 = 9.
  EXPECT_EQ(sum_output_bits(0, cell.item(GRP_PALLETTE, "Plain")), 9);
  EXPECT_EQ(line_with(section(), "SET B[I009]"), "SET B[I009] 9");
  // The value is not cut to its one bit, but the written sum is kept to a byte: 300 - 256 = 44.
  make_variable("Out_A", 0, 300);
  make_variable("Out_B", 0, 0);
  EXPECT_EQ(line_with(section(), "SET B[I009]"), "SET B[I009] 44");
  // A missing pallet item is an error, -1, while a names item that is not there just sums to 0.
  EXPECT_EQ(sum_output_bits(0, nullptr), -1);
  cell.set_app("Outputs:", "Nothing");
  EXPECT_EQ(sum_output_bits(0, cell.item(GRP_PALLETTE, "Plain")), 0);
}

// Box sides are written in thousandths, 400.5 as 4.00500E+05, but weight, bottle count and bottle
// size keep their own scale. The height comes from the variable Product_Side_Z, not from the
// pallet item.
TEST_F(InfoTest, SizesWeightsAndSqueezeAreRealsAndCommentsFollowTheApplication) {
  cell.write(GRP_PALLETTE, Item_Text("Plain", 12).field("Base:", "EURO").field("Box_Side_X:", "400.5")
                               .field("Box_Side_Y:", "300").field("Pall_Box_Weight:", "12.5")
                               .field("Pall_Bottle_Size:", "1.5").field("Bottles:", "6")
                               .field("Squeeze:", "20"));
  cell.load();
  make_variable("Product_Side_Z", 0, 250);
  cell.set_app("Jobs_No_Comments:", "yes");
  cell.set_app("Jobs_Extra_Comments:", "yes");
  // The global may still be null here; calloc gives a zeroed block, and an existing one is kept.
  pall_work = pall_work ? pall_work : static_cast<sPall_Work*>(calloc(1, sizeof(sPall_Work)));
  pall_work->lines[0].extra_gripper_opening = 12.5;
  const std::vector<std::string> lines = section();
  EXPECT_EQ(result, 0) << inform::describe(cell.info.lines);
  EXPECT_EQ(lines.front(), "SET R[I000] 4.00500E+05");
  EXPECT_EQ(lines[1], "SET R[I001] 3.00000E+05");
  EXPECT_EQ(lines[2], "SET R[I002] 2.50000E+05");
  // With both comment settings on, the separator lines disappear, while the code heading and the
  // extra '^^^ comments stay.
  EXPECT_EQ(line_with(lines, "'--"), "'--Code  Info ---");
  EXPECT_EQ(line_with(lines, "'-------------------"), "");
  EXPECT_EQ(between(lines, "CALL JOB:CSPEED", "*SKIP_FI"),
            (std::vector<std::string>{"CALL JOB:CSPEED", "'^^^ Midot - X,Y,Z ^^^", "SET R[I003] 1.25000E+01",
                                      "SET R[I004] 6.00000E+00", "SET R[I005] 1.50000E+00",
                                      "SET R[I007] 8.00000E-01", "SET R[I008] 0", "*SKIP_FI"}));
  // Writing the section also has a side effect: it puts the line's extra gripper opening back to
  // zero.
  EXPECT_EQ(pall_work->lines[0].extra_gripper_opening, 0.0);
}

}  // namespace
