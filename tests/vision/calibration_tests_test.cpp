// The calibration tests of the development menu: the lines they trace with
// the trace on (the sizes the calibrations find from their point pairs),
// nothing with it off, the menu group that lists them and the correction
// things made at start-up.
#include "app/vision/calibration_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/vision/fudge_tables.h"
#include "app/vision/vision_start.h"
#include "shared/chat_viewer.h"
#include "tests/vcl/offscreen_app.h"

namespace {

std::vector<double> waits;
void record_wait(double ms) { waits.push_back(ms); }

class CalibrationTests : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
    Win_Ongo->Visible = true;  // lines are kept only while it is shown
    saved_trace = ongo_trace_on;
    calibration_test_wait = record_wait;
    waits.clear();
    clear();
  }
  void TearDown() override {
    ongo_trace_on = saved_trace;
    calibration_test_wait = wait_ms;
  }
  static void clear() {
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
  }
  // The lines a test traced with the trace on, oldest first.
  static std::vector<std::string> run_traced(int (*test)()) {
    clear();
    ongo_trace_on = 1;
    EXPECT_EQ(test(), 0);
    ongo_trace_on = 0;
    std::vector<std::string> lines;
    for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
      lines.emplace_back(static_cast<sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text);
    return lines;
  }
  // The lines of the test's own labels, in their order.
  static std::vector<std::string> labelled(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& labels) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
      for (const std::string& label : labels)
        if (line.rfind(label + " ", 0) == 0) out.push_back(line);
    return out;
  }
  // The number after "<label> =".
  static double value_of(const std::string& line, const std::string& label) {
    EXPECT_EQ(line.rfind(label + " =", 0), 0u) << line;
    return std::strtod(line.c_str() + label.size() + 2, nullptr);
  }
  int saved_trace = 0;
};

const std::vector<std::string> factor_labels = {"AVAL X", "BVAL Y", "ERRS"};

TEST_F(CalibrationTests, CalXYFindsThePixelSizesOfItsPicture) {
  const auto lines = labelled(run_traced(test_cal_xy),
                              {"POINT", "Image_Pixel_Point", "CALIB", " Size X", " Size Y"});
  ASSERT_EQ(lines.size(), 11u);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(lines[3 * i], "POINT =" + std::to_string(i));
    EXPECT_EQ(lines[3 * i + 1].rfind("Image_Pixel_Point =[", 0), 0u) << lines[3 * i + 1];
    EXPECT_EQ(lines[3 * i + 2].rfind("CALIB =[", 0), 0u) << lines[3 * i + 2];
  }
  // The first world point (0, 16) turned by -19 degrees and moved by (230,
  // 2360), its y halved by the pixel size 2.0.
  EXPECT_EQ(lines[1], "Image_Pixel_Point =[  235.21 , 1187.56]");
  EXPECT_EQ(lines[2], "CALIB =[    0.00 ,   16.00]");
  EXPECT_NEAR(value_of(lines[9], " Size X"), 1.0, 1e-6);
  EXPECT_NEAR(value_of(lines[10], " Size Y"), 2.0, 1e-6);
  EXPECT_EQ(waits, std::vector<double>{5000}) << "the program stands still 5000 ms at the end";
}

TEST_F(CalibrationTests, EachReportedCalibrationTracesItsFactors) {
  const struct {
    const char* caption;
    int (*test)();
    double x, y;
  } cases[] = {
      {"TesT Calib 2", test_calib_2, 1.0, 0.5},
      // 100 pixels for the square root of 40, x and y in the relation 15 : 15.
      {"TesT Calib 1D ", test_calib_1d, std::sqrt(40.0) / 100, std::sqrt(40.0) / 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    const auto lines = labelled(run_traced(c.test), factor_labels);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(value_of(lines[0], "AVAL X"), c.x, 1e-6);
    EXPECT_NEAR(value_of(lines[1], "BVAL Y"), c.y, 1e-6);
  }
  // Its three pairs give factors or an error, traced the same way.
  const auto first = labelled(run_traced(test_calib_1), factor_labels);
  ASSERT_FALSE(first.empty());
  if (first[0].rfind("ERRS", 0) == 0) {
    EXPECT_EQ(first.size(), 1u);
  } else {
    ASSERT_EQ(first.size(), 2u);
    EXPECT_GT(value_of(first[0], "AVAL X"), 0);
    EXPECT_GT(value_of(first[1], "BVAL Y"), 0);
  }
}

TEST_F(CalibrationTests, CircleCalibratesAtEighteenAngles) {
  const auto lines = labelled(run_traced(test_calib_circle), {"NUM", "AVAL X", "BVAL Y", "ERRS"});
  std::vector<std::string> angles;
  for (const std::string& line : lines)
    if (line.rfind("NUM ", 0) == 0) angles.push_back(line);
  ASSERT_EQ(angles.size(), 18u);
  for (int i = 0; i < 18; i++) EXPECT_EQ(angles[i], "NUM =" + std::to_string(20 * i));
  // At 0 degrees the world is the picture scaled by 1 / 1.1 in x and 1.1 in y.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "NUM =0");
  EXPECT_NEAR(value_of(lines[1], "AVAL X"), 1 / 1.1, 1e-6);
  EXPECT_NEAR(value_of(lines[2], "BVAL Y"), 1.1, 1e-6);
}

TEST_F(CalibrationTests, WithTheTraceOffNothingIsTraced) {
  for (int (*test)() : {test_calib_1, test_calib_2, test_calib_circle, test_calib_1d, test_cal_xy}) {
    clear();
    ongo_trace_on = 0;
    EXPECT_EQ(test(), 0);
    EXPECT_EQ(num_in_buffer(&ongo_lines), 0);
  }
  EXPECT_EQ(waits, std::vector<double>{5000}) << "the wait is kept";
}

TEST(MezureMenu, ListsTheFiveTestsInOrderAgainAtEachCall) {
  quick_allocate_buffer(&buf_Integration_Functions);
  register_mezure_menu();
  register_mezure_menu();
  const struct {
    const char* caption;
    int (*test)();
  } expected[] = {{"TesT Calib 1", test_calib_1},
                  {"TesT Calib 2", test_calib_2},
                  {"TesT Calib Circle", test_calib_circle},
                  {"TesT Calib 1D ", test_calib_1d},
                  {"Test_Cal_XY", test_cal_xy}};
  ASSERT_EQ(num_in_buffer(&buf_Integration_Functions), 10);
  for (int i = 0; i < 10; i++) {
    const auto* item =
        static_cast<sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i));
    EXPECT_STREQ(item->caption, expected[i % 5].caption);
    EXPECT_EQ(item->function, expected[i % 5].test);
    EXPECT_EQ(item->argument, 0);
    EXPECT_STREQ(item->category, "MGRP_mezure");
  }
}

TEST(FudgeThings, StartUpMakesTipAndBtnkOnce) {
  for (int call = 0; call < 2; call++) {
    EXPECT_EQ(register_fudge_things(), 0);
    ASSERT_EQ(num_in_buffer(&fudge_things), 2);
    EXPECT_EQ(find_fudge_thing("tip"), 0);
    EXPECT_EQ(find_fudge_thing("BTNK"), 1);
  }
}

}  // namespace
