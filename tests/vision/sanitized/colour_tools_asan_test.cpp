// Object_Locate, Twig and Cam_Calibrate_Distortion once more in a program
// whose tool sources are built with AddressSanitizer: on pictures of one,
// two and three bytes a pixel whose pixel memory is exactly their size,
// with windows, bands and areas reaching to and over every border, no read
// leaves the picture and no write leaves the finder's images.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/vision/tools/cam_calibrate_distortion_tool.h"
#include "app/vision/colour_classes.h"
#include "app/vision/measurement_run.h"
#include "app/vision/tools/object_locate_tool.h"
#include "app/vision/tools/twig_tool.h"

namespace {

constexpr int W = 97, H = 61;

// A picture whose rows lie in one allocation of exactly its size, white
// with a dark disc near each corner and dark strips at the first and last
// columns.
struct exact_picture {
  std::unique_ptr<unsigned char[]> pixels;
  std::vector<unsigned char*> rows;
  sPicture view{};
  explicit exact_picture(int bytes)
      : pixels(new unsigned char[static_cast<size_t>(W) * H * bytes]), rows(H + 2, nullptr) {
    for (int y = 0; y < H; y++) {
      rows[y] = pixels.get() + static_cast<size_t>(y) * W * bytes;
      for (int x = 0; x < W; x++) {
        const bool dark = x < 3 || x >= W - 3 || ((x - 15) * (x - 15) + (y - 15) * (y - 15) < 30) ||
                          ((x - W + 15) * (x - W + 15) + (y - H + 15) * (y - H + 15) < 30);
        std::memset(rows[y] + x * bytes, dark ? 10 : 240, bytes);
      }
    }
    view.rows = H;
    view.columns = W;
    view.bytes_per_pixel = bytes;
    view.stride = W * bytes;
    view.row_table = rows.data();
  }
};

// A find of the thing (class flags 7) with its first values.
std::unique_ptr<mez_find> window(int thing, const std::vector<double>& values) {
  auto find = std::make_unique<mez_find>();
  std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
  find->thing_index = thing;
  find->class_flags = 7;
  for (size_t k = 0; k < values.size(); k++)
    set_prop_real(find.get(), static_cast<int>(k), values[k]);
  return find;
}

// Two classes: light (thing 0) and dark (thing 1).
void light_and_dark() {
  colour_class_count = 2;
  colour_classes[0] = colour_class{};
  colour_classes[0].hue_red = 1;
  colour_classes[0].hue_yellow = 2.0f / 3;
  colour_classes[0].intensity = 0.94f;
  colour_classes[1] = colour_classes[0];
  colour_classes[1].thing = 1;
  colour_classes[1].intensity = 0.04f;
}

TEST(ColourToolsSanitized, EveryReadStaysInsideThePicture) {
  light_and_dark();
  auto program = std::make_unique<mez_program>(make_mez_program());
  allocate_buffer(&program->graphic_items);
  program->display_flags = MEZ_DISPLAY_EDGE_DOTS;
  amez_shown_num = 0;
  for (int bytes : {1, 2, 3}) {
    SCOPED_TRACE(bytes);
    exact_picture picture(bytes);
    const std::vector<std::vector<double>> areas = {
        {-20, -20, W + 40, H + 40}, {0, 0, W, H}, {W - 5, H - 5, 30, 30}, {-5, H - 3, 20, 20}};
    for (const auto& a : areas) {
      auto object = window(1, {a[0], a[1], a[2], a[3], 0, 0, 0, 0, 1});
      object_locate_tool(&picture.view, object.get(), 0, program.get());
      auto turned = window(1, {W / 2.0, -10, W, H, 35, 0, 0, 0, 1});
      object_locate_tool(&picture.view, turned.get(), 0, program.get());
      auto twig = window(0, {a[0], a[1], a[2], a[3], 6, 0.5});
      twig_tool(&picture.view, twig.get(), 0, program.get());
      auto dots = window(1, {a[0], a[1], a[2], a[3], 0, 0, 0, 0, 0, 0});
      cam_calibrate_distortion_tool(&picture.view, dots.get(), 0, program.get());
      EXPECT_GE(dots->prop_values[12], 0);
    }
    // The whole picture: the two discs and the two strips are found.
    auto whole = window(1, {0, 0, W, H, 0, 0, 0, 0, 0, 0});
    cam_calibrate_distortion_tool(&picture.view, whole.get(), 0, program.get());
    EXPECT_EQ(whole->prop_values[12], 4);
    auto band = window(0, {0, 0, W, H, 6, 0.5});
    twig_tool(&picture.view, band.get(), 0, program.get());
    EXPECT_EQ(band->point_count, 0) << "strips wider than the twig, discs not upright";
  }
  amez_shown_num = -1;
  release_buffer(&program->graphic_items);
}

// Rows of pixels classified four side by side read only their own bytes:
// rows of 1 to 17 pixels in blocks of exactly their size, against 2 classes
// and against the most a table holds; each pixel gets what classifying it
// alone gives.
TEST(ColourToolsSanitized, RowsOfPixelsReadOnlyTheirPixels) {
  light_and_dark();
  std::vector<colour_class> many(COLOUR_CLASS_LIMIT + 5, colour_classes[1]);
  for (size_t k = 0; k < many.size(); k++) many[k].intensity = 0.002f * static_cast<float>(k);
  static colour_class_table table;
  for (const int count : {2, static_cast<int>(many.size())}) {
    prepare_colour_classes(&table, count == 2 ? colour_classes : many.data(), count);
    for (int length = 1; length <= 17; length++) {
      SCOPED_TRACE(testing::Message() << count << " classes, a row of " << length);
      const auto row = std::make_unique<unsigned char[]>(3 * length);
      for (int i = 0; i < 3 * length; i++) row[i] = static_cast<unsigned char>(37 * i);
      std::vector<int32_t> things(length);
      classify_colour_pixels(7, row.get(), length, table, things.data());
      for (int i = 0; i < length; i++)
        EXPECT_EQ(things[i], nearest_colour_class(7, colour_sample_of_pixel(&row[3 * i]), table));
    }
  }
}

}  // namespace
