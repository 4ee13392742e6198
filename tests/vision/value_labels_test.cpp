#include "app/vision/value_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/vision/colour_classes.h"
#include "app/vision/tools/colour_memo.h"
#include "app/vision/editor/measurement_editor.h"
#include "find_fixture.h"
#include "platform/vcl/screen_controls.h"
#include "app/shell/trace.h"
#include "shared/text_utils.h"
#include "tests/vcl/offscreen_app.h"

namespace {

struct application_first {
  application_first() { ensure_application(); }
};

// Labels on a chart that records what is drawn; picture rows from the top.
struct label_fixture {
  application_first application;
  TRChart chart{nullptr};
  mez_program program = make_mez_program();
  std::unique_ptr<mez_find> find = make_find({});
  ~label_fixture() { release_buffer(&program.graphic_items); }

  struct label {
    std::string text;
    double x, y;
    int size;
  };
  std::vector<label> labels() const {
    std::vector<label> out;
    for (int i = 0; i < chart.ItemCount(); i++) {
      const TRChart::TDrawn item = chart.ItemAt(i);
      if (item.kind == 3)
        out.push_back({std::string(item.text.begin(), item.text.end()), item.x1, item.y1,
                       item.text_size});
    }
    return out;
  }
  mez_program* with_chart() {
    program.chart = &chart;
    return &program;
  }
};

TEST(ValueLabels, TheValueRoundedAndRightAligned) {
  struct label_case {
    const char* title;
    const char* extra;
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {"Width", nullptr, 12.345, -1, "Width= 12.3"}, {"W", nullptr, 2.5, 0, "W=    2"},
      {"W", nullptr, 3.5, 0, "W=    4"},           {"W", nullptr, -0.125, -2, "W=-0.12"},
      {"Level", "X", 7.25, -1, "Level X=  7.2"},     {"", "X", 7, 0, " X=    7"},
      {"Big", nullptr, 123456.7, 0, "Big=123457"},
  };
  for (const label_case& c : cases) {
    SCOPED_TRACE(c.text);
    label_fixture f;
    std::strcpy(f.find->title, c.title);
    f.find->cell_values[8] = 5;
    f.find->cell_values[9] = -3;
    draw_value_label(f.find.get(), f.with_chart(), 100, 60, c.extra, c.value, c.digits, 1);
    const auto labels = f.labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, c.text);
    EXPECT_EQ(labels[0].x, 105);
    EXPECT_EQ(labels[0].y, picture_to_chart_y(&f.chart, 57));
    EXPECT_EQ(labels[0].size, 12);
    EXPECT_EQ(f.program.mark_template.mark_colour, VALUE_LABEL_COLOUR);
  }
}

TEST(ValueLabels, TheMarkColourWithAndWithoutALabel) {
  label_fixture f;
  f.program.mark_template.mark_colour = 0x111111;
  // No title and no extra text: no label, the colour still set.
  draw_value_label(f.find.get(), f.with_chart(), 10, 10, nullptr, 1, 0, 0);
  EXPECT_TRUE(f.labels().empty());
  EXPECT_EQ(f.program.mark_template.mark_colour, 0x2A2AA5);
  // Keeping the colour: the label in the colour as it was.
  f.program.mark_template.mark_colour = 0x111111;
  std::strcpy(f.find->title, "Light");
  draw_value_label_keep_colour(f.find.get(), &f.program, 10, 10, "", 90.5, 0);
  ASSERT_EQ(f.labels().size(), 1u);
  EXPECT_EQ(f.labels()[0].text, "Light =   90");
  EXPECT_EQ(f.program.mark_template.mark_colour, 0x111111);
  EXPECT_EQ(f.chart.ItemAt(0).data, 0x111111);
  // Without a chart nothing changes.
  label_fixture none;
  none.program.mark_template.mark_colour = 0x111111;
  std::strcpy(none.find->title, "Width");
  draw_value_label(none.find.get(), &none.program, 10, 10, nullptr, 1, 0, 0);
  EXPECT_EQ(none.program.mark_template.mark_colour, 0x111111);
  EXPECT_TRUE(none.labels().empty());
}

TEST(ValueLabels, ThePositionLabelCutsThePointAndTracesIt) {
  const int trace_was = ongo_trace_on;
  ongo_trace_on = 1;
  label_fixture f;
  std::strcpy(f.find->title, "Hole");
  f.find->cell_values[9] = 4;
  draw_position_label(f.find.get(), f.with_chart(), 12, -3, 12.9, -3.7);
  ASSERT_EQ(f.labels().size(), 1u);
  EXPECT_EQ(f.labels()[0].text, "Hole=12,-3");
  EXPECT_EQ(f.labels()[0].x, 12);
  EXPECT_EQ(f.labels()[0].y, picture_to_chart_y(&f.chart, 1));
  EXPECT_STREQ(guse, "Posit Hole=12,-3") << "the trace line";
  // Without a chart only the trace; without a title nothing.
  label_fixture none;
  std::strcpy(none.find->title, "Alone");
  draw_position_label(none.find.get(), &none.program, 1, 2, 1e300, -1e300);
  EXPECT_STREQ(guse, "Posit Alone=2147483647,-2147483648");
  label_fixture untitled;
  guse[0] = 0;
  draw_position_label(untitled.find.get(), untitled.with_chart(), 1, 2, 1, 2);
  EXPECT_TRUE(untitled.labels().empty());
  EXPECT_STREQ(guse, "");
  ongo_trace_on = trace_was;
}

TEST(ValueLabels, TheXAndYReadingsStandAtThePicturesMiddles) {
  label_fixture f;
  test_picture picture(640, 480, 1);
  image_context image = make_image_context(picture.get(), 0);
  f.find->cell_values[8] = 15;
  f.find->cell_values[9] = 25;
  draw_xy_value_labels(f.find.get(), f.with_chart(), &image, 1.23456, -7.5);
  const auto labels = f.labels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "X=[1.235]");
  EXPECT_EQ(labels[0].x, 320);
  EXPECT_EQ(labels[0].y, picture_to_chart_y(&f.chart, 25));
  EXPECT_EQ(labels[1].text, "Y=[-7.500]");
  EXPECT_EQ(labels[1].x, 15);
  EXPECT_EQ(labels[1].y, picture_to_chart_y(&f.chart, 240));
  label_fixture none;
  draw_xy_value_labels(none.find.get(), &none.program, &image, 1, 2);
  EXPECT_TRUE(none.labels().empty());
}

// ---------------------------------------------------------------- colour classes

colour_sample sample_of(unsigned char red, unsigned char green, unsigned char blue) {
  const unsigned char pixel[3] = {blue, green, red};
  return colour_sample_of_pixel(pixel);
}

TEST(ColourClasses, TheHueClosenessOfPureColours) {
  struct pure_case {
    const char* name;
    unsigned char r, g, b;
    float hue_red, hue_yellow, saturation, value;
  } cases[] = {
      {"red", 255, 0, 0, 1.0f, 2.0f / 3, 1, 1},      {"yellow", 255, 255, 0, 0.5f, 1.0f, 1, 1},
      {"green", 0, 255, 0, 0.0f, 2.0f / 3, 1, 1},    {"blue", 0, 0, 255, 0.5f, 0.0f, 1, 1},
      {"black", 0, 0, 0, 1.0f, 2.0f / 3, 0, 0},      {"grey", 128, 128, 128, 1.0f, 2.0f / 3, 0, 128 / 255.0f},
      {"magenta 300", 255, 0, 255, 0.75f, 1.0f / 3, 1, 1},
  };
  for (const pure_case& c : cases) {
    SCOPED_TRACE(c.name);
    const colour_sample s = sample_of(c.r, c.g, c.b);
    EXPECT_NEAR(s.hue_red, c.hue_red, 1e-6);
    EXPECT_NEAR(s.hue_yellow, c.hue_yellow, 1e-6);
    EXPECT_NEAR(s.saturation, c.saturation, 1e-6);
    EXPECT_NEAR(s.value, c.value, 1e-6);
    EXPECT_FLOAT_EQ(s.red, c.r / 255.0f);
    EXPECT_FLOAT_EQ(s.blue, c.b / 255.0f);
  }
}

colour_class class_of(int thing, float hue_yellow, float hue_red, float saturation,
                      float intensity) {
  colour_class c{};
  c.thing = thing;
  c.hue_yellow = hue_yellow;
  c.hue_red = hue_red;
  c.saturation = saturation;
  c.intensity = intensity;
  return c;
}

TEST(ColourClasses, TheNearestClassByTheFlags) {
  // Red, yellow, green, blue and black references.
  const colour_class classes[] = {
      class_of(11, 2.0f / 3, 1, 1, 1), class_of(12, 1, 0.5f, 1, 1), class_of(13, 2.0f / 3, 0, 1, 1),
      class_of(14, 0, 0.5f, 1, 1),     class_of(15, 2.0f / 3, 1, 0, 0),
  };
  struct classify_case {
    const char* what;
    colour_sample sample;
    int flags, thing, index;
  } cases[] = {
      {"red by hue", sample_of(250, 10, 10), 1, 11, 0},
      {"yellow by hue", sample_of(240, 230, 20), 1, 12, 1},
      {"green by hue", sample_of(20, 200, 30), 7, 13, 2},
      {"blue by hue", sample_of(10, 20, 250), 7, 14, 3},
      {"black by saturation and value", sample_of(5, 5, 5), 6, 15, 4},
      {"black by hue alone ties with red: the first", sample_of(0, 0, 0), 1, 11, 0},
      {"flags 0: every distance 0", sample_of(20, 200, 30), 0, 11, 0},
      {"flags 8 darker than every class", sample_of(0, 0, 0), 8, 11, 0},
      {"flags 8 brighter than black only", sample_of(200, 200, 200), 8, 11, 0},
      {"flags 32: red closeness alone", sample_of(20, 200, 30), 32, 13, 2},
      {"flags 64: red above the class", sample_of(10, 20, 250), 64, 11, 0},
      {"bits 4 and 16: intensity twice", sample_of(5, 5, 5), 20, 15, 4},
      {"other bits change nothing", sample_of(20, 200, 30), 1 | 128 | 256, 13, 2},
  };
  for (const classify_case& c : cases) {
    SCOPED_TRACE(c.what);
    nearest_colour_index = -1;
    EXPECT_EQ(nearest_colour_class(c.flags, c.sample, classes, 5), c.thing);
    EXPECT_EQ(nearest_colour_index, c.index);
  }
}

TEST(ColourClasses, TheLightLevelScalesTheIntensityBelow1) {
  const colour_class classes[] = {class_of(1, 0, 0, 0, 1.0f), class_of(2, 0, 0, 0, 0.999f),
                                  class_of(3, 0, 0, 0, 0.6f)};
  colour_sample s{};
  s.value = 0.6f;
  const double level_was = light_level_factor;
  light_level_factor = 2.0;
  EXPECT_EQ(nearest_colour_class(4, s, classes, 3), 2) << "classified at 0.999";
  light_level_factor = 1.0;
  EXPECT_EQ(nearest_colour_class(4, s, classes, 3), 3);
  light_level_factor = level_was;
  // No classes give 0.
  nearest_colour_index = 2;
  EXPECT_EQ(nearest_colour_class(7, s, classes, 0), 0);
  EXPECT_EQ(nearest_colour_index, 0);
  EXPECT_EQ(nearest_colour_class(7, s, nullptr, 5), 0);
  // A class whose distance is no number never wins.
  const colour_class odd[] = {class_of(8, 0, 0, 0, std::nanf("")), class_of(9, 0, 0, 0, 0.2f)};
  EXPECT_EQ(nearest_colour_class(4, s, odd, 2), 9);
}

// One plain pass over the classes in their order, every term weighed in
// double precision: the index of the first of the nearest (0 if none is
// nearer than infinity).
double plain_distance(int flags, const colour_class& c, const colour_sample& s,
                      double intensity) {
  const double hue_yellow = s.hue_yellow, hue_red = s.hue_red, saturation = s.saturation;
  double d = 0;
  if (flags & 1) d += std::fabs(c.hue_yellow - hue_yellow) + std::fabs(c.hue_red - hue_red);
  if (flags & 2) d += std::fabs(c.saturation - saturation);
  if (flags & 4) d += std::fabs(c.intensity - intensity);
  if (flags & 8) d += intensity > c.intensity ? intensity - c.intensity : 0.0;
  if (flags & 16) d += std::fabs(c.intensity - intensity);
  if (flags & 32) d += std::fabs(c.hue_red - hue_red);
  if (flags & 64) d += hue_red > c.hue_red ? hue_red - c.hue_red : 0.0;
  return d;
}

int plain_nearest(int flags, const std::vector<colour_class>& classes, const colour_sample& s,
                  double intensity) {
  int nearest = 0;
  double least = INFINITY;
  for (size_t k = 0; k < classes.size(); k++) {
    const double d = plain_distance(flags, classes[k], s, intensity);
    if (d < least) {
      least = d;
      nearest = static_cast<int>(k);
    }
  }
  return nearest;
}

// Many classes, with equal distances and classes of no number among them,
// and numbers at the ends of the float range: every flag combination and
// class count chooses what one plain pass over the classes chooses, the
// first of the nearest.
TEST(ColourClasses, ManyClassesChooseAsOnePassOverThemInOrder) {
  const double level_was = light_level_factor;
  light_level_factor = 1.0;
  std::mt19937 draw(7);
  // Few values, so that many distances are equal; then values far apart,
  // below the normal range and beyond any sum in single precision.
  const std::vector<float> usual = {0, 0.25f, 0.5f, 0.75f, 0.9f};
  const std::vector<float> extreme = {0,     1e-40f,  3e-40f,   1.2e-38f, 0.5f,
                                      3e38f, -3e38f, INFINITY, 0.5000001f};
  // The sample's value stays below 1, which the light level would cut.
  const std::vector<float> extreme_values = {0, 1e-40f, 0.5f, -3e38f, 0.5000001f};
  const auto any = [&](const std::vector<float>& of) { return of[draw() % of.size()]; };
  for (const int count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 20, 21, 23, 40}) {
    for (int round = 0; round < 12; round++) {
      const std::vector<float>& of = round < 8 ? usual : extreme;
      std::vector<colour_class> classes;
      for (int k = 0; k < count; k++)
        classes.push_back(class_of(100 + k, any(of), any(of), any(of), any(of)));
      if (round % 4 == 3) classes[draw() % count].hue_red = std::nanf("");
      if (round % 4 == 2) classes[draw() % count].intensity = std::nanf("");
      colour_sample s{};
      s.hue_yellow = any(of);
      s.hue_red = any(of);
      s.saturation = any(of);
      s.value = any(round < 8 ? usual : extreme_values);
      for (int flags = 0; flags < 128; flags++) {
        const int expected = plain_nearest(flags, classes, s, s.value);
        SCOPED_TRACE(testing::Message()
                     << count << " classes, round " << round << ", flags " << flags);
        ASSERT_EQ(nearest_colour_class(flags, s, classes.data(), count), 100 + expected);
        ASSERT_EQ(nearest_colour_index, expected);
      }
    }
  }
  // Equal distances whose sums round apart in single precision: the first
  // class's 1 + 2^-23 is a float, the second's 1 + 2^-24 + 2^-24 rounds to 1
  // twice on the way; the first still wins.
  const float half_step = std::ldexp(1.0f, -24);
  const colour_class rounded_apart[] = {class_of(31, 1, 2 * half_step, 0, 0),
                                        class_of(32, 1, half_step, half_step, 0)};
  colour_class_table table;
  prepare_colour_classes(&table, rounded_apart, 2);
  EXPECT_EQ(nearest_colour_class(3, colour_sample{}, table), 31);
  light_level_factor = level_was;
}

// Rows of pixels classified side by side: every pixel gets what a
// plain pass over the classes gives its own sample, and what classifying it
// alone gives (the class index left as the last pixel's), for every flag
// combination. The pixels hold greys from black to white, hues at 0, 60,
// 120, 240 and 300 degrees and either side of them, both sides of the wrap
// at red, and random colours; the classes are the pixels' own samples (so
// that distances are 0 and equal), copies of them, samples moved by one
// step of the float (estimates that tie or round apart while the distances
// differ) and random classes, 1 to 500 of them, at light levels that keep
// and that cut the intensity. Rows of kept samples (the pixels', a cell's
// all-zero sample, greys with a kept hue) choose as each alone too, and
// each pixel's class index is the one classifying it alone leaves.
TEST(ColourClasses, RowsOfPixelsChooseAsEachPixelAlone) {
  std::vector<unsigned char> pixels;
  const auto add = [&](int red, int green, int blue) {
    pixels.insert(pixels.end(), {static_cast<unsigned char>(blue),
                                 static_cast<unsigned char>(green),
                                 static_cast<unsigned char>(red)});
  };
  for (const int v : {0, 1, 2, 127, 128, 254, 255}) add(v, v, v);
  for (const int d : {0, 1}) {
    add(255, d, 0), add(255, 0, d), add(200, 100 + d, 100), add(200, 100, 100 + d);  // red's wrap
    add(255, 255 - d, 0), add(255 - d, 255, 0), add(d, 255, 0), add(0, 255, d);       // 60, 120
    add(0, d, 255), add(d, 0, 255), add(255 - d, 0, 255), add(255, 0, 255 - d);       // 240, 300
    add(1, d, 0), add(0, 1, d), add(d, 0, 1);                                         // darkest
  }
  std::mt19937 draw(11);
  for (int k = 0; k < 120; k++) add(draw() % 256, draw() % 256, draw() % 256);
  const int pixel_count = static_cast<int>(pixels.size() / 3);
  const auto sample_at = [&](int i) { return colour_sample_of_pixel(&pixels[3 * i]); };

  const auto classes_of = [&](int count) {
    std::vector<colour_class> classes;
    for (int k = 0; k < count; k++) {
      const colour_sample s = sample_at(draw() % pixel_count);
      colour_class c = class_of(100 + k, s.hue_yellow, s.hue_red, s.saturation, s.value);
      switch (draw() % 5) {
        case 0:  // the sample itself
          break;
        case 1:  // a copy of a class before
          if (k > 0) c = classes[draw() % k], c.thing = 100 + k;
          break;
        case 2:  // one step of the float away in one value
          c.hue_yellow = std::nextafter(c.hue_yellow, draw() % 2 ? 2.0f : -1.0f);
          c.intensity = std::nextafter(c.intensity, draw() % 2 ? 2.0f : -1.0f);
          break;
        case 3:
          c = class_of(100 + k, (draw() % 1001) / 1000.0f, (draw() % 1001) / 1000.0f,
                       (draw() % 1001) / 1000.0f, (draw() % 1001) / 1000.0f);
          break;
        default: {  // a value of no number, infinite, beyond any sum or below the normal range
          const float odd[] = {std::nanf(""), INFINITY, 3e38f, -3e38f, 1e-40f};
          (draw() % 2 ? c.hue_red : c.saturation) = odd[draw() % 5];
        }
      }
      classes.push_back(c);
    }
    return classes;
  };

  // Kept samples as the picture grid holds them: each pixel's, the all-zero
  // sample of a cell off the picture, and greys that kept the hue of the
  // colour before them.
  std::vector<colour_sample> kept;
  for (int i = 0; i < pixel_count; i++) kept.push_back(sample_at(i));
  kept.push_back(colour_sample{});
  colour_sample carried = sample_at(pixel_count - 1);
  for (const unsigned char v : {0, 128, 255}) {
    const unsigned char grey[3] = {v, v, v};
    set_colour_sample(&carried, grey);
    kept.push_back(carried);
  }
  const int kept_count = static_cast<int>(kept.size());

  // Both passes over rows: four pixels side by side, and eight where the
  // processor has AVX2.
  struct pass_put_back {
    ~pass_put_back() { colour_rows_eight_wide = colour_rows_can_be_eight_wide(); }
  } put_back;
  for (const bool eight_wide : {false, true}) {
    if (eight_wide && !colour_rows_can_be_eight_wide()) continue;
    colour_rows_eight_wide = eight_wide;
    SCOPED_TRACE(eight_wide ? "eight side by side" : "four side by side");
    const double level_was = light_level_factor;
    static colour_class_table table;
    std::vector<int32_t> things(pixel_count), indices(pixel_count), kept_things(kept_count);
    for (const int count : {1, 2, 3, 4, 5, 20, 41, 500}) {
      const std::vector<colour_class> classes = classes_of(count);
      prepare_colour_classes(&table, classes.data(), count);
      for (const double level : {1.0, 0.7, 1.6}) {
        light_level_factor = level;
        for (int flags = 0; flags < 128; flags++) {
          SCOPED_TRACE(testing::Message() << count << " classes, light level " << level
                                          << ", flags " << flags);
          nearest_colour_index = -1;
          classify_colour_pixels(flags, pixels.data(), pixel_count, table, things.data(),
                                 indices.data());
          int alone = 0;
          for (int i = 0; i < pixel_count; i++) {
            const colour_sample s = sample_at(i);
            float intensity = static_cast<float>(s.value * level);
            if (intensity >= 1.0f) intensity = 0.999f;
            const int expected = plain_nearest(flags, classes, s, intensity);
            ASSERT_EQ(things[i], 100 + expected) << "pixel " << i;
            ASSERT_EQ(nearest_colour_class(flags, s, table), things[i]) << "pixel " << i;
            ASSERT_EQ(indices[i], nearest_colour_index) << "pixel " << i;
            alone = nearest_colour_index;
          }
          classify_colour_pixels(flags, pixels.data(), pixel_count, table, things.data());
          EXPECT_EQ(nearest_colour_index, alone);
          classify_colour_samples(flags, kept.data(), kept_count, table, kept_things.data());
          const int kept_last = nearest_colour_index;
          for (int k = 0; k < kept_count; k++)
            ASSERT_EQ(kept_things[k], nearest_colour_class(flags, kept[k], table))
                << "sample " << k;
          EXPECT_EQ(kept_last, nearest_colour_index);
        }
      }
    }
    // Equal distances whose estimates round apart: black's closeness to
    // yellow is a float y of step 2^-24; the first class's distance is
    // 0 + 1 + 2^-23, the second's 2^-24 + 1 + 2^-24, which in single
    // precision rounds to 1 twice. The first wins, though its estimate is the
    // greater.
    light_level_factor = 1.0;
    {
      const colour_sample black = sample_of(0, 0, 0);
      const float half_step = std::ldexp(1.0f, -24);
      ASSERT_EQ(std::nextafter(black.hue_yellow, 1.0f) - black.hue_yellow, half_step);
      const colour_class rounded_apart[] = {
          class_of(41, black.hue_yellow, 0, 2 * half_step, 0),
          class_of(42, std::nextafter(black.hue_yellow, 1.0f), 0, half_step, 0)};
      prepare_colour_classes(&table, rounded_apart, 2);
      const unsigned char dark[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
      classify_colour_pixels(3, dark, 3, table, things.data());
      EXPECT_EQ(things[0], 41);
      EXPECT_EQ(things[2], 41);
    }
    // Rows of one to seven pixels, and no classes: every thing 0.
    const std::vector<colour_class> classes = classes_of(9);
    prepare_colour_classes(&table, classes.data(), 9);
    for (int length = 1; length <= 7; length++) {
      SCOPED_TRACE(testing::Message() << "a row of " << length);
      const int start = 13 * length;
      classify_colour_pixels(7, &pixels[3 * start], length, table, things.data());
      for (int i = 0; i < length; i++)
        EXPECT_EQ(things[i], nearest_colour_class(7, sample_at(start + i), table)) << "pixel " << i;
    }
    for (int length = 1; length <= 7; length++) {
      SCOPED_TRACE(testing::Message() << "a row of " << length << " kept samples");
      const int start = 13 * length;
      classify_colour_samples(7, &kept[start], length, table, kept_things.data());
      for (int i = 0; i < length; i++)
        EXPECT_EQ(kept_things[i], nearest_colour_class(7, kept[start + i], table))
            << "sample " << i;
    }
    prepare_colour_classes(&table, classes.data(), 0);
    things.assign(pixel_count, -1);
    indices.assign(pixel_count, -1);
    nearest_colour_index = 3;
    classify_colour_pixels(7, pixels.data(), pixel_count, table, things.data(), indices.data());
    EXPECT_EQ(std::count(things.begin(), things.end(), 0), pixel_count);
    EXPECT_EQ(std::count(indices.begin(), indices.end(), 0), pixel_count);
    EXPECT_EQ(nearest_colour_index, 0);
    kept_things.assign(kept_count, -1);
    nearest_colour_index = 3;
    classify_colour_samples(7, kept.data(), kept_count, table, kept_things.data());
    EXPECT_EQ(std::count(kept_things.begin(), kept_things.end(), 0), kept_count);
    EXPECT_EQ(nearest_colour_index, 0);
    light_level_factor = level_was;
  }
}

// The tools' colour memo gives every pixel what classifying it alone gives,
// and leaves the class index of the last: colours met again, colours that
// share a slot (three and four of them taking turns, so that they put each
// other out), a colour missed twice in one part, runs that cross the parts
// in which misses are classified together, and no classes.
TEST(ColourClasses, TheMemoAnswersAsClassifyingEachPixelAlone) {
  const double level_was = light_level_factor;
  light_level_factor = 1.0;
  std::mt19937 draw(23);
  std::vector<colour_class> classes;
  for (int k = 0; k < 20; k++)
    classes.push_back(class_of(200 + k, (draw() % 1001) / 1000.0f, (draw() % 1001) / 1000.0f,
                               k < 10 ? 0.8f : 0.4f, k < 10 ? 0.8f : 0.4f));
  classes[5] = classes[3], classes[5].thing = 205;  // equal distances: the first wins
  // Colours grouped by their slot, and groups of three and four that share
  // one.
  std::vector<std::vector<uint32_t>> by_slot(colour_class_memo::SLOTS);
  std::vector<std::vector<uint32_t>> sharing;
  for (int n = 0; n < 400000 && sharing.size() < 30; n++) {
    const uint32_t colour = draw() & 0xffffff;
    const unsigned char bytes[3] = {static_cast<unsigned char>(colour),
                                    static_cast<unsigned char>(colour >> 8),
                                    static_cast<unsigned char>(colour >> 16)};
    std::vector<uint32_t>& same = by_slot[colour_memo_slot(colour_memo_key(bytes))];
    same.push_back(colour);
    if (same.size() == 3 + sharing.size() % 2) sharing.push_back(same);
  }
  ASSERT_EQ(sharing.size(), 30u);
  std::vector<unsigned char> pixels;
  const auto add = [&](uint32_t colour) {
    pixels.insert(pixels.end(), {static_cast<unsigned char>(colour),
                                 static_cast<unsigned char>(colour >> 8),
                                 static_cast<unsigned char>(colour >> 16)});
  };
  for (int turn = 0; turn < 12; turn++)
    for (const std::vector<uint32_t>& group : sharing)
      for (const uint32_t colour : group) add(colour);
  const std::vector<uint32_t> few = {0x000000, 0xffffff, 0x2040c0, 0x808080, 0xc04020};
  for (int n = 0; n < 900; n++) add(few[draw() % few.size()]);
  for (int n = 0; n < 300; n++) add(draw() & 0xffffff);
  const int pixel_count = static_cast<int>(pixels.size() / 3);

  static colour_class_table table;
  static colour_class_memo memo;
  std::vector<int32_t> things(pixel_count);
  const int lengths[] = {1, 7, 256, 300, 2000};
  for (const int flags : {7, 3, 21, 127}) {
    SCOPED_TRACE(testing::Message() << "flags " << flags);
    prepare_colour_classes(&table, classes.data(), static_cast<int>(classes.size()));
    start_colour_memo(&memo, &table, flags);
    const auto thing_alone = [&](int i) {
      return nearest_colour_class(flags, colour_sample_of_pixel(&pixels[3 * i]), table);
    };
    // Twice over, the second time mostly from the memo, in runs of
    // several lengths.
    for (int round = 0; round < 2; round++) {
      int start = 0;
      for (int run = 0; start < pixel_count; run++) {
        const int length = std::min(pixel_count - start, lengths[run % 5]);
        nearest_colour_index = -1;
        memo_colour_classes(&memo, &pixels[3 * start], length, &things[start]);
        const int left = nearest_colour_index;
        for (int i = start; i < start + length; i++)
          ASSERT_EQ(things[i], thing_alone(i)) << "round " << round << ", pixel " << i;
        ASSERT_EQ(left, nearest_colour_index) << "round " << round << ", run from " << start;
        start += length;
      }
    }
    // One colour at a time through the same memo.
    for (int i = 0; i < pixel_count; i++) {
      const int thing = memo_colour_class(&memo, &pixels[3 * i]);
      const int index = nearest_colour_index;
      ASSERT_EQ(thing, thing_alone(i)) << "pixel " << i;
      ASSERT_EQ(index, nearest_colour_index) << "pixel " << i;
    }
  }
  prepare_colour_classes(&table, classes.data(), 0);
  start_colour_memo(&memo, &table, 7);
  things.assign(pixel_count, -1);
  nearest_colour_index = 4;
  memo_colour_classes(&memo, pixels.data(), pixel_count, things.data());
  EXPECT_EQ(std::count(things.begin(), things.end(), 0), pixel_count);
  EXPECT_EQ(nearest_colour_index, 0);
  light_level_factor = level_was;
}

}  // namespace
