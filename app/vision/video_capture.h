// The capture window of the cameras of the type "Windows_Intrinsic": one
// child window for the whole program, connected to capture driver 0 and
// driven by the capture messages. Every frame goes to the frame callback of
// the caller's sink; single frames are grabbed, the preview switched and the
// current frame saved as a bitmap file. Everything runs on the window thread.
#pragma once

#include <cstdint>

#include "platform/vfw/vfw.h"

// Supplied and owned by the caller of start_camera.
struct sCapture_Sink {
  int32_t width;
  int32_t height;
  int32_t bytes_per_pixel;
  void (*frame_callback)(int kind, unsigned char* frame, sCapture_Sink* sink);
  unsigned char* work_pixels;  // width x height x 32 bytes
  int32_t work_width, work_height;
  unsigned char* work_table;  // 144,000 bytes, allocated once
};

// Only the delay acts: the wait before a step's grab, counted from the grab
// of the step before.
struct sGrab_Step {
  int32_t flags;
  int32_t delay_ms;
  int32_t slot;
};

extern HWND capture_window;
extern sCapture_Sink* capture_sink;
extern CAPDRIVERCAPS capture_caps;
extern char capture_driver_name[300];
extern char capture_driver_version[300];
extern CAPSTATUS capture_status;
extern CAPTUREPARMS capture_parms;
extern BITMAPINFO* capture_format;

void open_capture_once(HWND parent, sCapture_Sink* sink, int x, int y);
int open_capture_window(HWND parent, sCapture_Sink* sink, int x, int y);
int create_capture_window(HWND parent, sCapture_Sink* sink, int x, int y);
int configure_capture(sCapture_Sink* sink);
void prepare_capture_sink(sCapture_Sink* sink);
LRESULT capture_frame_callback(HWND window, VIDEOHDR* header);
int capture_grab_frames(int camera, int count, const sGrab_Step* steps);
int camera_capture_preview(int camera, int on);
int capture_preview(int on);
int capture_save_dib(const char* path);

// The times of the last capture_grab_frames, per step: the wait before the
// grab and the grab itself, in milliseconds (what the traces show).
extern int64_t capture_step_delay_ms[2];
extern int64_t capture_step_grab_ms[2];

// Forgets the capture window and lets open_capture_once open again (tests).
void reset_video_capture();
