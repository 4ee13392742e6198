#include "app/vision/exit/measurement_planning.h"

#include <cstring>
#include <cstdlib>

#include "app/palletising/product_selection.h"
#include "app/plant_io/io_polling.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/exit/exit_queue.h"
#include "app/vision/measurement_program.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/exit/trigger_poll.h"
#include "app/vision/ueye_camera.h"
#include "app/vision/video_frames.h"
#include "platform/vcl/screen_controls.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"
#include "shared/variables.h"

int camera_chart_ready = 0;

namespace {

// Cameras 0 to 9 are measured: the camera slots and the pending lots hold
// ten. A later camera is traced once per planning and left out.
bool measured_camera(int camera) { return camera >= 0 && camera < MEZ_PENDING_LOTS; }

void refuse_unmeasured_cameras() {
  for (int n = MEZ_PENDING_LOTS; n < total_cameras() && n < MAX_CAMERA_ITEMS; n++)
    if (camera_item(n)) tracef("%s =%d", "Camera Not Measured", n);
}

// An input number the poll's input tables cannot hold (bits 1 to 15,
// signed) is refused, naming the camera; the poll ignores it.
void check_input_number(int camera, sUser* item, const char* key) {
  const int number = atol_text(get_item_field_value(item, key, 0));
  if (std::abs(number) > IO_POLL_BITS - 1) tracef("Camera %d %s %d refused", camera, key, number);
}

void plan_debounce_times() {
  for (int n = 0; n < total_cameras() && measured_camera(n); n++) {
    sUser* item = camera_item(n);
    if (item == nullptr) continue;
    const char* trigger = get_item_field_value(item, "Trigger:", 0);
    breakpars(trigger ? trigger : "", ',');
    trigger_debounce_ms[n] = npari > 1 ? atol_text(pars[1]) : 0;
    for (const char* key : {"Trigger:", "Inp_Verify_Exit:", "Out_Exit:"}) check_input_number(n, item, key);
  }
}

// Starts every active camera and sets its exposure; true when at least one
// started.
bool start_active_cameras() {
  bool any_started = false;
  for (int n = 0; n < total_cameras() && measured_camera(n); n++) {
    sUser* item = camera_item(n);
    if (item == nullptr || !is_yes_text(get_item_field_value(item, "Active:", 0))) continue;
    TWinControl* host = Video != nullptr ? Video->Pan_Use_Pal : nullptr;
    if (start_camera(n, host, nullptr) != 0) continue;
    any_started = true;
    const sVar* exposure = get_pnt_variable(n == 0 ? "pm_exposure_cam0" : "pm_exposure_cam1", 0);
    if (exposure == nullptr) continue;
    tracef("%s =%6.8f", "Desire Exp", exposure->value);
    ueye_set_exposure(n, exposure->value);
  }
  return any_started;
}

// The sequence's picture takes the largest frame of the started cameras, so
// a copy of any of them fits; each bring sizes it to its own camera.
void set_up_picture_and_program() {
  int largest = -1;
  long largest_size = -1;
  for (int n = 0; n < CAMERA_SLOTS; n++) {
    const sCamera_Frame_Size& s = camera_frame_sizes[n];
    const long size = static_cast<long>(s.width) * s.height * s.bytes;
    if (size > largest_size) {
      largest_size = size;
      largest = n;
    }
  }
  const sCamera_Frame_Size& s = camera_frame_sizes[largest];
  init_picture(&mm_image, PICTURE_OWNS_PIXELS | PICTURE_BOTTOM_UP, s.width, s.height, s.bytes);
  auto* chart = dynamic_cast<TRChart*>(camera_column_control(0, 0, 0));
  build_measurement_program(&mm_program, chart, MEZ_EXIT_PROGRAM, nullptr);
  if (mm_program.chart != nullptr) {
    mm_program.chart->Scale1X.RangeLow = 0;
    mm_program.chart->Scale1X.RangeHigh = camera_frame_width;
    mm_program.chart->Scale1Y.RangeLow = 0;
    mm_program.chart->Scale1Y.RangeHigh = camera_frame_height;
  }
  camera_chart_ready = 1;
}

}  // namespace

void make_exit_buffers() {
  exit_buffer_count = 0;
  for (int n = 0; n < total_cameras() && measured_camera(n); n++) {
    sUser* item = camera_item(n);
    if (item == nullptr) continue;
    for (int j = 0; j < atol_text(get_item_field_value(item, "Num_Outputs:", 0)); j++) {
      const char* conveyor = get_output_conveyor(n, j);
      if (conveyor == nullptr || conveyor[0] == 0) continue;
      tracef("%s %s", "XXXXXX GO", conveyor);
      // Outputs that feed one conveyor share its buffer.
      if (find_exit_buffer(conveyor) != nullptr) continue;
      if (exit_buffer_count >= MEZ_EXIT_BUFFERS) {
        tracef("Camera %d %s %s", n, "Exit Buffer Refused", conveyor);
        continue;
      }
      S0buffer& b = exit_buffers[exit_buffer_count];
      if (b.data == nullptr) {
        str_set(exit_buffer_template_name, conveyor, sizeof exit_buffer_template_name);
        b = exit_buffer_template;
        std::memcpy(exit_buffer_names[exit_buffer_count], exit_buffer_template_name, MEZ_LOT_NAME_SIZE);
        allocate_buffer(&b);
      }
      exit_buffer_count++;
    }
  }
  for (int k = 0; k < exit_buffer_count; k++) {
    tracef("%s %s", "Buffer Name", exit_buffers[k].name);
    tracef("%s %s", "Buffer Ex", exit_buffer_names[k]);
  }
  trace_label("PLAN MEZURE");
  update_que_info();
}

void plan_measurement_step(sDog* dog) {
  auto_chuck[0] = 1;
  refresh_all_camera_columns();
  refuse_unmeasured_cameras();
  plan_debounce_times();
  make_exit_buffers();
  if (start_active_cameras()) set_up_picture_and_program();
  dog->step = MEZ_MONITOR_MONITOR;
}
