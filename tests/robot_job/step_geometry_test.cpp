// The pick, place and tool locations and the geometry of one step: the
// pick flange of each kind of gripper, the step conveyor of an incoming sub
// line, the tool masks, the gripper adjustments and where the point
// collector's reduced computation differs from the step writer's.
#include <cmath>
#include <cstring>

#include "app/pallet_design/pallet_plan.h"
#include "app/palletising/job_layers.h"
#include "app/palletising/job_locations.h"
#include "app/palletising/job_steps.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/step_geometry.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"
#include "tests/inform_check/inform_check.h"
#include "tests/robot_job/job_test_support.h"

using namespace job_test;

namespace {

constexpr double EPS = 1e-6;

double x_of(const sMatrix& m) { return m.elements[0][3]; }
double y_of(const sMatrix& m) { return m.elements[1][3]; }
double z_of(const sMatrix& m) { return m.elements[2][3]; }

// A memory file whose text can be read back.
struct Memory_File {
  Memory_File() { file = open_memstream(&data, &size); }
  ~Memory_File() {
    if (file) std::fclose(file);
    free(data);
  }
  std::string text() {
    std::fflush(file);
    return std::string(data, size);
  }
  char* data = nullptr;
  size_t size = 0;
  FILE* file = nullptr;
};

class StepTest : public JobTest {
 protected:
  // Loads the cell with the pattern "Stack", computes line 0's plan and
  // fills the generator's inputs for the tool item.
  void load_stack(const std::vector<Row>& layout, const char* tool = "Gripper", const std::string& box_y = "300",
                  const std::string& pall_layers = "1") {
    cell.write(GRP_PALLETTE, stack_pattern(layout, 1, "400", box_y, pall_layers));
    cell.load();
    pattern = cell.item(GRP_PALLETTE, "Stack");
    ASSERT_NE(pattern, nullptr);
    ASSERT_EQ(compute_pall_plan(pattern, line_pall_plan(0), -1), 0);
    geometry.m[LINE_GEOMETRY_PALLET_ZERO] = matrix_make_transform_from_coords("Zero", 1000, 500, 150, 0, 0, 0);
    in = sJob_Inputs{};
    in.options = read_job_options();
    in.geometry = &geometry;
    in.line = 0;
    in.pattern = pattern;
    in.side = side.file;
    in.tool_item = cell.item(GRP_TOOLS, tool);
    ASSERT_NE(in.tool_item, nullptr) << tool;
    get_tool_from_path(&in.tool, in.tool_item, nullptr, 0);
    in.put = matrix_make_transform_from_coords("Put", 10, 20, 30, 0, 0, 90);
    in.rolls = 0;
    in.stop = 0;
    in.source = cell.item(GRP_CONVEYORS, "In_1");
    in.destination = cell.item(GRP_CONVEYORS, "Pallet_Conv");
  }
  sStep_Geometry step(int variant = STEP_WRITER, int place = 0, int expected = 0) {
    sStep_Geometry g;
    EXPECT_EQ(compute_step_geometry(variant, in, 0, place, &g), expected) << inform::describe(cell.info.lines);
    return g;
  }
  void fresh_cell() {
    cell.prepare();
    cell.write_defaults();
  }

  sUser* pattern = nullptr;
  line_geometry geometry{};
  sJob_Inputs in{};
  Memory_File side;
};

sBox_Values three_of_300() {
  sBox_Values b{};
  b.v[BOX_SIZE_X] = 300;
  b.v[BOX_SIZE_Y] = 200;
  b.v[BOX_SIZE_Z] = 100;
  b.v[BOX_HELD_X] = 3;
  b.v[BOX_HELD_Y] = 1;
  return b;
}

TEST_F(StepTest, PutAndPickLocationsComeFromThePatternBeforeTheConveyor) {
  cell.write(GRP_LOCATIONS, Item_Text("Own_Place").field("Location:", "1,2,3,0,0,0"));
  cell.write(GRP_LOCATIONS, Item_Text("Teach_Loc").field("Tool:", "Teach_Tool").field("Location:", "100,200,300,0,0,0"));
  cell.write(GRP_TOOLS, Item_Text("Teach_Tool").field("ORobot:", "0,0,100,0,0,0"));
  cell.load();
  sUser* plain = cell.item(GRP_PALLETTE, "Plain");
  sUser* pallet_conv = cell.item(GRP_CONVEYORS, "Pallet_Conv");
  sUser* in_1 = cell.item(GRP_CONVEYORS, "In_1");
  char name[ITEM_TEXT_SIZE];
  sMatrix m;

  // The conveyor's "Loc:" when the pattern has no "Place_Loc:", the
  // pattern's own when it has one.
  ASSERT_EQ(get_put_location(plain, pallet_conv, name, &m), 0);
  EXPECT_STREQ(name, "Pallet_Loc");
  EXPECT_NEAR(x_of(m), 10.5, EPS);
  Job_Cell::set(plain, "Place_Loc:", "Own_Place");
  ASSERT_EQ(get_put_location(plain, pallet_conv, name, &m), 0);
  EXPECT_STREQ(name, "Own_Place");
  EXPECT_NEAR(z_of(m), 3, EPS);
  Job_Cell::set(plain, "Place_Loc:", "");
  Job_Cell::set(pallet_conv, "Loc:", "");
  sMatrix untouched = matrix_make_transform_from_coords("U", 7, 7, 7, 0, 0, 0);
  EXPECT_EQ(get_put_location(plain, pallet_conv, nullptr, &untouched), -1);
  EXPECT_NEAR(x_of(untouched), 7, EPS);
  EXPECT_TRUE(cell.info.has("Put_Location Invalid"));

  // A location without a tool is its own flange; one taught with a tool is
  // held with that tool.
  ASSERT_EQ(determine_pick_loc(plain, in_1, name, &m), 0);
  EXPECT_STREQ(name, "Pick_Loc");
  EXPECT_NEAR(z_of(m), 300, EPS);
  Job_Cell::set(plain, "Pick_Loc:", "Teach_Loc");
  ASSERT_EQ(determine_pick_loc(plain, in_1, name, &m), 0);
  EXPECT_NEAR(x_of(m), 100, EPS);
  EXPECT_NEAR(z_of(m), 200, EPS);
  // A "Pick_Loc:" naming nothing fails without trying the conveyor.
  Job_Cell::set(plain, "Pick_Loc:", "Nowhere");
  cell.info.lines.clear();
  EXPECT_EQ(determine_pick_loc(plain, in_1, name, &m), -1);
  EXPECT_EQ(cell.info.lines, std::vector<std::string>{"FAIL pick"});
}

TEST_F(StepTest, AHeldTopPickMovesByTheBoxOffsetAndAnAlignRightConveyorsShift) {
  cell.write(GRP_TOOLS, Item_Text("Top")
                            .field("TType:", "Held Top")
                            .table("Boxs_Calc:", {"Point_Name.", "Base_x.", "Base_y.", "Base_z.", "Base_rx.", "Base_ry.",
                                                  "Base_rz.", "Boxs_x.", "Boxs_y.", "Boxs_z."},
                                   {{"P", "10", "0", "50", "0", "0", "0", "1", "0", "3"}}));
  cell.load();
  sUser* plain = cell.item(GRP_PALLETTE, "Plain");
  sUser* conveyor = cell.item(GRP_CONVEYORS, "In_1");
  sUser* top = cell.item(GRP_TOOLS, "Top");
  struct Case {
    const char* alignment;
    double shift;
  };
  // Align right: 1200.7 and 35.9 read as 1200 and 35, three boxes of 300:
  // 1200 - 35 - 900 = 265.
  for (const Case& c : {Case{"0", 0}, Case{"1", 265}}) {
    SCOPED_TRACE(c.alignment);
    Job_Cell::set(conveyor, "Alignment:", c.alignment);
    Job_Cell::set(conveyor, "Width_X:", "1200.7");
    Job_Cell::set(conveyor, "Mesila:", "35.9,10,0");
    Memory_File notes;
    sMatrix tool, flange;
    ASSERT_EQ(tool_and_pick_loc(three_of_300(), plain, conveyor, top, nullptr, &tool, &flange, notes.file), 0);
    // Tool: x 10 + half of 3 x 300, z 50 + the box height 100.
    EXPECT_NEAR(x_of(tool), 460, EPS);
    EXPECT_NEAR(z_of(tool), 150, EPS);
    EXPECT_NEAR(x_of(flange), 100 - 460 + c.shift, EPS);
    EXPECT_NEAR(z_of(flange), 300 - 150, EPS);
    // Without "Use_Tool_Calc:" only the original pick is noted.
    EXPECT_EQ(notes.text().rfind("Original Pick_Location ", 0), 0u) << notes.text();
  }
  // A "Use_Tool_Calc:" tool moves the pick by its offset first.
  Job_Cell::set(conveyor, "Alignment:", "0");
  Job_Cell::set(conveyor, "Use_Tool_Calc:", "Top");
  Memory_File notes;
  sMatrix tool, flange;
  ASSERT_EQ(tool_and_pick_loc(three_of_300(), plain, conveyor, top, nullptr, &tool, &flange, notes.file), 0);
  EXPECT_NEAR(x_of(flange), 100 + 460 - 460, EPS);
  EXPECT_EQ(notes.text().substr(0, 12), "\nmat_offset ");
  // One that names no tool fails the pick: without its offset the gripper
  // would close a group's length beside the boxes.
  Job_Cell::set(conveyor, "Use_Tool_Calc:", "Gone");
  cell.info.lines.clear();
  EXPECT_EQ(tool_and_pick_loc(three_of_300(), plain, conveyor, top, nullptr, &tool, &flange, nullptr), -1);
  EXPECT_TRUE(cell.info.has("No Such Picking Tool:Gone")) << inform::describe(cell.info.lines);
}

TEST_F(StepTest, ProgrammedFrameRowsAreFoundFirstMatchFirst) {
  cell.write(GRP_ONE_PALL_APP, Item_Text("App").field("Lines:", "1").field("Robot_Frames_Usage:", "1")
                                   .table("Frames:", {"Name", "Handling", "Stage", "Index"},
                                          {{"A", "2", "1", "0"}, {"B", "2", "0", "1"}, {"C", "2", "0", "1"}})
                                   .field("Line[1]:", "Line_1"));
  cell.load();
  EXPECT_EQ(find_programmed_frame_row(2, 0, 1), 1);
  EXPECT_EQ(find_programmed_frame_row(2, 1, 0), 0);
  EXPECT_EQ(find_programmed_frame_row(1, 0, 0), -1);
}

TEST_F(StepTest, ToolTypesReadAsNumberOrText) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"4", TOOL_HELD_TOP},  {"Held Top", TOOL_HELD_TOP}, {"+1", TOOL_VARIABLE_Y},
      {"Bottle Holder", TOOL_BOTTLE_HOLDER}, {"Held", TOOL_OTHER}, {"", TOOL_OTHER}};
  cell.load();
  sUser* tool = cell.item(GRP_TOOLS, "Gripper");
  for (const auto& [text, type] : cases) {
    Job_Cell::set(tool, "TType:", text);
    EXPECT_EQ(step_tool_type(tool), type) << text;
  }
}

TEST_F(StepTest, AToolOfTypeFourIsAHeldTopGripper) {
  cell.write(GRP_TOOLS, Item_Text("Top").field("TType:", "Held Top").field("ORobot:", "0,0,250,0,0,0")
                            .table("Boxs_Calc:", {"Point_Name.", "Base_x.", "Base_y.", "Base_z.", "Base_rx.", "Base_ry.",
                                                  "Base_rz.", "Boxs_x.", "Boxs_y.", "Boxs_z."},
                                   {{"P", "0", "0", "80", "0", "0", "0", "0", "0", "0"}}));
  load_stack({layout_row("(3) Pick_And_Place")}, "Top");
  const sStep_Geometry by_text = step();
  Job_Cell::set(in.tool_item, "TType:", "4");
  const sStep_Geometry by_number = step();
  EXPECT_EQ(by_number.tool_type, TOOL_HELD_TOP);
  for (const sStep_Geometry* g : {&by_text, &by_number}) {
    // The tool is the box offset, not the compound tool.
    EXPECT_NEAR(z_of(g->tool), 80, EPS);
    EXPECT_NEAR(z_of(g->pick), 300 - 80, EPS);
  }
}

TEST_F(StepTest, TheLastMatchingIfsRowChoosesTheStepConveyor) {
  const std::vector<std::string> conveyor_ifs = {"Var.", "Condition.", "Var2.", "Instead:"};
  struct Case {
    const char* title;
    std::vector<Row> ifs;
    double sub_var;
    const char* conveyor;  // null: the step fails
  };
  const std::vector<Case> cases = {
      {"two rows match: the second decides",
       {{"Incoming_Sub_Line", "==", "Sub_Var", "Side_A"}, {"Incoming_Sub_Line", "==", "Sub_Var", "Side_B"}}, 2, "Side_B"},
      {"the second names no conveyor",
       {{"Incoming_Sub_Line", "==", "Sub_Var", "Side_A"}, {"Incoming_Sub_Line", "==", "Sub_Var", "Gone"}}, 2, nullptr},
      {"the condition column is not read",
       {{"Incoming_Sub_Line", ">", "Sub_Var", "Side_A"}}, 2, "Side_A"},
      {"no row matches the sub line", {{"Incoming_Sub_Line", "==", "Sub_Var", "Side_A"}}, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fresh_cell();
    cell.write(GRP_ALIGNS, Item_Text("Sub_2").field("Sub_Line:", "2"));
    cell.write(GRP_CONVEYORS, Item_Text("Side_A").field("Loc:", "Pallet_Zero"));
    cell.write(GRP_CONVEYORS, Item_Text("Side_B").field("Loc:", "Wood_Loc"));
    cell.write(GRP_CONVEYORS, Item_Text("In_1").field("Loc:", "Pick_Loc").table("Ifs:", conveyor_ifs, c.ifs));
    load_stack({layout_row("(3) Pick_And_Place", "Sub_2")});
    make_variable("Sub_Var", 0, c.sub_var);
    cell.info.lines.clear();
    const sStep_Geometry g = step(STEP_WRITER, 0, c.conveyor ? 0 : -5);
    if (c.conveyor) {
      ASSERT_NE(g.step_conveyor, nullptr);
      EXPECT_STREQ(g.step_conveyor->Name, c.conveyor);
    } else {
      EXPECT_EQ(cell.info.lines, std::vector<std::string>{"Not Found Sub Conveyor"});
    }
  }
}

TEST_F(StepTest, ToolMasksSetABitPerGripperTool) {
  cell.write(GRP_ALIGNS, Item_Text("Offset_1").field("Tool_Offs:", "1"));
  cell.write(GRP_ALIGNS, Item_Text("Extras").field("Tool_Offs:", "2").field("Tool_Extras:", "1"));
  cell.write(GRP_ALIGNS, Item_Text("Top_Bits").field("Tool_Offs:", "30"));
  cell.load();
  struct Case {
    const char* align;
    int cycle, boxes_y, y_placed;
    uint32_t pick, place;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"", CYCLE_PICK_AND_PLACE, 3, 0, 7, 7, true},
      {"Offset_1", CYCLE_PLACE, 2, 3, 6, 24, true},
      {"Offset_1", CYCLE_PLACE, 2, 0, 6, 6, true},
      {"Extras", CYCLE_PICK, 2, 0, 28, 0, true},
      {"Top_Bits", CYCLE_PICK_AND_PLACE, 2, 0, 0xC0000000u, 0xC0000000u, true},
      {"Top_Bits", CYCLE_PICK_AND_PLACE, 3, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.align) + " " + std::to_string(c.cycle));
    sPall_Place place{};
    place.cycle_type = c.cycle;
    place.boxes_y = c.boxes_y;
    place.y_placed = c.y_placed;
    uint32_t pick = 99, put = 99;
    const bool ok = step_tool_masks(&place, c.align[0] ? cell.item(GRP_ALIGNS, c.align) : nullptr, &pick, &put);
    EXPECT_EQ(ok, c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(pick, c.pick);
    EXPECT_EQ(put, c.place);
  }
}

TEST_F(StepTest, ASymetricRowGripperUsesItsGripDivisionOnlyInsideItsRows) {
  struct Case {
    const char* grip_div;
    const char* direction;
    double pick_y;  // pick flange Y: 200 + T
    double tool_x, tool_y;
  };
  // T = (700 - G1) - 1 x 300; G1 = 100 + 7 for division 0, else 0.
  const std::vector<Case> cases = {
      {"5", "Travel Y+", 200 + 400, -200, 0},
      {"-1", "Travel Y+", 200 + 400, -200, 0},
      {"0", "Travel Y+", 200 + 293, -200, -107},
      {"0", "Travel Y-", 200 - 293, -200, -107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.grip_div) + c.direction);
    fresh_cell();
    cell.write(GRP_TOOLS, Item_Text("Rows").field("TType:", "Symetric Row Gripper").field("ORobot:", "0,0,250,0,0,0")
                              .field("Dimensions:", "0,500,0,0,0,0")
                              .table("Y_Divs:", {"dez.", "mm."}, {{"1", "100"}, {"2", "700"}}));
    cell.write(GRP_ALIGNS, Item_Text("Div").field("Grip_Div:", c.grip_div).field("Offs_mm:", "7"));
    cell.write(GRP_CONVEYORS, Item_Text("In_1").field("Loc:", "Pick_Loc").field("Direction:", c.direction));
    load_stack({layout_row("(3) Pick_And_Place", "Div")}, "Rows");
    const sStep_Geometry g = step();
    EXPECT_NEAR(y_of(g.pick), c.pick_y, EPS);
    EXPECT_NEAR(x_of(g.tool), c.tool_x, EPS);
    EXPECT_NEAR(y_of(g.tool), c.tool_y, EPS);
    EXPECT_NEAR(z_of(g.tool), 250, EPS);
  }
}

TEST_F(StepTest, AVariableYBoxHolderTravelsWholeRolls) {
  // g = 2 x |M.y| = 200, stop 13, one box of 150: T = 37.
  struct Case {
    const char* tool_y;
    double rolls;
    int variant;
    int n;
    double w, pick_y, tool_y_after;
  };
  const std::vector<Case> cases = {
      {"100", 10, STEP_WRITER, 4, 40, 240, 103},     // R = 37 - 40 = -3
      {"100", 0, STEP_WRITER, 0, 37, 237, 63},       // R = T
      {"-100", 10, STEP_WRITER, 4, 40, 240, -60},    // M.y <= 0: M.y + W
      {"-100", 10, STEP_COLLECTOR, 4, 40, 240, -97}, // always M.y - R
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool_y) + " rolls " + std::to_string(c.rolls) + " variant " + std::to_string(c.variant));
    fresh_cell();
    cell.write(GRP_TOOLS, Item_Text("Holder").field("TType:", "Variable Y Box Holder")
                              .field("ORobot:", std::string("0,") + c.tool_y + ",250,0,0,0"));
    cell.write(GRP_CONVEYORS, Item_Text("In_1").field("Loc:", "Pick_Loc").field("Direction:", "Travel Y+"));
    load_stack({layout_row("(3) Pick_And_Place")}, "Holder", "150");
    in.rolls = c.rolls;
    in.stop = 13;
    const sStep_Geometry g = step(c.variant);
    EXPECT_EQ(g.rolls, c.n);
    EXPECT_NEAR(g.travel, c.w, EPS);
    EXPECT_NEAR(y_of(g.pick), c.pick_y, EPS);
    EXPECT_NEAR(y_of(g.tool), c.tool_y_after, EPS);
    if (c.variant == STEP_WRITER) {
      Memory_File job;
      in.job = job.file;
      ASSERT_EQ(write_job_step(in, 0, 0, job_layer_level(in, 0)), 0);
      EXPECT_NE(job.text().find("SET I039 " + std::to_string(c.n) + "\r\n"), std::string::npos);
    }
  }
}

TEST_F(StepTest, TheCollectorComputesTheReducedStep) {
  cell.write(GRP_ALIGNS, Item_Text("Add_Box").field("Place_X_Add_Tool_Box:", "1").field("Tool_Offs:", "2"));
  cell.write(GRP_TOOLS, Item_Text("Dual").field("TType:", "Dual_Y").field("ORobot:", "0,0,250,0,0,0")
                            .field("Dimensions:", "0,900,0,0,0,0"));
  cell.write(GRP_CONVEYORS, Item_Text("In_1").field("Loc:", "Pick_Loc").field("Direction:", "Travel Y+"));
  load_stack({layout_row("(3) Pick_And_Place", "Add_Box")}, "Dual");
  Job_Cell::set(in.destination, "Alignment:", "1");
  Job_Cell::set(in.destination, "Width_X:", "1300");
  const sStep_Geometry writer = step(STEP_WRITER);
  const sStep_Geometry collector = step(STEP_COLLECTOR);
  // Both: the tool offset; only the writer: "Offs" of one box along X.
  EXPECT_EQ(writer.tool_offset, 2);
  EXPECT_EQ(collector.tool_offset, 2);
  EXPECT_TRUE(writer.offs.valid);
  EXPECT_FALSE(collector.offs.valid);
  // Dual_Y: the writer takes 900 - 300 off the tool's Y.
  EXPECT_NEAR(y_of(writer.tool), -600, EPS);
  EXPECT_NEAR(y_of(collector.tool), 0, EPS);
  // The drop, turned 90 by the put location and held with the tool. The
  // writer starts at the pallet zero (1000, 500, 150) moved by 1300 - 1200
  // for the conveyor aligned right, adds the group's middle (200, 150) and
  // takes off "Offs" x tool = (400, -600, 250) turned by 90: (-600, -400).
  // The collector starts at the put location's position (10, 20, 30) and
  // takes off the tool (0, 0, 250).
  EXPECT_NEAR(x_of(writer.drop), 1300 + (-600), EPS);
  EXPECT_NEAR(y_of(writer.drop), 650 - 400, EPS);
  EXPECT_NEAR(z_of(writer.drop), -100, EPS);
  EXPECT_NEAR(x_of(collector.drop), 210, EPS);
  EXPECT_NEAR(y_of(collector.drop), 170, EPS);
  EXPECT_NEAR(z_of(collector.drop), 30 - 250, EPS);
}

TEST_F(StepTest, AStepThatOnlyPicksHasNoDropAndOneThatOnlyPlacesNoComputedFlange) {
  cell.write(GRP_TOOLS, Item_Text("Top").field("TType:", "Held Top").field("ORobot:", "0,0,250,0,0,0"));
  load_stack({layout_row("(1) Pick"), layout_row("(2) Place")}, "Top");
  const sStep_Geometry pick = step(STEP_WRITER, 0);
  EXPECT_TRUE(pick.pick.valid);
  EXPECT_FALSE(pick.drop.valid);
  const sStep_Geometry place = step(STEP_WRITER, 1);
  EXPECT_FALSE(place.pick_unadjusted.valid);
  EXPECT_TRUE(place.drop.valid);
  // Its side-file note shows an empty location.
  Memory_File job, notes;
  in.job = job.file;
  in.side = notes.file;
  ASSERT_EQ(write_job_step(in, 0, 1, job_layer_level(in, 0)), 0);
  EXPECT_EQ(notes.text(), "Loc_Pick_Actual \n");
  EXPECT_EQ(job.text().find("P025"), std::string::npos);
}

// A flexibly defined gripper of 400 x 300 gripping at its middle, taught
// on one box of 400 x 300 x 200 at the block's corner; the conveyor lies
// 10, 20 mm from where it was taught.
Item_Text flexible_gripper(const std::string& world, const std::string& grip, const std::string& place) {
  return Item_Text("Flex")
      .field("TType:", "Flexible Gripper")
      .field("ORobot:", "0,0,250,0,0,0")
      .field("Dimensions:", "400,300,0,0,0,0")
      .field("World_Connection:", world)
      .field("Grip_Connection:", grip)
      .field("Place_Connection:", place)
      .table("Boxs_Teaching:",
             box_teaching_columns,
             {{"0", "0", "0", "400", "300", "200", "1", "1"}});
}

TEST_F(StepTest, AFlexibleGripperPicksAtTheShiftedLocationWithTheToolOfItsPoints) {
  cell.write(GRP_TOOLS, flexible_gripper("B [0,0]", "G [Mid]", "B [+X,0]"));
  cell.write(GRP_CONVEYORS, Item_Text("In_1").field("Loc:", "Pick_Loc").field("Use_Tool_Calc:", "Flex")
                                .field("Mesila:", "10,20,0").field("Alignment:", "1").field("Width_X:", "2000"));
  load_stack({layout_row("(3) Pick_And_Place")}, "Flex");
  const sStep_Geometry g = step(STEP_WRITER, 0);
  // The pick location (100, 200, 300) moved by the world point's shift,
  // the conveyor offset; no tool taken off, no alignment shift.
  EXPECT_NEAR(x_of(g.pick), 110, EPS);
  EXPECT_NEAR(y_of(g.pick), 220, EPS);
  EXPECT_NEAR(z_of(g.pick), 300, EPS);
  // The grip point is the footprint's middle, the tool origin; the place
  // point lies 400 mm along X from the world point: the tool is (400, 0)
  // below the flange by the box height, 200 (the layer's box).
  EXPECT_STREQ(g.tool.name, "New Tool");
  EXPECT_NEAR(x_of(g.tool), 400, EPS);
  EXPECT_NEAR(std::abs(y_of(g.tool)), 0, EPS);
  EXPECT_NEAR(z_of(g.tool), 200, EPS);
  const std::string notes = side.text();
  EXPECT_EQ(notes.substr(0, notes.find("mat_offset")),
            " \nFlexibly Defined Tool\n"
            "old_connection     0.000,     0.000,   200.000,   0.00000,   0.00000,   0.00000, 0\n"
            "new_connection    10.000,    20.000,   200.000,   0.00000,   0.00000,   0.00000, 0\n");
  EXPECT_NE(notes.find("mat_offset    10.000,    20.000,     0.000,"), std::string::npos) << notes;
  EXPECT_NE(notes.find("Original Pick_Location   100.000,   200.000,   300.000,"), std::string::npos) << notes;
}

// The product's height stands for the height of upright boxes; boxes that
// lie on their side ("Pall_Layers:" 0,1: the layout's X and Z exchanged,
// 200 x 300 and 400 high) are held as high as they lie, as the layers'
// levels count them. Taken as the product's 180, a flexible gripper's
// tool, and a top-held gripper's box offset, stood 220 mm short of the
// box's top and set the flange that far into the box.
TEST_F(StepTest, AGripperHoldsBoxesOnTheirSideAsHighAsTheyLie) {
  struct Case {
    const char* title;
    const char* tool;
    const char* pall_layers;
    double box_z, tool_z;
  } cases[] = {
      {"flexible, upright", "Flex", "1", 180, 180},
      {"flexible, on their side", "Flex", "0,1", 400, 400},
      {"held top, upright", "Top", "1", 180, 50 + 180},
      {"held top, on their side", "Top", "0,1", 400, 50 + 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fresh_cell();
    cell.write(GRP_TOOLS, flexible_gripper("B [0,0]", "G [Mid]", "B [0,0]"));
    cell.write(GRP_TOOLS, Item_Text("Top")
                              .field("TType:", "Held Top")
                              .field("ORobot:", "0,0,250,0,0,0")
                              .table("Boxs_Calc:", {"Point_Name.", "Base_x.", "Base_y.", "Base_z.", "Base_rx.",
                                                    "Base_ry.", "Base_rz.", "Boxs_x.", "Boxs_y.", "Boxs_z."},
                                     {{"P", "0", "0", "50", "0", "0", "0", "0", "0", "3"}}));
    const bool flexible = std::string(c.tool) == "Flex";
    cell.write(GRP_CONVEYORS, Item_Text("In_1").field("Loc:", "Pick_Loc").field("Use_Tool_Calc:", flexible ? "Flex" : ""));
    load_stack({layout_row("(3) Pick_And_Place")}, c.tool, "300", c.pall_layers);
    make_variable("Product_Side_Z", 0, 180);
    const sStep_Geometry g = step(STEP_WRITER, 0);
    EXPECT_NEAR(g.boxes.v[BOX_SIZE_Z], c.box_z, EPS);
    EXPECT_NEAR(z_of(g.tool), c.tool_z, EPS);
  }
}

TEST_F(StepTest, AFlexibleGripperWithoutItsConnectionPointsFailsTheStep) {
  struct Case {
    const char* title;
    const char* world;
    const char* grip;
    const char* place;
    const char* tool_calc;
    std::vector<std::string> info;
  } cases[] = {
      {"no world point", "", "G [Mid]", "B [Mid]", "Flex", {"FAIL Connection Point:", "FAIL cALCULATED pick Flange"}},
      {"a box point as grip point", "B [0,0]", "B [0,0]", "B [Mid]", "Flex",
       {"FAIL Connection Point", "FAIL cALCULATED pick Flange"}},
      {"no place point", "B [0,0]", "G [Mid]", "", "Flex", {"FAIL Connection Point", "FAIL cALCULATED pick Flange"}},
      {"a conveyor naming no tool", "B [0,0]", "G [Mid]", "B [Mid]", "Gone", {"FAIL cALCULATED pick Flange"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fresh_cell();
    cell.write(GRP_TOOLS, flexible_gripper(c.world, c.grip, c.place));
    cell.write(GRP_CONVEYORS, Item_Text("In_1").field("Loc:", "Pick_Loc").field("Use_Tool_Calc:", c.tool_calc)
                                  .field("Mesila:", "10,20,0"));
    load_stack({layout_row("(3) Pick_And_Place")}, "Flex");
    cell.info.lines.clear();
    Memory_File notes;
    in.side = notes.file;
    step(STEP_WRITER, 0, -1);
    EXPECT_EQ(cell.info.lines, c.info);
    // No tool is made, so none of its notes.
    EXPECT_EQ(notes.text().find("Tool "), std::string::npos) << notes.text();
  }
}

}  // namespace
