// Location conversions between a location in its frame at its tool and the
// robot's flange pose, and going to the taught home location.
#include "app/robot/location_conversions.h"
#include "app/store/location_teach.h"
#include "app/store/store_groups.h"
#include "tests/robot_serial/serial_fixture.h"

using namespace serial_test;

namespace {

// The ASSERT ends only this helper, so a caller goes on after an invalid first matrix. A failed
// element prints its row and column as two digits, such as 03.
void expect_same(const sMatrix& a, const sMatrix& b) {
  ASSERT_TRUE(a.valid);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(a.elements[r][c], b.elements[r][c], 1e-9) << r << c;
}

class Conversions : public SerialCell {
 protected:
  void SetUp() override {
    SerialCell::SetUp();
    // teach_data outlives a test, so a frame or tool left by one would shift the targets of the
    // next.
    teach_data = sTeach_Data{};
  }
  const sMatrix frame = matrix_make_transform_from_coords("F", 500, -200, 50, 0, 0, 30);
  const sMatrix tool = matrix_make_transform_from_coords("T", 0, 0, 150, 0, 0, 45);
  const sMatrix pose = matrix_make_transform_from_coords("P", 800, 100, 400, 180, 0, 10);
};

}  // namespace

TEST_F(Conversions, FlangePoseAndLocationAreInverseToEachOther) {
  // The 1 in x is a marker that shows whether the call wrote to its output.
  sMatrix out = matrix_make_transform_from_coords("kept", 1, 2, 3, 0, 0, 0);
  sMatrix invalid_pose = pose;
  invalid_pose.valid = 0;
  check_frame_and_tool(frame, tool, invalid_pose, &out);
  EXPECT_EQ(out.elements[0][3], 1) << "an invalid position writes nothing";

  check_frame_and_tool(sMatrix{}, sMatrix{}, pose, &out);
  expect_same(out, pose);

  check_frame_and_tool(frame, tool, pose, &out);
  // The expected location is built separately: inverse frame, then pose, then tool.
  const sMatrix inverse = matrix_make_inverse_transform("I", &frame);
  const sMatrix relative = matrix_operate("R", &inverse, &pose);
  expect_same(out, matrix_operate("E", &relative, &tool));
  EXPECT_TRUE(traced("Valid Frame "));
  EXPECT_TRUE(traced("Valid Tool "));

  // The way back takes no frame or tool arguments; both come from teach_data, which must be set
  // before the target is converted in place.
  teach_data.frame = frame;
  teach_data.tool = tool;
  sMatrix target = out;
  make_robot_target(&target);
  expect_same(target, pose);

  teach_data.current = out;
  expect_same(make_move_target(), pose);
}

TEST_F(Conversions, GoingHomeNeedsATaughtHome) {
  // The group table is global, so the kept pointer goes back at the end.
  sAny_Group* kept = Any_Groups[GRP_LOCATIONS];
  static sAny_Group locations{};
  locations.items = heap_buffer("Locations", sizeof(sUser), 4);
  quick_allocate_buffer(&locations.items);
  Any_Groups[GRP_LOCATIONS] = &locations;

  // The group exists but is still empty: go_home fails and starts no move.
  EXPECT_EQ(go_home(), -1);
  EXPECT_EQ(move_machine.dog.active, 0);

  static sUser home;
  fillin_empty_obj(nullptr, GRP_LOCATIONS, &home, "Home");
  add_slot(&home, "Robot:", "Robot1");
  add_slot(&home, "Location:", "  100.000,   200.000,   300.000, 180.00000,   0.00000,   0.00000, 0");
  add_to_buffer(&locations.items, &home);
  // The home is a flange target: the frame and tool being taught stay out.
  teach_data.frame = frame;
  EXPECT_EQ(go_home(), 0);
  EXPECT_EQ(move_machine.dog.active, 1);
  EXPECT_EQ(move_machine.move_kind, MOVE_TO_LOCATION);
  // With the frame applied, x would be 500 + 100 cos 30 - 200 sin 30, about 486.6.
  EXPECT_NEAR(move_machine.destination.elements[0][3], 100, 1e-9);

  make_robot("Motoman");
  set_robot("Simulate:", "Yes");
  // Cleared so that the trace found below can only come from the simulated run.
  traces.clear();
  EXPECT_EQ(go_home(), 0);
  EXPECT_TRUE(traced("Write  And Do OK"));
  Any_Groups[GRP_LOCATIONS] = kept;
}
