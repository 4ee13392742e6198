// The camera parameter and calibration groups and the colour views of a
// picture: the pixel counts per colour channel and by hue and saturation,
// their charts, a ring marked into a picture and a thick line on a canvas.
#pragma once

#include <cstdint>

#include "app/vision/picture_view.h"
#include "shared/store_item.h"

class TRChart;
class TCanvas;

constexpr int HUE_BINS = 360;
constexpr int SATURATION_BINS = 100;

// Counters per pixel byte: [0] blue, [1] green, [2] red; overwritten by
// each count.
extern uint32_t rgb_histogram[3][256];

// Menu query (0x800000): 1 (hide the group) unless the application uses
// vision; 0 for every other code.
long Cam_Params_Gui_FN(const char* text, long code, sUser* item);
// 1 when the code has bit 0x1 or 0x800, else 0.
long Calibration_Gui_FN(const char* text, long code, sUser* item);

// Counts the picture's bytes into rgb_histogram (a grey picture counts its
// byte in all three channels); the picture's row count.
int picture_rgb_histogram(const sPicture* picture);
// Counts the picture's pixels by whole hue degree and hundredth of
// saturation into its hue/saturation table (allocated on first use);
// a grey picture leaves the table all zero, full saturation is not counted.
// Also known as `count_colour_histogram` and `count_hue_saturation`.
void picture_hue_saturation_histogram(sPicture* picture);
void draw_intensity_histogram(TRChart* chart, double top);
// Also known as `draw_hue_saturation_map`.
void draw_hue_saturation_chart(const sPicture* picture, TRChart* chart);
// A square ring 20 pixels wide with a 14-pixel hole round (x, y), cut by
// the picture's edge: bytes blue 255, green 255, red 0, or the grey byte
// 255 in a picture of one byte per pixel.
void mark_picture_point(sPicture* picture, int x, int y);
void draw_thick_line(TCanvas* canvas, int y1, int x1, int y2, int x2, int colour);

// Gives the camera parameter and calibration groups their fields.
void register_camera_parameter_groups();
