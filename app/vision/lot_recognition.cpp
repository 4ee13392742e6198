#include "app/vision/lot_recognition.h"

#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/shell/basics.h"
#include "app/shell/event_log.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_set.h"
#include "app/vision/edge_search.h"
#include "app/vision/exit_outputs.h"
#include "app/vision/exit_queue.h"
#include "app/vision/lot_events.h"
#include "app/vision/measurement_groups.h"
#include "app/vision/measurement_program.h"
#include "app/vision/measurement_run.h"
#include "app/vision/mezure_data.h"
#include "app/vision/mezure_texts.h"
#include "platform/vcl/screen_controls.h"

namespace {

// The states the recognition hands on to.
constexpr int STEP_ENTRY_PICTURE = 5;
constexpr int STEP_ENTRY_ANALYSE = 6;
constexpr int STEP_NOT_IDENTIFIED = 7;
constexpr int STEP_WAIT_OUT = 9;
constexpr int STEP_SET_OUT = 10;
constexpr int STEP_NEXT_CAMERA = 17;

// More failed recognitions in a row than this reject the lot (or hold the
// camera for the operator).
constexpr int FAILURES_BEFORE_REJECT = 3;

sUser* camera_item(int camera) { return camera >= 0 && camera < MAX_CAMERA_ITEMS ? camera_items[camera] : nullptr; }

const char* line_field(sUser* line, const char* key) {
  const char* text = get_item_field_value(line, key, 0);
  return text ? text : "";
}

// Builds the program of the item on the first camera column's chart, makes
// the calibration of the camera that took the picture current and runs the
// program on mm_image. A camera without an item runs with the program's own
// calibration.
void run_lot_program(sUser* program_item, int picture_camera) {
  auto* chart = dynamic_cast<TRChart*>(camera_column_control(0, 0, 0));
  build_measurement_program(&mm_program, chart, MEZ_EXIT_PROGRAM, program_item);
  sUser* camera = camera_item(picture_camera);
  select_measurement_calibration(program_item, camera ? get_item_field_value(camera, "Calibration:", 0) : nullptr);
  runs_since_paint++;
  run_measurement_program(0, &mm_image, &mm_program);
}

// The pending entry of the camera whose lot is decided, which also holds
// its count of failed recognitions; null for a camera from 10 on.
sLot* pending_entry() {
  if (mm_camera >= 0 && mm_camera < MEZ_PENDING_LOTS) return &pending_lots[mm_camera];
  tracef("%s =%d", "No Pending Lot For Camera", mm_camera);
  return nullptr;
}

enum class Scan { none, decided, false_recognition };

// The decision of the result ring, newest record first; the oldest record
// takes no part. In the entry decision (entry true) a line whose input
// segment another camera watches is a false recognition.
Scan scan_results(sDog* dog, bool entry) {
  const int n = num_in_buffer(&tx_FIND);
  if (n == 0) return Scan::none;
  const int lines = atol_text(get_item_field_value(&pall_app_item, "Lines:", 0));
  auto record = [n](int visit) { return static_cast<const mez_find*>(position_in_buffer(&tx_FIND, n - 1 - visit)); };
  int best = 0;
  int best_score = 0;
  for (int i = 0; i < n - 1; i++) {
    const mez_find* find = record(i);
    if (entry) tracef("%s =%d", "An Find", i);
    if (find->result > 0.0) {
      if (entry) trace_label("Floop 1");
      const int line = trunc_value(find->result - 1.0);
      mm_input_line = line;
      const int source = pall_line_to_source(line);
      if (entry) trace_label("Floop 2");
      sUser* line_item = nullptr;
      sUser* source_item = nullptr;
      if (line >= 0 && line < lines && source >= 0 && source < lines) {
        if (entry) trace_label("Floop 3");
        line_item = get_pall_line(line);
        source_item = get_pall_line(source);
        if (entry) trace_label("Floop 4");
      }
      if (line_item != nullptr && source_item != nullptr) {
        show_what(mm_decide_camera, find);
        const int watcher = source_segments[source].camera_index;
        if (entry) {
          trace_label("Floop 5");
          tracef("%s:%d:%d", "Cam - O", mm_decide_camera, source);
          tracef("%s =%d", "mm_input_line", line);
          tracef("%s =%d", "Camera So", watcher);
          trace_label("Floop 5B");
          if (watcher != mm_decide_camera) {
            trace_label("Floop 5B-2");
            tracef("%s =%d", "False Recognition ", line);
            mm_decide_camera++;
            dog->step = STEP_ENTRY_PICTURE;
            return Scan::false_recognition;
          }
        }
        if (sLot* lot = pending_entry()) lot->rejects = 0;
        format_text(lot_event_text, sizeof lot_event_text, "OK Input Line %s Output Line %s",
                    line_field(line_item, "input_segment_title:"), line_field(source_item, "Line_Title:"));
        if (entry)
          log_event_subject(EV_LOT_CATEGORISED, lot_event_id, lot_event_text);
        else
          log_event_texts(EV_SET_IO, "", lot_event_text);
        if (is_table_camera(mm_camera)) {
          lot_decided[mm_camera] = 1;
          decided_line[mm_camera] = line;
        }
        if (entry) trace_label("Floop 6");
        dog->step = STEP_WAIT_OUT;
        return Scan::decided;
      }
    }
    // Not routable: the record competes for the display. The best score is
    // held as a whole number.
    if (best_score < find->result_score) {
      best = i;
      best_score = trunc_value(find->result_score);
    }
  }
  if (entry) trace_label("Floop 1");
  show_what(mm_decide_camera, record(best));
  return Scan::none;
}

// One more failed recognition of the camera's lot. After more than three in
// a row, with "Reject_Line:" on, an automatic camera sends the lot to its
// reject output and a manual one waits for the operator's line.
void apply_reject_rule(sDog* dog) {
  dog->step = STEP_NEXT_CAMERA;
  sLot* lot = pending_entry();
  if (lot == nullptr) return;
  lot->rejects++;
  if (!is_switch_on(get_item_field_value(&pall_app_item, "Reject_Line:", 0)) || lot->rejects <= FAILURES_BEFORE_REJECT)
    return;
  if (auto_chuck[mm_camera]) {
    mm_input_line = -1;
    dog->step = STEP_SET_OUT;
    return;
  }
  camera_hold[mm_camera] = 1;
  refresh_all_camera_columns();
}

void next_decision_camera(sDog* dog) {
  trace_label("Fin 3");
  mm_decide_camera++;
  dog->step = STEP_ENTRY_PICTURE;
}

}  // namespace

void monitor_entry_picture(sDog* dog) {
  if (mm_decide_camera >= 2) {
    tracef("%s =%d", "NOT ID", mm_decide_camera);
    dog->step = STEP_NOT_IDENTIFIED;
    return;
  }
  make_run_event_id(lot_event_id);
  log_event_subject(EV_LOT_ENTERS, lot_event_id, "New Lot");
  tracef("%s =%d", "PICTURE EE #", mm_decide_camera);
  grab_camera_frame(mm_decide_camera, nullptr);
  if (copy_camera_frame(mm_decide_camera, mm_image.own_pixels) != 0) {
    dog->step = STEP_NEXT_CAMERA;
    return;
  }
  trace_label("Brought OK");
  dog->step = STEP_ENTRY_ANALYSE;
}

void mmez_entry_analyse(sDog* dog) {
  char name[MEZ_NAME_SIZE];
  format_text(name, sizeof name, "Decide Camera %d", mm_decide_camera + 1);
  sUser* program_item = get_item_by_name(GRP_MEZURE, name);
  if (program_item == nullptr) {
    tracef("%s %s", "NOT FOUND DECI !!!!", name);
    next_decision_camera(dog);
    return;
  }
  tracef("%s %s", "TESTING", program_item->Name);
  run_lot_program(program_item, mm_decide_camera);
  trace_label("Fin A");
  trace_label("Fin 2");
  if (num_in_buffer(&tx_FIND) > 0 && scan_results(dog, true) != Scan::none) return;
  next_decision_camera(dog);
}

void mmez_entry_tray_not_identified(sDog* dog) {
  log_event_subject(EV_LOT_CATEGORISED, lot_event_id, "Reject");
  apply_reject_rule(dog);
}

void mmez_analyse(sDog* dog) {
  dog->step = STEP_NEXT_CAMERA;
  const int c = mm_camera;
  if (!is_table_camera(c)) return;
  if (find_request[c] == 0 && trigger_level[c] == 0) return;
  if (camera_item(c) == nullptr || purge_flag != 0 || camera_hold[c] != 0) return;
  find_request[c] = 0;
  sUser* faces = get_single_or_named_item(GRP_MESUREMENT_FACES, "Default");
  if (faces == nullptr) return;
  const char* face = get_item_field_value(faces, "Face[#]:", c);
  sUser* program_item = face && face[0] ? get_item_by_name(GRP_MEZURE, face) : nullptr;
  if (program_item == nullptr) return;
  tracef("%s %s", "TEST", program_item->Name);
  run_lot_program(program_item, c);
  if (num_in_buffer(&tx_FIND) > 0 && scan_results(dog, false) == Scan::decided) return;
  apply_reject_rule(dog);
}
