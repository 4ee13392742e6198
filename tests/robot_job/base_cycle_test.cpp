// The base cycle: its job lines for a line's slot and controller, the choice
// of cycle by the pattern's base, its refusals, and its frames and positions
// sent to the simulated controller over UDP and read back.
#include "app/palletising/base_cycle.h"
#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_link_setup.h"
#include "app/store/store_groups.h"
#include "platform/motocom/controller_memory.h"
#include "tests/inform_check/inform_check.h"
#include "tests/robot_job/job_test_support.h"
#include "tests/robot/two_drivers.h"

using namespace job_test;

namespace {

// The cell with a second line on the same robot and 12 variables per line.
void two_lines(Job_Cell& cell) {
  // This replaces the whole App file, so default fields that are not repeated here, such as
  // Speed_Per_Line, are gone. Only the files change, so call it before load().
  cell.write(GRP_ONE_PALL_APP, Item_Text("App")
                                   .field("Lines:", "2")
                                   .field("Robot_Vars_Per_Line:", "12")
                                   .field("Line[1]:", "Line_1")
                                   .field("Line[2]:", "Line_2"));
  // Line_2 shares the robot and both cycles with Line_1, so its job holds the same coordinates and
  // only the variable and frame numbers tell the two lines apart.
  cell.write(GRP_ONE_PALL_LINE, Item_Text("Line_2")
                                    .field("Robot:", "Robot_1")
                                    .field("Wood_Cycle:", "Wood")
                                    .field("Box_Cycle:", "Box"));
}

// Runs write_wood_cycle into a file and hands back the lines it wrote, with its return value in
// result. The line comes from the program's loaded items, so cell.load() must have run first. The
// pattern may be null, which is one of the refusals tested below.
std::vector<std::string> wood_lines(int line, sUser* pattern, Job_Cell&, int* result) {
  return written_lines([&](FILE* f) { return write_wood_cycle(line, pattern, get_pall_line(line), f); },
                       result);
}

// Builds the six lines that set position variable n one element at a time: sete(18, wood_loc)
// starts with "SETE P018 (1) 1234568". v must hold at least six values, as they are read without a
// check.
std::vector<std::string> sete(int n, std::vector<long> v) {
  std::vector<std::string> lines;
  char t[80];
  for (int e = 0; e < 6; e++) {
    snprintf(t, sizeof t, "SETE P%03d (%d) %ld", n, e + 1, v[e]);
    lines.push_back(t);
  }
  return lines;
}

// Joins expected lists in the order given, so a comparison against the result checks the order of
// the lines as well as their text.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cell's locations in the job's units, rounded to the nearest.
const std::vector<long> wood_loc = {1234568, -50000, 700000, 0, 0, 0};
// Lengths are in thousandths of a millimetre and angles, for the NX controller, in hundredths of a
// degree. So 10.5 gives 10500, -0.0015 is -1.5 and gives -2, and 12.3456 degrees is 1234.56 and
// gives 1235. These follow Pallet_Loc in write_defaults, so change both together.
const std::vector<long> pallet_loc = {10500, 20250, -2, 0, 0, 1235};

TEST_F(JobTest, TheSecondSlotsBaseCycleUsesItsOwnNumbers) {
  two_lines(cell);
  cell.load();
  int result = 99;
  // The source location is written twice, to P018 and to P060, and the destination location
  // follows in P063.
  EXPECT_EQ(wood_lines(1, cell.item(GRP_PALLETTE, "Plain"), cell, &result),
            sete(18, wood_loc) + sete(60, wood_loc) + sete(63, pallet_loc));
  EXPECT_EQ(result, 0);
  // This is the program's own number; the controller files the same frame under 7, as the robot
  // test below shows.
  EXPECT_EQ(line_user_frame(1), 6);
}

TEST_F(JobTest, AnglesAreInTheControllersUnitAndEveryValueIsRoundedToTheNearest) {
  cell.load();
  // The values sit near rounding edges: -1.5 thousandths must give -2 and 0.9 must give 1, where
  // cutting off the fraction would give -1 and 0.
  const sMatrix m = matrix_make_transform_from_coords("m", -0.0015, 1234.5678, 0.0009, 0, 0, 12.3456);
  // The controller is changed in the loaded robot item, so this has to come after load(). DX200
  // takes ten-thousandths of a degree, so 12.3456 becomes 123456, while NX below gets 1235.
  cell.set_robot("Controller:", "DX200");
  EXPECT_EQ(written_lines([&](FILE* f) { return write_sete_position(18, m, f); }),
            sete(18, {-2, 1234568, 1, 0, 0, 123456}));
  cell.set_robot("Controller:", "NX");
  EXPECT_EQ(written_lines([&](FILE* f) { return write_sete_position(18, m, f); }),
            sete(18, {-2, 1234568, 1, 0, 0, 1235}));
  // An angle of -0.4 hundredths rounds to nothing and must be written as "0", without a minus
  // sign. Index 5 is the sixth element, the rotation about z.
  const sMatrix small = matrix_make_transform_from_coords("s", 0, 0, 0, 0, 0, -0.004);
  EXPECT_EQ(written_lines([&](FILE* f) { return write_sete_position(18, small, f); })[5], "SETE P018 (6) 0");
}

TEST_F(JobTest, TheExtraBasesChooseTheirCycleByThePatternsBase) {
  // The repeats pair a base with a cycle by their index: EURO goes with Wood and US with US_Wood.
  cell.write(GRP_ONE_PALL_LINE, Item_Text("Line_1")
                                    .field("Robot:", "Robot_1")
                                    .field("Wood_Cycle:", "Wood")
                                    .field("Box_Cycle:", "Box")
                                    .field("Num_Extra_Wood:", "2")
                                    .field("Extra_Wood_Base[1]:", "EURO")
                                    .field("Extra_Wood_Base[2]:", "US")
                                    .field("Extra_Wood_Cycle[1]:", "Wood")
                                    .field("Extra_Wood_Cycle[2]:", "US_Wood"));
  // Both ends are the pallet conveyor, so this cycle's lines differ from those of Wood, whose
  // source is Wood_Source. A wrong choice of cycle would show in P018 and P040.
  cell.write(GRP_LOC_CYCLE, Item_Text("US_Wood").field("ConvSrc:", "Pallet_Conv").field("ConvDst:", "Pallet_Conv"));
  cell.write(GRP_PALL_BASE, Item_Text("US"));
  cell.write(GRP_PALL_BASE, Item_Text("CHEP"));
  cell.write(GRP_PALLETTE, Item_Text("On_US").field("Base:", "US"));
  cell.write(GRP_PALLETTE, Item_Text("On_CHEP").field("Base:", "CHEP"));
  cell.load();
  int result = 99;
  // The second repeat's cycle: the pallet conveyor is its source too.
  EXPECT_EQ(wood_lines(0, cell.item(GRP_PALLETTE, "On_US"), cell, &result),
            sete(18, pallet_loc) + sete(40, pallet_loc) + sete(43, pallet_loc));
  EXPECT_EQ(result, 0);
  // CHEP is a known base that no repeat names: nothing is written and the result is still 0. A
  // missing pattern also writes nothing, but returns -1, so the caller can tell the two apart.
  EXPECT_EQ(wood_lines(0, cell.item(GRP_PALLETTE, "On_CHEP"), cell, &result), std::vector<std::string>{});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(wood_lines(0, nullptr, cell, &result), std::vector<std::string>{});
  EXPECT_EQ(result, -1);
}

TEST_F(JobTest, ProgrammedFramesLeaveOnlyTheApproachHeights) {
  // Three steps lead to the anchor "0" and one leaves it. The fifth column is Z, so the heights
  // are 400, 300 and 200 on the way in and 100 on the way out.
  cell.write(GRP_PATHS, Item_Text("Up_Path").table("Path:", path_columns,
                                                   {{"-3", "", "0", "0", "400"}, {"-2", "", "0", "0", "300"},
                                                    {"-1", "", "0", "0", "200"}, {"0"}, {"1", "", "0", "0", "100"}}));
  // The location's own coordinates must not appear in the output: the height next to the anchor
  // stays 200.000 and does not become 203.000.
  cell.write(GRP_LOCATIONS, Item_Text("Wood_Loc").field("Path:", "Up_Path").field("Location:", "1,2,3,0,0,0"));
  cell.write(GRP_ONE_PALL_APP, Item_Text("App")
                                   .field("Lines:", "1")
                                   .field("Robot_Frames_Usage:", "1")
                                   .table("Frames:", {"Name", "Handling", "Stage", "Index"}, {{"Lift", "2", "0", "0"}})
                                   .field("Line[1]:", "Line_1"));
  cell.load();
  int result = 99;
  // With the frames programmed there are no SETE lines at all, only the heights.
  EXPECT_EQ(wood_lines(0, cell.item(GRP_PALLETTE, "Plain"), cell, &result),
            // R012 holds the first step's height, R014 the one just above the anchor.
            (std::vector<std::string>{"SET R014  200.000", "SET R013  300.000", "SET R012  400.000",
                                      "SET R015  100.000"}));
  EXPECT_EQ(result, 0);
}

TEST_F(JobTest, TheHeightSensorLineIsWrittenWithOrWithoutASensor) {
  cell.load();
  // The Sensor tool has 123.4567 as its z, so the offset is -123456.7 thousandths, rounded to
  // -123457. The number of the D variable is taken from I017 when the job runs.
  EXPECT_EQ(written_lines([&](FILE* f) { return write_height_sensor_offset(0, get_pall_line(0), f); }),
            std::vector<std::string>{"SET D[I017] -123457"});
  // Without a sensor the line is still written with 0, which overwrites whatever the variable held
  // before.
  cell.set(get_pall_line(0), "Hight_Sensor:", "");
  EXPECT_EQ(written_lines([&](FILE* f) { return write_height_sensor_offset(0, get_pall_line(0), f); }),
            std::vector<std::string>{"SET D[I017] 0"});
}

TEST_F(JobTest, ABaseCycleWithoutAWholeFrameOrLocationFailsTheJob) {
  struct Case {
    const char* title;
    int group;
    // Written over the default item of the same name, so a key left out here is missing from the
    // cell.
    Item_Text item;
    // The information line that tells which end of the cycle failed.
    const char* side;
    std::string text;  // the failure's line after the side's
  };
  const std::vector<Case> cases = {
      {"source frame invalid", GRP_FRAMES, Item_Text("Wood_Frame").field("Frame:", "not taught"), "ConvSrc:",
       pall_msgs[PALL_MSG_GET_FRAME_FAIL].tag},
      {"source location invalid", GRP_LOCATIONS, Item_Text("Wood_Loc").field("Location:", ""), "ConvSrc:",
       pall_msgs[PALL_MSG_GET_LOCATION_FAIL].tag},
      {"source location missing", GRP_CONVEYORS, Item_Text("Wood_Source").field("Frame:", "Wood_Frame"), "ConvSrc:",
       pall_msgs[PALL_MSG_GET_LOCATION_FAIL].tag},
      {"destination frame missing", GRP_CONVEYORS,
       Item_Text("Pallet_Conv").field("Loc:", "Pallet_Loc").field("Zero_Location:", "Pallet_Zero"), "ConvDst:",
       pall_msgs[PALL_MSG_GET_FRAME_FAIL].tag},
      {"zero location invalid", GRP_LOCATIONS, Item_Text("Pallet_Zero").field("Location:", "x"), "ConvDst:",
       pall_msgs[PALL_MSG_GET_LOCATION_FAIL].tag},
      // An approach path that gives no heights would leave the robot those
      // of an earlier job: a path that is not there, and one of two steps
      // before its anchor where the heights take three.
      {"source approach path missing", GRP_LOCATIONS,
       Item_Text("Wood_Loc").field("Path:", "Gone").field("Location:", "1234.5678,-50,700,0,0,-0.004"), "ConvSrc:",
       "PATH ?:Gone"},
      {"destination approach path short", GRP_LOCATIONS,
       Item_Text("Pallet_Loc").field("Path:", "Pick_Path").field("Location:", "10.5,20.25,-0.0015,0,0,12.3456"),
       "ConvDst:", "PATH ?:Pick_Path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The cell is built anew for each case: prepare() clears the folder and the information lines,
    // so neither a broken item nor a message from the case before can decide this one.
    cell.prepare();
    cell.write_defaults();
    cell.write(c.group, c.item);
    cell.load();
    int result = 99;
    wood_lines(0, cell.item(GRP_PALLETTE, "Plain"), cell, &result);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(cell.info.has(c.side));
    EXPECT_TRUE(cell.info.has(c.text)) << inform::describe(cell.info.lines);
    // The whole job fails with it and is not left under its name.
    EXPECT_NE(cell.generate(), 0);
    // Checking the return value is not enough, because a half-written job under this name could
    // still be picked up.
    EXPECT_FALSE(std::filesystem::exists(cell.folder() / "KV0.JBI"));
  }
}

class BaseCycleRobot : public robot_test::DriverCell {
 protected:
  // The order matters. prepare() turns the cell offline, so set_online("On") comes after it.
  // load() overwrites robot_items[0], so start(), which puts the communication type and address
  // into that item, comes after load(). Connecting is last, since start() clears the connected
  // flags.
  void SetUp() override {
    DriverCell::SetUp();
    cell.prepare();
    cell.write_defaults();
    two_lines(cell);
    cell.load();
    set_online("On");
    start(robot_test::Driver::host_control);
    ASSERT_EQ(robot_connect(t, 0), 0);
  }
  // Reads the simulated controller's stored state from its folder, apart from the driver. The
  // result is a snapshot, so call it after the writes to be checked.
  controller_memory memory() {
    controller_memory m;
    controller_memory_load(&m, controller_folder());
    return m;
  }
  // Reads the position back through the driver and compares only the x, y and z of the matrix, to
  // within 0.01; the rotation is not checked.
  void expect_position(int n, double x, double y, double z) {
    sMatrix back{};
    ASSERT_EQ(robot_read_p(t, 0, n, &back), 0) << n;
    EXPECT_NEAR(back.elements[0][3], x, 0.01) << n;
    EXPECT_NEAR(back.elements[1][3], y, 0.01) << n;
    EXPECT_NEAR(back.elements[2][3], z, 0.01) << n;
  }
  Job_Cell cell;
};

TEST_F(BaseCycleRobot, FramesAndPositionsReachTheControllerAndReadBackEqual) {
  line_geometry geometry{};
  const std::string folder = cell.folder().string();
  ASSERT_EQ(generate_line_jobs(1, get_pall_line(1), cell.item(GRP_PALLETTE, "Plain"), &geometry,
                               folder.c_str(), "KV1.JBI", 1),
            0);
  expect_position(18, 1234.5678, -50, 700);
  expect_position(60, 1234.5678, -50, 700);
  expect_position(63, 10.5, 20.25, -0.0015);
  // P061 gets the pallet's zero location. It goes only to the robot: the base cycle writes no SETE
  // lines for it.
  expect_position(61, 0, 0, 150);
  const controller_memory m = memory();
  // User frames 23 and 6 (the controller counts them from 1).
  ASSERT_EQ(m.frames.count(24), 1u);
  ASSERT_EQ(m.frames.count(7), 1u);
  // The comparison is of the start of the text only: the first six values are the taught frame's
  // origin and rotation, and the frame's further values follow them.
  EXPECT_EQ(m.frames.at(24).rfind("-500.00,1500.00,0.00,0.00,0.00,0.00,", 0), 0u) << m.frames.at(24);
  EXPECT_EQ(m.frames.at(7).rfind("1000.00,0.00,0.00,0.00,0.00,90.00,", 0), 0u) << m.frames.at(7);
  EXPECT_TRUE(cell.info.has(pall_msgs[PALL_MSG_OK].tag));
  // The job's SETE lines hold what the robot holds, so the check passes with
  // the positions written to the robot.
  inform::Job_Check_Options o;
  // The positions whose SETE lines the base cycle writes; P061 is not among them.
  o.robot_positions = {18, 60, 63};
  EXPECT_EQ(inform::check_job(cell.job_text("KV1.JBI"), "KV1.JBI", o), std::vector<std::string>{});
}

TEST_F(BaseCycleRobot, ATestJobSendsNothingToTheRobot) {
  ASSERT_EQ(cell.generate("Plain.jbi", 0), 0);
  // The cell is online and connected here, so an empty memory shows that the 0 passed to generate
  // held the writes back.
  const controller_memory m = memory();
  EXPECT_TRUE(m.frames.empty());
  EXPECT_TRUE(m.vars[4].empty());
  // Its lines are those of the real job all the same.
  const std::vector<std::string> lines = cell.job_lines("Plain.jbi");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SETE P018 (1) 1234568"), lines.end());
}

TEST_F(BaseCycleRobot, ARobotWriteThatFailsFailsTheJob) {
  // The cell stays online, so a write without a connection is an error. Offline it would pass as
  // done and the job would succeed.
  robot_connected[0] = 0;  // the link went down
  EXPECT_NE(cell.generate("KV0.JBI", 1), 0);
  EXPECT_TRUE(cell.info.has("ConvSrc:"));
  EXPECT_TRUE(cell.info.has(pall_msgs[PALL_MSG_FAILURE].tag));
  EXPECT_FALSE(std::filesystem::exists(cell.folder() / "KV0.JBI"));
}

}  // namespace
