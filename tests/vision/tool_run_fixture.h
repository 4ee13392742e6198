// Programs of the measurement tools for the tests: finds with their input
// texts run through the program runner on drawn pictures, a current
// calibration from a real 'Calibration' item file, noisy grey pictures and
// the marks and chart texts a run left.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/colour_views.h"
#include "app/vision/editor/measurement_opener.h"
#include "app/vision/measurement_program.h"
#include "app/vision/measurement_records.h"
#include "app/vision/measurement_run.h"
#include "app/vision/mezure_group.h"
#include "picture_fixture.h"
#include "platform/vcl/screen_controls.h"
#include "shared/text_utils.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

// A grey picture of bytes blue, green, red: the grey level the function
// gives each pixel centre plus noise of sigma 6 from a fixed seed, held to
// 0..255.
inline std::unique_ptr<test_picture> grey_picture(int width, int height,
                                                  const std::function<double(int, int)>& level,
                                                  double sigma = 6, unsigned seed = 49) {
  auto picture = std::make_unique<test_picture>(width, height, 3);
  std::mt19937 generator(seed);
  std::normal_distribution<double> noise(0, sigma);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      double v = level(x, y) + (sigma > 0 ? noise(generator) : 0);
      v = std::clamp(v, 0.0, 255.0);
      const auto grey = static_cast<unsigned char>(v + 0.5);
      picture->set(x, y, grey, grey, grey);
    }
  return picture;
}

// A program of finds run by the program runner, with the current
// calibration taken from an item file of its own.
class ToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    store_test::record_host();
    register_camera_parameter_groups();
    calibrations = store_group(GRP_CALIBRATION);
    saved_folder = calibrations->folder;
    saved_shown = amez_shown_num;
    amez_shown_num = -1;
    // The finds' colours as at program start: a measurement run before
    // whose last find was the shown one left them red and lime.
    saved_mark_colour = find_mark_colour;
    saved_result_colour = find_result_colour;
    find_mark_colour = find_result_colour = 0x8000;
    allocate_buffer(&program.finds);
  }
  void TearDown() override {
    if (!saved_mezures.empty()) {
      str_set(store_group(GRP_MEZURE)->folder, saved_mezures.c_str(), GROUP_FOLDER_SIZE);
      load_group_items(store_group(GRP_MEZURE), GRP_MEZURE);
    }
    std::memset(static_cast<void*>(&calibration_item), 0, sizeof(sUser));
    str_set(calibrations->folder, saved_folder.c_str(), GROUP_FOLDER_SIZE);
    load_group_items(calibrations, GRP_CALIBRATION);
    amez_shown_num = saved_shown;
    find_mark_colour = saved_mark_colour;
    find_result_colour = saved_result_colour;
    release_buffer(&program.graphic_items);
    release_buffer(&program.finds);
  }
  // The pixel sizes of the current calibration.
  void use_pixel_sizes(double x_size, double y_size) {
    const auto folder = store_test::fresh_folder("calibration");
    store_test::write_file(folder / "Cal.txt", "-{-----\nName: Cal\nX_Pixel_Size: " +
                                                   std::to_string(x_size) +
                                                   "\nY_Pixel_Size: " + std::to_string(y_size) +
                                                   "\n-}-----\n");
    str_set(calibrations->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    load_group_items(calibrations, GRP_CALIBRATION);
    ASSERT_EQ(select_calibration_by_name("Cal"), 1);
  }
  // The demo's exit program run on its own picture (loaded as the editor
  // loads it, bottom-up) and calibration.
  void run_demo_exit_program() {
    register_mezure_group();
    const std::filesystem::path demo = std::filesystem::path(TEST_FIXTURES) / ".." / ".." /
                                       "demo" / "APP_DATA" / "Applications" / "Demo_Pall";
    sAny_Group* mezures = store_group(GRP_MEZURE);
    saved_mezures = mezures->folder;
    str_set(mezures->folder, (demo / "Mezures").c_str(), GROUP_FOLDER_SIZE);
    load_group_items(mezures, GRP_MEZURE);
    str_set(calibrations->folder, (demo / "Calibrations").c_str(), GROUP_FOLDER_SIZE);
    load_group_items(calibrations, GRP_CALIBRATION);
    ASSERT_EQ(select_calibration_by_name("Exit_Calibration"), 1);
    sUser* item = get_item_by_name(GRP_MEZURE, "Exit_Program");
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(load_picture_file(nullptr, (demo / "Mezures" / "Exit_Program.bmp").c_str()), 0);
    build_measurement_program(&program, nullptr, 0, item);
    run_measurement_program(0, &edit_picture, &program);
  }
  // The program's find of that name; null when none.
  mez_find* find_named(const char* name) {
    for (int i = 0; i < num_in_buffer(&program.finds); i++)
      if (std::strcmp(find_at(i)->name, name) == 0) return find_at(i);
    return nullptr;
  }
  // Appends a find of the tool with its input texts; its index in the run.
  int add_find(const char* tool, const char* name, const std::vector<std::string>& inputs,
               const char* title = "") {
    auto find = std::make_unique<mez_find>();
    std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
    str_set(find->type_name, tool, MEZ_NAME_SIZE);
    str_set(find->name, name, MEZ_NAME_SIZE);
    str_set(find->title, title, MEZ_NAME_SIZE);
    for (size_t k = 0; k < inputs.size(); k++)
      str_set(find->prop_texts[k], inputs[k].c_str(), MEZ_TEXT_SIZE);
    add_to_buffer(&program.finds, find.get());
    return num_in_buffer(&program.finds) - 1;
  }
  mez_find* find_at(int i) {
    return static_cast<mez_find*>(position_in_buffer(&program.finds, i));
  }
  void run(test_picture& picture) { run_measurement_program(0, picture.get(), &program); }
  // The line marks of the run in the colour given.
  std::vector<graphic_mark> lines_in(int32_t colour) {
    std::vector<graphic_mark> found;
    for (int i = 0; i < num_in_buffer(&program.graphic_items); i++) {
      const auto* m = static_cast<graphic_mark*>(position_in_buffer(&program.graphic_items, i));
      if (m->kind == 0 && m->mark_colour == colour) found.push_back(*m);
    }
    return found;
  }
  std::vector<graphic_mark> all_marks() {
    std::vector<graphic_mark> found;
    for (int i = 0; i < num_in_buffer(&program.graphic_items); i++)
      found.push_back(*static_cast<graphic_mark*>(position_in_buffer(&program.graphic_items, i)));
    return found;
  }
  // The chart's texts, in order.
  static std::vector<std::string> chart_texts(const TRChart& chart) {
    std::vector<std::string> texts;
    for (int i = 0; i < chart.ItemCount(); i++)
      if (chart.ItemAt(i).kind == 3)
        texts.push_back(String(chart.ItemAt(i).text.c_str()).utf8());
    return texts;
  }

  sAny_Group* calibrations = nullptr;
  std::string saved_folder, saved_mezures;
  int saved_shown = 0;
  int32_t saved_mark_colour = 0, saved_result_colour = 0;
  mez_program program = make_mez_program();
};

// An offscreen chart of the picture's size showing the picture behind its
// items, one chart unit a pixel, as the measurement editor shows a run.
// The labels take their rows' order from the editor's picture, the marks
// from the run's: while the chart lives, the editor's picture counts its
// rows from the top as the test pictures do.
struct picture_chart {
  TRChart chart{nullptr};
  int32_t editor_flags = edit_picture.flags;
  ~picture_chart() { edit_picture.flags = editor_flags; }
  explicit picture_chart(test_picture& picture) {
    edit_picture.flags &= ~PICTURE_BOTTOM_UP;
    const int width = picture.view.columns, height = picture.view.rows;
    QImage shown(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const unsigned char* p = picture_pixel(picture.get(), x, y);
        shown.setPixel(x, y, qRgb(p[2], p[1], p[0]));
      }
    const auto background = store_test::fresh_folder("chart") / "picture.png";
    EXPECT_TRUE(shown.save(QString::fromStdString(background.string())));
    chart.SetBounds(0, 0, width, height);
    chart.LRim = chart.RRim = chart.TRim = chart.BRim = 0;
    chart.Scale1X.RangeLow = chart.Scale1Y.RangeLow = 0;
    chart.Scale1X.RangeHigh = width;
    chart.Scale1Y.RangeHigh = height;
    chart.SetBackgroundImage(String(background.string()));
  }
  // The chart as shown, also written to build/screens/<name>.png.
  QImage grab(const char* name) {
    chart.widget()->show();
    const QImage drawn = chart.widget()->grab().toImage();
    const auto screens = std::filesystem::path(TEST_BUILD_DIR) / "screens";
    std::filesystem::create_directories(screens);
    const auto file = screens / (std::string(name) + ".png");
    EXPECT_TRUE(drawn.save(QString::fromStdString(file.string())));
    return drawn;
  }
};

// Whether a pixel within one of (x, y) shows the colour.
inline bool colour_near(const QImage& image, int x, int y, const QColor& colour) {
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++)
      if (QColor(image.pixel(x + dx, y + dy)) == colour) return true;
  return false;
}

// The colour of a non-shown find's measured geometry.
constexpr int32_t RESULT_GREEN = 0x8000;
