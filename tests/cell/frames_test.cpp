// User frames computed from taught locations by the frame's kind, before
// the item is saved and when a location list asks; points that make no frame
// keep the last "Frame:" and tell the engineer.
#include "app/cell/frames.h"

#include <cmath>

#include "app/store/object_paths.h"
#include "tests/cell/cell_store.h"

using namespace cell_test;

namespace {

// Its numbers match no expected origin in the table, so a frame that was kept cannot pass for one
// that was computed.
const char* const OLD_FRAME = "   11.000,    22.000,    33.000,   0.00000,   0.00000,   0.00000, 0";

// The origin and the first two columns of the rotation; the Z axis is not compared.
struct Axes {
  double origin[3], x[3], y[3];
};

struct Frame_Case {
  const char* name;
  const char* kind;
  const char* origin;
  const char* xx;
  const char* yy;
  bool computed;  // else "Frame:" keeps OLD_FRAME
  // True only together with computed == false: a missing name or an unknown kind keeps the old
  // frame without a message, while points that were found but give no direction are reported.
  bool told;      // the engineer is told that the points make no frame
  Axes expected;
};

class Frames : public CellStore, public ::testing::WithParamInterface<Frame_Case> {
 protected:
  void SetUp() override {
    CellStore::SetUp();
    const struct {
      const char* name;
      const char* location;
    } points[] = {
        {"O", "1000, 0, 500, 0, 0, 0, 0"},     {"X", "1100, 0, 500, 0, 0, 0, 0"},
        {"Y", "1000, 200, 500, 0, 0, 0, 0"},   {"Line", "1300, 0, 500, 0, 0, 0, 0"},
        {"Turned", "1000, 0, 500, 0, 0, 30, 0"}, {"Upright", "1000, 0, 500, 0, -90, 0, 0"},
    };
    for (const auto& p : points)
      write_item(GRP_LOCATIONS, p.name,
                 item_file(p.name, "3.3484",
                           std::string("Robot: \nLoc_Type: Default\nFrame: \nTool: \nPath: \n"
                                       "Location: ") + p.location + "\n"));
    load(GRP_LOCATIONS);
  }
  // Writes the item anew with OLD_FRAME and loads it, so the second request code does not start
  // from the result of the first.
  sUser* frame_item(const Frame_Case& c) {
    write_item(GRP_FRAMES, "F",
               item_file("F", "3.3484",
                         std::string("Type_Calc: ") + c.kind + "\nOrigin: " + c.origin +
                             "\nXX: " + c.xx + "\nYY: " + c.yy + "\nFrame: " + OLD_FRAME +
                             "\nBase: \nRelative_Z: \nRobot_index: \n"));
    load(GRP_FRAMES);
    return item(GRP_FRAMES, "F");
  }
};

TEST_P(Frames, TheKindGivesTheFrameOrKeepsTheLastOne) {
  const Frame_Case& c = GetParam();
  for (long code : {GUI_CALC, GUI_RECALC_REQUEST}) {
    // Without this, a message from the first code's pass would still count in the second.
    traces.clear();
    sUser* f = frame_item(c);
    ASSERT_NE(f, nullptr);
    // Copied into a string before the call, because the calculation may rewrite the field.
    // Comparing with the loaded text rather than OLD_FRAME keeps the check independent of how
    // loading treats the leading blanks.
    const std::string loaded = item_field_value(f, FRAME_FIELD_FRAME);
    EXPECT_EQ(frames_Gui_FN("F", code, f), 0);
    const char* stored = item_field_value(f, FRAME_FIELD_FRAME);
    // Checked both ways: a message in a case that should stay quiet fails too.
    EXPECT_EQ(traced_part("make no frame"), c.told) << c.name;
    if (!c.computed) {
      EXPECT_EQ(stored, loaded) << c.name;
      continue;
    }
    sMatrix m{};
    make_matrix_from_loc_string(&m, "F", stored);
    ASSERT_TRUE(m.valid) << c.name << ": " << stored;
    // Column 3 holds the origin, columns 0 and 1 the X and Y axes in world coordinates.
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(m.elements[i][3], c.expected.origin[i], 1e-3) << c.name << " origin " << i;
      EXPECT_NEAR(m.elements[i][0], c.expected.x[i], 1e-5) << c.name << " x " << i;
      EXPECT_NEAR(m.elements[i][1], c.expected.y[i], 1e-5) << c.name << " y " << i;
    }
  }
}

// Cosine and sine of the 30 degrees by which "Turned" is rotated about Z: its X axis is (C30, S30,
// 0) and its Y axis (-S30, C30, 0).
const double C30 = std::sqrt(3.0) / 2, S30 = 0.5;

// "O" has no rotation, so its tool Y is (0, 1, 0); taken as the frame's X, it puts the frame's Y
// at (-1, 0, 0). "Turned" rotates about Z only, so tool_x and robot_tip expect the same axes. Of
// the reported cases, xx_on_origin has no length between origin and XX, collinear has all three
// points at Y 0 and Z 500, and upright_tool has its tool X vertical after -90 degrees about Y.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Frames,
    ::testing::Values(
        Frame_Case{"three_points", "Frame Calculated on basis of 3 points", "O", "X", "Y", true,
                   false, {{1000, 0, 500}, {1, 0, 0}, {0, 1, 0}}},
        Frame_Case{"tool_x", "Frame From Robot Tool X", "Turned", "", "", true, false,
                   {{1000, 0, 500}, {C30, S30, 0}, {-S30, C30, 0}}},
        Frame_Case{"tool_y", "Frame From Robot Tool Y", "O", "", "", true, false,
                   {{1000, 0, 500}, {0, 1, 0}, {-1, 0, 0}}},
        Frame_Case{"reverse_x", "Frame From Robot Tool Reverse X", "O", "", "", true, false,
                   {{1000, 0, 500}, {-1, 0, 0}, {0, -1, 0}}},
        Frame_Case{"reverse_y", "Frame From Robot Tool Reverse Y", "O", "", "", true, false,
                   {{1000, 0, 500}, {0, -1, 0}, {1, 0, 0}}},
        Frame_Case{"robot_tip", "Frame Located at Robot Tip", "Turned", "", "", true, false,
                   {{1000, 0, 500}, {C30, S30, 0}, {-S30, C30, 0}}},
        Frame_Case{"empty_yy", "Frame Calculated on basis of 3 points", "O", "X", "", false,
                   false, {}},
        Frame_Case{"unknown_yy", "Frame Calculated on basis of 3 points", "O", "X", "Nowhere",
                   false, false, {}},
        Frame_Case{"no_origin", "Frame From Robot Tool Y", "", "", "", false, false, {}},
        Frame_Case{"unknown_kind", "Frame From Nowhere", "O", "X", "Y", false, false, {}},
        Frame_Case{"xx_on_origin", "Frame Calculated on basis of 3 points", "O", "O", "Y",
                   false, true, {}},
        Frame_Case{"collinear", "Frame Calculated on basis of 3 points", "O", "X", "Line",
                   false, true, {}},
        Frame_Case{"upright_tool", "Frame From Robot Tool X", "Upright", "", "", false, true,
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CellStore, AFrameOlderThanTheKindsIsTakenAsThreePointsInMemoryOnly) {
  const struct {
    const char* version;
    const char* kind_after;
  } cases[] = {{"1.0500", "Frame Calculated on basis of 3 points"},
               {"1.0600", "Frame From Robot Tool Y"}};
  // The two versions lie on either side of the change: 1.0500 has its kind replaced on loading,
  // 1.0600 keeps the one in its file.
  for (const auto& c : cases) {
    const std::string file =
        item_file("F", c.version, "Type_Calc: Frame From Robot Tool Y\nOrigin: \nFrame: \n");
    write_item(GRP_FRAMES, "F", file);
    load(GRP_FRAMES);
    sUser* f = item(GRP_FRAMES, "F");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(item_field_value(f, FRAME_FIELD_TYPE_CALC), c.kind_after) << c.version;
    // The file must still hold exactly the text written above, so the replaced kind was not saved
    // by loading.
    EXPECT_EQ(read_text(file_of(GRP_FRAMES, "F")), file) << c.version;
  }
}

}  // namespace
