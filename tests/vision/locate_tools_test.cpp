// The locate tools: through a 'Mezure' item file built and run as a
// program on noisy pictures the test draws (edges, a disc, three marks),
// their tips, percentiles and preferences on small drawn pictures, their
// labels and detail marks, and windows whose numbers are out of range.
#include "app/vision/tools/locate_tools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/edge_search.h"
#include "app/vision/find_services.h"
#include "app/vision/measurement_program.h"
#include "app/vision/measurement_run.h"
#include "app/vision/mezure_group.h"
#include "find_fixture.h"
#include "mezure_item_fixture.h"
#include "picture_fixture.h"
#include "platform/vcl/screen_controls.h"
#include "shared/text_utils.h"
#include "tests/store/item_text.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

namespace fs = std::filesystem;
using namespace store_test;

constexpr int W = 320, H = 240;
constexpr double SIGMA = 8;

// A grey picture of W x H drawn by grey(x, y) with Gaussian noise of sigma
// 8 (fixed seed), clipped to bytes.
template <typename Grey>
void draw_noisy(test_picture& picture, Grey grey, unsigned seed = 11) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, SIGMA);
  for (int y = 0; y < picture.view.rows; y++)
    for (int x = 0; x < picture.view.columns; x++) {
      const double v = std::clamp(grey(x, y) + noise(random), 0.0, 255.0);
      const auto g = static_cast<unsigned char>(std::lround(v));
      picture.set(x, y, g, g, g);
    }
}

template <typename Grey>
void draw_clean(test_picture& picture, Grey grey) {
  for (int y = 0; y < picture.view.rows; y++)
    for (int x = 0; x < picture.view.columns; x++) {
      const auto g = static_cast<unsigned char>(grey(x, y));
      picture.set(x, y, g, g, g);
    }
}

// One find row: name and title, type, then its property cells from 14.
struct find_row {
  std::string name, type, title;
  std::vector<std::string> properties;
};

struct application_first {
  application_first() { ensure_application(); }
};

class LocateTools : public ::testing::Test {
 protected:
  void SetUp() override {
    record_host();
    register_mezure_group();
    folder = fresh_folder();
    str_set(Any_Groups[GRP_MEZURE]->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    saved_shown = amez_shown_num;
    amez_shown_num = -1;
  }
  void TearDown() override {
    amez_shown_num = saved_shown;
    for (int& s : display_switches) s = 0;
    release_buffer(&program.graphic_items);
    release_buffer(&program.finds);
    edit_mez_program.chart = nullptr;
    quick_allocate_buffer(&edit_mez_program.finds);
  }
  // The program of the item "Locating" written with these rows.
  mez_program* build(const std::vector<find_row>& rows, int flags = MEZ_EXIT_PROGRAM) {
    std::vector<Row> table;
    for (const find_row& r : rows) {
      Row row(MEZ_TABLE_COLUMNS);
      row[1] = r.name;
      row[2] = r.type;
      row[3] = r.title;
      row[10] = "Main";
      row[11] = "0";
      for (size_t k = 0; k < r.properties.size(); k++) row[14 + k] = r.properties[k];
      table.push_back(row);
    }
    sUser* item = write_mezure_item(folder, "Locating", table, {{"Main"}});
    EXPECT_NE(item, nullptr);
    mez_program* p = build_item_program(item, flags, &program, &chart);
    EXPECT_EQ(num_in_buffer(&p->finds), static_cast<int>(rows.size()));
    return p;
  }
  static mez_find* find_at(mez_program* p, int i) { return program_find(p, i); }
  std::vector<std::string> chart_texts() const {
    std::vector<std::string> out;
    for (int i = 0; i < chart.ItemCount(); i++) {
      const TRChart::TDrawn item = chart.ItemAt(i);
      if (item.kind == 3) out.emplace_back(item.text.begin(), item.text.end());
    }
    return out;
  }

  application_first application;
  fs::path folder;
  int saved_shown = 0;
  mez_program program = make_mez_program();
  TRChart chart{nullptr};
};

// The results of property k of a find as a number.
double value(const mez_find* find, int k) { return find->prop_values[k]; }

TEST_F(LocateTools, EdgesAtAKnownRowAndColumnThroughTheProgram) {
  // A horizontal edge at row 120 (dark above) for angle 0, a vertical one
  // at column 160 (dark left) for angle 90, whose depth runs towards -x
  // from bright to dark, so that a point is the first dark pixel, 159.
  struct edge_case {
    const char* what;
    bool horizontal;
    std::vector<std::string> window;  // origin, width, depth, angle
    int across_index, middle_index;   // the result that meets the edge, the one along it
    double edge, middle;
  } cases[] = {
      {"angle 0", true, {"40", "60", "200", "120", "0"}, 1, 0, 120, 140},
      {"angle 90", false, {"221", "40", "160", "120", "90"}, 0, 1, 160, 120},
  };
  for (const edge_case& c : cases) {
    SCOPED_TRACE(c.what);
    test_picture picture(W, H, 3);
    draw_noisy(picture, [&](int x, int y) { return (c.horizontal ? y >= 120 : x >= 160) ? 200 : 50; });
    std::vector<std::string> locate = c.window, gross = c.window;
    locate.insert(locate.end(), {"0", "0", "Any", "(0) Strongest", "20"});
    gross.insert(gross.end(), {"0", "0", "Any", "20", "", "50", "50"});
    mez_program* p = build({{"Loc", "Locate", "Loc", locate}, {"Gross", "Gross_Locate", "Gross", gross}});
    run_measurement_program(0, picture.get(), p);
    const mez_find* loc = find_at(p, 0);
    const mez_find* grs = find_at(p, 1);
    EXPECT_NEAR(value(loc, 10 + c.across_index), c.edge, 1.0);
    EXPECT_NEAR(value(loc, 10 + c.middle_index), c.middle, 2.0);
    EXPECT_NEAR(value(grs, 12 + c.across_index), c.edge, 1.0);
    EXPECT_NEAR(value(grs, 12 + c.middle_index), c.middle, 2.0);
    EXPECT_EQ(num_in_buffer(&tx_FIND), 2) << "both finds are returned and collected";
    // The results are whole pixels, shown as reals.
    char text[32];
    std::snprintf(text, sizeof text, "%8.05f", value(loc, 10));
    EXPECT_STREQ(loc->prop_texts[10], text);
  }
}

TEST_F(LocateTools, WeightLocateFindsTheCentreOfADarkDisc) {
  const double cx = 131, cy = 97, r = 30;
  test_picture picture(W, H, 3);
  draw_noisy(picture, [&](int x, int y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r ? 50 : 200;
  });
  // The window holds the disc off its middle (150, 110); 15 % of its
  // samples are darker than the level (the disc has 17 %).
  mez_program* p = build({{"Disc", "Weight_Locate", "Disc",
                           {"80", "50", "140", "120", "0", "", "", "Light_To_Dark", "15", "1"}}});
  run_measurement_program(0, picture.get(), p);
  EXPECT_NEAR(value(find_at(p, 0), 12), cx, 1.0);
  EXPECT_NEAR(value(find_at(p, 0), 13), cy, 1.0);
}

// Three dark marks on paper white (over-exposed, clipped at 255) and on a
// mid-grey ground whose noise reaches both sides of its level, and the
// median and 20-80 spreads of their pixels: the ground's noise is no mark.
TEST_F(LocateTools, FontLocateFindsTheMiddleAndSpreadOfThreeMarks) {
  struct mark {
    int x, y, w, h;
  } marks[] = {{70, 80, 14, 22}, {110, 84, 16, 22}, {150, 78, 12, 26}};
  auto in_mark = [&](int x, int y) {
    for (const mark& m : marks)
      if (x >= m.x && x < m.x + m.w && y >= m.y && y < m.y + m.h) return true;
    return false;
  };
  std::vector<int> xs, ys;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (in_mark(x, y)) {
        xs.push_back(x);
        ys.push_back(y);
      }
  auto percentile = [](std::vector<int> v, int percent) {
    std::sort(v.begin(), v.end());
    return v[v.size() * percent / 100];
  };
  const struct {
    const char* what;
    int ground;
    const char* step;
  } grounds[] = {{"paper white", 280, "2"}, {"mid-grey", 128, "2"}, {"mid-grey at step 1", 128, "1"}};
  for (const auto& g : grounds) {
    SCOPED_TRACE(g.what);
    test_picture picture(W, H, 3);
    draw_noisy(picture, [&](int x, int y) { return in_mark(x, y) ? 40 : g.ground; });
    mez_program* p = build({{"Text", "Font_Locate", "Text",
                             {"40", "40", "192", "96", "0", "", "", "", "", g.step}}});
    run_measurement_program(0, picture.get(), p);
    const mez_find* f = find_at(p, 0);
    EXPECT_NEAR(value(f, 12), percentile(xs, 50), 2.0);
    EXPECT_NEAR(value(f, 13), percentile(ys, 50), 2.0);
    EXPECT_NEAR(value(f, 14), percentile(xs, 80) - percentile(xs, 20), 4.0);
    EXPECT_NEAR(value(f, 15), percentile(ys, 80) - percentile(ys, 20), 4.0);
  }
}

TEST_F(LocateTools, LabelsNameTheLocatedPointOnlyForTitledFinds) {
  test_picture picture(W, H, 3);
  draw_noisy(picture, [&](int x, int y) {
    return (x - 250) * (x - 250) + (y - 60) * (y - 60) <= 400 || y >= 120 ? 50 : 200;
  });
  const std::vector<std::string> edge = {"40", "60", "200", "120", "0", "", "", "Any", "", "20"};
  mez_program* p = build({{"A", "Locate", "Edge", edge},
                          {"B", "Locate", "", edge},
                          {"C", "Gross_Locate", "Gross", {"40", "60", "200", "120", "0", "", "", "", "20", "", "50", "50"}},
                          {"D", "Weight_Locate", "Disc", {"220", "30", "60", "60", "0", "", "", "Light_To_Dark", "30", "1"}},
                          {"E", "Font_Locate", "", {"220", "30", "64", "64", "0", "", "", "", "", "2"}}});
  run_measurement_program(0, picture.get(), p);
  auto label = [&](int i, int first) {
    const mez_find* f = find_at(p, i);
    char text[120];
    std::snprintf(text, sizeof text, "%s=%d,%d", f->title, static_cast<int>(value(f, first)),
                  static_cast<int>(value(f, first + 1)));
    return std::string(text);
  };
  EXPECT_EQ(chart_texts(), (std::vector<std::string>{label(0, 10), label(2, 12), label(3, 12)}));
  EXPECT_NEAR(value(find_at(p, 3), 12), 250, 1.0) << "the label names the disc";
}

TEST_F(LocateTools, DetailMarksOnlyForTheShownFindWithTheEdgeDots) {
  test_picture picture(W, H, 3);
  draw_noisy(picture, [&](int, int y) { return y >= 120 ? 200 : 50; });
  // Two finds over the same edge, apart along it.
  mez_program* p = build({{"Left", "Locate", "Left", {"40", "60", "100", "120", "0"}},
                          {"Right", "Locate", "Right", {"160", "60", "100", "120", "0"}}},
                         MEZ_EDITOR_PROGRAM);
  const struct {
    int dots, shown;
    int left, right;  // detail marks on the edge in each window
  } cases[] = {{1, 0, 100, 0}, {1, 1, 0, 100}, {0, 0, 0, 0}, {1, -1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dots " << c.dots << " shown " << c.shown);
    display_switches[1] = c.dots;
    amez_shown_num = c.shown;
    run_measurement_program(0, picture.get(), p);
    int left = 0, right = 0;
    for (const graphic_mark& m : marks_of(*p)) {
      if (m.kind != 1 || m.x2 != 3 || m.y2 != 3 || m.y1 != 120) continue;
      EXPECT_EQ(m.mark_colour, 0x8000) << "in the found-point colour";
      (m.x1 < 150 ? left : right)++;
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    if (c.shown != 0 || c.dots == 0) continue;
    // The marks over the picture, as the editor shows them.
    QImage out(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const int g = picture_pixel(picture.get(), x, y)[0];
        out.setPixel(x, y, qRgb(g, g, g));
      }
    QPainter painter(&out);
    for (const graphic_mark& m : marks_of(*p)) {
      painter.setPen(QColor(m.mark_colour & 0xFF, (m.mark_colour >> 8) & 0xFF, (m.mark_colour >> 16) & 0xFF));
      if (m.kind == 0) painter.drawLine(m.x1, m.y1, m.x2, m.y2);
      if (m.kind == 1) painter.drawEllipse(QPoint(m.x1, m.y1), m.x2, m.y2);
    }
    painter.end();
    const fs::path file = fs::path(TEST_BUILD_DIR) / "vision" / "tools" / "locate_detail_marks.png";
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(out.save(QString::fromStdString(file.string())));
  }
}

// The verdict of a production run over a located edge: the Result find
// refers to the Locate find's result by its tag.
TEST_F(LocateTools, ResultRoutesByTheLocatedEdge) {
  test_picture picture(W, H, 3);
  draw_noisy(picture, [&](int, int y) { return y >= 120 ? 200 : 50; });
  const std::vector<std::string> cell_24(10, "");
  auto from_24 = [&](std::vector<std::string> props) {
    props.insert(props.begin(), cell_24.begin(), cell_24.end());
    return props;
  };
  const struct {
    const char* low;
    const char* high;
    double result;
  } cases[] = {{"110", "130", 3}, {"121.5", "130", -1}, {"", "119", -1}, {"", "", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high);
    mez_program* p = build(
        {{"Loc", "Locate", "Loc", {"40", "60", "200", "120", "0"}},
         {"Check", "Result", "", from_24({"3", "Edge row", "{Loc.loc_y}", c.low, c.high})}});
    run_measurement_program(0, picture.get(), p);
    EXPECT_NEAR(find_at(p, 1)->prop_values[2], 120, 1.0) << "the reference resolves";
    EXPECT_EQ(find_at(p, 1)->result, c.result);
    ASSERT_EQ(num_in_buffer(&tx_FIND), 2);
    const auto* check = static_cast<const mez_find*>(position_in_buffer(&tx_FIND, 1));
    EXPECT_EQ(check->corrected_result, c.result) << "the exit sequence routes by it";
  }
}

// A tool called directly on a clean picture, with a program of its own.
struct direct_run {
  mez_program program = make_mez_program();
  direct_run() { allocate_buffer(&program.graphic_items); }
  ~direct_run() { release_buffer(&program.graphic_items); }
};

// A find of the window values with the texts of the text slots set.
std::unique_ptr<mez_find> window_find(std::initializer_list<double> values,
                                      std::initializer_list<std::pair<int, const char*>> texts = {}) {
  auto find = make_find(values);
  for (const auto& [k, text] : texts) str_set(find->prop_texts[k], text, MEZ_TEXT_SIZE);
  return find;
}

// Result slots hold this before a run that must leave them.
constexpr double UNTOUCHED = -5;
void mark_untouched(mez_find* find, std::initializer_list<int> result_slots) {
  for (int k : result_slots) set_prop_real(find, k, UNTOUCHED);
}

TEST(LocateTip, FiftyPointsOfASlantedEdgeGiveTheTipOfTheirBand) {
  application_first application;
  // One edge point on each of the columns 10..59, at row 60 + 2 (x - 10).
  test_picture picture(200, 200, 3);
  draw_clean(picture, [](int x, int y) { return y >= 60 + 2 * (x - 10) ? 200 : 50; });
  direct_run run;
  auto find = window_find({10, 40, 50, 140, 0});
  trace_on tracing;
  locate_tool(picture.get(), find.get(), 0, &run.program);
  ASSERT_EQ(edge_pass_ends[0], 50);
  // A = 39 (60 % of 50 points), B the median row of the points at x >= 19,
  // the result x the median x of the points within 29 rows of B.
  EXPECT_EQ(lines_starting("TIPX A =39"), 1);
  EXPECT_EQ(lines_starting("TIPy A =116"), 1);
  EXPECT_EQ(lines_starting("TIPX B =37"), 1);
  EXPECT_EQ(value(find.get(), 10), 37);
  EXPECT_EQ(value(find.get(), 11), 116);
}

TEST(LocateTip, OnePointGivesNoResultTwoPointsDo) {
  application_first application;
  test_picture picture(100, 100, 3);
  draw_clean(picture, [](int, int y) { return y >= 50 ? 200 : 50; });
  for (const auto& [width, written] : {std::pair{1.0, false}, std::pair{2.0, true}}) {
    SCOPED_TRACE(width);
    direct_run run;
    auto find = window_find({20, 20, width, 60, 0});
    mark_untouched(find.get(), {10, 11});
    EXPECT_EQ(locate_tool(picture.get(), find.get(), 0, &run.program), find.get());
    EXPECT_EQ(value(find.get(), 11), written ? 50 : UNTOUCHED);
    EXPECT_EQ(value(find.get(), 10), written ? 20 : UNTOUCHED);
  }
}

TEST(LocateTip, ContrastOutsideOneTo255WorksAsEight) {
  application_first application;
  const struct {
    double contrast;
    int step;
    bool found;
  } cases[] = {{0, 9, true}, {256, 9, true}, {1e30, 9, true}, {0, 7, false},
               {300, 7, false}, {10, 9, false}, {5, 7, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.contrast << " step " << c.step);
    test_picture picture(100, 100, 3);
    draw_clean(picture, [&](int, int y) { return y >= 50 ? 100 + c.step : 100; });
    direct_run run;
    auto find = window_find({20, 20, 10, 60, 0, 0, 0, 0, 0, c.contrast}, {{7, "Any"}});
    mark_untouched(find.get(), {10, 11});
    locate_tool(picture.get(), find.get(), 0, &run.program);
    EXPECT_EQ(value(find.get(), 11), c.found ? 50 : UNTOUCHED);
  }
}

TEST(LocateTip, EarliestTakesTheFirstStepStrongestTheLargest) {
  application_first application;
  // A step of 30 at row 40 and one of 60 at row 70, seen from row 20.
  test_picture picture(100, 100, 3);
  draw_clean(picture, [](int, int y) { return y >= 70 ? 150 : y >= 40 ? 90 : 60; });
  for (const auto& [weight, row] : {std::pair{"(0) Strongest", 70}, std::pair{"(1) Earliest", 40},
                                    std::pair{"", 70}}) {
    SCOPED_TRACE(weight);
    direct_run run;
    auto find = window_find({20, 20, 10, 70, 0, 0, 0, 0, 0, 20}, {{7, "Any"}, {8, weight}});
    locate_tool(picture.get(), find.get(), 0, &run.program);
    EXPECT_EQ(value(find.get(), 11), row);
  }
}

TEST(GrossLocate, PercentsBelowOneCountAsOneAndBeyondTheTotalGiveTheLastIndex) {
  application_first application;
  test_picture picture(200, 100, 3);
  draw_clean(picture, [](int, int y) { return y >= 50 ? 200 : 50; });
  // 100 lines at x = 20 .. 119, one point each at row 50.
  const struct {
    double percent;
    double x;
  } cases[] = {{0, 20}, {-7, 20}, {1, 20}, {50, 69}, {99, 118}, {150, 1199}, {NAN, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    direct_run run;
    auto find = window_find({20, 20, 100, 60, 0, 0, 0, 0, 10, 0, c.percent, c.percent},
                            {{7, "Any"}, {9, ""}});
    gross_locate_tool(picture.get(), find.get(), 0, &run.program);
    EXPECT_EQ(edge_pass_ends[0], 100);
    EXPECT_EQ(value(find.get(), 12), c.x);
    EXPECT_EQ(value(find.get(), 13), c.percent >= 150 ? 1199 : 50);
  }
}

TEST(GrossLocate, ThePreferenceWeighsALaterEdgeAgainstAnEarlierOne) {
  application_first application;
  // From row 20 every 2 pixels: a near step at row 40, a far one at row 60.
  const struct {
    int near_step, far_step;
    const char* preference;
    int row;
  } cases[] = {{30, 20, "", 40},        {30, 20, "Later", 60},  {30, 20, "Earlier", 40},
               {30, 50, "", 60},        {30, 50, "Earlier", 40}, {30, 20, "Later  ", 60},
               {30, 30, "", 40},        {30, 30, "later", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.near_step << "/" << c.far_step << " '" << c.preference << "'");
    test_picture picture(100, 100, 3);
    draw_clean(picture, [&](int, int y) {
      return y >= 60 ? 100 + c.near_step + c.far_step : y >= 40 ? 100 + c.near_step : 100;
    });
    direct_run run;
    auto find = window_find({20, 20, 10, 70, 0, 0, 0, 0, 10, 0, 50, 50},
                            {{7, "Any"}, {9, c.preference}});
    gross_locate_tool(picture.get(), find.get(), 0, &run.program);
    EXPECT_EQ(value(find.get(), 13), c.row);
  }
}

TEST(GrossLocate, NoEdgeAtTheLastTwoSamplesOfALine) {
  application_first application;
  // A depth of 40 samples rows 20, 22, .., 58: a step needs the samples 2
  // and 4 pixels after it.
  for (const auto& [sample, found] : {std::pair{34, true}, std::pair{36, false}, std::pair{38, false}}) {
    SCOPED_TRACE(sample);
    test_picture picture(100, 100, 3);
    draw_clean(picture, [&](int, int y) { return y >= 20 + sample ? 200 : 50; });
    direct_run run;
    auto find = window_find({20, 20, 10, 40, 0, 0, 0, 0, 10, 0, 50, 50}, {{7, "Any"}});
    mark_untouched(find.get(), {12, 13});
    gross_locate_tool(picture.get(), find.get(), 0, &run.program);
    EXPECT_EQ(value(find.get(), 13), found ? 20 + sample : UNTOUCHED);
  }
}

TEST(WeightLocate, LightToDarkKeepsTheDarkSideOtherPolaritiesTheLightOne) {
  application_first application;
  // Dark left of x = 60, light from there, the window x 20 .. 119: the
  // level at 20 % is the dark grey.
  test_picture picture(160, 100, 3);
  draw_clean(picture, [](int x, int) { return x < 60 ? 40 : 220; });
  for (const auto& [polarity, x] :
       {std::pair{"Light_To_Dark", 39}, std::pair{"Light_To_Dark  ", 39},
        std::pair{"Dark_To_Light", 69}, std::pair{"Any", 69}, std::pair{"", 69}}) {
    SCOPED_TRACE(polarity);
    direct_run run;
    auto find = window_find({20, 20, 100, 60, 0, 0, 0, 0, 20, 1}, {{7, polarity}});
    mark_untouched(find.get(), {14, 15});
    weight_locate_tool(picture.get(), find.get(), 0, &run.program);
    EXPECT_EQ(value(find.get(), 12), x);
    EXPECT_EQ(value(find.get(), 13), 49);
    EXPECT_EQ(value(find.get(), 14), UNTOUCHED) << "the spreads are Font_Locate's";
    EXPECT_EQ(value(find.get(), 15), UNTOUCHED);
  }
}

TEST(FontLocate, OnlyMarksEnclosedWithin44PixelsInFullBlocksCount) {
  application_first application;
  // Dark marks on a light ground; the window from (2, 20), 128 wide and 64
  // deep, or 48 wide (one full block and a partial strip of 16).
  const struct {
    const char* what;
    int x, y, w, h;
    double width;
    bool accepted;
    int x_low, x_high;  // accepted pixels lie at these columns only
  } cases[] = {
      {"small mark in a full block", 20, 40, 8, 8, 48, true, 20, 27},
      {"small mark in the partial strip", 40, 40, 6, 8, 48, false, 0, 0},
      // Only pixels within 44 of both ends are enclosed: x 32 .. 49.
      {"a bar of 70 pixels", 6, 40, 70, 6, 128, true, 32, 49},
      {"a mark cut by the picture's border", 0, 40, 8, 8, 128, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_picture picture(200, 120, 3);
    draw_clean(picture, [&](int x, int y) {
      return x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h ? 40 : 230;
    });
    direct_run run;
    auto find = window_find({2, 20, c.width, 64, 0, 0, 0, 0, 0, 2});
    font_locate_tool(picture.get(), find.get(), 0, &run.program);
    int counted = 0;
    for (int x = 0; x < SEARCH_LIMIT; x++) {
      counted += x_histogram[x];
      if (x_histogram[x] != 0) {
        EXPECT_GE(x, c.x_low);
        EXPECT_LE(x, c.x_high);
      }
    }
    EXPECT_EQ(counted > 0, c.accepted);
    if (!c.accepted) {
      for (int k = 12; k <= 15; k++) EXPECT_EQ(value(find.get(), k), 0) << k;
    }
  }
}

// Windows whose numbers are no picture position: the empty window's
// result, without an out-of-range conversion.
TEST(LocateWindows, OutOfRangeNumbersGiveTheEmptyWindowsResult) {
  application_first application;
  test_picture picture(100, 100, 3);
  draw_clean(picture, [](int, int y) { return y >= 50 ? 200 : 50; });
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    int slot;
    double v;
  } bad[] = {{2, 1e30}, {2, NAN}, {0, 1e30}, {0, NAN}, {1, -1e30}, {3, inf}, {4, NAN}, {9, 1e30}};
  const struct {
    const char* tool;
    mez_tool_handler handler;
    int first_result;
    bool zeroed;
  } tools[] = {{"Locate", locate_tool, 10, false},
               {"Gross_Locate", gross_locate_tool, 12, false},
               {"Weight_Locate", weight_locate_tool, 12, true},
               {"Font_Locate", font_locate_tool, 12, true}};
  for (const auto& t : tools)
    for (const auto& b : bad) {
      SCOPED_TRACE(testing::Message() << t.tool << " slot " << b.slot << " = " << b.v);
      direct_run run;
      auto find = window_find({20, 20, 40, 60, 0, 5, 5, 0, 10, 2, 50, 50}, {{7, "Any"}});
      set_prop_real(find.get(), b.slot, b.v);
      mark_untouched(find.get(), {t.first_result, t.first_result + 1});
      EXPECT_EQ(t.handler(picture.get(), find.get(), 0, &run.program), find.get());
      const bool window_bad = b.slot != 9;
      if (!window_bad) continue;  // a huge step or contrast still measures
      EXPECT_EQ(value(find.get(), t.first_result), t.zeroed ? 0 : UNTOUCHED);
      EXPECT_EQ(value(find.get(), t.first_result + 1), t.zeroed ? 0 : UNTOUCHED);
    }
}

}  // namespace
