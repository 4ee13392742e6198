// Where the boxes land: the demo's paper pattern on the first line, on a
// pallet place whose zero location is moved and turned, raised by "Add_H:",
// on a pallet base with a zero location of its own. The line is initialised
// from the front page (frames, job, download to the simulated controller)
// and the job the controller holds is run by hand, line by line, for every
// place of every layer; the engineering menu's "Generate_Jobs" gives the
// same boxes. The expected positions are worked out by hand below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "app/palletising/line_panel.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_start.h"
#include "tests/palletising/line_product_choice.h"
#include "tests/road/job_run.h"
#include "tests/road/road_cell.h"

namespace {

using namespace road;

// The cell as this copy sets it (all in mm):
// - the pallet place's zero location "Pallet_Zero" at (50, 30, 10), turned
//   (180, 0, 90) as a taught location is; the drop starts from its position
//   only, raised by the conveyor's "Add_H:" 5: O = (50, 30, 15);
// - the pallet base's "Zero_Location:" (20, 10, 100): each layer's level is
//   the base's zero plus the layer's height (no extras in this pattern);
// - the put location turns the gripper over (180 about X) and the gripper
//   holds the box 250 below the flange, so the flange of a drop stands 250
//   above the box and the robot's box is P035 less 250 in Z.
// The pattern "Cartons_Paper": boxes 200 x 80 x 150; layers 0, 2, 4, 6, 8
// use layout 1, the odd layers layout 2 with the boxes on their side
// (150 x 80, 200 high); paper (2 thick, lip 2) under layers 0, 3 and 6.
constexpr double ZERO_X = 50 + 20, ZERO_Y = 30 + 10, ZERO_Z = 10 + 5 + 100;
// Where a place's box middle lands in the destination frame, in um as the
// robot's variables hold it: X, Y, Z.
struct Box {
  long x, y, z;
  bool operator==(const Box& o) const { return x == o.x && y == o.y && z == o.z; }
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x << ", " << b.y << ", " << b.z << ")";
}
Box hand_box(int layer, int place) {
  const Middle m = (layer % 2 == 0 ? LAYOUT_1 : LAYOUT_2)[place];
  return {static_cast<long>((ZERO_X + m.x) * 1000), static_cast<long>((ZERO_Y + m.y) * 1000),
          static_cast<long>((ZERO_Z + LEVEL_Z[layer]) * 1000)};
}
// For example layer 1, place 2: (70 + 800, 40 + 300, 115 + 150) = (870, 340, 265).

class BoxPositions : public ::testing::Test {
 protected:
  void SetUp() override {
    cell.start_peers();
    const fs::path app = cell.demo.app();
    set_line(app / "locations" / "Pallet_Zero.txt", "Location:",
             "Location:     50.000,    30.000,    10.000, 180.00000,   0.00000,  90.00000, 0");
    set_line(app / "conveyors" / "Pallet_Conv.txt", "Add_H:", "Add_H: 5");
    set_line(app / "Pall_Bases" / "Pallet_1200x800.txt", "Zero_Location:",
             "Zero_Location:     20.000,    10.000,   100.000,   0.00000,   0.00000,   0.00000, 0");
    // The first line makes the paper pattern of the product.
    for (const char* list : {"By_Line.txt", "001-001.txt"})
      set_line(app / "Cond_Palls" / list, "Palletising_Line | == | 1 |",
               "Palletising_Line | == | 1 | Cartons_Paper | ");
    cell.start_program();
    pall_test::attach_info_list();
    // The robot connected: the frames and the job go to it.
    ASSERT_TRUE(cell.tick_until([] { return robot_connected[0] == 1; })) << cell.robot_state();
  }
  // The next start in this process opens the telegram server again.
  void TearDown() override { close_telegram_link(); }
  static bool info_has(const std::string& start) {
    for (const std::string& l : pall_test::info_texts())
      if (l.rfind(start, 0) == 0) return true;
    return false;
  }
  // Every place of every layer of the job against the hand table.
  static void boxes_as_by_hand(const std::string& text) {
    const std::vector<std::string> job = lines_of(text);
    ASSERT_GT(job.size(), 100u);
    for (int layer = 0; layer < 9; layer++) {
      const int places = layer % 2 == 0 ? 4 : 3;
      for (int place = 0; place < places; place++) {
        SCOPED_TRACE("layer " + std::to_string(layer) + " place " + std::to_string(place));
        const Job_Run run = run_job(job, layer, place);
        ASSERT_TRUE(run.reached_dispatch);
        const Box box{run.p035[1], run.p035[2], run.p035[3] - static_cast<long>(TOOL_Z * 1000)};
        EXPECT_EQ(box, hand_box(layer, place));
        // Both of the layer's heights give the same level.
        EXPECT_EQ(run.values.at("D[I016]"), static_cast<long>((100 + LEVEL_Z[layer]) * 1000));
      }
    }
  }
  RoadCell cell;
};

// One start of the program for both roads: a second start in the same
// process does not bring the line watchdog back.
TEST_F(BoxPositions, TheInitialisedLinesJobAndTheMenusTestJobPutEveryBoxWhereThePatternDoes) {
  pall_test::choose_line_product(0, "Cartons_Brown");
  ASSERT_EQ(line_button_state[0], LINE_MODE_INIT);
  QTest::mouseClick(line_column(0)->buttons[0]->widget(), Qt::LeftButton);
  ASSERT_TRUE(cell.tick_until([] { return info_has("Completed successfully") || info_has("Failure"); }))
      << ::testing::PrintToString(pall_test::info_texts());
  ASSERT_FALSE(info_has("Failure")) << ::testing::PrintToString(pall_test::info_texts());
  const std::string job = cell.robot_job("KV0");
  ASSERT_NE(job.find("//NAME KV0"), std::string::npos);
  {
    SCOPED_TRACE("the job on the controller");
    boxes_as_by_hand(job);
  }

  // The engineering menu's test jobs, for the first line and the height of
  // its product.
  ASSERT_EQ(generate_all_pattern_jobs(), 0);
  const fs::path folder = make_tmp_jobs_dir();
  SCOPED_TRACE("the menu's test job");
  boxes_as_by_hand(file_text(folder / "Cartons_Paper.jbi"));
}

}  // namespace
