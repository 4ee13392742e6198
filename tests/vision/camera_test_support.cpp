/*
 * Builds the surroundings the camera tests run in: marked JPEG frames on disk and an installation
 * whose stores name the cameras. A test calls load_cell, which clears old state, writes the item
 * files, points the simulated cameras at their folder and loads the stores; frames are then
 * written into the numbered folders. Decoding goes straight through libjpeg, so its result can be
 * compared with what the camera code delivers. The camera state is global, which is why
 * forget_cameras runs before a cell is loaded and at the end of tests.
 */
#include "tests/vision/camera_test_support.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <jpeglib.h>

#include "app/store/field_definitions.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_set.h"
#include "app/vision/ueye_camera.h"
#include "app/vision/video_capture.h"
#include "app/vision/video_frames.h"
#include "app/vision/vision_start.h"
#include "platform/ueye/ueye.h"
#include "platform/vfw/vfw.h"
#include "tests/app_setup/app_setup_support.h"

namespace camera_test {

namespace {

using namespace field_definitions;

// The parameter fields the driver reads, for a store whose parameter group
// has no fields of its own yet.
sTitles test_param_fields[] = {
    text("Title:"),       text("Format:"),          text("PixelClock:"),       text("Exposure:"),
    text("Gain:"),        text("Frame_Rate:"),      text("Hardware_Gain:"),    text("cp_Hardware_Red:"),
    text("cp_Hardware_Green:"), text("cp_Hardware_Blue:"), text("Auto_Gain:"), text("AUTO_SHUTTER:"),
    text("AUTO_WHITEBALANCE:"), text("AUTO_FRAMERATE:"),
};

void set(Picture* p, int column, int row, unsigned char blue, unsigned char green, unsigned char red) {
  unsigned char* px = &p->pixels[(static_cast<size_t>(row) * p->width + column) * p->bytes];
  px[0] = blue;
  px[1] = green;
  px[2] = red;
}

}  // namespace

// The three coloured corners leave the fourth unmarked, so a flipped, mirrored or turned picture
// can be told from the right one. The height must be at least 4, as the frame shade fills the last
// four rows.
Picture marked_picture(int width, int height, int n) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bytes = 3;
  p.pixels.assign(static_cast<size_t>(width) * height * 3, 128);
  const int bw = width / 4, bh = height / 4;
  for (int r = 0; r < bh; r++)
    for (int c = 0; c < bw; c++) {
      set(&p, c, r, 0, 0, 255);                       // red, top left
      set(&p, width - 1 - c, r, 0, 255, 0);           // green, top right
      set(&p, c, height - 1 - r, 255, 0, 0);          // blue, bottom left
    }
  // The strip starts at half the width and so stays clear of the blue corner. Only its blue byte
  // depends on the frame: 0, 40, 80 for frames 0, 1, 2. From frame 7 on the value wraps, 280
  // becoming 24.
  for (int c = width / 2; c < width; c++)
    for (int r = height - 4; r < height; r++) set(&p, c, r, static_cast<unsigned char>(40 * n), 40, 40);
  return p;
}

void write_jpeg(const fs::path& path, const Picture& picture) {
  fs::create_directories(path.parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // This installs libjpeg's standard handler, which ends the whole program on a fatal error, so a
  // broken picture does not return to the test.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = 3;
  // The pixels are already in blue, green, red order, so rows can be passed without swapping
  // bytes. The colour space has to be set before jpeg_set_defaults, which derives its settings
  // from it.
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // libjpeg takes a non-const row pointer but only reads from it. Each call moves next_scanline
    // on, which is what ends the loop.
    JSAMPROW row = const_cast<unsigned char*>(picture.at(0, static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

Picture decode_jpeg(const fs::path& path, int bytes) {
  Picture p;
  FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty picture with width and height 0, so callers should
  // check the size before using at().
  if (file == nullptr) return p;
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // The output format can be chosen only between reading the header and starting the
  // decompression.
  info.out_color_space = bytes == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  p.width = static_cast<int>(info.output_width);
  p.height = static_cast<int>(info.output_height);
  p.bytes = bytes;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height * bytes);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &p.pixels[static_cast<size_t>(info.output_scanline) * p.width * bytes];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return p;
}

void write_camera_pictures(const fs::path& root, int camera, int count, int width, int height) {
  for (int n = 0; n < count; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%02d.jpg", n);
    write_jpeg(root / std::to_string(camera) / name, marked_picture(width, height, n));
  }
}

fs::path load_cell(const Cell& cell) {
  using namespace app_setup_test;
  // Cameras left from an earlier cell are closed before the new installation is made.
  forget_cameras();
  const fs::path root = fresh_installation();
  write_item(root, "Setups", "Default", "3.3484", {"Application: Cell"});
  write_item(root, "Applications", "Cell", "3.3484",
             {"Type_App: Durovazod", "Use_Vision: " + cell.use_vision, "Vision: V1"});
  const std::string app = "Applications/Cell/";
  std::vector<std::string> vision = {
      "Type: " + cell.type,
      "Total_Num_Of_Cameras: " + (cell.total.empty() ? std::to_string(cell.entries.size()) : cell.total)};
  for (size_t n = 0; n < cell.entries.size(); n++)
    vision.push_back("Camera[" + std::to_string(n + 1) + "]: " + cell.entries[n]);
  vision.insert(vision.end(), cell.vision_extra.begin(), cell.vision_extra.end());
  write_item(root, app + "Vision", "V1", "3.3484", vision);
  // A second Vision item stands beside V1, so the cell's cameras are found only if the
  // application's Vision: field is followed.
  write_item(root, app + "Vision", "Other", "3.3484", {"Type: Matrox_Meteor"});
  for (const Camera& camera : cell.cameras) {
    std::vector<std::string> lines = {"Params: " + camera.params};
    lines.insert(lines.end(), camera.lines.begin(), camera.lines.end());
    write_item(root, app + "Cameras", camera.name, "3.3484", lines);
  }
  for (const Params& params : cell.params) write_item(root, app + "Cam_Params", params.name, "3.3484", params.lines);
  fs::create_directories(root / "cameras");
  ueye_set_camera_root((root / "cameras").string());
  register_vision_groups();
  // Fields the group already has are kept. This has to come before load_stores, which reads the
  // item files by the fields their groups have.
  if (sAny_Group* group = store_group(52); group != nullptr && group->fields == nullptr)
    give_group_fields(52, test_param_fields);
  load_stores(root);
  return root;
}

void forget_cameras() {
  reset_ueye_driver();
  ueye_reset_cameras();
  reset_camera_set();
  reset_video_capture();
  vfw_reset();
  // No frame shown yet: a test that waits for one sees its own.
  last_frame_display_ms = 0;
}


void set_demo_field(const std::filesystem::path& file, const std::string& key, const std::string& value) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // The same file is written again below, so the reading stream is closed first.
  in.close();
  std::string s = text.str();
  // The first place the key occurs is taken, wherever it stands in a line, so the key must not
  // appear earlier as part of another one.
  const size_t at = s.find(key);
  ASSERT_NE(at, std::string::npos) << file;
  const size_t end = s.find_first_of("\r\n", at);
  // Only the text up to the line break is replaced: "Use_Vision: No" becomes "Use_Vision: Yes" and
  // its line ending stays. Without a line break the value runs to the end of the file.
  s.replace(at, end == std::string::npos ? std::string::npos : end - at, key + " " + value);
  std::ofstream(file, std::ios::binary) << s;
}

void set_demo_vision(const std::filesystem::path& demo, bool on) {
  set_demo_field(demo / "APP_DATA" / "Applications" / "Demo_Pall.txt", "Use_Vision:", on ? "Yes" : "No");
}

}  // namespace camera_test
