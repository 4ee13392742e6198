// Object_Locate through the program run on pictures drawn here: the centre
// of a red disc on a green belt at several grid steps and window angles,
// two discs, a window over the picture's border, a single sample, no match,
// the dots of the shown find and the label, on a chart shown as a PNG.
#include "app/vision/tools/object_locate_tool.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/vision/colour_classes.h"
#include "app/vision/find_services.h"
#include "shared/percentiles.h"
#include "find_fixture.h"
#include "picture_fixture.h"
#include "tool_item_fixture.h"
#include "tool_run_fixture.h"

namespace {

using tool_run::find_row;

constexpr int32_t BLUE = 0xFF0000, GREEN = 0x008000;

const std::vector<store_test::Row> colour_things = {{"Belt"}, {"Red"}, {"White"}};
// Name, "HR.", "HY.", "S.", "I." of pure green, red and white.
const std::vector<store_test::Row> colour_rows = {{"Belt", "0", "0.6667", "0.75", "0.63"},
                                                  {"Red", "1", "0.6667", "1", "1"},
                                                  {"White", "1", "0.6667", "0", "1"}};

// A green belt (40, 160, 40) with red discs (220, 30, 30) of the radii.
test_picture belt(const std::vector<std::array<int, 3>>& discs, int width = 800,
                  int height = 600) {
  test_picture picture(width, height, 3);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      bool red = false;
      for (const auto& d : discs)
        red = red || (x - d[0]) * (x - d[0]) + (y - d[1]) * (y - d[1]) <= d[2] * d[2];
      if (red)
        picture.set(x, y, 30, 30, 220);
      else
        picture.set(x, y, 40, 160, 40);
    }
  return picture;
}

find_row locate(double x, double y, double width, double depth, double angle, double step,
                const char* thing = "Red") {
  return {"OL", "Object_Locate", "OL",
          {std::to_string(x), std::to_string(y), std::to_string(width), std::to_string(depth),
           std::to_string(angle), "0", "0", "", std::to_string(step), "50", "50"},
          thing, "7"};
}

class ObjectLocate : public tool_run::ToolRun {
 protected:
  // Whether the chart shows the text.
  static bool chart_shows(const TRChart& chart, const std::string& text) {
    for (int i = 0; i < chart.ItemCount(); i++)
      if (chart.ItemAt(i).kind == 3 && String(chart.ItemAt(i).text.c_str()).utf8() == text)
        return true;
    return false;
  }
};

TEST_F(ObjectLocate, TheCentreOfARedDiscAtEachStepAndAngle) {
  test_picture picture = belt({{400, 300, 30}});
  const struct {
    double step, angle, x, y;  // the window's origin for its angle
  } cases[] = {{1, 0, 300, 200},  {2, 0, 300, 200},    {2.9, 0, 300, 200}, {0, 0, 300, 200},
               {-3, 0, 300, 200}, {1, 30, 380, 160}, {2, -20, 300, 260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " angle " << c.angle);
    build({locate(c.x, c.y, 200, 200, c.angle, c.step)}, colour_things, colour_rows);
    run_measurement_program(0, picture.get(), &program);
    const mez_find* f = find_at(0);
    EXPECT_NEAR(f->prop_values[11], 400, 1);
    EXPECT_NEAR(f->prop_values[12], 300, 1);
    EXPECT_EQ(f->prop_values[11], std::trunc(f->prop_values[11]));
    EXPECT_STREQ(f->error_text, "");
  }
}

// Equal discs: the lower median of all the red samples is the last column
// of the left disc, between the two; the rows are shared.
TEST_F(ObjectLocate, TwoDiscsGiveTheMediansOfBoth) {
  test_picture picture = belt({{200, 300, 30}, {600, 300, 30}});
  build({locate(100, 200, 600, 200, 0, 1)}, colour_things, colour_rows);
  run_measurement_program(0, picture.get(), &program);
  EXPECT_EQ(find_at(0)->prop_values[11], 230);
  EXPECT_NEAR(find_at(0)->prop_values[12], 300, 1);
}

// Red on the picture's two outermost rows and columns and a disc near the
// corner: only samples 2 pixels inside count, so the border does not pull
// the median off the disc.
TEST_F(ObjectLocate, AWindowOverTheBorderKeepsOnlySamplesInside) {
  test_picture picture = belt({{40, 40, 12}});
  for (int i = 0; i < 800; i++)
    for (int k = 0; k < 2; k++) {
      picture.set(i, k, 30, 30, 220);
      if (i < 600) picture.set(k, i, 30, 30, 220);
    }
  build({locate(-100, -100, 300, 300, 0, 1)}, colour_things, colour_rows);
  run_measurement_program(0, picture.get(), &program);
  EXPECT_NEAR(find_at(0)->prop_values[11], 40, 1);
  EXPECT_NEAR(find_at(0)->prop_values[12], 40, 1);
}

TEST_F(ObjectLocate, ASingleSampleOrNoMatchGivesZeros) {
  test_picture one = belt({});
  one.set(400, 300, 30, 30, 220);
  test_picture none = belt({});
  const struct {
    const char* what;
    test_picture* picture;
    find_row row;
  } cases[] = {{"one red pixel", &one, locate(300, 200, 200, 200, 0, 1)},
               {"no red", &none, locate(300, 200, 200, 200, 0, 1)},
               {"a window off the picture", &one, locate(5000, 5000, 200, 200, 0, 1)},
               {"a depth of 2", &one, locate(300, 299, 200, 2, 0, 1)},
               {"a width of 0", &one, locate(400, 200, 0, 200, 0, 1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build({c.row}, colour_things, colour_rows);
    find_at(0)->prop_values[11] = find_at(0)->prop_values[12] = 77;
    run_measurement_program(0, c.picture->get(), &program);
    const mez_find* f = find_at(0);
    EXPECT_STREQ(f->error_text, "");
    EXPECT_STREQ(f->prop_texts[11], " 0.00000");
    EXPECT_EQ(f->prop_values[11], 0);
    EXPECT_EQ(f->prop_values[12], 0);
    EXPECT_TRUE(chart_shows(chart, "OL=0,0"));
  }
}

// A colour the program lacks is class 0, the belt's: the belt is found.
TEST_F(ObjectLocate, TheFirstColourStandsForAnUnknownName) {
  test_picture picture = belt({{400, 300, 30}});
  build({locate(300, 200, 200, 200, 0, 1, "Blue")}, colour_things, colour_rows);
  run_measurement_program(0, picture.get(), &program);
  EXPECT_NEAR(find_at(0)->prop_values[11], 399, 1);
  EXPECT_NEAR(find_at(0)->prop_values[12], 299, 1);
}

// The shown find in the edge-dots display: a green dot with the blue fill
// at every kept sample, the label at the median; the chart as a PNG.
TEST_F(ObjectLocate, TheShownFindsKeptSamplesAreDottedOnThePicture) {
  test_picture picture = belt({{400, 300, 30}, {560, 420, 20}});
  picture_chart shown(picture);
  build({locate(300, 200, 320, 280, 0, 4)}, colour_things, colour_rows);
  program.chart = &shown.chart;
  program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
  shown_find_reset reset;
  amez_shown_num = 0;
  run_measurement_program(0, picture.get(), &program);
  int dots = 0;
  for (const graphic_mark& m : marks_of(program)) {
    if (m.kind != 1 || m.x2 != 2) continue;
    dots++;
    EXPECT_EQ(m.mark_colour, GREEN);
    EXPECT_EQ(m.mark_fill_colour, BLUE);
    const unsigned char* p = picture_pixel(picture.get(), m.x1, m.y1);
    EXPECT_EQ(p[2], 220) << m.x1 << "," << m.y1;
  }
  // Every fourth pixel of both discs in each direction.
  EXPECT_GT(dots, (2827 + 1256) / 16 - 30);
  EXPECT_LT(dots, (2827 + 1256) / 16 + 30);
  const QImage drawn = shown.grab("object_locate_marks");
  EXPECT_TRUE(colour_near(drawn, 400, 300, QColor(0, 0, 255)) ||
              colour_near(drawn, 400, 300, QColor(0, 128, 0)));
  const std::string label = "OL=" + std::to_string(static_cast<int>(find_at(0)->prop_values[11])) +
                            "," + std::to_string(static_cast<int>(find_at(0)->prop_values[12]));
  EXPECT_TRUE(chart_shows(shown.chart, label)) << label;
}

// Pictures of one and two bytes a pixel read byte 0 as all three colours:
// a white disc on black is found as white.
TEST_F(ObjectLocate, GreyPicturesAreReadByByteZero) {
  for (int bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    test_picture picture(800, 600, bytes, 0);
    for (int y = 270; y <= 330; y++)
      for (int x = 370; x <= 430; x++)
        if ((x - 400) * (x - 400) + (y - 300) * (y - 300) <= 900) picture.set(x, y, 255, 0, 0);
    build({locate(300, 200, 200, 200, 0, 1, "White")}, colour_things, colour_rows);
    run_measurement_program(0, picture.get(), &program);
    EXPECT_NEAR(find_at(0)->prop_values[11], 400, 1);
    EXPECT_NEAR(find_at(0)->prop_values[12], 300, 1);
  }
}

// Forty classes of ten things, some the same reference values under other
// things (ties the first of them wins), on a picture of patches of the
// classes' own colours, greys, hues either side of red's wrap-around and
// noise: at each step, angle and set of class flags the tool counts and
// dots the very samples that classifying each pixel alone, in the walk's
// order, picks out, and leaves the last sample's class index.
TEST_F(ObjectLocate, ManyClassesAndTiesCountTheSamplesEachPixelAloneGives) {
  std::vector<store_test::Row> things, colours;
  for (int t = 0; t < 10; t++) things.push_back({"T" + std::to_string(t)});
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  const auto text = [](float v) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "%.4f", v);
    return std::string(cell);
  };
  for (int k = 0; k < 40; k++) {
    colour_sample s{};
    s.hue = 360.0f * (k % 12) / 12;
    set_hue_closeness(&s);
    std::vector<std::string> row = {"T" + std::to_string(k % 10), text(s.hue_red),
                                    text(s.hue_yellow), text(k < 20 ? 0.8f : unit(random)),
                                    text(k % 3 == 0 ? 0.5f : unit(random))};
    // Classes 30..39 repeat 0..9's values under the thing three along.
    if (k >= 30) {
      row = colours[k - 30];
      row[0] = "T" + std::to_string((k + 3) % 10);
    }
    colours.push_back(row);
  }
  test_picture picture(400, 300, 3);
  const std::array<std::array<unsigned char, 3>, 8> palette = {
      {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {1, 0, 255}, {0, 1, 255},
       {0, 255, 255}, {255, 0, 0}, {51, 204, 102}}};
  for (int y = 0; y < 300; y++)
    for (int x = 0; x < 400; x++) {
      const int patch = (x / 23 + 3 * (y / 17)) % 12;
      std::array<unsigned char, 3> bgr;
      if (patch < 8) {
        bgr = palette[patch];
      } else {
        for (unsigned char& b : bgr) b = static_cast<unsigned char>(random() & 255);
      }
      picture.set(x, y, bgr[0], bgr[1], bgr[2]);
    }
  const struct {
    double step, angle;
    const char* flags;
  } cases[] = {{1, 0, "7"}, {1, 25, "3"}, {3, -40, "29"}, {2, 90, "98"}, {1, 0, "1"}};
  shown_find_reset reset;
  amez_shown_num = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " angle " << c.angle << " flags "
                                    << c.flags);
    find_row row = locate(40, 30, 300, 220, c.angle, c.step, "T3");
    row.class_flags = c.flags;
    build({row}, things, colours);
    program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
    run_measurement_program(0, picture.get(), &program);
    mez_find* f = find_at(0);
    ASSERT_EQ(colour_class_count, 40);
    const std::vector<int32_t> x_counts(x_histogram, x_histogram + SEARCH_LIMIT);
    const std::vector<int32_t> y_counts(y_histogram, y_histogram + SEARCH_LIMIT);
    const int last_index = nearest_colour_index;
    std::vector<std::array<int, 2>> dots;
    for (const graphic_mark& m : marks_of(program))
      if (m.kind == 1 && m.x2 == 2) dots.push_back({static_cast<int>(m.x1), static_cast<int>(m.y1)});

    // One pixel at a time over the same walk.
    static colour_class_table table;
    prepare_colour_classes(&table, colour_classes, colour_class_count);
    const image_context image = make_image_context(picture.get(), 0);
    const int step = static_cast<int>(c.step);
    std::vector<int32_t> x_alone(SEARCH_LIMIT), y_alone(SEARCH_LIMIT);
    std::vector<std::array<int, 2>> dots_alone;
    int index_alone = -1, samples = 0;
    walk_find_lines(f, step, [&](int w) {
      walk_scan_line(&image, f, w, step, [&](int, double x, double y) {
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        const unsigned char* pixel = picture_pixel(picture.get(), ix, iy);
        if (pixel == nullptr) return;
        samples++;
        const int thing =
            nearest_colour_class(f->class_flags, colour_sample_of_pixel(pixel), table);
        index_alone = nearest_colour_index;
        if (thing != f->thing_index) return;
        x_alone[ix]++;
        y_alone[iy]++;
        dots_alone.push_back({ix, iy});
      });
    });
    // Some samples and far from all of them are the thing's.
    EXPECT_GT(samples, 2000);
    EXPECT_GT(dots_alone.size(), 50u);
    EXPECT_LT(dots_alone.size(), static_cast<size_t>(samples) / 2);
    EXPECT_EQ(x_counts, x_alone);
    EXPECT_EQ(y_counts, y_alone);
    EXPECT_EQ(dots, dots_alone);
    EXPECT_EQ(last_index, index_alone);
    EXPECT_EQ(f->prop_values[11], cutlist_long(x_alone.data(), 50, SEARCH_LIMIT));
    EXPECT_EQ(f->prop_values[12], cutlist_long(y_alone.data(), 50, SEARCH_LIMIT));
  }
}

// The demo's exit program: its Object_Locate finds the red disc of its
// picture (centre (270, 200) of the bottom-up picture, radius 14), its
// Twig the two green stalks of columns 180..183 and 210..213.
class DemoColourFinds : public ::ToolRun {};

TEST_F(DemoColourFinds, TheExitProgramLocatesTheRedProductAndTheStalks) {
  ASSERT_NO_FATAL_FAILURE(run_demo_exit_program());
  const mez_find* product = find_named("Product");
  const mez_find* stalks = find_named("Stalks");
  ASSERT_NE(product, nullptr);
  ASSERT_NE(stalks, nullptr);
  EXPECT_STREQ(product->error_text, "");
  EXPECT_NEAR(product->prop_values[11], 270, 1);
  EXPECT_NEAR(product->prop_values[12], 200, 1);
  EXPECT_EQ(stalks->prop_values[6], 181.5);
  EXPECT_EQ(stalks->prop_values[7], 180);
  ASSERT_EQ(stalks->point_count, 2);
  EXPECT_EQ(stalks->points[1].x, 211.5);
  // Both ran and were filed, one after the other.
  const int filed = num_in_buffer(&tx_FIND);
  int at_product = -1, at_stalks = -1;
  for (int i = 0; i < filed; i++) {
    const char* name = static_cast<mez_find*>(position_in_buffer(&tx_FIND, i))->name;
    if (std::strcmp(name, "Product") == 0) at_product = i;
    if (std::strcmp(name, "Stalks") == 0) at_stalks = i;
  }
  ASSERT_GE(at_product, 0);
  EXPECT_EQ(at_stalks, at_product + 1);
}

}  // namespace
