/*
 * Turns the current record's frame memory into two 24-bit bitmaps, the whole view and the region,
 * and reports its statistics in a counters window. render_video_frame leads the drawing: it scales
 * the pixels, lays region, markers and overlays over them, closes the canvases and then hands the
 * bitmaps to the image controls. Pixels are looked up from bitmap to frame in
 * scale_frame_to_bitmap, while shapes go from frame to bitmap through map_to_bitmap; both use the
 * same rectangle, which keeps shapes on their pixels. The functions share current_video_view and
 * the bitmaps, so a set-up has to come first.
 */
#include "app/vision/video_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/window_texts.h"
#include "app/vision/colour_views.h"
#include "app/vision/ueye_camera.h"

sVideo_View* current_video_view = nullptr;
TBitmap* video_frame_bitmap = nullptr;
TBitmap* video_roi_bitmap = nullptr;
Ttimes_form* times_form = nullptr;

namespace {

// The canvases of the two bitmaps while render_video_frame draws its
// shapes; a shape drawn outside it opens them for itself.
TCanvas* frame_canvas = nullptr;
TCanvas* roi_canvas = nullptr;

// Scope guard that may be nested: the outermost one opens both canvases and owns them, while one
// made inside it finds them open and does nothing. This lets draw_view_line serve both a whole
// frame's drawing and a single call.
class open_canvases {
 public:
  open_canvases() {
    if (frame_canvas != nullptr || roi_canvas != nullptr) return;
    frame_.reset(new TBitmapCanvas(video_frame_bitmap));
    roi_.reset(new TBitmapCanvas(video_roi_bitmap));
    frame_canvas = frame_->canvas();
    roi_canvas = roi_->canvas();
    opened_ = true;
  }
  ~open_canvases() {
    if (!opened_) return;
    // The shared pointers are cleared in the destructor's body, before the members release the
    // canvases they point to.
    frame_canvas = roi_canvas = nullptr;
  }

 private:
  std::unique_ptr<TBitmapCanvas> frame_, roi_;
  bool opened_ = false;
};

// 0xRRGGBB as the window library's colour (0x00BBGGRR).
int library_colour(int rgb) {
  // Swaps the first and third bytes and keeps green: 0x0000B4 becomes 0xB40000.
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Maps both end points rather than the length, so the line takes on the bitmap's own scale in each
// direction. draw_thick_line is given y before x for each point.
void draw_mapped_line(TBitmap* bitmap, TCanvas* canvas, int top, int left, int height, int width,
                      double x, double y, double dx, double dy, int colour) {
  if (canvas == nullptr) return;
  const video_point a = map_to_bitmap(bitmap, top, left, height, width, x, y);
  const video_point b = map_to_bitmap(bitmap, top, left, height, width, x + dx, y + dy);
  // A rectangle of zero height or width, such as an unset region, gives no point, and the line is
  // left out of that bitmap alone.
  if (!a.ok || !b.ok) return;
  draw_thick_line(canvas, static_cast<int>(a.y), static_cast<int>(a.x), static_cast<int>(b.y),
                  static_cast<int>(b.x), library_colour(colour));
}

}  // namespace

namespace {

// The start of the frame memory's row when the row is in the view and its
// whole view part lies in the memory (or the private copy); null otherwise:
// no pixel is ever read past the camera's own memory.
const unsigned char* frame_row(const sVideo_View* view, int row) {
  // Nothing is given out until two frames have been counted, so earlier drawing comes out black.
  if (row < 0 || row >= view->view_height || view->frame_count < 2 || view->bytes_per_pixel < 1 ||
      view->view_width <= 0)
    return nullptr;
  const size_t need = static_cast<size_t>(view->view_width) * view->bytes_per_pixel;
  if (view->flags & VIDEO_PRIVATE_COPY) {
    const size_t at = static_cast<size_t>(row) * view->copy_pitch;
    // The last row may end exactly at the end of the copy: at 3840 bytes a row, row 1023 starts at
    // 3928320 and ends at 3932160, the full size of 1024 rows.
    if (view->frame_copy == nullptr || at + need > static_cast<size_t>(view->frame_copy_size)) return nullptr;
    return view->frame_copy + at;
  }
  // Tested before both numbers index ueye_image_mem; buffer_index is negative after a failed
  // buffer lookup in the frame handler.
  if (view->camera < 0 || view->camera >= UEYE_SLOTS || view->buffer_index < 0 ||
      view->buffer_index >= UEYE_MAX_BUFFERS)
    return nullptr;
  const auto* memory = reinterpret_cast<const unsigned char*>(ueye_image_mem[view->camera][view->buffer_index]);
  const size_t size = static_cast<size_t>(ueye_slot_pitch[view->camera]) * ueye_slot_height[view->camera];
  const size_t at = static_cast<size_t>(row) * view->line_pitch;
  if (memory == nullptr || at + need > size) return nullptr;
  return memory + at;
}

}  // namespace

namespace {

// The pixel at the column of a row frame_row gave (null: black); black
// outside the view.
inline video_pixel row_pixel(const sVideo_View* view, const unsigned char* line, int column) {
  video_pixel p;
  if (line == nullptr || column < 0 || column >= view->view_width) return p;
  const unsigned char* pixel = line + static_cast<size_t>(column) * view->bytes_per_pixel;
  // With fewer than three bytes per pixel the first byte stands for all three channels, whatever
  // the colour mode says.
  if (view->colour_mode == IS_CM_MONO8 || view->bytes_per_pixel < 3) {
    p.c0 = p.c1 = p.c2 = pixel[0];
  } else {
    // The memory holds blue first, so the bytes are reversed to make c0 red; scale_frame_to_bitmap
    // reverses them again when it writes the bitmap.
    p.c0 = pixel[2];
    p.c1 = pixel[1];
    p.c2 = pixel[0];
  }
  return p;
}

}  // namespace

// Finds and checks the row anew for each pixel; loops over whole rows do better to call frame_row
// once, as scale_frame_to_bitmap does.
video_pixel fetch_frame_pixel(const sVideo_View* view, int column, int row) {
  if (view == nullptr) return video_pixel{};
  return row_pixel(view, frame_row(view, row), column);
}

// The same for each pixel, since column and row are not used. The product is cut to an integer:
// base 75 and factor 1.5 give 112.
int pixel_threshold(const sVideo_View* view, int, int) {
  return view ? static_cast<int>(view->threshold_base * view->threshold_factor) : 0;
}

float pixel_scale(const sVideo_View*, int, int) { return 0.0f; }

namespace {

// Where a bitmap column reads its pixel: the byte offset in the frame row,
// or one of these.
constexpr long OUTSIDE_SENSOR = -1;  // the bitmap pixel stays
constexpr long OUTSIDE_VIEW = -2;    // black

// The plain pixels of a row (no normalising, no threshold), with the
// column table of scale_frame_to_bitmap: the same pixels as row_pixel
// gives, a row at a time.
void copy_plain_row(unsigned char* out, const unsigned char* source, const long* offsets, int W, bool grey) {
  // A row inside the sensor but without readable memory is painted black, except for columns
  // outside the sensor, which keep their pixels as they do in a readable row.
  if (source == nullptr) {
    for (int c = 0; c < W; c++, out += 3)
      if (offsets[c] != OUTSIDE_SENSOR) out[0] = out[1] = out[2] = 0;
    return;
  }
  for (int c = 0; c < W; c++, out += 3) {
    const long at = offsets[c];
    if (at >= 0) {
      if (grey) {
        out[0] = out[1] = out[2] = source[at];
      } else {
        // Copied without reordering, because frame memory and bitmap both hold blue first.
        out[0] = source[at];
        out[1] = source[at + 1];
        out[2] = source[at + 2];
      }
    } else if (at == OUTSIDE_VIEW) {
      out[0] = out[1] = out[2] = 0;
    }
  }
}

}  // namespace

void scale_frame_to_bitmap(TBitmap* bitmap, int top, int left, int height, int width) {
  const sVideo_View* view = current_video_view;
  if (bitmap == nullptr || view == nullptr) return;
  const int W = bitmap->Width(), H = bitmap->Height();
  // An empty bitmap would make the divisions by W and H below fail.
  if (W == 0 || H == 0 || bitmap->ScanLine(0) == nullptr) return;
  // The source column of every bitmap column, once per call (-1: outside
  // the sensor, the bitmap pixel stays), and its byte offset in a row.
  std::vector<int> columns(static_cast<size_t>(W));
  std::vector<long> offsets(static_cast<size_t>(W));
  for (int c = 0; c < W; c++) {
    // Rounds down to the nearest source column: with left 0, width 640 and W 266, column 133 reads
    // 320 and the last one, 265, reads 637. The product is made in long long so that it cannot
    // overflow int.
    const int sc = left + static_cast<int>(static_cast<long long>(c) * width / W);
    // Two limits apply: with a 1280-wide sensor and a 640-wide view, source column 700 turns
    // black, while 1300 leaves the bitmap pixel as it was.
    columns[c] = sc < 0 || sc >= view->sensor_width ? -1 : sc;
    offsets[c] = columns[c] < 0                          ? OUTSIDE_SENSOR
                 : sc >= view->view_width                ? OUTSIDE_VIEW
                                                         : static_cast<long>(sc) * view->bytes_per_pixel;
  }
  const bool grey = view->colour_mode == IS_CM_MONO8 || view->bytes_per_pixel < 3;
  // Decided once per call, so that a view without marking takes the quicker row copy.
  const bool marking = (view->flags & (VIDEO_NORMALISE | VIDEO_THRESHOLD)) != 0;
  for (int r = 0; r < H; r++) {
    const int sr = top + static_cast<int>(static_cast<long long>(r) * height / H);
    // Leaves the whole bitmap row unchanged; a row inside the sensor but below the view gets a
    // null source instead and turns black.
    if (sr < 0 || sr >= view->sensor_height) continue;
    unsigned char* line = bitmap->ScanLine(r);
    const unsigned char* source = frame_row(view, sr);
    if (!marking) {
      copy_plain_row(line, source, offsets.data(), W, grey);
      continue;
    }
    for (int c = 0; c < W; c++) {
      const int sc = columns[c];
      if (sc < 0) continue;
      const video_pixel p = row_pixel(view, source, sc);
      unsigned char* out = line + 3 * c;
      out[0] = static_cast<unsigned char>(p.c2);
      out[1] = static_cast<unsigned char>(p.c1);
      out[2] = static_cast<unsigned char>(p.c0);
      // Taken from the frame's pixel, so the threshold below tests the original brightness even
      // when the normalised value has been written.
      const int m = std::max({p.c0, p.c1, p.c2});
      if (view->flags & VIDEO_NORMALISE) {
        const float s = pixel_scale(view, sc, sr);
        if (s > 0) out[0] = out[1] = out[2] = static_cast<unsigned char>(std::min(static_cast<int>(m / s), 255));
      }
      // Strictly below: at a threshold of 112 a brightest channel of 111 is painted blue and 112
      // stays. Byte 0 is the blue one.
      if ((view->flags & VIDEO_THRESHOLD) && pixel_threshold(view, sc, sr) > m) {
        out[0] = 255;
        out[1] = 0;
        out[2] = 0;
      }
    }
  }
}

// The reverse of the lookup in scale_frame_to_bitmap: with left 0, width 640 and a bitmap 266
// wide, x = 320 lands at 133. A point outside the rectangle is still ok and simply maps beyond the
// bitmap's edges; ok is false just for a missing or empty bitmap or an empty rectangle.
video_point map_to_bitmap(const TBitmap* bitmap, int top, int left, int height, int width, double x,
                          double y) {
  video_point p;
  if (bitmap == nullptr || bitmap->Width() == 0 || bitmap->Height() == 0 || height == 0 || width == 0)
    return p;
  p.x = (x - left) * bitmap->Width() / width;
  p.y = (y - top) * bitmap->Height() / height;
  p.ok = true;
  return p;
}

// The view's `draw_canvas_line`.
void draw_view_line(double x, double y, double dx, double dy, int colour) {
  const sVideo_View* view = current_video_view;
  if (view == nullptr) return;
  open_canvases canvases;
  // Each bitmap gets its own rectangle, so the same frame coordinates appear larger in the
  // region's bitmap when that shows a smaller part of the frame at a similar size.
  draw_mapped_line(video_frame_bitmap, frame_canvas, view->view_top, view->view_left, view->view_height,
                   view->view_width, x, y, dx, dy, colour);
  draw_mapped_line(video_roi_bitmap, roi_canvas, view->roi_top, view->roi_left, view->roi_height,
                   view->roi_width, x, y, dx, dy, colour);
}

void draw_view_text(double x, double y, int size, int colour, const char* text) {
  const sVideo_View* view = current_video_view;
  if (view == nullptr || text == nullptr) return;
  open_canvases canvases;
  if (frame_canvas == nullptr) return;
  frame_canvas->Font.Color = static_cast<TColor>(library_colour(colour));
  frame_canvas->Font.Size = size;
  // Clear while the text is drawn so that no filled box covers the picture behind it; set back to
  // solid below, also when the point could not be mapped.
  frame_canvas->Brush.Style = bsClear;
  const video_point p = map_to_bitmap(video_frame_bitmap, view->view_top, view->view_left,
                                      view->view_height, view->view_width, x, y);
  if (p.ok) frame_canvas->TextOut(static_cast<int>(p.x), static_cast<int>(p.y), String(text));
  frame_canvas->Brush.Style = bsSolid;
}

// Two sides start at the top-left corner and two run back from the bottom-right: top 10, left 20,
// height 30 and width 40 put that second corner at x 60, y 40.
void draw_region_rect(int top, int left, int height, int width, int colour) {
  draw_view_line(left, top, width, 0, colour);
  draw_view_line(left, top, 0, height, colour);
  draw_view_line(left + width, top + height, 0, -height, colour);
  draw_view_line(left + width, top + height, -width, 0, colour);
}

void draw_point_marker(const sVideo_Marker* marker, int colour) {
  if (marker == nullptr) return;
  // Lengths are in frame pixels, so markers grow and shrink with the view's scale.
  const int s = marker->size != 0 ? marker->size : 30;
  const int h = s / 2;
  draw_view_line(marker->column - h, marker->row, s, 0, colour);
  draw_view_line(marker->column, marker->row - h, 0, s, colour);
}

// Draws one shape around or from the point (x, y) according to its kind. As y grows downward, a
// negative dy goes up. For kinds 9 and 10 the sign of the size picks the side.
void draw_overlay_item(const sVideo_Overlay* overlay) {
  if (overlay == nullptr) return;
  const int s = overlay->size != 0 ? static_cast<int>(overlay->size) : 30;
  const int h = s / 2;
  const int colour = overlay->colour;
  const double x = overlay->x, y = overlay->y;
  auto line = [colour](double x0, double y0, double dx, double dy) { draw_view_line(x0, y0, dx, dy, colour); };
  switch (overlay->kind) {
    case 1:
      line(x - h, y, s, 0);
      line(x, y - h, 0, s);
      break;
    // Kind 2 hangs down from the point, whereas kind 3 is centred on it.
    case 2: line(x, y, 0, s); break;
    case 3: line(x, y - h, 0, s); break;
    case 4:
      line(x - h, y - h, 0, s);
      line(x - h, y - h, s, 0);
      line(x + h, y + h, 0, -s);
      line(x + h, y + h, -s, 0);
      break;
    case 5: {
      // One byte longer than the record's text and zeroed, so a text that fills its 80 bytes still
      // ends in a null. The size is passed on as a font size and does not scale with the view.
      char text[sizeof overlay->text + 1] = {};
      std::copy(overlay->text, overlay->text + sizeof overlay->text, text);
      draw_view_text(x, y, s, colour, text);
      break;
    }
    case 6: {
      // An arrow from above with its tip on the point: size 40 gives a 40 pixel shaft and two head
      // strokes starting 2 pixels aside and 4 above the tip.
      const int a = s / 20, b = s / 10;
      line(x, y - s, 0, s);
      line(x - a, y - b, a, b);
      line(x + a, y - b, -a, b);
      break;
    }
    case 7:
    case 8: {
      // The tip is on the point and the shaft runs left for kind 7, right for kind 8. The minimum
      // of 1 keeps a head on small arrows, where the divisions give 0.
      const int r = std::max(s / 10, 1), o = std::max(s / 20, 1);
      const int sign = overlay->kind == 7 ? -1 : 1;
      line(x, y, sign * s, 0);
      line(x, y, sign * r, -o);
      line(x, y, sign * r, o);
      break;
    }
    case 9:
      // A slanted arrow that comes down to the point from the upper left for a positive size, and
      // from the upper right for a negative one.
      line(x, y, -s, -std::abs(s));
      line(x, y, -(s / 10), 0);
      line(x, y, 0, -std::abs(s / 10));
      break;
    case 10:
      // Both strokes begin 5 pixels away from the point and lead outward, which leaves the point
      // itself uncovered.
      line(x, y - 5, 0, -std::abs(s));
      if (s > 0)
        line(x + 5, y, s, 0);
      else
        line(x - 5, y, s, 0);
      break;
    default:
      // Kind 0 and unknown kinds give a diagonal cross.
      line(x - h, y - h, s, s);
      line(x + h, y - h, -s, s);
      break;
  }
}

void render_video_frame() {
  sVideo_View* view = current_video_view;
  if (view == nullptr) return;
  // The region's bitmap is filled and shown just for a record with a control for it.
  const bool roi_shown = video_roi_bitmap != nullptr && view->roi_image != nullptr;
  if (video_frame_bitmap == nullptr) return;
  scale_frame_to_bitmap(video_frame_bitmap, view->view_top, view->view_left, view->view_height,
                        view->view_width);
  if (roi_shown)
    scale_frame_to_bitmap(video_roi_bitmap, view->roi_top, view->roi_left, view->roi_height,
                          view->roi_width);
  {
    // The inner block ends the canvases' life before the bitmaps are handed to the image controls.
    open_canvases canvases;
    if (view->flags & VIDEO_ROI) {
      draw_region_rect(view->roi_top, view->roi_left, view->roi_height, view->roi_width, VIDEO_ROI_OUTLINE);
      // Clamped to the array's size, so a count out of range cannot lead the loop past the
      // markers; the overlays below are limited likewise.
      const int markers = std::clamp(view->marker_count, 0, VIDEO_MARKERS);
      for (int i = 0; i < markers; i++)
        draw_point_marker(&view->markers[i], view->marker_grabbed && view->grabbed_marker == i
                                                 ? VIDEO_GRABBED_MARKER
                                                 : VIDEO_MARKER_COLOUR);
    }
    const int overlays = std::clamp(view->overlay_count, 0, VIDEO_OVERLAYS);
    for (int i = 0; i < overlays; i++) draw_overlay_item(&view->overlays[i]);
  }
  // An inactive record still has its bitmaps drawn, but its controls keep their old picture.
  if (view->active == 0) return;
  show_bitmap_in_image(view->image, video_frame_bitmap);
  if (roi_shown) show_bitmap_in_image(view->roi_image, video_roi_bitmap);
}

// ---------------------------------------------------------------- counters window

namespace {

// The counters' texts as each counters window was built, which the
// language's texts of the window (tag: the counter's name) replace. A window
// takes its own out as it goes, with the labels it owns.
std::map<const Ttimes_form*, std::vector<std::pair<TNumLab*, std::string>>> counter_texts;

// Starts from the text as built, not from the label's present one, so that repeated language
// changes do not build on an earlier translation.
void caption_counters() {
  for (const auto& [window, texts] : counter_texts)
    for (const auto& [label, built] : texts)
      label->LeftText = window_text(window, label->Name.utf8().c_str(), built.c_str());
}

TNumLab* counter_label(Ttimes_form* form, const char* name, int x, int y, int w, const char* left,
                       const char* right, int decimals, int label_width, int left_space) {
  TNumLab* label = make_control<TNumLab>(form, form, name);
  label->SetBounds(x, y, w, 28);
  // Counters without a left text, such as the maxima, are not recorded and so get no caption from
  // the language.
  if (left[0]) counter_texts[form].emplace_back(label, left);
  label->LeftText = String(left);
  label->RightText = String(right);
  label->Precision = decimals;
  label->LabelWidth = label_width;
  label->LeftSpace = left_space;
  label->ColorOutBakG = clBtnFace;
  label->ColorOutText = clBlack;
  label->Font.Name = String("Tahoma");
  return label;
}

// Setting the value is followed by Invalidate, which asks for a repaint rather than drawing at
// once.
void set_counter(TNumLab* label, double value) {
  if (label == nullptr) return;
  label->Value = value;
  label->Invalidate();
}

}  // namespace

Ttimes_form::Ttimes_form(TComponent* AOwner) : TForm(AOwner) {
  // Creates the window's empty list before counter_label adds to it.
  counter_texts[this].clear();
  Name = "times_form";
  Caption = String("Counters & Times");
  FormStyle = fsStayOnTop;
  Position = poDesigned;
  Left = 0;
  Top = 0;
  Width = 301;
  Height = 323;
  Font.Name = String("Tahoma");
  Frames = counter_label(this, "Frames", 8, 8, 225, "Frames", "", 0, 80, 100);
  Dropped = counter_label(this, "Dropped", 8, 42, 225, "Dropped", "", 0, 80, 100);
  Dropped_prc = counter_label(this, "Dropped_prc", 192, 42, 113, "D %", "", 0, 60, 40);
  Incomplete = counter_label(this, "Incomplete", 8, 76, 225, "Incomplete", "", 0, 80, 100);
  Incomplete_prc = counter_label(this, "Incomplete_prc", 192, 76, 113, "D %", "", 0, 60, 40);
  Idle_frame_Time = counter_label(this, "Idle_frame_Time", 8, 141, 210, "Idle frame Time", "", 1, 80, 100);
  Ave_Frame_Time = counter_label(this, "Ave_Frame_Time", 8, 175, 210, "frame Time", "", 1, 80, 100);
  Max_Frame_Time = counter_label(this, "Max_Frame_Time", 208, 175, 80, "", "ms", 1, 50, 0);
  Ave_Process_Time = counter_label(this, "Ave_Process_Time", 8, 209, 210, "Process Time", "", 1, 80, 100);
  Max_Process_Time = counter_label(this, "Max_Process_Time", 208, 209, 80, "", "ms", 1, 50, 0);
  Ave_Display_Time = counter_label(this, "Ave_Display_Time", 8, 243, 194, "Display Time", "", 1, 80, 100);
  Max_Display_Time = counter_label(this, "Max_Display_Time", 208, 243, 80, "", "ms", 1, 50, 0);
  Ave_Trace_Time = counter_label(this, "Ave_Trace_Time", 8, 277, 210, "Trace Time", "", 1, 80, 100);
  Max_Trace_Time = counter_label(this, "Max_Trace_Time", 208, 277, 80, "", "ms", 1, 50, 0);
  auto head = [this](const char* name, int x, const char* caption) {
    TLabel* label = make_control<TLabel>(this, this, name);
    label->AutoSize = false;
    label->SetBounds(x, 118, 79, 17);
    label->Alignment = taCenter;
    label->Color = clYellow;
    label->Caption = String(caption);
    return label;
  };
  Ave_Head = head("Ave_Head", 106, "Ave");
  Max_Head = head("Max_Head", 208, "Max");
  // Its title, heads and counters in the language, again after a change.
  translate_window(this, caption_counters);
}

Ttimes_form::~Ttimes_form() {
  // Runs before the base class is destroyed, so a later language change finds no entry for labels
  // that are gone.
  counter_texts.erase(this);
}

void show_frame_counters() {
  const sVideo_View* v = current_video_view;
  Ttimes_form* f = times_form;
  if (v == nullptr || f == nullptr) return;
  const int frames = v->frame_count;
  set_counter(f->Frames, frames);
  set_counter(f->Dropped, v->dropped_count);
  // Whole percent, rounded down: 7 drops in 200 frames show 3. Zero frames show 0 instead of
  // dividing.
  set_counter(f->Dropped_prc, frames != 0 ? v->dropped_count * 100 / frames : 0);
  set_counter(f->Incomplete, v->incomplete_count);
  set_counter(f->Incomplete_prc, frames != 0 ? v->incomplete_count * 100 / frames : 0);
  set_counter(f->Ave_Frame_Time, frames != 0 ? v->sum_frame_ms / frames : 0);
  set_counter(f->Max_Frame_Time, v->max_frame_ms);
  // At least 1, so the division below also holds while no frame beyond the learning ones has been
  // counted.
  const int processed = std::max(frames - v->idle_count, 1);
  set_counter(f->Ave_Process_Time, v->sum_process_ms / processed);
  set_counter(f->Max_Process_Time, v->max_process_ms);
  // Without a timed display the two fields keep what they showed before, even after a set-up has
  // cleared the statistics.
  if (v->display_count != 0) {
    set_counter(f->Ave_Display_Time, v->sum_display_ms / v->display_count);
    set_counter(f->Max_Display_Time, v->max_display_ms);
  }
  set_counter(f->Idle_frame_Time, v->idle_frame_ms);
  // The pair is hidden until an after-display hook has been timed, which takes both a hook and
  // timing_on; this also keeps the divisor below from being zero.
  const bool traced = v->after_count != 0;
  f->Ave_Trace_Time->Visible = traced;
  f->Max_Trace_Time->Visible = traced;
  if (traced) {
    set_counter(f->Ave_Trace_Time, v->sum_after_ms / v->after_count);
    set_counter(f->Max_Trace_Time, v->max_after_ms);
  }
}
