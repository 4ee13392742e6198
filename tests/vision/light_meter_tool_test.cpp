// Light_Meter through the program run on pictures drawn here: the level of
// the median colour per byte, the light sample and the run's light level
// that a later find's colour match uses, the rectangle and label on the
// chart in the colour of the level against its limits.
#include "app/vision/tools/light_meter_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/vision/colour_classes.h"
#include "picture_fixture.h"
#include "tool_item_fixture.h"

namespace {

using tool_run::find_row;

// Colours are packed with red in the lowest byte and blue in the highest, so 0x0000FF is red.
constexpr int32_t BLUE = 0xFF0000, RED = 0x0000FF, GREEN = 0x008000;

// The six inputs take properties 0 to 5, which puts the measured level in property 6, the slot the
// tests read. The default limits 0 and 1 span the full range of levels, so a test that passes none
// has its level within them.
find_row lamp(double x, double y, double width, double depth, double low = 0,
              double high = 1) {
  return {"Lamp", "Light_Meter", "Lamp",
          {std::to_string(x), std::to_string(y), std::to_string(width), std::to_string(depth),
           std::to_string(low), std::to_string(high)}};
}

// The right and bottom bounds are exclusive and nothing is clipped here, so the caller keeps the
// area inside the picture. The bytes come in the order blue, green, red.
void paint(test_picture& picture, int x0, int y0, int width, int height, unsigned char b,
           unsigned char g, unsigned char r) {
  for (int y = y0; y < y0 + height; y++)
    for (int x = x0; x < x0 + width; x++) picture.set(x, y, b, g, r);
}

class LightMeter : public tool_run::ToolRun {};

TEST_F(LightMeter, AUniformColourGivesItsValueToTheFindTheSampleAndTheRun) {
  test_picture picture(200, 100, 3);
  paint(picture, 0, 0, 200, 100, 40, 120, 200);
  build({lamp(10, 10, 80, 60)}, {}, {});
  // Cleared first, so that the values checked below can only come from this run.
  light_sample = {};
  run_measurement_program(0, picture.get(), &program);
  const mez_find* f = find_at(0);
  // The level is the largest of the three medians: of 40, 120 and 200 it is 200, and 200 / 255 =
  // 0.78431.
  EXPECT_NEAR(f->prop_values[6], 200.0 / 255, 1e-6);
  EXPECT_STREQ(f->prop_texts[6], " 0.78431");
  EXPECT_NEAR(f->result, 200.0 / 255, 1e-6);
  EXPECT_NEAR(light_level_factor, 200.0 / 255, 1e-6);
  EXPECT_NEAR(light_sample.red, 200.0 / 255, 1e-6);
  EXPECT_NEAR(light_sample.green, 120.0 / 255, 1e-6);
  EXPECT_NEAR(light_sample.blue, 40.0 / 255, 1e-6);
  // Red is the largest and blue the smallest: 60 x (120 - 40) / (200 - 40) = 30 degrees. The
  // saturation below is (200 - 40) / 200 = 0.8.
  EXPECT_NEAR(light_sample.hue, 30, 1e-4);
  EXPECT_NEAR(light_sample.saturation, 0.8, 1e-6);
  EXPECT_NEAR(light_sample.hue_red, 0.75, 1e-6);
  EXPECT_EQ(num_in_buffer(&tx_FIND), 1);
}

// The medians are taken per byte over the sampled grid.
TEST_F(LightMeter, MediansPerByte) {
  // With an even split the median is the lower of the two middle bytes. The two halves give blue
  // 10, green 100 and red 20, and the largest of these, 100, is the level. Too few samples or none
  // give level 0.
  const struct {
    const char* what;
    double x, y, width, depth;
    double level;  // times 255
  } cases[] = {
      // Left half (10, 200, 250), right half (240, 100, 20): (10, 100, 20),
      // which no pixel has.
      {"two halves", 0, 0, 100, 40, 100},
      {"one sampled pixel", 30, 5, 1, 1, 0},
      {"two sampled pixels give the smaller bytes", 49, 5, 2, 1, 100},
      {"a rectangle off the picture", 300, 10, 40, 40, 0},
      {"an empty rectangle", 10, 10, 0, 40, 0},
  };
  test_picture picture(100, 40, 3);
  paint(picture, 0, 0, 50, 40, 10, 200, 250);
  paint(picture, 50, 0, 50, 40, 240, 100, 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build({lamp(c.x, c.y, c.width, c.depth)}, {}, {});
    run_measurement_program(0, picture.get(), &program);
    EXPECT_NEAR(find_at(0)->prop_values[6], c.level / 255, 1e-6);
  }
  // Built again over the whole picture, because the last case left a program with an empty
  // rectangle.
  build({lamp(0, 0, 100, 40)}, {}, {});
  run_measurement_program(0, picture.get(), &program);
  EXPECT_NEAR(light_sample.red, 20.0 / 255, 1e-6);
  EXPECT_NEAR(light_sample.green, 100.0 / 255, 1e-6);
  EXPECT_NEAR(light_sample.blue, 10.0 / 255, 1e-6);
  // Half red and half blue: black.
  paint(picture, 0, 0, 50, 40, 0, 0, 255);
  paint(picture, 50, 0, 50, 40, 255, 0, 0);
  // Set away from 0 so that the run has to write the zeros; green still holds 100 / 255 from the
  // run before.
  light_sample.red = light_sample.blue = 1;
  run_measurement_program(0, picture.get(), &program);
  EXPECT_EQ(find_at(0)->prop_values[6], 0);
  EXPECT_EQ(light_sample.red, 0);
  EXPECT_EQ(light_sample.green, 0);
  EXPECT_EQ(light_sample.blue, 0);
}

// Columns on the grid of the whole rectangle are bright, the others dark:
// a rectangle partly outside is sampled at its own grid positions inside.
TEST_F(LightMeter, ARectanglePartlyOutsideIsMeasuredInside) {
  test_picture picture(200, 100, 3);
  for (int x = 0; x < 200; x++) {
    // One column in five is bright. A grid laid out afresh on the clipped part, with a finer step,
    // would take mostly dark columns and the median would fall to 20.
    const unsigned char v = x % 5 == 0 ? 230 : 20;
    paint(picture, x, 0, 1, 100, v, v, v);
  }
  // The left edges are multiples of 5, so steps of 5 from them stay on bright columns. The last
  // rectangle also starts above the picture and covers columns 0 to 45 of it.
  const struct {
    double x, y, width, depth;
  } cases[] = {{-50, 10, 100, 30}, {180, 80, 100, 30}, {-55, -20, 101, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    build({lamp(c.x, c.y, c.width, c.depth)}, {}, {});
    run_measurement_program(0, picture.get(), &program);
    EXPECT_NEAR(find_at(0)->prop_values[6], 230.0 / 255, 1e-6);
  }
}

TEST_F(LightMeter, TheRectangleAndLabelTakeTheColourOfTheLevelAgainstItsLimits) {
  test_picture picture(200, 100, 3);
  paint(picture, 0, 0, 200, 100, 40, 120, 200);
  // The level is 0.78 throughout and only the limits move: below the low one gives blue, above the
  // high one red, between them green. The X in the label marks a level outside its limits.
  const struct {
    double low, high;
    int32_t colour;
    const char* text;
  } cases[] = {
      {0.9, 1.0, BLUE, "Lamp X= 0.78"},
      {0.1, 0.5, RED, "Lamp X= 0.78"},
      // Limits between 0 and 1 separate levels as fractions of full
      // brightness.
      {0.5, 0.9, GREEN, "Lamp = 0.78"},
      {0.0, 1.0, GREEN, "Lamp = 0.78"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    find_row row = lamp(20, 10, 60, 41, c.low, c.high);
    // The offset moves the label alone; the rectangle is still expected from 20 to 20 + 60 = 80
    // and from row 10 to 10 + 41 = 51.
    row.offset_x = "7";
    row.offset_y = "-3";
    build({row}, {}, {});
    run_measurement_program(0, picture.get(), &program);
    int rectangles = 0, texts = 0;
    for (int i = 0; i < chart.ItemCount(); i++) {
      const TRChart::TDrawn d = chart.ItemAt(i);
      if (d.kind == 1) {
        rectangles++;
        EXPECT_EQ(d.data, c.colour);
        EXPECT_EQ(d.x1, 20);
        EXPECT_EQ(d.x2, 80);
        EXPECT_EQ(d.y1, chart_y_of_row(&chart, picture.get(), 10));
        EXPECT_EQ(d.y2, chart_y_of_row(&chart, picture.get(), 51));
      }
      if (d.kind == 3) {
        texts++;
        EXPECT_EQ(QString::fromStdWString(d.text).toStdString(), c.text);
        EXPECT_EQ(d.data, c.colour);
        EXPECT_EQ(d.x1, 50 + 7) << "the middle of the rectangle moved by the offset";
      }
    }
    // The checks in the loop pass unseen if nothing was drawn, so the counts are needed too.
    EXPECT_EQ(rectangles, 1);
    EXPECT_EQ(texts, 1);
  }
}

TEST_F(LightMeter, ALevelAtALimitIsWithinIt) {
  // Every byte is 255, which makes the level exactly 1.0, equal to the high limit.
  test_picture picture(60, 60, 3, 255);
  build({lamp(0, 0, 60, 60, 0.5, 1.0)}, {}, {});
  run_measurement_program(0, picture.get(), &program);
  ASSERT_EQ(find_at(0)->prop_values[6], 1.0);
  bool labelled = false;
  for (int i = 0; i < chart.ItemCount(); i++)
    if (chart.ItemAt(i).kind == 3) {
      labelled = true;
      EXPECT_EQ(QString::fromStdWString(chart.ItemAt(i).text).toStdString(), "Lamp = 1.00");
      EXPECT_EQ(chart.ItemAt(i).data, GREEN);
    }
  EXPECT_TRUE(labelled);
}

TEST_F(LightMeter, WithoutAChartThereIsNoLabelAndNoColourChange) {
  test_picture picture(60, 60, 3, 100);
  // The level 100 / 255 = 0.39 is below the low limit 0.9, so it would call for a colour change if
  // there were a chart.
  build({lamp(0, 0, 60, 60, 0.9, 1.0)}, {}, {}, false);
  // Emptied before the run, so that an item counted afterwards must have been drawn by it.
  chart.ClearGraf();
  run_measurement_program(0, picture.get(), &program);
  EXPECT_NEAR(find_at(0)->prop_values[6], 100.0 / 255, 1e-6);
  EXPECT_EQ(chart.ItemCount(), 0);
  EXPECT_EQ(program.mark_template.mark_colour, find_mark_colour);
  EXPECT_EQ(num_in_buffer(&program.graphic_items), 0) << "the tool draws no marks";
}

TEST_F(LightMeter, TheLevelIsTraced) {
  // 51 / 255 = 0.2, which the trace writes with eight decimals.
  test_picture picture(60, 60, 3, 51);
  build({lamp(0, 0, 60, 60)}, {}, {});
  trace_lines();
  run_measurement_program(0, picture.get(), &program);
  EXPECT_EQ(traced_with("Light_Level"), std::vector<std::string>{"Light_Level =0.20000000"});
}

// A bright patch (value 0.8) classified by intensity alone: as "bright"
// at the run's start, as "dim" once a Light_Meter find before it measured
// 0.78 (0.8 x 0.78 = 0.63).
TEST_F(LightMeter, ALaterFindsColourMatchSeesTheLevel) {
  test_picture picture(200, 100, 3);
  paint(picture, 0, 0, 100, 100, 40, 120, 200);
  paint(picture, 100, 0, 100, 100, 204, 204, 204);
  // The centre lies in the right half of the picture, while the meter's rectangle stays in the
  // left half, so the two finds see different colours.
  const find_row centre{"Patch", "Ellipse_Centre", "Patch", {"150", "50", "5"}, "bright", "4"};
  const std::vector<store_test::Row> things = {{"dim"}, {"bright"}};
  // The last cell is the intensity. Unscaled, 204 / 255 = 0.8 matches "bright"; scaled to 0.63 it
  // is nearer to 0.6, so the find that asks for "bright" fails.
  const std::vector<store_test::Row> colours = {{"dim", "0", "0", "0", "0.6"},
                                                {"bright", "0", "0", "0", "0.8"}};
  const struct {
    std::vector<find_row> finds;
    const char* error;
  } cases[] = {{{centre}, ""}, {{lamp(10, 10, 80, 80), centre}, "Not Found"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finds.size());
    build(c.finds, things, colours);
    run_measurement_program(0, picture.get(), &program);
    // The patch is the last find in both cases, at index 0 alone and at index 1 after the meter.
    EXPECT_STREQ(find_at(static_cast<int>(c.finds.size()) - 1)->error_text, c.error);
  }
  EXPECT_NEAR(light_level_factor, 200.0 / 255, 1e-6);
}

}  // namespace
