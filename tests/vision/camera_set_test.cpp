// The camera set over uEye cameras that deliver JPEG files: grabbed
// pictures equal libjpeg's decoding, paints are upright and unmirrored at
// any bitmap size, grey cameras paint grey, vision off paints the test
// pattern without grabbing; slot binding, the acquisition button, camera
// types without a driver, saving, closing, and copies that keep to each
// camera's own frame.
#include <gtest/gtest.h>

#include <cstring>

#include "app/store/group_loader.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_acquisition.h"
#include "app/vision/camera_set.h"
#include "app/vision/ueye_camera.h"
#include "platform/ueye/image_files.h"
#include "platform/ueye/ueye.h"
#include "platform/vcl/chart_controls.h"
#include "shared/file_copy.h"
#include "shared/variables.h"
#include "tests/vision/camera_test_support.h"

namespace {

using namespace camera_test;

// The value starts at -99, which no test here expects, so a name or index that leaves it untouched
// fails the comparison instead of matching by chance.
double variable(const char* name, int index) {
  double value = -99;
  get_variable(name, index, &value);
  return value;
}

// Cameras named C0, C1, ... on the slots in order, each with a picture
// folder of three frames of its size.
fs::path cameras_of_sizes(const std::vector<std::pair<int, int>>& sizes, const std::string& params = "",
                          const std::vector<std::string>& param_lines = {}) {
  // The cell must be loaded before the pictures are written, because load_cell makes the
  // installation and returns the root they go under. Item and slot numbers start at 0 but the
  // picture folders at 1, so C0 on slot 0 reads cameras/1.
  Cell cell;
  for (size_t n = 0; n < sizes.size(); n++) {
    const std::string name = "C" + std::to_string(n);
    cell.entries.push_back(name);
    cell.cameras.push_back({name, params});
  }
  // All cameras name the same parameter item, so it is written once, and with an empty name there
  // is none.
  if (!params.empty()) cell.params = {{params, param_lines}};
  const fs::path root = load_cell(cell);
  for (size_t n = 0; n < sizes.size(); n++)
    write_camera_pictures(root / "cameras", static_cast<int>(n) + 1, 3, sizes[n].first, sizes[n].second);
  return root;
}

// One camera C0 of the type with one 64 x 48 picture.
void one_camera_of(const char* type, const char* use_vision) {
  // The cell is loaded even when use_vision turns vision off, so a test can tell a refusal to grab
  // from a camera that has no pictures.
  Cell cell;
  cell.type = type;
  cell.use_vision = use_vision;
  cell.entries = {"C0"};
  cell.cameras = {{"C0", ""}};
  write_camera_pictures(load_cell(cell) / "cameras", 1, 1, 64, 48);
}

// The picture's row for a row of the file, top first.
const unsigned char* picture_row(const sPicture& picture, int file_row) {
  // The row table runs from the bottom of the image upwards. With 48 rows, file row 0 is
  // row_table[47] and file row 47 is row_table[0].
  return picture.row_table[picture.rows - 1 - file_row];
}

// Follows one camera from set-up through a grab and compares the picture byte for byte with a
// separate libjpeg decoding of the same file. Exact equality is possible because both sides decode
// the same JPEG; a comparison with the drawn marks would have to allow for compression loss.
TEST(CameraGrab, AGrabbedPictureHoldsLibjpegsDecodingOfTheFile) {
  const fs::path root = cameras_of_sizes({{64, 48}});
  ASSERT_EQ(start_camera(0, nullptr, nullptr), 0);
  EXPECT_EQ(variable("Camera_Failure", 0), 0);
  const sPicture& picture = camera_pictures[0];
  ASSERT_EQ(picture.columns, 64);
  ASSERT_EQ(picture.rows, 48);
  ASSERT_EQ(picture.bytes_per_pixel, 3);
  EXPECT_EQ(picture.flags & PICTURE_BOTTOM_UP, PICTURE_BOTTOM_UP);
  // The set-up showed the first frame; the grab takes the second.
  ASSERT_EQ(grab_camera_frame(0, nullptr), 0);
  EXPECT_EQ(camera_last_grabbed, 0);
  // Set-up used up frame_00, so the grab is compared with frame_01. The shade along the bottom
  // edge differs between frames, so a picture from the wrong frame does not match.
  const Picture expected = decode_jpeg(root / "cameras" / "1" / "frame_01.jpg", 3);
  for (int r = 0; r < expected.height; r++)
    ASSERT_EQ(std::memcmp(picture_row(picture, r), expected.at(0, r), 64 * 3), 0) << "row " << r;
  // A region is handed to the camera in its steps, no region the whole sensor.
  const int32_t region[4] = {5, 3, 9, 10};
  ASSERT_EQ(grab_camera_frame(0, region), 0);
  EXPECT_EQ(ueye_camera_settings(1)->area.s32Width, 8);
  // A grab without a region must widen the area to the full 64 columns again. If the 8 columns of
  // the region before it stayed set, later grabs would show only part of the sensor.
  ASSERT_EQ(grab_camera_frame(0, nullptr), 0);
  EXPECT_EQ(ueye_camera_settings(1)->area.s32Width, 64);
  forget_cameras();
}

// Checks the scaling pixel by pixel and the orientation by the coloured corners. The pixel loop
// compares the bitmap with the picture's own row table, so it is the corners that tie the result
// to the image as it was drawn in the file.
TEST(CameraPaint, BitmapsOfAnySizeShowThePictureUprightAndUnmirrored) {
  const fs::path root = cameras_of_sizes({{64, 48}});
  ASSERT_EQ(start_camera(0, nullptr, nullptr), 0);
  const sPicture& picture = camera_pictures[0];
  // One bitmap is larger than the 64 x 48 picture and keeps its 4:3 shape, the other is smaller
  // and 2:1, so rows and columns are scaled by different factors.
  for (auto [W, H] : {std::pair{100, 75}, std::pair{40, 20}}) {
    SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
    TBitmap bitmap;
    bitmap.SetSize(W, H);
    ASSERT_EQ(camera_paint_frame(&bitmap, 0, 1), 0);
    const fs::path png = fs::path(TEST_BUILD_DIR) / "screens" /
                         ("camera_paint_" + std::to_string(W) + "x" + std::to_string(H) + ".png");
    fs::create_directories(png.parent_path());
    EXPECT_TRUE(bitmap.SaveToFile(png.string()));
    // Every bitmap pixel is the nearest picture pixel; the picture's rows
    // run bottom up, so the top bitmap row shows the picture's last row.
    for (int r = 0; r < H; r++)
      for (int c = 0; c < W; c++) {
        // Integer division picks the source pixel. In the 40 x 20 bitmap, row 0 takes table row 19
        // * 48 / 20 = 45, which is file row 2, and column 39 takes picture column 39 * 64 / 40 =
        // 62.
        const unsigned char* source = picture.row_table[(H - 1 - r) * 48 / H] + (c * 64 / W) * 3;
        const unsigned char* shown = bitmap.ScanLine(r) + 3 * c;
        ASSERT_EQ(std::memcmp(shown, source, 3), 0) << c << "," << r;
      }
    // The marks: red top left, green top right, blue bottom left.
    const unsigned char* top_left = bitmap.ScanLine(0);
    const unsigned char* top_right = bitmap.ScanLine(0) + 3 * (W - 1);
    const unsigned char* bottom_left = bitmap.ScanLine(H - 1);
    // Bytes run blue, green, red, so index 2 is red. The limits 200 and 60 leave room for JPEG
    // loss, which changes the pure 255 and 0 of the marks a little.
    EXPECT_GT(top_left[2], 200);
    EXPECT_LT(top_left[0], 60);
    EXPECT_GT(top_right[1], 200);
    EXPECT_LT(top_right[2], 60);
    EXPECT_GT(bottom_left[0], 200);
    EXPECT_LT(bottom_left[2], 60);
  }
  forget_cameras();
}

TEST(CameraPaint, AGreyCameraPaintsGrey) {
  // The Format: line of the parameter item is what makes this camera deliver one byte per pixel;
  // the other tests run without parameters and get three.
  const fs::path root = cameras_of_sizes({{64, 48}}, "Grey", {"Format: 0, cf_Mono8"});
  ASSERT_EQ(start_camera(0, nullptr, nullptr), 0);
  ASSERT_EQ(camera_pictures[0].bytes_per_pixel, 1);
  EXPECT_EQ(camera_frame_bytes, 1);
  TBitmap bitmap;
  bitmap.SetSize(64, 48);
  ASSERT_EQ(camera_paint_frame(&bitmap, 0, 1), 0);
  // Set-up took frame_00, so the paint's grab shows frame_01. It is decoded straight to grey here,
  // as converting a colour decoding could round differently.
  const Picture grey = decode_jpeg(root / "cameras" / "1" / "frame_01.jpg", 1);
  for (int r = 0; r < 48; r++)
    for (int c = 0; c < 64; c++) {
      const unsigned char* px = bitmap.ScanLine(r) + 3 * c;
      // The bitmap has the picture's size, so no scaling comes in and c, r name the same pixel in
      // both. The bitmap still holds three bytes per pixel, and the one grey byte has to appear in
      // each of them.
      ASSERT_EQ(px[0], *grey.at(c, r)) << c << "," << r;
      ASSERT_EQ(px[1], px[0]);
      ASSERT_EQ(px[2], px[0]);
    }
  forget_cameras();
}

TEST(CameraPaint, VisionOffPaintsTheTestPatternAndNeverGrabs) {
  // Lower-case "yes" and an empty value count as off just like "No", so the spelling of the field
  // matters.
  for (const char* use : {"yes", "No", ""}) {
    SCOPED_TRACE(use);
    one_camera_of("Ueye", use);
    EXPECT_EQ(start_camera(0, nullptr, nullptr), -1);
    // The 7 is a marker: a grab on slot 0 would replace it with 0, as the grab test shows.
    camera_last_grabbed = 7;
    const int W = 90, H = 30;
    TBitmap bitmap;
    bitmap.SetSize(W, H);
    EXPECT_EQ(camera_paint_frame(&bitmap, 0, 1), 0);
    for (int r = 0; r < H; r++)
      for (int c = 0; c < W; c++) {
        // The shade rises along the diagonal and wraps once past 255. For W = 90 and H = 30 the
        // last pixel has c + r = 118, giving 118 * 510 / 120 = 501, which the cast to a byte turns
        // into 245.
        const unsigned char v = static_cast<unsigned char>((((c + r) % 256) * 510) / (W + H));
        const unsigned char* px = bitmap.ScanLine(r) + 3 * c;
        ASSERT_TRUE(px[0] == v && px[1] == v && px[2] == v) << c << "," << r;
      }
    EXPECT_EQ(camera_last_grabbed, 7) << "no grab was asked for";
    EXPECT_EQ(ueye_camera_settings(1)->frames_taken, 0u);
    EXPECT_EQ(grab_camera_frame(0, nullptr), -1);
    EXPECT_EQ(copy_camera_frame(0, bitmap.ScanLine(0)), -1);
    // Switching live video on reports 0 even though nothing happens, so the flag is checked as
    // well.
    EXPECT_EQ(camera_live_video(0, 1), 0);
    EXPECT_EQ(camera_live_on[0], 0);
  }
  forget_cameras();
}

TEST(CameraSlots, ItemsBindTheFirstSlotThatNamesThem) {
  struct Case {
    const char* what;
    // An empty total lets load_cell write the number of entries, while any other text, a single
    // blank included, is written as it stands.
    std::string total;
    std::vector<std::string> entries;
    std::vector<const char*> bound;  // per slot, null when unbound
  } cases[] = {
      {"a name in two entries binds the first", "", {"A", "a", "B"}, {"A", nullptr, "B"}},
      {"an unlisted item binds nothing", "", {"B"}, {"B", nullptr}},
      {"no cameras", "0", {}, {nullptr, nullptr}},
      {"an empty count", " ", {}, {nullptr}},
      {"more slots than an item holds: the item is refused", "600", {"A"}, {nullptr, nullptr}},
  };
  // Both items A and B exist in every case, so an unbound slot comes from the entries or the count
  // and not from a missing item. The first case also shows that names match without regard to
  // case: "a" finds A, which slot 0 already holds, so slot 1 stays empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cell cell;
    cell.total = c.total;
    cell.entries = c.entries;
    cell.cameras = {{"A", ""}, {"B", ""}};
    load_cell(cell);
    for (size_t n = 0; n < c.bound.size(); n++) {
      if (c.bound[n] == nullptr) {
        EXPECT_EQ(camera_items[n], nullptr) << "slot " << n;
      } else {
        ASSERT_NE(camera_items[n], nullptr) << "slot " << n;
        EXPECT_STREQ(camera_items[n]->Name, c.bound[n]) << "slot " << n;
      }
    }
    // The slots past the expected list must be empty too, which catches bindings left over from
    // the case before.
    for (int n = static_cast<int>(c.bound.size()); n < MAX_CAMERA_ITEMS; n++)
      ASSERT_EQ(camera_items[n], nullptr) << "slot " << n;
  }
  // With no cameras the picture comes from camera 0, without asking.
  char path[900] = "";
  // The path is filled in even though the save fails, so callers must go by the return value and
  // not by the path.
  EXPECT_EQ(save_camera_image(path), 1) << "camera 0 has no item and no pictures";
  EXPECT_EQ(fs::path(path).filename(), "image.bmp");
  forget_cameras();
}

// Slots hold pointers to store items, so a reload has to clear those whose item is gone. B keeps
// slot 1 after A disappears; the slots do not close up.
TEST(CameraSlots, AReloadUnbindsTheSlotsOfItemsItNoLongerLoads) {
  Cell cell;
  cell.entries = {"A", "B"};
  cell.cameras = {{"A", ""}, {"B", ""}};
  const fs::path root = load_cell(cell);
  ASSERT_NE(camera_items[0], nullptr);
  ASSERT_NE(camera_items[1], nullptr);
  fs::remove(root / "APP_DATA" / "Applications" / "Cell" / "Cameras" / "A.txt");
  // Only the camera group is loaded again. The Vision item still lists A, so the empty slot comes
  // from the missing item file and not from a changed entry.
  load_group_items(store_group(GRP_CAMERAS), GRP_CAMERAS);
  EXPECT_EQ(camera_items[0], nullptr) << "A is gone";
  ASSERT_NE(camera_items[1], nullptr);
  EXPECT_STREQ(camera_items[1]->Name, "B");
  forget_cameras();
}

TEST(CameraSlots, TheAcquisitionButtonStartsOnlyWithACalibrationNumber) {
  // The list is static so that the hook, a lambda without captures, can reach it. It outlives a
  // run of the test and is therefore cleared first.
  static std::vector<std::string> started;
  started.clear();
  // Each call becomes one line of the form name|text|number|sequence|kind, so a single comparison
  // below checks the number of calls and their arguments. The 3 after the empty text is the item's
  // Ncal: value.
  vision_reset_hook = [](const char* name, const char* text, const sCamera_Calibration* calibration) {
    started.push_back(std::string(name) + "|" + text + "|" + std::to_string(calibration->number) + "|" +
                      calibration->sequence + "|" + std::to_string(calibration->sequence_kind));
    return 0;
  };
  Cell cell;
  cell.entries = {"Plain", "Calibrated"};
  cell.cameras = {{"Plain", "", {"Ncal: "}}, {"Calibrated", "", {"Ncal: 3", "Sequence: Lamp_On"}}};
  load_cell(cell);
  ASSERT_NE(camera_items[0], nullptr);
  ASSERT_NE(camera_items[1], nullptr);
  EXPECT_EQ(Cameras_Gui_FN("Acquisition:", GUI_BUTTON, camera_items[0]), 0);
  EXPECT_TRUE(started.empty()) << "a camera without Ncal: starts nothing";
  EXPECT_EQ(Cameras_Gui_FN("Acquisition:", GUI_BUTTON, camera_items[1]), 0);
  EXPECT_EQ(started, std::vector<std::string>{"aqa||3|Lamp_On|3"});
  // The hook is global and would stay in place for later tests, so it is taken out as soon as the
  // button has been checked.
  vision_reset_hook = nullptr;
  EXPECT_EQ(Cameras_Gui_FN("x", GUI_MENU_QUERY, nullptr), 0) << "vision on shows the group";
  forget_cameras();
}

TEST(CameraTypes, TypesWithoutADriverFailAndDoNothing) {
  for (const char* type : {"Matrox_Meteor", "VB_Type_Hex_Vision"}) {
    SCOPED_TRACE(type);
    // Vision is on here, so the failures come from the camera type and not from the switch.
    one_camera_of(type, "Yes");
    EXPECT_EQ(start_camera(0, nullptr, nullptr), -1);
    EXPECT_EQ(variable("Camera_Failure", 0), 1);
    EXPECT_EQ(grab_camera_frame(0, nullptr), -1);
    unsigned char destination[16] = {};
    EXPECT_EQ(copy_camera_frame(0, destination), -1);
    TBitmap bitmap;
    bitmap.SetSize(8, 8);
    // One byte in the middle of the bitmap is set to 77 as a marker. The paint returns 0 whether
    // or not it draws, so only the byte shows that nothing was painted.
    bitmap.ScanLine(3)[5] = 77;
    EXPECT_EQ(camera_paint_frame(&bitmap, 0, 0), 0);
    EXPECT_EQ(bitmap.ScanLine(3)[5], 77) << "nothing painted";
    char path[900] = "";
    EXPECT_EQ(save_camera_image(path), 1);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ueye_handle[0], 0) << "no uEye call was made";
  }
  forget_cameras();
}

TEST(CameraFailures, PicturesThatCannotBeOpenedAndSlotsBeyondTheTables) {
  cameras_of_sizes({{64, 48}});
  // The folder is removed after the cell was loaded, so the slot has its item and its settings and
  // only opening the camera can fail.
  fs::remove_all(fs::path(ueye_camera_root()) / "1");
  EXPECT_EQ(start_camera(0, nullptr, nullptr), -1);
  EXPECT_EQ(variable("Camera_Failure", 0), 1);
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  EXPECT_EQ(camera_paint_frame(&bitmap, 0, 1), 0);
  // For slots the tables do not hold, start and grab return -1, while paint and live video return
  // 0 and do nothing visible to the caller.
  for (int slot : {10, 19, 500}) {
    EXPECT_EQ(start_camera(slot, nullptr, nullptr), -1) << slot;
    EXPECT_EQ(grab_camera_frame(slot, nullptr), -1) << slot;
    EXPECT_EQ(camera_paint_frame(&bitmap, slot, 1), 0) << slot;
    EXPECT_EQ(camera_live_video(slot, 1), 0) << slot;
  }
  forget_cameras();
}

TEST(CameraSave, SavePictureWritesTheFrameAndReportsAFailedGrab) {
  const fs::path root = cameras_of_sizes({{64, 48}});
  char path[900] = "";
  // No start_camera comes first: saving sets the camera up by itself, and the picture saved is
  // therefore frame_00.
  ASSERT_EQ(save_camera_image(path), 0);
  const fs::path saved = fs::path(BASE_DIRECTORY) / "images" / "image.bmp";
  EXPECT_EQ(fs::path(path), saved);
  sImage_Frame back;
  ASSERT_TRUE(read_image_file(saved.string(), 3, &back));
  const Picture expected = decode_jpeg(root / "cameras" / "1" / "frame_00.jpg", 3);
  // The saved bitmap file loses nothing, so the pixels read back must equal the JPEG decoding
  // exactly, in the same top-first row order.
  EXPECT_EQ(back.pixels, expected.pixels);

  // The camera's pictures go away and it is opened again: nothing new is saved.
  ueye_close_camera(0);
  // With the handle at 0 the next save has to open the camera anew, and that fails because its
  // folder is removed.
  ueye_handle[0] = 0;
  fs::remove_all(root / "cameras" / "1");
  // The file from the first save still exists, so its presence proves nothing; an unchanged write
  // time shows that the failed save left it alone.
  const auto before = fs::last_write_time(saved);
  EXPECT_EQ(save_camera_image(path), 1);
  EXPECT_EQ(fs::last_write_time(saved), before);
  forget_cameras();
}

TEST(CameraClose, EveryOpenSlotIsClosed) {
  cameras_of_sizes({{32, 16}, {32, 16}, {32, 16}, {32, 16}});
  for (int slot = 0; slot < 4; slot++) ASSERT_EQ(start_camera(slot, nullptr, nullptr), 0) << slot;
  // Live video runs on the last slot only, so closing has to end it as well as close the camera.
  camera_live_video(3, 1);
  EXPECT_EQ(camera_live_on[3], 1);
  close_cameras();
  for (int slot = 0; slot < 4; slot++) {
    EXPECT_EQ(ueye_open[slot], 0) << slot;
    // The simulated cameras are numbered from 1, so slot 0 is camera 1. Both sides are checked:
    // the driver's own flag and the state of the camera behind it.
    EXPECT_EQ(ueye_camera_settings(slot + 1)->opened, 0) << slot;
  }
  EXPECT_EQ(ueye_camera_settings(4)->live, 0);
  forget_cameras();
}

TEST(CameraCopy, ACopyKeepsToTheCamerasOwnFrame) {
  cameras_of_sizes({{16, 8}, {64, 48}});
  ASSERT_EQ(start_camera(0, nullptr, nullptr), 0);
  ASSERT_EQ(start_camera(1, nullptr, nullptr), 0);
  // The frame size variables describe the camera set up last, here 64 * 48 * 3 = 9216 bytes, while
  // slot 0 has a frame of only 16 * 8 * 3 = 384. A copy sized by these variables would read far
  // past the small frame.
  ASSERT_EQ(camera_frame_width * camera_frame_height * camera_frame_bytes, 64 * 48 * 3);
  std::vector<unsigned char> destination(64 * 48 * 3, 0xAB);
  EXPECT_EQ(copy_camera_frame(0, destination.data()), 0);
  const size_t small = 16 * 8 * 3;
  EXPECT_EQ(std::memcmp(destination.data(), ueye_image_mem[0][0], small), 0);
  // The bytes after the first 384 must keep their 0xAB filling, which shows where the copy
  // stopped.
  for (size_t i = small; i < destination.size(); i++) ASSERT_EQ(destination[i], 0xAB) << i;
  EXPECT_EQ(copy_camera_frame(1, destination.data()), 0);
  EXPECT_EQ(std::memcmp(destination.data(), ueye_image_mem[1][0], destination.size()), 0);
  EXPECT_EQ(copy_camera_frame(1, nullptr), -1) << "no destination, nothing copied";
  // A paint after the other camera was set up still shows this one's frame.
  TBitmap bitmap;
  bitmap.SetSize(16, 8);
  EXPECT_EQ(camera_paint_frame(&bitmap, 0, 1), 0);
  EXPECT_GT(bitmap.ScanLine(0)[2], 200) << "the small camera's red corner";
  forget_cameras();
}

TEST(CameraPictures, OwnedPicturesBindTheirRowsTopDownOrBottomUp) {
  sPicture picture{};
  ASSERT_EQ(init_picture(&picture, PICTURE_OWNS_PIXELS, 4, 3, 3), 0);
  // Four columns of three bytes give a stride of 12, so row 2 starts at byte 24 when the rows run
  // top down.
  EXPECT_EQ(picture.stride, 12);
  EXPECT_EQ(picture.row_table[0], picture.own_pixels);
  EXPECT_EQ(picture.row_table[2], picture.own_pixels + 24);
  ASSERT_EQ(init_picture(&picture, PICTURE_OWNS_PIXELS | PICTURE_BOTTOM_UP, 2, 5, 1), 0);
  // Bottom up, two columns of one byte and five rows put row 0 at (5 - 1) * 2 = 8 and the last row
  // at the start of the buffer.
  EXPECT_EQ(picture.row_table[0], picture.own_pixels + 8);
  EXPECT_EQ(picture.row_table[4], picture.own_pixels);
  unsigned char memory[40];
  set_picture_rows(&picture, memory, 8);
  // The rows now lie in the caller's memory with a stride of 8, and the bottom-up flag still
  // holds: row 1 is at (5 - 1 - 1) * 8 = 24. The array of 40 bytes holds exactly the five rows.
  EXPECT_EQ(picture.row_table[1], memory + 24);
  // The row table points into the stack array by now, so the picture's own buffer is freed through
  // its own pointer and not through the rows.
  std::free(picture.own_pixels);
  std::free(picture.row_table);
}

}  // namespace
