// The live video view: the record that binds a live camera to the image
// controls showing it, the drawing of a frame into the two 24-bit bitmaps
// (the whole view and the region of interest) with the region's outline,
// its corner markers and the overlay shapes, and the frame timing counters
// of the "Counters & Times" window.
//
// Every shape is given in frame pixels (x the column, y the row of the
// frame memory) and mapped into each bitmap, so one shape lands in both
// views. Everything runs on the window thread, inside the frame handler.
#pragma once

#include <cstdint>

#include "platform/vcl/bitmap_canvas.h"
#include "platform/vcl/chart_controls.h"
#include "platform/vcl/screen_controls.h"
#include "platform/vcl/vcl.h"

// sVideo_View.flags
constexpr int VIDEO_FULL_SENSOR = 0x01;   // the set-up makes the area of interest the sensor
constexpr int VIDEO_ROI = 0x02;           // markers on the region's corners; region drawn
constexpr int VIDEO_OWN_AREA = 0x04;      // the set-up gives the camera the record's area
constexpr int VIDEO_THRESHOLD = 0x08;     // pixels below the threshold painted blue
constexpr int VIDEO_NORMALISE = 0x10;     // brightest channel over the pixel's scale
constexpr int VIDEO_PRIVATE_COPY = 0x20;  // frames copied into frame_copy first
constexpr int VIDEO_NO_PROCESSING = 0x40; // frames counted and timed only

constexpr int VIDEO_MARKERS = 50;
constexpr int VIDEO_OVERLAYS = 3000;

struct sVideo_Marker {
  double row = 0, column = 0;
  int size = 0;  // pixels; 0 is 30
};

struct sVideo_Overlay {
  double x = 0, y = 0;  // column, row
  int colour = 0;       // 0xRRGGBB
  char text[80] = {};
  int kind = 0;         // 0 to 10; others as 0
  float size = 0;       // 0 is 30
};

// A hook of the frame handler: the frame's number (frame_count before it is
// counted) and its arrival time in ms.
using video_frame_hook = void (*)(int frame, double arrival_ms);

struct sVideo_View {
  int flags = 0;
  int requested_on = 0;
  int camera = 0;
  int active = 0;
  int force_display = 0;
  float threshold_factor = 0;
  video_frame_hook process_fn = nullptr;
  video_frame_hook after_display_fn = nullptr;
  video_frame_hook display_fn = nullptr;
  TImage* image = nullptr;
  TImage* roi_image = nullptr;
  int roi_top = 0, roi_left = 0, roi_height = 0, roi_width = 0;
  int aoi_top = 0, aoi_left = 0, aoi_height = 0, aoi_width = 0;
  int view_top = 0, view_left = 0, view_height = 0, view_width = 0;
  int timing_on = 0;
  // Statistics, cleared by every set-up that switches the video on.
  double max_frame_ms = 0, sum_frame_ms = 0;
  double max_process_ms = 0, sum_process_ms = 0;
  double max_display_ms = 0, sum_display_ms = 0;
  double max_after_ms = 0, sum_after_ms = 0;
  double idle_sum_ms = 0;
  double idle_frame_ms = 0;
  int frame_count = 0;
  int after_count = 0;
  int dropped_count = 0;
  int idle_count = 0;
  int display_count = 0;
  int drops_pending = 0;
  int incomplete_count = 0;
  // The frame memory's layout, of the record's own camera.
  int bytes_per_pixel = 0;
  int line_pitch = 0;
  int copy_pitch = 0;
  double last_frame_ms = 0;
  double frame_interval_ms = 0;
  unsigned char* frame_copy = nullptr;  // owned by the record, never freed
  int buffer_index = 0;
  int frame_copy_size = 0;
  int threshold_base = 0;
  int marker_count = 0;
  int marker_grabbed = 0;
  int grabbed_marker = 0;
  sVideo_Marker markers[VIDEO_MARKERS];
  int overlay_count = 0;
  sVideo_Overlay overlays[VIDEO_OVERLAYS];
  // The camera's sensor and colour mode, taken by the set-up from the
  // camera itself (never from the camera opened last).
  int sensor_width = 0, sensor_height = 0;
  int colour_mode = 0;
};

// The record set up last (never cleared) and the two bitmaps, made by the
// first set-up that switches the video on.
extern sVideo_View* current_video_view;
extern TBitmap* video_frame_bitmap;
extern TBitmap* video_roi_bitmap;

// Fixed colours of the drawing, as bytes red, green, blue in 0xRRGGBB.
constexpr int VIDEO_ROI_OUTLINE = 0x0000B4;
constexpr int VIDEO_MARKER_COLOUR = 0xFFFFFF;
constexpr int VIDEO_GRABBED_MARKER = 0x00FF00;

struct video_pixel {
  int c0 = 0, c1 = 0, c2 = 0;
};
struct video_point {
  double x = 0, y = 0;
  bool ok = false;
};

// The frame memory's pixel at (column, row) of the view; black outside the
// view and before the second frame.
video_pixel fetch_frame_pixel(const sVideo_View* view, int column, int row);
int pixel_threshold(const sVideo_View* view, int column, int row);
float pixel_scale(const sVideo_View* view, int column, int row);
// Nearest-pixel scaling of the frame rectangle of the current record into
// the bitmap; source pixels outside the sensor leave their bitmap pixels.
void scale_frame_to_bitmap(TBitmap* bitmap, int top, int left, int height, int width);
video_point map_to_bitmap(const TBitmap* bitmap, int top, int left, int height, int width, double x,
                          double y);
// The shapes, in frame pixels, into both bitmaps (texts into the whole
// view only). They draw while render_video_frame has the bitmaps' canvases
// open, and open them for the call otherwise.
void draw_view_line(double x, double y, double dx, double dy, int colour);
void draw_view_text(double x, double y, int size, int colour, const char* text);
void draw_region_rect(int top, int left, int height, int width, int colour);
void draw_point_marker(const sVideo_Marker* marker, int colour);
void draw_overlay_item(const sVideo_Overlay* overlay);
// Draws the current record's frame and shapes and shows the bitmaps in its
// image controls.
void render_video_frame();

// The "Counters & Times" window.
class Ttimes_form : public TForm {
 public:
  explicit Ttimes_form(TComponent* AOwner);
  ~Ttimes_form() override;
  TNumLab *Frames, *Dropped, *Dropped_prc, *Incomplete, *Incomplete_prc, *Idle_frame_Time,
      *Ave_Frame_Time, *Max_Frame_Time, *Ave_Process_Time, *Max_Process_Time, *Ave_Display_Time,
      *Max_Display_Time, *Ave_Trace_Time, *Max_Trace_Time;
  TLabel *Ave_Head, *Max_Head;
};
extern Ttimes_form* times_form;

// Writes the current record's statistics into the counters window.
void show_frame_counters();
