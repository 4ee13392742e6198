#include "app/vision/tools/edge_line_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/vision/edge_search.h"
#include "app/vision/measurement_records.h"
#include "find_fixture.h"
#include "picture_fixture.h"
#include "platform/vcl/vcl.h"

namespace {

// A picture file of tests/fixtures/vision as the camera set hands it over:
// bytes blue, green, red; null when the file cannot be read.
std::unique_ptr<test_picture> load_fixture_picture(const char* name) {
  TPicture file;
  if (!file.LoadFromFile(String((std::string(TEST_FIXTURES) + "/vision/" + name).c_str())))
    return nullptr;
  auto picture = std::make_unique<test_picture>(file.Width(), file.Height(), 3);
  const std::vector<unsigned char>& rgb = file.rgb();
  for (int y = 0; y < file.Height(); y++)
    for (int x = 0; x < file.Width(); x++) {
      const unsigned char* p = &rgb[(static_cast<size_t>(y) * file.Width() + x) * 3];
      picture->set(x, y, p[2], p[1], p[0]);
    }
  return picture;
}

// A Find window along x from (20, 60), 280 long and 100 deep, looking for
// a step of 60 in either direction.
std::unique_ptr<mez_find> find_window_at(double y, double end_minus, double end_plus,
                                         const char* algorithm) {
  auto find = std::make_unique<mez_find>();
  std::memset(find.get(), 0, sizeof(mez_find));
  const double inputs[10] = {20, y, 280, 100, 0, end_minus, end_plus, 0, 0, 60};
  for (int k = 0; k < 10; k++) set_prop_real(find.get(), k, inputs[k]);
  std::strcpy(find->prop_texts[10], algorithm);
  return find;
}

struct program_fixture {
  mez_program program = make_mez_program();
  ~program_fixture() { release_buffer(&program.graphic_items); }
  std::vector<graphic_mark> marks(int kind) {
    std::vector<graphic_mark> found;
    for (int i = 0; i < num_in_buffer(&program.graphic_items); i++) {
      auto* m = static_cast<graphic_mark*>(position_in_buffer(&program.graphic_items, i));
      if (m->kind == kind) found.push_back(*m);
    }
    return found;
  }
};

// The fixture's edge runs from (0, 100) to (310, 131): y = 0.1 x + 100, and
// stops at x = 310. A dark spot at x 150..152, y 80..85 lies above it.
TEST(EdgeLineTools, StandardFitsTheSlopedEdgeAndDropsTheOutlier) {
  auto picture = load_fixture_picture("edge_slope.jpg");
  ASSERT_NE(picture, nullptr);
  auto find = find_window_at(60, 30, 30, "(0) Standard");
  program_fixture f;
  f.program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
  amez_shown_num = 0;
  tool_find(picture->get(), find.get(), 0, &f.program);
  ASSERT_GT(edge_pass_ends[0], 90);
  const double k = find->prop_values[11], d = find->prop_values[12];
  // Within a pixel over the window's length.
  EXPECT_NEAR(k, 0.1, 1.0 / 280);
  EXPECT_NEAR(d, 100, 1.0);
  EXPECT_GT(find->prop_values[13], 0.99);
  // The outlier on the scan line at x 150 or 152 (an edge of the spot, the
  // strongest step of the line) is marked red, as a dot.
  std::vector<graphic_mark> dots = f.marks(2);
  ASSERT_FALSE(dots.empty());
  bool outlier_marked = false;
  for (const graphic_mark& m : dots) {
    EXPECT_EQ(m.mark_colour, 0xFF);
    EXPECT_EQ(m.mark_fill_colour, 0xFF);
    if (m.x1 >= 150 && m.x1 <= 152 && m.y1 >= 78 && m.y1 <= 87) outlier_marked = true;
  }
  EXPECT_TRUE(outlier_marked);
  // The fitted line in the selected find's green, its ends on the line,
  // after the four lines of the shown find's frame (depth and width axes,
  // both extensions).
  std::vector<graphic_mark> lines = f.marks(0);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4].mark_colour, 0xFF00);
  EXPECT_EQ(lines[4].x1, 20);
  EXPECT_NEAR(lines[4].y1, 102, 1);
  EXPECT_NEAR(lines[4].x2, 298, 1) << "the last scan line, at width position 278";
  // Beyond the start the edge goes on to the picture's inner area (x 2);
  // beyond the far end it stops at x 310.
  EXPECT_NEAR(find->prop_values[16], 2, 1);
  EXPECT_NEAR(find->prop_values[17], 100, 1);
  EXPECT_NEAR(find->prop_values[18], 309, 1);
  EXPECT_NEAR(find->prop_values[19], 131, 1);
  EXPECT_EQ(f.marks(1).size(), edge_pass_ends[2] + 4u)
      << "the frame's two circles, the edge dots and the two ends";
}

TEST(EdgeLineTools, WithoutEdgeDotsTheOutlierIsDroppedUnmarked) {
  auto picture = load_fixture_picture("edge_slope.jpg");
  ASSERT_NE(picture, nullptr);
  auto find = find_window_at(60, 0, 0, "(0) Standard");
  program_fixture f;
  amez_shown_num = -1;
  tool_find(picture->get(), find.get(), 0, &f.program);
  EXPECT_NEAR(find->prop_values[11], 0.1, 1.0 / 280);
  EXPECT_TRUE(f.marks(2).empty());
  // The frame's depth and width axes, then the fitted line.
  ASSERT_EQ(f.marks(0).size(), 3u);
  EXPECT_EQ(f.marks(0)[2].mark_colour, 0x8000);
}

TEST(EdgeLineTools, OptionsOnTheSlopedEdge) {
  struct Case {
    const char* algorithm;
    double slope_tolerance;  // the outlier pulls the plain fits a little
  } cases[] = {{"(1) Via Ends", 0.01}, {"(2) Simple", 0.01}, {"(7) Unknown", 1.0 / 280}};
  auto picture = load_fixture_picture("edge_slope.jpg");
  ASSERT_NE(picture, nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.algorithm);
    auto find = find_window_at(60, 0, 0, k.algorithm);
    program_fixture f;
    tool_find(picture->get(), find.get(), 0, &f.program);
    EXPECT_NEAR(find->prop_values[11], 0.1, k.slope_tolerance);
    EXPECT_NEAR(find->prop_values[12], 100, 2);
  }
  auto find = find_window_at(60, 0, 0, "(0) Standard");
  program_fixture f;
  amez_shown_num = -1;
  tool_find_3rds(picture->get(), find.get(), 0, &f.program);
  EXPECT_DOUBLE_EQ(find->prop_values[13], 0.75);
}

TEST(EdgeLineTools, ViaEndsLeavesAHorizontalEdgeUnprojected) {
  auto picture = load_fixture_picture("edge_flat.jpg");
  ASSERT_NE(picture, nullptr);
  auto find = find_window_at(60, 0, 0, "(1) Via Ends");
  program_fixture f;
  amez_shown_num = -1;
  tool_find(picture->get(), find.get(), 0, &f.program);
  EXPECT_EQ(find->prop_values[11], 0);
  EXPECT_NEAR(find->prop_values[12], 120, 1);
  std::vector<graphic_mark> lines = f.marks(0);
  ASSERT_EQ(lines.size(), 3u) << "the frame's two axes and the line";
  // The first and last main points as found, at x 20 and 298 (the last
  // scan line, at width position 278).
  EXPECT_EQ(lines[2].x1, 20);
  EXPECT_EQ(lines[2].x2, 298);
  EXPECT_NEAR(lines[2].y1, 120, 1);
}

TEST(EdgeLineTools, ViaEndsWithTwoPointsKeepsTheLine) {
  // Bright, with a dark block below y 100 only under the first two scan
  // lines (x 20 and 22).
  test_picture picture(320, 240, 3, 220);
  for (int y = 100; y < 240; y++)
    for (int x = 20; x <= 22; x++) picture.set(x, y, 30, 30, 30);
  auto find = find_window_at(60, 0, 0, "(1) Via Ends");
  set_prop_real(find.get(), 11, 5);
  set_prop_real(find.get(), 12, 7);
  set_prop_real(find.get(), 13, 0.3);
  program_fixture f;
  amez_shown_num = -1;
  tool_find(picture.get(), find.get(), 0, &f.program);
  ASSERT_EQ(edge_pass_ends[0], 2);
  EXPECT_EQ(find->prop_values[11], 5);
  EXPECT_EQ(find->prop_values[12], 7);
  EXPECT_EQ(find->prop_values[13], 0.3);
  // The middle point is point 1: scan lines every 2 pixels, the edge on
  // the first dark pixel.
  EXPECT_NEAR(find->prop_values[14], 22, 1e-9);
  EXPECT_NEAR(find->prop_values[15], 100, 1e-9);
}

TEST(EdgeLineTools, ThreeCollinearPointsKeepTheirLineAndEndsKeepEarlierValues) {
  // Dark below y 100 under the scan lines at x 20, 22 and 25 only.
  test_picture picture(320, 240, 3, 220);
  for (int y = 100; y < 240; y++)
    for (int x = 20; x <= 25; x++) picture.set(x, y, 30, 30, 30);
  auto find = find_window_at(60, 1, 0, "(0) Standard");
  set_prop_real(find.get(), 16, 55);
  set_prop_real(find.get(), 17, 66);
  set_prop_real(find.get(), 18, 77);
  program_fixture f;
  amez_shown_num = -1;
  tool_find(picture.get(), find.get(), 0, &f.program);
  ASSERT_EQ(edge_pass_ends[0], 3);
  EXPECT_DOUBLE_EQ(find->prop_values[11], 0);
  EXPECT_DOUBLE_EQ(find->prop_values[12], 100);
  // fi_find_end_minus below 2: no pass 1, the end point stays; the
  // collection resets the far end.
  EXPECT_EQ(edge_pass_ends[1], 3);
  EXPECT_EQ(find->prop_values[16], 55);
  EXPECT_EQ(find->prop_values[17], 66);
  EXPECT_EQ(find->prop_values[18], 0);
  EXPECT_STREQ(find->prop_texts[16], "55.00000");
}

// A straight edge through (200, 200) across the unit normal (nx, ny):
// each pixel, centred on its coordinates, is as bright as its share on the
// bright side, from 40 to 200.
std::unique_ptr<test_picture> edge_across(double nx, double ny) {
  auto picture = std::make_unique<test_picture>(400, 400, 3);
  for (int y = 0; y < 400; y++)
    for (int x = 0; x < 400; x++) {
      const double share = std::clamp((x - 200) * nx + (y - 200) * ny + 0.5, 0.0, 1.0);
      const auto grey = static_cast<unsigned char>(std::lround(40 + 160 * share));
      picture->set(x, y, grey, grey, grey);
    }
  return picture;
}

// Find across that edge in windows turned every way: each edge point, and
// the middle, lies within half a pixel of the edge (its sample alone lay up
// to a pixel beside it).
TEST(EdgeLineTools, TurnedWindowsFindTheEdgeWithinHalfAPixel) {
  constexpr double DEGREES = 3.141592653589793 / 180;
  for (double angle : {0.0, 7.0, 15.0, 22.5, 30.0, 45.0, 60.0, 73.0, 90.0, 120.0, 135.0, 160.0, -10.0, -37.0, -60.0}) {
    SCOPED_TRACE(angle);
    // The scan runs along the window's depth, across the edge.
    const double ux = std::cos((angle + 90) * DEGREES), uy = std::sin((angle + 90) * DEGREES);
    const double wx = std::cos(angle * DEGREES), wy = std::sin(angle * DEGREES);
    const auto picture = edge_across(ux, uy);
    const double width = 120, depth = 60;
    auto find = make_find({200 - ux * depth / 2 - wx * width / 2, 200 - uy * depth / 2 - wy * width / 2, width,
                           depth, angle, 0, 0, 0, 0, 60});
    std::strcpy(find->prop_texts[10], "(0) Standard");
    program_fixture f;
    tool_find(picture->get(), find.get(), 0, &f.program);
    const int n = edge_pass_ends[0];
    ASSERT_GT(n, 50);
    double worst = 0;
    for (int i = 0; i < n; i++) {
      const sPoint p = find_edge_point(i);
      worst = std::max(worst, std::fabs((p.x - 200) * ux + (p.y - 200) * uy));
    }
    EXPECT_LT(worst, 0.5) << "the farthest point";
    EXPECT_LT(std::fabs((find->prop_values[14] - 200) * ux + (find->prop_values[15] - 200) * uy), 0.5)
        << "the middle";
  }
}

TEST(EdgeLineTools, TheToolTableHoldsBothRows) {
  const mezure_tool* find = tool_named("Find");
  const mezure_tool* thirds = tool_named("Find_3rds");
  ASSERT_NE(find, nullptr);
  ASSERT_NE(thirds, nullptr);
  EXPECT_EQ(find, mezure_tools[20]);
  EXPECT_EQ(thirds, mezure_tools[23]);
  EXPECT_EQ(find->handler, &tool_find);
  EXPECT_EQ(thirds->handler, &tool_find_3rds);
  EXPECT_EQ(find->n_inputs, 11);
  EXPECT_EQ(thirds->n_inputs, 10);
  EXPECT_EQ(find->n_props, 20);
  EXPECT_STREQ(find->prop_labels[10].tag, "fi_Algorithm");
  EXPECT_STREQ(find->prop_labels[19].tag, "fi_end_plus_y");
}

}  // namespace
