// Cam_Calibrate_Distortion through the program run on dot patterns drawn
// here: a grid of equal dots in scan order with their variables, the size
// bounds, an area wider than the picture, the cross where the dot spacing
// is largest or smallest, one dot and none, the shown find's pixel dots,
// and the marks on a chart as a PNG.
#include "app/vision/tools/cam_calibrate_distortion_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find_fixture.h"
#include "picture_fixture.h"
#include "shared/variables.h"
#include "tool_item_fixture.h"
#include "tool_run_fixture.h"

namespace {

using tool_run::find_row;

constexpr int32_t BLUE = 0xFF0000, DARK_GREY = 0x222222, GREEN = 0x008000;

const std::vector<store_test::Row> dot_things = {{"White"}, {"Blue"}, {"Black"}};
// Name, "HR.", "HY.", "S.", "I." of white, a deep blue and black.
const std::vector<store_test::Row> dot_colours = {{"White", "1", "0.6667", "0", "1"},
                                                  {"Blue", "0.5", "0", "0.86", "0.86"},
                                                  {"Black", "1", "0.6667", "0", "0"}};

struct dot {
  int x, y, radius;
};
// White with blue dots (220, 30, 30 as blue, green, red).
test_picture dots(const std::vector<dot>& centres, int width, int height) {
  test_picture picture(width, height, 3, 255);
  for (const dot& d : centres)
    for (int y = d.y - d.radius; y <= d.y + d.radius; y++)
      for (int x = d.x - d.radius; x <= d.x + d.radius; x++)
        if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <= d.radius * d.radius)
          picture.set(x, y, 220, 30, 30);
  return picture;
}

std::vector<dot> grid(const std::vector<int>& xs, const std::vector<int>& ys, int radius) {
  std::vector<dot> all;
  for (int y : ys)
    for (int x : xs) all.push_back({x, y, radius});
  return all;
}

// The pixels of a drawn dot of the radius.
int dot_pixels(int radius) {
  int n = 0;
  for (int y = -radius; y <= radius; y++)
    for (int x = -radius; x <= radius; x++) n += x * x + y * y <= radius * radius;
  return n;
}

find_row distortion(double x, double y, double width, double depth, double minsize = 0,
                    double maxsize = 0, const char* thing = "Blue") {
  return {"CC", "Cam_Calibrate_Distortion", "CC",
          {std::to_string(x), std::to_string(y), std::to_string(width), std::to_string(depth),
           "0", "0", "0", "0", std::to_string(minsize), std::to_string(maxsize)},
          thing, "7"};
}

double variable(const char* name, int index) {
  double value = -1e9;
  get_variable(name, index, &value);
  return value;
}

// The last cross of half size 10 (the spacing's extreme) and the label.
struct extreme_mark {
  int x = -1, y = -1;
};
extreme_mark last_cross(mez_program& program) {
  extreme_mark found;
  for (const graphic_mark& m : marks_of(program))
    if (m.kind == 3 && m.x2 == 10) found = {m.x1, m.y1};
  return found;
}

class CamCalibrateDistortion : public tool_run::ToolRun {};

TEST_F(CamCalibrateDistortion, AGridOfEqualDotsInScanOrder) {
  test_picture picture = dots(grid({100, 150, 200}, {100, 150, 200}, 6), 300, 300);
  picture_chart shown(picture);
  build({distortion(50, 50, 200, 200)}, dot_things, dot_colours);
  program.chart = &shown.chart;
  run_measurement_program(0, picture.get(), &program);
  const mez_find* f = find_at(0);
  EXPECT_STREQ(f->prop_texts[10], "100.00000") << "the first of the equal blobs";
  EXPECT_EQ(f->prop_values[11], 106) << "its largest row";
  EXPECT_STREQ(f->prop_texts[12], " 9.00000");
  for (int k = 0; k < 9; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(variable("Obj_Loc_X", k), 100 + 50 * (k % 3));
    EXPECT_EQ(variable("Obj_Loc_Y", k), 106 + 50 * (k / 3));
  }
  // Even spacing does not curve: the cross stays at the largest blob.
  const extreme_mark cross = last_cross(program);
  EXPECT_EQ(cross.x, 100);
  EXPECT_EQ(cross.y, 106);
  int blob_crosses = 0;
  for (const graphic_mark& m : marks_of(program)) blob_crosses += m.kind == 3 && m.mark_colour == GREEN;
  EXPECT_EQ(blob_crosses, 10);
  shown.grab("cam_calibrate_distortion_marks");
  bool labelled = false;
  for (int i = 0; i < shown.chart.ItemCount(); i++)
    labelled = labelled || String(shown.chart.ItemAt(i).text.c_str()).utf8() == "CC=100,106";
  EXPECT_TRUE(labelled);
}

TEST_F(CamCalibrateDistortion, TheSizeBoundsKeepFromMinsizeToBelowMaxsize) {
  test_picture picture = dots(grid({100, 150, 200}, {100, 150, 200}, 6), 300, 300);
  const int p = dot_pixels(6);
  const struct {
    int minsize, maxsize, blobs;
  } cases[] = {{p, 1000, 9}, {p + 1, 1000, 0}, {0, p, 0},
               {0, p + 1, 9}, {p, p + 1, 9},
               {p + 1, 0, 9}};  // a maxsize of 0 keeps every size, whatever minsize says
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minsize << ".." << c.maxsize);
    build({distortion(50, 50, 200, 200, c.minsize, c.maxsize)}, dot_things, dot_colours);
    run_measurement_program(0, picture.get(), &program);
    EXPECT_EQ(find_at(0)->prop_values[12], c.blobs);
  }
}

// Columns off the picture classify as the all-zero colour: black, which
// here is its own class, not blue.
TEST_F(CamCalibrateDistortion, AnAreaWiderThanThePictureSeesBlackOutside) {
  test_picture picture = dots(grid({100, 150, 200}, {100, 150, 200}, 6), 300, 300);
  build({distortion(-20, 0, 340, 300, 0, 0, "Black")}, dot_things, dot_colours);
  run_measurement_program(0, picture.get(), &program);
  EXPECT_EQ(find_at(0)->prop_values[12], 2);
  EXPECT_EQ(variable("Obj_Loc_X", 0), -10.5);
  EXPECT_EQ(variable("Obj_Loc_X", 1), 309.5);
  EXPECT_EQ(variable("Obj_Loc_Y", 0), 299);
  build({distortion(-20, 0, 340, 300)}, dot_things, dot_colours);
  run_measurement_program(0, picture.get(), &program);
  EXPECT_EQ(find_at(0)->prop_values[12], 9);
}

// Offsets from (400, 400) whose gaps grow or shrink towards the middle in
// both directions: the cross marks the middle dot's point (its mean column
// and its largest row).
TEST_F(CamCalibrateDistortion, TheCrossStandsWhereTheSpacingIsMostExtreme) {
  const struct {
    const char* what;
    std::vector<int> offsets;
  } cases[] = {{"largest in the middle", {-180, -150, -110, -60, 0, 60, 110, 150, 180}},
               {"smallest in the middle", {-180, -120, -70, -30, 0, 30, 70, 120, 180}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> at;
    for (int o : c.offsets) at.push_back(400 + o);
    test_picture picture = dots(grid(at, at, 4), 800, 800);
    build({distortion(0, 0, 800, 800)}, dot_things, dot_colours);
    run_measurement_program(0, picture.get(), &program);
    EXPECT_EQ(find_at(0)->prop_values[12], 81);
    const extreme_mark cross = last_cross(program);
    EXPECT_NEAR(cross.x, 400, 5);
    EXPECT_NEAR(cross.y, 404, 5);
  }
}

TEST_F(CamCalibrateDistortion, OneDotOrNoneLeavesTheCrossAtTheBlobOrTheCorner) {
  make_variable("Obj_Loc_X", 0, -777);
  test_picture none = dots({}, 300, 300);
  build({distortion(50, 60, 200, 200)}, dot_things, dot_colours);
  run_measurement_program(0, none.get(), &program);
  EXPECT_EQ(find_at(0)->prop_values[10], 50);
  EXPECT_EQ(find_at(0)->prop_values[11], 60);
  EXPECT_EQ(find_at(0)->prop_values[12], 0);
  EXPECT_EQ(variable("Obj_Loc_X", 0), -777) << "no variable written";
  EXPECT_EQ(last_cross(program).x, 50);
  EXPECT_EQ(last_cross(program).y, 60);

  test_picture one = dots({{120, 140, 6}}, 300, 300);
  build({distortion(50, 60, 200, 200)}, dot_things, dot_colours);
  run_measurement_program(0, one.get(), &program);
  EXPECT_EQ(find_at(0)->prop_values[12], 1);
  EXPECT_EQ(variable("Obj_Loc_X", 0), 120);
  EXPECT_EQ(last_cross(program).x, 120);
  EXPECT_EQ(last_cross(program).y, 146);
}

TEST_F(CamCalibrateDistortion, TheBlobsAloneGiveTheirDistances) {
  test_picture picture = dots(grid({100, 150, 200}, {100, 160}, 6), 300, 300);
  build({distortion(0, 0, 300, 300)}, dot_things, dot_colours);
  run_measurement_program(0, picture.get(), &program);
  int number = 0;
  double distance = 0;
  ASSERT_EQ(nearest_blob(2, 1.0, 10.0, &number, &distance), 0);
  EXPECT_EQ(number, 1) << "the first of the two equally near";
  EXPECT_EQ(distance, 50);
  ASSERT_EQ(nearest_blob(2, 20.0, 1.0, &number, &distance), 0);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(distance, 60);
  EXPECT_EQ(nearest_blob(0, 1, 1, &number, &distance), -1);
  EXPECT_EQ(nearest_blob(7, 1, 1, &number, &distance), -1);
  test_picture one = dots({{120, 140, 6}}, 300, 300);
  run_measurement_program(0, one.get(), &program);
  EXPECT_EQ(nearest_blob(1, 1, 1, &number, &distance), -1);
}

// Pictures of one and two bytes a pixel: white dots on black, byte 0 read
// as all three colours.
TEST_F(CamCalibrateDistortion, GreyPicturesAreReadByByteZero) {
  for (int bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    test_picture picture(300, 300, bytes, 0);
    for (const dot& d : grid({100, 150, 200}, {100, 150, 200}, 6))
      for (int y = d.y - 6; y <= d.y + 6; y++)
        for (int x = d.x - 6; x <= d.x + 6; x++)
          if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <= 36) picture.set(x, y, 255, 0, 0);
    build({distortion(0, 0, 300, 300, 0, 0, "White")}, dot_things, dot_colours);
    run_measurement_program(0, picture.get(), &program);
    EXPECT_EQ(find_at(0)->prop_values[12], 9);
    EXPECT_EQ(variable("Obj_Loc_X", 8), 200);
  }
}

// The shown find in the edge-dots display: every pixel of the area dotted
// blue where it matched and dark grey elsewhere, then the chosen blob's
// pixels green.
TEST_F(CamCalibrateDistortion, TheShownFindsPixelsAreDotted) {
  test_picture picture = dots({{120, 140, 6}, {160, 140, 4}}, 300, 300);
  build({distortion(100, 120, 80, 40)}, dot_things, dot_colours);
  program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
  shown_find_reset reset;
  amez_shown_num = 0;
  run_measurement_program(0, picture.get(), &program);
  int blue = 0, grey = 0, green = 0;
  for (const graphic_mark& m : marks_of(program)) {
    if (m.kind != 2) continue;
    EXPECT_EQ(m.mark_colour, m.mark_fill_colour);
    blue += m.mark_colour == BLUE;
    grey += m.mark_colour == DARK_GREY;
    green += m.mark_colour == GREEN;
  }
  EXPECT_EQ(blue, dot_pixels(6) + dot_pixels(4));
  EXPECT_EQ(grey, 80 * 40 - blue);
  EXPECT_EQ(green, dot_pixels(6));
}

}  // namespace
