// The motion lines of a path position, the lift-path dispatcher and blocks,
// and the put-path selection, dispatcher and sections, each compared with
// lines written by hand.
#include <algorithm>

#include "app/palletising/job_paths.h"
#include "app/palletising/motoman_job.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"
#include "tests/robot_job/job_test_support.h"

using namespace job_test;

namespace {

// Has the path writers put their lines into a file and compares both the lines and the return
// value. Single motion steps are built in memory, while whole paths are store items looked up by
// name. Put and lift paths are first registered by name, which gives each a number; the dispatcher
// then writes jumps on those numbers and a section for each path. The registered names outlast a
// single write, so they are cleared before a new list is built, and the order of registration
// decides the labels.
sPath_Step step_of(int speed, int precision, int movement, int tool) {
  // All other values stay zero. The indexes are those of the cells in a Path row: PathC below has
  // 20 in cell 8 and 1 in cell 9, which come out as speed D035 20 and level B035 1.
  sPath_Step s{};
  s.values[8] = speed;
  s.values[9] = precision;
  s.values[10] = movement;
  s.values[11] = tool;
  s.tool = tool;
  return s;
}

struct Motion_Case {
  const char* version;
  sPath_Step step;
  int result;
  std::vector<std::string> lines;
};

// The whole part of the version picks the form, so 1.9 is written as 1. Form 0, also used for an
// empty version, multiplies D[I011] or D[I010], chosen by the movement, by speed / 100. Forms 1
// and 2 write the speed itself and add 16 to the level for movement 1: 3 + 16 = 19, and 12 held to
// 8 gives 24. A speed of 0 becomes 30. Form 2 also writes the tool.
TEST_F(JobTest, MotionLinesTakeTheFormOfTheRobotsJobSoftware) {
  cell.load();
  const std::vector<Motion_Case> cases = {
      {"0", step_of(30, 3, 1, 2), 0,
       {"SET R000 D[I011]", "MUL R000 0.300000", "SET D021 R000", "SET B021 3", "SET R021 1"}},
      {"", step_of(50, 1, 0, 0), 0,
       {"SET R000 D[I010]", "MUL R000 0.500000", "SET D021 R000", "SET B021 1", "SET R021 0"}},
      // Beyond the highest positioning level the level is the highest.
      {"0", step_of(30, 12, 0, 0), 0,
       {"SET R000 D[I010]", "MUL R000 0.300000", "SET D021 R000", "SET B021 8", "SET R021 0"}},
      {"1", step_of(30, 3, 1, 2), 0, {"SET B021 19", "SET D021 30"}},
      {"1.9", step_of(0, 3, 0, 2), 0, {"SET B021 3", "SET D021 30"}},
      {"2", step_of(30, 3, 1, 2), 0, {"SET B021 19", "SET R021 30", "SET D021 2"}},
      {"2", step_of(30, 12, 0, 4), 0, {"SET B021 8", "SET R021 30", "SET D021 4"}},
      {"2", step_of(30, 12, 1, 4), 0, {"SET B021 24", "SET R021 30", "SET D021 4"}},
      // Nothing the robot cannot take: an unknown form, a negative level.
      {"3", step_of(30, 3, 1, 2), -1, {}},
      {"1", step_of(30, -1, 0, 0), -1, {}},
  };
  for (const Motion_Case& c : cases) {
    SCOPED_TRACE(std::string("version ") + c.version + " precision " + std::to_string(c.step.values[9]));
    cell.set_robot("Robot_Jobs_Software_Version:", c.version);
    // 99 is a result no case expects, so a value that was never stored shows up as a failure.
    int result = 99;
    EXPECT_EQ(written_lines([&](FILE* f) { return write_position_motion(f, nullptr, 0, 21, c.step); },
                            &result),
              c.lines);
    EXPECT_EQ(result, c.result);
  }
}

// Holds the path items the tests share. PathB has two approaches and one depart, Empty has no Path
// table, Long has six approaches, and the X of Var_Path names a variable that is not created here.
class PathsTest : public JobTest {
 protected:
  void SetUp() override {
    // This override replaces the base's set-up, so the base has to be called explicitly, before
    // cell is filled.
    JobTest::SetUp();
    cell.write(GRP_PATHS, Item_Text("Anchor_Only").table("Path:", path_columns, {{"0"}}));
    cell.write(GRP_PATHS, Item_Text("PathB").table("Path:", path_columns,
                                                   {{"-2", "", "10", "20", "30", "0", "0", "45"},
                                                    {"-1", "", "0", "0", "50"},
                                                    {"0"},
                                                    {"1", "", "5", "6", "7"}}));
    cell.write(GRP_PATHS, Item_Text("PathC").table("Path:", path_columns, {{"0", "", "", "", "", "", "", "", "20", "1"}}));
    cell.write(GRP_PATHS, Item_Text("Empty"));
    cell.write(GRP_PATHS, Item_Text("Long").table("Path:", path_columns,
                                                  {{"-6"}, {"-5"}, {"-4"}, {"-3"}, {"-2"}, {"-1"}, {"0"}}));
    cell.write(GRP_PATHS, Item_Text("Var_Path").table("Path:", path_columns, {{"0", "", "Nowhere"}}));
    cell.load();
    // Names left by an earlier test would shift the numbers and labels expected here.
    clear_job_path_names();
    // Every loaded put position starts as a copy of this one, hence P053 in the expected lines.
    place_reference_position = 53;
  }
  // Cond has conditions but no positions of its own: its section consists of jumps to the paths
  // named in the last column.
  void conditions(const std::vector<Row>& rows) {
    cell.write(GRP_PATHS, Item_Text("Cond").table("Ifs:", ifs_columns, rows));
    cell.load();
  }
};

// PathB with six degrees of freedom. Approaches fill the positions from P030 up to the one before
// the final place, so step -2 is P030 and step -1 is P031, though -1 is written first. Distances
// are in thousandths (50 is 50000) and angles in hundredths of a degree (45 is 4500). The anchor
// row sets just level and speed for 035, and empty speeds become 30.
const std::vector<std::string> path_b_six = {
    "'-- Approachs ---", "SET I030  2",
    "SET B031 0", "SET D031 30", "SET P031 P053", "SETE P031 (1) 0", "SETE P031 (2) 0",
    "SETE P031 (3) 50000", "SETE P031 (4) 0", "SETE P031 (5) 0", "SETE P031 (6) 0",
    "SET B030 0", "SET D030 30", "SET P030 P053", "SETE P030 (1) 10000", "SETE P030 (2) 20000",
    "SETE P030 (3) 30000", "SETE P030 (4) 0", "SETE P030 (5) 0", "SETE P030 (6) 4500",
    "'-- Final Place  ---", "SET B035 0", "SET D035 30",
    "'-- Departs  ---", "SET I036  1",
    "SET B036 0", "SET D036 30", "SET P036 P053", "SETE P036 (1) 5000", "SETE P036 (2) 6000",
    "SETE P036 (3) 7000", "SETE P036 (4) 0", "SETE P036 (5) 0", "SETE P036 (6) 0",
    "JUMP *LPATHS"};

TEST_F(PathsTest, APutPathLoadsItsApproachesNearestFirstAndItsDeparts) {
  EXPECT_EQ(written_lines([&](FILE* f) { return write_job_path_positions(0, f, cell.item(GRP_PATHS, "PathB")); }),
            path_b_six);

  // Three degrees of freedom: X, Y and Z only.
  cell.set_robot("Deg_Freedom:", "3");
  std::vector<std::string> three;
  // In a line such as SETE P031 (4) 0, character 11 is the coordinate's number, so this drops
  // coordinates 4 to 6 and keeps all lines of other kinds.
  for (const std::string& l : path_b_six)
    if (l.rfind("SETE ", 0) != 0 || l[11] < '4') three.push_back(l);
  EXPECT_EQ(written_lines([&](FILE* f) { return write_job_path_positions(0, f, cell.item(GRP_PATHS, "PathB")); }),
            three);

  // The angles are in the controller's unit, as everywhere in the job.
  cell.set_robot("Deg_Freedom:", "6");
  cell.set_robot("Controller:", "DX200");
  const std::vector<std::string> dx = written_lines(
      [&](FILE* f) { return write_job_path_positions(0, f, cell.item(GRP_PATHS, "PathB")); });
  // The DX200 counts 10000 to the degree: 45 * 10000 = 450000, against 4500 above.
  EXPECT_NE(std::find(dx.begin(), dx.end(), "SETE P030 (6) 450000"), dx.end());
}

// Selecting a registered name again gives its old number, so PathC stays 0 through three calls and
// Empty becomes 1. A path without positions still gets a section with its jump to *LPATHS; without
// that jump the job would run on into whatever follows.
TEST_F(PathsTest, APathSelectedByManyPlacesIsListedOnceAndEveryPathEndsWithItsJump) {
  for (int k = 0; k < 3; k++)
    EXPECT_EQ(written_lines([&](FILE* f) { return write_job_put_path_select(0, f, "PathC", false); }),
              (std::vector<std::string>{"SET I[I001] 0", "JUMP *PLACES"}));
  EXPECT_EQ(written_lines([&](FILE* f) { return write_job_put_path_select(0, f, "Empty", false); }),
            (std::vector<std::string>{"SET I[I001] 1", "JUMP *PLACES"}));
  int result = 99;
  EXPECT_EQ(written_lines([&](FILE* f) { return write_job_put_paths(0, f); }, &result),
            (std::vector<std::string>{"*PLACES", "*PLIST", "JUMP *PATH00 IF I[I001]=0",
                                      "JUMP *PATH01 IF I[I001]=1", "*PATH00", "'-- Approachs ---",
                                      "SET I030  0", "'-- Final Place  ---", "SET B035 1",
                                      "SET D035 20", "'-- Departs  ---", "SET I036  0",
                                      "JUMP *LPATHS", "*PATH01", "JUMP *LPATHS"}));
  EXPECT_EQ(result, 0);

  // With locals and optimisation the repeat test comes first.
  cell.set_app("Pall_App_Jobs_Use_Locals:", "Yes");
  cell.set_app("Pall_App_Jobs_Optimise_Paths:", "Yes");
  // The names were not cleared, so Empty keeps number 1; just the variable changes, from I[I001]
  // to LI001.
  EXPECT_EQ(written_lines([&](FILE* f) { return write_job_put_path_select(0, f, "Empty", true); }),
            (std::vector<std::string>{"SET LI001 1", "JUMP *PLACES"}));
  // The path is loaded again when LI001 differs from LI003 or D[I005] is not above 0; otherwise
  // the job goes straight to *LPATHS.
  const std::vector<std::string> head = written_lines([&](FILE* f) { return write_job_put_paths(0, f); });
  ASSERT_GE(head.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 6),
            (std::vector<std::string>{"*PLACES", "JUMP *PLIST IF LI001<>LI003", "JUMP *LPATHS IF D[I005]>0",
                                      "*PLIST", "JUMP *PATH00 IF LI001=0", "JUMP *PATH01 IF LI001=1"}));
}

// Levels, steps and lines count from 1 in the table and from 0 in the job, so level 2 tests
// D[I006] = 1 and step > 3 tests D[I007] > 2. The last step is D[I003] - 1, worked out in D000.
// Line conditions are decided while writing: a true one leaves a plain jump, a false one nothing.
// The unknown word weight writes nothing, and the last row jumps without its condition, as the
// fallback.
TEST_F(PathsTest, ConditionsJumpByLevelStepLineAndObstruction) {
  conditions({{"level", "==", "2", "PathB"},
              {"obstruction", "=", "1", "PathB"},
              {"step", ">", "3", "PathB"},
              {"step", "=", "First", "PathB"},
              {"step", "=", "last", "PathB"},
              {"line", "<>", "1", "PathB"},
              {"line", ">=", "1", "PathB"},
              {"line", "<=", "0", "PathB"},
              {"line", "<", "2", "PathB"},
              {"weight", "=", "1", "PathB"},
              {"level", "=", "9", "PathC"}});
  // Cond is the one path registered here and gets number 0; PathB and PathC receive 1 and 2 as
  // targets.
  add_put_path("Cond");
  int result = 99;
  const std::vector<std::string> lines = written_lines([&](FILE* f) { return write_job_put_paths(0, f); }, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(between(lines, "*PATH00", "*PATH01"),
            (std::vector<std::string>{"*PATH00", "JUMP *PATH01 IF D[I006] = 1", "CALL JOB:IS_OBS_",
                                      "JUMP *PATH01 IF B000 = 1", "JUMP *PATH01 IF D[I007] > 2",
                                      "JUMP *PATH01 IF D[I007] = 0", "SET D000 D[I003]", "DEC D000",
                                      "JUMP *PATH01 IF D[I007] = D000",
                                      // line 0 >= 0 and line 0 < 1 hold; 0 <> 0 and 0 <= -1 do not
                                      "JUMP *PATH01", "JUMP *PATH01",
                                      "JUMP *PATH02", "*PATH01"}));
  // The targets get their sections after the listed paths, without a jump line.
  EXPECT_EQ(between(lines, "*PATH01", "JUMP *LPATHS").size(), path_b_six.size() + 1);
  // A target reached through conditions gets one section however many rows name it, but no
  // dispatcher jump, since no place selected its number.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "*PATH02"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "JUMP *PATH02 IF I[I001]=2"), 0);
}

// A missing path or variable gives 1, an unreadable step or too many approaches -1. The step case
// needs its second row, because the last row's condition is not written. Long would need P030 to
// P035 for its approaches, and P035 belongs to the final place.
TEST_F(PathsTest, APutPathTheJobCannotRunFailsTheDispatcher) {
  struct Case {
    const char* title;
    std::vector<Row> ifs;
    const char* path;
    const char* message;
    int result;
  };
  const std::vector<Case> cases = {
      {"a step that is neither a number, first nor last", {{"step", "=", "middle", "PathB"}, {"level", "=", "1", "PathC"}},
       "Cond", "STEP ?:middle", -1},
      {"a path that does not exist", {}, "Gone", "BAD PATH:Gone", 1},
      {"a path with a variable that does not exist", {}, "Var_Path", "FAIL PATH ??:Var_Path", 1},
      {"six approaches: the sixth would be the final position", {}, "Long", "PATH STEPS ?:Long", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    if (!c.ifs.empty()) conditions(c.ifs);
    clear_job_path_names();
    add_put_path(c.path);
    // PathC takes number 1, so a label *PATH01 in the output would show that writing went on after
    // the failure.
    add_put_path("PathC");
    // Messages of an earlier case must not satisfy the check for this one.
    cell.info.lines.clear();
    int result = 99;
    const std::vector<std::string> lines = written_lines([&](FILE* f) { return write_job_put_paths(0, f); }, &result);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(cell.info.has(c.message));
    // The sections after it are not written.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*PATH01"), 0);
  }
}

// Adding a lift path returns its number, and a repeated name returns the number it already has.
// The list has no jump for number 0, whose section follows directly. Lift positions are numbered
// ten below the put ones, with 025 as the final position, and each section ends with RET instead
// of a jump.
TEST_F(PathsTest, LiftPathsJumpOnTheirNumberAndFallThroughToThePickPath) {
  // Both settings are needed for the early return: the job skips loading when LI002 equals LI000,
  // I031 equals I[I004] and D[I005] is above 0.
  cell.set_app("Pall_App_Jobs_Use_Locals:", "On");
  cell.set_app("Pall_App_Jobs_Optimise_Paths:", "On");
  EXPECT_EQ(add_lift_path("Anchor_Only"), 0);
  EXPECT_EQ(add_lift_path("PathC"), 1);
  EXPECT_EQ(add_lift_path("Anchor_Only"), 0);
  EXPECT_EQ(add_lift_path("Anchor_Only"), 0);
  EXPECT_EQ(add_lift_path("Pick_Path"), 2);
  int result = 99;
  const std::vector<std::string> lines =
      written_lines([&](FILE* f) { return write_lift_paths(nullptr, 0, f, nullptr); }, &result);
  EXPECT_EQ(result, 0);
  const std::vector<std::string> head = {
      "*LPATHS", "JUMP *LLIST IF LI002<>LI000", "JUMP *LLIST IF I031<>I[I004]", "RET IF D[I005]>0",
      "*LLIST", "JUMP *LPATH01 IF LI000=1", "JUMP *LPATH02 IF LI000=2",
      "*LPATH00", "SET I020  0", "'-- Approachs Lift ---", "'-- Final  Lift  ---", "SET B025 0",
      "SET D025 30", "'-- Departs Lift  ---", "SET I026  0", "RET",
      "*LPATH01", "SET I020  0", "'-- Approachs Lift ---", "'-- Final  Lift  ---", "SET B025 1",
      "SET D025 20", "'-- Departs Lift  ---", "SET I026  0", "RET", "*LPATH02"};
  // Stops the test before the iterator range below could run past the end of a shorter output.
  ASSERT_GE(lines.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
  EXPECT_EQ(lines.back(), "RET");
}

// The lift section reports a path that does not exist as -5, where the put dispatcher gives 1; the
// other two results are the same in both.
TEST_F(PathsTest, ALiftPathTheJobCannotRunFailsTheSection) {
  struct Case {
    const char* path;
    const char* message;
    int result;
  };
  const std::vector<Case> cases = {
      {"Gone", "NO PATH ?:Gone", -5},
      {"Var_Path", "PATH ?:Var_Path", 1},
      {"Long", "PATH STEPS ?:Long", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Clearing makes the case's path the sole entry, number 0, so the result and message belong to
    // it.
    clear_job_path_names();
    add_lift_path(c.path);
    cell.info.lines.clear();
    int result = 99;
    written_lines([&](FILE* f) { return write_lift_paths(nullptr, 0, f, nullptr); }, &result);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(cell.info.has(c.message));
  }
}

}  // namespace
