/*
 * Paints a camera's picture into the camera chart of the area page in view. The paint event
 * reaches draw_camera_chart, which leaves early unless the paint and readiness hooks are there,
 * finds the chart through the active page, and has the hook fill one shared bitmap before copying
 * it to the canvas.
 */
#include "app/palletising/camera_chart.h"

#include <algorithm>

#include "app/screens/control_factory.h"
#include "app/shell/front.h"
#include "app/shell/trace_format.h"
#include "app/palletising/mezure_data.h"
#include "platform/vcl/chart_controls.h"
#include "platform/vcl/screen_controls.h"

TRChart* area_camera_charts[PALL_AREA_PAGES];
int area_first_camera_panel[PALL_AREA_PAGES];
int area_first_conveyor_panel[PALL_AREA_PAGES];
int first_area_page = 0;
sCamera_Chart_Hooks camera_chart_hooks;
TBitmap* camera_chart_bitmap = nullptr;

namespace {

// Negative when the page in view lies before the area pages: with first_area_page 3, page 5 gives
// 2 and page 1 gives -2, which the caller's range check turns away.
int active_area_page() {
  const int active = front != nullptr && front->Atabs != nullptr ? static_cast<int>(front->Atabs->ActivePageIndex) : 0;
  return active - first_area_page;
}

}  // namespace

int draw_camera_chart(sGraph_Event* event) {
  trace_text("LBIT CAM graph");
  if (event == nullptr || event->event != 0) return 0;
  const sCamera_Chart_Hooks& hooks = camera_chart_hooks;
  if (!hook_available(hooks.camera_chart_ready, "camera_chart_ready") || *hooks.camera_chart_ready != 1 ||
      !hook_available(hooks.paint, "paint"))
    return 0;
  const int page = active_area_page();
  if (page < 0 || page >= PALL_AREA_PAGES || area_camera_charts[page] == nullptr) return 0;
  const TRChart* chart = area_camera_charts[page];
  if (camera_chart_bitmap == nullptr) {
    camera_chart_bitmap = new TBitmap;
    camera_chart_bitmap->PixelFormat = pf24bit;
  }
  // Clamped at 0 for rims wider than the chart; 400 wide with rims of 30 and 10 leaves 360.
  const int width = std::max(0, chart->Width - chart->LRim - chart->RRim);
  const int height = std::max(0, chart->Height - chart->TRim - chart->BRim);
  if (camera_chart_bitmap->Width() != width || camera_chart_bitmap->Height() != height)
    camera_chart_bitmap->SetSize(width, height);
  trace_number("GET PIC", event->panel - area_first_camera_panel[page]);
  const int camera = hooks.last_grabbed != nullptr ? *hooks.last_grabbed : 0;
  hooks.paint(camera_chart_bitmap, camera, runs_since_paint == 0 ? 1 : 0);
  runs_since_paint = 0;
  // The picture fills the chart's data area, inside its rims, where the
  // marks are drawn over it.
  if (chart_canvas != nullptr) chart_canvas->Draw(chart->LRim, chart->TRim, camera_chart_bitmap);
  return 0;
}
