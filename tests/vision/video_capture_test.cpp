// The capture window over the simulated capture driver, offscreen: the sink
// takes the video format's size and depth, the window opens once per run,
// frames reach the first sink's callback, the preview runs from the event
// loop without holding the caller, saved bitmaps read back, and grab steps
// keep their delays.
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <cstring>

#include "app/vision/camera_set.h"
#include "app/vision/video_capture.h"
#include "platform/ueye/image_files.h"
#include "platform/vcl/chart_controls.h"
#include "platform/vfw/vfw.h"
#include "shared/file_copy.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/vision/camera_test_support.h"

namespace {

using namespace camera_test;

// The callback is handed nothing but the sink, so what it records lives here, beside the sink, and
// is found again through frames_of.
struct Frames {
  int count = 0;
  std::vector<unsigned char> last;
};
// Declared early because record calls it, while its body needs the finished Test_Sink type and the
// list below.
Frames* frames_of(sCapture_Sink* sink);

// A sink whose callback keeps the last frame it was given.
struct Test_Sink {
  sCapture_Sink sink{};
  Frames frames;
  Test_Sink() { sink.frame_callback = record; }
  ~Test_Sink() {
    // The sink starts zeroed, so for one that was never opened these pointers are null and free
    // does nothing.
    std::free(sink.work_pixels);
    std::free(sink.work_table);
  }
  // Counts and copies only calls of kind 1 that carry data and come from a sink in the list; other
  // calls leave the record as it was.
  static void record(int kind, unsigned char* data, sCapture_Sink* s) {
    Frames* f = frames_of(s);
    if (kind != 1 || data == nullptr || f == nullptr) return;
    f->count++;
    // Rows are padded to whole groups of four bytes: 64 pixels take 192 bytes as they are, while 5
    // pixels would take 15 rounded up to 16. Three bytes per pixel are assumed whatever the sink's
    // depth.
    const size_t size = static_cast<size_t>((s->width * 3 + 3) / 4 * 4) * s->height;
    f->last.assign(data, data + size);
  }
};
// Borrowed pointers to the fixture's two sinks, filled in SetUp and cleared in TearDown before the
// fixture destroys them.
std::vector<Test_Sink*> sinks;
// Matches by address. A sink a test declares locally is not in the list and gives null, which
// record ignores.
Frames* frames_of(sCapture_Sink* sink) {
  for (Test_Sink* t : sinks)
    if (&t->sink == sink) return &t->frames;
  return nullptr;
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    Cell cell;
    cell.type = "Windows_Intrinsic";
    cell.entries = {"C0"};
    cell.cameras = {{"C0", ""}};
    root = load_cell(cell);
    // Puts 64 x 48 pictures into folder 0 under capture, the folder the driver is then pointed at;
    // the tests expect frame_00.jpg first and frame_01.jpg next.
    write_camera_pictures(root / "capture", 0, 3, 64, 48);
    vfw_set_capture_folder((root / "capture" / "0").string());
    parent = new TPanel(nullptr);
    sinks = {&first, &second};
  }
  // The cameras are forgotten while the parent window still exists, as a capture window may have
  // been opened on it.
  void TearDown() override {
    forget_cameras();
    vfw_set_capture_folder("");
    delete parent;
    sinks.clear();
  }
  HWND parent_handle() const { return parent->widget(); }
  fs::path root;
  TPanel* parent = nullptr;
  Test_Sink first, second;
};

TEST_F(Capture, TheSinkTakesTheVideoFormatsSizeAndDepth) {
  struct Case {
    // The expected bytes equal the bits divided by eight and rounded down, so 12 bits give 1.
    int bits, bytes;
  } cases[] = {{24, 3}, {16, 2}, {12, 1}, {8, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    // Each round needs both resets, or the window of the round before would still be there; the
    // depth is set after them and before the opening that reads it.
    reset_video_capture();
    vfw_reset();
    vfw_set_capture_bits(c.bits);
    sCapture_Sink sink{};
    ASSERT_EQ(open_capture_window(parent_handle(), &sink, 0, 0), 0);
    EXPECT_EQ(sink.bytes_per_pixel, c.bytes);
    EXPECT_EQ(sink.width, 64);
    EXPECT_EQ(sink.height, 48);
    EXPECT_NE(sink.work_table, nullptr);
    EXPECT_NE(sink.work_pixels, nullptr);
    EXPECT_EQ(sink.work_width, 64);
    EXPECT_EQ(sink.work_height, 48);
    // A plain sink has no destructor of its own, so each round frees the two buffers the opening
    // allocated.
    std::free(sink.work_table);
    std::free(sink.work_pixels);
  }
  const sVfw_Driver* driver = vfw_driver();
  EXPECT_EQ(driver->title, "My Own Capture Window");
  EXPECT_EQ(driver->style, 0x58000000u);
  EXPECT_EQ(driver->width, 352);
  EXPECT_EQ(driver->height, 300);
  EXPECT_EQ(driver->parent, parent_handle());
  // 500000 microseconds is one frame each half second.
  EXPECT_EQ(driver->parms.dwRequestMicroSecPerFrame, 500000u);
  EXPECT_EQ(driver->parms.wNumVideoRequested, 1u);
  EXPECT_EQ(driver->parms.wStepCaptureAverageFrames, 1u);
}

TEST_F(Capture, ADriverWithoutPicturesDoesNotConnect) {
  vfw_set_capture_folder((root / "nothing here").string());
  sCapture_Sink sink{};
  EXPECT_EQ(open_capture_window(parent_handle(), &sink, 0, 0), -1);
  // The temporary vector lives until the whole statement ends, so the pointer to its step stays
  // valid during the call. The grab returns 0 even with no driver connected, whereas saving
  // reports 1.
  EXPECT_EQ(capture_grab_frames(0, 1, std::vector<sGrab_Step>{{0, 0, 0}}.data()), 0);
  EXPECT_EQ(capture_save_dib((root / "x.bmp").c_str()), 1);
}

TEST_F(Capture, ASecondOpeningDoesNothingAndTheFirstSinkKeepsTheFrames) {
  open_capture_once(parent_handle(), &first.sink, 0, 0);
  QWidget other;
  open_capture_once(&other, &second.sink, 10, 10);
  EXPECT_EQ(vfw_driver()->parent, parent_handle());
  const sGrab_Step step{0, 0, 0};
  capture_grab_frames(0, 1, &step);
  capture_grab_frames(0, 1, &step);
  EXPECT_EQ(first.frames.count, 2);
  EXPECT_EQ(second.frames.count, 0);
  // The frame is the file's picture, rows bottom up.
  const Picture expected = decode_jpeg(root / "capture" / "0" / "frame_01.jpg", 3);
  // Must stop here on a wrong size: the loop below indexes the whole 9216 bytes.
  ASSERT_EQ(first.frames.last.size(), 64u * 3 * 48);
  // Picture row r sits at buffer row 47 - r, so the top row is compared with the bytes from 47 *
  // 192 = 9024 on.
  for (int r = 0; r < 48; r++)
    ASSERT_EQ(std::memcmp(&first.frames.last[static_cast<size_t>(47 - r) * 64 * 3], expected.at(0, r), 64 * 3), 0)
        << r;
}

TEST_F(Capture, TheCameraSetBindsTheSinkOnlyWhenGivenOne) {
  TPanel window(nullptr);
  EXPECT_EQ(start_camera(0, &window, nullptr), 0);
  EXPECT_FALSE(IsWindow(capture_window)) << "no sink, no capture window";
  EXPECT_EQ(grab_camera_frame(0, nullptr), 0);
  EXPECT_EQ(camera_capture_preview(0, 1), 0);
  EXPECT_EQ(vfw_driver()->messages, 0);

  // The same camera started again, now with a sink: the earlier start without one must not have
  // blocked this opening.
  ASSERT_EQ(start_camera(0, &window, &first.sink), 0);
  EXPECT_TRUE(IsWindow(capture_window));
  EXPECT_EQ(camera_frame_width, 64);
  EXPECT_EQ(camera_frame_height, 48);
  EXPECT_EQ(camera_frame_bytes, 3);
  EXPECT_EQ(camera_pictures[0].columns, 64);
  EXPECT_EQ(grab_camera_frame(0, nullptr), 0);
  EXPECT_EQ(first.frames.count, 1);
  // Eight bytes are enough because the copy is refused.
  unsigned char destination[8];
  EXPECT_EQ(copy_camera_frame(0, destination), -1) << "copies are the uEye camera's";
  TBitmap bitmap;
  bitmap.SetSize(4, 4);
  bitmap.ScanLine(1)[1] = 9;
  EXPECT_EQ(camera_paint_frame(&bitmap, 0, 0), 0);
  EXPECT_EQ(bitmap.ScanLine(1)[1], 9) << "the capture picture has no rows to paint";

  // Compared with the count after the refused call, since the driver has already received messages
  // by now.
  const int sent = vfw_driver()->messages;
  EXPECT_EQ(camera_capture_preview(10, 1), -1);
  EXPECT_EQ(vfw_driver()->messages, sent) << "camera 10 sends nothing";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(camera_live_video(0, 1), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(vfw_driver()->preview_rate_ms, 50);
  // One frame was already counted by the grab, so three more must arrive, about 150 ms at the 50
  // ms rate; 3000 is only the limit.
  EXPECT_TRUE(run_until([this] { return first.frames.count >= 4; }, 3000)) << "the preview hands frames on";
  save_grab(static_cast<QWidget*>(parent_handle())->window(), "capture_preview");
  camera_live_video(0, 0);
  EXPECT_EQ(vfw_driver()->preview, 0);
  // Read after the preview is off; the 200 ms that follow would hold about four more frames if it
  // still ran.
  const int after = first.frames.count;
  run_for(200);
  EXPECT_EQ(first.frames.count, after);

  char path[900] = "";
  ASSERT_EQ(save_camera_image(path), 0);
  sImage_Frame back;
  ASSERT_TRUE(read_image_file(path, 3, &back));
  EXPECT_EQ(back.width, 64);
  EXPECT_EQ(back.height, 48);
}

TEST_F(Capture, ASavedBitmapReadsBack) {
  ASSERT_EQ(open_capture_window(parent_handle(), &first.sink, 0, 0), 0);
  const sGrab_Step step{0, 0, 0};
  capture_grab_frames(0, 1, &step);
  const fs::path saved = root / "frame.bmp";
  ASSERT_EQ(capture_save_dib(saved.c_str()), 0);
  sImage_Frame back;
  ASSERT_TRUE(read_image_file(saved.string(), 3, &back));
  // A single grab was made, so the saved picture is the first file.
  const Picture expected = decode_jpeg(root / "capture" / "0" / "frame_00.jpg", 3);
  EXPECT_EQ(back.pixels, expected.pixels);
  EXPECT_EQ(capture_save_dib((root / "no folder" / "x.bmp").c_str()), 1);
}

TEST_F(Capture, GrabStepsKeepTheirDelays) {
  ASSERT_EQ(open_capture_window(parent_handle(), &first.sink, 0, 0), 0);
  // The second field is the delay in milliseconds. The 500 on the first step is there to be
  // ignored, and the 120 on the second is checked with 5 ms of tolerance below.
  const sGrab_Step delayed[2] = {{0, 500, 0}, {0, 120, 0}};
  capture_grab_frames(0, 2, delayed);
  EXPECT_LT(capture_step_delay_ms[0], 20) << "the first step never waits";
  EXPECT_GE(capture_step_delay_ms[1], 115) << "counted from the step before's grab";
  EXPECT_LT(capture_step_delay_ms[1], 250);
  const sGrab_Step back_to_back[2] = {{0, 0, 0}, {0, 0, 0}};
  capture_grab_frames(0, 2, back_to_back);
  EXPECT_LT(capture_step_delay_ms[1], 20);
  // Two calls of two steps each, one frame per step.
  EXPECT_EQ(first.frames.count, 4);
}

}  // namespace
