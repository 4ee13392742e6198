// The pallet job of a robot of the second make: the line's variables, the
// pick and place point lists with shared points, the steps and the lift
// paths sent by robot talk to the simulated serial robot on a socat
// pseudo-terminal pair, and the report lines in the job file.
#include <fstream>
#include <map>

#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_var_job.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"
#include "tests/inform_check/inform_check.h"
#include "tests/robot_job/job_cell.h"
#include "tests/robot_serial/serial_fixture.h"

using namespace job_test;

namespace {

// The variables the job writes through the robot driver table: the serial
// makes have no driver of their own for them, so the table records them.
std::map<int, double> r_vars, d_vars, b_vars;
int refuse_writes = 0;
int write_r(int, int n, double v) {
  r_vars[n] = v;
  return refuse_writes;
}
int write_d(int, int n, int v) {
  d_vars[n] = v;
  return 0;
}
int write_b(int, int n, int v) {
  b_vars[n] = v;
  return 0;
}

class VariablesJob : public serial_test::SerialCell {
 protected:
  void SetUp() override {
    SerialCell::SetUp();
    cell.prepare();
    cell.write_defaults();
    cell.write(GRP_ROBOTS, Item_Text("Robot_1").field("rob_Type:", "Adept").field("Com_Ready_Delay:", "0"));
    r_vars.clear();
    d_vars.clear();
    b_vars.clear();
    refuse_writes = 0;
  }
  // Loads the cell, then puts the robot on line with the recording table.
  void load() {
    cell.load();
    set_setup(SETUP_FIELD_ONLINE, "On");
    robot_driver_table = sPass_To_Dll{};
    robot_driver_table.write_r_var = write_r;
    robot_driver_table.write_d_var = write_d;
    robot_driver_table.write_b_var = write_b;
    robot_connected[0] = 1;
    make_variable("Product_Side_Z", 0, 200);
  }
  int generate(const char* pattern = "Stack") { return cell.generate("KV0.JBI", 1, pattern); }
  // The report's lines; each must end in CR LF, as the job file's lines do.
  std::vector<std::string> report(const char* name = "KV0.JBI") {
    std::ifstream in(cell.folder() / name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      if (end == std::string::npos || end == at || text[end - 1] != '\r') {
        ADD_FAILURE() << "a report line without CR LF at " << at << " of\n" << text;
        break;
      }
      lines.push_back(text.substr(at, end - 1 - at));
      at = end + 1;
    }
    return lines;
  }
  // The command lines the robot received with that command number.
  static int received(const std::vector<std::string>& lines, int command) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(std::to_string(command) + ",", 0) == 0;
    return n;
  }
  Job_Cell cell;
};

// A put location a hair below (10, 20, 30) turned 90: the report's whole
// millimetres and degrees are the nearest ones (cut, 169.99999 was 169).
TEST_F(VariablesJob, TheReportRoundsItsPointsToTheNearestMillimetreAndDegree) {
  cell.write(GRP_LOCATIONS, Item_Text("Pallet_Loc").field("Location:", "9.99999,19.99999,29.99999,0,0,89.99999"));
  cell.write(GRP_PALLETTE, stack_pattern(three_boxes(), 1));
  serial_test::SimulatedRobot robot(pair.b(), "Adept");
  load();
  ASSERT_EQ(generate(), 0) << inform::describe(cell.info.lines);
  const std::vector<std::string> lines = report();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Write Put [0] <210,170,-220, 0,0,90 >");
  EXPECT_EQ(lines[3], "Write Put [2] <1010,170,-220, 0,0,90 >");
}

// Two layers of three boxes, the put location at (10, 20, 30) turned 90
// degrees: each drop is the put position plus the group's middle
// (200 + 400 k, 150), less the gripper's 250 mm.
TEST_F(VariablesJob, TwoLayersOfThreeBoxesShareOnePickPointAndSendEveryStep) {
  cell.write(GRP_LOCATIONS, Item_Text("Pallet_Loc").field("Location:", "10,20,30,0,0,90"));
  cell.write(GRP_PALLETTE, stack_pattern(three_boxes(), 2));
  serial_test::SimulatedRobot robot(pair.b(), "Adept");
  load();
  ASSERT_EQ(generate(), 0) << inform::describe(cell.info.lines);
  const std::vector<std::string> hand = {
      "Write Lift [0] <100,200,300, 0,0,0 >",
      "Write Put [0] <210,170,-220, 0,0,90 >",
      "Write Put [1] <610,170,-220, 0,0,90 >",
      "Write Put [2] <1010,170,-220, 0,0,90 >",
      "Write PP [0] <Npick 0,Nplace 0, nlevel 0, ntargets 1 >",
      "Write PP [1] <Npick 0,Nplace 1, nlevel 0, ntargets 1 >",
      "Write PP [2] <Npick 0,Nplace 2, nlevel 0, ntargets 1 >",
      "Write PP [3] <Npick 0,Nplace 0, nlevel 1, ntargets 1 >",
      "Write PP [4] <Npick 0,Nplace 1, nlevel 1, ntargets 1 >",
      "Write PP [5] <Npick 0,Nplace 2, nlevel 1, ntargets 1 >",
      "Write Pth Pick [0] <ntargets 0, -- 0, -- 0, -- 0 >",
  };
  EXPECT_EQ(report(), hand);
  auto sent = robot.lines();
  EXPECT_EQ(received(sent, 1020), 1);
  EXPECT_EQ(received(sent, 1021), 1);
  EXPECT_EQ(received(sent, 1022), 3);
  EXPECT_EQ(received(sent, 1023), 6);
  EXPECT_EQ(received(sent, 1024), 1);
  // Without a "Speeds:" item the defaults, at the line's block 20 x 0 + 40.
  const std::map<int, double> speeds = {{53, 0.8}, {52, 0.5}, {54, 1.0}, {55, 0.4}, {56, 0.4}, {57, 0.4},
                                        {40, 400}, {41, 300}, {42, 200}, {58, 0}};
  for (const auto& [n, v] : speeds) EXPECT_DOUBLE_EQ(r_vars[n], v) << "R" << n;
  EXPECT_EQ(d_vars[42], 2);
  EXPECT_EQ(b_vars.count(49), 1u);

  // A test job reaches no robot and reports the same.
  r_vars.clear();
  ASSERT_EQ(cell.generate("Stack.jbi", 0, "Stack"), 0);
  EXPECT_TRUE(r_vars.empty());
  EXPECT_EQ(robot.lines().size(), sent.size());
  EXPECT_EQ(report("Stack.jbi"), hand);
}

// Three layers of the one layout, the put location at (10, 20, 30) turned
// 90 degrees: the middle layer repeats the places with extras of its own
// (15, -10, 3), the top one without. The robot stacks by the layer number,
// so the extras are in the middle layer's drops, turned as the pallet
// base's zero turns them, and only the top layer shares the bottom one's
// points.
TEST_F(VariablesJob, ALayerRepeatingPlacesWithExtrasOfItsOwnHasItsOwnDrops) {
  struct Case {
    const char* what;
    const char* base_zero;
    int extra_x, extra_y, extra_z;  // the extras as they land
  };
  const Case cases[] = {{"no base zero", "", 15, -10, 3},
                        {"base zero turned 90", "20,10,100,0,0,90,0", 10, 15, 3},
                        {"base zero turned 180", "0,0,0,0,0,180,0", -15, 10, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cell.prepare();
    cell.write_defaults();
    cell.write(GRP_ROBOTS, Item_Text("Robot_1").field("rob_Type:", "Toshiba").field("Com_Ready_Delay:", "0"));
    cell.write(GRP_PALL_BASE, Item_Text("EURO").field("Pallet_Type_ID:", "300").field("Side_X:", "1200")
                                  .field("Side_Y:", "800").field("Zero_Location:", c.base_zero));
    cell.write(GRP_LOCATIONS, Item_Text("Pallet_Loc").field("Location:", "10,20,30,0,0,90"));
    cell.write(GRP_PALLETTE, Item_Text("Stack", 14)
                                 .field("Base:", "EURO")
                                 .field("Box_Side_X:", "400")
                                 .field("Box_Side_Y:", "300")
                                 .field("Box_Side_Z:", "200")
                                 .field("Pall_Layers:", "1")
                                 .table("Layers:", layers_columns, {{"1", "1"}, {"2", "1", "15", "-10", "3"}, {"3", "1"}})
                                 .table("Layout[1]:", layout_columns, three_boxes()));
    serial_test::SimulatedRobot robot(pair.b(), "Toshiba");
    reset_robot_serial_link();
    load();
    ASSERT_EQ(generate(), 0) << inform::describe(cell.info.lines);
    std::vector<std::string> puts, steps;
    for (const std::string& l : report()) {
      if (l.rfind("Write Put ", 0) == 0) puts.push_back(l);
      if (l.rfind("Write PP ", 0) == 0) steps.push_back(l);
    }
    std::vector<std::string> hand_puts;
    for (int layer = 0; layer < 2; layer++)
      for (int k = 0; k < 3; k++) {
        const int x = 210 + 400 * k + (layer ? c.extra_x : 0), y = 170 + (layer ? c.extra_y : 0),
                  z = -220 + (layer ? c.extra_z : 0);
        hand_puts.push_back("Write Put [" + std::to_string(3 * layer + k) + "] <" + std::to_string(x) + "," +
                            std::to_string(y) + "," + std::to_string(z) + ", 0,0,90 >");
      }
    EXPECT_EQ(puts, hand_puts);
    ASSERT_EQ(steps.size(), 9u);
    for (int layer = 0; layer < 3; layer++)
      for (int k = 0; k < 3; k++)
        EXPECT_EQ(steps[3 * layer + k], "Write PP [" + std::to_string(3 * layer + k) + "] <Npick 0,Nplace " +
                                            std::to_string(layer == 1 ? 3 + k : k) + ", nlevel " +
                                            std::to_string(layer) + ", ntargets 1 >");
    EXPECT_EQ(received(robot.lines(), 1022), 6);
  }
}

TEST_F(VariablesJob, SpeedsAndTimesAreHeldToTheirRanges) {
  cell.write(GRP_PALL_SPEEDS, Item_Text("Wild").field("Gen_Speed:", "5").field("Oil_Speed:", "150")
                                  .field("Empty_Speed:", "60").field("Delicate_Speed:", "30")
                                  .field("Grip_Time:", "-1").field("Release_Time:", "3"));
  cell.write(GRP_PALLETTE, stack_pattern(three_boxes(), 1).field("Speeds:", "Wild"));
  serial_test::SimulatedRobot robot(pair.b(), "Adept");
  load();
  ASSERT_EQ(generate(), 0) << inform::describe(cell.info.lines);
  const std::map<int, double> held = {{53, 0.1}, {52, 1.0}, {54, 0.6}, {55, 0.3}, {56, 0}, {57, 2}};
  for (const auto& [n, v] : held) EXPECT_DOUBLE_EQ(r_vars[n], v) << "R" << n;
}

TEST_F(VariablesJob, EveryLayerOfThePalletIsSentWhateverItsLayouts) {
  struct Case {
    const char* pall_layers;
    int layers;
  };
  // "4,2": six layouts for six layers; "1,1": two layouts for six layers,
  // which once sent the steps of two layers while the count said six.
  for (const Case& c : {Case{"4,2", 6}, Case{"1,1", 6}, Case{"1", 3}}) {
    SCOPED_TRACE(c.pall_layers);
    cell.prepare();
    cell.write_defaults();
    cell.write(GRP_ROBOTS, Item_Text("Robot_1").field("rob_Type:", "Adept").field("Com_Ready_Delay:", "0"));
    cell.write(GRP_PALLETTE, stack_pattern({layout_row("(3) Pick_And_Place")}, c.layers, "400", "300", c.pall_layers));
    serial_test::SimulatedRobot robot(pair.b(), "Adept");
    reset_robot_serial_link();
    load();
    ASSERT_EQ(generate(), 0) << inform::describe(cell.info.lines);
    EXPECT_EQ(num_in_buffer(&pallet_steps), c.layers);
    EXPECT_EQ(d_vars[42], c.layers);
    EXPECT_EQ(received(robot.lines(), 1023), c.layers);
  }
}

TEST_F(VariablesJob, TheSecondLineOfItsRobotWritesItsOwnBlockAndWithoutLiftPathsSendsNone) {
  cell.write(GRP_ONE_PALL_APP, Item_Text("App").field("Lines:", "2").field("Robot_Vars_Per_Line:", "30")
                                   .field("Line[1]:", "Line_1").field("Line[2]:", "Line_2"));
  cell.write(GRP_ONE_PALL_LINE, Item_Text("Line_2").field("Robot:", "Robot_1").field("Wood_Cycle:", "Wood")
                                    .field("Box_Cycle:", "Box"));
  cell.write(GRP_CONVEYORS, Item_Text("In_1").field("Loc:", "Pick_Loc"));
  cell.write(GRP_PALLETTE, stack_pattern(three_boxes(), 2));
  serial_test::SimulatedRobot robot(pair.b(), "Adept");
  load();
  make_variable("Product_Side_Z", 1, 200);
  line_geometry geometry{};
  ASSERT_EQ(generate_line_jobs(1, get_pall_line(1), cell.item(GRP_PALLETTE, "Stack"), &geometry,
                               cell.folder().c_str(), "KV1.JBI", 1),
            0)
      << inform::describe(cell.info.lines);
  // V 30, slot 1: the block starts at 70.
  EXPECT_DOUBLE_EQ(r_vars[83], 0.8);
  EXPECT_EQ(d_vars[72], 2);
  EXPECT_EQ(received(robot.lines(), 1024), 0);
}

TEST_F(VariablesJob, ARefusedRequestStopsWithItsProblemLine) {
  struct Case {
    const char* command;
    std::string last_line;
    int reported;  // report lines before it
  };
  const std::vector<Case> cases = {
      {"1021", "Lift Prob ", 1},
      {"1022", "Write Prob ", 2},
      {"1023", "Cycle Prob ", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    cell.prepare();
    cell.write_defaults();
    cell.write(GRP_ROBOTS, Item_Text("Robot_1").field("rob_Type:", "Adept").field("Com_Ready_Delay:", "0"));
    cell.write(GRP_PALLETTE, stack_pattern(three_boxes(), 1));
    serial_test::SimulatedRobot robot(pair.b(), "Adept", {"--err", c.command});
    reset_robot_serial_link();
    load();
    EXPECT_EQ(generate(), -1);
    const auto lines = report();
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.reported + 1));
    EXPECT_EQ(lines.back(), c.last_line);
  }
}

TEST_F(VariablesJob, MorePlacePointsThanTheListHoldsFailTheJobBeforeAnyRequest) {
  // Six layouts of 34 places each at their own positions: 204 place points.
  Item_Text big = Item_Text("Big", 15).field("Base:", "EURO").field("Box_Side_X:", "400")
                      .field("Box_Side_Y:", "300").field("Box_Side_Z:", "200").field("Pall_Layers:", "6");
  std::vector<Row> layers;
  for (int l = 1; l <= 6; l++) layers.push_back({std::to_string(l), std::to_string(l)});
  big.table("Layers:", layers_columns, layers);
  for (int l = 1; l <= 6; l++) {
    std::vector<Row> layout;
    for (int k = 0; k < 34; k++) {
      Row row = layout_row("(3) Pick_And_Place", "", 1, 1, k * 20);
      row[9] = std::to_string(l * 10);
      layout.push_back(row);
    }
    big.table("Layout[" + std::to_string(l) + "]:", layout_columns, layout);
  }
  cell.write(GRP_PALLETTE, big);
  serial_test::SimulatedRobot robot(pair.b(), "Adept");
  load();
  // Each of the four steps beyond the list fails: the collection's -4.
  EXPECT_EQ(generate("Big"), -4);
  EXPECT_TRUE(cell.info.has("Pallet Lists Full, Layer:5")) << inform::describe(cell.info.lines);
  EXPECT_TRUE(cell.info.has("collect_pallet_points Problems"));
  EXPECT_EQ(received(robot.lines(), 1020), 0);
  EXPECT_EQ(num_in_buffer(&place_points), PALLET_POINTS_CAPACITY);
}

}  // namespace
