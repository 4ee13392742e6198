/*
 * Checks the edge search, the count of enclosed dark pixels and the cross profile on grey pictures
 * drawn in memory, where the right answer follows from the drawing. make_image_context wraps the
 * picture, make_find supplies the geometry, and the functions under test leave their results in
 * globals such as tx_FI_PTS, edge_pass_ends, grey_histogram and cross_profile. The next call
 * changes those globals, so a result needed for comparison with a later run is copied out first,
 * and the histograms are cleared before a count. The noise has a fixed seed, so a failure can be
 * repeated.
 */
#include "app/vision/edge_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/vision/anchor_signature.h"
#include "find_fixture.h"
#include "picture_fixture.h"

namespace {

// A grey picture whose pixel (x, y) is value(x, y) plus noise of -2..2
// from a fixed seed, held to 0..255.
std::unique_ptr<test_picture> drawn_picture(int width, int height,
                                            const std::function<int(int, int)>& value,
                                            int noise = 2) {
  auto picture = std::make_unique<test_picture>(width, height, 1);
  // The generator is local, so each call starts the same sequence again: two pictures of equal
  // size and noise carry the same noise at the same pixels.
  std::mt19937 random(4711);
  std::uniform_int_distribution<int> spread(-noise, noise);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      // Without the clamp, a value of 1 with noise -2 would become 255 in the cast to unsigned
      // char, a bright speck in a dark field. At noise 0 nothing is drawn from the generator.
      const int v = std::clamp(value(x, y) + (noise > 0 ? spread(random) : 0), 0, 255);
      picture->set(x, y, static_cast<unsigned char>(v), 0, 0);
    }
  return picture;
}

// Light above the row, dark from it on.
std::unique_ptr<test_picture> step_picture(int width, int height, int row, int light, int dark) {
  // With row 60, rows 0 to 59 are light and row 60 is the first dark one. Passing a light value
  // below the dark one turns it into a rising step, as the polarity test does.
  return drawn_picture(width, height, [=](int, int y) { return y < row ? light : dark; });
}

// An edge-point find: origin (40, 20), angle 0, so that its scan lines run
// down the picture from row 20; polarity, weight and contrast as texts.
std::unique_ptr<mez_find> edge_find(double width, double depth, double end_minus = 0,
                                    double end_plus = 0, const char* polarity = "Any",
                                    const char* weight = "(0) Strongest", double contrast = 20,
                                    double x = 40, double y = 20) {
  // The list holds origin, width, depth, angle and the two extensions; polarity, weight and
  // contrast follow as properties 7, 8 and 9. preferred_find numbers its properties differently,
  // so the two helpers cannot share these lines.
  auto find = make_find({x, y, width, depth, 0, end_minus, end_plus});
  set_prop_text(find.get(), 7, polarity);
  set_prop_text(find.get(), 8, weight);
  set_prop_real(find.get(), 9, contrast);
  return find;
}

// Copies the points out of the shared buffer, so that an earlier result can still be compared
// after another search has refilled it.
std::vector<sPoint> edge_points() {
  std::vector<sPoint> points;
  for (int i = 0; i < num_in_buffer(&tx_FI_PTS); i++) points.push_back(find_edge_point(i));
  return points;
}

// The result of one search, detached from the globals. The points of the three passes stand one
// after the other: width lines, end-minus extension, end-plus extension.
struct collected {
  std::vector<sPoint> points;
  // Running totals, not counts per pass: {100, 110, 110} means points 0 to 99 from the width, 100
  // to 109 from end minus and none from end plus.
  int ends[3];
};

// Nothing here empties the point buffer, so the tests rely on collect_edge_points starting afresh:
// a second run on the same find expects 100 points again, not 200.
collected collect(test_picture& picture, mez_find* find, mez_program* program = nullptr) {
  image_context image = make_image_context(picture.get(), 0);
  collect_edge_points(&image, find, 0, program);
  return {edge_points(), {edge_pass_ends[0], edge_pass_ends[1], edge_pass_ends[2]}};
}

TEST(EdgePoints, AStepEdgeAtDepth40GivesOnePointOnEachOfTheHundredWidthLines) {
  auto picture = step_picture(320, 240, 60, 200, 60);
  auto find = edge_find(200, 100);
  // A value other than 0 is planted in property 18, so that the 0 expected after the search shows
  // that the search wrote it.
  set_prop_real(find.get(), 18, 7);
  const collected c = collect(*picture, find.get());
  // This has to be an ASSERT: the loop below indexes 100 points and would read past the vector if
  // there were fewer.
  ASSERT_EQ(c.ends[0], 100);
  EXPECT_EQ(c.ends[1], 100);
  EXPECT_EQ(c.ends[2], 100);
  for (int i = 0; i < 100; i++) {
    EXPECT_NEAR(c.points[i].y, 60, 1) << "point " << i;
    EXPECT_DOUBLE_EQ(c.points[i].x, 40 + 2 * i) << "point " << i;
  }
  EXPECT_EQ(find->prop_values[18], 0.0);
  // An edge point is the scan line's start transform with the point in it.
  const sMatrix* first = static_cast<const sMatrix*>(position_in_buffer(&tx_FI_PTS, 0));
  EXPECT_STREQ(first->name, "Rez_F");
  EXPECT_EQ(first->valid, 1);
}

TEST(EdgePoints, PolarityChoosesTheDirectionOfTheStep) {
  auto falling = step_picture(320, 240, 60, 200, 60);
  auto rising = step_picture(320, 240, 60, 60, 200);
  // Expected counts on the falling and the rising picture. The texts are matched with their case:
  // "light_to_dark" is not recognised and accepts both directions, just as "Both" does.
  struct polarity_case {
    const char* polarity;
    int on_falling, on_rising;
  } cases[] = {{"Light_To_Dark", 100, 0}, {"Dark_To_Light", 0, 100}, {"Both", 100, 100},
               {"light_to_dark", 100, 100}};
  for (const polarity_case& p : cases) {
    SCOPED_TRACE(p.polarity);
    auto find = edge_find(200, 100, 0, 0, p.polarity);
    EXPECT_EQ(collect(*falling, find.get()).ends[0], p.on_falling);
    EXPECT_EQ(collect(*rising, find.get()).ends[0], p.on_rising);
  }
}

TEST(EdgePoints, AContrastOutside1To255Uses8) {
  // A step of 9 with no noise: above 8, not above 9.
  auto picture = drawn_picture(320, 240, [](int, int y) { return y < 60 ? 100 : 109; }, 0);
  // 300 giving 100 points shows that it is replaced by 8 and not held to 255, which would give
  // none. The pair 8 and 9 shows that a step of 9 must exceed the contrast, not merely reach it.
  struct contrast_case {
    double contrast;
    int points;
  } cases[] = {{0, 100}, {300, 100}, {-5, 100}, {8, 100}, {9, 0}, {255, 0}};
  for (const contrast_case& k : cases) {
    SCOPED_TRACE(k.contrast);
    auto find = edge_find(200, 100, 0, 0, "Any", "(0) Strongest", k.contrast);
    EXPECT_EQ(collect(*picture, find.get()).ends[0], k.points);
  }
}

TEST(EdgePoints, Mode1TakesTheFirstEdgeOtherModesTheStrongest) {
  // A weak step of 30 at depth 20, a strong one of 120 at depth 60.
  auto picture = drawn_picture(320, 240, [](int, int y) {
    // The finds start at row 20, so depth 20 is row 40 and depth 60 is row 80. Both steps, 30 and
    // 120, exceed the contrast of 20, which leaves the choice to the weight text alone.
    return y < 40 ? 200 : y < 80 ? 170 : 50;
  });
  struct mode_case {
    const char* weight;
    // Compared with the point's y, so this is a picture row: 40 for the weak step and 80 for the
    // strong one.
    double depth;
  } cases[] = {{"(1) First", 40}, {"(0) Strongest", 80}, {"(2) Other", 80}, {"none", 80}};
  for (const mode_case& m : cases) {
    SCOPED_TRACE(m.weight);
    auto find = edge_find(200, 100, 0, 0, "Any", m.weight);
    const collected c = collect(*picture, find.get());
    ASSERT_EQ(c.ends[0], 100);
    for (const sPoint& p : c.points) ASSERT_NEAR(p.y, m.depth, 1);
  }
}

TEST(EdgePoints, ASpreadEdgeWithNoStepAboveTheContrastGivesNoPoint) {
  // A ramp of 10 grey levels a pixel over 6 rows: 50 over five pixels for
  // the coarse stage, no single step above 15.
  auto picture = drawn_picture(320, 240, [](int, int y) {
    // Row 60 is still 200, row 61 is 190, row 65 is 150 and from row 66 on it stays 140, so
    // neighbouring rows never differ by more than 10.
    return y < 60 ? 200 : y < 66 ? 200 - 10 * (y - 60) : 140;
  }, 0);
  auto find = edge_find(200, 100, 0, 0, "Any", "(0) Strongest", 15);
  EXPECT_EQ(collect(*picture, find.get()).ends[0], 0);
  // Property 9 is the contrast. The same find on the same picture now succeeds because 10 is above
  // 9, which shows that the contrast alone caused the 0 before.
  set_prop_real(find.get(), 9, 9);
  EXPECT_EQ(collect(*picture, find.get()).ends[0], 100);
}

TEST(EdgePoints, TheExtensionsAndTheirPassEnds) {
  auto picture = step_picture(320, 240, 60, 200, 60);
  // first_minus_x and first_plus_x give the x of the first point in each extension; -1 means that
  // there is none to check. End plus starts at the far end of the width, 40 + 200 = 240.
  struct extension_case {
    const char* what;
    double width, depth, end_minus, end_plus;
    int ends[3];
    double first_minus_x, first_plus_x;
  } cases[] = {
      {"end minus 10: positions 0 to -9", 200, 100, 10, 0, {100, 110, 110}, 40, -1},
      {"end minus 1.5: none", 200, 100, 1.5, 0, {100, 100, 100}, -1, -1},
      {"end minus -10: none", 200, 100, -10, 0, {100, 100, 100}, -1, -1},
      {"end plus 5: positions 200 to 204", 200, 100, 0, 5, {100, 100, 105}, -1, 240},
      {"end plus -5: none", 200, 100, 0, -5, {100, 100, 100}, -1, -1},
      {"width 0: only the extensions", 0, 100, 4, 3, {0, 4, 7}, 40, 40},
      {"depth 2: nothing", 200, 2, 10, 10, {0, 0, 0}, -1, -1},
  };
  for (const extension_case& e : cases) {
    SCOPED_TRACE(e.what);
    auto find = edge_find(e.width, e.depth, e.end_minus, e.end_plus);
    const collected c = collect(*picture, find.get());
    EXPECT_EQ(c.ends[0], e.ends[0]);
    EXPECT_EQ(c.ends[1], e.ends[1]);
    EXPECT_EQ(c.ends[2], e.ends[2]);
    // Ties the last pass end to the number of points stored, and stops the case before the loops
    // below could index past the vector.
    ASSERT_EQ(static_cast<int>(c.points.size()), e.ends[2]);
    if (e.first_minus_x >= 0) {
      // Extension lines stand 1 pixel apart and run outwards from the origin: for end minus 10,
      // point 100 is at x 40 and point 109 at x 31.
      for (int i = c.ends[0]; i < c.ends[1]; i++)
        EXPECT_DOUBLE_EQ(c.points[i].x, e.first_minus_x - (i - c.ends[0]));
    }
    if (e.first_plus_x >= 0) {
      for (int i = c.ends[1]; i < c.ends[2]; i++)
        EXPECT_DOUBLE_EQ(c.points[i].x, e.first_plus_x + (i - c.ends[1]));
    }
  }
}

TEST(EdgePoints, The901stPointIsDroppedAndThePassEndsStopAt900) {
  // The picture is wide enough for every line, end minus running from x 600 down to 101 and end
  // plus from 610 up to 1109. So it is the capacity, not the picture's edge, that ends the last
  // pass.
  auto picture = step_picture(1400, 200, 60, 200, 60);
  // 10 lines along the width, 500 along each extension.
  auto find = edge_find(10, 100, 500, 500, "Any", "(0) Strongest", 20, 600);
  const collected c = collect(*picture, find.get());
  EXPECT_EQ(c.ends[0], 10);
  EXPECT_EQ(c.ends[1], 510);
  EXPECT_EQ(c.ends[2], EDGE_POINT_CAPACITY);
  ASSERT_EQ(static_cast<int>(c.points.size()), EDGE_POINT_CAPACITY);
  // The last point kept is the 390th of the end-plus pass.
  EXPECT_DOUBLE_EQ(c.points.back().x, 610 + 389);
}

TEST(EdgePoints, HugeExtensionsEndWhereTheirLinesLeaveThePictureWithTheSamePoints) {
  auto picture = step_picture(320, 240, 60, 200, 60);
  // From x 40 and x 240, extensions of 400 already pass both sides of a picture 320 wide, so
  // longer ones can add no line that lies inside it.
  auto reach = edge_find(200, 100, 400, 400);
  const collected expected = collect(*picture, reach.get());
  // If the extensions gave no points here, the comparison with the huge find would pass without
  // testing them.
  ASSERT_GT(expected.ends[1], expected.ends[0]);
  ASSERT_GT(expected.ends[2], expected.ends[1]);
  const auto start = std::chrono::steady_clock::now();
  auto huge = edge_find(200, 100, 1e9, 1e9);
  const collected c = collect(*picture, huge.get());
  // Visiting 1e9 lines one by one on each side would break this limit, so the search has to stop
  // once its lines have left the picture.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(c.ends[0], expected.ends[0]);
  EXPECT_EQ(c.ends[1], expected.ends[1]);
  EXPECT_EQ(c.ends[2], expected.ends[2]);
  // The EXPECTs above do not end the test when the counts differ, so the loop is bounded by both
  // vectors.
  for (size_t i = 0; i < c.points.size() && i < expected.points.size(); i++) {
    EXPECT_DOUBLE_EQ(c.points[i].x, expected.points[i].x);
    EXPECT_DOUBLE_EQ(c.points[i].y, expected.points[i].y);
  }
}

TEST(EdgePoints, TheShownFindDrawsItsPointsInTheDetailColour) {
  shown_find_reset reset;
  auto picture = step_picture(320, 240, 60, 200, 60);
  auto find = edge_find(200, 100);
  mez_program program = make_mez_program();
  program.detail_colour = 0x123456;
  program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
  amez_shown_num = 0;
  collect(*picture, find.get(), &program);
  int dots = 0;
  // A point's dot is recognised as a mark of kind 1 with x2 of 3 in the detail colour; one is
  // expected for each of the 100 width lines.
  for (const graphic_mark& m : marks_of(program))
    if (m.kind == 1 && m.x2 == 3 && m.mark_colour == 0x123456) dots++;
  EXPECT_EQ(dots, 100);
  amez_shown_num = 1;
  mez_program other = make_mez_program();
  other.display_flags = MEZ_DISPLAY_EDGE_DOTS;
  collect(*picture, find.get(), &other);
  for (const graphic_mark& m : marks_of(other)) EXPECT_NE(m.mark_colour, 0x123456);
  release_buffer(&program.graphic_items);
  release_buffer(&other.graphic_items);
}

// ---------------------------------------------------------------- preferred edges

// A Gross_Locate find over one scan line from (20, 10) down, contrast 10.
std::unique_ptr<mez_find> preferred_find(double depth, const char* preference) {
  // Here property 8 is the contrast and 9 the preference, where edge_find has weight and contrast.
  // The frames are set by hand because the tests call the line search directly; collect needs no
  // such step.
  auto find = make_find({20, 10, 50, depth, 0});
  set_prop_real(find.get(), 8, 10);
  set_prop_text(find.get(), 9, preference);
  set_find_frames(find.get());
  return find;
}

std::vector<sPoint> preferred_points(test_picture& picture, mez_find* find) {
  image_context image = make_image_context(picture.get(), 0);
  // Callers expect one point or none from each call, so the count has to start again here;
  // otherwise points of earlier cases would pile up.
  quick_allocate_buffer(&tx_FI_PTS);
  find_preferred_edge_on_line(&image, find, 0, 0, nullptr);
  return edge_points();
}

TEST(PreferredEdge, ThePreferenceAmongTwoConfirmedEdges) {
  // With no preference the stronger step wins: 40 against 25 gives row 30, 20 against 40 gives row
  // 70. Trailing blanks are ignored but case is not, so "later" counts as no preference and also
  // picks the stronger.
  struct preference_case {
    int first, second;
    const char* preference;
    double chosen_row;  // the picture row of the chosen edge
  } cases[] = {
      {40, 25, "", 30},        {40, 25, "Later", 70},  {40, 25, "Earlier", 30},
      {40, 25, "Later  ", 70}, {40, 25, "later", 30},  {20, 40, "", 70},
      {20, 40, "Earlier", 30}, {20, 40, "Later", 70},
  };
  for (const preference_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second) + " " +
                 c.preference);
    // Rising steps at depth 20 (row 30) and depth 60 (row 70).
    auto picture = drawn_picture(80, 120, [&](int, int y) {
      // For steps of 40 and 25 the levels are 100, 140 and 165. Without noise the chosen row can
      // be compared exactly.
      return y < 30 ? 100 : y < 70 ? 100 + c.first : 100 + c.first + c.second;
    }, 0);
    auto find = preferred_find(100, c.preference);
    const std::vector<sPoint> points = preferred_points(*picture, find.get());
    ASSERT_EQ(points.size(), 1u);
    EXPECT_DOUBLE_EQ(points[0].y, c.chosen_row);
    EXPECT_DOUBLE_EQ(points[0].x, 20);
  }
}

TEST(PreferredEdge, AnEdgeThatDoesNotPersistOrStandsAtTheEndIsNeverChosen) {
  // The line starts at row 10 with depth 100, so row 50 is depth 40, row 106 is depth 96 and row
  // 108 is depth 98. The last two leave too little of the line beyond the step to confirm it.
  struct unconfirmed_case {
    const char* what;
    double depth;
    int step_row, back_row;  // the step up, and where it falls back (-1 never)
  } cases[] = {
      {"falls back after one sample", 100, 50, 52},
      {"in the last sample", 100, 108, -1},
      {"in the second last sample", 100, 106, -1},
  };
  for (const unconfirmed_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto picture = drawn_picture(80, 140, [&](int, int y) {
      return y >= c.step_row && (c.back_row < 0 || y < c.back_row) ? 180 : 100;
    }, 0);
    auto find = preferred_find(c.depth, "");
    // Rising steps only, so that the fall back is no edge of its own.
    set_prop_text(find.get(), 7, "Dark_To_Light");
    EXPECT_TRUE(preferred_points(*picture, find.get()).empty());
  }
}

TEST(PreferredEdge, ALineOf1200SamplesWithAnEdgeAt1198ReadsOnlyItsSamples) {
  // The line starts at row 2, so row 1200 is depth 1198 of 1200. The picture ends only at row
  // 1209, so bright pixels follow the line's end, and reading on into them would wrongly confirm
  // the edge.
  auto picture = drawn_picture(40, 1210, [](int, int y) { return y >= 1200 ? 200 : 50; }, 0);
  auto find = make_find({20, 2, 10, 1200, 0});
  set_prop_real(find.get(), 8, 10);
  set_find_frames(find.get());
  EXPECT_TRUE(preferred_points(*picture, find.get()).empty());
  // The same edge earlier on the line is found.
  auto earlier = drawn_picture(40, 1210, [](int, int y) { return y >= 1100 ? 200 : 50; }, 0);
  ASSERT_EQ(preferred_points(*earlier, find.get()).size(), 1u);
  // Reads the point that the preferred_points call just above left in the shared buffer, so no
  // other search may come between the two.
  EXPECT_DOUBLE_EQ(find_edge_point(0).y, 1100);
}

// ---------------------------------------------------------------- enclosed dark pixels

// Font_Locate's count over a light field 256 x 256 (width 250: the last
// tile column stays at level 0) with one dark square.
long enclosed_count(int x0, int y0, int size) {
  auto picture = drawn_picture(300, 300, [&](int x, int y) {
    return x >= x0 && x < x0 + size && y >= y0 && y < y0 + size ? 40 : 200;
  });
  image_context image = make_image_context(picture->get(), 0);
  auto find = make_find({10, 10, 250, 256, 0});
  set_prop_real(find.get(), 9, 30);
  // The counting adds to these global histograms line by line, so they must start at 0 for every
  // square.
  std::memset(grey_histogram, 0, sizeof grey_histogram);
  std::memset(x_histogram, 0, sizeof x_histogram);
  std::memset(y_histogram, 0, sizeof y_histogram);
  // The tile levels must exist before the lines are counted, since a dark pixel is judged against
  // the level of its tile.
  EXPECT_TRUE(make_tile_levels(&image, find.get(), 1));
  for (int p = 0; p < 250; p++)
    count_enclosed_dark_pixels_on_line(&image, find.get(), 0, p, 0, nullptr, 1);
  long total = 0;
  for (int v = 0; v < GREY_HISTOGRAM_SIZE; v++) total += grey_histogram[v];
  long columns = 0;
  for (int x = 0; x < SEARCH_LIMIT; x++) columns += x_histogram[x];
  // A counted pixel is entered once by its grey value and once by its column, so both sums must
  // agree.
  EXPECT_EQ(columns, total);
  return total;
}

TEST(EnclosedDarkPixels, SmallDarkShapesCountLargeOnesAndLevel0TilesDoNot) {
  // All three squares lie inside the window of columns 10 to 259 and rows 10 to 265, so a count of
  // 0 comes from the size or the tile level, not from missing the square.
  struct square_case {
    const char* what;
    int x0, y0, size;
    long counted;
  } cases[] = {
      {"a dark 10 x 10 square in a light field", 100, 100, 10, 100},
      {"a dark 120 x 120 square", 70, 70, 120, 0},
      {"a dark square in the last tile column, left at level 0", 240, 100, 10, 0},
  };
  for (const square_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(enclosed_count(c.x0, c.y0, c.size), c.counted);
  }
}

// ---------------------------------------------------------------- cross profile

TEST(CrossProfile, AProfileAcrossRisingBrightness) {
  // One grey level a pixel down the picture.
  auto picture = drawn_picture(200, 240, [](int, int y) { return y; }, 0);
  image_context image = make_image_context(picture->get(), 0);
  auto find = make_find({10, 10, 100, 100, 0});
  // Planted so that the 0 expected below shows the build clearing property 19.
  set_prop_real(find.get(), 19, 4);
  build_cross_profile(&image, find.get(), 0, 0.2, nullptr);
  // Depth 100 at step 0.2 gives 500 entries. Entry i lies at row 10 + 0.2 * i, and brightness
  // equals the row here, so entry 250 should read about 60.
  ASSERT_EQ(cross_profile_length, 500);
  ASSERT_GE(cross_profile_capacity, 500);
  for (int i = 0; i < 500; i++) ASSERT_NEAR(cross_profile[i], 10 + 0.2 * i, 0.5) << i;
  EXPECT_EQ(find->prop_values[19], 0.0);

  struct profile_case {
    const char* what;
    double depth, step;
    int length;
  } cases[] = {{"depth 2 at step 0.2", 2, 0.2, 10}, {"step 0 counts as 1", 20, 0, 20},
               {"a negative step counts as 1", 20, -3, 20}};
  for (const profile_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = make_find({10, 10, 100, c.depth, 0});
    build_cross_profile(&image, f.get(), 0, c.step, nullptr);
    ASSERT_EQ(cross_profile_length, c.length);
    // Repeats the rule under test: a step of 0 or less counts as 1, so depth 20 gives 20 entries
    // one row apart.
    const double step = c.step > 0 ? c.step : 1;
    for (int i = 0; i < c.length; i++) EXPECT_NEAR(cross_profile[i], 10 + step * i, 0.5);
  }
  // Depth 0.5 at step 0.2: two entries or fewer compute nothing.
  const double kept = cross_profile[3];
  // 0.5 / 0.2 leaves two entries at most, so the build returns with the previous profile
  // untouched. The length of 20 expected below is that of the last case above, so adding a case
  // after it changes this number.
  auto shallow = make_find({10, 10, 100, 0.5, 0});
  build_cross_profile(&image, shallow.get(), 0, 0.2, nullptr);
  EXPECT_EQ(cross_profile_length, 20);
  EXPECT_EQ(cross_profile[3], kept);
}

TEST(CrossProfile, EveryEntryIsTheMeanOfItsLine) {
  // Windows along the rows share their row sums; all others go line by
  // line: either way each entry is its line's mean.
  auto picture = drawn_picture(200, 240, [](int x, int y) { return (x * 3 + y * 7) % 251; }, 20);
  // The braces initialise the array directly, which keeps the values behind each initializer_list
  // alive as long as cases itself.
  const struct {
    const char* what;
    std::initializer_list<double> window;
    int channel;
  } cases[] = {
      {"along the rows", {10, 10, 100, 100, 0}, 0},
      {"between pixels", {10.3, 12.7, 80.5, 60, 0}, 0},
      {"over the picture's edges", {-30, 200, 300, 80, 0}, 0},
      {"reversed", {150, 150, -100, 40, 0}, 0},
      {"turned 30 degrees", {60, 20, 100, 60, 30}, 0},
      {"upright", {150, 20, 100, 60, 90}, 0},
      {"a channel the picture lacks", {10, 10, 100, 100, 0}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    image_context image = make_image_context(picture->get(), c.channel);
    auto find = make_find(c.window);
    // The build must come before the comparison: mean_brightness_along_line needs the find's
    // frames, and no set_find_frames is called here.
    build_cross_profile(&image, find.get(), 0, 0.2, nullptr);
    // With two entries or fewer nothing is computed, and the loop would compare leftovers of the
    // case before.
    ASSERT_GT(cross_profile_length, 2);
    for (int i = 0; i < cross_profile_length; i++)
      ASSERT_NEAR(cross_profile[i], mean_brightness_along_line(&image, find.get(), i * 0.2, 0.2),
                  1e-9)
          << i;
  }
}

TEST(CrossProfile, ALineOutsideThePictureGivesTheMean0) {
  auto picture = drawn_picture(200, 240, [](int, int) { return 90; }, 0);
  image_context image = make_image_context(picture->get(), 0);
  auto find = make_find({10, 10, 100, 100, 0});
  set_find_frames(find.get());
  EXPECT_NEAR(mean_brightness_along_line(&image, find.get(), 5, 0.5), 90, 1e-9);
  // Position -9 is row 10 - 9 = 1. That row is still in the picture, yet a mean of 0 is expected
  // so close to its border.
  EXPECT_EQ(mean_brightness_along_line(&image, find.get(), -9, 0.5), 0.0) << "row 1";
  EXPECT_EQ(mean_brightness_along_line(&image, find.get(), 400, 0.5), 0.0);
  auto beside = make_find({-500, 10, 100, 100, 0});
  set_find_frames(beside.get());
  // The window covers columns -500 to -400, so no pixel is read; the mean must then be exactly 0,
  // not the result of dividing by a count of 0.
  EXPECT_EQ(mean_brightness_along_line(&image, beside.get(), 5, 0.5), 0.0);
}

TEST(CrossProfile, HugeDepthsAndWidthsEndWhereTheLinesLeaveThePicture) {
  auto picture = drawn_picture(200, 240, [](int x, int y) { return (x + y) / 2; }, 0);
  image_context image = make_image_context(picture->get(), 0);
  auto reach = make_find({10, 10, 400, 400, 0});
  build_cross_profile(&image, reach.get(), 0, 0.2, nullptr);
  // Copied because the next build overwrites the global profile that it is compared with.
  const std::vector<double> expected(cross_profile, cross_profile + cross_profile_length);
  const auto start = std::chrono::steady_clock::now();
  auto huge = make_find({10, 10, 1e6, 1e6, 0});
  build_cross_profile(&image, huge.get(), 0, 0.2, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Depth 1e6 at step 0.2 would be 5,000,000 entries; the equal length shows that the profile is
  // cut where its lines leave the picture.
  ASSERT_EQ(cross_profile_length, static_cast<int>(expected.size()));
  for (int i = 0; i < cross_profile_length; i++)
    ASSERT_NEAR(cross_profile[i], expected[i], 1e-6) << i;
  // A rectangle beyond any picture's size places no point at all.
  auto beyond = make_find({10, 10, 1e9, 1e9, 0});
  build_cross_profile(&image, beyond.get(), 0, 0.2, nullptr);
  // Unlike the shallow find, which keeps the old profile, this one must reset the length to 0, so
  // that the previous build's entries are not taken for its own.
  EXPECT_EQ(cross_profile_length, 0);
}

}  // namespace
