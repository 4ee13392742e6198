// Belly, Width and Circle once more in a program built with AddressSanitizer:
// its runtime checks every copy, and its count of the bytes held shows that
// Belly gives back its copies of the program and of its slices and the
// scratch program's own list of marks (the ring buffers' storage stays
// reachable through their table, so the leak check alone would not see a
// list that was never released).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/vision/tools/circle_tool.h"
#include "app/vision/measurement_records.h"
#include "app/vision/tools/width_tools.h"

// The sanitizer runtime's count of the bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace {

// A grey outline along x, dark within a half-width that bulges on an arc
// of 200 about row 150; bytes blue, green, red.
struct bulge_picture {
  std::vector<unsigned char> pixels = std::vector<unsigned char>(400 * 300 * 3);
  std::vector<unsigned char*> rows = std::vector<unsigned char*>(302, nullptr);
  sPicture view{};
  bulge_picture() {
    for (int y = 0; y < 300; y++) {
      rows[y] = pixels.data() + y * 400 * 3;
      for (int x = 0; x < 400; x++) {
        const double u = x - 200.0;
        const double half = std::sqrt(std::max(0.0, 40000 - u * u)) - 140;
        std::memset(rows[y] + x * 3, std::fabs(y - 149.5) < half ? 60 : 200, 3);
      }
    }
    view.rows = 300;
    view.columns = 400;
    view.bytes_per_pixel = 3;
    view.stride = 400 * 3;
    view.row_table = rows.data();
  }
};

std::unique_ptr<mez_find> window(std::initializer_list<double> values) {
  auto find = std::make_unique<mez_find>();
  std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
  int k = 0;
  for (double v : values) set_prop_real(find.get(), k++, v);
  std::strcpy(find->prop_texts[7], "Any");
  return find;
}

TEST(WidthToolsSanitized, BellyGivesBackItsCopiesAndTheirMarks) {
  bulge_picture picture;
  auto program = std::make_unique<mez_program>(make_mez_program());
  auto belly = window({100, 60, 200, 180, 0, 0, 0, 0, 0, 20});
  // The first run makes what the searches keep for good.
  belly_tool(&picture.view, belly.get(), 0, program.get());
  const size_t held = __sanitizer_get_current_allocated_bytes();
  for (int run = 0; run < 3; run++) {
    belly->result = 7;
    EXPECT_EQ(belly_tool(&picture.view, belly.get(), 0, program.get()), belly.get());
  }
  // A scratch list of marks is 64 KB, a program copy 600 KB.
  EXPECT_LT(__sanitizer_get_current_allocated_bytes(), held + 16384);
  // Without a calibration the slices measure in pixels: the result is the
  // radius of the arc, 200; the slices' lines went into the scratch program
  // only.
  EXPECT_NEAR(belly->result, 200, 3);
  const int frame_marks = num_in_buffer(&program->graphic_items);
  auto width = window({150, 60, 100, 180, 0, 0, 0, 0, 0, 20});
  width_tool(&picture.view, width.get(), 0, program.get());
  EXPECT_NEAR(width->prop_values[10], 115.8, 1.5);
  EXPECT_GT(num_in_buffer(&program->graphic_items), frame_marks);
  auto circle = window({120, 20, 160, 100, 0, 0, 0, 0});
  circle_tool(&picture.view, circle.get(), 0, program.get());
  EXPECT_GT(circle->prop_values[10], 0) << "k2 of the outline's top";
  release_buffer(&program->graphic_items);
}

}  // namespace
