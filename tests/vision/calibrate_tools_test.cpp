// The calibration tools run by the program runner against a real
// 'Calibration' item file: Calibrate from three marks (sizes, turn, the
// failing choices, the frame kept when none can be built), its save
// compared with the file as it must read, the current calibration that
// the next find measures with, no name and no such item; Calibrate_1D's
// rescaling and its refusal of two points in one place; World_Point_Result.
#include "app/vision/tools/calibrate_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "tests/shell/traced_lines.h"
#include "tool_run_fixture.h"

namespace {

constexpr double PI = 3.141592653589793;

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// One mark: picture x, y and world x, y.
struct mark {
  double px, py, wx, wy;
};

// Marks whose picture displacements are the world displacements turned by
// the angle and divided by the size, mark 0 at picture (100, 120).
std::vector<mark> turned_marks(const std::vector<std::pair<double, double>>& world, double size,
                               double degrees) {
  const double c = std::cos(degrees * PI / 180), s = std::sin(degrees * PI / 180);
  std::vector<mark> marks;
  for (const auto& [wx, wy] : world) {
    const double dx = (wx - world[0].first) / size, dy = (wy - world[0].second) / size;
    marks.push_back({100 + c * dx - s * dy, 120 + s * dx + c * dy, wx, wy});
  }
  return marks;
}

std::vector<std::string> mark_inputs(const std::vector<mark>& marks) {
  std::vector<std::string> inputs;
  for (const mark& m : marks)
    for (double v : {m.px, m.py, m.wx, m.wy}) inputs.push_back(number(v));
  return inputs;
}

// The item file of a calibration as the store writes it: the frame, the
// sizes and the rows of "Depth_Cal:" (depth, factor) given; an empty table
// is its key line alone. The store ends a file it saved with a blank line.
std::string calibration_file(const std::string& x_size, const std::string& y_size,
                             const std::string& frame, const std::string& depth_rows,
                             bool saved = false) {
  const std::string rule = "----------------------------------------------------\n";
  const std::string table =
      depth_rows.empty() ? "" : rule + "Depth_Cal; depth. factor. \n" + rule + depth_rows + rule;
  return "-{-----------------------------------------------------\n"
         "Name:  Cal\n"
         "Obj_ID:  1\n"
         "Notes: \n"
         "Calibration_Z: 7.25\n"
         "X_Pixel_Size: " + x_size + "\n"
         "Y_Pixel_Size: " + y_size + "\n"
         "x_Factor: 1.5\n"
         "y_Factor: 2.5\n"
         "Frame: " + frame + "\n"
         "Depth_Cal: \n" + table + "-}-----------------------------------------------------\n" +
         (saved ? "\n" : "");
}

const char* const DEPTH_ROWS = "10 | 0.5 | \n20 | 0.75 | \n30 | 1.25 | \n";
const char* const STORED_FRAME = "5, 6, 0, 0, 0, 30, 0";

class CalibrateTools : public ToolRun {
 protected:
  void SetUp() override {
    ToolRun::SetUp();
    saved_trace = ongo_trace_on;
    ongo_trace_on = 0;
  }
  void TearDown() override {
    ongo_trace_on = saved_trace;
    ToolRun::TearDown();
  }
  // The calibration "Cal" of that file made current (or, with an empty
  // name, a current calibration without one that reads the file's values).
  void use_calibration(const std::string& text, const char* current = "Cal") {
    folder = store_test::fresh_folder("calibration");
    store_test::write_file(folder / "Cal.txt", text);
    str_set(calibrations->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    load_group_items(calibrations, GRP_CALIBRATION);
    ASSERT_EQ(select_calibration_by_name("Cal"), 1);
    str_set(calibration_item.Name, current, ITEM_TEXT_SIZE);
  }
  std::string saved() { return file_text(folder / "Cal.txt"); }
  void trace_lines() {
    if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
    Win_Ongo->Visible = true;  // lines are kept only while it is shown
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
    ongo_trace_on = 1;
  }

  std::filesystem::path folder;
  int saved_trace = 0;
  test_picture picture{200, 200, 3};
};

TEST_F(CalibrateTools, MarksGiveTheSizesAndTheTurnOfThePicture) {
  const struct {
    const char* what;
    std::vector<mark> marks;
    double x_size, y_size, rz, frame_x, frame_y;
  } cases[] = {
      {"size 0.25, turned by +10 degrees",
       turned_marks({{10, 20}, {60, 35}, {25, 90}}, 0.25, 10), 0.25, 0.25, 10, 10, 20},
      // Only marks 1 and 2 move in both world directions: they alone turn.
      {"marks at (0, 0), (100, 0), (0, 100)",
       turned_marks({{0, 0}, {100, 0}, {0, 100}}, 0.5, -25), 0.5, 0.5, -25, 0, 0},
      // The first choice of pairs has a zero divisor: the second alone counts.
      {"one choice failing",
       {{0, 0, 0, 0}, {10, 10, 5, 2.5}, {20, 0, 10, 0}}, 0.5, 0.25, 0, 0, 0},
  };
  use_calibration(calibration_file("0.1", "0.1", STORED_FRAME, DEPTH_ROWS), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quick_allocate_buffer(&program.finds);
    add_find("Calibrate", "Cal", mark_inputs(c.marks));
    run(picture);
    const mez_find* f = find_at(0);
    EXPECT_STREQ(f->error_text, "");
    EXPECT_NEAR(f->prop_values[12], c.x_size, 1e-9) << "cal_ax";
    EXPECT_NEAR(f->prop_values[13], c.y_size, 1e-9) << "cal_by";
    EXPECT_NEAR(f->prop_values[14], c.frame_x, 1e-9) << "cal_f_x";
    EXPECT_NEAR(f->prop_values[15], c.frame_y, 1e-9) << "cal_f_y";
    EXPECT_EQ(f->prop_values[16], 0) << "cal_f_z";
    EXPECT_NEAR(f->prop_values[17], 0, 1e-9) << "cal_f_rx";
    EXPECT_NEAR(f->prop_values[18], 0, 1e-9) << "cal_f_ry";
    EXPECT_NEAR(f->prop_values[19], c.rz, 1e-6) << "cal_f_rz";
    char text[40];
    std::snprintf(text, sizeof text, "%8.05f", c.x_size);
    EXPECT_STREQ(f->prop_texts[12], text);
  }
}

TEST_F(CalibrateTools, MarksOnALineChangeNothing) {
  const std::string stored = calibration_file("0.1", "0.2", STORED_FRAME, DEPTH_ROWS);
  use_calibration(stored);
  add_find("Calibrate", "Cal", {"0", "0", "0", "0", "10", "10", "5", "0", "20", "20", "10", "3"});
  run(picture);
  const mez_find* f = find_at(0);
  EXPECT_STREQ(f->error_text, "Calibration Division Error");
  for (int k = 12; k < 20; k++) EXPECT_EQ(f->prop_values[k], 0) << k;
  EXPECT_EQ(f->result, 0);
  EXPECT_EQ(saved(), stored);
  EXPECT_STREQ(get_item_field_value(&calibration_item, "X_Pixel_Size:", 0), "0.1");
}

TEST_F(CalibrateTools, TheSaveWritesTheSizesAndTheFrameAndTheNextFindMeasuresWithThem) {
  use_calibration(calibration_file("0.05", "0.05", STORED_FRAME, DEPTH_ROWS));
  // A dark bar 40 pixels across rows 100..139 of a light picture, and the
  // Width across it after the Calibrate find.
  auto bar = grey_picture(400, 300, [](int, int y) { return y >= 100 && y < 140 ? 60.0 : 200.0; });
  add_find("Calibrate", "Cal", mark_inputs(turned_marks({{10, 20}, {60, 35}, {25, 90}}, 0.25, 10)));
  add_find("Width", "W", {"150", "50", "100", "100", "0", "0", "0", "Light_To_Dark",
                          "(0) Strongest", "20"});
  run(*bar);
  EXPECT_EQ(find_at(0)->result, find_at(0)->prop_values[12]);
  const mez_find* w = find_at(1);
  EXPECT_NEAR(w->prop_values[10], 40, 0.5);
  EXPECT_NEAR(w->prop_values[11], 40 * 0.25, 0.2) << "the width in the new size";
  // Sizes "%f", the frame as its location text, the rest as it stood.
  EXPECT_EQ(saved(), calibration_file("0.250000", "0.250000",
                                      "   10.000,    20.000,     0.000,   0.00000,   0.00000,"
                                      "  10.00000, 0",
                                      DEPTH_ROWS, true));
  EXPECT_STREQ(get_item_field_value(&calibration_item, "X_Pixel_Size:", 0), "0.250000");
}

TEST_F(CalibrateTools, WithoutABuiltFrameTheStoredOneIsReportedAndKept) {
  use_calibration(calibration_file("0.1", "0.1", STORED_FRAME, ""));
  // Each pair of marks stands still in one direction: no pair turns.
  add_find("Calibrate", "Cal", {"0", "0", "0", "0", "200", "100", "100", "0", "200", "-150", "0",
                                "100"});
  run(picture);
  const mez_find* f = find_at(0);
  EXPECT_STREQ(f->error_text, "");
  const double stored_frame[6] = {5, 6, 0, 0, 0, 30};
  for (int k = 0; k < 6; k++) EXPECT_NEAR(f->prop_values[14 + k], stored_frame[k], 1e-9) << k;
  EXPECT_EQ(saved(), calibration_file("0.412311", "0.565685", STORED_FRAME, "", true));
}

TEST_F(CalibrateTools, NoNameGivesResultsOnlyAndNoItemNoSave) {
  const std::string stored = calibration_file("0.1", "0.1", STORED_FRAME, DEPTH_ROWS);
  TRChart chart{nullptr};
  for (const char* name : {"", "Gone"}) {
    SCOPED_TRACE(name);
    use_calibration(stored, name);
    program.chart = &chart;
    chart.ClearGraf();
    quick_allocate_buffer(&program.finds);
    add_find("Calibrate", "Cal", mark_inputs(turned_marks({{10, 20}, {60, 35}, {25, 90}}, 0.25, 10)));
    run(picture);
    const mez_find* f = find_at(0);
    EXPECT_NEAR(f->prop_values[12], 0.25, 1e-9);
    EXPECT_EQ(saved(), stored);
    EXPECT_STREQ(get_item_field_value(&calibration_item, "X_Pixel_Size:", 0), "0.1");
    const std::vector<std::string> labels = chart_texts(chart);
    if (name[0] == 0) {
      EXPECT_EQ(f->result, 0) << "no main result";
      EXPECT_TRUE(labels.empty());
    } else {
      EXPECT_NEAR(f->result, 0.25, 1e-9);
      EXPECT_EQ(labels, (std::vector<std::string>{"X=[0.250]", "Y=[0.250]"}));
    }
  }
}

TEST_F(CalibrateTools, TheTraceFollowsTheMarksAndTheSave) {
  use_calibration(calibration_file("0.1", "0.1", STORED_FRAME, DEPTH_ROWS));
  trace_lines();
  add_find("Calibrate", "Cal", mark_inputs(turned_marks({{10, 20}, {60, 35}, {25, 90}}, 0.25, 10)));
  run(picture);
  EXPECT_EQ(traced_with("POINT").size(), 3u);
  EXPECT_EQ(traced_with("CALIB =[   60.00 ,   35.00]").size(), 1u);
  EXPECT_EQ(traced_with("CAL OFF =[   50.00 ,   15.00]").size(), 1u);
  EXPECT_EQ(traced_with("AVAL X =0.25000000").size(), 1u);
  EXPECT_EQ(traced_with("CALIB SAVE NAME Cal").size(), 1u);
  EXPECT_EQ(traced_with("MEZ Frame =X,Y,Z     10:   20:    0 ROTS     0:    0:   10").size(), 1u);
  ongo_trace_on = 0;
}

TEST_F(CalibrateTools, Calibrate1DRescalesTheStoredSizes) {
  const struct {
    const char* what;
    const char *x_size, *y_size;
    std::vector<std::string> inputs;
    double new_x, new_y;
  } cases[] = {
      {"0.1 and 0.1, 100 pixels, 12", "0.1", "0.1", {"10", "20", "110", "20", "12"}, 0.12, 0.12},
      {"0.1 and 0.2 keep their ratio", "0.1", "0.2", {"0", "0", "30", "40", "17.088007490635"},
       0.2, 0.4},
      {"a stored size of 0 counts as 1", "0", "0.3", {"0", "0", "30", "40", "10"}, 0.2, 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    use_calibration(calibration_file(c.x_size, c.y_size, STORED_FRAME, DEPTH_ROWS));
    quick_allocate_buffer(&program.finds);
    add_find("Calibrate_1D", "C1", c.inputs);
    run(picture);
    const mez_find* f = find_at(0);
    EXPECT_STREQ(f->error_text, "");
    EXPECT_NEAR(f->prop_values[5], c.new_x, 1e-9);
    EXPECT_NEAR(f->prop_values[6], c.new_y, 1e-9);
    char x_text[40], y_text[40];
    std::snprintf(x_text, sizeof x_text, "%8.05f", c.new_x);
    std::snprintf(y_text, sizeof y_text, "%8.05f", c.new_y);
    EXPECT_STREQ(f->prop_texts[5], x_text);
    EXPECT_STREQ(f->prop_texts[6], y_text);
    std::snprintf(x_text, sizeof x_text, "%f", c.new_x);
    std::snprintf(y_text, sizeof y_text, "%f", c.new_y);
    EXPECT_EQ(saved(), calibration_file(x_text, y_text, STORED_FRAME, DEPTH_ROWS, true));
    EXPECT_STREQ(get_item_field_value(&calibration_item, "Y_Pixel_Size:", 0), y_text);
    EXPECT_EQ(f->result, 0) << "no main result";
  }
}

TEST_F(CalibrateTools, Calibrate1DWithoutAScaleOrANameStoresNothing) {
  const std::string stored = calibration_file("0.1", "0.1", STORED_FRAME, DEPTH_ROWS);
  const struct {
    const char* what;
    const char* name;
    std::vector<std::string> inputs;
    const char* error;
  } cases[] = {
      {"two points in one place", "Cal", {"10", "20", "10", "20", "12"}, "Calibration Division Error"},
      {"no name", "", {"10", "20", "110", "20", "12"}, ""},
      {"no such item", "Gone", {"10", "20", "110", "20", "12"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    use_calibration(stored, c.name);
    quick_allocate_buffer(&program.finds);
    add_find("Calibrate_1D", "C1", c.inputs);
    run(picture);
    const mez_find* f = find_at(0);
    EXPECT_STREQ(f->error_text, c.error);
    EXPECT_EQ(f->prop_values[5], 0);
    EXPECT_EQ(saved(), stored);
    EXPECT_STREQ(get_item_field_value(&calibration_item, "X_Pixel_Size:", 0), "0.1");
  }
}

TEST_F(CalibrateTools, WorldPointResultThroughTheCurrentCalibration) {
  use_calibration(calibration_file("0.5", "0.5", "100, 50, 0, 0, 0, 0, 0", ""));
  add_find("World_Point_Result", "P", {"20", "40"});
  add_find("World_Point_Result", "Empty", {"", "40"});
  run(picture);
  EXPECT_NEAR(find_at(0)->prop_values[2], 110, 1e-9);
  EXPECT_NEAR(find_at(0)->prop_values[3], 70, 1e-9);
  EXPECT_EQ(find_at(0)->result, -1);
  EXPECT_EQ(find_at(1)->result, -1);
  EXPECT_EQ(find_at(1)->prop_values[2], 0) << "results untouched";
  EXPECT_STREQ(find_at(1)->prop_texts[2], "");
}

}  // namespace
