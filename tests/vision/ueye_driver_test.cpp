// The uEye driver against the simulated cameras: what the camera was told by
// the parameter item, the exposure and area steps, opening failures, live
// capture that leaves the window thread free, grabs that wait one frame
// interval at most, the shared sensor size, and memories freed on reopening.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/vision/camera_set.h"
#include "app/vision/ueye_camera.h"
#include "platform/ueye/image_files.h"
#include "platform/ueye/ueye.h"
#include "tests/vision/camera_test_support.h"

namespace {

using namespace camera_test;
using Clock = std::chrono::steady_clock;

// Whole milliseconds, cut and not rounded: 150.9 ms reads as 150. The steady clock keeps the
// limits below apart from changes of the wall clock.
long long elapsed_ms(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// One camera "Cam0" on slot 0 whose parameter item has the lines given.
fs::path one_camera(const std::vector<std::string>& param_lines, int width = 64, int height = 48) {
  Cell cell;
  cell.entries = {"Cam0"};
  cell.cameras = {{"Cam0", "P0"}};
  cell.params = {{"P0", param_lines}};
  const fs::path root = load_cell(cell);
  // Slot 0 takes its pictures from the folder named 1. Three are written, frame_00.jpg to
  // frame_02.jpg, and their size becomes the sensor size the tests expect.
  write_camera_pictures(root / "cameras", 1, 3, width, height);
  return root;
}

TEST(UeyeParameters, TheCameraIsToldWhatTheParameterItemAsks) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int result;
    // 0 is expected where the item has no PixelClock line, as 10.0 is for the frame rate without a
    // Frame_Rate line.
    int pixel_clock;
    double frame_rate;
    int gain_calls;
    // Master, red, green, blue. The empty braces in a row fill all four with 0.
    int gains[4];
    // Tells a control switched off from one left alone: "no" gives 1 here with the value 0.0
    // below, an empty text gives 0 here.
    int auto_set[4];       // gain, shutter, white balance, frame rate
    double auto_values[4];
  } cases[] = {
      {"pixel clock below 5 goes up to 5", {"PixelClock: 3"}, 0, 5, 10.0, 0, {}, {}, {}},
      {"pixel clock kept", {"PixelClock: 30"}, 0, 30, 10.0, 0, {}, {}, {}},
      {"frame rate below 1 goes up to 1", {"Frame_Rate: -2"}, 0, 0, 1.0, 0, {}, {}, {}},
      {"master gain 0 leaves every gain", {"Hardware_Gain: 0", "cp_Hardware_Red: 7", "cp_Hardware_Green: 8"},
       0, 0, 10.0, 0, {}, {}, {}},
      {"gains set together", {"Hardware_Gain: 20", "cp_Hardware_Red: 7", "cp_Hardware_Green: 8",
                              "cp_Hardware_Blue: 9"},
       0, 0, 10.0, 1, {20, 7, 8, 9}, {}, {}},
      {"empty controls untouched, no disables, yes enables",
       {"Auto_Gain: no", "AUTO_SHUTTER: ", "AUTO_WHITEBALANCE: TRUE", "AUTO_FRAMERATE: On"},
       0, 0, 10.0, 0, {}, {1, 0, 1, 1}, {0.0, 0.0, 1.0, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new cell for each row, because the rows count on untouched settings: the third expects
    // pixel clock 0 right after the second has set 30.
    one_camera(c.lines);
    ASSERT_EQ(ueye_open_camera(0), 1);
    EXPECT_EQ(ueye_apply_camera_parameters(0, "P0"), c.result);
    // The settings are asked for by 1, the number of the picture folder, while the driver calls
    // take slot 0.
    const sUeye_Settings* seen = ueye_camera_settings(1);
    EXPECT_EQ(seen->pixel_clock, c.pixel_clock);
    EXPECT_DOUBLE_EQ(seen->frame_rate, c.frame_rate);
    EXPECT_EQ(seen->gain_calls, c.gain_calls);
    for (int k = 0; k < 4; k++) EXPECT_EQ(seen->gains[k], c.gains[k]) << "gain " << k;
    // Where the table's four columns stand in the camera's longer arrays: white balance is column
    // 2 in the table and entry 4 in the camera.
    const int parameters[4] = {0, 2, 4, 7};  // by 0x8800
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(seen->auto_set[parameters[k]], c.auto_set[k]) << "automatic control " << k;
      EXPECT_DOUBLE_EQ(seen->auto_values[parameters[k]], c.auto_values[k]) << "automatic control " << k;
    }
  }
  forget_cameras();
}

TEST(UeyeParameters, AMissingItemSetsNothingAndAClosedCameraFails) {
  one_camera({"PixelClock: 30"});
  // A missing item returns 0 just as an applied one does, so the result cannot tell them apart and
  // the handle is looked at as well.
  EXPECT_EQ(ueye_apply_camera_parameters(0, "Nobody"), 0);
  EXPECT_EQ(ueye_handle[0], 0) << "nothing opened for a missing item";
  // The slot is still closed here. The pixel clock of 30 read next shows that this call both
  // opened the camera and applied the item.
  EXPECT_EQ(ueye_apply_camera_parameters(0, "P0"), 0) << "opens on demand";
  EXPECT_EQ(ueye_camera_settings(1)->pixel_clock, 30);
  forget_cameras();
}

TEST(UeyeExposureAndArea, ValuesAreCutToTheCameraSteps) {
  one_camera({});
  ASSERT_EQ(ueye_open_camera(0), 1);
  sUeye_Settings* camera = ueye_camera_settings(1);
  struct Case {
    // The request is cut down to a whole number of increments: 10.7 / 0.5 is 21.4, so 21 steps
    // give 10.5. An increment of 0 leaves the value as asked, and 3.0 is already 12 steps of 0.25.
    double increment, requested, set;
  } exposures[] = {{0.5, 10.7, 10.5}, {0.0, 10.7, 10.7}, {0.25, 3.0, 3.0}};
  for (const auto& e : exposures) {
    // Written straight into the simulated camera, so the driver has to ask for the step at every
    // call: a remembered 0.5 would turn the second case into 10.5.
    camera->exposure_inc = e.increment;
    EXPECT_EQ(ueye_set_exposure(0, e.requested), 0);
    EXPECT_DOUBLE_EQ(camera->exposure, e.set) << e.increment << " " << e.requested;
  }
  struct Area {
    int top, left, height, width;
    // The order differs from the arguments: x, y, width, height. In the first case left -3 goes up
    // to 0, top 5 down to 4, width 2 up to 4 and height 9 down to 8. The second gives multiples of
    // 4 too: 13 to 12, 10 to 8, 17 to 16, 33 to 32.
    IS_RECT set;
  } areas[] = {{5, -3, 9, 2, {0, 4, 4, 8}}, {10, 13, 33, 17, {12, 8, 16, 32}}};
  for (const auto& a : areas) {
    EXPECT_EQ(ueye_set_roi(0, a.top, a.left, a.height, a.width), 0);
    EXPECT_EQ(camera->area.s32X, a.set.s32X);
    EXPECT_EQ(camera->area.s32Y, a.set.s32Y);
    EXPECT_EQ(camera->area.s32Width, a.set.s32Width);
    EXPECT_EQ(camera->area.s32Height, a.set.s32Height);
  }
  EXPECT_EQ(ueye_reset_roi(0), 0);
  EXPECT_EQ(camera->area.s32Width, 64);
  EXPECT_EQ(camera->area.s32Height, 48);
  forget_cameras();
}

TEST(UeyeOpening, ACameraWithoutReadablePicturesIsAnOpeningFailure) {
  const fs::path root = one_camera({});
  // Taken away after the cell is loaded, so it is the opening that has to notice the lack of
  // pictures.
  fs::remove_all(root / "cameras" / "1");
  EXPECT_EQ(ueye_open_camera(0), 0);
  EXPECT_EQ(ueye_open[0], 0);
  EXPECT_EQ(ueye_grab_frame(0), -1);
  EXPECT_EQ(ueye_set_exposure(0, 5.0), -1);
  // A broken file alone is no camera either.
  fs::create_directories(root / "cameras" / "1");
  {
    // FF D8 is how a JPEG begins, so the name and the first two bytes look right and the decoding
    // has to refuse the file.
    FILE* f = std::fopen((root / "cameras" / "1" / "broken.jpg").c_str(), "wb");
    std::fputs("\xFF\xD8 not a picture", f);
    std::fclose(f);
  }
  EXPECT_EQ(ueye_open_camera(0), 0);
  forget_cameras();
}

TEST(UeyeOpening, SlotsOutsideTheTablesAreRefused) {
  one_camera({});
  for (int slot : {-1, 10, 499}) {
    EXPECT_EQ(ueye_open_camera(slot), 0) << slot;
    EXPECT_EQ(ueye_grab_frame(slot), -1) << slot;
    EXPECT_EQ(ueye_set_exposure(slot, 1.0), -1) << slot;
    EXPECT_EQ(ueye_frame_count(slot), -1) << slot;
    // These two calls have no result to compare; the case passes when they return.
    ueye_live_video(slot, 1);
    ueye_close_camera(slot);
  }
  forget_cameras();
}

TEST(UeyeOpening, TheCameraOpenedLastGivesTheSharedSizeAndEachSlotKeepsItsOwn) {
  Cell cell;
  cell.entries = {"A", "B"};
  cell.cameras = {{"A", ""}, {"B", ""}};
  const fs::path root = load_cell(cell);
  write_camera_pictures(root / "cameras", 1, 1, 64, 48);
  write_camera_pictures(root / "cameras", 2, 1, 32, 16);
  ASSERT_EQ(ueye_open_camera(0), 1);
  // The order matters: slot 1, opened second, leaves its 32 by 16 in the shared size, while slot 0
  // keeps 64 by 48 and its row of 192 bytes.
  ASSERT_EQ(ueye_open_camera(1), 1);
  EXPECT_EQ(ueye_width, 32);
  EXPECT_EQ(ueye_height, 16);
  EXPECT_EQ(ueye_slot_width[0], 64);
  EXPECT_EQ(ueye_slot_height[0], 48);
  EXPECT_EQ(ueye_slot_pitch[0], 64 * 3);
  forget_cameras();
}

TEST(UeyeOpening, AReopeningFreesTheOldMemoryBeforeTakingANewOne) {
  one_camera({});
  ASSERT_EQ(ueye_open_camera(0), 1);
  char* first = ueye_image_mem[0][0];
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(ueye_open_camera(0), 1);
  // Not compared with the first address, which the allocator may hand out again after the old
  // memory is freed.
  EXPECT_NE(ueye_image_mem[0][0], nullptr);
  EXPECT_EQ(ueye_lock_buffer(0, 0), 0);
  ueye_close_camera(0);
  EXPECT_EQ(ueye_image_mem[0][0], nullptr) << "a closed camera's memory is not offered";
  forget_cameras();
}

TEST(UeyeGrab, AGrabWaitsOneFrameIntervalAtMostAndLiveVideoNeverHoldsTheCaller) {
  one_camera({"Frame_Rate: 5"});  // 200 ms per frame
  ASSERT_EQ(ueye_open_camera(0), 1);
  // Must come before the timed grab: at 10 frames a second the interval would be 100 ms, under the
  // lower limit of 150.
  ASSERT_EQ(ueye_apply_camera_parameters(0, "P0"), 0);
  // Left out of the timing; it gives the next grab a frame to wait an interval after.
  ASSERT_EQ(ueye_grab_frame(0), 0);
  auto start = Clock::now();
  ASSERT_EQ(ueye_grab_frame(0), 0);
  const long long second = elapsed_ms(start);
  EXPECT_GE(second, 150) << "the next frame comes one interval later";
  EXPECT_LE(second, 400) << "and no later";

  start = Clock::now();
  ueye_live_video(0, 1);
  EXPECT_LE(elapsed_ms(start), 50) << "switching live video on returns at once";
  EXPECT_EQ(ueye_live[0], 1);
  // About three frames at 200 ms each; the limits of 2 and 6 leave room for a busy machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const int frames = ueye_frame_count(0);
  EXPECT_GE(frames, 2) << "live capture runs at the frame rate";
  EXPECT_LE(frames, 6);
  EXPECT_EQ(ueye_last_buffer(0), 0);
  start = Clock::now();
  ueye_live_video(0, 0);
  // Half a frame interval, so switching off may not wait for the next frame to come.
  EXPECT_LE(elapsed_ms(start), 100);
  EXPECT_EQ(ueye_live[0], 0);
  forget_cameras();
}

TEST(UeyeSave, TheFrameIsSavedAsABitmapThatReadsBack) {
  const fs::path root = one_camera({});
  ASSERT_EQ(ueye_open_camera(0), 1);
  ASSERT_EQ(ueye_grab_frame(0), 0);
  const fs::path saved = root / "saved.bmp";
  ASSERT_EQ(ueye_save_image_checked(saved.c_str(), 0), 0);
  sImage_Frame back;
  ASSERT_TRUE(read_image_file(saved.string(), 3, &back));
  // The bitmap loses nothing, so the saved pixels must equal those decoded from the first picture,
  // the one the first grab delivers.
  const Picture expected = decode_jpeg(root / "cameras" / "1" / "frame_00.jpg", 3);
  ASSERT_EQ(back.width, expected.width);
  ASSERT_EQ(back.height, expected.height);
  EXPECT_EQ(back.pixels, expected.pixels);
  EXPECT_NE(ueye_save_image_checked((root / "no such folder" / "x.bmp").c_str(), 0), 0);
  forget_cameras();
}

}  // namespace

namespace {

// The bytes of a file, and a file of the first n of them.
std::string file_bytes(const fs::path& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void write_bytes(const fs::path& path, const std::string& bytes) {
  // The unnamed stream closes at the end of the statement, so the bytes are written before the
  // next read. Truncating matters when a shorter cut replaces a longer one.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A picture cut short, as a camera folder holds it while it is written, is
// no picture: the JPEG that ends early (libjpeg would fill its missing rows
// with grey) and the bitmap without all its rows; the whole file reads. The
// camera's grab of a cut picture fails, so nothing measures it.
TEST(UeyePictures, APictureCutShortIsNoPicture) {
  const fs::path root = one_camera({}, 64, 48);
  const fs::path jpeg = root / "cameras" / "1" / "frame_00.jpg";
  const std::string whole = file_bytes(jpeg);
  // Above 600 bytes the half is at least 300, so the header case stays the shortest cut of the
  // JPEG.
  ASSERT_GT(whole.size(), 600u);
  const fs::path bitmap = root / "whole.bmp";
  const Picture p = marked_picture(64, 48);
  ASSERT_TRUE(write_bmp_file(bitmap.string(), p.pixels.data(), 64, 48, 3, 64 * 3));
  const std::string whole_bmp = file_bytes(bitmap);
  const struct {
    const char* what;
    const std::string* bytes;
    // The JPEG end marker has two bytes, so size() - 2 drops just that. The bitmap's rows take 192
    // bytes, so 100 bytes fewer leave one row incomplete.
    size_t kept;
    bool reads;
  } cases[] = {{"whole JPEG", &whole, whole.size(), true},
               {"JPEG without its end marker", &whole, whole.size() - 2, false},
               {"JPEG cut at nine tenths", &whole, whole.size() * 9 / 10, false},
               {"JPEG cut at half", &whole, whole.size() / 2, false},
               {"JPEG of its header only", &whole, 300, false},
               {"whole bitmap", &whole_bmp, whole_bmp.size(), true},
               {"bitmap cut short", &whole_bmp, whole_bmp.size() - 100, false}};
  // The name tells neither format, so the reader has to go by the bytes.
  const fs::path cut = root / "cut.pic";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(cut, c.bytes->substr(0, c.kept));
    // New for each case, or pixels of an earlier picture could hide that a refused one fills
    // nothing.
    sImage_Frame frame;
    EXPECT_EQ(read_image_file(cut.string(), 3, &frame), c.reads);
    EXPECT_EQ(frame.pixels.empty(), !c.reads) << "a refused picture leaves the frame empty";
  }
  ASSERT_EQ(ueye_open_camera(0), 1);
  ASSERT_EQ(ueye_grab_frame(0), 0);
  std::vector<std::pair<fs::path, std::string>> frames;
  for (const char* name : {"frame_00.jpg", "frame_01.jpg", "frame_02.jpg"})
    frames.emplace_back(root / "cameras" / "1" / name, file_bytes(root / "cameras" / "1" / name));
  // All three are cut while the camera is open, so whichever picture a grab takes next is a short
  // one.
  for (const auto& [path, bytes] : frames) write_bytes(path, bytes.substr(0, bytes.size() * 3 / 4));
  for (int k = 0; k < 3; k++) EXPECT_NE(ueye_grab_frame(0), 0) << "the grab of a cut picture fails, " << k;
  for (const auto& [path, bytes] : frames) write_bytes(path, bytes);
  // The same opening works again once the pictures are whole: the failed grabs did not close the
  // camera.
  EXPECT_EQ(ueye_grab_frame(0), 0);
  forget_cameras();
}

}  // namespace
