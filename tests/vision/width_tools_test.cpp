// The width tools Width, Hist_Width and Belly and the curvature tool Circle
// run by the program runner on drawn noisy pictures: widths across bars
// straight and turned, the polarity order, extensions, failures that must
// not pass as widths, Belly's circle through its slices and what it leaves
// drawn, Circle's parabola, centre and radius.
#include "app/vision/tools/width_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/store/item_lookup.h"
#include "app/vision/tools/circle_tool.h"
#include "app/vision/edge_search.h"
#include "app/vision/find_services.h"
#include "app/vision/tools/measure_geometry.h"
#include "app/vision/mezure_group.h"
#include "tool_run_fixture.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr int32_t NO_FRAMES = 16;

// A dark bar (60) 40 pixels across on a light ground (200), turned by the
// angle about (200, 150), and the window that measures it: 100 along the
// bar and 100 across, its depth axis across the bar, so that the bar lies
// from depth 30 to depth 70. Pixels whose centre lies in the bar are dark.
struct bar_scene {
  double angle;
  double along_x, along_y, across_x, across_y, origin_x, origin_y;
  explicit bar_scene(double degrees) : angle(degrees) {
    const double t = degrees * PI / 180;
    along_x = std::cos(t);
    along_y = std::sin(t);
    across_x = -along_y;
    across_y = along_x;
    origin_x = 200 - 50 * along_x - 50 * across_x;
    origin_y = 150 - 50 * along_y - 50 * across_y;
  }
  double depth_of(double x, double y) const {
    return (x - origin_x) * across_x + (y - origin_y) * across_y;
  }
  std::unique_ptr<test_picture> picture() const {
    return grey_picture(400, 300, [this](int x, int y) {
      const double s = depth_of(x, y);
      return s >= 30 && s < 70 ? 60.0 : 200.0;
    });
  }
  // The window's inputs: origin, width, depth, angle, extensions, polarity,
  // weight, contrast.
  std::vector<std::string> inputs(const char* polarity, double end_minus = 0,
                                   double end_plus = 0) const {
    return {std::to_string(origin_x), std::to_string(origin_y), "100", "100",
            std::to_string(angle), std::to_string(end_minus), std::to_string(end_plus), polarity,
            "(0) Strongest", "20"};
  }
};

class WidthTools : public ToolRun {};

TEST_F(WidthTools, WidthAcrossABarStraightAndTurned) {
  use_pixel_sizes(0.05, 0.05);
  for (double angle : {0.0, 30.0}) {
    SCOPED_TRACE(angle);
    const bar_scene scene(angle);
    auto picture = scene.picture();
    quick_allocate_buffer(&program.finds);
    add_find("Width", "W", scene.inputs("Light_To_Dark"));
    run(*picture);
    const mez_find* w = find_at(0);
    EXPECT_STREQ(w->error_text, "");
    // End 1 is the light-to-dark edge at depth 30, end 2 the dark-to-light
    // edge at depth 70; both are means over the scan lines, at the middle
    // of the width positions 0..99 (49.5). An edge point lies on the first
    // sample inside the new brightness: for the straight bar the bar's
    // first row (130) and the first row after it (170); across the turned
    // bar, whose pixels mix along the scan lines, within the first pixel
    // past the edge.
    const double ends[2][2] = {{w->prop_values[12], w->prop_values[13]},
                               {w->prop_values[14], w->prop_values[15]}};
    const double depths[2] = {30, 70};
    for (int e = 0; e < 2; e++) {
      SCOPED_TRACE(e);
      const double dx = ends[e][0] - scene.origin_x, dy = ends[e][1] - scene.origin_y;
      EXPECT_NEAR(dx * scene.along_x + dy * scene.along_y, 49.5, 0.5) << "along";
      const double depth = dx * scene.across_x + dy * scene.across_y;
      if (angle == 0) {
        EXPECT_NEAR(ends[e][1], 100 + depths[e], 0.5) << "row";
      } else {
        EXPECT_GE(depth, depths[e]);
        EXPECT_LT(depth, depths[e] + 1);
      }
    }
    EXPECT_NEAR(w->prop_values[10], 40, 0.5);
    EXPECT_NEAR(w->prop_values[11], 2.00, 0.03);
    EXPECT_DOUBLE_EQ(w->result, w->prop_values[11]);
    EXPECT_STREQ(std::string(w->prop_texts[11]).substr(0, 4).c_str(), " 2.0");
  }
}

TEST_F(WidthTools, AnyPolarityMeasuresDarkToLightFirst) {
  use_pixel_sizes(1, 1);
  const bar_scene scene(0);
  auto picture = scene.picture();
  const struct {
    const char* polarity;
    double end1_y, end2_y;
  } cases[] = {
      {"Light_To_Dark", 130, 170},
      {"Dark_To_Light", 170, 130},
      {"Any", 170, 130},
      {"light_to_dark", 170, 130},
      {"Light_To_Dark  ", 130, 170},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.polarity);
    quick_allocate_buffer(&program.finds);
    add_find("Width", "W", scene.inputs(c.polarity));
    run(*picture);
    EXPECT_NEAR(find_at(0)->prop_values[13], c.end1_y, 0.01);
    EXPECT_NEAR(find_at(0)->prop_values[15], c.end2_y, 0.01);
    EXPECT_NEAR(find_at(0)->result, 40, 0.01);
  }
}

TEST_F(WidthTools, EdgesOfTheExtensionsDoNotMoveTheEnds) {
  use_pixel_sizes(1, 1);
  // Beyond both ends of the window (x below 150 or from 250 on) the bar
  // lies 20 rows higher: the extensions find its edges there.
  auto picture = grey_picture(400, 300, [](int x, int y) {
    const int top = x < 150 || x >= 250 ? 110 : 130;
    return y >= top && y < top + 40 ? 60.0 : 200.0;
  });
  const bar_scene scene(0);
  double ends[2][4];
  int extension_points[2];
  const double extensions[2] = {0, 30};
  for (int i = 0; i < 2; i++) {
    quick_allocate_buffer(&program.finds);
    add_find("Width", "W", scene.inputs("Light_To_Dark", extensions[i], extensions[i]));
    run(*picture);
    for (int k = 0; k < 4; k++) ends[i][k] = find_at(0)->prop_values[12 + k];
    extension_points[i] = edge_pass_ends[2] - edge_pass_ends[0];
  }
  EXPECT_EQ(extension_points[0], 0);
  EXPECT_EQ(extension_points[1], 60) << "one point a line of the two extensions";
  for (int k = 0; k < 4; k++) EXPECT_DOUBLE_EQ(ends[1][k], ends[0][k]) << k;
  EXPECT_DOUBLE_EQ(ends[1][1], 130);
}

TEST_F(WidthTools, AWidthWithoutEdgesFailsAndDrawsNothing) {
  use_pixel_sizes(1, 1);
  const bar_scene scene(0);
  auto picture = scene.picture();
  program.display_flags = NO_FRAMES;
  const struct {
    const char* what;
    std::vector<std::string> inputs;
  } cases[] = {
      // The window lies wholly on the light ground.
      {"no edge in the window", {"150", "10", "100", "60", "0", "0", "0", "Any", "", "60"}},
      // Only the bar's top edge: the second pass finds nothing.
      {"one edge only", {"150", "100", "100", "50", "0", "0", "0", "Any", "", "60"}},
      {"a depth of 2", {"150", "128", "100", "2", "0", "0", "0", "Any", "", "60"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quick_allocate_buffer(&program.finds);
    quick_allocate_buffer(&program.graphic_items);
    add_find("Width", "W", c.inputs, "Gap");
    // A later find that checks the width fails with it.
    add_find("Distance_Between_Points", "Check", {"{W.width_micron}", "0", "0", "0"});
    find_at(0)->result = 5;
    TRChart chart(nullptr);
    program.chart = &chart;
    run(*picture);
    program.chart = nullptr;
    const mez_find* w = find_at(0);
    EXPECT_STREQ(w->error_text, "Not Found");
    EXPECT_EQ(w->result, 0);
    EXPECT_EQ(w->prop_values[10], 0);
    EXPECT_EQ(w->prop_values[11], 0);
    EXPECT_TRUE(lines_in(RESULT_GREEN).empty() ||
                lines_in(RESULT_GREEN).size() == 1u)  // the checking find's own segment
        << lines_in(RESULT_GREEN).size();
    EXPECT_TRUE(chart_texts(chart).empty());
    EXPECT_STREQ(find_at(1)->error_text, "Referanced Result Failure [W]");
  }
}

TEST_F(WidthTools, HistWidthAcrossATurnedBar) {
  use_pixel_sizes(0.05, 0.05);
  const bar_scene scene(30);
  auto picture = scene.picture();
  add_find("Hist_Width", "H", scene.inputs("Light_To_Dark"));
  run(*picture);
  const mez_find* h = find_at(0);
  EXPECT_NEAR(h->prop_values[10], 40, 0.4);
  EXPECT_NEAR(h->prop_values[11], 2.00, 0.02);
  EXPECT_DOUBLE_EQ(h->result, h->prop_values[11]);
}

// A profile across a window along x from (100, 50), 100 wide, 100 deep:
// light 200 down to depth 19.5, 150 to depth 29.5, dark 50 to depth 69.5,
// 150 to depth 79.5, light again below; each step lies between two pixel
// rows.
std::unique_ptr<test_picture> stepped_bar() {
  auto level = [](double s) {
    return s < 19.5 ? 200 : s < 29.5 ? 150 : s < 69.5 ? 50 : s < 79.5 ? 150 : 200;
  };
  return grey_picture(300, 200, [&](int, int y) { return level(y - 50.0); });
}

TEST_F(WidthTools, HistWidthWeightAndPolarity) {
  use_pixel_sizes(1, 1);
  auto picture = stepped_bar();
  // Between two pixel rows the profile is straight, so the five steps of a
  // pixel are equal and the first one met wins: from the near side the
  // step into the pixel interval's first fifth, from the far side the one
  // into its last, 0.6 pixels more than the drawn width.
  const struct {
    const char* polarity;
    const char* weight;
    const char* depth;
    bool written;
    double width;
  } cases[] = {
      // The strongest steps are the inner ones, the earliest the outer ones.
      {"Light_To_Dark", "(0) Strongest", "100", true, 40.6},
      {"Light_To_Dark", "(1) Earliest", "100", true, 60.6},
      {"Any", "(1) Earliest", "100", true, 60.6},
      {"Any", "Strongest", "100", true, 40.6},
      // Rises only: seen from either side the profile never rises inward.
      {"Dark_To_Light", "(0) Strongest", "100", false, 0},
      // Two profile entries: nothing to search.
      {"Light_To_Dark", "(0) Strongest", "0.5", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.polarity) + " " + c.weight + " " + c.depth);
    quick_allocate_buffer(&program.finds);
    add_find("Hist_Width", "H",
             {"100", "50", "100", c.depth, "0", "0", "0", c.polarity, c.weight, "5"});
    find_at(0)->result = -3;
    set_prop_real(find_at(0), 10, -3);
    run(*picture);
    const mez_find* h = find_at(0);
    if (c.written) {
      EXPECT_NEAR(h->prop_values[10], c.width, 1e-6);
      EXPECT_DOUBLE_EQ(h->result, h->prop_values[11]);
    } else {
      EXPECT_EQ(h->prop_values[10], -3);
      EXPECT_EQ(h->result, -3);
    }
  }
}

// An outline along x whose half-width about the row 150 follows a circle
// of the given radius over the window's positions d = x - 100: its centre
// at d = centre_d, the half-width top at top. The outline is dark on
// light.
std::unique_ptr<test_picture> bulge(double radius, double centre_d, double top) {
  return grey_picture(400, 300, [=](int x, int y) {
    const double d = x - 100.0, u = d - centre_d;
    const double half = top - radius + std::sqrt(std::max(0.0, radius * radius - u * u));
    return std::fabs(y - 150 + 0.5) < half ? 60.0 : 200.0;
  });
}

const std::vector<std::string> belly_window = {"100", "60", "200", "180", "0",  "0", "0",
                                               "Any", "(0) Strongest", "20"};

TEST_F(WidthTools, BellyRadiusOfTheOutlinesArc) {
  use_pixel_sizes(1, 1);
  const struct {
    const char* what;
    double radius, centre_d, top;
  } cases[] = {
      {"an arc of 200 about the window's middle", 200, 100, 60},
      // Slices 1 and 3 (centres 30 and 70) measure the same width; 6 and 9
      // do not.
      {"an arc of 300 whose slices 1 and 3 are equal", 300, 50, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto picture = bulge(c.radius, c.centre_d, c.top);
    quick_allocate_buffer(&program.finds);
    add_find("Belly", "B", belly_window);
    run(*picture);
    EXPECT_NEAR(find_at(0)->result, c.radius, 0.03 * c.radius);
  }
}

TEST_F(WidthTools, AParallelSidedBellyOrAMissingSliceKeepsItsResult) {
  use_pixel_sizes(1, 1);
  const struct {
    const char* what;
    std::function<double(int, int)> level;
  } cases[] = {
      {"parallel sides", [](int, int y) { return std::abs(y - 150) < 40 ? 60.0 : 200.0; }},
      // Slice 6 (x 220..239) sees no outline.
      {"a slice without edges",
       [](int x, int y) {
         if (x >= 220 && x < 240) return 200.0;
         const double u = x - 200.0;
         return std::fabs(y - 149.5) < std::sqrt(200.0 * 200.0 - u * u) - 140 ? 60.0 : 200.0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto picture = grey_picture(400, 300, c.level);
    quick_allocate_buffer(&program.finds);
    add_find("Belly", "B", belly_window);
    find_at(0)->result = 12.5;
    run(*picture);
    EXPECT_EQ(find_at(0)->result, 12.5);
  }
}

TEST_F(WidthTools, BellysSlicesLeaveOnlyTheirValueLabels) {
  use_pixel_sizes(1, 1);
  auto picture = bulge(200, 100, 60);
  TRChart chart(nullptr);
  program.chart = &chart;
  add_find("Belly", "B", belly_window, "Sl");
  run(*picture);
  program.chart = nullptr;
  // What the find's own frame draws, and nothing more.
  mez_program frame_only = make_mez_program();
  auto copy = std::make_unique<mez_find>(*find_at(0));
  const image_context image = make_image_context(picture->get(), 0);
  draw_find_frame(&image, copy.get(), 0, &frame_only);
  std::vector<graphic_mark> marks = all_marks();
  ASSERT_EQ(marks.size(), static_cast<size_t>(num_in_buffer(&frame_only.graphic_items)));
  for (size_t i = 0; i < marks.size(); i++) {
    const auto* f = static_cast<graphic_mark*>(position_in_buffer(&frame_only.graphic_items, i));
    EXPECT_EQ(std::memcmp(&marks[i], f, sizeof(graphic_mark)), 0) << i;
  }
  release_buffer(&frame_only.graphic_items);
  // Ten slice labels: the title and the slice's width, whole numbers.
  const std::vector<std::string> texts = chart_texts(chart);
  ASSERT_EQ(texts.size(), 10u);
  for (const std::string& t : texts) EXPECT_EQ(t.rfind("Sl=", 0), 0u) << t;
  EXPECT_EQ(texts[5], "Sl=  120") << "the widest slice, 2 x 60";
}

TEST_F(WidthTools, LinesAndLabelsOverThePicture) {
  use_pixel_sizes(0.05, 0.05);
  const bar_scene scene(30);
  auto picture = scene.picture();
  picture_chart shown(*picture);
  program.chart = &shown.chart;
  add_find("Width", "W", scene.inputs("Light_To_Dark"), "W");
  add_find("Hist_Width", "H", scene.inputs("Light_To_Dark"), "H");
  find_at(1)->cell_values[9] = 30;  // the label 30 pixels lower
  run(*picture);
  const QImage drawn = shown.grab("width_tools");
  program.chart = nullptr;
  const std::vector<std::string> texts = chart_texts(shown.chart);
  // Both frames name their finds; the labels show the widths in world
  // units, Width's whole, Hist_Width's to one decimal.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "W=    2"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "H=  2.0"), texts.end());
  // Width's line crosses the bar between its ends.
  const mez_find* w = find_at(0);
  const int mx = static_cast<int>((w->prop_values[12] + w->prop_values[14]) / 2);
  const int my = static_cast<int>((w->prop_values[13] + w->prop_values[15]) / 2);
  EXPECT_TRUE(colour_near(drawn, mx, my, QColor(0, 128, 0))) << mx << "," << my;
}

TEST(MeasureGeometry, LabelsStandAtTheCutMiddle) {
  const struct {
    double x1, y1, x2, y2;
    bool placed;
    int x, y;
  } cases[] = {
      {10.6, 3.2, 13.9, 8.9, true, 12, 6},
      {-10.6, -3.2, -13.9, -8.9, true, -12, -6},
      {0, 0, 0.9, 1.9, true, 0, 0},
      {1e300, 0, 0, 0, false, 0, 0},
      {NAN, 0, 0, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(middle_position(c.x1, c.y1, c.x2, c.y2, &x, &y), c.placed) << c.x1;
    EXPECT_EQ(x, c.x) << c.x1;
    EXPECT_EQ(y, c.y) << c.x1;
  }
}

// The top of the circle (x - 100)^2 + (y - 300)^2 = 200^2, dark inside.
std::unique_ptr<test_picture> circle_top() {
  return grey_picture(300, 400, [](int x, int y) {
    return std::hypot(x - 100.0, y - 300.0) < 200 ? 60.0 : 200.0;
  });
}

class CircleTool : public ToolRun {};

TEST_F(CircleTool, CentreAndRadiusOfTheCirclesTop) {
  use_pixel_sizes(1, 1);
  auto picture = circle_top();
  program.display_flags = NO_FRAMES;
  // The find's slots 8 and 9 hold earlier results that would ask for the
  // first edge and a contrast of 200.
  // The window spans x 0..200 (lines every 2 pixels, the first one outside
  // the picture's inner area: 99 points).
  add_find("Circle", "C", {"0", "60", "200", "80", "0", "0", "0", "Light_To_Dark"}, "R");
  set_prop_real(find_at(0), 8, 1);
  std::strcpy(find_at(0)->prop_texts[8], "(1) Earliest");
  set_prop_real(find_at(0), 9, 200);
  run(*picture);
  const mez_find* c = find_at(0);
  EXPECT_EQ(edge_pass_ends[0], 99);
  EXPECT_NEAR(c->prop_values[10], 1 / 400.0, 0.0005) << "k2";
  EXPECT_NEAR(c->prop_values[12], 200, 0.02 * 200) << "ci_cradius";
  EXPECT_NE(c->prop_values[11], 0) << "fit quality written";
  // Both lines run from their point to the centre.
  const std::vector<graphic_mark> lines = lines_in(RESULT_GREEN);
  ASSERT_EQ(lines.size(), 2u);
  for (const graphic_mark& l : lines) {
    EXPECT_NEAR(l.x2, 100, 3);
    EXPECT_NEAR(l.y2, 300, 3);
  }
  EXPECT_EQ(lines[0].x1, 40) << "point 19 of 99";
  EXPECT_EQ(lines[1].x1, 160) << "point 79 of 99";
}

// Dark below the parabola y = 80 + 0.05 (x - 40)^2, curved enough that
// a few neighbouring edge points do not lie on a straight line.
std::unique_ptr<test_picture> curved_edge() {
  return grey_picture(200, 200, [](int x, int y) {
    return y >= 80 + 0.05 * (x - 40) * (x - 40) ? 60.0 : 200.0;
  });
}

TEST_F(CircleTool, TheNormalsStandAtAFifthAndFourFifthsOfThePoints) {
  use_pixel_sizes(1, 1);
  auto picture = curved_edge();
  program.display_flags = NO_FRAMES;
  const struct {
    int points, a, b;
  } cases[] = {{4, 0, 3}, {5, 1, 4}, {10, 2, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    quick_allocate_buffer(&program.finds);
    quick_allocate_buffer(&program.graphic_items);
    add_find("Circle", "C",
             {"50", "60", std::to_string(c.points), "60", "0", "0", "0", "Light_To_Dark"});
    run(*picture);
    ASSERT_EQ(edge_pass_ends[0], c.points);
    const std::vector<graphic_mark> lines = lines_in(RESULT_GREEN);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x1, 50 + c.a);
    EXPECT_EQ(lines[1].x1, 50 + c.b);
  }
}

TEST_F(CircleTool, ThreePointsOrAStraightEdgeGiveNoRadius) {
  use_pixel_sizes(1, 1);
  auto curved = curved_edge();
  // A straight edge at row 120, without noise: the parabola's k2 is 0.
  auto straight = grey_picture(300, 400, [](int, int y) { return y < 120 ? 200.0 : 60.0; }, 0);
  program.display_flags = NO_FRAMES;
  const struct {
    const char* what;
    test_picture* picture;
    const char* width;
    bool fitted;
  } cases[] = {
      {"three points", curved.get(), "3", false},
      {"a straight edge", straight.get(), "100", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quick_allocate_buffer(&program.finds);
    quick_allocate_buffer(&program.graphic_items);
    add_find("Circle", "C", {"50", "60", c.width, "80", "0", "0", "0", "Light_To_Dark"}, "R");
    for (int slot = 8; slot <= 12; slot++) set_prop_real(find_at(0), slot, -1);
    TRChart chart(nullptr);
    program.chart = &chart;
    run(*c.picture);
    program.chart = nullptr;
    const mez_find* f = find_at(0);
    EXPECT_EQ(f->prop_values[12], -1) << "no radius";
    EXPECT_TRUE(lines_in(RESULT_GREEN).empty());
    EXPECT_TRUE(chart_texts(chart).empty());
    if (c.fitted) {
      EXPECT_EQ(f->prop_values[10], 0) << "k2";
      EXPECT_NEAR(f->prop_values[8], 120, 1e-9) << "k0";
    } else {
      EXPECT_EQ(f->prop_values[8], -1);
    }
  }
}

// The demo's exit program on its own picture and calibration (0.5 a
// pixel): its Width measures the dark spot above the piece's edge, 6 rows
// high, its Circle fits the piece's straight edge, and its Result find
// checks the edge row and the spot's width.
TEST_F(CircleTool, TheDemosExitProgramMeasuresTheSpotAndTheEdge) {
  ASSERT_NO_FATAL_FAILURE(run_demo_exit_program());
  const mez_find* spot = find_named("Spot");
  const mez_find* curve = find_named("Edge_Curve");
  const mez_find* verdict = find_named("Verdict");
  ASSERT_NE(spot, nullptr);
  ASSERT_NE(curve, nullptr);
  ASSERT_NE(verdict, nullptr);
  // The program's last find holds the edge row and the spot's width to
  // their limits: both checks pass, and so do the three it leaves empty.
  EXPECT_EQ(verdict->result_score, 5.0);
  EXPECT_EQ(verdict->result, 1.0);
  EXPECT_STREQ(spot->error_text, "");
  EXPECT_NEAR(spot->prop_values[10], 6, 0.01);
  EXPECT_NEAR(spot->result, 3.0, 0.01);
  // The edge falls a pixel every ten to the right in the bottom-up picture.
  EXPECT_NEAR(curve->prop_values[9], -0.1, 0.02) << "k1";
  EXPECT_NEAR(curve->prop_values[10], 0, 0.001) << "k2";
}

}  // namespace
