/*
 * Checks the colour statistics of a picture, the ring that marks a point in it, the charts drawn
 * from the statistics and the set-up of the camera-related store groups. The intensity counts go
 * to the global rgb_histogram, which each count fills anew, while the hue and saturation counts
 * hang on the picture itself. The charts draw from those results, so both counts have to run
 * before them. Expected numbers come from small pictures whose pixels can be counted by hand.
 */
#include "app/vision/colour_views.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "app/shell/trace.h"
#include "app/store/store_groups.h"
#include "app/vision/fudge_tables.h"
#include "app/vision/vision_start.h"
#include "picture_fixture.h"
#include "platform/vcl/screen_controls.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// A picture whose hue/saturation table is freed with it.
struct counted_picture : test_picture {
  using test_picture::test_picture;
  // The table is allocated by the counting function and not by the fixture, so it is freed here;
  // for a picture never counted the pointer is null and free does nothing.
  ~counted_picture() { std::free(view.hue_saturation); }
  // The table is one flat array with all saturations of a hue side by side. It exists only after a
  // count, so at() and total() must not be called before one.
  uint32_t at(int hue, int saturation) const {
    return view.hue_saturation[hue * SATURATION_BINS + saturation];
  }
  uint32_t total() const {
    uint32_t sum = 0;
    for (int i = 0; i < HUE_BINS * SATURATION_BINS; i++) sum += view.hue_saturation[i];
    return sum;
  }
};

TEST(ColourViews, AGreyPictureCountsTheSameInAllChannelsAndNoHue) {
  counted_picture grey(16, 8, 1);
  for (int x = 0; x < 16; x++)
    for (int y = 0; y < 8; y++) grey.set(x, y, static_cast<unsigned char>(x * 10), 0, 0);
  // Each of the 16 columns has its own grey, 0 to 150 in steps of 10, on 8 pixels. No shade is
  // therefore counted more than 8 times, and bin 50 holds column 5.
  EXPECT_EQ(picture_rgb_histogram(grey.get()), 8);
  for (int b = 0; b < 256; b++) {
    EXPECT_EQ(rgb_histogram[0][b], rgb_histogram[1][b]) << b;
    EXPECT_EQ(rgb_histogram[1][b], rgb_histogram[2][b]) << b;
  }
  EXPECT_EQ(rgb_histogram[0][50], 8u);
  picture_hue_saturation_histogram(grey.get());
  // A grey picture still gets its table, only with every bin at zero.
  ASSERT_NE(grey.view.hue_saturation, nullptr);
  EXPECT_EQ(grey.total(), 0u);
}

TEST(ColourViews, ChannelsCountTheirOwnBytes) {
  counted_picture picture(2, 1, 3);
  picture.set(0, 0, 10, 20, 30);
  picture.set(1, 0, 10, 25, 35);
  picture_rgb_histogram(picture.get());
  EXPECT_EQ(rgb_histogram[0][10], 2u);  // blue
  EXPECT_EQ(rgb_histogram[1][20], 1u);  // green
  EXPECT_EQ(rgb_histogram[2][35], 1u);  // red
  EXPECT_EQ(rgb_histogram[2][10], 0u);
}

TEST(ColourViews, WhiteCountsAtSaturationZeroAndFullSaturationIsNotCounted) {
  counted_picture picture(4, 1, 3);
  picture.set(0, 0, 255, 255, 255);  // white: saturation 0
  picture.set(1, 0, 0, 0, 255);      // pure red: saturation 1
  picture.set(2, 0, 255, 0, 0);      // pure blue: saturation 1
  picture.set(3, 0, 128, 255, 128);  // pale green: hue 120, saturation 0.498
  picture_hue_saturation_histogram(picture.get());
  EXPECT_EQ(picture.at(0, 0), 1u);
  // The saturation is (255 - 128) / 255 = 0.498, which falls into bin 49.
  EXPECT_EQ(picture.at(120, 49), 1u);
  // White and pale green are counted; pure red and pure blue, at full saturation, are left out.
  EXPECT_EQ(picture.total(), 2u);
  // A second count starts from zero.
  picture_hue_saturation_histogram(picture.get());
  EXPECT_EQ(picture.total(), 2u);
}

// Pixels of the ring, counted from the marked bytes.
int marked_pixels(test_picture& picture) {
  // The mark is blue 255, green 255, red 0 in a colour picture and a single 255 in a grey one. The
  // background must not hold these values, or it would be counted as ring.
  int marked = 0;
  for (int y = 0; y < picture.view.rows; y++)
    for (int x = 0; x < picture.view.columns; x++) {
      const unsigned char* p = picture_pixel(picture.get(), x, y);
      if (p[0] == 255 && (picture.view.bytes_per_pixel < 3 || (p[1] == 255 && p[2] == 0)))
        marked++;
    }
  return marked;
}

// The ring is a square of 20 x 20 pixels with a hole of 14 x 14. Around 30 it covers 20 to 39 with
// the hole at 23 to 36. Around 2 it would cover -8 to 11, so 12 columns remain, 9 of them with the
// hole: 12 * 20 - 9 * 14 = 114 pixels.
TEST(ColourViews, MarkedPointsDrawARingCutAtThePicturesEdge) {
  struct Case {
    const char* name;
    int x, y;
    int pixels;
  } cases[] = {
      {"inside", 30, 30, 20 * 20 - 14 * 14},
      {"cut at the left edge", 2, 30, 12 * 20 - 9 * 14},  // columns 0..11, hole 0..8
      {"cut at the corner", 0, 0, 10 * 10 - 7 * 7},
      {"outside the picture", 200, 30, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test_picture picture(60, 60, 3, 100);
    mark_picture_point(picture.get(), k.x, k.y);
    EXPECT_EQ(marked_pixels(picture), k.pixels);
  }
  // The centre stays as it was; the ring is 3 pixels thick.
  test_picture picture(60, 60, 3, 100);
  mark_picture_point(picture.get(), 30, 30);
  EXPECT_EQ(picture_pixel(picture.get(), 30, 30)[0], 100);
  // Columns 20 and 22 are the first and last of the ring's left side, and column 23 already
  // belongs to the hole and keeps the background's 100.
  EXPECT_EQ(picture_pixel(picture.get(), 20, 30)[2], 0);
  EXPECT_EQ(picture_pixel(picture.get(), 22, 30)[2], 0);
  EXPECT_EQ(picture_pixel(picture.get(), 23, 30)[2], 100);
}

TEST(ColourViews, AOneBytePictureTakesOneGreyBytePerPixel) {
  // Three bytes written per pixel would change the bytes of the pixels
  // beside the ring and beyond the picture's last row.
  test_picture picture(30, 3, 1, 7);
  mark_picture_point(picture.get(), 29, 0);
  int changed = 0;
  // This runs over the whole buffer and not only the ring's place, so a byte changed anywhere else
  // raises the count above the 9 expected.
  for (unsigned char byte : picture.pixels) changed += byte != 7;
  // Rows 0..2 (cut at the bottom), columns 19..29, minus the hole rows 0..2
  // and columns 22..29.
  EXPECT_EQ(changed, 3 * 11 - 3 * 8);
  EXPECT_EQ(marked_pixels(picture), changed);
}

TEST(ColourViews, ThickLineIsThreePixelsWide) {
  ensure_application();
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is read, so all drawing has reached the
    // pixels by then.
    QPainter painter(&image);
    TCanvas canvas;
    canvas.set_painter(&painter);
    // The line lies on row 20 and runs from column 5 to column 35. The colour keeps red in its
    // lowest byte, so 0x0000FF is red and not blue.
    draw_thick_line(&canvas, 20, 5, 20, 35, 0x0000FF);  // red, y then x
    EXPECT_EQ(canvas.Pen.Width, 3);
    EXPECT_EQ(canvas.Brush.Color, 0x0000FF);
  }
  int red_rows = 0;
  // Column 20 is the middle of the line, away from its ends. Rows 15 to 25 reach well past the
  // line on both sides, so a line that is too thick is noticed as well.
  for (int y = 15; y < 26; y++) red_rows += image.pixelColor(20, y) == QColor(255, 0, 0);
  EXPECT_EQ(red_rows, 3);
}

TEST(ColourViews, ChartsOfAColourPicture) {
  ensure_application();
  counted_picture picture(64, 32, 3);
  for (int x = 0; x < 64; x++)
    for (int y = 0; y < 32; y++)
      picture.set(x, y, static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 8),
                  static_cast<unsigned char>(255 - x * 4));
  picture_rgb_histogram(picture.get());
  picture_hue_saturation_histogram(picture.get());
  TForm form(nullptr);
  form.SetBounds(0, 0, 820, 320);
  TRChart* intensity = make_control<TRChart>(&form, &form, "intensity");
  intensity->SetBounds(0, 0, 400, 300);
  TRChart* hues = make_control<TRChart>(&form, &form, "hues");
  hues->SetBounds(410, 0, 400, 300);
  draw_intensity_histogram(intensity, 64 * 32 / 20.0);
  // Each of the three channels adds 255 items, one fewer than it has bins.
  EXPECT_EQ(intensity->ItemCount(), 3 * 255);
  EXPECT_EQ(intensity->Scale1X.RangeHigh, 255);
  EXPECT_EQ(intensity->Scale1Y.RangeHigh, 64 * 32 / 20.0);
  EXPECT_EQ(std::string(to_text(intensity->Scale1X.Caption)), "Intensity");
  draw_hue_saturation_chart(picture.get(), hues);
  int filled = 0;
  for (int i = 0; i < HUE_BINS * SATURATION_BINS; i++) filled += picture.view.hue_saturation[i] != 0;
  // The hue scale takes one item per hue, and every bin that is not zero adds one more. Empty bins
  // draw nothing.
  EXPECT_EQ(hues->ItemCount(), HUE_BINS + filled);
  EXPECT_EQ(hues->Scale1Y.RangeLow, -20);
  EXPECT_EQ(hues->LRim, 40);
  EXPECT_EQ(hues->BRim, 40);
  form.Show();
  save_grab(form.widget(), "colour_views_charts");
  // A picture without a table draws the hue scale only.
  counted_picture grey(4, 4, 1);
  draw_hue_saturation_chart(grey.get(), hues);
  EXPECT_EQ(hues->ItemCount(), HUE_BINS);
}

TEST(CameraGroups, MenuQueriesAndCodes) {
  struct Case {
    long code;
    long cam_params, calibration;
  } cases[] = {{0x800000, 1, 0}, {0x1, 0, 1}, {0x800, 0, 1}, {0x2, 0, 0}, {0x80, 0, 0}};
  // No application chosen, so none uses vision.
  std::memset(static_cast<void*>(&Plint_Setup_Application), 0, sizeof Plint_Setup_Application);
  // Both callbacks get the same code, which shows that they answer different ones: 0x800000 gives
  // 1 only for Cam_Params, 0x1 and 0x800 only for Calibration, and 0x2 and 0x80 give 0 from both.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    EXPECT_EQ(Cam_Params_Gui_FN("", k.code, nullptr), k.cam_params);
    EXPECT_EQ(Calibration_Gui_FN("", k.code, nullptr), k.calibration);
  }
}

}  // namespace

namespace {

TEST(CameraGroups, StartUpGivesTheGroupsTheirFieldsAndButtons) {
  register_vision_groups();
  const sAny_Group* cam_params = store_group(GRP_CAM_PARAMS);
  ASSERT_NE(cam_params, nullptr);
  // The counts are asserted before the fields are indexed, so a shorter table stops the test
  // instead of being read past its end.
  ASSERT_EQ(cam_params->field_count, 15);
  EXPECT_STREQ(cam_params->fields[0].key, "Use_Seq:");
  EXPECT_EQ(cam_params->fields[0].options, Types_On_Off);
  EXPECT_STREQ(cam_params->fields[1].key, "Format:");
  // This field may carry further flags, so only the one bit is tested, whereas Depth_Cal: must
  // have exactly the table type.
  EXPECT_TRUE(cam_params->fields[1].type_flags & TYPE_NUMBERED_OPTIONS);
  EXPECT_STREQ(cam_params->fields[14].key, "EDGE_ENHANCE:");
  EXPECT_EQ(cam_params->fields[14].options, Types_On_Off);
  const sAny_Group* calibration = store_group(GRP_CALIBRATION);
  ASSERT_EQ(calibration->field_count, 7);
  EXPECT_STREQ(calibration->fields[6].key, "Depth_Cal:");
  EXPECT_EQ(calibration->fields[6].type_flags, TYPE_TABLE);
  EXPECT_EQ(calibration->fields[6].count, 2);
  const sAny_Group* fudge = store_group(GRP_FUDGE_TABLES);
  ASSERT_EQ(fudge->field_count, 1);
  EXPECT_STREQ(fudge->fields[0].key, "Stages:");
  ASSERT_EQ(fudge->button_count, 1);
  EXPECT_STREQ(fudge->buttons[0].tag, "Edit:");
  EXPECT_STREQ(fudge->buttons[0].text, "Edit");
  EXPECT_EQ(fudge->callback, Fudge_Tables_Gui_FN);
}

}  // namespace
