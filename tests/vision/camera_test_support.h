// What the camera tests share: JPEG pictures written and decoded with
// libjpeg, whose top-left corner is marked, and a small cell whose
// application names a Vision item with its cameras and their parameters.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace camera_test {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0, bytes = 0;
  std::vector<unsigned char> pixels;  // top row first, bytes blue, green, red (or grey)
  const unsigned char* at(int column, int row) const {
    return &pixels[(static_cast<size_t>(row) * width + column) * bytes];
  }
};

// A width x height picture, mid grey, with a red block in the top-left
// corner, a green one top right and a blue one bottom left (each a quarter
// of the side), plus the shade of frame number n along the bottom edge.
Picture marked_picture(int width, int height, int n = 0);
// Writes it as JPEG (quality 95).
void write_jpeg(const fs::path& path, const Picture& picture);
// libjpeg's decoding of the file, in bytes blue, green, red (3) or grey (1).
Picture decode_jpeg(const fs::path& path, int bytes);

// The cameras' pictures: camera k (the uEye slot k - 1) reads the folder
// <root>/<k>. Writes count marked JPEGs of the size there.
void write_camera_pictures(const fs::path& root, int camera, int count, int width, int height);

struct Camera {
  std::string name;
  std::string params;  // Cam_Params item, or empty
  std::vector<std::string> lines = {};  // more lines of the item
};
struct Params {
  std::string name;
  std::vector<std::string> lines;  // "Key: value"
};
struct Cell {
  std::string use_vision = "Yes";
  std::string type = "Ueye";
  std::string total;                        // "Total_Num_Of_Cameras:"; the count of entries when empty
  std::vector<std::string> entries;         // Camera[1]: ...
  std::vector<Camera> cameras;
  std::vector<Params> params;
  std::vector<std::string> vision_extra;    // more lines of the Vision item
};

// Writes the installation, loads its stores with the vision groups (and the
// parameter group's fields the driver reads), and points the simulated
// cameras at <root>/cameras. Returns the root.
fs::path load_cell(const Cell& cell);
// Closes the cameras and forgets the camera set's and the drivers' state
// and when a frame was shown last.
void forget_cameras();

// Sets the field of the key ("Key:") in an item file of a demo copy to the
// value given, whatever the copy holds.
void set_demo_field(const std::filesystem::path& file, const std::string& key, const std::string& value);
// Sets "Use_Vision:" of the demo copy's palletising application to the
// value given, whatever the copy holds.
void set_demo_vision(const std::filesystem::path& demo, bool on);

}  // namespace camera_test
