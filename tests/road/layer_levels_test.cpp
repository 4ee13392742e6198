// Where the boxes of reused layers land: the demo's paper pattern, whose
// layers 2 to 8 repeat the places of layers 0 and 1, with extras of their
// own on some of them, initialised from the front page of a started program
// in set-ups a cell uses (a base zero turned, a pallet frame turned, a
// pallet zero far from the frame's origin), with the job's local variables
// on and off, for the three controller generations, and with a gripper
// built from its connection points, which holds each layer's boxes as high
// as they lie (layout 2's on their side). Every place of every
// layer of the job the controller holds is run by hand and compared with
// the position worked out from the pattern, the zeros and the tool; a
// robot that takes the pallet as lists gets the same layers' extras. One
// set-up a process: the program starts once in a process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "app/pallet_design/adjust_layers_window.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_start.h"
#include "tests/palletising/line_product_choice.h"
#include "tests/road/job_run.h"
#include "tests/comms/serial_pair.h"
#include "tests/road/road_cell.h"
#include "tests/robot_serial/serial_fixture.h"

namespace {

using namespace road;

constexpr double PI = 3.14159265358979323846;

// The turn of each place's group about Z (the fourth group of layout 1 is
// set half round on the pallet's far corner, the second of layout 2 a
// quarter round).
const double LAYOUT_1_TURNS[4] = {0, 0, 0, 180};
const double LAYOUT_2_TURNS[3] = {0, 90, 0};

// The extras of the pattern's "Layers:" rows (mm): layers 2, 4 and 6
// repeat layer 0's places and layer 3 layer 1's, each moved by its own
// extras; layer 8 repeats layer 0 where it stands.
struct Extra {
  double x, y, z;
};
const Extra EXTRAS[9] = {{0, 0, 0}, {0, 0, 0}, {15, -10, 0}, {0, 12, 0}, {-20, 25, 3},
                         {0, 0, 0}, {7.5, 0, 0}, {0, 0, 0}, {0, 0, 0}};

struct Set_Up {
  const char* what;
  const char* controller;
  bool locals;
  double zero_x, zero_y, zero_z;        // the pallet place's zero location (taught, turned over)
  double base_x, base_y, base_z, base_turn;  // the pallet base's zero location, turned about Z
  double frame_turn;                    // the pallet frame's turn about Z
  // The gripper built from its connection points, gripping the group's
  // middle: its tool is the held boxes' height below the flange, 150 for
  // the upright boxes of layout 1 and 200 for layout 2's on their side.
  bool flexible = false;
};

double tool_z(const Set_Up& s, int layer) { return !s.flexible ? TOOL_Z : layer % 2 == 0 ? 150 : 200; }

// A box's middle in the pallet frame, in mm: the pallet zero raised by
// "Add_H:" 5, the group's middle, and the layer's level, which is the
// base's zero with the layer's extras and height turned by the base's turn.
struct Box {
  double x, y, z;
};
Box hand_box(const Set_Up& s, int layer, int place) {
  const Middle m = (layer % 2 == 0 ? LAYOUT_1 : LAYOUT_2)[place];
  const Extra& e = EXTRAS[layer];
  const double c = std::cos(s.base_turn * PI / 180), n = std::sin(s.base_turn * PI / 180);
  const double level_x = s.base_x + c * e.x - n * e.y;
  const double level_y = s.base_y + n * e.x + c * e.y;
  const double level_z = s.base_z + LEVEL_Z[layer] + e.z;
  return {s.zero_x + m.x + level_x, s.zero_y + m.y + level_y, s.zero_z + 5 + level_z};
}
// For example the first set-up (base zero (20, 10, 100) turned 90), layer
// 4, place 1: the extras (-20, 25) turn to (-25, -20), so the level is
// (20 - 25, 10 - 20, 100 + 700 + 3) and the box (50 + 900 - 5, 30 + 200 - 10,
// 10 + 5 + 803) = (945, 220, 818).

std::string location_line(double x, double y, double z, double rx, double ry, double rz) {
  char text[200];
  snprintf(text, sizeof text, "%.3f, %.3f, %.3f, %.5f, %.5f, %.5f, 0", x, y, z, rx, ry, rz);
  return text;
}

// The "Layers:" rows of the paper pattern with the extras above.
void write_extras(const fs::path& pattern) {
  std::string text = file_text(pattern);
  for (int layer = 0; layer < 9; layer++) {
    const std::string row = std::to_string(layer + 1) + " | " + std::to_string(layer % 2 + 1) + " | 0 | 0 | 0 | ";
    const size_t at = text.find("\n" + row);
    ASSERT_NE(at, std::string::npos) << row;
    std::ostringstream with;
    with << layer + 1 << " | " << layer % 2 + 1 << " | " << EXTRAS[layer].x << " | " << EXTRAS[layer].y << " | "
         << EXTRAS[layer].z << " | ";
    text.replace(at + 1, row.size(), with.str());
  }
  std::ofstream(pattern, std::ios::binary) << text;
}

// The first line makes the paper pattern of the product; the program
// started on the copy, its robot connected and the product chosen.
bool start_on_paper_pattern(RoadCell& cell) {
  for (const char* list : {"By_Line.txt", "001-001.txt"})
    set_line(cell.demo.app() / "Cond_Palls" / list, "Palletising_Line | == | 1 |",
             "Palletising_Line | == | 1 | Cartons_Paper | ");
  cell.start_program();
  pall_test::attach_info_list();
  if (!cell.tick_until([] { return robot_connected[0] == 1; })) {
    ADD_FAILURE() << cell.robot_state();
    return false;
  }
  pall_test::choose_line_product(0, "Cartons_Brown");
  EXPECT_EQ(line_button_state[0], LINE_MODE_INIT);
  return true;
}

bool info_has(const std::string& start) {
  for (const std::string& l : pall_test::info_texts())
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

// INIT pressed on the line panel, and its end.
void initialise(RoadCell& cell) {
  QTest::mouseClick(line_column(0)->buttons[0]->widget(), Qt::LeftButton);
  EXPECT_TRUE(cell.tick_until([] { return info_has("Completed successfully") || info_has("Failure"); }))
      << ::testing::PrintToString(pall_test::info_texts());
  EXPECT_FALSE(info_has("Failure")) << ::testing::PrintToString(pall_test::info_texts());
}

// The cell as the set-up has it, started, its first line initialised with
// the paper pattern; the job the controller holds.
std::string initialised_job(RoadCell& cell, const Set_Up& s) {
  cell.start_peers();
  const fs::path app = cell.demo.app();
  set_line(app / "Robots" / "Robot_1.txt", "Controller:", std::string("Controller: ") + s.controller);
  set_line(app / "One_Pall_Apps" / "Demo_Pall_App.txt", "Pall_App_Jobs_Use_Locals:",
           std::string("Pall_App_Jobs_Use_Locals: ") + (s.locals ? "Yes" : "No"));
  set_line(app / "locations" / "Pallet_Zero.txt", "Location:",
           "Location: " + location_line(s.zero_x, s.zero_y, s.zero_z, 180, 0, 90));
  set_line(app / "conveyors" / "Pallet_Conv.txt", "Add_H:", "Add_H: 5");
  set_line(app / "Pall_Bases" / "Pallet_1200x800.txt", "Zero_Location:",
           "Zero_Location: " + location_line(s.base_x, s.base_y, s.base_z, 0, 0, s.base_turn));
  set_line(app / "frames" / "Pallet_Frame.txt", "Frame:",
           "Frame: " + location_line(1200, -600, 200, 0, 0, s.frame_turn));
  write_extras(app / "Pallettes" / "Cartons_Paper.txt");
  if (s.flexible) {
    const fs::path gripper = app / "grippers" / "Gripper_1.txt";
    set_line(gripper, "TType:", "TType: Flexible Gripper");
    set_line(gripper, "Dimensions:", "Dimensions: " + location_line(600, 400, 0, 0, 0, 0));
    set_line(gripper, "World_Connection:", "World_Connection: B [Mid]");
    set_line(gripper, "Grip_Connection:", "Grip_Connection: G [Mid]");
    set_line(gripper, "Place_Connection:", "Place_Connection: B [Mid]");
    set_line(app / "conveyors" / "In_1.txt", "Use_Tool_Calc:", "Use_Tool_Calc: Gripper_1");
  }
  if (!start_on_paper_pattern(cell)) return "";
  initialise(cell);
  return cell.robot_job("KV0");
}

// The controller's user frames as it holds them: number and values.
std::vector<std::vector<double>> robot_frames(RoadCell& cell) {
  std::vector<std::vector<double>> frames;
  std::istringstream state(cell.robot_state());
  for (std::string line; std::getline(state, line);) {
    std::istringstream words(line);
    std::string word, values;
    int number = 0;
    if (!(words >> word) || word != "FRAME" || !(words >> number >> values)) continue;
    std::vector<double> v;
    std::istringstream parts(values);
    for (std::string p; std::getline(parts, p, ',');) v.push_back(std::atof(p.c_str()));
    frames.push_back(v);
  }
  return frames;
}

int check_set_up(const Set_Up& s) {
  RoadCell cell;
  const std::string text = initialised_job(cell, s);
  const std::vector<std::string> job = lines_of(text);
  EXPECT_NE(text.find("//NAME KV0"), std::string::npos);
  // Without the locals, a layer with extras of its own has its own places;
  // with them, every repeating layer jumps to the places it repeats.
  const bool own_places = text.find("*PLACES02") != std::string::npos;
  EXPECT_EQ(own_places, !s.locals);
  // Layer 8 stands where layer 0 does, but it is the pallet's last layer:
  // no layer follows it, so its steps are its own.
  EXPECT_NE(text.find("*PLACES08"), std::string::npos);
  for (int layer = 0; layer < 9; layer++) {
    const int places = layer % 2 == 0 ? 4 : 3;
    for (int place = 0; place < places; place++) {
      SCOPED_TRACE("layer " + std::to_string(layer) + " place " + std::to_string(place));
      const Job_Run run = run_job(job, layer, place);
      EXPECT_TRUE(run.reached_dispatch);
      const Box want = hand_box(s, layer, place);
      EXPECT_NEAR(run.p035[1] / 1000.0, want.x, 0.05);
      EXPECT_NEAR(run.p035[2] / 1000.0, want.y, 0.05);
      EXPECT_NEAR(run.p035[3] / 1000.0 - tool_z(s, layer), want.z, 0.05);
      // The group's turn about Z in the controller's unit: 0.0001 degree
      // for DX200, 0.01 for NX and XRC.
      const double unit = std::string(s.controller) == "DX200" ? 10000 : 100;
      const double turn = (layer % 2 == 0 ? LAYOUT_1_TURNS : LAYOUT_2_TURNS)[place];
      EXPECT_NEAR(std::remainder(run.p035[6] / unit - turn, 360), 0, 0.01) << run.p035[6];
      // The step after it: the layer's next place, else the next layer's
      // first, of three boxes along X in layout 1 and four in layout 2;
      // after the last place of layer 8 the pallet is done (cycle type 0)
      // and the next pick is the next pallet's first, layer 0's.
      const bool last = place == places - 1;
      const int next_layer = last ? (layer + 1) % 9 : layer;
      auto told = [&run](const char* variable) {
        const auto at = run.values.find(variable);
        return at == run.values.end() ? -1L : at->second;
      };
      EXPECT_EQ(told("I024"), last && layer == 8 ? 0 : 3);
      EXPECT_EQ(told("I033"), next_layer % 2 == 0 ? 3 : 4);
      EXPECT_EQ(told("I034"), 5);
    }
  }
  // The robot holds the pallet frame as turned: a box's place in the cell
  // is the frame's turn of its place in the frame.
  bool turned = false;
  for (const std::vector<double>& f : robot_frames(cell))
    if (f.size() >= 6 && std::fabs(f[0] - 1200) < 0.05 && std::fabs(f[1] + 600) < 0.05 &&
        std::fabs(f[5] - s.frame_turn) < 0.01)
      turned = true;
  EXPECT_TRUE(turned) << cell.robot_state();
  return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST(LayerLevels, ReusedLayersKeepTheirOwnExtrasInEverySetUpWithOrWithoutLocals) {
  const Set_Up set_ups[] = {
      {"base zero turned 90", "NX", false, 50, 30, 10, 20, 10, 100, 90, 0},
      {"base zero turned 90, locals", "DX200", true, 50, 30, 10, 20, 10, 100, 90, 0},
      {"frame turned -45", "XRC", false, 50, 30, 10, 20, 10, 100, 0, -45},
      {"frame turned 30, locals", "NX", true, 50, 30, 10, 20, 10, 100, 0, 30},
      {"far pallet zero, base turned -30", "DX200", false, 2400, -1750, 35, 15, -8, 120, -30, 90},
      {"far pallet zero, locals", "XRC", true, 2400, -1750, 35, 15, -8, 120, -30, 90},
      {"flexible gripper, base zero turned 90", "NX", false, 50, 30, 10, 20, 10, 100, 90, 0, true},
  };
  for (const Set_Up& s : set_ups) {
    SCOPED_TRACE(s.what);
    EXPECT_TRUE(run_as_a_process([&] { return check_set_up(s); })) << s.what << ", " << s.controller;
  }
}

// The same pattern for a robot that takes the pallet as lists (an
// "Adept" on the simulated serial robot): it stacks each step's place
// point by the step's layer number, so a layer that repeats the places of
// layer 0 or 1 has the repeated points moved by its own extras, turned by
// the base zero's turn, and only a layer without extras shares the points.
int check_variables_robot(double base_turn) {
  SerialPair pair;
  if (!pair.ready()) {
    ADD_FAILURE() << "no socat pair";
    return 1;
  }
  constexpr int ROBOT_PORT = 45;
  com_device_set(ROBOT_PORT, pair.a());
  serial_test::SimulatedRobot robot(pair.b(), "Adept");
  RoadCell cell;
  cell.start_peers();
  const fs::path app = cell.demo.app();
  set_line(app / "Robots" / "Robot_1.txt", "rob_Type:", "rob_Type: Adept");
  set_line(app / "Robots" / "Robot_1.txt", "Serial:", "Serial: Robot_Line");
  std::ofstream(app / "Serials" / "Robot_Line.txt", std::ios::binary)
      << "-{-----------------------------------------------------\nName:  Robot_Line\nSetup_Version:  3.3484\n"
         "Setup_By:  Installer\nObj_ID:  2\nNotes: \nSerial_Port: "
      << ROBOT_PORT
      << "\nSerial_Baud: 9600\nSerial_Data_Bits: 8\nSerial_Stop_Bits: 1\nSerial_Parity: None\n"
         "-}-----------------------------------------------------\n";
  set_line(app / "Pall_Bases" / "Pallet_1200x800.txt", "Zero_Location:",
           "Zero_Location: " + location_line(20, 10, 100, 0, 0, base_turn));
  write_extras(app / "Pallettes" / "Cartons_Paper.txt");
  if (!start_on_paper_pattern(cell)) return 1;
  initialise(cell);
  // The report of the lists sent, beside the job's file.
  const std::string report = file_text(fs::path(WORKING_DIRECTORY) / "Line 0 - Run Time Info" / "KV0.JBI");
  std::map<int, std::vector<double>> puts;
  std::vector<std::pair<int, int>> steps;  // layer, place point
  for (const std::string& l : lines_of(report)) {
    int n = 0, pick = 0, put = 0, level = 0, targets = 0;
    double x, y, z, rx, ry, rz;
    if (std::sscanf(l.c_str(), "Write Put [%d] <%lf,%lf,%lf, %lf,%lf,%lf >", &n, &x, &y, &z, &rx, &ry, &rz) == 7)
      puts[n] = {x, y, z};
    if (std::sscanf(l.c_str(), "Write PP [%d] <Npick %d,Nplace %d, nlevel %d, ntargets %d >", &n, &pick, &put,
                    &level, &targets) == 5)
      steps.emplace_back(level, put);
  }
  EXPECT_EQ(steps.size(), 5u * 4 + 4u * 3) << report;
  // The place point of each layer's places, in the order sent.
  std::map<int, std::vector<int>> layer_points;
  for (const auto& [level, put] : steps) layer_points[level].push_back(put);
  const double c = std::cos(base_turn * PI / 180), n = std::sin(base_turn * PI / 180);
  for (int layer = 2; layer < 9; layer++) {
    const int first = layer % 2;
    const Extra& e = EXTRAS[layer];
    if (layer_points[layer].size() != layer_points[first].size()) {
      ADD_FAILURE() << "layer " << layer << " has " << layer_points[layer].size() << " steps";
      continue;
    }
    for (size_t k = 0; k < layer_points[layer].size(); k++) {
      SCOPED_TRACE("layer " + std::to_string(layer) + " place " + std::to_string(k));
      const std::vector<double>& at = puts[layer_points[layer][k]];
      const std::vector<double>& base = puts[layer_points[first][k]];
      if (at.size() != 3 || base.size() != 3) {
        ADD_FAILURE() << "a step names a point the report does not send";
        continue;
      }
      // Whole millimetres in the report: each of the two points within half
      // a millimetre.
      EXPECT_NEAR(at[0] - base[0], c * e.x - n * e.y, 1.0);
      EXPECT_NEAR(at[1] - base[1], n * e.x + c * e.y, 1.0);
      EXPECT_NEAR(at[2] - base[2], e.z, 1.0);
      const bool moved = e.x != 0 || e.y != 0 || e.z != 0;
      EXPECT_EQ(layer_points[layer][k] == layer_points[first][k], !moved) << "shared only without extras";
    }
  }
  com_device_set(ROBOT_PORT, nullptr);
  return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST(LayerLevels, ARobotTakingThePalletAsListsGetsTheReusedLayersWithTheirOwnExtras) {
  for (double turn : {0.0, 90.0}) {
    SCOPED_TRACE(turn);
    EXPECT_TRUE(run_as_a_process([&] { return check_variables_robot(turn); })) << "base zero turned " << turn;
  }
}

// The paper pattern's nine layers adjusted to five in the Adjust Layers
// window before the line is initialised: the job holds five layers, the
// robot is told five in the line's layer count and the line panel's
// "Layers" shows five.
int initialise_adjusted(int floors) {
  RoadCell cell;
  cell.start_peers();
  if (!start_on_paper_pattern(cell)) return 1;
  EXPECT_EQ(line_column(0)->infos[0]->Value, 9) << "the pattern's layers";
  show_adjust_layers(get_pall_line(0), 0, 0);
  form_adj_pal->ed_floors->Text = String(std::to_string(floors).c_str());
  QTest::mouseClick(form_adj_pal->but_Apply->widget(), Qt::LeftButton);
  EXPECT_TRUE(form_adj_pal->But_OK->Visible);
  QTest::mouseClick(form_adj_pal->But_OK->widget(), Qt::LeftButton);
  EXPECT_FALSE(form_adj_pal->Visible);
  initialise(cell);
  const std::string job = cell.robot_job("KV0");
  EXPECT_NE(job.find("*LAYER0" + std::to_string(floors - 1)), std::string::npos);
  EXPECT_EQ(job.find("*LAYER0" + std::to_string(floors)), std::string::npos);
  // The line's layer count, D42 of its block, as the controller holds it.
  std::istringstream state(cell.robot_state());
  std::string layers;
  for (std::string line; std::getline(state, line);)
    if (line.rfind("VAR 2 42 ", 0) == 0) layers = line.substr(9);
  EXPECT_EQ(layers, std::to_string(floors)) << cell.robot_state();
  EXPECT_EQ(line_column(0)->infos[0]->Value, floors) << "the line panel's Layers";
  return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST(LayerLevels, TheRobotAndTheLinePanelCountTheAdjustedLayers) {
  EXPECT_TRUE(run_as_a_process([] { return initialise_adjusted(5); }));
}

}  // namespace
