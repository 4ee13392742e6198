/*
 * Runs live capture for one view record at a time, driven by window messages. Building TVideo puts
 * video_window_proc ahead of the window's own procedure; setup_video_frames then stops running
 * cameras, makes a record current, sizes its bitmaps and has the camera post its frames to that
 * window. Each frame message leads to handle_camera_frame, which locks the newest buffer, decides
 * whether to drop, process or show it, and unlocks it. The window must exist before a set-up, as
 * its handle is given to the camera, and the current record must outlive the capture.
 */
#include "app/vision/video_frames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/shell/trace_format.h"
#include "app/vision/camera_set.h"
#include "app/vision/ueye_camera.h"
#include "platform/ueye/ueye.h"
#include "shared/stopwatch.h"

TVideo* Video = nullptr;
HWND video_window_handle = nullptr;
TWndMethod saved_video_window_proc;
int camera_messages_on = 0;
// Starts at -1 so that disable_camera_messages finds no valid slot before the first set-up.
int messages_camera = -1;
double last_frame_display_ms = 0;

namespace {

bool camera_number_ok(int camera) { return camera >= 0 && camera < UEYE_SLOTS; }

// The bitmap a view is drawn into: the largest of the shown area's
// proportions inside the control (a 4:3 sensor stays 4:3 in a wide
// control); the control's own size when the area is not known.
void give_bitmap_size(TBitmap* bitmap, const TControl* control, int area_width, int area_height) {
  if (bitmap == nullptr || control == nullptr) return;
  int w = control->Width, h = control->Height;
  if (area_width > 0 && area_height > 0 && w > 0 && h > 0) {
    // Cross-multiplied to compare proportions without fractions: a 400x200 control and a 640x480
    // area give 192000 > 128000, so the control is too wide and w becomes 200 * 640 / 480 = 266.
    if (static_cast<long long>(w) * area_height > static_cast<long long>(h) * area_width)
      w = std::max(1, static_cast<int>(static_cast<long long>(h) * area_width / area_height));
    else
      h = std::max(1, static_cast<int>(static_cast<long long>(w) * area_height / area_width));
  }
  if (bitmap->Width() != w || bitmap->Height() != h) bitmap->SetSize(w, h);
}

// The private frame copy of the record, sized to its area of interest; a
// copy that cannot be had leaves none (the view then shows black).
void size_frame_copy(sVideo_View* view) {
  // Rows are as long as the sensor is wide, not the area, to match copy_pitch: 480 rows of a
  // 1280-wide sensor at 3 bytes take 480 * 3840 = 1843200 bytes.
  const long long size = static_cast<long long>(view->aoi_height) * view->sensor_width * view->bytes_per_pixel;
  if (size <= 0) return;
  if (view->frame_copy != nullptr && view->frame_copy_size == size) return;
  void* grown = std::realloc(view->frame_copy, static_cast<size_t>(size));
  if (grown == nullptr) {
    tracef("Video Frame Copy Not Allocated %lld", size);
    // A failed realloc leaves the old block allocated, so it has to be freed here.
    std::free(view->frame_copy);
    view->frame_copy = nullptr;
    view->frame_copy_size = 0;
    return;
  }
  view->frame_copy = static_cast<unsigned char*>(grown);
  view->frame_copy_size = static_cast<int>(size);
}

// Leaves last_frame_ms alone, so the first interval after a set-up reaches back to the record's
// previous frame; the handler keeps the first five intervals out of the statistics.
void clear_statistics(sVideo_View* v) {
  v->max_frame_ms = v->sum_frame_ms = 0;
  v->max_process_ms = v->sum_process_ms = 0;
  v->max_display_ms = v->sum_display_ms = 0;
  v->max_after_ms = v->sum_after_ms = 0;
  v->idle_sum_ms = v->idle_frame_ms = 0;
  v->frame_count = v->after_count = v->dropped_count = v->idle_count = 0;
  v->display_count = v->drops_pending = v->incomplete_count = 0;
}

void add_time(double* max, double* sum, double d) {
  *max = std::max(*max, d);
  *sum += d;
}

}  // namespace

TVideo::TVideo(TComponent* AOwner) : TForm(AOwner) {
  Name = "Video";
  Caption = String("Video");
  Position = poScreenCenter;
  Width = 1297;
  Height = 426;
  Label1 = make_control<TLabel>(this, this, "Label1");
  Label1->Caption = String("Times");
  Label2 = make_control<TLabel>(this, this, "Label2");
  Label2->Caption = String("Times");
  Panel = make_control<TPanel>(this, this, "Panel");
  Panel->Align = alTop;
  Panel->Height = 193;
  Panel->Visible = false;
  Pan_Use_Pal = make_control<TPanel>(this, this, "Pan_Use_Pal");
  Pan_Use_Pal->Align = alClient;
  Pan_Use_Pal->Caption = String("Pan_Use_Pal");
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  FormCreate(this);
}

// Run once, when the window is made (a second run would keep
// video_window_proc as the procedure other messages go on to).
void TVideo::FormCreate(TObject*) {
  video_window_handle = form_handle(this);
  // Saved before the next line replaces it; in the other order video_window_proc would pass
  // messages on to itself.
  saved_video_window_proc = window_proc(video_window_handle);
  set_window_proc(video_window_handle, video_window_proc);
  // The camera's notifications reach the window through the window layer.
  ueye_set_message_poster(PostMessage);
}

void TVideo::FormClose(TObject*, TCloseAction&) { disable_camera_messages(); }

void video_window_proc(TMessage& message) {
  if (message.Msg != IS_UEYE_MESSAGE) {
    if (saved_video_window_proc) saved_video_window_proc(message);
    return;
  }
  switch (message.WParam) {
    case IS_FRAME: handle_camera_frame(); break;
    case IS_DEVICE_RECONNECTED: set_camera_failure(0); break;
    case IS_DEVICE_REMOVED: set_camera_failure(1); break;
    default: break;
  }
}

// A null view or a refused camera number returns after the running cameras were stopped, so even a
// failed call ends the previous capture. With on 0 the record stays current and the message flag
// keeps its value.
void setup_video_frames(sVideo_View* view, int camera, int on) {
  tracef("%s:%d:%d", "Video", camera, on);
  for (int n = 0; n < UEYE_SLOTS; n++)
    if (ueye_live[n]) ueye_live_video(n, 0);
  if (on == 0) return;
  if (view == nullptr) return;
  if (!camera_number_ok(camera)) {
    tracef("Video Camera Refused %d", camera);
    return;
  }
  current_video_view = view;
  view->active = 1;
  view->camera = camera;
  view->force_display = 0;
  // Read once per set-up: opening the counters window later does not start the process and display
  // timing until the next one.
  view->timing_on = times_form != nullptr && times_form->Visible ? 1 : 0;
  clear_statistics(view);
  if (video_frame_bitmap == nullptr) video_frame_bitmap = new TBitmap;
  if (video_roi_bitmap == nullptr) video_roi_bitmap = new TBitmap;
  // Has to come before the slot's size, colour mode and bits are read below.
  if (ueye_handle[camera] == 0) ueye_open_camera(camera);
  // The frame memory's layout is the camera's own.
  view->sensor_width = ueye_slot_width[camera];
  view->sensor_height = ueye_slot_height[camera];
  view->colour_mode = ueye_slot_colour_mode[camera];
  // The full-sensor flag wins when both are set; with neither, the record's area is used as it
  // stands and the camera's region is not changed here.
  if (view->flags & VIDEO_FULL_SENSOR) {
    view->aoi_left = view->aoi_top = 0;
    view->aoi_width = view->sensor_width;
    view->aoi_height = view->sensor_height;
    ueye_reset_roi(camera);
  } else if (view->flags & VIDEO_OWN_AREA) {
    ueye_set_roi(camera, view->aoi_top, view->aoi_left, view->aoi_height, view->aoi_width);
  }
  ueye_live_video(camera, 1);
  tracef("%s =%d", "ENABLES FRAME", camera);
  is_EnableMessage(static_cast<HIDS>(ueye_handle[camera]), IS_FRAME, video_window_handle);
  camera_messages_on = 1;
  messages_camera = camera;
  // Marker 0 takes the top-left corner, marker 1 the bottom-right, at least 30 pixels away each
  // way: a region 10 high at row 100 puts them at rows 100 and 130, while the region keeps its
  // height of 10.
  if (view->flags & VIDEO_ROI) {
    view->markers[0].row = view->roi_top;
    view->markers[0].column = view->roi_left;
    view->markers[1].row = view->roi_top + std::max(view->roi_height, 30);
    view->markers[1].column = view->roi_left + std::max(view->roi_width, 30);
  }
  // Zero even for an area offset on the sensor, because view rows and columns are counted from the
  // start of the frame memory.
  view->view_top = view->view_left = 0;
  view->view_height = view->aoi_height;
  view->view_width = view->aoi_width;
  give_bitmap_size(video_frame_bitmap, view->image, view->view_width, view->view_height);
  if (view->roi_image != nullptr)
    give_bitmap_size(video_roi_bitmap, view->roi_image, view->roi_width, view->roi_height);
  view->bytes_per_pixel = ueye_slot_bits[camera] / 8;
  view->line_pitch = view->copy_pitch = view->sensor_width * view->bytes_per_pixel;
  if (view->flags & VIDEO_PRIVATE_COPY) size_frame_copy(view);
}

void handle_camera_frame() {
  const double t0 = sys_time_ms();
  sVideo_View* v = current_video_view;
  if (v == nullptr) return;
  v->frame_interval_ms = t0 - v->last_frame_ms;
  v->last_frame_ms = t0;
  v->buffer_index = ueye_last_buffer(v->camera);
  // Nothing is locked yet, so nothing needs unlocking; the frame stays uncounted although
  // last_frame_ms has moved on.
  if (v->buffer_index < 0) {
    tracef("%s ", "Get Buffer Failed");
    return;
  }
  // Held until the end of the handler, since the copy, the hooks and the drawing read this
  // buffer's memory.
  ueye_lock_buffer(v->camera, v->buffer_index);
  // The first five frames are only counted, the next five teach the idle
  // period; from frame 10 on frames are dropped, processed and shown.
  if (v->frame_count >= 5) {
    add_time(&v->max_frame_ms, &v->sum_frame_ms, v->frame_interval_ms);
    if (v->frame_count < 10) {
      v->idle_sum_ms += v->frame_interval_ms;
      v->idle_count += 1;
    } else {
      if (v->frame_count == 10) {
        // Frames 5 to 9 gave five intervals, so a sum of 200 ms makes a period of 40 ms.
        v->idle_frame_ms = v->idle_sum_ms / v->idle_count;
        v->idle_count += 1;
      }
      if (v->idle_frame_ms != 0) {
        // Whole idle periods; the clock's milliseconds come from a division,
        // so exactly four periods may read 3.9999999999 and are taken as four.
        const int k = static_cast<int>(v->frame_interval_ms / v->idle_frame_ms + 1e-9);
        // With a 40 ms period a gap of 200 ms gives k = 5 and adds 4 drops, the first spent on
        // this very frame; a gap of 120 ms, k = 3, adds none.
        if (k > 3) v->drops_pending += k - 1;
      }
      bool process = true;
      if (v->drops_pending > 0) {
        v->dropped_count += 1;
        v->drops_pending -= 1;
        process = false;
      }
      if (process && ((v->flags & VIDEO_NO_PROCESSING) || ueye_image_mem[v->camera][v->buffer_index] == nullptr))
        process = false;
      if (process && (v->flags & VIDEO_PRIVATE_COPY) && v->frame_copy != nullptr) {
        const int s = ueye_frame_count(v->camera);
        // A changed reading is remembered and this frame left out, so the private copy keeps its
        // earlier contents.
        if (s != v->incomplete_count) {
          v->incomplete_count = s;
          process = false;
        } else {
          const size_t own = static_cast<size_t>(ueye_slot_pitch[v->camera]) * ueye_slot_height[v->camera];
          // The shorter of the two sizes limits the copy, as the area and the camera's memory can
          // differ in height.
          std::memcpy(v->frame_copy, ueye_image_mem[v->camera][v->buffer_index],
                      std::min(static_cast<size_t>(v->frame_copy_size), own));
        }
      }
      if (process) {
        if (v->process_fn != nullptr) v->process_fn(v->frame_count, t0);
        double t1 = t0;
        if (v->timing_on) {
          // Measured from arrival, so the time covers the lock and the private copy as well as the
          // hook.
          t1 = sys_time_ms();
          add_time(&v->max_process_ms, &v->sum_process_ms, t1 - t0);
        }
        // The stamp is shared between records, so a newly set-up view can wait for the 250 ms
        // since another view's last shown frame to pass, unless force_display is set.
        if (v->force_display != 0 || t0 - last_frame_display_ms > 250) {
          if (v->display_fn != nullptr)
            v->display_fn(v->frame_count, t0);
          else
            render_video_frame();
          double t2 = t1;
          if (v->timing_on) {
            t2 = sys_time_ms();
            v->display_count += 1;
            add_time(&v->max_display_ms, &v->sum_display_ms, t2 - t1);
          }
          last_frame_display_ms = t0;
          if (v->after_display_fn != nullptr) {
            v->after_display_fn(v->frame_count, t0);
            if (v->timing_on) {
              const double t3 = sys_time_ms();
              v->after_count += 1;
              add_time(&v->max_after_ms, &v->sum_after_ms, t3 - t2);
            }
          }
        }
      }
    }
  }
  // Raised after the hooks have run, so the first processed frame is passed to them as number 10.
  v->frame_count += 1;
  ueye_unlock_buffer(v->camera, v->buffer_index);
  if (times_form != nullptr && times_form->Visible && v->frame_count % 10 == 0) show_frame_counters();
}

// Capture stops before the notifications are switched off. The flag is cleared in either case, so
// a second call does nothing until another set-up raises it.
void disable_camera_messages() {
  if (camera_messages_on && camera_number_ok(messages_camera)) {
    ueye_live_video(messages_camera, 0);
    tracef("%s =%d", "ENABLES OFF", messages_camera);
    const HIDS handle = static_cast<HIDS>(ueye_handle[messages_camera]);
    for (int event : {IS_FRAME, IS_DEVICE_REMOVED, IS_DEVICE_RECONNECTED}) is_EnableMessage(handle, event, nullptr);
  }
  camera_messages_on = 0;
}
