// Ring through the program run on pictures drawn here: flaws of an annulus
// by the absolute, relative and edge tests, glare and the zone around it
// left out, the marks by display flags, the edge cases of the scan, and a
// work map that cannot be had.
#include "app/vision/tools/ring_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/vision/tools/light_meter_tool.h"
#include "find_fixture.h"
#include "picture_fixture.h"
#include "platform/ueye/image_files.h"
#include "tool_item_fixture.h"

namespace {

using tool_run::find_row;

constexpr int32_t BLUE = 0xFF0000, GREEN = 0x008000, LIME = 0x00FF00, YELLOW = 0x00FFFF,
                  AQUA = 0xFFFF00, PALE_GREEN = 0xC0DCC0;

std::string text_of(double v) {
  char t[64];
  std::snprintf(t, sizeof t, "%.17g", v);
  return t;
}

struct ring_settings {
  double x, y, low, high;
  double min_sat = 0, sat_pix = 3, absolute = 1.0, relative = 0.1, edge = 0.1;
};

find_row ring(const ring_settings& r) {
  return {"Ring", "Ring", "Ring",
          {text_of(r.x), text_of(r.y), text_of(r.low), text_of(r.high), text_of(r.min_sat),
           text_of(r.sat_pix), text_of(r.absolute), text_of(r.relative), text_of(r.edge)}};
}

// A Light_Meter over the whole picture.
find_row lamp(const test_picture& picture) {
  return {"Lamp", "Light_Meter", "",
          {"0", "0", std::to_string(picture.view.columns), std::to_string(picture.view.rows),
           "0", "1"}};
}

void spot(test_picture& picture, int x, int y, int size, unsigned char v) {
  fill_patch(picture, x, y, size, size, v);
}

// The results of a Ring find: the absolute, relative and edge counts,
// ring_V and ring_flts.
struct ring_results {
  double absolute, relative, edge, value, flaws;
};
ring_results results_of(const mez_find* f) {
  return {f->prop_values[9], f->prop_values[10], f->prop_values[11], f->prop_values[12],
          f->prop_values[13]};
}

std::vector<graphic_mark> marks_in(mez_program& program, int32_t colour, int radius) {
  std::vector<graphic_mark> found;
  for (const graphic_mark& m : marks_of(program))
    if (m.kind == 1 && m.mark_colour == colour && m.x2 == radius && m.y2 == radius)
      found.push_back(m);
  return found;
}

class RingTool : public tool_run::ToolRun {
 protected:
  // Runs the finds; the Ring is the last.
  const mez_find* run(test_picture& picture, const std::vector<find_row>& finds,
                      int32_t display_flags = 0) {
    build(finds, {}, {});
    program.display_flags = display_flags;
    run_measurement_program(0, picture.get(), &program);
    return find_at(static_cast<int>(finds.size()) - 1);
  }
};

TEST_F(RingTool, AUniformColourAfterALightMeterOnItHasNoFlaws) {
  test_picture picture(200, 200, 3);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 200; x++) picture.set(x, y, 40, 120, 200);
  const mez_find* f = run(picture, {lamp(picture), ring({100, 100, 20, 60, 0.1})});
  const ring_results r = results_of(f);
  EXPECT_EQ(r.absolute, 0);
  EXPECT_EQ(r.relative, 0);
  EXPECT_EQ(r.edge, 0);
  EXPECT_EQ(r.flaws, 0);
  EXPECT_EQ(f->result, 0);
  EXPECT_NEAR(r.value, 200.0 / 255, 1e-6);
  EXPECT_STREQ(f->prop_texts[12], " 0.78431");
  EXPECT_STREQ(f->prop_texts[13], " 0.00000");
}

// 2 x 2 bright spots on a dark picture: three in the ring, one in its hole,
// one outside it, none on the centre's row or column.
TEST_F(RingTool, BrightSpotsAreCountedByEachTest) {
  test_picture picture(200, 200, 3, 60);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{130, 80}, {60, 125}, {85, 55},
                                                             {105, 105}, {180, 180}})
    spot(picture, x, y, 2, 250);
  const struct {
    double edge;
    double edges, flaws;
  } cases[] = {{0.1, 3 * 16, 3 * 16}, {3.0, 0, 3 * 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    ring_settings settings{100, 100, 20, 70};
    settings.edge = c.edge;
    const ring_results r = results_of(run(picture, {lamp(picture), ring(settings)}));
    EXPECT_EQ(r.absolute, 3 * 4);
    EXPECT_EQ(r.relative, 3 * 4);
    EXPECT_EQ(r.edge, c.edges);
    EXPECT_EQ(r.flaws, c.flaws);
    EXPECT_NEAR(r.value, 60.0 / 255, 1e-6);
  }
}

// The picture and the program's marks on an offscreen chart, as a PNG.
std::string save_marks_png(test_picture& picture, mez_program& program, const char* name) {
  const store_test::fs::path folder = store_test::fresh_folder(name);
  const std::string bmp = (folder / "picture.bmp").string();
  write_bmp_file(bmp, picture.pixels.data(), picture.view.columns, picture.view.rows,
                 picture.view.bytes_per_pixel, picture.view.stride);
  TRChart chart(nullptr);
  chart.LRim = 0;
  chart.RRim = 0;
  chart.TRim = 0;
  chart.BRim = 0;
  chart.widget()->resize(picture.view.columns * 3, picture.view.rows * 3);
  chart.Scale1X.RangeLow = 0;
  chart.Scale1X.RangeHigh = picture.view.columns;
  chart.Scale1Y.RangeLow = 0;
  chart.Scale1Y.RangeHigh = picture.view.rows;
  chart.SetBackgroundImage(String(bmp.c_str()));
  program.chart = &chart;
  draw_items_on_chart(picture.get(), &program);
  program.chart = nullptr;
  return save_grab(chart.widget(), name);
}

TEST_F(RingTool, GlareAndItsZoneAreLeftOutAndMarked) {
  test_picture picture(200, 200, 3, 60);
  spot(picture, 130, 80, 2, 255);
  ring_settings settings{100, 100, 20, 70};
  settings.min_sat = 0.1;
  settings.sat_pix = 3;
  const ring_results r = results_of(run(picture, {lamp(picture), ring(settings)}, RING_SHOW_MARKS));
  EXPECT_EQ(r.absolute, 0);
  EXPECT_EQ(r.relative, 0);
  EXPECT_EQ(r.edge, 0) << "the edges around the glare lie in its zone";
  EXPECT_EQ(r.flaws, 0);
  // Pass 1 circles every glare pixel of the widened annulus; of the ring's
  // marks (offsets both even) the glare pixel is aqua, the zone pale green.
  EXPECT_EQ(marks_in(program, YELLOW, 5).size(), 4u);
  const std::vector<graphic_mark> aqua = marks_in(program, AQUA, 4);
  ASSERT_EQ(aqua.size(), 1u);
  EXPECT_EQ(aqua[0].x1, 130);
  EXPECT_EQ(aqua[0].y1, 80);
  const std::vector<graphic_mark> zone = marks_in(program, PALE_GREEN, 4);
  EXPECT_FALSE(zone.empty());
  for (const graphic_mark& m : zone) {
    EXPECT_LE(std::hypot(m.x1 - 130.5, m.y1 - 80.5), 3 + 0.71) << m.x1 << "," << m.y1;
    EXPECT_EQ((m.x1 - 100) % 2, 0);
    EXPECT_EQ((m.y1 - 100) % 2, 0);
  }
  for (int32_t colour : {BLUE, GREEN, LIME}) EXPECT_TRUE(marks_in(program, colour, 4).empty());
  const std::vector<graphic_mark> circles = marks_in(program, BLUE, 20);
  EXPECT_EQ(circles.size(), 1u);
  EXPECT_EQ(marks_in(program, BLUE, 70).size(), 1u);
  std::cout << "Ring marks: " << save_marks_png(picture, program, "ring_glare_marks") << "\n";
}

TEST_F(RingTool, EdgeCasesOfTheScan) {
  const struct {
    const char* what;
    ring_settings settings;
    bool lamp;
    std::vector<std::pair<int, int>> bright;  // single pixels of 250
    std::vector<std::pair<int, int>> glare;   // single pixels of 255
    ring_results expected;
  } cases[] = {
      // Without a Light_Meter the level is 0: every visit with a value is
      // flagged by the absolute test.
      {"outer radius below 2 scans with 2", {60, 60, 0, 1, 0, 3, 1, 10, 10}, false, {}, {},
       {8, 0, 0, 100.0 / 255, 8}},
      {"inner radius R + 1 leaves the ring empty", {60, 60, 11, 10, 0, 3, 1, 10, 10}, false, {},
       {}, {0, 0, 0, 100.0 / 255, 0}},
      {"inner radius R visits between the bounds", {60, 60, 10, 10, 0, 3, 1, 10, 10}, false, {},
       {}, {24, 0, 0, 100.0 / 255, 24}},
      {"the centre row counts twice", {60, 60, 5, 20, 0, 3, 1, 10, 10}, true, {{70, 60}}, {},
       {2, 0, 0, 100.0 / 255, 2}},
      {"ring_sat_pix 0 leaves out the glare pixel alone", {60, 60, 5, 30, 0.1, 0, 1, 10, 0.1},
       true, {}, {{75, 45}}, {0, 0, 8, 100.0 / 255, 8}},
      {"ring_sat_pix 1 its four neighbours too", {60, 60, 5, 30, 0.1, 1, 1, 10, 0.1}, true, {},
       {{75, 45}}, {0, 0, 4, 100.0 / 255, 4}},
      {"ring_sat_pix 2 all eight", {60, 60, 5, 30, 0.1, 2, 1, 10, 0.1}, true, {}, {{75, 45}},
       {0, 0, 0, 100.0 / 255, 0}},
      {"a ring off the picture", {-1000, -1000, 0, 50, 0, 3, 1, 0, 0}, false, {}, {},
       {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_picture picture(120, 120, 3, 100);
    for (const auto& [x, y] : c.bright) picture.set(x, y, 250, 250, 250);
    for (const auto& [x, y] : c.glare) picture.set(x, y, 255, 255, 255);
    light_sample = {};
    std::vector<find_row> finds;
    if (c.lamp) finds.push_back(lamp(picture));
    finds.push_back(ring(c.settings));
    const ring_results r = results_of(run(picture, finds));
    EXPECT_EQ(r.absolute, c.expected.absolute);
    EXPECT_EQ(r.relative, c.expected.relative);
    EXPECT_EQ(r.edge, c.expected.edge);
    EXPECT_NEAR(r.value, c.expected.value, 1e-6);
    EXPECT_EQ(r.flaws, c.expected.flaws);
  }
}

TEST_F(RingTool, TheOuterCircleKeepsTheGivenRadius) {
  test_picture picture(120, 120, 3, 100);
  run(picture, {ring({60, 60, 3.7, 1.9})});
  const std::vector<graphic_mark> marks = marks_of(program);
  ASSERT_EQ(marks.size(), 2u) << "the two circles only";
  EXPECT_EQ(marks[0].x2, 3);
  EXPECT_EQ(marks[1].x2, 1);
  for (const graphic_mark& m : marks) {
    EXPECT_EQ(m.mark_colour, BLUE);
    EXPECT_EQ(m.x1, 60);
    EXPECT_EQ(m.y1, 60);
  }
}

// A bright 2 x 2 spot flagged by the absolute test alone: its marks by
// the display flags and the selected find.
TEST_F(RingTool, MarksFollowTheDisplayFlags) {
  const struct {
    int32_t flags;
    int shown;
    size_t marks;
  } cases[] = {{RING_SHOW_MARKS, 7, 1}, {MEZ_DISPLAY_EDGE_DOTS, 1, 1},
               {MEZ_DISPLAY_EDGE_DOTS, 0, 0}, {0, 1, 0}};
  test_picture picture(120, 120, 3, 100);
  spot(picture, 70, 50, 2, 250);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags * 10 + c.shown);
    amez_shown_num = c.shown;
    run(picture, {lamp(picture), ring({60, 60, 5, 30, 0, 3, 1, 10, 10})}, c.flags);
    const std::vector<graphic_mark> marks = marks_in(program, BLUE, 4);
    ASSERT_EQ(marks.size(), c.marks);
    for (const graphic_mark& m : marks) {
      EXPECT_EQ(m.x1, 70) << "of the four pixels only the one at even offsets";
      EXPECT_EQ(m.y1, 50);
    }
    EXPECT_EQ(marks_of(program).size(), 2 + c.marks) << "besides the ring's two circles";
  }
}

// Radii and zones beyond the picture give what the picture's own extent
// gives, at once.
TEST_F(RingTool, HugeRadiiAndZonesAreCutToThePicture) {
  test_picture picture(120, 120, 3, 100);
  spot(picture, 70, 50, 2, 250);
  picture.set(30, 90, 255, 255, 255);
  const struct {
    ring_settings huge, picture_wide;
  } cases[] = {
      {{60, 60, 0, 1e6, 0.1, 3, 1, 0.1, 0.1}, {60, 60, 0, 400, 0.1, 3, 1, 0.1, 0.1}},
      {{60, 60, 0, 1e15, 0.1, 3, 1, 0.1, 0.1}, {60, 60, 0, 400, 0.1, 3, 1, 0.1, 0.1}},
      {{60, 60, -1e15, 50, 0.1, 3, 1, 0.1, 0.1}, {60, 60, -400, 50, 0.1, 3, 1, 0.1, 0.1}},
      {{60, 60, 5, 50, 0.1, 1e6, 1, 0.1, 0.1}, {60, 60, 5, 50, 0.1, 400, 1, 0.1, 0.1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.huge.high);
    const ring_results huge = results_of(run(picture, {lamp(picture), ring(c.huge)}));
    ASSERT_STREQ(find_at(1)->error_text, "");
    const ring_results wide = results_of(run(picture, {lamp(picture), ring(c.picture_wide)}));
    EXPECT_EQ(huge.absolute, wide.absolute);
    EXPECT_EQ(huge.relative, wide.relative);
    EXPECT_EQ(huge.edge, wide.edge);
    EXPECT_EQ(huge.value, wide.value);
    EXPECT_EQ(huge.flaws, wide.flaws);
  }
}

// Over 200,000 visits of one colour: bins of 16 bits would wrap.
TEST_F(RingTool, ALargeUniformRingHasItsTrueValue) {
  test_picture picture(600, 600, 3);
  for (int y = 0; y < 600; y++)
    for (int x = 0; x < 600; x++) picture.set(x, y, 40, 120, 200);
  const ring_results r = results_of(run(picture, {lamp(picture), ring({300, 300, 0, 250})}));
  EXPECT_NEAR(r.value, 200.0 / 255, 1e-6);
  EXPECT_EQ(r.flaws, 0);
}

TEST_F(RingTool, AWorkMapThatCannotBeHadGivesNoRecord) {
  test_picture picture(8, 8, 3, 100);
  // A picture of 2^31 - 1 pixels each way: its cells overflow the address
  // space.
  picture.view.rows = picture.view.columns = 2147483647;
  build({ring({4, 4, 0, 3})}, {}, {});
  find_at(0)->prop_values[13] = 77;
  find_at(0)->result = 77;
  trace_lines();
  run_measurement_program(0, picture.get(), &program);
  EXPECT_EQ(traced_with("Fail Ring Alloc"), std::vector<std::string>{"Fail Ring Alloc "});
  EXPECT_EQ(num_in_buffer(&tx_FIND), 0) << "the run files nothing for the find";
  EXPECT_EQ(find_at(0)->prop_values[13], 77);
  EXPECT_EQ(find_at(0)->result, 77);
  EXPECT_EQ(num_in_buffer(&program.graphic_items), 0);
  // The map is had again for a picture it can hold.
  test_picture small(8, 8, 3, 100);
  light_sample = {};
  run_measurement_program(0, small.get(), &program);
  EXPECT_EQ(num_in_buffer(&tx_FIND), 1);
  EXPECT_GT(find_at(0)->prop_values[13], 0);
}

}  // namespace
