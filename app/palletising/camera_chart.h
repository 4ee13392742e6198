// The picture chart of the front page's camera panels: it paints the camera
// grabbed last, scaled into a bitmap the size of the area page's first
// camera chart, once the exit measurement has set up its picture and
// program. It grabs a fresh picture only while no measurement ran since the
// last paint, so the chart shows the picture measured under its marks. The cameras live above the palletising run time: vision
// registers the paint and the measurement state at start-up.
#pragma once

#include <cstdint>

class TBitmap;
class TRChart;
struct sGraph_Event;

constexpr int PALL_AREA_PAGES = 8;

// Filled by the front page as it builds its area pages: the first camera
// chart of each area page, the first camera and conveyor panel of each
// area, and the main window's page index of the first area page.
extern TRChart* area_camera_charts[PALL_AREA_PAGES];
extern int area_first_camera_panel[PALL_AREA_PAGES];
extern int area_first_conveyor_panel[PALL_AREA_PAGES];
extern int first_area_page;

// What vision registers: the paint of a camera into a bitmap (grabbing
// first when asked), the camera grabbed last and the flag of the exit
// measurement's picture and program being set up.
struct sCamera_Chart_Hooks {
  int (*paint)(TBitmap* bitmap, int camera, int grab_first) = nullptr;
  const int32_t* last_grabbed = nullptr;
  const int* camera_chart_ready = nullptr;
};
// Also known as `measurement_planned`.
extern sCamera_Chart_Hooks camera_chart_hooks;

extern TBitmap* camera_chart_bitmap;

// The chart paint callback; always 0.
// Also known as `paint_camera_chart`.
int draw_camera_chart(sGraph_Event* event);
