/*
 * Runs one video capture window and hands its frames to the caller's sink. Opening creates the
 * window and connects the driver, then configure_capture reads the driver's data and picture
 * format, sets the frame timing, registers the frame callback and sizes the sink's buffers. From
 * then on grabs and the preview make the driver call capture_frame_callback, which passes the
 * picture on. The window, the sink and the format are shared globals, so a new sink replaces the
 * one before.
 */
#include "app/vision/video_capture.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/shell/trace.h"
#include "app/shell/trace_format.h"

HWND capture_window = nullptr;
sCapture_Sink* capture_sink = nullptr;
CAPDRIVERCAPS capture_caps;
char capture_driver_name[300];
char capture_driver_version[300];
CAPSTATUS capture_status;
CAPTUREPARMS capture_parms;
BITMAPINFO* capture_format = nullptr;
int64_t capture_step_delay_ms[2];
int64_t capture_step_grab_ms[2];

namespace {

bool capture_opened_once = false;
// The size the driver reported for capture_format; a larger report makes the buffer grow.
int capture_format_size = 0;

constexpr int WORK_TABLE_BYTES = 144000;

// Milliseconds of a clock that never wraps or jumps: the waits between grab
// steps end even across midnight or a clock change.
int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// SendMessageA returns after the window has handled the message, so buffers passed by address are
// filled by then.
LRESULT send(UINT message, WPARAM wparam, LPARAM lparam) {
  return SendMessageA(capture_window, message, wparam, lparam);
}

int fail(const char* trace) {
  trace_text(trace);
  return -1;
}

}  // namespace

// Later calls do nothing, even with another parent or sink. The flag is set before the opening, so
// a failed one is not repeated here; open_capture_window can still be called directly.
void open_capture_once(HWND parent, sCapture_Sink* sink, int x, int y) {
  if (capture_opened_once) return;
  capture_opened_once = true;
  open_capture_window(parent, sink, x, y);
}

int open_capture_window(HWND parent, sCapture_Sink* sink, int x, int y) {
  const int created = create_capture_window(parent, sink, x, y);
  if (created != 0) return created;
  return configure_capture(sink);
}

int create_capture_window(HWND parent, sCapture_Sink* sink, int x, int y) {
  capture_sink = sink;
  // Disabled, so the window takes no mouse or keyboard input.
  capture_window = capCreateCaptureWindowA("My Own Capture Window", WS_CHILD | WS_VISIBLE | WS_DISABLED, x, y,
                                           352, 300, parent, 0);
  // The window is tested first, so no connect message goes to a window that was not created.
  if (!IsWindow(capture_window) || send(WM_CAP_DRIVER_CONNECT, 0, 0) == 0)
    return fail("Couldnt Connect Window");
  return 0;
}

// Needs the connected window of create_capture_window. It may run again for another sink, as the
// format buffer is reused; the first failing step gives -1 and leaves the later ones undone.
int configure_capture(sCapture_Sink* sink) {
  capture_sink = sink;
  if (!IsWindow(capture_window)) return fail("Couldnt Connect Window");
  if (!send(WM_CAP_DRIVER_GET_CAPS, sizeof capture_caps, reinterpret_cast<LPARAM>(&capture_caps)))
    return fail("Couldnt Get Driver Info");
  if (!send(WM_CAP_DRIVER_GET_NAME, sizeof capture_driver_name, reinterpret_cast<LPARAM>(capture_driver_name)))
    return fail("Couldnt Get Driver Name ! ");
  trace_pair("Got Driver Name", capture_driver_name);
  if (!send(WM_CAP_DRIVER_GET_VERSION, sizeof capture_driver_version,
            reinterpret_cast<LPARAM>(capture_driver_version)))
    return fail("Couldnt Get Driver ver ! ");
  trace_pair("Got Driver ver", capture_driver_version);
  if (!send(WM_CAP_GET_STATUS, sizeof capture_status, reinterpret_cast<LPARAM>(&capture_status)))
    return fail("Couldnt Get Driver STATUS");
  trace_number("Image Width", static_cast<int>(capture_status.uiImageWidth));
  trace_number("Image Hight", static_cast<int>(capture_status.uiImageHeight));
  trace_number("Preveiw Mode", capture_status.fLiveWindow);
  if (!send(WM_CAP_GET_SEQUENCE_SETUP, sizeof capture_parms, reinterpret_cast<LPARAM>(&capture_parms)))
    return fail("Couldnt Get Driver Setup");
  trace_number("Video Requested", static_cast<int>(capture_parms.wNumVideoRequested));
  // The driver may report 0, which would divide by zero. The rate is cut to a whole number: 66667
  // microseconds show as 14.
  if (capture_parms.dwRequestMicroSecPerFrame != 0)
    trace_number("Frames Per Second", static_cast<int>(1000000 / capture_parms.dwRequestMicroSecPerFrame));

  // Without a buffer the message returns the number of bytes the format needs.
  const LRESULT size = send(WM_CAP_GET_VIDEOFORMAT, 0, 0);
  if (size <= 0) return fail("Couldnt Get Bitmap Size");
  // The format buffer is allocated once at the size the driver reports, and
  // grows only when a driver reports a larger one.
  if (capture_format == nullptr || size > capture_format_size) {
    // At least a whole BITMAPINFO, because bmiColors[0] is read below even when the driver reports
    // a bare header. The result goes to a separate pointer, so a failed realloc leaves the old
    // buffer in use.
    void* grown = std::realloc(capture_format, static_cast<size_t>(size) < sizeof(BITMAPINFO)
                                                   ? sizeof(BITMAPINFO)
                                                   : static_cast<size_t>(size));
    if (grown == nullptr) return fail("Couldnt Get Video Memory ");
    capture_format = static_cast<BITMAPINFO*>(grown);
    capture_format_size = static_cast<int>(size);
  }
  std::memset(capture_format, 0, static_cast<size_t>(capture_format_size));
  send(WM_CAP_GET_VIDEOFORMAT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(capture_format));
  const BITMAPINFOHEADER& header = capture_format->bmiHeader;
  trace_number("Bitmap Info Size", static_cast<int>(size));
  trace_number("Video Bitmap Width", header.biWidth);
  trace_number("Video Bitmap Height", header.biHeight);
  trace_number("Video Bitmap BitCount", header.biBitCount);
  trace_number("Video Bitmap Compression", static_cast<int>(header.biCompression));
  if (header.biCompression == BI_RGB)
    trace_text("Video Bitmap RGB  ");
  else if (header.biCompression == BI_BITFIELDS)
    trace_text("Video Bitmap  BI_BITFIELDS  ");
  else
    tracef("Video Unknown Compression %X", header.biCompression);
  const RGBQUAD& masks = capture_format->bmiColors[0];
  trace_number("Red Mask", masks.rgbRed);
  trace_number("Blue Mask", masks.rgbBlue);
  trace_number("Green Mask", masks.rgbGreen);

  // 500000 microseconds per frame are two frames per second, the number traced next; both must
  // change together. The other fields keep the values just read from the driver.
  capture_parms.dwRequestMicroSecPerFrame = 500000;
  trace_number("New Frames Per Second", 2);
  capture_parms.wNumVideoRequested = 1;
  capture_parms.wStepCaptureAverageFrames = 1;
  if (!send(WM_CAP_SET_SEQUENCE_SETUP, sizeof capture_parms, reinterpret_cast<LPARAM>(&capture_parms)))
    return fail("Couldnt Set Parameters");
  // The callback sizes the sink's buffers itself, so a frame may arrive before the sink is filled
  // in below.
  if (!send(WM_CAP_SET_CALLBACK_FRAME, 0, reinterpret_cast<LPARAM>(capture_frame_callback)))
    return fail("Couldnt Set CallBack Function");
  if (sink != nullptr) {
    sink->width = header.biWidth;
    sink->height = header.biHeight;
    // Whole bytes: 24 bits give 3.
    sink->bytes_per_pixel = header.biBitCount / 8;
    prepare_capture_sink(sink);
  }
  return 0;
}

// Makes the sink's buffers fit its width and height, and is cheap when nothing changed, as it runs
// for each delivered frame. The sink must come with work_table and work_pixels null or from the C
// heap, since they are tested and passed to realloc.
void prepare_capture_sink(sCapture_Sink* sink) {
  if (sink == nullptr) return;
  if (sink->work_table == nullptr) sink->work_table = static_cast<unsigned char*>(std::calloc(WORK_TABLE_BYTES, 1));
  if (sink->work_pixels == nullptr || sink->width != sink->work_width || sink->height != sink->work_height) {
    // A negative height, as a top-down bitmap has, counts as 0. A picture of 640 x 480 needs
    // 9,830,400 bytes.
    const size_t bytes = static_cast<size_t>(sink->width > 0 ? sink->width : 0) *
                         (sink->height > 0 ? sink->height : 0) * 32;
    // Never 0 bytes, for which realloc may free the block and return null.
    void* grown = std::realloc(sink->work_pixels, bytes > 0 ? bytes : 1);
    // The old block and its recorded size stay together, so the next call sees the difference and
    // tries again.
    if (grown == nullptr) return;
    sink->work_pixels = static_cast<unsigned char*>(grown);
    sink->work_width = sink->width;
    sink->work_height = sink->height;
  }
}

// Called by the capture window with a frame. Without a sink, a callback or a header the frame is
// dropped, and the answer is 1 in that case too.
LRESULT capture_frame_callback(HWND, VIDEOHDR* header) {
  if (capture_sink == nullptr || capture_sink->frame_callback == nullptr || header == nullptr) return 1;
  if (capture_format != nullptr) {
    // The size is taken from the format again before the buffers are checked, so they fit the
    // frame handed on.
    capture_sink->height = capture_format->bmiHeader.biHeight;
    capture_sink->width = capture_format->bmiHeader.biWidth;
  }
  prepare_capture_sink(capture_sink);
  capture_sink->frame_callback(1, header->lpData, capture_sink);
  return 1;
}

// Grabs up to two frames in a row and records the times per step. The camera number is not used.
// Without a window the grabs are left out, yet the times are still recorded and the result is 0.
int capture_grab_frames(int, int count, const sGrab_Step* steps) {
  if (steps == nullptr || count <= 0) return 0;
  if (count > 2) count = 2;  // the timing traces hold two steps
  int64_t previous_grab = 0;
  for (int k = 0; k < count; k++) {
    const int64_t t0 = steady_ms();
    // The first step has no grab before it, so its delay is ignored. The wait spins and holds the
    // thread for a steady interval: with the last grab ended at 1000 and a delay of 40, a step
    // begun at 1001 waits until 1040 and records 39.
    if (k > 0 && steps[k].delay_ms != 0)
      while (steady_ms() - previous_grab < steps[k].delay_ms) {
      }
    const int64_t t1 = steady_ms();
    if (IsWindow(capture_window)) send(WM_CAP_GRAB_FRAME_NOSTOP, 0, 0);
    const int64_t t2 = steady_ms();
    previous_grab = t2;
    capture_step_delay_ms[k] = t1 - t0;
    capture_step_grab_ms[k] = t2 - t1;
  }
  // Traced after all grabs, so that writing the trace does not lengthen the intervals.
  for (int k = 0; k < count; k++) {
    trace_number("PIC ", k);
    trace_number("Delay", static_cast<int>(capture_step_delay_ms[k]));
    trace_number("CAM End Grab", static_cast<int>(capture_step_grab_ms[k]));
  }
  return 0;
}

int camera_capture_preview(int camera, int on) {
  // The number is checked against 0 to 9 and then makes no difference, as there is one capture
  // window.
  if (camera < 0 || camera > 9) return -1;
  capture_preview(on);
  return 0;
}

int capture_preview(int on) {
  if (!IsWindow(capture_window)) return 0;
  if (on) {
    // The rate is in milliseconds per frame, so 50 gives up to 20 pictures a second. It is set
    // before the preview starts.
    send(WM_CAP_SET_PREVIEWRATE, 50, 0);
    send(WM_CAP_SET_PREVIEW, 1, 0);
  } else {
    send(WM_CAP_SET_PREVIEW, 0, 0);
  }
  return 0;
}

// 0 when the file was saved, 1 on failure or without a window or path; the opening functions use
// -1 instead.
int capture_save_dib(const char* path) {
  if (!IsWindow(capture_window) || path == nullptr) return 1;
  return send(WM_CAP_FILE_SAVEDIB, 0, reinterpret_cast<LPARAM>(path)) ? 0 : 1;
}

void reset_video_capture() {
  // The window is forgotten, not destroyed. The format buffer stays allocated and serves the next
  // configure_capture.
  capture_window = nullptr;
  capture_sink = nullptr;
  capture_opened_once = false;
}
