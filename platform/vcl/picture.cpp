// Pictures of the window layer: JPEG files through libjpeg, BMP and PNG files
// through Qt's readers.
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <memory>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

#include "platform/vcl/vcl_qt.h"

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void jpeg_fail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Decodes a JPEG file into RGB rows; false for a damaged or missing file.
// Kept free of objects with destructors, because libjpeg leaves by longjmp.
bool decode_jpeg(FILE* f, int* width, int* height, unsigned char** pixels) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  *pixels = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    free(*pixels);
    *pixels = nullptr;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  size_t stride = static_cast<size_t>(info.output_width) * 3;
  *pixels = static_cast<unsigned char*>(malloc(stride * info.output_height));
  if (!*pixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = *pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  *width = static_cast<int>(info.output_width);
  *height = static_cast<int>(info.output_height);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

// Made only when first shown: a picture is also loaded where no window
// system runs (no pixmap may exist there).
struct TPicture::Shown {
  std::unique_ptr<QPixmap> pixmap;
};

const QPixmap& TPicture::pixmap() const {
  if (!shown_) shown_ = std::make_shared<Shown>();
  if (!shown_->pixmap) {
    const QImage img(rgb_.data(), width_, height_, width_ * 3, QImage::Format_RGB888);
    shown_->pixmap = std::make_unique<QPixmap>(QPixmap::fromImage(img.copy()));
  }
  return *shown_->pixmap;
}

void TPicture::Assign(const TPicture& other) {
  if (&other == this) return;
  width_ = other.width_;
  height_ = other.height_;
  rgb_ = other.rgb_;
  if (!other.shown_) other.shown_ = std::make_shared<Shown>();
  shown_ = other.shown_;
  if (changed) changed();
}

bool read_image_as(const QString& file, const char* format, QImage* image) {
  QImageReader reader(file, format);
  reader.setAutoDetectImageFormat(false);
  return reader.read(image);
}

bool TPicture::LoadFromFile(const String& path) {
  std::string name = path.utf8();
  std::string lower = name;
  for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  auto ends = [&](const char* e) {
    size_t n = strlen(e);
    return lower.size() >= n && lower.compare(lower.size() - n, n, e) == 0;
  };
  bool ok = false;
  if (ends(".jpg") || ends(".jpeg")) {
    FILE* f = fopen(name.c_str(), "rb");
    if (f) {
      int w = 0, h = 0;
      unsigned char* px = nullptr;
      ok = decode_jpeg(f, &w, &h, &px);
      fclose(f);
      if (ok) {
        width_ = w;
        height_ = h;
        rgb_.assign(px, px + static_cast<size_t>(w) * h * 3);
      }
      free(px);
    }
  } else {
    QImage img;
    const QString file = QString::fromUtf8(name.c_str());
    // A bitmap or PNG is read as one at once; one that is none after all is
    // still read for what it is.
    const char* as = ends(".bmp") ? "BMP" : ends(".png") ? "PNG" : nullptr;
    const bool read = as ? read_image_as(file, as, &img) || (QFileInfo::exists(file) && img.load(file))
                         : img.load(file);
    if (read) {
      img = img.convertToFormat(QImage::Format_RGB888);
      width_ = img.width();
      height_ = img.height();
      rgb_.resize(static_cast<size_t>(width_) * height_ * 3);
      for (int y = 0; y < height_; ++y)
        memcpy(rgb_.data() + static_cast<size_t>(y) * width_ * 3, img.constScanLine(y),
               static_cast<size_t>(width_) * 3);
      ok = true;
    }
  }
  if (ok) shown_ = std::make_shared<Shown>();
  if (ok && changed) changed();
  return ok;
}
