#include "app/vision/exit/mezure_dog.h"

#include <cstring>

#include "app/pallet_design/production_records.h"
#include "app/plant_io/io_polling.h"
#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/shell/event_log.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/find_expressions.h"
#include "app/vision/exit/lot_events.h"
#include "app/vision/exit/lot_recognition.h"
#include "app/vision/exit/measurement_planning.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/exit/trigger_poll.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

// Each state's name is its tag and its shown text.
#define STATE(t) {t, t, nullptr, nullptr, 0, {}}
sLangText mezure_states[MEZ_STATES] = {
    STATE("plan "),
    STATE("MONITOR_MONITOR "),
    STATE("MONITOR_LOOP_START "),
    STATE("MONITOR_LOOP_CHECK_TRIGGER"),
    STATE("MONITOR_2_CAM_A"),
    STATE("MONITOR_ENTRY_PICTURE"),
    STATE("MMEZ_ENTRY_ANALYSE"),
    STATE("MMEZ_ENTRY_TRAY_NOT_IDENTIFIED"),
    STATE("MMEZ_ANALYSE"),
    STATE("MMEZ_WAIT_OUT"),
    STATE("MMEZ_SET_OUT"),
    STATE("MMEZ_SET_REJECT"),
    STATE("MONITOR_LOOP_PREPARE_CALIB"),
    STATE("CALIB_ANALYSE"),
    STATE("MONITOR_LOOP_PREPARE_ANAL"),
    STATE("MONITOR_LOOP_PICTURE"),
    STATE("MMEZ_BRING"),
    STATE("MEZURE_LOOP_NEXTCAM"),
    STATE("MMEZ_ERROR_O"),
    STATE("MONITOR_MEZURE_error "),
    STATE("MONITOR_MEZURE_end "),
};

namespace {

constexpr long TICK_DONE = 0;
constexpr long TICK_ENDED = -100;
// After an operator's line choice at any camera but the first, the camera
// keeps the operator's outputs this long so the routed lot clears the
// station; the clock times it across ticks, the cell goes on meanwhile.
constexpr double MANUAL_ROUTE_WAIT_MS = 1500;
double manual_route_ends_ms[MEZ_PENDING_LOTS];

const char* const CARETS = "^^^^^^^^^^^^^^^^^^^^^^^^^^^^";

const char* camera_field(int camera, const char* key) {
  sUser* item = camera_item(camera);
  const char* value = item ? get_item_field_value(item, key, 0) : nullptr;
  return value ? value : "";
}

bool double_camera_on() {
  const char* value = get_item_field_value(&vision_item, "Double_Camera:", 0);
  return is_yes_text(value);
}

// Whether the camera still holds an operator's route; a hold whose time is
// up is over.
bool holding_manual_route(int c) {
  if (!manual_route_pending[c]) return false;
  if (sys_time_ms() + 1e-3 < manual_route_ends_ms[c]) return true;  // a rounding's slack
  manual_route_pending[c] = 0;
  return false;
}

// MONITOR_LOOP_CHECK_TRIGGER. Cameras from 10 on are not measured; a camera
// holding an operator's route measures nothing until its time is up.
int check_trigger(int c) {
  if (!is_table_camera(c) || c >= MEZ_PENDING_LOTS) return MEZ_MEZURE_LOOP_NEXTCAM;
  if (holding_manual_route(c)) return MEZ_MEZURE_LOOP_NEXTCAM;
  if (lot_decided[c]) return MEZ_MMEZ_WAIT_OUT;
  if (trigger_accepted[c] == 0) return MEZ_MEZURE_LOOP_NEXTCAM;
  if (c == 0 && double_camera_on()) return MEZ_MONITOR_2_CAM_A;
  return MEZ_MONITOR_LOOP_PREPARE_ANAL;
}

// MONITOR_2_CAM_A: the two-camera entry of camera 0.
int two_camera_entry(int c) {
  if (!is_table_camera(c)) return MEZ_MEZURE_LOOP_NEXTCAM;
  if (find_request[c] == 0 && trigger_level[c] == 0) return MEZ_MEZURE_LOOP_NEXTCAM;
  if (camera_item(c) == nullptr || purge_flag != 0 || camera_hold[c] != 0) return MEZ_MEZURE_LOOP_NEXTCAM;
  find_request[c] = 0;
  mm_decide_camera = 0;
  return MEZ_MONITOR_ENTRY_PICTURE;
}

// MMEZ_WAIT_OUT: a decided lot gets its outputs once its verify-exit input
// is off, unless it has left the station first.
int wait_out(int c) {
  if (!is_table_camera(c)) return MEZ_MEZURE_LOOP_NEXTCAM;
  if (trigger_level[c] == 0) {
    lot_decided[c] = 0;
    tracef("%s =%d", "Decided Lot Left Camera", c);
    return MEZ_MEZURE_LOOP_NEXTCAM;
  }
  if (verify_level[c] != 0) return MEZ_MEZURE_LOOP_NEXTCAM;
  mm_input_line = decided_line[c];
  lot_decided[c] = 0;
  return MEZ_MMEZ_SET_OUT;
}

// The lot standing at the camera is the current lot of the events.
void use_standing_lot_id(int c) {
  if (is_table_camera(c) && standing_lots[c].id[0] != 0)
    str_set(lot_event_id, standing_lots[c].id, sizeof lot_event_id);
}

// "Output Set": what switched the camera's outputs on, under the lot's id;
// nothing when no output went on.
void log_outputs_set(int c, bool manual) {
  if (mmez_outputs_switched_on == 0) return;
  if (mm_input_line < 0) {
    log_event_subject(EV_SET_IO, lot_event_id, "Output To Reject Road");
  } else if (manual || !is_table_camera(c) || standing_lots[c].decision[0] == 0) {
    format_text(lot_event_text, sizeof lot_event_text, "Operator's Line %d", mm_input_line + 1);
    log_event_subject(EV_SET_IO, lot_event_id, lot_event_text);
  } else {
    log_event_subject(EV_SET_IO, lot_event_id, standing_lots[c].decision);
  }
}

// MMEZ_SET_OUT: the lot's line (decided, picked by the operator or -1 for a
// reject) switches the camera's outputs.
int set_out(int c) {
  const bool manual = is_table_camera(c) && manual_route_pending[c];
  use_standing_lot_id(c);
  count_produced_if_enabled(mm_input_line);
  set_mmez_outs(c, mm_input_line);
  log_outputs_set(c, manual);
  mark_lot_decided(c);
  if (manual) {
    if (c != 0 && c < MEZ_PENDING_LOTS)
      manual_route_ends_ms[c] = sys_time_ms() + MANUAL_ROUTE_WAIT_MS;
    else
      manual_route_pending[c] = 0;
  }
  return MEZ_MEZURE_LOOP_NEXTCAM;
}

// MONITOR_LOOP_PREPARE_ANAL: a camera fed by a conveyor routes by that
// conveyor's oldest lot and takes no picture.
int prepare_analysis(int c) {
  if (camera_field(c, "Source_Conveyor:")[0] != 0) {
    recheck_camera_outputs(c);
    return MEZ_MEZURE_LOOP_NEXTCAM;
  }
  mm_picture_next_step = MEZ_MMEZ_ANALYSE;
  return MEZ_MONITOR_LOOP_PICTURE;
}

// Runs the state the step holds; false when the tick ends here.
bool run_state(sDog* dog, long* result) {
  const int c = mm_camera;
  switch (dog->step) {
    case MEZ_PLAN: plan_measurement_step(dog); return true;
    case MEZ_MONITOR_MONITOR: dog->step = MEZ_MONITOR_LOOP_START; return true;
    case MEZ_MONITOR_LOOP_START:
      mm_camera = 0;
      dog->step = MEZ_MONITOR_LOOP_CHECK_TRIGGER;
      return false;
    case MEZ_MONITOR_LOOP_CHECK_TRIGGER: dog->step = check_trigger(c); return true;
    case MEZ_MONITOR_2_CAM_A: dog->step = two_camera_entry(c); return true;
    case MEZ_MONITOR_ENTRY_PICTURE: monitor_entry_picture(dog); return true;
    case MEZ_MMEZ_ENTRY_ANALYSE: mmez_entry_analyse(dog); return true;
    case MEZ_MMEZ_ENTRY_TRAY_NOT_IDENTIFIED: mmez_entry_tray_not_identified(dog); return true;
    case MEZ_MMEZ_ANALYSE: mmez_analyse(dog); return true;
    case MEZ_MMEZ_WAIT_OUT: dog->step = wait_out(c); return true;
    case MEZ_MMEZ_SET_OUT: dog->step = set_out(c); return true;
    case MEZ_MMEZ_SET_REJECT:
      use_standing_lot_id(c);
      set_mmez_outs(c, -1);
      mark_lot_decided(c);
      dog->step = MEZ_MEZURE_LOOP_NEXTCAM;
      return true;
    case MEZ_MONITOR_LOOP_PREPARE_CALIB:
      mm_picture_next_step = MEZ_CALIB_ANALYSE;
      dog->step = MEZ_MONITOR_LOOP_PICTURE;
      return true;
    case MEZ_CALIB_ANALYSE: dog->step = MEZ_MEZURE_LOOP_NEXTCAM; return true;
    case MEZ_MONITOR_LOOP_PREPARE_ANAL: dog->step = prepare_analysis(c); return true;
    case MEZ_MONITOR_LOOP_PICTURE:
      tracef("%s =%d", "PICTURE #", c);
      // A failed freeze leaves the camera's memory stale: the copy that
      // follows refuses it.
      grab_camera_frame(c, nullptr);
      dog->step = MEZ_MMEZ_BRING;
      return true;
    case MEZ_MMEZ_BRING:
      if (bring_camera_picture(c) == 0)
        dog->step = mm_picture_next_step;
      else if (mm_picture_next_step == MEZ_MMEZ_ANALYSE)
        mmez_picture_failed(dog);
      else
        dog->step = MEZ_MEZURE_LOOP_NEXTCAM;
      return true;
    case MEZ_MEZURE_LOOP_NEXTCAM:
      mm_camera = c + 1;
      if (mm_camera < total_cameras() && mm_camera < MEZ_CAMERA_TABLE) {
        dog->step = MEZ_MONITOR_LOOP_CHECK_TRIGGER;
        return true;
      }
      dog->step = MEZ_MONITOR_MONITOR;
      return false;
    case MEZ_MMEZ_ERROR_O:
      tracef("%s =%d", "ERROR CAM", c);
      dog->step = MEZ_MEZURE_LOOP_NEXTCAM;
      return true;
    case MEZ_MONITOR_MEZURE_ERROR:
      trace_label("ERROR");
      dog->step = MEZ_MONITOR_MEZURE_END;
      return true;
    case MEZ_MONITOR_MEZURE_END:
      dog->active = 0;
      *result = TICK_ENDED;
      return false;
    default:
      trace_label("GOT TO BAD VAL");
      *result = TICK_ENDED;
      return false;
  }
}

}  // namespace

void start_measurement_dog() {
  if (!vision_on()) return;
  trace_label("MEZURE Go");
  trace_text(CARETS);
  std::memset(static_cast<void*>(&mezure_dog), 0, sizeof mezure_dog);
  msg_line_ticks = 0;
  add_active_dog(0, "Mezure", &mezure_dog, measurement_dog_step, mezure_states, MEZ_STATES);
  guse[0] = 0;
  const double value = eval_find_expression("5 And 0", guse);
  tracef("%s =%6.8f", "RUNT", value);
  trace_text(CARETS);
}

long measurement_dog_step(sDog* dog) {
  if (dog == nullptr) return TICK_ENDED;
  end_due_output_pulses();
  if (dog->step > 0) poll_triggers_and_exits();
  long result = TICK_DONE;
  while (run_state(dog, &result)) {
  }
  return result;
}

int bring_camera_picture(int camera) {
  if (camera < 0 || camera >= CAMERA_SLOTS) return -1;
  const sCamera_Frame_Size& own = camera_frame_sizes[camera];
  if (own.width <= 0 || own.height <= 0 || own.bytes <= 0) return -1;
  init_picture(&mm_image, PICTURE_OWNS_PIXELS | PICTURE_BOTTOM_UP, own.width, own.height, own.bytes);
  // The picture was made for this camera's frame, not the shared size of
  // the camera set up last.
  return copy_camera_frame_into(camera, mm_image.own_pixels,
                                static_cast<size_t>(own.width) * own.height * own.bytes);
}
