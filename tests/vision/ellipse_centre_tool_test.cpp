// Ellipse_Centre through the program run on pictures drawn here: the
// centre of a red elliptical band from a start inside it, a start on the
// colour, no colour at all and what it does to a later find, the step
// limit, the hue a grey probe keeps; and grey pictures of one and two bytes
// a pixel read by the three colour tools of this family without leaving a
// pixel.
#include "app/vision/tools/ellipse_centre_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/vision/tools/light_meter_tool.h"
#include "find_fixture.h"
#include "picture_fixture.h"
#include "tool_item_fixture.h"

namespace {

using tool_run::find_row;

constexpr int32_t BLUE = 0xFF0000, GREEN = 0x008000;

const std::vector<store_test::Row> grey_and_red_things = {{"Grey"}, {"Red"}};
const std::vector<store_test::Row> grey_and_red = {{"Grey", "1", "0.6667", "0", "0.5"},
                                                   {"Red", "1", "0.6667", "0.85", "0.784"}};

find_row centre(double x, double y, double steps = 400, const char* thing = "Red",
                const char* flags = "7") {
  return {"EC", "Ellipse_Centre", "EC",
          {std::to_string(x), std::to_string(y), std::to_string(steps)}, thing, flags};
}

// Grey 128 with a red band between the ellipses of half axes 120 x 60 and
// 150 x 90 around (321, 207).
test_picture red_band() {
  test_picture picture(640, 480, 3, 128);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      const double dx = x - 321, dy = y - 207;
      const double inner = dx * dx / (120.0 * 120) + dy * dy / (60.0 * 60);
      const double outer = dx * dx / (150.0 * 150) + dy * dy / (90.0 * 90);
      if (inner >= 1 && outer < 1) picture.set(x, y, 30, 30, 200);
    }
  return picture;
}

class EllipseCentre : public tool_run::ToolRun {};

TEST_F(EllipseCentre, TheCentreOfARedBandFromAStartInside) {
  test_picture picture = red_band();
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{300, 190}, {360.5, 230.7}}) {
    SCOPED_TRACE(x);
    build({centre(x, y)}, grey_and_red_things, grey_and_red);
    run_measurement_program(0, picture.get(), &program);
    const mez_find* f = find_at(0);
    EXPECT_STREQ(f->error_text, "");
    EXPECT_EQ(f->result_extra, 0);
    EXPECT_NEAR(f->prop_values[3], 321, 1);
    EXPECT_NEAR(f->prop_values[4], 207, 1);
    EXPECT_EQ(f->prop_values[4], std::trunc(f->prop_values[4])) << "the row of pass 0's middle";
    // The two middles, blue after pass 0 and green after pass 1.
    const std::vector<graphic_mark> marks = marks_of(program);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].mark_colour, BLUE);
    EXPECT_EQ(marks[1].mark_colour, GREEN);
    EXPECT_EQ(marks[1].x1, static_cast<int>(f->prop_values[3]));
    EXPECT_EQ(marks[1].y1, static_cast<int>(f->prop_values[4]));
    EXPECT_EQ(marks[1].x2, 20);
    EXPECT_EQ(num_in_buffer(&tx_FIND), 1);
  }
}

TEST_F(EllipseCentre, AStartOnTheColourIsTheCentreTruncated) {
  test_picture picture = red_band();
  build({centre(321.7, 130.6)}, grey_and_red_things, grey_and_red);
  run_measurement_program(0, picture.get(), &program);
  EXPECT_EQ(find_at(0)->prop_values[3], 321);
  EXPECT_EQ(find_at(0)->prop_values[4], 130);
  EXPECT_STREQ(find_at(0)->prop_texts[3], "321.00000");
}

TEST_F(EllipseCentre, NoColourIsNotFoundAndALaterFindReferringToItFails) {
  test_picture picture(640, 480, 3, 128);
  const find_row later{"Lamp", "Light_Meter", "", {"{EC.ec_Mid_xx}", "0", "10", "10", "0", "1"}};
  build({centre(300, 190), later}, grey_and_red_things, grey_and_red);
  find_at(0)->prop_values[3] = find_at(0)->prop_values[4] = 99;
  run_measurement_program(0, picture.get(), &program);
  const mez_find* f = find_at(0);
  EXPECT_STREQ(f->error_text, "Not Found");
  EXPECT_EQ(f->result_extra, 1) << "tl_errors";
  EXPECT_EQ(f->prop_values[3], 0);
  EXPECT_EQ(f->prop_values[4], 0);
  EXPECT_STREQ(find_at(1)->error_text, "Referanced Result Failure [EC]");
  EXPECT_EQ(num_in_buffer(&tx_FIND), 1) << "the later find did not run";
}

// On grey alone, with the probes shown: blue circles for every probe
// taken, none for the middles.
TEST_F(EllipseCentre, TheStepsOfEachDirection) {
  test_picture picture(640, 480, 3, 128);
  const struct {
    double steps;
    size_t probes;
  } cases[] = {{0, 0}, {-3, 0}, {1, 2}, {2.9, 4}, {5000, 2400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    build({centre(300, 190, c.steps)}, grey_and_red_things, grey_and_red);
    program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
    amez_shown_num = 0;
    run_measurement_program(0, picture.get(), &program);
    EXPECT_STREQ(find_at(0)->error_text, "Not Found");
    const std::vector<graphic_mark> marks = marks_of(program);
    EXPECT_EQ(marks.size(), c.probes);
    for (const graphic_mark& m : marks) EXPECT_EQ(m.mark_colour, BLUE);
  }
}

TEST_F(EllipseCentre, TheShownFindsProbesAndHitsAreCircled) {
  test_picture picture = red_band();
  build({centre(300, 190)}, grey_and_red_things, grey_and_red);
  program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
  amez_shown_num = 0;
  run_measurement_program(0, picture.get(), &program);
  int hits = 0;
  for (const graphic_mark& m : marks_of(program)) hits += m.mark_colour == GREEN;
  EXPECT_EQ(hits, 4 + 1) << "a hit in each direction of both passes, and the last middle";
}

// Probes judged by their hue alone: a grey probe carries the hue of the
// probe before it, 0 for the run's first.
TEST_F(EllipseCentre, AGreyProbeKeepsTheLastHue) {
  test_picture picture(400, 400, 3, 128);
  for (int y = 150; y < 250; y++)
    for (int x = 150; x < 250; x++) picture.set(x, y, 30, 200, 30);
  const std::vector<store_test::Row> things = {{"Green"}, {"Red"}};
  const std::vector<store_test::Row> colours = {{"Green", "0", "0.6667", "0", "0"},
                                                {"Red", "1", "0.6667", "0", "0"}};
  const struct {
    double x, y;
    const char* error;
  } cases[] = {{200, 200, "Not Found"}, {300, 300, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    build({centre(c.x, c.y, 140, "Red", "1")}, things, colours);
    run_measurement_program(0, picture.get(), &program);
    EXPECT_STREQ(find_at(0)->error_text, c.error);
  }
  EXPECT_EQ(find_at(0)->prop_values[3], 300);
}

TEST_F(EllipseCentre, TheStartAndAFailedPassAreTraced) {
  test_picture picture(640, 480, 3, 128);
  build({centre(300.9, 190, 3)}, grey_and_red_things, grey_and_red);
  trace_lines();
  run_measurement_program(0, picture.get(), &program);
  EXPECT_EQ(traced_with("MEC 0"), std::vector<std::string>{"MEC 0 =300"});
  EXPECT_EQ(traced_with("### Fi Flts"), std::vector<std::string>{"### Fi Flts =1"});
}

// Pictures of one and two bytes a pixel are grey: byte 0 stands for blue,
// green and red (the second byte of two is no colour). Finds near the
// picture's corners reach past it, where nothing is read.
TEST_F(EllipseCentre, GreyPicturesAreReadByByteZero) {
  const std::vector<store_test::Row> things = {{"Grey"}, {"Red"}};
  const std::vector<store_test::Row> colours = {{"Grey", "1", "0.6667", "0", "0.588"},
                                                {"Red", "1", "0.6667", "0.85", "0.784"}};
  for (int bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    test_picture picture(40, 30, bytes, 150);
    if (bytes == 2)
      for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) picture.rows[y][2 * x + 1] = 7;
    const find_row lamp{"Lamp", "Light_Meter", "Lamp", {"-10", "-10", "60", "50", "0", "1"}};
    const find_row ring{"Ring", "Ring", "Ring",
                        {"36", "3", "0", "30", "0.1", "3", "1", "0.1", "0.1"}};
    build({lamp, ring, centre(1, 28, 30, "Grey")}, things, colours);
    run_measurement_program(0, picture.get(), &program);
    EXPECT_NEAR(find_at(0)->prop_values[6], 150.0 / 255, 1e-6);
    EXPECT_NEAR(light_sample.red, 150.0 / 255, 1e-6);
    EXPECT_EQ(light_sample.saturation, 0);
    EXPECT_NEAR(find_at(1)->prop_values[12], 150.0 / 255, 1e-6);
    EXPECT_EQ(find_at(1)->prop_values[13], 0);
    EXPECT_STREQ(find_at(2)->error_text, "");
    EXPECT_EQ(find_at(2)->prop_values[3], 1);
    EXPECT_EQ(find_at(2)->prop_values[4], 28);
  }
}

}  // namespace
