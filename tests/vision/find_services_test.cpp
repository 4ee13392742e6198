/*
 * Checks the counting of pixels in a find's window, the drawing of its frame and the conversion of
 * picture points to world positions. The counting tests paint a picture, run count_pixels_in_range
 * and read the global histograms by grey value, column and row, which a new count replaces. The
 * drawing tests read marks from the program's graphic_items and texts from a chart. The world
 * tests load a calibration item from a folder, make it current and then call the scaling
 * functions. Shown find number, mark colour and calibration are shared state, so a test sets what
 * it relies on.
 */
#include "app/vision/find_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/colour_views.h"
#include "app/vision/editor/measurement_opener.h"
#include "app/vision/measurement_records.h"
#include "find_fixture.h"
#include "picture_fixture.h"
#include "platform/vcl/screen_controls.h"
#include "shared/text_utils.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

constexpr int32_t GREEN = 0x8000;
constexpr int32_t RED = 0xFF;

long histogram_total() {
  // The start value 0L makes the running sum a long, although the histogram entries are summed
  // from 32-bit counts.
  return std::accumulate(grey_histogram, grey_histogram + GREY_HISTOGRAM_SIZE, 0L);
}

TEST(PixelCount, PatchInsideTheWindowCountsEachPixelOnceByValueColumnAndRow) {
  test_picture picture(160, 120, 1, 10);
  // The patch covers columns 50 to 109 and rows 30 to 69, which is 60 * 40 = 2400 pixels, and lies
  // wholly inside the window. Each of its columns therefore counts 40 and each of its rows 60.
  fill_patch(picture, 50, 30, 60, 40, 200);
  image_context image = make_image_context(picture.get(), 0);
  auto find = make_find({40, 20, 100, 80, 0});
  mez_program program = make_mez_program();
  count_pixels_in_range(&image, find.get(), 0, 0, &program, 150, 255, 1);
  EXPECT_EQ(grey_histogram[200], 2400);
  EXPECT_EQ(grey_histogram[10], 0) << "outside the range";
  EXPECT_EQ(histogram_total(), 2400);
  for (int x = 50; x < 110; x++) ASSERT_EQ(x_histogram[x], 40) << "column " << x;
  EXPECT_EQ(x_histogram[49], 0);
  EXPECT_EQ(x_histogram[110], 0);
  for (int y = 30; y < 70; y++) ASSERT_EQ(y_histogram[y], 60) << "row " << y;
  // No dots are asked for in this call, yet the count still leaves the program's mark colour
  // green.
  EXPECT_EQ(program.mark_template.mark_colour, GREEN);
}

// The window counted at once gives, count for count, what its lines
// counted one by one in scan order give: axis-parallel and turned, across
// the picture's edge, over the columns where the lines' start positions
// pass 512 and 1024, with a missing picture row, at steps 1 and 3, with
// ranges reaching beyond the bytes and an empty range (low above high),
// and windows that overhang the picture on one side, on both sides and in
// both directions, whose lines start beyond one edge and end beyond the
// other.
TEST(PixelCount, TheWholeWindowCountsWhatItsLinesCountOneByOne) {
  test_picture picture(1200, 400, 3);
  // A fixed seed makes the noise the same in each run, so a failing window can be repeated. The
  // unsigned arithmetic wraps on overflow by definition, and the byte is taken from bits 16 to 23.
  unsigned seed = 7;
  for (unsigned char& p : picture.pixels) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<unsigned char>(seed >> 16);
  }
  // Row 150 lies inside many of the windows, for instance rows 20 to 319 of the first, so both
  // ways of counting meet the null pointer.
  picture.rows[150] = nullptr;
  image_context image = make_image_context(picture.get(), 1);
  struct window_case {
    // Fields are position, width, depth, angle, step and value range. For example {900, 10, 400,
    // 300, 90} runs its width down the rows from 10 to 409, past the last picture row 399, and its
    // depth from column 900 back to 601.
    double x, y, width, depth, angle;
    int step, low, high;
  } cases[] = {{450, 20, 700, 300, 0, 1, 0, 255},    {450, 20, 700, 300, 0, 3, 40, 90},
               {900, 10, 400, 300, 90, 1, 0, 0},     {300, 350, 500, 200, 180, 1, 0, 255},
               {600, 200, 300, 250, 30, 1, 0, 255},  {100, 100, 400, 150, 0.5, 2, 10, 250},
               {1100, 300, 200, 500, -45, 1, 0, 255}, {5, 5, 1300, 390, 0, 1, 0, 255},
               {450, 20, 700, 300, 0, 1, -5, 300},   {450, 20, 700, 300, 0, 1, 0, 256},
               {450, 20, 700, 300, 0, 1, 200, 100},  {600, 200, 300, 250, 30, 1, 200, 100},
               {-100, 50, 300, 200, 0, 1, 0, 255},   {1000, 50, 300, 200, 0, 1, 0, 255},
               {100, -50, 300, 200, 0, 1, 0, 255},   {100, 300, 300, 200, 0, 1, 0, 255},
               {-100, 50, 1400, 200, 0, 1, 0, 255},  {100, -50, 300, 500, 0, 1, 0, 255},
               {-100, -50, 1400, 500, 0, 2, 0, 255}, {-100, 100, 200, 1400, -90, 1, 0, 255},
               {1300, 100, 200, 1400, 90, 1, 0, 255}, {500, -100, 600, 600, 90, 1, 0, 255},
               {500, 500, 600, 600, -90, 1, 30, 220}, {1250, 450, 1400, 600, 180, 1, 0, 255},
               {0, 100, 1, 1199, -90, 1, 0, 255},     {1, 100, 3, 1199, -90, 2, 0, 255},
               {1199, 100, 1, 1199, 90, 1, 0, 255},   {1198, 300, 2, 1198, 90, 1, 0, 255},
               {600, 0, 1, 399, 0, 1, 0, 255},        {600, 399, 1, 399, 180, 1, 0, 255}};
  for (const window_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " step " << c.step);
    auto find = make_find({c.x, c.y, c.width, c.depth, c.angle});
    count_pixels_in_range(&image, find.get(), 0, 0, nullptr, c.low, c.high, c.step);
    // The histograms are globals that the second count overwrites, so the first result is copied
    // before it starts.
    const std::vector<int32_t> grey(grey_histogram, grey_histogram + GREY_HISTOGRAM_SIZE);
    const std::vector<int32_t> xs(x_histogram, x_histogram + SEARCH_LIMIT);
    const std::vector<int32_t> ys(y_histogram, y_histogram + SEARCH_LIMIT);
    const long total = std::accumulate(grey.begin(), grey.end(), 0L);
    // Equal histograms would prove little if both were empty, so a window with a real range must
    // count at least one pixel.
    if (c.low > c.high)
      EXPECT_EQ(total, 0L) << "an empty range keeps nothing";
    else
      EXPECT_GT(total, 0L);
    // Single lines add up in the histograms, so these are cleared once before the walk. Without
    // this the recount would be added to the first count and come out double.
    std::memset(grey_histogram, 0, sizeof grey_histogram);
    std::memset(x_histogram, 0, sizeof x_histogram);
    std::memset(y_histogram, 0, sizeof y_histogram);
    walk_find_lines(find.get(), c.step, [&](int w) {
      count_line_pixels_in_range(&image, find.get(), 0, w, 0, nullptr, c.low, c.high, c.step);
    });
    EXPECT_EQ(grey, std::vector<int32_t>(grey_histogram, grey_histogram + GREY_HISTOGRAM_SIZE));
    EXPECT_EQ(xs, std::vector<int32_t>(x_histogram, x_histogram + SEARCH_LIMIT));
    EXPECT_EQ(ys, std::vector<int32_t>(y_histogram, y_histogram + SEARCH_LIMIT));
  }
}

TEST(PixelCount, TheTwoOuterColumnsAndRowsOfThePictureNeverCount) {
  test_picture picture(20, 16, 1, 200);
  image_context image = make_image_context(picture.get(), 0);
  // The window covers the whole 20 x 16 picture, but columns 2 to 17 and rows 2 to 13 are what
  // remains after the outer two on each side: 16 * 12 = 192 pixels.
  auto find = make_find({0, 0, 20, 16, 0});
  count_pixels_in_range(&image, find.get(), 0, 0, nullptr, 0, 255, 1);
  for (int x : {0, 1, 18, 19}) EXPECT_EQ(x_histogram[x], 0) << "column " << x;
  for (int x = 2; x < 18; x++) EXPECT_EQ(x_histogram[x], 12) << "column " << x;
  for (int y : {0, 1, 14, 15}) EXPECT_EQ(y_histogram[y], 0) << "row " << y;
  EXPECT_EQ(histogram_total(), 16 * 12);
}

// A rectangle that cannot be used must still wipe the results of an earlier count. Sizes that are
// too small, positions and angles too large to be pixel coordinates, and a NaN angle all end the
// same way.
TEST(PixelCount, NoUsableRectangleCountsNothingAndClearsValues18And19) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct rect_case {
    const char* what;
    double x, y, width, depth, angle;
  } cases[] = {
      {"depth 2", 10, 10, 40, 2, 0},       {"width 0", 10, 10, 0, 40, 0},
      {"x 1e300", 1e300, 10, 40, 40, 0},   {"y -1e300", 10, -1e300, 40, 40, 0},
      {"angle 1e300", 10, 10, 40, 40, 1e300}, {"angle no number", 10, 10, 40, 40, nan},
      {"depth 1e300 far away", 10, 10, 40, 1e300, 0},
  };
  test_picture picture(80, 80, 1, 100);
  image_context image = make_image_context(picture.get(), 0);
  for (const rect_case& c : cases) {
    auto find = make_find({c.x, c.y, c.width, c.depth, c.angle});
    // Values 18 and 19 and one histogram entry are given leftovers first, since zeros found
    // afterwards would otherwise show nothing about clearing.
    set_prop_real(find.get(), 18, 5);
    set_prop_real(find.get(), 19, 6);
    grey_histogram[100] = 77;
    mez_program program = make_mez_program();
    amez_shown_num = 0;
    shown_find_reset reset;
    // Find 0 is the shown one and dots are switched on, so an empty mark buffer is due to the
    // rectangle and not to the display settings.
    program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
    count_pixels_in_range(&image, find.get(), 0, 1, &program, 0, 255, 1);
    EXPECT_EQ(histogram_total(), 0) << c.what;
    EXPECT_EQ(find->prop_values[18], 0.0) << c.what;
    EXPECT_EQ(find->prop_values[19], 0.0) << c.what;
    EXPECT_EQ(num_in_buffer(&program.graphic_items), 0) << c.what;
  }
}

TEST(PixelCount, AChannelOutsideThePixelReadsZeros) {
  test_picture picture(40, 40, 3, 180);
  auto find = make_find({5, 5, 20, 20, 0});
  // Channels of a three-byte pixel are 0 to 2, so 3 lies just past them. A range from 1 leaves its
  // zeros out, while the range 0 to 0 counts all 20 * 20 = 400 of them.
  image_context image = make_image_context(picture.get(), 3);
  count_pixels_in_range(&image, find.get(), 0, 0, nullptr, 1, 255, 1);
  EXPECT_EQ(histogram_total(), 0);
  count_pixels_in_range(&image, find.get(), 0, 0, nullptr, 0, 0, 1);
  EXPECT_EQ(grey_histogram[0], 400);
  image.channel = 2;
  count_pixels_in_range(&image, find.get(), 0, 0, nullptr, 0, 255, 1);
  EXPECT_EQ(grey_histogram[180], 400);
}

TEST(PixelCount, AWindowLongerThan1200IsCountedOverItsFirst1200Pixels) {
  test_picture picture(1600, 1600, 1, 50);
  image_context image = make_image_context(picture.get(), 0);
  auto find = make_find({10, 10, 1500, 1500, 0});
  count_pixels_in_range(&image, find.get(), 0, 0, nullptr, 0, 255, 10);
  // Step 10 over 1200 pixels gives 120 lines of 120 samples each, 14400 in all. The grey histogram
  // includes the line at column 1200 that the column histogram cannot hold.
  EXPECT_EQ(grey_histogram[50], 120 * 120);
  // Lines at w = 0, 10, .. 1190 lie at columns 10 .. 1200; column 1200 is
  // beyond the column histogram.
  EXPECT_EQ(x_histogram[10 + 1180], 120);
  EXPECT_EQ(x_histogram[1199], 0);
  EXPECT_EQ(y_histogram[10 + 1180], 120);
}

TEST(PixelCount, DotsOnlyForTheShownFindInTheEdgeDotsDisplay) {
  test_picture picture(60, 60, 1, 90);
  image_context image = make_image_context(picture.get(), 0);
  auto find = make_find({10, 10, 10, 10, 0});
  struct dots_case {
    int marks, number, flags;
    // The first case meets all three conditions and marks each of the 10 * 10 pixels. Each later
    // case breaks one of them: marks switched off, a find other than the shown number 3, or
    // another display flag.
    int expected;
  } cases[] = {{1, 3, MEZ_DISPLAY_EDGE_DOTS, 100},
               {0, 3, MEZ_DISPLAY_EDGE_DOTS, 0},
               {1, 2, MEZ_DISPLAY_EDGE_DOTS, 0},
               {1, 3, MEZ_DISPLAY_SINGLE, 0}};
  shown_find_reset reset;
  amez_shown_num = 3;
  for (const dots_case& c : cases) {
    mez_program program = make_mez_program();
    program.display_flags = c.flags;
    count_pixels_in_range(&image, find.get(), c.number, c.marks, &program, 0, 255, 1);
    const std::vector<graphic_mark> marks = marks_of(program);
    ASSERT_EQ(static_cast<int>(marks.size()), c.expected);
    if (!marks.empty()) {
      EXPECT_EQ(marks[0].kind, 1);
      EXPECT_EQ(marks[0].x1, 10);
      EXPECT_EQ(marks[0].x2, 2);
      EXPECT_EQ(marks[0].mark_colour, GREEN);
    }
  }
}

TEST(PixelCount, TheTurnedWindowSamplesAlongItsOwnAxes) {
  test_picture picture(100, 100, 1, 0);
  fill_patch(picture, 30, 50, 5, 20, 255);  // rows 50..69 of columns 30..34
  image_context image = make_image_context(picture.get(), 0);
  // At 90 degrees the width runs down the rows, the depth toward smaller columns.
  auto find = make_find({34.5, 50, 20, 5, 90});
  count_pixels_in_range(&image, find.get(), 0, 0, nullptr, 255, 255, 1);
  EXPECT_EQ(grey_histogram[255], 100);
  for (int y = 50; y < 70; y++) EXPECT_EQ(y_histogram[y], 5) << "row " << y;
}

// Frames on a chart that records what is drawn.
struct application_first {
  application_first() { ensure_application(); }
};

// Bundles a program, a recording chart and a picture for one drawing test. Members are built in
// the order declared, and that order matters: the application before the chart, the picture before
// the image context made from it, and the old mark colour saved before the constructor body
// replaces it.
struct frame_fixture {
  application_first application;
  TRChart chart{nullptr};
  mez_program program = make_mez_program();
  test_picture picture{200, 200, 1, 0};
  image_context image = make_image_context(picture.get(), 0);
  int32_t mark_colour_before = find_mark_colour;

  frame_fixture() {
    program.flags = MEZ_EDITOR_PROGRAM;
    program.chart = &chart;
    find_mark_colour = 0x123456;
  }
  // The finds' mark colour goes back as it was: a later case's frames are
  // drawn in the program's colour.
  ~frame_fixture() { find_mark_colour = mark_colour_before; }
  // A copy would hold a program that still points at the first fixture's chart, and its destructor
  // would restore the mark colour a second time.
  frame_fixture(const frame_fixture&) = delete;
  frame_fixture& operator=(const frame_fixture&) = delete;
  // Returns the strings of the chart's items of kind 3 in drawing order, so tests can compare
  // content and sequence at once.
  std::vector<std::wstring> texts() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < chart.ItemCount(); i++)
      if (chart.ItemAt(i).kind == 3) out.push_back(chart.ItemAt(i).text);
    return out;
  }
};

TEST(FindFrame, ShownFindDrawsOriginAxesExtensionsAndName) {
  frame_fixture f;
  shown_find_reset reset;
  amez_shown_num = 1;
  // The last two values are the extensions before and after the width axis. The axis runs from
  // column 100 to 130, so the ends expected below are 100 - 7 = 93 and 130 + 9 = 139.
  auto find = make_find({100, 50, 30, 20, 0, 7, 9});
  std::strcpy(find->name, "Edge1");
  // The chart's size for its other items stays whatever the frame's texts take.
  f.chart.TextSize = 7;
  draw_find_frame(&f.image, find.get(), 1, &f.program);
  const std::vector<graphic_mark> marks = marks_of(f.program);
  ASSERT_EQ(marks.size(), 6u);
  EXPECT_EQ(marks[0].kind, 1);
  EXPECT_EQ(marks[0].mark_colour, RED);
  EXPECT_EQ(marks[0].x1, 100);
  EXPECT_EQ(marks[0].x2, 5);
  // Depth axis to (100, 70), then its end circle, the width axis to (130, 50).
  EXPECT_EQ(marks[1].kind, 0);
  EXPECT_EQ(marks[1].x2, 100);
  EXPECT_EQ(marks[1].y2, 70);
  EXPECT_EQ(marks[1].mark_colour, 0x123456);
  EXPECT_EQ(marks[2].kind, 1);
  EXPECT_EQ(marks[2].x2, 3);
  EXPECT_EQ(marks[3].x2, 130);
  EXPECT_EQ(marks[4].x2, 93) << "end minus";
  EXPECT_EQ(marks[5].x2, 139) << "end plus";
  EXPECT_EQ(f.texts(), (std::vector<std::wstring>{L"Edge1", L"Y", L"X", L"FM", L"FP"}));
  // The frame's texts are drawn at size 12 although the chart stood at 7, and an ordinary text
  // drawn afterwards must come out at 7 again.
  for (int i = 0; i < f.chart.ItemCount(); i++) EXPECT_EQ(f.chart.ItemAt(i).text_size, 12);
  EXPECT_EQ(f.chart.TextSize, 7);
  f.chart.Text(0, 0, String("next"));
  EXPECT_EQ(f.chart.ItemAt(f.chart.ItemCount() - 1).text_size, 7);
  EXPECT_EQ(f.program.mark_template.mark_colour, 0x123456);
}

// A plain frame has four marks: origin, depth axis, its end circle and width axis. The shown find
// gets one more mark and one more text for each extension that is not zero. The single switch
// suppresses the frames of other finds completely.
TEST(FindFrame, OtherFindsAndTheSingleSwitch) {
  struct frame_case {
    const char* what;
    int number, flags;
    double minus, plus;
    int marks;
    std::vector<std::wstring> texts;
  } cases[] = {
      {"other find, no extensions drawn", 2, 0, 7, 9, 4, {L"F", L"Y", L"X"}},
      {"shown find, zero extensions", 1, 0, 0, 0, 4, {L"F", L"Y", L"X"}},
      {"shown find, only plus", 1, 0, 0, 9, 5, {L"F", L"Y", L"X", L"FP"}},
      {"single switch, other find", 2, MEZ_DISPLAY_SINGLE, 7, 9, 0, {}},
      {"single switch, shown find", 1, MEZ_DISPLAY_SINGLE, 7, 9, 6,
       {L"F", L"Y", L"X", L"FM", L"FP"}},
      {"scratch program", 1, 16, 7, 9, 0, {}},
  };
  shown_find_reset reset;
  amez_shown_num = 1;
  for (const frame_case& c : cases) {
    frame_fixture f;
    f.program.display_flags = c.flags;
    auto find = make_find({100, 50, 30, 20, 0, c.minus, c.plus});
    std::strcpy(find->name, "F");
    // A colour unlike the find colour is set first, so the last check shows that the template
    // changes even in the cases that draw nothing.
    f.program.mark_template.mark_colour = 0x777777;
    draw_find_frame(&f.image, find.get(), c.number, &f.program);
    EXPECT_EQ(num_in_buffer(&f.program.graphic_items), c.marks) << c.what;
    EXPECT_EQ(f.texts(), c.texts) << c.what;
    EXPECT_EQ(f.program.mark_template.mark_colour, 0x123456) << c.what;
  }
}

// Marks go into the program's buffer in each case, whereas texts need both the editor flag and a
// chart. The find has no extensions, so it makes no difference here which find is shown.
TEST(FindFrame, OnlyTheEditorsProgramGetsTexts) {
  struct program_case {
    int32_t flags;
    bool with_chart;
    int items;
  } cases[] = {{MEZ_EXIT_PROGRAM, true, 0}, {0, true, 0}, {MEZ_EDITOR_PROGRAM, false, 0},
               {MEZ_EDITOR_PROGRAM, true, 3}};
  for (const program_case& c : cases) {
    frame_fixture f;
    f.program.flags = c.flags;
    if (!c.with_chart) f.program.chart = nullptr;
    auto find = make_find({100, 50, 30, 20, 0});
    draw_find_frame(&f.image, find.get(), 0, &f.program);
    EXPECT_EQ(num_in_buffer(&f.program.graphic_items), 4) << c.flags;
    EXPECT_EQ(f.chart.ItemCount(), c.items) << c.flags;
  }
}

TEST(FindFrame, ExtensionsThatAreNoPositionAreLeftOut) {
  frame_fixture f;
  shown_find_reset reset;
  // The drawn find has the shown number, so its extensions would appear if their values were
  // usable. That leaves 1e300 and NaN as the reason for just four marks and three texts.
  amez_shown_num = 0;
  auto find = make_find({100, 50, 30, 20, 0, 1e300, std::numeric_limits<double>::quiet_NaN()});
  draw_find_frame(&f.image, find.get(), 0, &f.program);
  EXPECT_EQ(num_in_buffer(&f.program.graphic_items), 4);
  EXPECT_EQ(f.texts().size(), 3u);
}

}  // namespace

namespace calibration_tests {

using namespace store_test;

// A 'Calibration' item "Cal" with the given field lines, loaded into the
// group from a fresh folder and made current.
void forget_calibration() { std::memset(static_cast<void*>(&calibration_item), 0, sizeof(sUser)); }

// Points the calibration group at a temporary folder for each test and puts the group back
// afterwards. The old folder is kept as a string copy because use_calibration overwrites the
// group's own buffer.
class WorldPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    record_host();
    register_camera_parameter_groups();
    group = store_group(GRP_CALIBRATION);
    saved_folder = group->folder;
  }
  // The folder is restored before the reload, since the reload has to read the items from the
  // original place.
  void TearDown() override {
    forget_calibration();
    str_set(group->folder, saved_folder.c_str(), GROUP_FOLDER_SIZE);
    load_group_items(group, GRP_CALIBRATION);
  }
  // Writes, loads and selects one item. Each field line must end in a line break, because the
  // closing line is appended directly. A failed ASSERT here leaves this helper only, and the
  // calling test carries on.
  void use_calibration(const std::string& fields) {
    const fs::path folder = fresh_folder();
    write_file(folder / "Cal.txt", "-{-----\nName: Cal\n" + fields + "-}-----\n");
    str_set(group->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    load_group_items(group, GRP_CALIBRATION);
    ASSERT_EQ(select_calibration_by_name("Cal"), 1);
  }
  sAny_Group* group = nullptr;
  std::string saved_folder;
};

TEST_F(WorldPoints, PixelSizesScaleDistancesAndReadEveryCall) {
  use_calibration("X_Pixel_Size: 0.05\nY_Pixel_Size: 0.25\n");
  EXPECT_DOUBLE_EQ(scale_by_x_pixel_size(200), 10.0);
  EXPECT_DOUBLE_EQ(scale_by_y_pixel_size(8), 2.0);
  // A size that is present but holds no number scales to 0, unlike a missing calibration, which
  // leaves distances in pixels. Loading a second item within one test also shows that the sizes
  // are not kept from the first.
  use_calibration("X_Pixel_Size:\nY_Pixel_Size: none\n");
  EXPECT_EQ(scale_by_x_pixel_size(200), 0.0);
  EXPECT_EQ(scale_by_y_pixel_size(200), 0.0);
  forget_calibration();
  EXPECT_EQ(scale_by_x_pixel_size(200), 200.0) << "without a calibration: pixels";
  EXPECT_EQ(scale_by_y_pixel_size(8), 8.0);
}

TEST_F(WorldPoints, TheFrameMovesTheScaledPictureIntoTheWorld) {
  struct frame_case {
    const char* frame;
    double x, y;
    int valid;
  } cases[] = {
      {"100, 200, 0, 0, 0, 0", 105, 202, 1},
      {"100,200,0,0,0,0,3", 105, 202, 1},
      {"", 5, 2, 1},
      {"   ", 5, 2, 1},
      {"[1,0,0,0][0,1,0,0][0,0,1,0][100,200,0,1]", 105, 202, 1},
      {"0, 0, 0, 0, 0, 90", -2, 5, 1},
      {"[1,0,0,0][0,1,0,0]", 0, 0, 0},
      {"beside the conveyor", 0, 0, 0},
  };
  for (const frame_case& c : cases) {
    use_calibration("X_Pixel_Size: 0.5\nY_Pixel_Size: 0.25\nFrame: " + std::string(c.frame) +
                    "\n");
    // Clearing after the calibration is loaded means that a matrix error found below was reported
    // by the conversion itself.
    traces.clear();
    const sMatrix world = picture_point_to_world(10, 8);
    EXPECT_NEAR(world.elements[0][3], c.x, 1e-9) << c.frame;
    EXPECT_NEAR(world.elements[1][3], c.y, 1e-9) << c.frame;
    EXPECT_NEAR(world.elements[2][3], 0, 1e-9) << c.frame;
    EXPECT_EQ(world.valid != 0, c.valid != 0) << c.frame;
    if (c.valid) {
      EXPECT_STREQ(world.name, "Rez_F") << c.frame;
    }
    if (!c.valid) {
      EXPECT_FALSE(traces_starting("Matrix Error").empty()) << c.frame;
    }
  }
}

}  // namespace calibration_tests
