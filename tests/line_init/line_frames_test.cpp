// The steps of a line's frame writing one failure at a time, each with its
// result and info line, and with nothing on the robot after a failed step
// that the robot did not take; the conditional box cycle; the programmed
// frames; the path heights of a job.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/cell/path_steps.h"
#include "app/pallet_design/production_records.h"
#include "app/palletising/box_cycle_frames.h"
#include "app/palletising/line_frames.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_groups.h"
#include "app/robot/robot_driver_table.h"
#include "app/shell/service_hooks.h"
#include "shared/names.h"
#include "shared/variables.h"
#include "tests/line_init/line_cell.h"

namespace {

namespace fs = std::filesystem;
using line_test::info_has;
using line_test::Line_Cell;
using pall_test::table;

// The robot writes that the controller refuses: B, I, D variables, user
// frames ('U') and locations in a frame ('L').
std::string refused;
sPass_To_Dll real;
// Gives 3010 when the letter is among those in refused, else 0. Several letters can be refused at
// once, and case matters: 'D' stops writes of D variables, 'd' stops reads of them.
int refuse(char kind) { return refused.find(kind) != std::string::npos ? 3010 : 0; }
int write_b(int r, int n, int v) { return refuse('B') ? refuse('B') : real.write_b_var(r, n, v); }
int write_i(int r, int n, int v) { return refuse('I') ? refuse('I') : real.write_i_var(r, n, v); }
int write_d(int r, int n, int v) { return refuse('D') ? refuse('D') : real.write_d_var(r, n, v); }
int write_frame(int r, int f, sMatrix m, int mm) { return refuse('U') ? refuse('U') : real.write_user_frame_2(r, f, m, mm); }
// Covers locations written relative to a frame. The paper source location does not pass here: with
// 'L' refused, P15 still reaches the robot.
int write_in_frame(int r, int n, sMatrix m, int k) { return refuse('L') ? refuse('L') : real.write_p_var_2(r, n, m, k); }
// Reads of D variables that do not reach the robot ('d').
int read_d(int r, int n, int* v) { return refuse('d') ? refuse('d') : real.read_d_var(r, n, v); }

// Changes a field in the loaded store, not in the cell's files, so it has to follow start(), which
// loads the stores anew. A failed assertion ends this helper and marks the test as failed, but
// does not stop the caller.
void set_field(int group, const char* item, const char* key, const char* value) {
  sUser* found = get_item_by_name(group, item);
  ASSERT_NE(found, nullptr) << item;
  char* v = get_item_field_value(found, key, 0);
  ASSERT_NE(v, nullptr) << key;
  str_set(v, value, SLOT_VALUE_SIZE);
}

class Frames : public Line_Cell {
 protected:
  void start_refusing(const pall_test::Cell& cell = line_test::line_cell()) {
    start(cell);
    real = link.table;
    robot_driver_table.write_b_var = write_b;
    robot_driver_table.write_i_var = write_i;
    robot_driver_table.write_d_var = write_d;
    robot_driver_table.write_user_frame_2 = write_frame;
    robot_driver_table.write_p_var_2 = write_in_frame;
    robot_driver_table.read_d_var = read_d;
    // refused is a global, so letters set by an earlier test or an earlier part of this one would
    // otherwise still hold.
    refused.clear();
  }
  // Runs the whole frame writing of a line as an initialisation would, with the line's chosen
  // pallette and its own run-time folder. Lines count from 0.
  int write_line(int line, int write = 1) {
    char folder[TEXT_SIZE];
    make_run_time_info_dir(folder, line);
    return write_line_robot_frames(line, write, get_line_pallette(line), folder, "KV1.JBI");
  }
};

// One way for the frame writing to fail. change alters the loaded cell and may be null; refuse
// names the kinds of robot write to turn down. An empty not_shown checks nothing, but robot_holds
// is compared as a complete set, so a write too many fails a case just as a missing one does.
struct Failure_Case {
  const char* name;
  std::function<void()> change;
  const char* refuse;
  int result;
  std::vector<std::string> shown;  // info lines, in order among the others
  std::string not_shown;
  std::set<std::string> robot_holds;  // what reached the robot before the failure
};

class FrameFailures : public Frames, public ::testing::WithParamInterface<Failure_Case> {};

// Checks that the wanted texts begin shown lines in this order, with other lines allowed between
// them. Each shown line serves one wanted text at most, so a text listed twice must be shown
// twice. An empty list passes.
bool in_order(const std::vector<std::string>& wanted) {
  size_t at = 0;
  for (const std::string& line : line_test::info_lines())
    if (at < wanted.size() && line.rfind(wanted[at], 0) == 0) at++;
  return at == wanted.size();
}

TEST_P(FrameFailures, EachFailureGivesItsResultAndInfoLine) {
  const Failure_Case& c = GetParam();
  start_refusing();
  if (c.change) c.change();
  // Set after the start and the change, so the refusal meets nothing but the frame writing itself.
  refused = c.refuse;
  EXPECT_EQ(write_line(1), c.result);
  EXPECT_TRUE(in_order(c.shown)) << ::testing::PrintToString(line_test::info_lines());
  if (!c.not_shown.empty()) {
    EXPECT_FALSE(info_has(c.not_shown));
  }
  // The complete state of the robot: everything written before the failure, and nothing after it.
  EXPECT_EQ(robot_holds(), c.robot_holds) << link.robot_state();
}

const std::string PAPER_SRC = "Line[2]:,Paper_Cycle:,ConvSrc:,Loc:,Location:";
const std::string PAPER_FRAME = "Line[2]:,Paper_Cycle:,ConvDst:,Frame:,Frame:";
const std::string PAPER_PUT = "Line[2]:,Paper_Cycle:,ConvDst:,Loc:,Location:";
const std::string FAIL = "Failure";
// What a finished paper cycle leaves on the robot. The cases below show the order: P15 first, then
// B60, then user frame 7, and P64 last.
const std::set<std::string> PAPER = {"P15", "B60", "UF7", "P64"};
// Takes its first set by value, so PAPER itself stays as it is.
std::set<std::string> with(std::set<std::string> s, const std::set<std::string>& more) {
  s.insert(more.begin(), more.end());
  return s;
}

// The expected sets trace the order of the writing. After the paper cycle come UF5 for the source
// frame, P62 and P72 for the pick, UF8 and P65 for the destination, P73 once the zero location is
// valid, then I70 and the D variables. A step moved in the program shifts the sets of the cases
// that fail between its old and new place.
INSTANTIATE_TEST_SUITE_P(
    LineFrames, FrameFailures,
    ::testing::Values(
        Failure_Case{"PaperSourceNotFound", [] { set_field(GRP_CONVEYORS, "Paper_Src", "Loc:", "Nowhere"); }, "", -1,
                     {PAPER_SRC, "Get_Location_Fail"}, "", {}},
        Failure_Case{"PaperFrameRefused", nullptr, "U", -1, {PAPER_FRAME, "Get_Frame_OK", PAPER_FRAME, FAIL}, "",
                     {"P15", "B60"}},
        Failure_Case{"AlarmByteRefused", nullptr, "B", -1, {PAPER_SRC, "OK"}, FAIL, {"P15"}},
        Failure_Case{"NoBoxCycle", [] { set_field(GRP_ONE_PALL_LINE, "L1", "Box_Cycle:", "Ghost"); }, "", -5,
                     {"Download_Frames", "Writing frames li:1", "No Box Cycle"}, "", PAPER},
        Failure_Case{"NoSourceConveyor", [] { set_field(GRP_LOC_CYCLE, "Box", "ConvSrc:", "Ghost"); }, "", -1,
                     {"Box Cycle:Box", "No Source Box Conveyor"}, "", PAPER},
        Failure_Case{"SourceFrameNotValid", [] { set_field(GRP_FRAMES, "In_Frame", "Frame:", "no frame"); }, "", -1,
                     {"Box Source Frame", "Frame:,Frame:", "Get_Frame_Fail"}, "", PAPER},
        Failure_Case{"NoPickLocation", [] { set_field(GRP_CONVEYORS, "In_1", "Loc:", "Ghost"); }, "", -1,
                     {"Frame:,Frame:", "Get_Frame_OK", "OK", "FAIL pick"}, "", with(PAPER, {"UF5"})},
        // A pick location taught with a tool that is gone, or that has no
        // transform, gives no flange: it is not taken for the flange itself.
        Failure_Case{"PickToolNotFound", [] { set_field(GRP_LOCATIONS, "Pick_Loc", "Tool:", "Ghost"); }, "", -1,
                     {"Frame:,Frame:", "Get_Frame_OK", "OK", "Missing:Pick_Loc Tool: Ghost"}, "",
                     with(PAPER, {"UF5"})},
        Failure_Case{"PickToolWithoutTransform", [] { set_field(GRP_TOOLS, "Gripper", "ORobot:", ""); }, "", -1,
                     {"Frame:,Frame:", "Get_Frame_OK", "OK", "No Tool:Pick_Loc Tool:,ORobot:"}, "",
                     with(PAPER, {"UF5"})},
        Failure_Case{"LocationInFrameRefused", nullptr, "L", -1, {PAPER_PUT, "Get_Location_OK", PAPER_PUT, FAIL}, "",
                     {"P15", "B60", "UF7"}},
        Failure_Case{"NoDestination", [] { set_field(GRP_LOC_CYCLE, "Box", "ConvDst:", "Ghost"); }, "", -1, {}, "",
                     with(PAPER, {"UF5", "P62", "P72"})},
        Failure_Case{"ZeroLocationNotValid", [] { set_field(GRP_LOCATIONS, "Pallet_Zero", "Location:", "x"); }, "", -1,
                     {"Zero_Location:,Location:", "Get_Location_Fail"}, "",
                     with(PAPER, {"UF5", "P62", "P72", "UF8", "P65"})},
        Failure_Case{"JobNotGenerated", [] { set_field(GRP_LOC_CYCLE, "Box", "Tool:", "Ghost"); },
                     "", -1, {"Generate_Job", FAIL}, "Write Paper YN",
                     with(PAPER, {"UF5", "P62", "P72", "UF8", "P65", "P73"})},
        Failure_Case{"PaperModeRefused", nullptr, "I", -1, {"Write Paper YN:0", FAIL}, "Init Box Var",
                     with(PAPER, {"UF5", "P62", "P72", "UF8", "P65", "P73"})},
        Failure_Case{"NoPalletBase", [] { str_set(get_item_field_value(get_line_pallette(1), "Base:", 0), "Ghost", SLOT_VALUE_SIZE); }, "", -1, {}, "Writing frames li",
                     PAPER},
        Failure_Case{"NoProductLayers", [] {
                       // Renamed rather than removed, so the lookup by name finds nothing. The
                       // expected set then lacks D62, the variable that carries the layers, while
                       // D68, D69 and D65 have already been written.
                       if (sVar* v = get_pnt_variable("Product_Layers", 1)) str_set(v->name, "Gone", VAR_NAME_SIZE);
                     },
                     "", -10, {"Init Box Var", "Box Variables", "OK"}, "",
                     with(PAPER, {"UF5", "P62", "P72", "UF8", "P65", "P73", "I70", "D68", "D69", "D65"})},
        Failure_Case{"BoxVariableRefused", nullptr, "D", 3010, {"Init Box Var", "Box Variables", FAIL}, "",
                     with(PAPER, {"UF5", "P62", "P72", "UF8", "P65", "P73", "I70"})}),
    [](const ::testing::TestParamInfo<Failure_Case>& info) { return std::string(info.param.name); });

TEST_F(Frames, AnUnknownLineAndAClosedLinkAreNoSuccess) {
  start_refusing();
  // The cell has two lines, 0 and 1, so 5 is no line of it. This failure is looked for in the
  // trace, not among the info lines.
  EXPECT_EQ(write_line(5), -1);
  EXPECT_TRUE(pall_test::traced("FAIL Get Line "));
  // The robot does not talk: the first write fails, nothing passes as done.
  robot_connected[0] = 0;
  // The same call succeeds in its paper steps on an open link; here the very first write has to
  // end it, leaving the robot empty.
  EXPECT_EQ(write_line(1), -1);
  EXPECT_TRUE(info_has(FAIL));
  EXPECT_TRUE(robot_holds().empty());
}

TEST_F(Frames, TheBoxCycleFollowsTheFirstMatchingCondition) {
  pall_test::Cell cell = line_test::line_cell();
  const std::vector<std::string> cols = {"Var.", "Condition.", "Var2.", "Instead:"};
  // Replaces the whole Box record, because the conditions table is appended to it. Each row
  // compares two variables and names the cycle to take instead.
  cell.items["Cycle"]["Box"] = {"ConvSrc: In_1", "ConvDst: Pallet_Conv"};
  pall_test::add_lines(&cell.items["Cycle"]["Box"],
                       table("Ifs:", cols, {{"A", "==", "B", "C1"}, {"C", "==", "D", "C2"}, {"A", ">", "B", "C3"}}));
  for (const char* name : {"C1", "C2", "C3"}) cell.items["Cycle"][name] = {"ConvSrc: In_1", "ConvDst: Pallet_Conv"};
  cell.items["Cycle"]["One"] = {"ConvSrc: In_1"};
  pall_test::add_lines(&cell.items["Cycle"]["One"], table("Ifs:", cols, {{"A", ">", "B", "C2"}}));
  start(cell);
  // The third case shows that the last row is a fallback: 1 == 2 and 3 == 4 are false, and so is 1
  // > 2, yet C3 is chosen. In the fourth case 5 > 4 really holds. In the second, C == D is reached
  // because A == B has failed.
  struct {
    double a, b, c, d;
    const char* cycle;
  } cases[] = {{1, 1, 0, 5, "C1"}, {1, 2, 3, 3, "C2"}, {1, 2, 3, 4, "C3"}, {5, 4, 0, 1, "C3"}};
  for (const auto& k : cases) {
    make_variable("A", 1, k.a);
    make_variable("B", 1, k.b);
    make_variable("C", 1, k.c);
    make_variable("D", 1, k.d);
    sUser* cycle = get_line_box_cycle(1);
    ASSERT_NE(cycle, nullptr);
    EXPECT_STREQ(cycle->Name, k.cycle);
  }
  // Variables of another line's index do not match.
  make_variable("A", 0, 7);
  make_variable("B", 0, 7);
  make_variable("A", 1, 1);
  make_variable("B", 1, 2);
  make_variable("C", 1, 0);
  make_variable("D", 1, 1);
  EXPECT_STREQ(get_line_box_cycle(1)->Name, "C3");
  // One row: its cycle whatever it says.
  set_field(GRP_ONE_PALL_LINE, "L1", "Box_Cycle:", "One");
  // A is 1 and B is 2, so the row's A > B is false, and its cycle C2 is taken all the same.
  EXPECT_STREQ(get_line_box_cycle(1)->Name, "C2");
}

// With writing off, the frames are still worked out and recorded, so a caller can use the zero
// location without a robot write. The second half turns writing on for the box variables alone.
TEST_F(Frames, WritingOffRecordsTheZeroLocationRaisedByAddH) {
  start_refusing();
  sLine_Frames record{};
  EXPECT_EQ(write_box_cycle_frames(&record, 0, 1, 0, get_pall_line(1), get_line_pallette(1)), 0);
  ASSERT_TRUE(record.zero_location.valid);
  // Row 2, column 3 of the matrix is the height: 150 from Pallet_Zero and 5 from the conveyor's
  // Add_H.
  EXPECT_DOUBLE_EQ(record.zero_location.elements[2][3], 150 + 5);
  EXPECT_TRUE(robot_holds().empty());
  // D variables hold whole numbers: -2.5 layers reach the robot as -2.
  make_variable("Product_Layers", 1, -2.5);
  EXPECT_EQ(write_box_variables(0, 1, 1, nullptr, get_line_pallette(1)), 0);
  EXPECT_EQ(robot_value("D62"), "-2");
  EXPECT_EQ(robot_value("D65"), "0");
  // Without a pallette there is nothing to take the box variables from, and the call reports
  // failure.
  EXPECT_EQ(write_box_variables(0, 1, 1, nullptr, nullptr), -1);
}

// Production collected through the robot's counters: a line initialised
// while the robot holds boxes no poll has taken yet.
class CountedFrames : public Frames {
 protected:
  // The base comes first. The history item is then filled in by hand with collecting through the
  // robot switched on, and the production buffers are emptied so that the counts start from
  // nothing.
  void SetUp() override {
    Frames::SetUp();
    register_history_group();
    fillin_empty_obj(store_group(GRP_HISTORYS), GRP_HISTORYS, &history_setup_item, "History");
    str_set(get_item_field_value(&history_setup_item, "Collect_Via_Robot:", 0), "Yes", SLOT_VALUE_SIZE);
    clear_production();
  }
  void TearDown() override {
    // The history item is a global: left filled in, it would keep collecting through the robot
    // switched on for later tests.
    std::memset(static_cast<void*>(&history_setup_item), 0, sizeof history_setup_item);
    clear_production();
    Frames::TearDown();
  }
  // A zeroed buffer has no kind, which pending_units() reads as nothing pending. The program's
  // remembered counters go to 0 with it.
  static void clear_production() {
    std::memset(static_cast<void*>(&pending_production), 0, sizeof(S0buffer));
    for (auto& c : robot_line_counters) c = {0, 0};
  }
  // Adds up the units of the records waiting to be stored, over all lines. The test for kind 'F'
  // keeps the loop away from a buffer that was zeroed and not filled since.
  static int pending_units() {
    int units = 0;
    for (int i = 0; pending_production.kind == 'F' && i < num_in_buffer(&pending_production); i++)
      units += static_cast<sProd_Record*>(position_in_buffer(&pending_production, i))->units;
    return units;
  }
};

// The poll before the counters go to 0 does not reach the robot: the
// initialisation fails and the robot keeps its counts, so the next one
// books them; nothing is zeroed that was not recorded.
TEST_F(CountedFrames, ACounterReadThatFailsLeavesTheRobotsCountsForTheNextInitialisation) {
  start_refusing();
  ASSERT_EQ(real.write_d_var(0, 68, 2), 0);
  ASSERT_EQ(real.write_d_var(0, 69, 30), 0);
  // Lower case: reads fail while writes would still go through. Zeroing the counters after the
  // failed read would therefore show at once as D68 and D69 being 0.
  refused = "d";
  EXPECT_NE(write_box_variables(0, 1, 1, nullptr, get_line_pallette(1)), 0);
  EXPECT_TRUE(info_has("Failure")) << ::testing::PrintToString(line_test::info_lines());
  EXPECT_EQ(robot_value("D68"), "2");
  EXPECT_EQ(robot_value("D69"), "30");
  EXPECT_EQ(pending_units(), 0);

  // The robot answers again. The second initialisation reads the 30 units, books them and only
  // then sets the counters to 0.
  refused.clear();
  EXPECT_EQ(write_box_variables(0, 1, 1, nullptr, get_line_pallette(1)), 0);
  EXPECT_EQ(pending_units(), 30) << "the boxes are booked once";
  EXPECT_EQ(robot_value("D68"), "0");
  EXPECT_EQ(robot_value("D69"), "0");
  // The program's own count for the line goes back to 0 together with the robot's, so both start
  // the new count from the same place.
  EXPECT_EQ(robot_line_counters[1].units, 0);
}

// ------------------------------------------------------------ programmed frames

pall_test::Cell programmed_cell(const char* make) {
  // A cell whose application table names the frames to write, two rows here, in place of the fixed
  // box cycle. Each line lists its conveyors in a table of its own, and row n of that belongs to
  // frame row n.
  pall_test::Cell cell = line_test::line_cell();
  cell.pall_app.push_back("Robot_Frames_Usage: 1");
  pall_test::add_lines(&cell.pall_app, table("Frames:", {"Name", "Handling", "Stage", "Index"},
                                             {{"Lift", "2", "0", "0"}, {"Place", "2", "1", "0"}}));
  for (int n = 0; n < 2; n++)
    pall_test::add_lines(&cell.items["One_Pall_Lines"]["L" + std::to_string(n)],
                         table("Conveyors:", {"Name", "Conveyor"},
                               {{"In", "entry"}, {"Out", "Pallet_Conv"}, {"Spare", "In_1"}}));
  // Takes the place of the rob_Type entry, which line_cell() puts first. The make decides how
  // locations reach the robot, so the tests below choose different ones.
  cell.robot_a[0] = std::string("rob_Type: ") + make;
  return cell;
}

TEST_F(Frames, ProgrammedFramesGoOnePairPerFramesRow) {
  start_refusing(programmed_cell("Motoman"));
  EXPECT_EQ(write_line(1), 0) << ::testing::PrintToString(line_test::info_lines());
  // Slot 1, V = 20, R = 2: frames 3 and 4, locations 63 and 67, zero
  // locations 62 and 66; no paper in this mode; the third line row unused.
  EXPECT_EQ(robot_holds(), (std::set<std::string>{"B60", "UF3", "UF4", "P63", "P67", "P62", "P66", "I70", "D62",
                                                  "D65", "D68", "D69"}))
      << link.robot_state();
  // User frame 4 is the controller's frame 5, counted as n + 1, and that 5 appears here as the
  // second number of the location.
  EXPECT_EQ(robot_value("P67").rfind("1,5,", 0), 0u) << robot_value("P67");
}

TEST_F(Frames, ProgrammedFramesAreCheckedOfflineAndReportWhatTheyCannotWrite) {
  // Offline a bad path still fails, and nothing is sent.
  start_refusing(programmed_cell("Motoman"));
  // The setup is switched off in memory, with the writing flag still 1: being offline alone must
  // keep everything from the robot.
  str_set(Plint_Setup.param_slots[SETUP_FIELD_ONLINE].value, "Off", SLOT_VALUE_SIZE);
  sLine_Frames record{};
  EXPECT_EQ(setup_robot_programmed_frames(&record, 0, 1, 1, get_pall_line(1), get_line_pallette(1)), 0);
  EXPECT_DOUBLE_EQ(record.zero_location.elements[2][3], 155);
  set_field(GRP_FRAMES, "Pallet_Frame", "Frame:", "no frame");
  // Writing is off and the setup offline, yet the frame that cannot be read still fails the pass.
  // This is what makes such a pass useful as a check beforehand.
  EXPECT_EQ(setup_robot_programmed_frames(&record, 0, 1, 0, get_pall_line(1), get_line_pallette(1)), -1);
  EXPECT_TRUE(robot_holds().empty());
  // Back on for the parts below, which test what happens with the robot online.
  str_set(Plint_Setup.param_slots[SETUP_FIELD_ONLINE].value, "On", SLOT_VALUE_SIZE);

  // A row whose conveyor is missing is no success.
  start_refusing(programmed_cell("Motoman"));
  sUser* line_item = get_pall_line(1);
  S0buffer* rows = item_table_rows(line_item, "Conveyors:");
  ASSERT_NE(rows, nullptr);
  // Row 1 is "Out" and cell 1 its conveyor name, so the second pair points at a conveyor that does
  // not exist.
  sBLine* out_row = static_cast<sBLine*>(position_in_buffer(rows, 1));
  add_twig_to_bline(out_row, 1, "Ghost");
  EXPECT_EQ(setup_robot_programmed_frames(&record, 0, 1, 1, line_item, get_line_pallette(1)), -1);
  EXPECT_TRUE(info_has("No Conveyor"));

  // A line with fewer conveyor rows than the application's frame rows would
  // leave a frame and its locations unwritten: refused, naming the line's
  // field, and the reason of the initialisation.
  start_refusing(programmed_cell("Motoman"));
  // Cleared so that the reason compared below can only come from this call and not from the part
  // before.
  clear_pall_info_reason();
  // Fetched anew, because the start has reloaded the stores and the earlier pointers belong to the
  // old load.
  line_item = get_pall_line(1);
  rows = item_table_rows(line_item, "Conveyors:");
  while (num_in_buffer(rows) > 1) remove_nth_from_buffer(rows, num_in_buffer(rows) - 1);
  // Taken before the call and compared with the state after it. The link stays open through the
  // whole test, so the robot may still hold entries from the parts above, and an empty set would
  // be the wrong thing to expect.
  const std::set<std::string> held = robot_holds();
  EXPECT_EQ(setup_robot_programmed_frames(&record, 0, 1, 1, line_item, get_line_pallette(1)), -1);
  // One conveyor row is left for two frame rows, so the message names row 2 of 2.
  const std::string reason = std::string("Missing:") + line_item->Name + " Conveyors: Row 2 Of 2 Frames:";
  EXPECT_TRUE(info_has(reason)) << ::testing::PrintToString(line_test::info_lines());
  EXPECT_EQ(pall_info_reason(), reason);
  EXPECT_EQ(robot_holds(), held) << "nothing written";

  // A Toshiba without "xlist" would get no location: reported.
  start_refusing(programmed_cell("Toshiba"));
  EXPECT_EQ(setup_robot_programmed_frames(&record, 0, 1, 1, get_pall_line(1), get_line_pallette(1)), -1);
  EXPECT_TRUE(info_has("No xlist"));
}

// The location numbers of "xlist"'s rows, in order.
std::vector<std::string> xlist_numbers() {
  // Reads the second cell of each row, the location number. An item without the table, or with one
  // that holds no data, gives an empty list.
  std::vector<std::string> numbers;
  S0buffer* rows = item_table_rows(get_item_by_name(GRP_LOC_LIST, "xlist"), "Items:");
  for (int r = 0; rows && rows->data && r < num_in_buffer(rows); r++)
    numbers.push_back(bline_cell(static_cast<const sBLine*>(position_in_buffer(rows, r)), 1));
  return numbers;
}

// "xlist" lists the locations the robot was sent: a pass with writing off
// (a test job, the check before an initialisation) leaves the list and its
// file as the last writing pass left them; a writing pass lists its own.
TEST_F(Frames, ProgrammedFramesListInXlistOnlyWhatTheRobotWasSent) {
  // The list starts with one made-up row, 99 and Sent_Before, as if a former pass had left it.
  // Seeing whether that row survives tells a pass that keeps the list from one that replaces it.
  pall_test::Cell cell = programmed_cell("Adept");
  cell.items["Loc_List"]["xlist"] =
      table("Items:", {"Robot:", "Loc_Num.", "Loc:", "Update_Frame:"}, {{"", "99", "Sent_Before", ""}});
  start_refusing(cell);
  const fs::path file = root / "APP_DATA" / "Applications" / "Cell" / "Loc_List" / "xlist.txt";
  const std::string before = link_test::read_file(file.string());
  // Makes sure that the marker really is in the file at this path; otherwise the later comparisons
  // would prove nothing.
  ASSERT_NE(before.find("Sent_Before"), std::string::npos) << file;
  ASSERT_EQ(xlist_numbers(), (std::vector<std::string>{"99"}));
  sLine_Frames record{};
  EXPECT_EQ(setup_robot_programmed_frames(&record, 0, 1, 0, get_pall_line(1), get_line_pallette(1)), 0)
      << ::testing::PrintToString(line_test::info_lines());
  EXPECT_TRUE(robot_holds().empty()) << link.robot_state();
  EXPECT_EQ(xlist_numbers(), (std::vector<std::string>{"99"}));
  // Compared as full text, so even rewriting the file with a different layout would be noticed.
  EXPECT_EQ(link_test::read_file(file.string()), before);

  EXPECT_EQ(setup_robot_programmed_frames(&record, 0, 1, 1, get_pall_line(1), get_line_pallette(1)), 0)
      << ::testing::PrintToString(line_test::info_lines());
  EXPECT_EQ(robot_holds(), (std::set<std::string>{"UF3", "UF4", "P63", "P67"})) << link.robot_state();
  // The new list replaces the old one, and its numbers stand in the order of the frame rows: 63
  // for the first, 67 for the second.
  EXPECT_EQ(xlist_numbers(), (std::vector<std::string>{"63", "67"}));
  const std::string after = link_test::read_file(file.string());
  EXPECT_EQ(after.find("Sent_Before"), std::string::npos) << after;
}

// ------------------------------------------------------------ path heights

std::string path_heights(const std::vector<std::vector<std::string>>& rows, int* result) {
  // Writes a cell whose location Wood follows the path under test, loads it, and returns what the
  // function puts in the job file. No robot is needed, which is why the tests using it have no
  // fixture.
  const std::vector<std::string> cols = {"Step_Label", "Relative_To", "X", "Y", "Z", "RX",
                                         "RY", "RZ", "Speed", "Precision", "Type_Movement", "Tool"};
  pall_test::Cell cell = line_test::line_cell();
  cell.items["paths"]["Up"] = table("Path:", cols, rows);
  cell.items["locations"]["Wood"] = {"Path: Up", "Location: 0, 0, 0, 0, 0, 0, 0"};
  const pall_test::path root = cell.write();
  // Before the stores are loaded, so that the path fields are known when the items are read.
  register_path_fields();
  pall_test::load_cell_stores(root);
  const std::string file = (root / "job.txt").string();
  // Opened as binary, so the line ends compared below are the ones the function writes and not a
  // translation by the platform.
  FILE* job = std::fopen(file.c_str(), "wb");
  *result = write_path_z_variables(1, 0, get_item_by_name(GRP_LOCATIONS, "Wood"), 12, job);
  // Closed before it is read back, since the text may still wait in the stream's buffer until
  // then.
  std::fclose(job);
  return link_test::read_file(file);
}

TEST(PathHeights, FourLinesOrNone) {
  int result = 0;
  // The start number 12 belongs to step -3, the farthest above. Steps -2 and -1 take 13 and 14,
  // and step 1 takes 15. The lines are written from the step nearest the anchor outwards, 14, 13,
  // 12, with the step below last.
  EXPECT_EQ(path_heights({{"-3", "", "0", "0", "100"}, {"-2", "", "0", "0", "200"}, {"-1", "", "0", "0", "300"},
                          {"0"}, {"1", "", "0", "0", "50"}},
                         &result),
            "SET R014  300.000\r\nSET R013  200.000\r\nSET R012  100.000\r\nSET R015   50.000\r\n");
  EXPECT_EQ(result, 0);
  // Path cells are whole millimetres; a step composed on a turned one is
  // not: -1000 - 270 x cos 30 = -1233.827, nine characters after one blank.
  EXPECT_EQ(path_heights({{"-3", "-1", "0", "0", "-270"}, {"-2", "", "0", "0", "200"},
                          {"-1", "", "0", "0", "-1000", "30"}, {"0"}, {"1", "", "0", "0", "50"}},
                         &result),
            "SET R014 -1000.000\r\nSET R013  200.000\r\nSET R012 -1233.827\r\nSET R015   50.000\r\n");
  // Paths that do not have three steps above the anchor and one below it, or whose heights cannot
  // be worked out. In the last one the unknown name is the height of step -3, which would be the
  // third line written.
  struct {
    const char* name;
    std::vector<std::vector<std::string>> rows;
  } none[] = {
      {"two above", {{"-2", "", "0", "0", "1"}, {"-1", "", "0", "0", "2"}, {"0"}, {"1", "", "0", "0", "3"}}},
      {"two below",
       {{"-3", "", "0", "0", "1"}, {"-2", "", "0", "0", "2"}, {"-1", "", "0", "0", "3"}, {"0"},
        {"1", "", "0", "0", "4"}, {"2", "", "0", "0", "5"}}},
      {"no anchor", {{"-3", "", "0", "0", "1"}, {"-2", "", "0", "0", "2"}, {"-1", "", "0", "0", "3"}}},
      {"unknown variable",
       {{"-3", "", "0", "0", "No_Such_Var"}, {"-2", "", "0", "0", "2"}, {"-1", "", "0", "0", "3"}, {"0"},
        {"1", "", "0", "0", "4"}}},
  };
  for (const auto& c : none) {
    // An empty file, not a shortened one: the heights must all be known before the first line goes
    // out, or the unknown variable would leave two lines in the job.
    EXPECT_EQ(path_heights(c.rows, &result), "") << c.name;
    EXPECT_EQ(result, -1) << c.name;
  }
}

}  // namespace
