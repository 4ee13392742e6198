// Twig through the program run on bands drawn here: black strips on a
// white band, the score's colour terms, a uniform band, a band of one row,
// strips closer than the twig width, the leftmost of equals, at most 39
// twigs, a negative least score, small and negative twig widths, bands
// over the picture's border, wider than the column table and deeper than
// the picture; and the colour distance's terms on pure colours.
#include "app/vision/tools/twig_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/shell/trace.h"
#include "find_fixture.h"
#include "picture_fixture.h"
#include "tests/shell/traced_lines.h"
#include "tool_item_fixture.h"
#include "tool_run_fixture.h"

namespace {

using tool_run::find_row;

constexpr int32_t WHITE = 0xFFFFFF, GREEN = 0x008000, LIME = 0x00FF00, BLUE = 0xFF0000;

// A picture of one colour with upright strips of another over all rows.
struct strip {
  int first, last;                // columns
  unsigned char b = 0, g = 0, r = 0;  // its colour
};
test_picture band(const std::vector<strip>& strips, unsigned char background = 255,
                  int width = 400, int height = 200, int bytes = 3) {
  test_picture picture(width, height, bytes, background);
  for (const strip& s : strips)
    for (int y = 0; y < height; y++)
      for (int x = s.first; x <= s.last; x++) picture.set(x, y, s.b, s.g, s.r);
  return picture;
}

struct twig_band {
  double x = 100, y = 50, width = 200, depth = 40, circ = 12, min_mag = 1;
  std::string flags = "7";
};

class Twig : public tool_run::ToolRun {
 protected:
  // Runs one Twig find over the band; the results of an earlier run in its
  // texts first.
  const mez_find* run_twig(test_picture& picture, const twig_band& b,
                           const std::vector<std::string>& earlier = {"", "", ""},
                           TRChart* on = nullptr) {
    find_row row{"Tw", "Twig", "Tw",
                 {std::to_string(b.x), std::to_string(b.y), std::to_string(b.width),
                  std::to_string(b.depth), std::to_string(b.circ), std::to_string(b.min_mag),
                  earlier[0], earlier[1], earlier[2]},
                 "", b.flags};
    build({row}, {}, {});
    if (on != nullptr) program.chart = on;
    run_measurement_program(0, picture.get(), &program);
    return find_at(0);
  }
  std::vector<double> twig_xs(const mez_find* f) {
    std::vector<double> xs;
    for (int k = 0; k < f->point_count; k++) xs.push_back(f->points[k].x);
    return xs;
  }
  int marks_of_kind(int kind, int32_t colour) {
    int n = 0;
    for (const graphic_mark& m : marks_of(program)) n += m.kind == kind && m.mark_colour == colour;
    return n;
  }
};

TEST_F(Twig, BlackStripsOnAWhiteBandStrongestAndLeftmostFirst) {
  test_picture picture = band({{150, 155}, {260, 265}});
  picture_chart shown(picture);
  const mez_find* f = run_twig(picture, {}, {"", "", ""}, &shown.chart);
  shown.grab("twig_marks");
  EXPECT_STREQ(f->prop_texts[6], "152.50000") << "Twig_big_x";
  EXPECT_EQ(f->prop_values[7], 50) << "Twig_big_y";
  EXPECT_EQ(f->prop_values[8], 2) << "Twig_mag";
  ASSERT_EQ(f->point_count, 2);
  EXPECT_EQ(f->points[0].y, 50);
  EXPECT_EQ(f->points[0].x, 152.5);
  EXPECT_EQ(f->points[1].y, 50);
  EXPECT_EQ(f->points[1].x, 262.5);
  EXPECT_EQ(f->result, 0) << "no main result";
  // The band's sides, the edges of each twig and its centre.
  const std::vector<graphic_mark> marks = marks_of(program);
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks[0].kind, 4);
  EXPECT_EQ(marks[0].mark_colour, WHITE);
  EXPECT_EQ(marks[0].x1, 100);
  EXPECT_EQ(marks[0].y1, 50);
  EXPECT_EQ(marks[0].x2, 200);
  EXPECT_EQ(marks[0].y2, 40);
  std::vector<int> edges, centres;
  for (const graphic_mark& m : marks) {
    if (m.kind == 3 && m.mark_colour == LIME && m.x2 == 16) edges.push_back(m.x1);
    if (m.kind == 3 && m.mark_colour == BLUE && m.x2 == 10) centres.push_back(m.x1);
  }
  EXPECT_EQ(edges, (std::vector<int>{150, 155, 260, 265}));
  EXPECT_EQ(centres, (std::vector<int>{152, 262}));
  EXPECT_GT(marks_of_kind(2, GREEN), 0) << "gradient dots at the strips' sides";
}

// Each case: the strips, the background, the band and the twigs expected
// (their centres, strongest first).
TEST_F(Twig, TheCasesOfTheScore) {
  std::vector<strip> many;
  for (int k = 0; k < 45; k++) many.push_back({20 + 20 * k, 22 + 20 * k});
  const struct {
    const char* what;
    std::vector<strip> strips;
    unsigned char background;
    twig_band band;
    std::vector<double> xs;
  } cases[] = {
      {"bit 0x008: a white strip on black", {{150, 155, 255, 255, 255}}, 0,
       {100, 50, 200, 40, 12, 1, "8"}, {152.5}},
      {"bit 0x008: a black strip on white", {{150, 155}}, 255, {100, 50, 200, 40, 12, 1, "8"}, {}},
      {"a band of one row", {{150, 155}}, 255, {100, 50, 200, 1, 12, 1}, {}},
      {"strips closer than c: the stronger only",
       {{150, 153}, {158, 161, 120, 120, 120}}, 255, {100, 50, 200, 40, 12, 0.5}, {151.5}},
      {"c of 0", {{150, 155}}, 255, {100, 50, 200, 40, 0, 1}, {}},
      {"c of 1", {{150, 155}}, 255, {100, 50, 200, 40, 1, 0}, {}},
      {"a negative c", {{150, 155}}, 255, {100, 50, 200, 40, -12, 1}, {}},
      {"a negative m: the best columns", {{150, 155}, {260, 265}}, 255,
       {100, 50, 200, 40, 12, -1}, {150, 260}},
      {"rows and columns over the border", {{150, 155}, {260, 265}}, 255,
       {-5, -5, 405, 400, 12, 1}, {152.5, 262.5}},
      {"a depth of 10^6", {{150, 155}, {260, 265}}, 255, {100, 50, 200, 1e6, 12, 1},
       {152.5, 262.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_picture picture = band(c.strips, c.background);
    const mez_find* f = run_twig(picture, c.band);
    EXPECT_EQ(twig_xs(f), c.xs);
  }
  SCOPED_TRACE("at most 39, strongest (here leftmost) first");
  test_picture picture = band(many, 255, 1000);
  const mez_find* f = run_twig(picture, {0, 50, 950, 40, 6, 1});
  ASSERT_EQ(f->point_count, TWIG_PASSES);
  for (int k = 0; k < TWIG_PASSES; k++) EXPECT_EQ(f->points[k].x, 21 + 20 * k) << k;
  EXPECT_EQ(f->prop_values[6], 21);
}

// A band without a twig keeps the results of the run before, draws its
// sides and, with m of 0 or more, nothing else.
TEST_F(Twig, AUniformBandKeepsItsResults) {
  test_picture picture = band({});
  for (double m : {0.0, 1.0}) {
    SCOPED_TRACE(m);
    twig_band b;
    b.min_mag = m;
    const mez_find* f = run_twig(picture, b, {"11", "22", "33"});
    EXPECT_EQ(f->point_count, 0);
    EXPECT_EQ(f->prop_values[6], 11);
    EXPECT_STREQ(f->prop_texts[6], "11");
    EXPECT_EQ(f->prop_values[8], 33);
    const std::vector<graphic_mark> marks = marks_of(program);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].kind, 4);
  }
}

// With a negative m every scored column is steep enough for a dot, in
// every pass: the two twigs and the pass that finds none.
TEST_F(Twig, ANegativeLeastScoreDotsEveryScoredColumnInEachPass) {
  test_picture picture = band({{150, 155}, {260, 265}});
  twig_band b;
  b.min_mag = -1;
  run_twig(picture, b);
  const int scored = 200 - 12 + 6 - 3 - (6 + 3);
  EXPECT_EQ(marks_of_kind(2, GREEN), 3 * scored);
}

// Columns of the band past the table's 1000 are not scored (a trace says
// so); a strip inside them is not found, one before them is.
TEST_F(Twig, ABandWiderThanTheColumnTableIsScoredOverItsFirstThousand) {
  test_picture picture = band({{500, 505}, {1200, 1205}}, 255, 1400);
  trace_lines();
  const mez_find* f = run_twig(picture, {10, 50, 1300, 40, 12, 1});
  EXPECT_EQ(twig_xs(f), std::vector<double>{502.5});
  EXPECT_EQ(traced_with("Twig band cut to columns =1000").size(), 1u);
}

// Grey pictures of one and two bytes a pixel: byte 0 stands for all three
// colours.
TEST_F(Twig, GreyPicturesAreReadByByteZero) {
  for (int bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    test_picture picture = band({{150, 155}, {260, 265}}, 255, 400, 200, bytes);
    const mez_find* f = run_twig(picture, {});
    EXPECT_EQ(twig_xs(f), (std::vector<double>{152.5, 262.5}));
  }
}

colour_sample of(unsigned char r, unsigned char g, unsigned char b) {
  const unsigned char pixel[3] = {b, g, r};
  return colour_sample_of_pixel(pixel);
}

// The hue axes of pure colours: ColourClasses.TheHueClosenessOfPureColours;
// white, grey and black columns have hue 0 and so red's axes.
TEST(TwigColours, WhiteGreyAndBlackHaveTheHueAxesOfRed) {
  for (const colour_sample& s : {of(255, 255, 255), of(128, 128, 128), of(0, 0, 0)}) {
    EXPECT_NEAR(s.hue_yellow, 2.0 / 3, 1e-6);
    EXPECT_NEAR(s.hue_red, 1, 1e-6);
    EXPECT_EQ(twig_colour_distance(0x021, s, of(255, 0, 0)), 0);
  }
}

TEST(TwigColours, EachBitsTerm) {
  const colour_sample red = of(255, 0, 0), green = of(0, 255, 0), white = of(255, 255, 255),
                      black = of(0, 0, 0), blue = of(0, 0, 255);
  const struct {
    int flags;
    colour_sample a, b;
    double distance;
  } cases[] = {
      {0x100, red, green, 0},   {0x100, green, red, 0},  {0x100, white, black, 1},
      {0x008, black, white, 1}, {0x008, white, black, 0}, {0x004, white, black, 1},
      {0x010, white, black, 1}, {0x014, white, black, 2}, {0x007, white, black, 1},
      {0x001, red, green, 1},   {0x020, red, green, 1},  {0x040, green, red, 1},
      {0x040, red, green, 0},   {0x080, red, green, 1},  {0x200, red, blue, 0},
      {0x200, blue, red, 0},    {0x002, red, white, 1},  {0x400, white, black, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_NEAR(twig_colour_distance(c.flags, c.a, c.b), c.distance, 1e-6);
  }
}

}  // namespace
