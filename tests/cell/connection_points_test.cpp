// The connection points of a block of boxes and of a gripper: the ten
// points of a rectangle, the shift of a tool's world point between the
// taught block and the block handled, the tool of a flexibly defined
// gripper and the place at which the gripper is drawn; tools and conveyors
// are item files loaded through the store, notes go to a real file.
#include <cstdio>
#include <string>

#include "app/cell/connection_points.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"
#include "tests/cell/cell_store.h"

using namespace cell_test;

namespace {

double x_of(const sMatrix& m) { return m.elements[0][3]; }
double y_of(const sMatrix& m) { return m.elements[1][3]; }
double z_of(const sMatrix& m) { return m.elements[2][3]; }

// The ten names in the order the lists hold them, with the point's share
// of the size along X and Y (2 whole, 1 half, 0 none).
struct Named_Point {
  const char* suffix;
  int x, y;
};
const Named_Point ten_points[CONNECTION_POINTS] = {
    {"[0,0]", 0, 0},     {"[+X,0]", 2, 0},     {"[0,+Y]", 0, 2},     {"[+X,+Y]", 2, 2},   {"[Mid]", 1, 1},
    {"[0,+Y/2]", 0, 1},  {"[+X,+Y/2]", 2, 1},  {"[+X/2,0]", 1, 0},   {"[+X/2,+Y]", 1, 2}, {"[+X/2,+Y/2]", 1, 1},
};

const connection_point& point_at(S0buffer* list, int i) {
  static connection_point none{};
  const auto* p = static_cast<const connection_point*>(position_in_buffer(list, i));
  return p ? *p : none;
}

sMatrix position_of(S0buffer* list, const std::string& name) {
  connection_point p{};
  EXPECT_TRUE(find_connection_point(list, name.c_str(), &p)) << name;
  return connection_point_position(p);
}

class ConnectionPoints : public CellStore {
 protected:
  void SetUp() override {
    CellStore::SetUp();
    notes_path = root / "job_info.txt";
    notes = std::fopen(notes_path.c_str(), "w");
    ASSERT_NE(notes, nullptr);
  }
  void TearDown() override {
    if (notes) std::fclose(notes);
  }
  std::string notes_text() {
    std::fflush(notes);
    return read_text(notes_path);
  }
  // A tool with its three connection fields, a footprint and the block it
  // was taught with.
  sUser* tool(const std::string& world, const std::string& grip, const std::string& place,
              const std::vector<std::string>& taught, const std::string& dimensions = "400,200,0,0,0,0") {
    write_item(GRP_TOOLS, "Flex",
               item_file("Flex", "3.3484",
                         "TType: Flexible Gripper\nDimensions: " + dimensions + "\nWorld_Connection: " + world +
                             "\nGrip_Connection: " + grip + "\nPlace_Connection: " + place + "\n" +
                             table("Boxs_Teaching:", BOX_TEACH_COLS, {taught})));
    load(GRP_TOOLS);
    return item(GRP_TOOLS, "Flex");
  }
  sUser* conveyor(const std::string& mesila) {
    write_item(GRP_CONVEYORS, "In_1", item_file("In_1", "3.3484", "Mesila: " + mesila + "\n"));
    load(GRP_CONVEYORS);
    return item(GRP_CONVEYORS, "In_1");
  }
  fs::path notes_path;
  FILE* notes = nullptr;
};

// Three boxes of 175 x 200 x 150 along X, one along Y.
const std::vector<std::string> THREE_OF_175{"0", "0", "0", "175", "200", "150", "3", "1"};
sBox_Teaching three_of_175() { return sBox_Teaching{0, 0, 0, 175, 200, 150, 3, 1}; }

TEST_F(ConnectionPoints, TheTenPointsOfARectangleAtWholeAndTruncatedHalfSizes) {
  struct Case {
    int size_x, size_y, z;
  } cases[] = {{525, 300, 150}, {-25, 25, 0}, {0, 0, 0}};
  const sMatrix base = matrix_make_transform_from_coords("lab", 5, 7, 0, 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size_x) + " x " + std::to_string(c.size_y));
    make_connection_points(&box_points, "B", base, c.size_x, c.size_y, c.z);
    ASSERT_EQ(num_in_buffer(&box_points), CONNECTION_POINTS);
    // 525 gives 262 and -25 gives -12 for the halves.
    const int half_x = c.size_x == 525 ? 262 : c.size_x == -25 ? -12 : 0;
    const int half_y = c.size_y == 300 ? 150 : c.size_y == 25 ? 12 : 0;
    for (int i = 0; i < CONNECTION_POINTS; i++) {
      const Named_Point& n = ten_points[i];
      const connection_point& p = point_at(&box_points, i);
      EXPECT_EQ(std::string(p.name), std::string("B ") + n.suffix);
      const sMatrix at = connection_point_position(p);
      EXPECT_EQ(x_of(at), 5 + (n.x == 2 ? c.size_x : n.x == 1 ? half_x : 0)) << p.name;
      EXPECT_EQ(y_of(at), 7 + (n.y == 2 ? c.size_y : n.y == 1 ? half_y : 0)) << p.name;
      EXPECT_EQ(z_of(at), c.z) << p.name;
    }
  }
  // A second build replaces the first: still ten points.
  make_connection_points(&box_points, "B", base, 10, 10, 0);
  EXPECT_EQ(num_in_buffer(&box_points), CONNECTION_POINTS);
}

TEST_F(ConnectionPoints, ABlockOfThreeBoxesOf175HasItsMiddleAt262AndUnderBothNames) {
  sUser* t = tool("B [0,0]", "G [0,0]", "B [Mid]", THREE_OF_175);
  sBox_Teaching boxes = three_of_175();
  boxes.offset_x = 40;
  boxes.offset_y = 30;
  boxes.offset_z = 99;  // carried, placed nowhere
  make_box_points(&box_points, nullptr, t, boxes);
  const sMatrix mid = position_of(&box_points, "B [Mid]");
  EXPECT_EQ(x_of(mid), 40 + 262);
  EXPECT_EQ(y_of(mid), 30 + 100);
  EXPECT_EQ(z_of(mid), 150);
  const sMatrix same = position_of(&box_points, "B [+X/2,+Y/2]");
  EXPECT_EQ(x_of(same), x_of(mid));
  EXPECT_EQ(y_of(same), y_of(mid));
  // Names are compared as they stand.
  EXPECT_FALSE(find_connection_point(&box_points, "b [mid]", nullptr));
  EXPECT_FALSE(find_connection_point(&box_points, "G [Mid]", nullptr));
}

TEST_F(ConnectionPoints, EmptyShapesHoldTheTwentyNamesAtTheOriginAndTheToolPageOffersThem) {
  make_connection_points(&gripper_points, "G", matrix_make_transform_from_coords("lab", 9, 9, 9, 0, 0, 0), 50,
                         50, 5);
  init_conveyor_shapes();
  for (S0buffer* list : {&box_points, &gripper_points}) {
    const std::string letter = list == &box_points ? "B " : "G ";
    ASSERT_EQ(num_in_buffer(list), CONNECTION_POINTS);
    for (const Named_Point& n : ten_points) {
      const sMatrix at = position_of(list, letter + n.suffix);
      EXPECT_EQ(x_of(at), 0);
      EXPECT_EQ(y_of(at), 0);
      EXPECT_EQ(z_of(at), 0);
    }
  }
  // The tool page's choices: the gripper's for "Grip_Connection:", the
  // block's for the two others, built before the first entry; none past
  // the tenth. A list left by another user is rebuilt first.
  make_connection_points(&gripper_points, "Old", matrix_make_transform_from_coords("lab", 0, 0, 0, 0, 0, 0), 5,
                         5, 0);
  struct Case {
    const char* key;
    int entry;
    long answer;
    const char* name;
  } cases[] = {{"Grip_Connection:", 0, 1, "G [0,0]"},
               {"World_Connection:", 4, 1, "B [Mid]"},
               {"Place_Connection:", 9, 1, "B [+X/2,+Y/2]"},
               {"Grip_Connection:", 10, 0, nullptr},
               {"World_Connection:", -1, 0, nullptr}};
  for (const Case& c : cases) {
    Dynamic_Combo_Num = c.entry;
    Dynamic_Combo_Item[0] = 0;
    EXPECT_EQ(Tools_Gui_FN(c.key, GUI_COMBO_ITEM, nullptr), c.answer) << c.key << c.entry;
    if (c.name) {
      EXPECT_STREQ(Dynamic_Combo_Item, c.name);
    }
  }
}

TEST_F(ConnectionPoints, TheWorldPointShiftsByTheConveyorOffsetAndTheBlockHandled) {
  struct Case {
    const char* title;
    const char* world;
    const char* mesila;
    sBox_Teaching given;
    double x, y, z;
  } cases[] = {
      {"taught block, offset 10, 20, 0", "B [0,0]", "10,20,0", three_of_175(), 10, 20, 0},
      {"one number only", "B [0,0]", "10", three_of_175(), 10, 0, 0},
      {"an offset's Z moves no point", "B [Mid]", "10,20,5", three_of_175(), 10, 20, 0},
      {"four boxes in place of three", "B [+X,0]", "0,0,0", sBox_Teaching{0, 0, 0, 175, 200, 150, 4, 1}, 175, 0,
       0},
      {"a higher box, by ':'", "B [+X,+Y]", "1.5:2", sBox_Teaching{0, 0, 0, 175, 200, 180, 3, 1}, 1.5, 2, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sUser* t = tool(c.world, "G [0,0]", "B [Mid]", THREE_OF_175);
    bool found = false;
    const sMatrix shift = conveyor_connection_shift(conveyor(c.mesila), t, c.given, nullptr, &found);
    EXPECT_TRUE(found);
    EXPECT_NEAR(x_of(shift), c.x, 1e-6);
    EXPECT_NEAR(y_of(shift), c.y, 1e-6);
    EXPECT_NEAR(z_of(shift), c.z, 1e-6);
  }
  // Its two points are noted in the text file.
  sUser* t = tool("B [0,0]", "G [0,0]", "B [Mid]", THREE_OF_175);
  conveyor_connection_shift(conveyor("10,20,0"), t, three_of_175(), notes);
  EXPECT_EQ(notes_text(),
            "old_connection     0.000,     0.000,   150.000,   0.00000,   0.00000,   0.00000, 0\n"
            "new_connection    10.000,    20.000,   150.000,   0.00000,   0.00000,   0.00000, 0\n");
}

TEST_F(ConnectionPoints, AWorldPointThatIsMissingIsToldAndNotesNothing) {
  for (const char* world : {"G [0,0]", "", "B [Middle]"}) {
    SCOPED_TRACE(world);
    sUser* t = tool(world, "G [0,0]", "B [Mid]", THREE_OF_175);
    bool found = true;
    const sMatrix shift = conveyor_connection_shift(conveyor("10,20,0"), t, three_of_175(), notes, &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(shift.valid);
    EXPECT_EQ(x_of(shift), 0);
    EXPECT_EQ(y_of(shift), 0);
  }
  EXPECT_EQ(notes_text(), "");
}

TEST_F(ConnectionPoints, AFlexibleGripperGetsItsToolFromTheGripAndPlacePoints) {
  // Footprint 400 x 200 around the tool origin: "G [0,0]" at (-200, -100).
  // The block (3 x 175 by 200, 150 high) lies at the conveyor offset
  // (10, 20); the place point "B [Mid]" is (262, 100) from the world point
  // "B [0,0]". The grip point moved by that is (62, 0, 0); the tool turned
  // over and lowered by the box height, taken off the turned base, is
  // (62, 0, 150) without rotation.
  sUser* t = tool("B [0,0]", "G [0,0]", "B [Mid]", THREE_OF_175);
  sMatrix made{};
  ASSERT_TRUE(make_flexible_gripper_tool(conveyor("10,20,0"), t, three_of_175(), notes, &made));
  EXPECT_STREQ(made.name, "New Tool");
  ASSERT_TRUE(made.valid);
  EXPECT_NEAR(x_of(made), 62, 1e-9);
  EXPECT_NEAR(y_of(made), 0, 1e-9);
  EXPECT_NEAR(z_of(made), 150, 1e-9);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) EXPECT_NEAR(made.elements[r][c], r == c ? 1 : 0, 1e-9) << r << c;
  // The tool's Y comes out of two turns of 180 degrees, zero within
  // rounding ("0.000" or "-0.000"); its line is checked field by field.
  const std::string text = notes_text();
  const std::string head =
      "mat_gripper  -200.000,  -100.000,     0.000,   0.00000,   0.00000,   0.00000, 0\n"
      "mat_diff   262.000,   100.000,     0.000,   0.00000,   0.00000,   0.00000, 0\n"
      "Gripper Offset    62.000,     0.000,     0.000,   0.00000,   0.00000,   0.00000, 0\n"
      "Tool ";
  ASSERT_EQ(text.substr(0, head.size()), head);
  double tx = 0, ty = 1, tz = 0, rx = 1, ry = 1, rz = 1;
  ASSERT_EQ(std::sscanf(text.c_str() + head.size(), "%lf, %lf, %lf, %lf, %lf, %lf", &tx, &ty, &tz, &rx, &ry, &rz), 6);
  EXPECT_EQ(tx, 62);
  EXPECT_EQ(ty, 0);
  EXPECT_EQ(tz, 150);
  EXPECT_EQ(rx + ry + rz, 0);
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(ConnectionPoints, AFlexibleGripperWithAMissingPointFailsAndNotesNothing) {
  struct Case {
    const char* world;
    const char* grip;
    const char* place;
  } cases[] = {{"B [0,0]", "B [0,0]", "B [Mid]"},  // a box point is no gripper point
               {"B [0,0]", "G [0,0]", ""},
               {"G [Mid]", "G [0,0]", "B [Mid]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.world) + "|" + c.grip + "|" + c.place);
    sUser* t = tool(c.world, c.grip, c.place, THREE_OF_175);
    sMatrix out = matrix_make_transform_from_coords("Kept", 1, 2, 3, 0, 0, 0);
    EXPECT_FALSE(make_flexible_gripper_tool(conveyor("10,20,0"), t, three_of_175(), notes, &out));
    EXPECT_STREQ(out.name, "Kept");
    EXPECT_EQ(x_of(out), 1);
  }
  EXPECT_EQ(notes_text(), "");
}

TEST_F(ConnectionPoints, TheGripperIsDrawnWithItsGripPointOnTheWorldPoint) {
  sUser* t = tool("B [+X,+Y]", "G [+X,0]", "B [Mid]", THREE_OF_175);
  make_run_box_points(conveyor("10,20,0"), t, three_of_175());
  ASSERT_TRUE(make_gripper_points(nullptr, t));
  // The world point (10 + 525, 20 + 200, 150) less the grip point's offset
  // (400, 0) within the footprint.
  sMatrix at{};
  ASSERT_TRUE(gripper_wave_position(t, &at));
  EXPECT_EQ(x_of(at), 535 - 400);
  EXPECT_EQ(y_of(at), 220);
  EXPECT_EQ(z_of(at), 150);
  // Either name missing: false, the matrix untouched.
  sUser* other = tool("B [+X,+Y]", "G [Nowhere]", "B [Mid]", THREE_OF_175);
  sMatrix kept = matrix_make_transform_from_coords("Kept", 1, 2, 3, 0, 0, 0);
  EXPECT_FALSE(gripper_wave_position(other, &kept));
  EXPECT_EQ(x_of(kept), 1);
}

}  // namespace
