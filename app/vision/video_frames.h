// The live frame pipeline: the hidden window "Video" that receives the
// camera's notifications as window messages, the set-up that binds a video
// view to a camera and starts live capture, and the frame handler, run on
// the window thread for each frame: it times the frame, learns the camera's
// idle frame period, drops frames to catch up after a stall, calls the
// view's hooks and shows at most one frame per 250 ms of frame time.
#pragma once

#include "app/vision/video_view.h"
#include "platform/vcl/vcl.h"
#include "platform/vcl/window_messages.h"

// The hidden window whose panel Pan_Use_Pal hosts the measurement cameras.
class TVideo : public TForm {
 public:
  explicit TVideo(TComponent* AOwner);
  TLabel *Label1, *Label2;
  TPanel *Panel, *Pan_Use_Pal;
  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
};
extern TVideo* Video;

extern HWND video_window_handle;
extern TWndMethod saved_video_window_proc;
extern int camera_messages_on;
extern int messages_camera;
// Arrival time of the frame shown last, of any record.
extern double last_frame_display_ms;

// The Video window's procedure: the camera's message 0x0500 is handled
// here (frame, removal, reconnection), every other goes on unchanged.
void video_window_proc(TMessage& message);
// With on 0 stops live capture of every camera; else sets the view up for
// the camera (0..9) and starts its live capture with frame messages.
void setup_video_frames(sVideo_View* view, int camera, int on);
void handle_camera_frame();
void disable_camera_messages();
