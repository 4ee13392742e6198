// The line geometry and point distance tools: on the lines of Find finds
// of drawn edges run by the program runner, and on lines left in the run's
// finds by hand for the cases a picture cannot pin down (names, missing
// and parallel lines, horizontal lines and axes, unequal pixel sizes);
// with the lines and labels of a run drawn over its picture into a PNG.
#include "app/vision/tools/line_geometry_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/vision/tools/measure_geometry.h"
#include "mezure_item_fixture.h"
#include "tool_run_fixture.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr int32_t NO_FRAMES = 16;
constexpr double UNTOUCHED = -7;

double slope_of(double degrees) { return std::tan(degrees * PI / 180); }

// A dark wedge between two edges through (200, 300), at +80 and -80
// degrees, on a light ground; the Find windows scan along x across one edge
// each, upwards from row 150.
std::unique_ptr<test_picture> wedge() {
  const double k1 = slope_of(80), k2 = slope_of(-80);
  return grey_picture(400, 400, [=](int x, int y) {
    const double x1 = 200 + (y - 300) / k1, x2 = 200 + (y - 300) / k2;
    return y < 300 && x >= x1 && x < x2 ? 60.0 : 200.0;
  });
}

std::vector<std::string> find_window(const char* x, const char* y, const char* angle,
                                     const char* depth) {
  return {x, y, "100", depth, angle, "0", "0", "Any", "(0) Strongest", "40", "(0) Standard"};
}

class LineToolRuns : public ToolRun {};

TEST_F(LineToolRuns, AnglesAndCrossingOfTwoFoundEdges) {
  use_pixel_sizes(1, 1);
  auto picture = wedge();
  add_find("Find", "Left", find_window("130", "150", "-90", "70"));
  add_find("Find", "Right", find_window("200", "150", "-90", "70"));
  add_find("Line_Relationship", "Rel", {"Left", "Right", "1.5"});
  run(*picture);
  const mez_find* rel = find_at(2);
  EXPECT_NEAR(rel->prop_values[3], -160, 0.3);
  EXPECT_NEAR(rel->prop_values[4], 0, 0.3);
  EXPECT_NEAR(rel->result, -158.5, 0.3);
  // The edge points lie on the first pixel past each edge, half a pixel
  // to the right of it.
  EXPECT_NEAR(rel->prop_values[5], 200.5, 1);
  EXPECT_NEAR(rel->prop_values[6], 300, 1);
}

TEST_F(LineToolRuns, DistanceOfParallelEdgesWithUnequalPixelSizes) {
  use_pixel_sizes(0.1, 0.2);
  // A dark band between y = k x + 60 and y = k x + 140 at 10 degrees.
  const double k = slope_of(10);
  auto picture = grey_picture(400, 300, [=](int x, int y) {
    return y >= k * x + 60 && y < k * x + 140 ? 60.0 : 200.0;
  });
  add_find("Find", "Upper", {"100", "40", "200", "90", "0", "0", "0", "Any", "", "40", "(0) Standard"});
  add_find("Find", "Lower", {"100", "140", "200", "90", "0", "0", "0", "Any", "", "40", "(0) Standard"});
  add_find("Lines_Distance", "Gap", {"Upper", "Lower"});
  run(*picture);
  // Across the band from the upper edge: 80 cos 10 pixels along the
  // normal (-sin 10, cos 10).
  const double across = 80 * std::cos(10 * PI / 180);
  const double dx = -across * std::sin(10 * PI / 180), dy = across * std::cos(10 * PI / 180);
  const double expected = std::sqrt(std::pow(0.1 * dx, 2) + std::pow(0.2 * dy, 2));
  const mez_find* gap = find_at(2);
  EXPECT_NEAR(gap->prop_values[2], expected, 0.01 * expected);
  EXPECT_DOUBLE_EQ(gap->result, gap->prop_values[2]);
  EXPECT_NEAR(gap->prop_values[7] - gap->prop_values[5], dx, 0.5);
  EXPECT_NEAR(gap->prop_values[8] - gap->prop_values[6], dy, 0.5);
}

TEST_F(LineToolRuns, ALineOfAFindThatHasNotRunIsMissing) {
  use_pixel_sizes(1, 1);
  auto picture = wedge();
  // The tool comes before the finds it names.
  add_find("Line_Relationship", "Rel", {"Left", "Right", "1.5"});
  add_find("Find", "Left", find_window("130", "150", "-90", "70"));
  add_find("Find", "Right", find_window("200", "150", "-90", "70"));
  for (int slot = 3; slot <= 6; slot++) set_prop_real(find_at(0), slot, UNTOUCHED);
  find_at(0)->result = UNTOUCHED;
  run(*picture);
  for (int slot = 3; slot <= 6; slot++) EXPECT_EQ(find_at(0)->prop_values[slot], UNTOUCHED);
  EXPECT_EQ(find_at(0)->result, UNTOUCHED);
}

// The exit sequence's program built from its stored rows, which hold the
// results of the run before it was saved: the lines of its Find finds and
// the line tool's own results. On a plain grey picture the finds find no
// edge, and every line tool that names them writes nothing.
TEST_F(LineToolRuns, ALineThatTheFindDidNotFindInThisPictureIsMissing) {
  use_pixel_sizes(1, 1);
  register_mezure_group();
  saved_mezures = store_group(GRP_MEZURE)->folder;
  const auto folder = store_test::fresh_folder("stored_lines");
  str_set(store_group(GRP_MEZURE)->folder, folder.c_str(), GROUP_FOLDER_SIZE);
  auto picture = grey_picture(400, 300, [](int, int) { return 150.0; }, 0);
  const struct {
    const char* tool;
    std::vector<std::string> inputs;
    int results;  // the tool's properties; its stored results are UNTOUCHED
  } cases[] = {
      {"Line_Relationship", {"Upper", "Steep", "1.5"}, 7},
      {"Lines_Distance", {"Upper", "Lower"}, 9},
      {"Line_Cross_Width", {"Steep", "Upper", "Lower"}, 10},
      {"Distance_Points_From_Line", {"Upper", "60", "200", "100", "260"}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    std::vector<store_test::Row> rows;
    const struct {
      const char* name;
      const char* k;
      const char* d;
    } stored[] = {{"Upper", "0.1", "60"}, {"Lower", "0.1", "140"}, {"Steep", "5", "-300"}};
    for (const auto& line : stored) {
      // A window tool: property k in cell 14 + k; k, d, fit, middle x and y
      // are properties 11 to 15.
      store_test::Row row = {"", line.name, "Find", line.name, "", "", "", "", "", "", "Main", "0", "", "",
                             "100", "40", "200", "90", "0", "0", "0", "Any", "", "40", "(0) Standard",
                             line.k, line.d, "1", "150", "75"};
      rows.push_back(row);
    }
    store_test::Row tool(MEZ_TABLE_COLUMNS);
    tool[1] = tool[3] = "Tool";
    tool[2] = c.tool;
    tool[10] = "Main";
    for (int k = 0; k < c.results; k++)
      tool[24 + k] = k < static_cast<int>(c.inputs.size()) ? c.inputs[k] : "-7";
    rows.push_back(tool);
    sUser* item = write_mezure_item(folder, "Lines", rows, {{"Main"}});
    ASSERT_NE(item, nullptr);
    build_measurement_program(&program, nullptr, MEZ_EXIT_PROGRAM, item);
    ASSERT_EQ(num_in_buffer(&program.finds), 4);
    ASSERT_EQ(find_at(0)->prop_values[12], 60) << "the stored line";
    run(*picture);
    for (int slot = static_cast<int>(c.inputs.size()); slot < c.results; slot++)
      EXPECT_EQ(find_at(3)->prop_values[slot], UNTOUCHED) << "slot " << slot;
    EXPECT_EQ(find_at(3)->result, 0) << "no main result";
  }
}

// The lines and labels of a run over its picture, on an offscreen chart of
// the picture's size; the PNG goes to build/screens.
TEST_F(LineToolRuns, LinesAndLabelsOverThePicture) {
  use_pixel_sizes(1, 1);
  auto picture = wedge();
  picture_chart shown(*picture);
  TRChart& chart = shown.chart;
  program.chart = &chart;
  program.display_flags = NO_FRAMES;
  add_find("Find", "Left", find_window("130", "150", "-90", "70"), "L");
  add_find("Find", "Right", find_window("200", "150", "-90", "70"), "R");
  add_find("Line_Relationship", "Rel", {"Left", "Right", "0"}, "Angle");
  add_find("Lines_Distance", "Gap", {"Left", "Right"}, "Gap");
  add_find("Distance_Points_From_Line", "Off", {"Left", "60", "200", "100", "260"}, "Off");
  run(*picture);
  const QImage drawn = shown.grab("line_tools");
  program.chart = nullptr;
  const std::vector<std::string> texts = chart_texts(chart);
  ASSERT_EQ(texts.size(), 3u);
  ASSERT_EQ(texts[0].rfind("Angle=", 0), 0u) << texts[0];
  EXPECT_NEAR(std::stod(texts[0].substr(6)), -160, 0.3) << texts[0];
  EXPECT_EQ(texts[1].rfind("Gap=", 0), 0u) << texts[1];
  // The gap's segment runs between the edges along the perpendicular of
  // the left one: its middle is drawn in the result green.
  const mez_find* gap = find_at(3);
  const int mx = static_cast<int>((gap->prop_values[5] + gap->prop_values[7]) / 2);
  const int my = static_cast<int>((gap->prop_values[6] + gap->prop_values[8]) / 2);
  EXPECT_TRUE(colour_near(drawn, mx, my, QColor(0, 128, 0))) << mx << "," << my;
}

// Lines left in the run's finds by hand: y = k x + d in values 11 and 12,
// the middle point in 14 and 15; the tools called directly.
class LineTools : public ToolRun {
 protected:
  void SetUp() override {
    ToolRun::SetUp();
    quick_allocate_buffer(&tx_FIND);
    quick_allocate_buffer(&program.graphic_items);
    tool = std::make_unique<mez_find>();
    std::memset(static_cast<void*>(tool.get()), 0, sizeof(mez_find));
  }
  void TearDown() override {
    quick_allocate_buffer(&tx_FIND);
    ToolRun::TearDown();
  }
  void ran_line(const char* name, double k, double d, double mx = 0, double my = 0) {
    auto f = std::make_unique<mez_find>();
    std::memset(static_cast<void*>(f.get()), 0, sizeof(mez_find));
    str_set(f->name, name, MEZ_NAME_SIZE);
    set_prop_real(f.get(), 11, k);
    set_prop_real(f.get(), 12, d);
    set_prop_real(f.get(), 14, mx);
    set_prop_real(f.get(), 15, my);
    add_to_buffer(&tx_FIND, f.get());
  }
  // The tool's find with its texts and values, its results at UNTOUCHED.
  mez_find* tool_find(const std::vector<std::string>& texts, int results) {
    std::memset(static_cast<void*>(tool.get()), 0, sizeof(mez_find));
    for (size_t k = 0; k < texts.size(); k++) {
      str_set(tool->prop_texts[k], texts[k].c_str(), MEZ_TEXT_SIZE);
      tool->prop_values[k] = std::atof(texts[k].c_str());
    }
    for (int k = static_cast<int>(texts.size()); k < results; k++)
      tool->prop_values[k] = UNTOUCHED;
    tool->result = UNTOUCHED;
    return tool.get();
  }
  std::unique_ptr<mez_find> tool;
};

TEST_F(LineTools, ALineIsTheLastRunFindOfItsName) {
  ran_line("Edge", 0.5, 1);
  ran_line("Side", -1, 2);
  ran_line("Edge", 2, 3);
  const struct {
    const char* text;
    double k;  // 0: missing
  } cases[] = {
      {"Edge", 2},     {"Edge  ", 2}, {"Edge\t", 2},  {"Edge \t ", 2}, {"Side", -1},
      {"edge", 0},     {"EDGE", 0},   {"Edg", 0},     {"Edges", 0},    {" Edge", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    const mez_find* f = ran_find_named(c.text);
    if (c.k == 0) {
      EXPECT_EQ(f, nullptr) << "[" << c.text << "]";
    } else {
      ASSERT_NE(f, nullptr) << "[" << c.text << "]";
      EXPECT_EQ(f->prop_values[11], c.k) << "[" << c.text << "]";
    }
  }
}

TEST_F(LineTools, LineRelationship) {
  ran_line("Up", slope_of(80), 100 - 200 * slope_of(80));
  ran_line("Down", slope_of(-80), 100 - 200 * slope_of(-80));
  ran_line("Flat", 0, 40);
  const struct {
    const char* what;
    const char* line_1;
    const char* line_2;
    double angle, average;
    bool joined;
    double join_x, join_y;
  } cases[] = {
      {"+80 and -80", "Up", "Down", -160, 0, true, 200, 100},
      {"-80 and +80", "Down", "Up", 160, 0, true, 200, 100},
      {"one line twice", "Up", "Up", 0, 80, false, 0, 0},
      {"a flat line", "Flat", "Up", 80, 40, true, 200 + (40 - 100) / slope_of(80), 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mez_find* f = tool_find({c.line_1, c.line_2, "2.5"}, 7);
    line_relationship_tool(nullptr, f, 0, &program);
    EXPECT_NEAR(f->prop_values[3], c.angle, 1e-9);
    EXPECT_NEAR(f->prop_values[4], c.average, 1e-9);
    EXPECT_NEAR(f->result, c.angle + 2.5, 1e-9);
    if (c.joined) {
      EXPECT_NEAR(f->prop_values[5], c.join_x, 1e-9);
      EXPECT_NEAR(f->prop_values[6], c.join_y, 1e-9);
    } else {
      EXPECT_EQ(f->prop_values[5], UNTOUCHED);
      EXPECT_EQ(f->prop_values[6], UNTOUCHED);
    }
  }
  EXPECT_TRUE(all_marks().empty()) << "the relationship draws nothing";
}

TEST_F(LineTools, LinesDistance) {
  use_pixel_sizes(1, 1);
  ran_line("Flat", 0, 100, 50, 100);
  ran_line("Rising", 0.2, 150, 0, 0);
  ran_line("Sloped", 0.5, 0, 100, 50);
  ran_line("Across", -2, 400);
  const struct {
    const char* what;
    const char* line_0;
    const char* line_1;
    bool first, second;
    double x1, y1, x2, y2;
  } cases[] = {
      // The perpendicular of a horizontal line is the vertical through its
      // middle.
      {"from a horizontal line", "Flat", "Rising", true, true, 50, 100, 50, 160},
      // Line 1 runs along the perpendicular: it has no crossing with it.
      {"along the perpendicular", "Sloped", "Across", true, false, 100, 50, 0, 0},
      {"onto a horizontal line", "Sloped", "Flat", true, true, 100, 50, 75, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quick_allocate_buffer(&program.graphic_items);
    mez_find* f = tool_find({c.line_0, c.line_1}, 9);
    lines_distance_tool(nullptr, f, 0, &program);
    EXPECT_NEAR(f->prop_values[5], c.x1, 1e-9);
    EXPECT_NEAR(f->prop_values[6], c.y1, 1e-9);
    EXPECT_EQ(f->prop_values[3], UNTOUCHED) << "clid_distance";
    EXPECT_EQ(f->prop_values[4], UNTOUCHED) << "lid_FitQual";
    if (c.second) {
      EXPECT_NEAR(f->prop_values[7], c.x2, 1e-9);
      EXPECT_NEAR(f->prop_values[8], c.y2, 1e-9);
      const double d = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
      EXPECT_NEAR(f->prop_values[2], d, 1e-9);
      EXPECT_NEAR(f->result, d, 1e-9);
      ASSERT_EQ(lines_in(RESULT_GREEN).size(), 1u);
    } else {
      EXPECT_EQ(f->prop_values[7], UNTOUCHED);
      EXPECT_EQ(f->prop_values[2], UNTOUCHED);
      EXPECT_EQ(f->result, UNTOUCHED);
      EXPECT_TRUE(all_marks().empty());
    }
  }
}

// The crossing of the line through p along direction a with the line
// through q along direction b, by Cramer's rule.
void cross(double px, double py, double ax, double ay, double qx, double qy, double bx,
           double by, double* x, double* y) {
  const double det = ax * (-by) - ay * (-bx);
  const double t = ((qx - px) * (-by) - (qy - py) * (-bx)) / det;
  *x = px + t * ax;
  *y = py + t * ay;
}

TEST_F(LineTools, LineCrossWidthAcrossTheMeanAxis) {
  use_pixel_sizes(1, 1);
  // Edges at +85 and -80 degrees through (200, 100); the crossing line
  // y = 3 x - 300.
  ran_line("Cross", 3, -300);
  ran_line("Steep", slope_of(85), 100 - 200 * slope_of(85));
  ran_line("Lean", slope_of(-80), 100 - 200 * slope_of(-80));
  mez_find* f = tool_find({"Cross", "Steep", "Lean"}, 10);
  line_cross_width_tool(nullptr, f, 0, &program);
  // The axis runs at +2.5 degrees, the plain mean: A on it and on the
  // crossing line, the joins on the perpendicular through A.
  const double ux = std::cos(2.5 * PI / 180), uy = std::sin(2.5 * PI / 180);
  double ax, ay, x1, y1, x2, y2;
  cross(200, 100, ux, uy, 0, -300, 1, 3, &ax, &ay);
  cross(ax, ay, -uy, ux, 200, 100, std::cos(85 * PI / 180), std::sin(85 * PI / 180), &x1, &y1);
  cross(ax, ay, -uy, ux, 200, 100, std::cos(-80 * PI / 180), std::sin(-80 * PI / 180), &x2, &y2);
  EXPECT_NEAR(f->prop_values[6], x1, 1e-6);
  EXPECT_NEAR(f->prop_values[7], y1, 1e-6);
  EXPECT_NEAR(f->prop_values[8], x2, 1e-6);
  EXPECT_NEAR(f->prop_values[9], y2, 1e-6);
  EXPECT_NEAR(f->prop_values[3], std::hypot(x2 - x1, y2 - y1), 1e-6);
  EXPECT_DOUBLE_EQ(f->result, f->prop_values[3]);
  EXPECT_EQ(f->prop_values[4], UNTOUCHED) << "clcw_distance";
  EXPECT_EQ(f->prop_values[5], UNTOUCHED) << "lcw_FitQual";
  // The first segment runs from A along the axis to the edges' crossing.
  const std::vector<graphic_mark> lines = lines_in(RESULT_GREEN);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].x1, static_cast<int>(ax));
  EXPECT_EQ(lines[0].y1, static_cast<int>(ay));
  EXPECT_EQ(lines[0].x2, 200);
  EXPECT_EQ(lines[0].y2, 100);
}

TEST_F(LineTools, LineCrossWidthOfParallelHorizontalAndFlatEdges) {
  use_pixel_sizes(1, 1);
  ran_line("Steep", -2, 600);
  ran_line("Low", 0.5, 100);
  ran_line("High", 0.5, 160);
  ran_line("Rise", slope_of(10), 0);
  ran_line("Fall", slope_of(-10), 100);
  ran_line("Cut", 5, -500);
  ran_line("Flat", 0, 50);
  const struct {
    const char* what;
    const char* line_0;
    const char* line_1;
    const char* line_2;
    bool written;
    double x1, y1, x2, y2;
    size_t segments;
  } cases[] = {
      // Parallel edges: the axis midway, y = 0.5 x + 130, meets the
      // crossing line at (188, 224); the edges never cross, so only the
      // width's segment is drawn.
      {"parallel edges", "Steep", "Low", "High", true, 200, 200, 176, 248, 1},
      // Edges at +10 and -10: a horizontal axis y = 50, met by the
      // crossing line at x = 110, whose perpendicular is the vertical there.
      {"a horizontal axis", "Cut", "Rise", "Fall", true, 110, 110 * slope_of(10), 110,
       100 - 110 * slope_of(10), 2},
      {"a flat edge", "Cut", "Flat", "Rise", false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quick_allocate_buffer(&program.graphic_items);
    mez_find* f = tool_find({c.line_0, c.line_1, c.line_2}, 10);
    line_cross_width_tool(nullptr, f, 0, &program);
    EXPECT_EQ(lines_in(RESULT_GREEN).size(), c.segments);
    if (!c.written) {
      for (int slot = 3; slot <= 9; slot++) EXPECT_EQ(f->prop_values[slot], UNTOUCHED) << slot;
      EXPECT_EQ(f->result, UNTOUCHED);
      continue;
    }
    EXPECT_NEAR(f->prop_values[6], c.x1, 1e-9);
    EXPECT_NEAR(f->prop_values[7], c.y1, 1e-9);
    EXPECT_NEAR(f->prop_values[8], c.x2, 1e-9);
    EXPECT_NEAR(f->prop_values[9], c.y2, 1e-9);
    EXPECT_NEAR(f->result, std::hypot(c.x2 - c.x1, c.y2 - c.y1), 1e-9);
  }
}

TEST_F(LineTools, DistancesOfPointsFromALine) {
  ran_line("Slope", 1, 0);
  ran_line("Flat", 0, 100);
  const struct {
    const char* what;
    double x_size, y_size;
    const char* line;
    double x1, y1, x2, y2;
    bool written;
    double distance;
  } cases[] = {
      {"both points on the line", 1, 1, "Slope", 10, 10, 50, 50, true, 0},
      // (0, 10) and (10, 0) lie on opposite sides, each sqrt(50) away.
      {"opposite sides", 1, 1, "Slope", 0, 10, 10, 0, true, std::sqrt(50.0)},
      {"one on the line", 1, 1, "Slope", 0, 10, 20, 20, true, std::sqrt(50.0) / 2},
      // A horizontal line: the feet straight above and below.
      {"a horizontal line", 1, 1, "Flat", 30, 70, 40, 140, true, 35},
      // The foot of (0, 10) is (5, 5) in pixels; its offset (5, -5) scaled
      // by 0.1 and 0.2.
      {"unequal pixel sizes", 0.1, 0.2, "Slope", 0, 10, 0, 10, true,
       std::hypot(0.5, 1.0)},
      {"no such line", 1, 1, "Missing", 0, 10, 10, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    use_pixel_sizes(c.x_size, c.y_size);
    quick_allocate_buffer(&program.graphic_items);
    mez_find* f = tool_find({c.line, std::to_string(c.x1), std::to_string(c.y1),
                             std::to_string(c.x2), std::to_string(c.y2)},
                            7);
    TRChart chart(nullptr);
    program.chart = &chart;
    str_set(f->title, "D", MEZ_NAME_SIZE);
    distance_points_from_line_tool(nullptr, f, 0, &program);
    program.chart = nullptr;
    EXPECT_EQ(f->prop_values[6], UNTOUCHED) << "cdpl_distance";
    if (!c.written) {
      EXPECT_EQ(f->prop_values[5], UNTOUCHED);
      EXPECT_EQ(f->result, UNTOUCHED);
      EXPECT_TRUE(all_marks().empty());
      EXPECT_TRUE(chart_texts(chart).empty());
      continue;
    }
    EXPECT_NEAR(f->prop_values[5], c.distance, 1e-9);
    EXPECT_NEAR(f->result, c.distance, 1e-9);
    EXPECT_EQ(lines_in(RESULT_GREEN).size(), 3u);
    EXPECT_EQ(chart_texts(chart).size(), 1u);
  }
}

TEST_F(LineTools, DistanceBetweenPoints) {
  const struct {
    double x_size, y_size;
    double x1, y1, x2, y2;
    double distance;
  } cases[] = {
      {1, 1, 10, 20, 13, 24, 5},
      {0.1, 0.2, 10, 20, 13, 24, std::hypot(0.3, 0.8)},
      {1, 1, 7.5, 8.5, 7.5, 8.5, 0},
      {0, 0, 0, 0, 30, 40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    use_pixel_sizes(c.x_size, c.y_size);
    quick_allocate_buffer(&program.graphic_items);
    mez_find* f = tool_find({std::to_string(c.x1), std::to_string(c.y1), std::to_string(c.x2),
                             std::to_string(c.y2)},
                            6);
    distance_between_points_tool(nullptr, f, 0, &program);
    EXPECT_NEAR(f->prop_values[4], c.distance, 1e-12);
    EXPECT_EQ(f->prop_values[5], UNTOUCHED) << "cdbp_distance";
    EXPECT_EQ(f->result, UNTOUCHED) << "no main result";
    const std::vector<graphic_mark> lines = lines_in(RESULT_GREEN);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x1, static_cast<int>(c.x1));
    EXPECT_EQ(lines[0].y2, static_cast<int>(c.y2));
  }
}

}  // namespace
