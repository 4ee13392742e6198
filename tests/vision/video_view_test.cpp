// Drawing a live frame: frames the test fills, read pixel by pixel from the
// bitmaps; the region's outline, its markers and every overlay kind set
// beside the same lines drawn with draw_thick_line itself; and the counters
// window offscreen.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <cstring>
#include <memory>
#include <vector>

#include "app/shell/window_texts.h"
#include "app/vision/colour_views.h"
#include "app/vision/ueye_camera.h"
#include "app/vision/video_view.h"
#include "platform/ueye/ueye.h"
#include "shared/lang_text.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// A frame memory of the test standing in for camera 0's, and a view of it.
struct Frame {
  int width, height, bytes;
  std::vector<char> memory;
  sVideo_View view;
  // Lays the rows out without padding and makes view, area of interest and sensor the same size,
  // so a test changes only the field it is about. The frame count starts at 2 because the picture
  // is drawn black before the second frame.
  Frame(int w, int h, int b) : width(w), height(h), bytes(b), memory(static_cast<size_t>(w) * h * b) {
    ueye_image_mem[0][0] = memory.data();
    ueye_slot_pitch[0] = w * b;
    ueye_slot_height[0] = h;
    view.camera = 0;
    view.buffer_index = 0;
    view.frame_count = 2;
    view.view_width = view.aoi_width = view.sensor_width = w;
    view.view_height = view.aoi_height = view.sensor_height = h;
    view.bytes_per_pixel = b;
    view.line_pitch = w * b;
    view.colour_mode = b == 1 ? IS_CM_MONO8 : IS_CM_BGR8_PACKED;
    current_video_view = &view;
  }
  // Runs before the memory member is freed, so the library's slot and the current view never point
  // at a dead frame. The slots are cleared, not restored, so frames must not be nested.
  ~Frame() {
    ueye_image_mem[0][0] = nullptr;
    ueye_slot_pitch[0] = ueye_slot_height[0] = 0;
    current_video_view = nullptr;
  }
  // Address of the pixel's first byte: in a frame 8 wide with 3 bytes per pixel, column 3 of row 3
  // starts at (3 * 8 + 3) * 3 = 81.
  char* at(int column, int row) { return &memory[(static_cast<size_t>(row) * width + column) * bytes]; }
};

// The view's two bitmaps for a scope; an inner scope's pair gives the
// outer pair back at its end.
struct Bitmaps {
  // Initialised before the constructor's body runs, so these hold the outer pair before the
  // globals are replaced.
  TBitmap* const outer_frame = video_frame_bitmap;
  TBitmap* const outer_roi = video_roi_bitmap;
  // Without a region size the region bitmap still exists, but measures 0 by 0.
  Bitmaps(int w, int h, int roi_w = 0, int roi_h = 0) {
    video_frame_bitmap = new TBitmap;
    video_frame_bitmap->SetSize(w, h);
    video_roi_bitmap = new TBitmap;
    video_roi_bitmap->SetSize(roi_w, roi_h);
  }
  ~Bitmaps() {
    delete video_frame_bitmap;
    delete video_roi_bitmap;
    video_frame_bitmap = outer_frame;
    video_roi_bitmap = outer_roi;
  }
};

// Three bytes per pixel in the order blue, green, red.
const unsigned char* pixel(const TBitmap* b, int x, int y) { return b->ScanLine(y) + 3 * x; }

void fill(TBitmap* b, unsigned char value) {
  for (int y = 0; y < b->Height(); y++) std::memset(b->ScanLine(y), value, static_cast<size_t>(b->Width()) * 3);
}

// Copies row by row and takes only the pixels, so padding at a row's end cannot make equal
// pictures differ. The copy also serves as a snapshot to compare with after more drawing.
std::vector<unsigned char> bytes_of(const TBitmap* b) {
  std::vector<unsigned char> all;
  for (int y = 0; y < b->Height(); y++) all.insert(all.end(), b->ScanLine(y), b->ScanLine(y) + b->Width() * 3);
  return all;
}

// Leaves a picture to look at under the build folder; no test depends on the file.
void save_png(const TBitmap* b, const char* name) {
  const QString dir = QString(TEST_BUILD_DIR) + "/screens";
  QDir().mkpath(dir);
  b->SaveToFile(String((dir + "/" + name + ".png").toStdString().c_str()));
}

TEST(VideoView, FramesAreScaledByNearestPixelsInTheirOwnColours) {
  ensure_application();
  {
    // 1280 columns into 640: bitmap column c shows source column 2c.
    Frame f(1280, 4, 1);
    // Neighbouring columns differ, so a wrong source column shows in the value. Bitmap column 300
    // must hold 600 % 251 = 98.
    for (int c = 0; c < 1280; c++)
      for (int r = 0; r < 4; r++) *f.at(c, r) = static_cast<char>(c % 251);
    Bitmaps b(640, 4);
    // The source size is given rows first, then columns: 4 rows and 1280 columns, here squeezed
    // into 640.
    scale_frame_to_bitmap(video_frame_bitmap, 0, 0, 4, 1280);
    for (int c : {0, 1, 2, 300, 639}) {
      const unsigned char* p = pixel(video_frame_bitmap, c, 2);
      EXPECT_EQ(p[0], (2 * c) % 251) << c;
      EXPECT_EQ(p[1], p[0]) << "grey stays grey";
      EXPECT_EQ(p[2], p[0]);
    }
  }
  {
    Frame f(8, 8, 3);
    // Three different values, so two swapped colour bytes would be noticed.
    char* p = f.at(3, 3);
    p[0] = 10, p[1] = 20, p[2] = 30;
    Bitmaps b(8, 8);
    scale_frame_to_bitmap(video_frame_bitmap, 0, 0, 8, 8);
    const unsigned char* q = pixel(video_frame_bitmap, 3, 3);
    EXPECT_EQ(q[0], 10) << "a colour frame's first byte lands blue";
    EXPECT_EQ(q[1], 20);
    EXPECT_EQ(q[2], 30);
  }
}

TEST(VideoView, ThresholdBlackAndUntouchedPixels) {
  ensure_application();
  Frame f(64, 4, 1);
  // Column 1 lies just under the limit of 100 * 0.5 = 50 and the others exactly on it, which pins
  // the comparison to strictly below.
  for (int c = 0; c < 64; c++)
    for (int r = 0; r < 4; r++) *f.at(c, r) = static_cast<char>(c == 1 ? 49 : 50);
  f.view.flags = VIDEO_THRESHOLD;
  f.view.threshold_base = 100;
  f.view.threshold_factor = 0.5f;
  Bitmaps b(64, 4);
  scale_frame_to_bitmap(video_frame_bitmap, 0, 0, 4, 64);
  const unsigned char* blue = pixel(video_frame_bitmap, 1, 0);
  EXPECT_EQ(blue[0], 255);
  EXPECT_EQ(blue[1], 0);
  EXPECT_EQ(blue[2], 0);
  EXPECT_EQ(pixel(video_frame_bitmap, 2, 0)[0], 50) << "50 is not below the threshold";
  EXPECT_EQ(pixel(video_frame_bitmap, 2, 0)[1], 50);

  struct Case {
    const char* what;
    // Only the view narrows to 32; the sensor stays 64 wide, so column 40 is outside one and
    // inside the other. With left at -10, bitmap column 5 shows source column -5, which no sensor
    // has.
    int frame_count, view_width, left;
    int column;                // of the bitmap
    unsigned char expected;    // each byte
  } cases[] = {
      {"before the second frame black", 1, 64, 0, 10, 0},
      {"outside the view, inside the sensor: black", 2, 32, 0, 40, 0},
      {"inside the view", 2, 32, 0, 20, 50},
      {"outside the sensor: untouched", 2, 64, -10, 5, 0x77},
  };
  // The threshold goes off so that the remaining cases see only plain grey, black or the filler.
  f.view.flags = 0;
  for (const Case& c : cases) {
    f.view.frame_count = c.frame_count;
    f.view.view_width = c.view_width;
    // Filled anew for each case with a value that is neither black nor the frame's 50, so a pixel
    // left alone can be told from one drawn.
    fill(video_frame_bitmap, 0x77);
    scale_frame_to_bitmap(video_frame_bitmap, 0, c.left, 4, 64);
    EXPECT_EQ(pixel(video_frame_bitmap, c.column, 1)[1], c.expected) << c.what;
  }
}

// The lines of a shape as (x, y, dx, dy) in frame pixels.
struct Line {
  double x, y, dx, dy;
};

// The lines drawn with draw_thick_line into a bitmap of the size, mapped
// from a frame view of the given size at (0, 0).
std::vector<unsigned char> drawn_by_hand(int w, int h, int view_w, int view_h, const std::vector<Line>& lines,
                                         int library_colour) {
  // Starts as a new bitmap of the same size as the one under test, so the two differ only in the
  // lines drawn.
  TBitmap expected;
  expected.SetSize(w, h);
  TBitmapCanvas canvas(&expected);
  // Both ends of a line are scaled as absolute positions and then cut to whole pixels. Scaling the
  // length by itself could round differently and end the line a pixel off. draw_thick_line takes y
  // before x, the reverse of Line.
  const double sx = static_cast<double>(w) / view_w, sy = static_cast<double>(h) / view_h;
  for (const Line& l : lines)
    draw_thick_line(canvas.canvas(), static_cast<int>(l.y * sy), static_cast<int>(l.x * sx),
                    static_cast<int>((l.y + l.dy) * sy), static_cast<int>((l.x + l.dx) * sx), library_colour);
  return bytes_of(&expected);
}

TEST(VideoView, EveryOverlayKindDrawsTheLinesOfItsShape) {
  ensure_application();
  Frame f(200, 100, 1);
  f.view.frame_count = 0;
  struct Case {
    const char* what;
    int kind;
    float size;
    // Crosses and squares reach half the size to each side: 20 around (100, 50) gives 90 to 110
    // and 40 to 60. Arrow heads are a tenth of the size long, so 4 for size 40 and 3 for size 30.
    // The corner leaves 5 pixels free around the point, and a negative size turns only its
    // horizontal arm.
    std::vector<Line> lines;  // for (x, y) = (100, 50)
  } cases[] = {
      {"0 diagonal cross", 0, 20, {{90, 40, 20, 20}, {110, 40, -20, 20}}},
      {"11 as 0", 11, 20, {{90, 40, 20, 20}, {110, 40, -20, 20}}},
      {"-1 as 0, size 0 as 30", -1, 0, {{85, 35, 30, 30}, {115, 35, -30, 30}}},
      {"1 upright cross", 1, 20, {{90, 50, 20, 0}, {100, 40, 0, 20}}},
      {"2 below", 2, 20, {{100, 50, 0, 20}}},
      {"3 centred", 3, 20, {{100, 40, 0, 20}}},
      {"4 square", 4, 20, {{90, 40, 0, 20}, {90, 40, 20, 0}, {110, 60, 0, -20}, {110, 60, -20, 0}}},
      {"6 arrow down", 6, 40, {{100, 10, 0, 40}, {98, 46, 2, 4}, {102, 46, -2, 4}}},
      {"7 arrow right", 7, 40, {{100, 50, -40, 0}, {100, 50, -4, -2}, {100, 50, -4, 2}}},
      {"8 arrow left", 8, 40, {{100, 50, 40, 0}, {100, 50, 4, -2}, {100, 50, 4, 2}}},
      {"9 slanting", 9, 30, {{100, 50, -30, -30}, {100, 50, -3, 0}, {100, 50, 0, -3}}},
      {"10 corner", 10, 30, {{100, 45, 0, -30}, {105, 50, 30, 0}}},
      {"10 corner, negative size", 10, -30, {{100, 45, 0, -30}, {95, 50, -30, 0}}},
      {"size 0.5: lines of no length", 1, 0.5f, {{100, 50, 0, 0}, {100, 50, 0, 0}}},
  };
  // New bitmaps for each kind, or the shape before would still be in the picture compared.
  for (const Case& c : cases) {
    Bitmaps b(200, 100);
    sVideo_Overlay o;
    o.x = 100;
    o.y = 50;
    o.kind = c.kind;
    o.size = c.size;
    o.colour = 0xFF8000;  // red 255, green 128: the library's 0x0080FF
    // Called on its own, without scaling the frame first, so the bitmap holds nothing but the
    // shape.
    draw_overlay_item(&o);
    EXPECT_EQ(bytes_of(video_frame_bitmap), drawn_by_hand(200, 100, 200, 100, c.lines, 0x0080FF)) << c.what;
    if (c.kind == 4) save_png(video_frame_bitmap, "video_overlay_square");
  }
}

TEST(VideoView, TheRegionItsMarkersAndATextAreDrawnAsTheViewIsScaled) {
  ensure_application();
  Frame f(400, 200, 1);
  // A slanting pattern of values from 60 to 123, so shifted rows or columns show, and neither
  // black nor the full-strength colours of the markers occur in it.
  for (int c = 0; c < 400; c++)
    for (int r = 0; r < 200; r++) *f.at(c, r) = static_cast<char>(60 + (c + r) % 64);
  TImage image(nullptr);
  // Half the frame's size each way, so every frame position is halved on its way to the bitmap.
  image.SetBounds(0, 0, 200, 100);
  f.view.image = &image;
  f.view.active = 1;
  f.view.flags = VIDEO_ROI;
  // The region covers rows 40 to 120 and columns 60 to 180; the markers, given row first, sit on
  // its top left and bottom right corners.
  f.view.roi_top = 40, f.view.roi_left = 60, f.view.roi_height = 80, f.view.roi_width = 120;
  f.view.marker_count = 2;
  f.view.markers[0] = {40, 60, 0};
  f.view.markers[1] = {120, 180, 0};
  f.view.marker_grabbed = 1;
  f.view.grabbed_marker = 1;
  Bitmaps b(200, 100);
  render_video_frame();
  save_png(video_frame_bitmap, "video_view_region");
  const std::vector<unsigned char> drawn = bytes_of(video_frame_bitmap);
  // The control's picture is read through Qt, which names its channels, so the two checks below
  // also prove that red and blue are not swapped on the way.
  const QImage shown = static_cast<QLabel*>(image.widget())->pixmap().toImage();
  ASSERT_EQ(shown.width(), 200) << "the picture reaches the image control";
  EXPECT_EQ(qRed(shown.pixel(3, 3)), pixel(video_frame_bitmap, 3, 3)[2]);
  EXPECT_EQ(qBlue(shown.pixel(3, 3)), pixel(video_frame_bitmap, 3, 3)[0]);

  // The same by hand: the frame, the outline (0, 0, 180), marker 0 white,
  // marker 1 (grabbed) green, each a plus sign 30 frame pixels wide.
  TBitmap expected;
  expected.SetSize(200, 100);
  {
    // A copy of the view without region or markers, made current just for the scaling, gives the
    // bare frame. The real view must be current again before the copy goes out of scope.
    sVideo_View plain = f.view;
    plain.flags = 0;
    plain.marker_count = 0;
    current_video_view = &plain;
    scale_frame_to_bitmap(&expected, 0, 0, 200, 400);
    current_video_view = &f.view;
  }
  {
    TBitmapCanvas canvas(&expected);
    auto line = [&](Line l, int colour) {
      draw_thick_line(canvas.canvas(), static_cast<int>(l.y / 2), static_cast<int>(l.x / 2),
                      static_cast<int>((l.y + l.dy) / 2), static_cast<int>((l.x + l.dx) / 2), colour);
    };
    // Two sides start from the top left corner and two from the bottom right. The outline comes
    // before the markers, because they overlap at the corners and the later line wins.
    for (Line l : {Line{60, 40, 120, 0}, Line{60, 40, 0, 80}, Line{180, 120, 0, -80}, Line{180, 120, -120, 0}})
      line(l, 0xB40000);
    // Marker 0 is at column 60, row 40, and its arms reach 15 frame pixels each way: columns 45 to
    // 75, rows 25 to 55.
    line({45, 40, 30, 0}, 0xFFFFFF);
    line({60, 25, 0, 30}, 0xFFFFFF);
    // Library colours keep red in the lowest byte, but green is the middle byte in either order.
    line({165, 120, 30, 0}, 0x00FF00);
    line({180, 105, 0, 30}, 0x00FF00);
  }
  EXPECT_EQ(drawn, bytes_of(&expected));

  // A text overlay goes into the whole view only.
  {
    // An inner pair with a real region bitmap, since the outer one has no pixels that could show a
    // stray text.
    Bitmaps with_roi(200, 100, 120, 80);
    f.view.flags = 0;
    sVideo_Overlay text;
    text.x = 20;
    text.y = 20;
    text.kind = 5;
    text.size = 12;
    text.colour = 0xFFFFFF;
    std::strcpy(text.text, "ROI");
    // Both snapshots are taken before the drawing; the region's must come back unchanged.
    const std::vector<unsigned char> roi_before = bytes_of(video_roi_bitmap);
    const std::vector<unsigned char> frame_before = bytes_of(video_frame_bitmap);
    draw_overlay_item(&text);
    EXPECT_NE(bytes_of(video_frame_bitmap), frame_before);
    EXPECT_EQ(bytes_of(video_roi_bitmap), roi_before);
  }
}

TEST(VideoView, TheCountersWindowShowsTheStatisticsAsItsLabelsAsk) {
  ensure_application();
  times_form = new Ttimes_form(nullptr);
  times_form->Show();
  // The view is local to the test, so the global pointer to it is cleared at the end.
  sVideo_View v;
  current_video_view = &v;
  v.frame_count = 40;
  v.dropped_count = 5;
  v.incomplete_count = 3;
  v.idle_count = 6;
  v.idle_frame_ms = 50;
  v.sum_frame_ms = 2000;
  v.max_frame_ms = 120;
  v.sum_process_ms = 68;
  // A marker value: with no frame displayed there is no average to work out, and the label must
  // keep the 7.
  times_form->Ave_Display_Time->Value = 7;
  show_frame_counters();
  // The percentage is cut, not rounded: 5 of 40 is 12.5 and shows 12, and 3 of 40 is 7.5 and shows
  // 7.
  EXPECT_EQ(times_form->Dropped_prc->Value, 12) << "5 dropped of 40";
  EXPECT_EQ(times_form->Incomplete_prc->Value, 7);
  // 2000 ms over all 40 frames.
  EXPECT_EQ(times_form->Ave_Frame_Time->Value, 50);
  // 68 ms over 40 - 6 = 34 frames gives 2.
  EXPECT_EQ(times_form->Ave_Process_Time->Value, 2) << "over the frames after the idle ones";
  EXPECT_EQ(times_form->Ave_Display_Time->Value, 7) << "kept while nothing was shown";
  EXPECT_FALSE(times_form->Ave_Trace_Time->Visible) << "hidden while the after hook never ran";
  EXPECT_FALSE(times_form->Max_Trace_Time->Visible);
  // Now there is something to divide by: 10 ms over 4 displays is 2.5, and 3 ms over 2 runs of the
  // after hook is 1.5, which also brings the hidden labels back.
  v.display_count = 4;
  v.sum_display_ms = 10;
  v.after_count = 2;
  v.sum_after_ms = 3;
  v.max_after_ms = 2;
  show_frame_counters();
  EXPECT_EQ(times_form->Ave_Display_Time->Value, 2.5);
  EXPECT_TRUE(times_form->Ave_Trace_Time->Visible);
  EXPECT_EQ(times_form->Ave_Trace_Time->Value, 1.5);
  EXPECT_EQ(times_form->Width, 301);
  EXPECT_EQ(times_form->Height, 323);
  save_grab(times_form->widget(), "counters_and_times");
  // The window is a global that other code reaches by name, so the pointer is cleared as soon as
  // it is deleted.
  delete times_form;
  times_form = nullptr;
  current_video_view = nullptr;
}

// Two counters windows, the second deleted: a language's texts still reach
// the first one's labels, and nothing writes through the deleted labels.
TEST(VideoView, TheCountersWindowLeftTakesTheLanguagesTextsAfterAnotherWent) {
  ensure_application();
  Plint_Lang.params.count = 0;  // a language never loaded: translated from the table
  ASSERT_EQ(lang_mode(), LANG_LOAD_FROM_FILE);
  init_langs();
  auto kept = std::make_unique<Ttimes_form>(nullptr);
  // Built and deleted in one statement while the first window lives, so any label the second one
  // registered is gone before the texts are applied.
  delete new Ttimes_form(nullptr);
  init_langs();
  // Only two labels get a text; Dropped is left out on purpose to show what happens to one the
  // table lacks.
  ASSERT_EQ(lang_add_text("times_form", "Frames", "Bilder", "", "", false), 0);
  ASSERT_EQ(lang_add_text("times_form", "Idle_frame_Time", "Leerlauf", "", "", false), 0);
  translate_windows();
  EXPECT_EQ(kept->Frames->LeftText.utf8(), "Bilder");
  EXPECT_EQ(kept->Idle_frame_Time->LeftText.utf8(), "Leerlauf");
  EXPECT_EQ(kept->Dropped->LeftText.utf8(), "Dropped") << "a text the table lacks stays";
  // The window goes before the last init_langs, so that call runs with neither of this test's
  // windows alive.
  kept.reset();
  init_langs();
}

}  // namespace
