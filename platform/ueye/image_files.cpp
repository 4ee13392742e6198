/*
 * Turns JPEG and BMP files into packed rows of grey or blue, green, red bytes, and writes such
 * rows back as BMP. The reader picks its decoder from the first two bytes of the content, while
 * the folder listing goes by extension alone, so a listed file can still fail to decode. The
 * decoders fill the caller's frame directly, and the reader empties it again on failure, so a
 * caller gets a whole picture or none.
 */
#include "platform/ueye/image_files.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>

#include <jpeglib.h>

namespace {

// mgr must stay the first member: libjpeg hands back a pointer to it, and leave_jpeg casts that
// pointer to the whole struct to reach the jump buffer.
struct Jpeg_Failure {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void leave_jpeg(j_common_ptr info) { longjmp(reinterpret_cast<Jpeg_Failure*>(info->err)->jump, 1); }
// A damaged picture is reported by the result, not on the console.
void quiet(j_common_ptr) {}

// libjpeg leaves by longjmp, so nothing here has a destructor: the rows go
// into a buffer that the caller owns and sized before the jump can happen.
// A file cut short (or with corrupt data) only warns: libjpeg fills the rows
// it could not read with grey and goes on, so any warning makes the picture
// a broken one.
bool decode_jpeg_rows(FILE* file, int bytes, sImage_Frame* frame) {
  jpeg_decompress_struct info;
  Jpeg_Failure failure;
  info.err = jpeg_std_error(&failure.mgr);
  // Set after jpeg_std_error, which fills in the defaults; the default error_exit would end the
  // whole program.
  failure.mgr.error_exit = leave_jpeg;
  failure.mgr.output_message = quiet;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Belongs between reading the header, which sets a default colour space, and starting the
  // decompression, which fixes it.
  info.out_color_space = bytes == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  frame->width = static_cast<int>(info.output_width);
  frame->height = static_cast<int>(info.output_height);
  frame->bytes_per_pixel = bytes;
  frame->pixels.resize(static_cast<size_t>(frame->width) * frame->height * bytes);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = frame->pixels.data() + static_cast<size_t>(info.output_scanline) * frame->width * bytes;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  // Read after jpeg_finish_decompress, which goes on to the end marker and can still warn there.
  const bool whole = failure.mgr.num_warnings == 0;
  jpeg_destroy_decompress(&info);
  return whole;
}

// Joins bytes by shifts, so neither alignment nor the host's byte order matters: 0x36, 0x04, 0, 0
// gives 1078. The top byte is made unsigned first, to keep the shift out of an int's sign bit.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The weights add up to 1000 and the 500 rounds to nearest: pure red 255 gives 76745 / 1000 = 76,
// and white stays 255.
unsigned char grey_of(unsigned char blue, unsigned char green, unsigned char red) {
  return static_cast<unsigned char>((299 * red + 587 * green + 114 * blue + 500) / 1000);
}

// Uncompressed BMP of 8 (palette), 24 or 32 bits, bottom-up or top-down.
bool decode_bmp(const std::vector<unsigned char>& file, int bytes, sImage_Frame* frame) {
  // 54 bytes are the 14-byte file header and a 40-byte info header, so the fixed offsets read
  // below lie inside the file.
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return false;
  const uint32_t data_offset = le32(&file[10]);
  const uint32_t header_size = le32(&file[14]);
  const int32_t width = static_cast<int32_t>(le32(&file[18]));
  const int32_t height_signed = static_cast<int32_t>(le32(&file[22]));
  const int bits = le16(&file[28]);
  const uint32_t compression = le32(&file[30]);
  if (width <= 0 || height_signed == 0 || width > 20000 || height_signed > 20000 ||
      height_signed < -20000 || compression != 0)
    return false;
  if (bits != 8 && bits != 24 && bits != 32) return false;
  const int height = height_signed < 0 ? -height_signed : height_signed;
  // BMP rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31)
  // / 32 = 4 words, 16 bytes.
  const size_t row_bytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // The offset is tested first, so the subtraction cannot wrap below zero.
  if (data_offset > file.size() || row_bytes * height > file.size() - data_offset) return false;
  // The palette follows the headers. All 256 entries must fit before the pixels, so that any index
  // byte finds its entry.
  const size_t palette_at = 14 + static_cast<size_t>(header_size);
  if (bits == 8 && palette_at + 256 * 4 > data_offset) return false;
  frame->width = width;
  frame->height = height;
  frame->bytes_per_pixel = bytes;
  frame->pixels.assign(static_cast<size_t>(width) * height * bytes, 0);
  for (int r = 0; r < height; r++) {
    // A positive height means the last row is stored first: with 3 rows, output row 0 comes from
    // file row 2.
    const int file_row = height_signed < 0 ? r : height - 1 - r;
    const unsigned char* src = &file[data_offset + row_bytes * file_row];
    unsigned char* dst = &frame->pixels[static_cast<size_t>(r) * width * bytes];
    for (int c = 0; c < width; c++) {
      unsigned char bgr[3];
      if (bits == 8) {
        std::memcpy(bgr, &file[palette_at + 4 * size_t(src[c])], 3);
      } else {
        std::memcpy(bgr, src + static_cast<size_t>(c) * (bits / 8), 3);
      }
      if (bytes == 1)
        dst[c] = grey_of(bgr[0], bgr[1], bgr[2]);
      else
        std::memcpy(dst + 3 * c, bgr, 3);
    }
  }
  return true;
}

// What tells a file being written apart from one at rest: its size and its
// time of writing, before and after it is read.
struct File_Mark {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type written{};
  bool known = false;
  bool operator==(const File_Mark&) const = default;
};

// The mark stays unknown when either query fails, and read_image_file then refuses the picture.
File_Mark mark_of(const std::string& path) {
  std::error_code error;
  File_Mark mark;
  mark.size = std::filesystem::file_size(path, error);
  if (error) return {};
  mark.written = std::filesystem::last_write_time(path, error);
  mark.known = !error;
  return mark;
}

bool has_picture_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

}  // namespace

bool read_image_file(const std::string& path, int bytes_per_pixel, sImage_Frame* frame) {
  *frame = sImage_Frame{};
  const int bytes = bytes_per_pixel == 1 ? 1 : 3;
  // Taken before the file is opened, so that a write that begins just after the opening shows up
  // too.
  const File_Mark before = mark_of(path);
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char magic[2] = {};
  const bool read = std::fread(magic, 1, 2, file) == 2;
  bool ok = false;
  if (read && magic[0] == 0xFF && magic[1] == 0xD8) {
    std::rewind(file);
    ok = decode_jpeg_rows(file, bytes, frame);
  } else if (read && magic[0] == 'B' && magic[1] == 'M') {
    std::vector<unsigned char> whole;
    std::rewind(file);
    unsigned char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) whole.insert(whole.end(), block, block + n);
    ok = decode_bmp(whole, bytes, frame);
  }
  std::fclose(file);
  // A file that changed while it was read was still being written: what
  // was read of it is no picture.
  if (ok && !(before.known && mark_of(path) == before)) ok = false;
  if (!ok) *frame = sImage_Frame{};
  return ok;
}

std::vector<std::string> list_image_files(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  // With the error argument an unreadable folder gives an end iterator instead of an exception, so
  // the loop does not run.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error) && has_picture_extension(entry.path()))
      files.push_back(entry.path().string());
  }
  // Directory order is unspecified. The sort compares characters, so "10.jpg" comes before
  // "2.jpg".
  std::sort(files.begin(), files.end());
  return files;
}

bool write_bmp_file(const std::string& path, const unsigned char* pixels, int width, int height,
                    int bytes_per_pixel, int pitch) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  const int bits = bytes_per_pixel == 1 ? 8 : 24;
  const size_t row_bytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // Only 8-bit files carry a palette: their pixels start at 54 + 1024 = 1078, those of 24-bit
  // files at 54.
  const uint32_t palette = bits == 8 ? 256 * 4 : 0;
  const uint32_t data_offset = 54 + palette;
  unsigned char header[54] = {'B', 'M'};
  put32(&header[2], static_cast<uint32_t>(data_offset + row_bytes * height));
  put32(&header[10], data_offset);
  put32(&header[14], 40);
  put32(&header[18], static_cast<uint32_t>(width));
  put32(&header[22], static_cast<uint32_t>(height));
  header[26] = 1;
  header[28] = static_cast<unsigned char>(bits);
  put32(&header[34], static_cast<uint32_t>(row_bytes * height));
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
  for (int i = 0; ok && bits == 8 && i < 256; i++) {
    const unsigned char entry[4] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                                    static_cast<unsigned char>(i), 0};
    ok = std::fwrite(entry, 1, 4, file) == 4;
  }
  // Zeroed once: the copies below overwrite only the pixel bytes, so the padding stays zero.
  std::vector<unsigned char> row(row_bytes, 0);
  for (int r = height - 1; ok && r >= 0; r--) {
    std::memcpy(row.data(), pixels + static_cast<size_t>(r) * pitch, static_cast<size_t>(width) * (bits / 8));
    ok = std::fwrite(row.data(), 1, row_bytes, file) == row_bytes;
  }
  // fclose writes out what is still buffered, so a full disk may show only here. It stands first
  // so that the file is closed after a failed write too.
  ok = std::fclose(file) == 0 && ok;
  return ok;
}
