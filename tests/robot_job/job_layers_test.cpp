// The layers of a whole job: two layers of three boxes written as by hand
// with local variables off and on and for both controller generations, a
// layer that repeats layer 0, places in move order, and the side file.
#include <fstream>

#include "app/palletising/motoman_job.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"
#include "tests/inform_check/inform_check.h"
#include "tests/robot_job/job_test_support.h"

using namespace job_test;

namespace {

struct Hand_Job {
  bool locals = false;
  const char* angle = "9000";  // 90 degrees in the controller's unit
};

// One step of the pattern by hand: the pick at Pick_Loc (100, 200, 300),
// the drop at the pallet zero (1000, 500, 150) plus the group's middle
// (x, 150), turned 90 degrees by the put location and held with the
// gripper's 250 mm: (1000 + x, 650, -100). Without locals the layer's level
// X and Y (the base's zero, 50 and 40) go into P035 with it.
std::vector<std::string> hand_step(const Hand_Job& h, int layer, int label, const std::string& drop_x,
                                   const std::string& next) {
  char name[16];
  std::snprintf(name, sizeof name, "*L%02dP%02d", layer, label);
  std::vector<std::string> lines = {name,
                                    "SET I023 3",
                                    "SET I024 " + next,
                                    "SET I032 1",
                                    "SET I038 1",
                                    "SET I033 1",
                                    "SET I034 1",
                                    "SET I027 1",
                                    "SET I037 I027",
                                    "SETE P025 (1) 100000",
                                    "SETE P025 (2) 200000",
                                    "SETE P025 (3) 300000"};
  if (h.locals) {
    lines.insert(lines.end(), {"ADD LD001 " + drop_x, "SETE P035 (1) LD001", "ADD LD002 650000",
                               "SETE P035 (2) LD002"});
  } else {
    lines.insert(lines.end(), {"SETE P035 (1) " + std::to_string(std::stol(drop_x) + 50000),
                               "SETE P035 (2) 690000"});
  }
  lines.insert(lines.end(), {"ADD D003 -100000", "SETE P035 (3) D003", std::string("SETE P035 (6) ") + h.angle,
                             h.locals ? "SET LI001 0" : "SET I[I001] 0", "JUMP *PLACES"});
  return lines;
}

void add(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// A layer's head: the base's zero location (50, 40, 150) and 200 mm per
// layer: D[I016], D003 and the locals all hold the whole level, to which
// each drop adds its place from the pallet zero.
std::vector<std::string> hand_layer_head(const Hand_Job& h, int b, const std::string& level_z) {
  std::vector<std::string> lines = {"'-------------------", "'---- Layer " + std::to_string(b) + "    ",
                                    "'-------------------", "*LAYER0" + std::to_string(b), "SET I[I009] 0"};
  if (h.locals) add(lines, {"SET LD001 50000", "SET LD002 40000", "SET LD003 " + level_z});
  add(lines, {"SET D[I016] " + level_z, "SET D003 " + level_z});
  return lines;
}

std::vector<std::string> hand_places(int b) {
  const std::string l = "0" + std::to_string(b);
  return {"*PLACES" + l, "SET D[I003] 3", "JUMP *L" + l + "P00 IF D[I007]=0",
          "JUMP *L" + l + "P01 IF D[I007]=1", "JUMP *L" + l + "P02 IF D[I007]=2"};
}

std::vector<std::string> cycle_banner(int b, int k) {
  return {"'-", "'-- Cycle [" + std::to_string(b) + "," + std::to_string(k) + "] Pick_And_Place", "'-"};
}

std::vector<std::string> hand_layers(const Hand_Job& h) {
  std::vector<std::string> lines = {"'-- Each Position ---", "JUMP *LAYER00 IF D[I006]=0",
                                    "JUMP *LAYER01 IF D[I006]=1"};
  const char* drops[3] = {"1200000", "1600000", "2000000"};
  for (int b = 0; b < 2; b++) {
    add(lines, hand_layer_head(h, b, b == 0 ? "150000" : "350000"));
    add(lines, hand_places(b));
    for (int k = 0; k < 3; k++) {
      add(lines, cycle_banner(b, k));
      add(lines, hand_step(h, b, k, drops[k], b == 1 && k == 2 ? "0" : "3"));
    }
  }
  lines.push_back("*PLACES");
  return lines;
}

const std::string pick_note =
    "Loc_Pick_Actual   100.000,   200.000,   300.000,   0.00000,   0.00000,   0.00000, 0\n";

class LayersTest : public JobTest {
 protected:
  void write_stack(const std::vector<Row>& layout, int layers) { write_stack(stack_pattern(layout, layers)); }
  void write_stack(const Item_Text& pattern) {
    cell.write(GRP_LOCATIONS, Item_Text("Pallet_Loc").field("Location:", "0,0,0,0,0,90"));
    cell.write(GRP_PALL_BASE, Item_Text("EURO").field("Pallet_Type_ID:", "300").field("Side_X:", "1200")
                                  .field("Side_Y:", "800").field("Zero_Location:", "50,40,150,0,0,0"));
    cell.write(GRP_PALLETTE, pattern);
    cell.load();
    make_variable("Product_Side_Z", 0, 200);
    cell.geometry.m[8] = matrix_make_transform_from_coords("Pallet Zero", 1000, 500, 150, 0, 0, 0);
  }
  std::string side_text() {
    std::ifstream in(cell.folder() / "job_info.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(LayersTest, TwoLayersOfThreeBoxesAreWrittenAsByHand) {
  struct Case {
    const char* title;
    bool locals;
    const char* controller;
    Hand_Job hand;
  };
  const std::vector<Case> cases = {
      {"NX, locals off", false, "NX", {false, "9000"}},
      {"NX, locals on", true, "NX", {true, "9000"}},
      {"DX200, locals off", false, "DX200", {false, "900000"}},
      {"DX200, locals on", true, "DX200", {true, "900000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    cell.prepare();
    cell.write_defaults();
    write_stack(three_boxes(), 2);
    cell.set_robot("Controller:", c.controller);
    if (c.locals) cell.set_app("Pall_App_Jobs_Use_Locals:", "Yes");
    ASSERT_EQ(cell.generate("KV0.JBI", 0, "Stack"), 0) << inform::describe(cell.info.lines);
    const auto lines = cell.job_lines();
    EXPECT_EQ(between(lines, "'-- Each Position ---", "*PLACES"), hand_layers(c.hand));
    std::string notes;
    for (int k = 0; k < 6; k++) notes += pick_note;
    EXPECT_EQ(side_text(), notes);
    inform::Job_Check_Options options;
    options.robot_positions = {18, 40, 43};
    EXPECT_EQ(inform::check_job(cell.job_text(), "KV0.JBI", options), std::vector<std::string>{});
    // The info window shows each layer and its result.
    EXPECT_TRUE(cell.info.has("'---- Layer 1    "));
    EXPECT_TRUE(cell.info.has("OK"));
  }
}

TEST_F(LayersTest, ALayerLikeLayerZeroJumpsToItsPlaces) {
  // Four layers: layer 2 repeats layer 0 and, like it, is followed by a
  // layer of the same layout. (With three, layer 2 is the pallet's last and
  // keeps places of its own, see the case below.)
  write_stack(three_boxes(), 4);
  ASSERT_EQ(cell.generate("KV0.JBI", 0, "Stack"), 0) << inform::describe(cell.info.lines);
  const auto lines = cell.job_lines();
  std::vector<std::string> third = hand_layer_head(Hand_Job{}, 2, "550000");
  third.push_back("JUMP *PLACES00");
  const auto written = between(lines, "'---- Layer 2    ", "JUMP *PLACES00");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(std::vector<std::string>(written.begin(), written.end()),
            std::vector<std::string>(third.begin() + 1, third.end()));
  // Layer 1 has its own places: the layer directly below is never reused.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "*PLACES01"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "*PLACES02"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "*PLACES03"), lines.end());
  inform::Job_Check_Options options;
  options.robot_positions = {18, 40, 43};
  EXPECT_EQ(inform::check_job(cell.job_text(), "KV0.JBI", options), std::vector<std::string>{});
}

// The places section a layer's steps run in: its own, or the one of the
// earlier layer it jumps to.
std::string places_run_by(const std::vector<std::string>& lines, int b) {
  char label[16];
  std::snprintf(label, sizeof label, "*LAYER%02d", b);
  auto at = std::find(lines.begin(), lines.end(), label);
  for (; at != lines.end(); ++at) {
    if (at->rfind("JUMP *PLACES", 0) == 0) return at->substr(12);
    if (at->rfind("*PLACES", 0) == 0) return at->substr(7);
  }
  return "";
}

// The line of a step that begins with the text, "" when the step has none.
std::string step_line(const std::vector<std::string>& lines, const std::string& label, const std::string& begin) {
  for (auto at = std::find(lines.begin(), lines.end(), label); at != lines.end(); ++at) {
    if (at->rfind(begin, 0) == 0) return *at;
    if (*at == "JUMP *PLACES" || *at == "JUMP *LPATHS") break;
  }
  return "";
}

// Every step tells the robot the cycle type of the step after it (I024)
// and every pick the boxes of the next pick (I033, I034). A layer that
// jumped to the places of an earlier layer of its layout told the robot
// what follows that earlier layer: the pallet's last step announced
// another step (I024 3, not 0), and a layer followed by another layout
// than the earlier one announced that layout's first pick.
TEST_F(LayersTest, EveryLayersLastStepTellsTheStepThatFollowsThatLayer) {
  const std::vector<Row> a = three_boxes();
  const std::vector<Row> b = {layout_row("(3) Pick_And_Place", "", 2, 1, 0),
                              layout_row("(3) Pick_And_Place", "", 1, 1, 800)};
  struct Case {
    const char* title;
    std::vector<std::string> same_as;  // the layout of each layer, from 1
    std::vector<std::string> places;   // the places each layer runs
    std::vector<std::string> next_type, next_pick_x;  // of each layer's last step
  };
  const std::vector<Case> cases = {
      {"four layers of one layout", {"1", "1", "1", "1"}, {"00", "01", "00", "03"},
       {"3", "3", "3", "0"}, {"1", "1", "1", "1"}},
      {"three layers of one layout", {"1", "1", "1"}, {"00", "01", "02"}, {"3", "3", "0"}, {"1", "1", "1"}},
      {"a second layout above layer 0 only", {"1", "2", "1", "1"}, {"00", "01", "02", "03"},
       {"3", "3", "3", "0"}, {"2", "1", "1", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    cell.prepare();
    cell.write_defaults();
    std::vector<Row> layers;
    for (size_t k = 0; k < c.same_as.size(); k++) layers.push_back({std::to_string(k + 1), c.same_as[k]});
    write_stack(Item_Text("Stack", 14)
                    .field("Base:", "EURO")
                    .field("Box_Side_X:", "400")
                    .field("Box_Side_Y:", "300")
                    .field("Box_Side_Z:", "200")
                    .field("Pall_Layers:", "2")
                    .table("Layers:", layers_columns, layers)
                    .table("Layout[1]:", layout_columns, a)
                    .table("Layout[2]:", layout_columns, b));
    ASSERT_EQ(cell.generate("KV0.JBI", 0, "Stack"), 0) << inform::describe(cell.info.lines);
    const auto lines = cell.job_lines();
    for (size_t k = 0; k < c.same_as.size(); k++) {
      SCOPED_TRACE(k);
      const std::string places = places_run_by(lines, static_cast<int>(k));
      EXPECT_EQ(places, c.places[k]);
      const std::string last = "*L" + places + (c.same_as[k] == "1" ? "P02" : "P01");
      EXPECT_EQ(step_line(lines, last, "SET I024 "), "SET I024 " + c.next_type[k]);
      EXPECT_EQ(step_line(lines, last, "SET I033 "), "SET I033 " + c.next_pick_x[k]);
    }
    inform::Job_Check_Options options;
    options.robot_positions = {18, 40, 43};
    EXPECT_EQ(inform::check_job(cell.job_text(), "KV0.JBI", options), std::vector<std::string>{});
  }
}

TEST_F(LayersTest, PlacesInMoveOrderAreWrittenUnderTheirMoveLabels) {
  write_stack(three_boxes("2", "1", "3"), 1);
  ASSERT_EQ(cell.generate("KV0.JBI", 0, "Stack"), 0) << inform::describe(cell.info.lines);
  std::vector<std::string> hand = {"*PLACES00", "SET D[I003] 3", "JUMP *L00P00 IF D[I007]=0",
                                   "JUMP *L00P01 IF D[I007]=1", "JUMP *L00P02 IF D[I007]=2"};
  // Move 1 is place 1, move 2 place 0, move 3 place 2; the next cycle type
  // is that of the place after it in plan order, 0 after the last.
  const char* drops[3] = {"1600000", "1200000", "2000000"};
  const char* next[3] = {"3", "3", "0"};
  for (int i = 0; i < 3; i++) {
    add(hand, {"'-", "'-- Layer 0 Place " + std::to_string(i) + "    ", "'-"});
    add(hand, hand_step(Hand_Job{}, 0, i, drops[i], next[i]));
  }
  hand.push_back("*PLACES");
  EXPECT_EQ(between(cell.job_lines(), "*PLACES00", "*PLACES"), hand);
}

TEST_F(LayersTest, TheRobotsOwnHeightAndExtraCommentsChangeOnlyTheirLines) {
  write_stack(three_boxes(), 2);
  cell.set_app("Pall_App_Jobs_Robot_Calc_Hight:", "On");
  cell.set_app("Jobs_Extra_Comments:", "Yes");
  ASSERT_EQ(cell.generate("KV0.JBI", 0, "Stack"), 0) << inform::describe(cell.info.lines);
  const auto lines = cell.job_lines();
  const std::vector<std::string> head = {"*LAYER01", "'^^^ Use paper this floor flag ^^^", "SET I[I009] 0",
                                         "'^^^ Height ^^^", "SET D[I016] 350000", "*PLACES01",
                                         "'^^^ # of Steps ^^^"};
  EXPECT_EQ(between(lines, "*LAYER01", "'^^^ # of Steps ^^^"), head);
  // The step lines are those of the plain job with their comments between.
  const std::vector<std::string> step = {"*L01P02",
                                         "'^^^ Pick & Place - Empty ^^^",
                                         "'^^^ Cycle type ^^^",
                                         "SET I023 3",
                                         "SET I024 0",
                                         "'^^^ Boxs X & Y ^^^",
                                         "SET I032 1",
                                         "SET I038 1",
                                         "SET I033 1",
                                         "SET I034 1",
                                         "'^^^ Tools ^^^",
                                         "SET I027 1",
                                         "SET I037 I027",
                                         "SETE P025 (1) 100000",
                                         "SETE P025 (2) 200000",
                                         "SETE P025 (3) 300000",
                                         "SETE P035 (1) 2050000",
                                         "SETE P035 (2) 690000",
                                         "ADD D003 -100000",
                                         "SETE P035 (3) D003",
                                         "SETE P035 (6) 9000",
                                         "SET I[I001] 0",
                                         "JUMP *PLACES"};
  EXPECT_EQ(between(lines, "*L01P02", "JUMP *PLACES"), step);
  // The robot multiplies the layer's height itself: no layer sets D003.
  for (const std::string& l : between(lines, "*LAYER00", "*PLACES00")) EXPECT_NE(l.rfind("SET D003", 0), 0u) << l;
}

TEST_F(LayersTest, ALineWithAFlexibleGripperPicksAtTheShiftedLocationAndPlacesWithItsTool) {
  // The line's gripper built from its points: gripping at the middle of a
  // 400 x 300 footprint, world and place point the middle of the block, so
  // its tool is the box height (200) below the flange. It was taught on one
  // box; the conveyor now lies 10, 20 mm further.
  cell.write(GRP_TOOLS, Item_Text("Gripper")
                            .field("TType:", "Flexible Gripper")
                            .field("ORobot:", "0,0,250,0,0,0")
                            .field("Dimensions:", "400,300,0,0,0,0")
                            .field("World_Connection:", "B [Mid]")
                            .field("Grip_Connection:", "G [Mid]")
                            .field("Place_Connection:", "B [Mid]")
                            .table("Boxs_Teaching:",
                                   box_teaching_columns,
                                   {{"0", "0", "0", "400", "300", "200", "1", "1"}}));
  cell.write(GRP_CONVEYORS, Item_Text("In_1").field("Loc:", "Pick_Loc").field("Path:", "Pick_Path")
                                .field("Rolls:", "2.7").field("Stop:", "1").field("Use_Tool_Calc:", "Gripper")
                                .field("Mesila:", "10,20,0"));
  write_stack(three_boxes(), 2);
  ASSERT_EQ(cell.generate("KV0.JBI", 0, "Stack"), 0) << inform::describe(cell.info.lines);
  // The hand job of the plain gripper (250 mm) with the pick at (110, 220,
  // 300) and the drop held with 200 mm in place of 250.
  std::vector<std::string> hand = hand_layers(Hand_Job{});
  for (std::string& l : hand) {
    if (l == "SETE P025 (1) 100000") l = "SETE P025 (1) 110000";
    if (l == "SETE P025 (2) 200000") l = "SETE P025 (2) 220000";
    if (l == "ADD D003 -100000") l = "ADD D003 -50000";
  }
  EXPECT_EQ(between(cell.job_lines(), "'-- Each Position ---", "*PLACES"), hand);
  inform::Job_Check_Options options;
  options.robot_positions = {18, 40, 43};
  EXPECT_EQ(inform::check_job(cell.job_text(), "KV0.JBI", options), std::vector<std::string>{});
  // Every step notes how its tool was made and where it picks.
  const std::string notes = side_text();
  size_t steps = 0;
  for (size_t at = notes.find("Flexibly Defined Tool\n"); at != std::string::npos;
       at = notes.find("Flexibly Defined Tool\n", at + 1))
    steps++;
  EXPECT_EQ(steps, 6u);
  EXPECT_NE(notes.find("mat_offset    10.000,    20.000,     0.000,"), std::string::npos) << notes;
  EXPECT_NE(notes.find("Loc_Pick_Actual   110.000,   220.000,   300.000,"), std::string::npos) << notes;
}

}  // namespace
