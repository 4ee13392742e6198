#include "app/vision/editor/measurement_opener.h"

#include <cstring>
#include <utility>

#include "app/screens/chart_scales.h"
#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_set.h"
#include "app/vision/colour_views.h"
#include "app/vision/measurement_program.h"
#include "app/vision/editor/mezure_texts.h"
#include "platform/vcl/screen_controls.h"
#include "platform/vcl/vcl.h"
#include "shared/file_tests.h"

sUser mezure_item = {};
sPicture edit_picture = {};
int mez_editor_ready = 0;
TBitmap editor_bitmap;
sMez_Editor_Hooks mez_editor_hooks;

namespace {

// The chart's scales over the picture, one unit a pixel, shown with equal
// pixels per unit and thick marks. The equal scales only ever shrink the
// chart, so it first takes its panel's whole area again: else every
// picture of another shape would leave it smaller.
void scale_chart_to_picture(TRChart* chart) {
  if (chart == nullptr) return;
  chart->Scale1X.RangeLow = 0;
  chart->Scale1X.RangeHigh = editor_bitmap.Width();
  chart->Scale1Y.RangeLow = 0;
  chart->Scale1Y.RangeHigh = editor_bitmap.Height();
  chart->Visible = true;
  chart->Align = alNone;
  const TWinControl* panel = chart->Parent;
  if (panel != nullptr) chart->SetBounds(0, 0, panel->ClientWidth(), panel->ClientHeight());
  chart_equal_scales(chart);
  chart->LineWidth = 3;
}

}  // namespace

int pixel_format_bytes(TPixelFormat format) {
  switch (format) {
    case pfDevice: return 4;
    case pf15bit:
    case pf16bit: return 2;
    case pf24bit: return 3;
    case pf32bit:
    case pfCustom: return 4;
    default: return 1;
  }
}

const char* pixel_format_name(TPixelFormat format) {
  static const char* const names[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                      "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
  const int n = static_cast<int>(format);
  return n >= 0 && n < 9 ? names[n] : "pfCustom";
}

int load_picture_file(TRChart* chart, const char* path) {
  amez_shown_num = 0;
  int loaded = -1;
  if (path != nullptr && file_exist_qn(path)) {
    trace_pair("Loading Pic", path);
    TBitmap bitmap;
    if (bitmap.LoadFromFile(String(path))) {
      editor_bitmap = std::move(bitmap);
      if (chart != nullptr) chart->SetBackgroundImage(String(path));
      loaded = 0;
    } else {
      // Taken as a missing picture: the opening goes on over the bitmap
      // held so far, and the engineer learns which file failed.
      char message[TEXT_SIZE];
      format_text(message, sizeof message, "The picture %s cannot be read", path);
      info_box(message);
    }
  }
  trace_text(pixel_format_name(editor_bitmap.PixelFormat));
  // Rows of whole bytes only: packed pixels would be read past the end of
  // their rows, the device and custom formats have no bytes of their own.
  const TPixelFormat format = editor_bitmap.PixelFormat;
  if (format == pf1bit || format == pf4bit || format == pfDevice || format == pfCustom)
    editor_bitmap.ChangePixelFormat(pf24bit);
  const int width = editor_bitmap.Width(), height = editor_bitmap.Height();
  // The bitmap holds the pixels; row 0 is its bottom line.
  init_picture(&edit_picture, PICTURE_BOTTOM_UP, width, height,
               pixel_format_bytes(editor_bitmap.PixelFormat));
  for (int i = 0; i < height; i++) edit_picture.row_table[i] = editor_bitmap.ScanLine(height - 1 - i);
  if (loaded == 0) scale_chart_to_picture(chart);
  return loaded;
}

int select_calibration_by_name(const char* name) {
  if (name == nullptr || name[0] == 0) return 0;
  sUser* found = get_item_by_name(GRP_CALIBRATION, name);
  if (found == nullptr || !found->is_data()) return 0;
  make_current_calibration(found);
  return 1;
}

int choose_program_calibration(const char* name) {
  if (name == nullptr) name = "";
  if (select_calibration_by_name(name) != 0) return 1;
  // Never the calibration of the program or camera before: its pixel sizes
  // are not this program's, and a Calibrate find would save into its item.
  std::memset(static_cast<void*>(&calibration_item), 0, sizeof(sUser));
  char message[TEXT_SIZE];
  format_text(message, sizeof message, "Calibration Not Found [%s]: Measuring In Pixels", name);
  trace_text(message);
  show_info_line(message);
  return 0;
}

void make_current_calibration(const sUser* item) {
  if (item == nullptr || item == &calibration_item) return;
  std::memcpy(static_cast<void*>(&calibration_item), item, sizeof(sUser));
  repoint_item(&calibration_item);
}

int prepare_measurement_editor(TRChart* chart, const sUser* item, const char* path) {
  trace_label("Prepare Mezure Editor");
  mez_editor_ready = 0;
  if (item != &mezure_item) {
    std::memcpy(static_cast<void*>(&mezure_item), item, sizeof(sUser));
    repoint_item(&mezure_item);
  }
  load_picture_file(chart, path);
  build_measurement_program(&edit_mez_program, chart, MEZ_EDITOR_PROGRAM, &mezure_item);
  picture_rgb_histogram(&edit_picture);
  picture_hue_saturation_histogram(&edit_picture);
  hook_call(mez_editor_hooks.draw_histograms, "draw_histograms", &edit_picture);
  quick_allocate_buffer(&tx_FIND);
  translate_tool_texts();
  choose_program_calibration(item_field_value(&mezure_item, MEZ_CALIBRATION_SLOT));
  scale_chart_to_picture(chart);
  if (mez_editor_hooks.run != nullptr)
    mez_editor_hooks.run(1, &edit_picture, &edit_mez_program);
  else
    trace_not_available("run_measurement_program");
  mez_editor_ready = 1;
  return 0;
}

int open_measurement_editor(const sUser* item) {
  if (item == nullptr) return 0;
  char path[ITEM_TEXT_SIZE] = "";
  make_group_file_name(path, GRP_MEZURE, item->Name, "bmp");
  // A change on the picture re-runs the program once it has rested.
  register_rerun_task();
  amez_shown_num = 0;
  TRChart* chart = mez_editor_hooks.chart != nullptr ? mez_editor_hooks.chart() : nullptr;
  hook_call(mez_editor_hooks.show_first_pages, "show_first_pages");
  // The colour grid shows the item's classes at once.
  std::memcpy(static_cast<void*>(&mezure_item), item, sizeof(sUser));
  repoint_item(&mezure_item);
  hook_call(mez_editor_hooks.fill_colour_grid, "fill_colour_grid");
  translate_mezure_texts();
  prepare_measurement_editor(chart, &mezure_item, path);
  if (mez_editor_hooks.fill_find_tree != nullptr)
    mez_editor_hooks.fill_find_tree();
  else
    trace_not_available("fill_find_tree");
  return 0;
}
