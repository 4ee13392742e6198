// The live frame pipeline over the simulated uEye cameras, frame by frame:
// frames come only when the test asks for them (posted to the hidden Video
// window as the camera's message and handled by the message loop), and the
// library's stopwatch is paused and stepped a tenth of a second at a time,
// so every interval is exact and nothing sleeps.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <vector>

#include "app/vision/ueye_camera.h"
#include "app/vision/video_frames.h"
#include "platform/ueye/ueye.h"
#include "shared/stopwatch.h"
#include "shared/variables.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/vision/camera_test_support.h"

namespace {

using namespace camera_test;

std::vector<int> processed_frames;
std::vector<double> processed_times;
int displays = 0;

void note_processed(int frame, double arrival) {
  processed_frames.push_back(frame);
  processed_times.push_back(arrival);
}
void note_display(int, double) { displays++; }

class VideoFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    Cell cell;
    cell.entries = {"Cam0", "Cam1"};
    cell.cameras = {{"Cam0", ""}, {"Cam1", ""}};
    const fs::path root = load_cell(cell);
    write_camera_pictures(root / "cameras", 1, 2, 64, 48);
    write_camera_pictures(root / "cameras", 2, 2, 32, 24);
    ueye_camera_settings(1)->manual_frames = 1;
    ueye_camera_settings(2)->manual_frames = 1;
    // The hidden Video window and the counters window are the process's
    // own: the ones a case before left (the tuning cases keep theirs) go
    // before this case makes its own, as this case's go at its end.
    delete times_form;
    delete Video;
    window = new TVideo(nullptr);
    Video = window;
    times_form = new Ttimes_form(nullptr);
    image = new TImage(nullptr);
    image->SetBounds(0, 0, 64, 48);
    view = new sVideo_View;
    view->image = image;
    view->flags = VIDEO_FULL_SENSOR;
    view->process_fn = note_processed;
    view->display_fn = note_display;
    processed_frames.clear();
    processed_times.clear();
    displays = 0;
    last_frame_display_ms = 0;
    sys_time_ms();  // its first reading starts the watch
    stopwatch(2);
  }
  void TearDown() override {
    stopwatch(1);
    forget_cameras();
    current_video_view = nullptr;
    camera_messages_on = 0;
    messages_camera = -1;
    delete view;
    delete image;
    delete times_form;
    times_form = nullptr;
    delete window;
    Video = nullptr;
  }
  // The clock moves on by ms (whole tenths), then camera k (1, 2) takes a
  // frame and the message loop handles its message.
  void frame_after(int ms, int camera = 1) {
    for (int i = 0; i < ms / 100; i++) stopwatch(3);
    ASSERT_TRUE(ueye_deliver_frame(camera));
    QCoreApplication::processEvents();
  }
  void frames(int count, int ms = 100) {
    for (int i = 0; i < count; i++) frame_after(ms);
  }
  TVideo* window = nullptr;
  TImage* image = nullptr;
  sVideo_View* view = nullptr;
};

TEST_F(VideoFrames, CountsFiveLearnsTheIdlePeriodFromFiveAndProcessesFromFrameTen) {
  setup_video_frames(view, 0, 1);
  ASSERT_EQ(current_video_view, view);
  frames(10);
  EXPECT_EQ(view->frame_count, 10);
  EXPECT_TRUE(processed_frames.empty()) << "frames 0 to 9 are only counted and learnt";
  EXPECT_EQ(view->idle_count, 5);
  frames(2);
  EXPECT_EQ(view->idle_count, 6);
  EXPECT_NEAR(view->idle_frame_ms, 100.0, 1e-6);
  ASSERT_EQ(processed_frames, (std::vector<int>{10, 11}));
  EXPECT_NEAR(processed_times[1] - processed_times[0], 100.0, 1e-6)
      << "the hooks get the arrival time the interval was taken from";
  EXPECT_EQ(ueye_locked_buffers(1), 0) << "every frame's memory is unlocked again";
}

TEST_F(VideoFrames, TheCountersWindowFollowsEveryTenthFrameWhileItIsShown) {
  times_form->Show();
  setup_video_frames(view, 0, 1);
  EXPECT_EQ(view->timing_on, 1) << "shown at the set-up: the times are measured";
  struct Step {
    int frames;   // delivered before looking
    double shown; // the Frames label
  } steps[] = {{9, 0}, {1, 10}, {5, 10}, {5, 20}, {10, 30}};
  for (const Step& s : steps) {
    frames(s.frames);
    EXPECT_EQ(times_form->Frames->Value, s.shown) << view->frame_count;
  }
  EXPECT_EQ(view->display_count, 7) << "frames 10, 13, 16, ... each 300 ms after the one shown before";
  times_form->Hide();
  frames(10);
  EXPECT_EQ(times_form->Frames->Value, 30) << "hidden: the labels keep their values";
  save_grab(times_form->widget(), "counters_and_times_running");
}

TEST_F(VideoFrames, DropsWhatALateFrameLeftBehindAndShowsOneFrameIn250Ms) {
  struct Case {
    const char* what;
    int late_ms;   // the arrival of frame 12 after frame 11
    int dropped;   // after frames 12 to 15, each 100 ms after the one before
    std::vector<int> processed;
  } cases[] = {
      {"four idle periods late: it and the next two dropped", 400, 3, {10, 11, 15}},
      {"three periods: none", 300, 0, {10, 11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    processed_frames.clear();
    setup_video_frames(view, 0, 1);
    frames(12);
    frame_after(c.late_ms);
    frames(3);
    EXPECT_EQ(view->dropped_count, c.dropped);
    EXPECT_EQ(processed_frames, c.processed);
  }

  // With no interval learnt (every learning frame at the same instant)
  // nothing is ever dropped.
  processed_frames.clear();
  setup_video_frames(view, 0, 1);
  frames(11, 0);
  frame_after(2000);
  EXPECT_DOUBLE_EQ(view->idle_frame_ms, 0.0);
  EXPECT_EQ(view->dropped_count, 0);
  EXPECT_EQ(processed_frames, (std::vector<int>{10, 11}));
}

TEST_F(VideoFrames, AProcessedFrameIsShownOnlyMoreThan250MsAfterTheLastShownOfAnyView) {
  setup_video_frames(view, 0, 1);
  frames(11);
  EXPECT_EQ(displays, 1) << "frame 10, the first processed, is shown";
  frame_after(200);
  EXPECT_EQ(displays, 1) << "200 ms after the last shown";
  frame_after(100);
  EXPECT_EQ(displays, 2) << "300 ms after";

  // A new set-up keeps the time of the last display.
  setup_video_frames(view, 0, 1);
  frames(10, 0);
  frame_after(200);
  EXPECT_EQ(displays, 2);
  frame_after(100);
  EXPECT_EQ(displays, 3);
}

TEST_F(VideoFrames, SetUpsStopTheOtherCamerasAndTakeTheCamerasOwnFrameLayout) {
  // Camera 1 (32 x 24) opened last; the view of camera 0 keeps 64 x 48.
  ASSERT_EQ(ueye_open_camera(0), 1);
  ASSERT_EQ(ueye_open_camera(1), 1);
  setup_video_frames(view, 0, 1);
  EXPECT_EQ(ueye_live[0], 1);
  EXPECT_EQ(view->aoi_width, 64);
  EXPECT_EQ(view->aoi_height, 48);
  EXPECT_EQ(view->line_pitch, 64 * 3);
  EXPECT_EQ(view->bytes_per_pixel, 3);

  sVideo_View second;
  second.image = image;
  second.flags = VIDEO_FULL_SENSOR;
  setup_video_frames(&second, 1, 1);
  EXPECT_EQ(ueye_live[0], 0) << "camera 1's set-up stops live camera 0";
  EXPECT_EQ(ueye_live[1], 1);
  EXPECT_EQ(second.line_pitch, 32 * 3);
  EXPECT_EQ(messages_camera, 1);

  setup_video_frames(nullptr, 0, 0);
  EXPECT_EQ(ueye_live[1], 0) << "(null, 0, 0) stops every camera";
  EXPECT_EQ(current_video_view, &second) << "and keeps the view";
  EXPECT_EQ(camera_messages_on, 1);

  setup_video_frames(view, 10, 1);
  EXPECT_EQ(current_video_view, &second) << "a camera outside 0 to 9 is refused";
  current_video_view = nullptr;
}

TEST_F(VideoFrames, TheCamerasOtherEventsSetTheFailureVariableAndOthersAreSwallowed) {
  setup_video_frames(view, 0, 1);
  struct Case {
    int event;
    double failure;
  } cases[] = {{IS_DEVICE_REMOVED, 1}, {IS_DEVICE_RECONNECTED, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ueye_post_event(1, c.event));
    QCoreApplication::processEvents();
    double failure = -1;
    ASSERT_EQ(get_variable("Camera_Failure", 0, &failure), 0);
    EXPECT_EQ(failure, c.failure) << c.event;
  }
  EXPECT_EQ(view->frame_count, 0) << "neither counts as a frame";

  // An unknown event is swallowed; any other message goes to the window's
  // own procedure.
  int passed_on = 0;
  saved_video_window_proc = [&passed_on](TMessage&) { passed_on++; };
  ASSERT_TRUE(PostMessage(video_window_handle, IS_UEYE_MESSAGE, 7, 0));
  ASSERT_TRUE(PostMessage(video_window_handle, 0x0010, 0, 0));
  QCoreApplication::processEvents();
  EXPECT_EQ(passed_on, 1);
  EXPECT_EQ(view->frame_count, 0);
  saved_video_window_proc = nullptr;
}

TEST_F(VideoFrames, NoProcessingOnlyCountsAndAFrameWithoutItsBufferIsNotCounted) {
  view->flags |= VIDEO_NO_PROCESSING;
  setup_video_frames(view, 0, 1);
  frames(14);
  EXPECT_EQ(view->frame_count, 14);
  EXPECT_TRUE(processed_frames.empty());
  EXPECT_EQ(displays, 0);

  // The camera gone: "Get Buffer Failed", the frame not counted.
  ueye_close_camera(0);
  handle_camera_frame();
  EXPECT_EQ(view->frame_count, 14);
}

TEST_F(VideoFrames, ALiveFrameThatFindsItsMemoryLockedIsLost) {
  setup_video_frames(view, 0, 1);
  ASSERT_EQ(ueye_lock_buffer(0, 0), 0);
  EXPECT_FALSE(ueye_deliver_frame(1));
  EXPECT_EQ(ueye_camera_settings(1)->capture_errors, 1u);
  ASSERT_EQ(ueye_unlock_buffer(0, 0), 0);
  EXPECT_TRUE(ueye_deliver_frame(1));
  QCoreApplication::processEvents();
  EXPECT_EQ(view->frame_count, 1);
}

TEST_F(VideoFrames, ClosingTheWindowStopsTheCameraAndItsMessages) {
  setup_video_frames(view, 0, 1);
  TCloseAction action = caHide;
  window->FormClose(window, action);
  EXPECT_EQ(camera_messages_on, 0);
  EXPECT_EQ(ueye_live[0], 0);
  EXPECT_FALSE(ueye_post_event(1, IS_DEVICE_REMOVED)) << "no window is named any more";
}

}  // namespace
