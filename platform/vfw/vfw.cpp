/*
 * Plays the picture files of a folder as if they came from a capture driver, controlled by window
 * messages. A connect message lists the files and fixes the video format; the other messages are
 * refused until one has succeeded. A grab or a preview tick goes through hand_frame, which has
 * take_frame build the picture twice, top row first for painting and bottom up for the callback.
 * Settings and counters sit in one driver record shared by the windows. The depth has to be chosen
 * before connecting, because the format is described only then.
 */
#include "platform/vfw/vfw.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ueye/image_files.h"

namespace {

sVfw_Driver driver;
std::string chosen_folder;

struct Capture_Window;

// The window shows the last frame, scaled to its size.
class Capture_Widget : public QWidget {
 public:
  Capture_Widget(QWidget* parent, Capture_Window* owner) : QWidget(parent), owner_(owner) {}
  void paintEvent(QPaintEvent*) override;

 private:
  Capture_Window* owner_;
};

struct Capture_Window {
  // The parent window owns the widget and may destroy it first; the window
  // then stops being a window.
  QPointer<Capture_Widget> widget;
  QPointer<QTimer> preview_timer;
  CAPVIDEOCALLBACK callback = nullptr;
  bool connected = false;
  std::vector<std::string> files;
  size_t next_file = 0;
  int width = 0, height = 0;
  sImage_Frame shown;                // the last frame, top row first
  std::vector<unsigned char> dib;    // the same frame in the video format
  BITMAPINFO format{};
};

// Held by pointer because a Capture_Window's address is its handle and is also kept by its widget
// and timer; when the vector grows, only the pointers move. An entry whose widget is gone stays
// until vfw_reset.
std::vector<std::unique_ptr<Capture_Window>> windows;

// Compares addresses without dereferencing the handle, so an unknown value just yields null.
Capture_Window* window_of(HWND handle) {
  for (auto& window : windows)
    if (window.get() == handle) return window->widget.isNull() ? nullptr : window.get();
  return nullptr;
}

void Capture_Widget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const sImage_Frame& frame = owner_->shown;
  if (frame.width == 0) return;
  // The image borrows the frame's pixels without copying. The row length is passed because these
  // rows are packed, while QImage would otherwise assume 4-byte alignment: 5 pixels of 3 bytes
  // take 15 bytes here, not 16.
  const QImage image(frame.pixels.data(), frame.width, frame.height, frame.width * frame.bytes_per_pixel,
                     frame.bytes_per_pixel == 1 ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
  painter.drawImage(rect(), image);
}

// Rounds a row up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 gives 4
// words, so 16 bytes.
int row_bytes(int width, int bits) { return (width * bits + 31) / 32 * 4; }

void describe_format(Capture_Window* window) {
  BITMAPINFOHEADER& h = window->format.bmiHeader;
  h = BITMAPINFOHEADER{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = window->width;
  h.biHeight = window->height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(driver.bits);
  h.biCompression = driver.bits == 16 ? BI_BITFIELDS : BI_RGB;
  h.biSizeImage = static_cast<uint32_t>(row_bytes(window->width, driver.bits) * window->height);
  // With bit fields the first colour entry holds the red mask.
  window->format.bmiColors[0] = driver.bits == 16 ? RGBQUAD{0x00, 0x7C, 0x00, 0x00} : RGBQUAD{};
}

// Reads the next picture and lays it out in the video format: rows bottom
// up, each 4-byte aligned.
bool take_frame(Capture_Window* window) {
  if (window->files.empty()) return false;
  const std::string& path = window->files[window->next_file % window->files.size()];
  // Moves on before reading, so a file that can't be read costs one frame and the next call tries
  // the following one.
  window->next_file = (window->next_file + 1) % window->files.size();
  sImage_Frame frame;
  if (!read_image_file(path, driver.bits == 8 ? 1 : 3, &frame)) return false;
  // Frames of another size are cut or padded to the format's size.
  sImage_Frame fitted;
  fitted.width = window->width;
  fitted.height = window->height;
  fitted.bytes_per_pixel = frame.bytes_per_pixel;
  // Starts at zero, so whatever a smaller picture doesn't cover, on the right and at the bottom,
  // stays black.
  fitted.pixels.assign(static_cast<size_t>(fitted.width) * fitted.height * fitted.bytes_per_pixel, 0);
  const int rows = std::min(frame.height, fitted.height);
  const size_t copy = static_cast<size_t>(std::min(frame.width, fitted.width)) * frame.bytes_per_pixel;
  for (int r = 0; r < rows; r++)
    std::memcpy(&fitted.pixels[static_cast<size_t>(r) * fitted.width * fitted.bytes_per_pixel],
                &frame.pixels[static_cast<size_t>(r) * frame.width * frame.bytes_per_pixel], copy);
  window->shown = std::move(fitted);
  const int stride = row_bytes(window->width, driver.bits);
  // Zeroed so that the alignment bytes are 0, and the whole buffer too at a depth that no branch
  // below handles.
  window->dib.assign(static_cast<size_t>(stride) * window->height, 0);
  const sImage_Frame& f = window->shown;
  for (int r = 0; r < f.height; r++) {
    const unsigned char* src = &f.pixels[static_cast<size_t>(r) * f.width * f.bytes_per_pixel];
    unsigned char* dst = &window->dib[static_cast<size_t>(f.height - 1 - r) * stride];
    if (driver.bits == 24) {
      std::memcpy(dst, src, static_cast<size_t>(f.width) * 3);
    } else if (driver.bits == 8) {
      std::memcpy(dst, src, static_cast<size_t>(f.width));
    } else if (driver.bits == 16) {
      for (int c = 0; c < f.width; c++) {
        const unsigned char* p = src + 3 * c;
        // Keeps the top 5 bits of each channel, red highest. Pure red (p[2] = 255) gives 31 << 10
        // = 0x7C00, stored low byte first as 00 7C, which agrees with the red mask in the format.
        const uint16_t v = static_cast<uint16_t>((p[2] >> 3) << 10 | (p[1] >> 3) << 5 | (p[0] >> 3));
        dst[2 * c] = static_cast<unsigned char>(v & 0xFF);
        dst[2 * c + 1] = static_cast<unsigned char>(v >> 8);
      }
    }
  }
  return true;
}

void hand_frame(Capture_Window* window, HWND handle) {
  if (!take_frame(window)) return;
  driver.frames++;
  if (window->widget) window->widget->update();
  if (window->callback == nullptr) return;
  // The header is a local and its data points into the window's own buffer, which the next frame
  // overwrites, so a callback must copy what it wants to keep.
  VIDEOHDR header{};
  header.lpData = window->dib.data();
  header.dwBufferLength = header.dwBytesUsed = static_cast<uint32_t>(window->dib.size());
  window->callback(handle, &header);
}

bool connect_driver(Capture_Window* window) {
  window->files = list_image_files(vfw_capture_folder());
  // The first file that can be read sets the frame size for the connection; unreadable ones before
  // it stay in the list. With no readable file the connect fails.
  for (const std::string& file : window->files) {
    sImage_Frame first;
    if (!read_image_file(file, 3, &first)) continue;
    window->width = first.width;
    window->height = first.height;
    window->connected = true;
    describe_format(window);
    driver.connected = 1;
    return true;
  }
  return false;
}

template <class T>
LRESULT copy_out(LPARAM destination, WPARAM size, const T& value) {
  // The structure is copied whole or not at all.
  if (destination == 0 || size < sizeof(T)) return 0;
  std::memcpy(reinterpret_cast<void*>(destination), &value, sizeof(T));
  return 1;
}

LRESULT copy_text(LPARAM destination, WPARAM size, const char* text) {
  if (destination == 0 || size == 0) return 0;
  char* out = reinterpret_cast<char*>(destination);
  // strncpy adds no terminator when the text fills the room, hence the explicit zero. With size 8,
  // "Version 1.0" becomes "Version".
  std::strncpy(out, text, size - 1);
  out[size - 1] = 0;
  return 1;
}

bool save_dib(Capture_Window* window, const char* path) {
  if (path == nullptr || path[0] == 0) return false;
  // With nothing shown yet a frame is taken first, which also advances the file list.
  if (window->shown.width == 0 && !take_frame(window)) return false;
  const sImage_Frame& f = window->shown;
  if (!write_bmp_file(path, f.pixels.data(), f.width, f.height, f.bytes_per_pixel, f.width * f.bytes_per_pixel))
    return false;
  driver.last_saved = path;
  return true;
}

}  // namespace

void vfw_set_capture_folder(const std::string& folder) { chosen_folder = folder; }

std::string vfw_capture_folder() {
  if (!chosen_folder.empty()) return chosen_folder;
  const char* folder = std::getenv("DUROVAZOD_CAPTURE");
  return folder != nullptr && *folder != 0 ? folder : "capture";
}

void vfw_set_capture_bits(int bits) { driver.bits = bits; }

sVfw_Driver* vfw_driver() { return &driver; }

void vfw_reset() {
  // Widgets go first, while the Capture_Window each one points to still exists. Where the parent
  // has already destroyed a widget the QPointer is null, and deleting null does nothing. The
  // chosen folder survives the reset.
  for (auto& window : windows) delete window->widget.data();  // the timer is the widget's child
  windows.clear();
  driver = sVfw_Driver{};
}

HWND capCreateCaptureWindowA(const char* title, uint32_t style, int x, int y, int width, int height,
                             HWND parent, int) {
  auto window = std::make_unique<Capture_Window>();
  window->widget = new Capture_Widget(static_cast<QWidget*>(parent), window.get());
  window->widget->setWindowTitle(QString::fromUtf8(title ? title : ""));
  window->widget->setGeometry(x, y, width, height);
  window->widget->setEnabled(!(style & WS_DISABLED));
  if (style & WS_VISIBLE) window->widget->show();
  driver.title = title ? title : "";
  driver.style = style;
  driver.x = x;
  driver.y = y;
  driver.width = width;
  driver.height = height;
  driver.parent = parent;
  windows.push_back(std::move(window));
  return windows.back().get();
}

bool IsWindow(HWND handle) { return window_of(handle) != nullptr; }

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  Capture_Window* window = window_of(handle);
  if (window == nullptr) return 0;
  driver.messages++;
  // Handled ahead of the connected check, since this is what sets that flag. Here wparam is the
  // driver number, and only 0 is accepted.
  if (message == WM_CAP_DRIVER_CONNECT) return wparam == 0 && connect_driver(window) ? 1 : 0;
  if (!window->connected) return 0;
  switch (message) {
    case WM_CAP_DRIVER_GET_CAPS: {
      CAPDRIVERCAPS caps{};
      caps.fCaptureInitialized = 1;
      return copy_out(lparam, wparam, caps);
    }
    case WM_CAP_DRIVER_GET_NAME: return copy_text(lparam, wparam, "File Capture Driver");
    case WM_CAP_DRIVER_GET_VERSION: return copy_text(lparam, wparam, "Version 1.0");
    case WM_CAP_GET_STATUS: {
      CAPSTATUS status{};
      status.uiImageWidth = static_cast<uint32_t>(window->width);
      status.uiImageHeight = static_cast<uint32_t>(window->height);
      status.fLiveWindow = driver.preview;
      status.dwCurrentVideoFrame = static_cast<uint32_t>(driver.frames);
      return copy_out(lparam, wparam, status);
    }
    case WM_CAP_GET_SEQUENCE_SETUP: {
      // Defaults go into a copy, so driver.parms keeps what was set. 66667 microseconds is about
      // 15 frames a second.
      CAPTUREPARMS parms = driver.parms;
      if (parms.dwRequestMicroSecPerFrame == 0) parms.dwRequestMicroSecPerFrame = 66667;
      if (parms.wNumVideoRequested == 0) parms.wNumVideoRequested = 4;
      return copy_out(lparam, wparam, parms);
    }
    case WM_CAP_SET_SEQUENCE_SETUP:
      if (lparam == 0 || wparam < sizeof(CAPTUREPARMS)) return 0;
      std::memcpy(&driver.parms, reinterpret_cast<const void*>(lparam), sizeof(CAPTUREPARMS));
      return 1;
    case WM_CAP_GET_VIDEOFORMAT:
      // Without a buffer the answer is the size needed; with one, as much as fits is copied and
      // that count is returned.
      if (wparam == 0 || lparam == 0) return sizeof(BITMAPINFO);
      std::memcpy(reinterpret_cast<void*>(lparam), &window->format, std::min<size_t>(wparam, sizeof(BITMAPINFO)));
      return static_cast<LRESULT>(std::min<size_t>(wparam, sizeof(BITMAPINFO)));
    case WM_CAP_SET_CALLBACK_FRAME:
      window->callback = reinterpret_cast<CAPVIDEOCALLBACK>(lparam);
      return 1;
    case WM_CAP_GRAB_FRAME_NOSTOP:
      hand_frame(window, handle);
      return 1;
    case WM_CAP_SET_PREVIEWRATE:
      driver.preview_rate_ms = static_cast<int>(wparam);
      // A zero interval would make the timer fire on every pass of the event loop, so the least is
      // 1 ms.
      if (window->preview_timer) window->preview_timer->setInterval(std::max(1, driver.preview_rate_ms));
      return 1;
    case WM_CAP_SET_PREVIEW:
      driver.preview = wparam ? 1 : 0;
      if (wparam) {
        if (window->preview_timer == nullptr) {
          // As the widget's child the timer dies with it, so no tick comes once the widget is
          // gone. It is made once, then only started and stopped.
          window->preview_timer = new QTimer(window->widget);
          QObject::connect(window->preview_timer, &QTimer::timeout, [window, handle] { hand_frame(window, handle); });
        }
        window->preview_timer->start(std::max(1, driver.preview_rate_ms));
      } else if (window->preview_timer) {
        window->preview_timer->stop();
      }
      return 1;
    case WM_CAP_FILE_SAVEDIB: return save_dib(window, reinterpret_cast<const char*>(lparam)) ? 1 : 0;
    default: return 0;
  }
}
