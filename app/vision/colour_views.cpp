/*
 * Counts a picture's pixels by channel byte and by hue and saturation, and charts the counts. The
 * channel counts live in one shared table that each count overwrites, so the intensity chart shows
 * whichever picture was counted last. The hue and saturation counts belong to the picture itself,
 * and must be taken before their chart can show any cells. The rest supplies the field tables of
 * two setup groups, their menu answers, and two small drawing helpers that work directly on a
 * picture's pixels or a canvas.
 */
#include "app/vision/colour_views.h"

#include <cstdlib>
#include <cstring>

#include "app/store/field_definitions.h"
#include "app/store/store_groups.h"
#include "app/vision/colour_convert.h"
#include "platform/vcl/screen_controls.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "app/shell/basics.h"

uint32_t rgb_histogram[3][256];

namespace {

using namespace field_definitions;


sLangText Types_Camera_Format[] = {FIELD_OPTION("cf_Mono8"), FIELD_OPTION("cf_RGB24")};

sTitles Cam_Params_Fields[] = {
    options("Use_Seq:", Types_On_Off),
    numbered("Format:", Types_Camera_Format),
    text("PixelClock:"),
    text("Exposure:"),
    text("Brightness:"),
    text("Frame_Rate:"),
    text("Hardware_Gain:"),
    text("cp_Hardware_Red:"),
    text("cp_Hardware_Green:"),
    text("cp_Hardware_Blue:"),
    options("Auto_Gain:", Types_On_Off),
    options("AUTO_SHUTTER:", Types_On_Off),
    options("AUTO_WHITEBALANCE:", Types_On_Off),
    options("AUTO_FRAMERATE:", Types_On_Off),
    options("EDGE_ENHANCE:", Types_On_Off),
};

sTitles Depth_Cal_Columns[] = {real("depth."), real("factor.")};

sTitles Calibration_Fields[] = {
    text("Calibration_Z:"), text("X_Pixel_Size:"), text("Y_Pixel_Size:"), text("x_Factor:"),
    text("y_Factor:"),      text("Frame:"),        table("Depth_Cal:", Depth_Cal_Columns),
};

// The application's "Use_Vision:" is exactly "Yes" (trailing blanks allowed).
bool application_uses_vision() {
  // A missing field counts as not using vision, so Cam_Params_Gui_FN then hides the camera group.
  const char* use = get_item_field_value(&Plint_Setup_Application, "Use_Vision:", 0);
  return use != nullptr && strings_compare(use, "Yes");
}

// Chart colours are red + 256 green + 65536 blue of the bytes.
TColor chart_colour(float hue, float saturation, float value) {
  float red, green, blue;
  hsv_to_rgb(red, green, blue, hue, saturation, value);
  // The fraction is cut off, not rounded: 0.7 becomes 178. Channels must lie in 0..1 to fit the
  // byte.
  auto byte = [](float channel) { return static_cast<unsigned>(static_cast<unsigned char>(channel * 255)); };
  return static_cast<TColor>(byte(red) + 256 * byte(green) + 65536 * byte(blue));
}

void set_rims(TRChart* chart) {
  chart->LRim = 40;
  chart->TRim = 20;
  chart->BRim = 40;
  chart->RRim = 20;
}

}  // namespace

long Cam_Params_Gui_FN(const char*, long code, sUser*) {
  if (code == GUI_MENU_QUERY) return application_uses_vision() ? 0 : 1;
  return 0;
}

long Calibration_Gui_FN(const char*, long code, sUser*) {
  return (code & 0x1) || (code & 0x800) ? 1 : 0;
}

int picture_rgb_histogram(const sPicture* picture) {
  // Cleared before the null test, so that a null picture leaves zero counts and not those of the
  // picture before.
  std::memset(rgb_histogram, 0, sizeof rgb_histogram);
  if (picture == nullptr) return 0;
  for (int y = 0; y < picture->rows; y++)
    for (int x = 0; x < picture->columns; x++) {
      const unsigned char* p = picture_pixel(picture, x, y);
      if (p == nullptr) continue;
      if (picture->bytes_per_pixel >= 3) {
        rgb_histogram[0][p[0]]++;
        rgb_histogram[1][p[1]]++;
        rgb_histogram[2][p[2]]++;
      } else {
        // Equal counts in all three channels make the three curves of the chart coincide.
        for (auto& channel : rgb_histogram) channel[p[0]]++;
      }
    }
  return picture->rows;
}

void picture_hue_saturation_histogram(sPicture* picture) {
  if (picture == nullptr) return;
  // The table stays with the picture and is reused by later counts. If the allocation fails it
  // remains null, which draw_hue_saturation_chart checks for.
  if (picture->hue_saturation == nullptr) {
    picture->hue_saturation =
        static_cast<uint32_t*>(std::calloc(HUE_BINS * SATURATION_BINS, sizeof(uint32_t)));
    if (picture->hue_saturation == nullptr) return;
  }
  // Cleared ahead of the grey test below, so that a grey picture does not keep counts from earlier
  // contents.
  std::memset(picture->hue_saturation, 0, HUE_BINS * SATURATION_BINS * sizeof(uint32_t));
  if (picture->bytes_per_pixel < 3) return;
  for (int y = 0; y < picture->rows; y++)
    for (int x = 0; x < picture->columns; x++) {
      const unsigned char* p = picture_pixel(picture, x, y);
      if (p == nullptr) continue;
      // Reset for each pixel because rgb_to_hsv leaves the hue alone for a grey colour; without
      // this a grey pixel would not land in hue 0, saturation 0.
      float hue = 0, saturation = 0, value = 0;
      rgb_to_hsv(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, hue, saturation, value);
      // Bytes blue 200, green 100, red 100 give hue 240 and saturation 0.5, so cell 240 * 100 + 50
      // = 24050 is raised.
      int h = static_cast<int>(hue);
      int s = static_cast<int>(saturation * 100);
      if (h >= 0 && h < HUE_BINS && s >= 0 && s < SATURATION_BINS)
        picture->hue_saturation[h * SATURATION_BINS + s]++;
    }
}

void draw_intensity_histogram(TRChart* chart, double top) {
  if (chart == nullptr) return;
  chart->Scale1X.DecPlaces = 0;
  chart->Scale1X.RangeLow = 0;
  chart->Scale1X.RangeHigh = 255;
  chart->Scale1X.LabelType = 1;
  chart->Scale1X.Caption = String("Intensity");
  chart->Scale1Y.RangeLow = 0;
  chart->Scale1Y.DecPlaces = 0;
  chart->Scale1Y.LabelType = 1;
  chart->Scale1Y.Caption = String("Colors");
  chart->Scale1Y.RangeHigh = top;
  set_rims(chart);
  chart->ClearGraf();
  // In the order of rgb_histogram's channels: blue, green, red. The blue byte is the highest one
  // in a chart colour.
  const TColor colours[3] = {static_cast<TColor>(0xFF0000), static_cast<TColor>(0x8000),
                             static_cast<TColor>(0xFF)};
  for (int channel = 0; channel < 3; channel++) {
    chart->DataCol = colours[channel];
    // Each step joins two neighbouring counts, so starting at 1 keeps b - 1 inside the table and
    // draws 255 segments.
    for (int b = 1; b < 256; b++)
      chart->Line(b - 1, rgb_histogram[channel][b - 1], b, rgb_histogram[channel][b]);
  }
  chart->ShowGraf();
}

void draw_hue_saturation_chart(const sPicture* picture, TRChart* chart) {
  if (chart == nullptr) return;
  chart->Scale1X.Caption = String("Hue");
  chart->Scale1X.DecPlaces = 0;
  chart->Scale1X.RangeLow = 0;
  chart->Scale1X.RangeHigh = 360;
  chart->Scale1X.LabelType = 1;
  chart->Scale1Y.Caption = String("Saturation");
  // The axis starts below zero to leave room for the strip of hue colours drawn from -20 to 0; the
  // saturation cells begin at 0.
  chart->Scale1Y.RangeLow = -20;
  chart->Scale1Y.RangeHigh = 100;
  chart->Scale1Y.DecPlaces = 0;
  chart->Scale1Y.LabelType = 1;
  set_rims(chart);
  chart->ClearGraf();
  for (int b = 0; b < HUE_BINS; b++) {
    TColor colour = chart_colour(b, 0.8f, 0.7f);
    chart->DataCol = colour;
    chart->FillCol = colour;
    chart->Rectangle(b, -20, b + 1, 0);
  }
  if (picture != nullptr && picture->hue_saturation != nullptr)
    for (int c = 0; c < HUE_BINS; c++)
      for (int s = 0; s < SATURATION_BINS; s++) {
        // Empty cells stay blank. A filled cell's colour comes from its hue and saturation alone,
        // so one pixel looks the same as a thousand.
        if (picture->hue_saturation[c * SATURATION_BINS + s] == 0) continue;
        TColor colour = chart_colour(c, s / 100.0f, 0.5f);
        chart->DataCol = colour;
        chart->FillCol = colour;
        chart->Rectangle(c, s, c + 1, s + 1);
      }
  chart->ShowGraf();
}

void mark_picture_point(sPicture* picture, int x, int y) {
  if (picture == nullptr) return;
  // The ends are exclusive: y = 50 covers rows 40 to 59, and y = 5 is cut to rows 0 to 14. A point
  // far outside the picture leaves an empty range and marks nothing.
  const int first_row = y - 10 > 0 ? y - 10 : 0;
  const int end_row = y + 10 < picture->rows ? y + 10 : picture->rows;
  const int first_column = x - 10 > 0 ? x - 10 : 0;
  const int end_column = x + 10 < picture->columns ? x + 10 : picture->columns;
  for (int row = first_row; row < end_row; row++)
    for (int column = first_column; column < end_column; column++) {
      // The hole is measured from the uncut centre, so it stays round the point at the picture's
      // edge: with x = 5 it reaches column 11, and only columns 12 to 14 remain beside it.
      if (row >= y - 7 && row < y + 7 && column >= x - 7 && column < x + 7) continue;
      unsigned char* p = picture_pixel(picture, column, row);
      if (p == nullptr) continue;
      // A pixel of fewer than three bytes takes one grey byte, so the
      // mark stays inside its pixel.
      p[0] = 255;
      if (picture->bytes_per_pixel >= 3) {
        p[1] = 255;
        p[2] = 0;
      }
    }
}

void draw_thick_line(TCanvas* canvas, int y1, int x1, int y2, int x2, int colour) {
  if (canvas == nullptr) return;
  canvas->Pen.Color = static_cast<TColor>(colour);
  canvas->Brush.Color = static_cast<TColor>(colour);
  // The parameters come as y before x, while the canvas takes x first. The pen and brush settings
  // made here are not restored afterwards.
  canvas->MoveTo(x1, y1);
  canvas->Pen.Width = 3;
  canvas->LineTo(x2, y2);
}

void register_camera_parameter_groups() {
  give_group_fields(GRP_CAM_PARAMS, Cam_Params_Fields);
  give_group_fields(GRP_CALIBRATION, Calibration_Fields);
}
