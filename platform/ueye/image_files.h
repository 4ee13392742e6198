// Picture files of the simulated cameras: JPEG through libjpeg and
// uncompressed BMP read into rows of bytes (blue, green, red, or one grey
// byte), top row first; a picture written back as a BMP file.
#pragma once

#include <string>
#include <vector>

struct sImage_Frame {
  int width = 0;
  int height = 0;
  int bytes_per_pixel = 0;         // 1 grey, 3 blue, green, red
  std::vector<unsigned char> pixels;  // width x bytes_per_pixel per row, no padding
};

// Reads the file as grey (bytes 1) or colour (bytes 3); false when it is no
// picture this reader knows, is broken or cut short (a JPEG that warns of
// corrupt data or a premature end), or changed while it was read (still
// being written); the frame is then empty.
bool read_image_file(const std::string& path, int bytes_per_pixel, sImage_Frame* frame);

// The picture files of a folder (".jpg", ".jpeg", ".bmp", any letter case),
// sorted by name; empty when the folder cannot be read.
std::vector<std::string> list_image_files(const std::string& folder);

// Writes rows of pixels (1 or 3 bytes, pitch bytes apart, top row first) as
// a bottom-up BMP: 24 bits, or 8 bits with a grey palette. False when the
// file cannot be written.
bool write_bmp_file(const std::string& path, const unsigned char* pixels, int width, int height,
                    int bytes_per_pixel, int pitch);
