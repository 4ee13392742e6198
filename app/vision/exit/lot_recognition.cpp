#include "app/vision/exit/lot_recognition.h"

#include "app/shell/basics.h"
#include "app/shell/event_log.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/exit/exit_queue.h"
#include "app/vision/exit/lot_events.h"
#include "app/vision/exit/lot_results.h"
#include "app/vision/measurement_groups.h"
#include "app/vision/measurement_program.h"
#include "app/vision/measurement_run.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/exit/mezure_dog.h"
#include "app/vision/editor/mezure_texts.h"
#include "platform/vcl/screen_controls.h"
#include "shared/text_utils.h"

namespace {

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

// The camera's name for texts; its number when it has no item.
void camera_label(int camera, char* out, int size) {
  sUser* item = camera_item(camera);
  if (item)
    format_text(out, size, "%s", item->Name);
  else
    format_text(out, size, "%d", camera);
}

// No picture from the camera for the lot standing at camera c: traced at
// every try, logged once a lot for each camera that failed it.
void log_no_picture(int c, int camera) {
  tracef("%s =%d", "Picture Failed Camera", camera);
  int* logged = is_table_camera(c) ? &standing_lots[c].no_picture_logged : nullptr;
  const int bit = camera >= 0 && camera < 31 ? 1 << camera : 0;
  if (logged && (*logged & bit) != 0) return;
  if (logged) *logged |= bit;
  char name[MEZ_NAME_SIZE];
  camera_label(camera, name, sizeof name);
  format_text(lot_event_text, sizeof lot_event_text, "No Picture From Camera %s", name);
  log_event_subject(EV_LOT_CATEGORISED, lot_event_id, lot_event_text);
}

// A FIND while no lot stands at the camera: what the measurement made of
// the picture is logged for the camera, and nothing is routed or counted.
void log_find_without_lot(int c, const char* outcome) {
  char name[MEZ_NAME_SIZE];
  camera_label(c, name, sizeof name);
  char found[MEZ_DECISION_TEXT_SIZE];
  str_set(found, outcome, sizeof found);  // the outcome may be the event text itself
  format_text(lot_event_text, sizeof lot_event_text, "Find Without Lot Camera %s: %s", name, found);
  log_event_subject(EV_LOT_CATEGORISED, "", lot_event_text);
}

// The state-8 guards: a lot (or the operator's FIND) at a camera that has an
// item, no purge and no hold.
bool analysis_allowed(int c) {
  if (!is_table_camera(c)) return false;
  if (find_request[c] == 0 && trigger_level[c] == 0) return false;
  return camera_item(c) != nullptr && purge_flag == 0 && camera_hold[c] == 0;
}

// The lot at camera c is tried: the first try gives it an id and its "New
// Lot" event; a later one makes its id the current one again. Without a lot
// at the camera (a FIND) there is no lot id.
void begin_standing_lot(int c) {
  if (!is_table_camera(c) || trigger_level[c] == 0) {
    lot_event_id[0] = 0;
    return;
  }
  sStanding_Lot& lot = standing_lots[c];
  if (lot.tries++ > 0 && lot.id[0] != 0) {
    str_set(lot_event_id, lot.id, sizeof lot_event_id);
    return;
  }
  make_run_event_id(lot_event_id);
  str_set(lot.id, lot_event_id, sizeof lot.id);
  log_event_subject(EV_LOT_ENTERS, lot_event_id, "New Lot");
}

// A failed try of a lot: the reject rule counts it; a lot it rejects logs
// "Reject", a camera it holds for the operator "Held For Operator".
void count_failed_try(sDog* dog) {
  if (!apply_reject_rule(dog)) return;
  log_event_subject(EV_LOT_CATEGORISED, lot_event_id, dog->step == MEZ_MMEZ_SET_OUT ? "Reject" : "Held For Operator");
}

void next_decision_camera(sDog* dog) {
  trace_label("Fin 3");
  mm_decide_camera++;
  dog->step = MEZ_MONITOR_ENTRY_PICTURE;
}

}  // namespace

void monitor_entry_picture(sDog* dog) {
  if (mm_decide_camera >= 2) {
    tracef("%s =%d", "NOT ID", mm_decide_camera);
    dog->step = MEZ_MMEZ_ENTRY_TRAY_NOT_IDENTIFIED;
    return;
  }
  // One lot id for the lot at the camera, whichever decision camera
  // pictures it and however often it is tried.
  if (mm_decide_camera == 0) begin_standing_lot(mm_camera);
  tracef("%s =%d", "PICTURE EE #", mm_decide_camera);
  grab_camera_frame(mm_decide_camera, nullptr);
  // The picture takes the decision camera's own size: the camera that
  // planned mm_image may have another.
  // No new picture is a failed try of this decision camera: the next one
  // is tried, and after the last the lot is not identified.
  if (bring_camera_picture(mm_decide_camera) != 0) {
    log_no_picture(mm_camera, mm_decide_camera);
    mm_decide_camera++;
    dog->step = MEZ_MONITOR_ENTRY_PICTURE;
    return;
  }
  trace_label("Brought OK");
  dog->step = MEZ_MMEZ_ENTRY_ANALYSE;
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
  if (num_in_buffer(&tx_FIND) > 0 && scan_lot_results(dog, true) != Lot_Scan::none) return;
  next_decision_camera(dog);
}

void mmez_entry_tray_not_identified(sDog* dog) {
  trace_label("Not Identified");
  count_failed_try(dog);
}

void mmez_analyse(sDog* dog) {
  dog->step = MEZ_MEZURE_LOOP_NEXTCAM;
  const int c = mm_camera;
  if (!analysis_allowed(c)) return;
  find_request[c] = 0;
  sUser* faces = get_single_or_named_item(GRP_MESUREMENT_FACES, "Default");
  if (faces == nullptr) return;
  const char* face = get_item_field_value(faces, "Face[#]:", c);
  sUser* program_item = face && face[0] ? get_item_by_name(GRP_MEZURE, face) : nullptr;
  if (program_item == nullptr) return;
  tracef("%s %s", "TEST", program_item->Name);
  const bool lot_there = trigger_level[c] != 0;
  begin_standing_lot(c);
  run_lot_program(program_item, c);
  if (!lot_there) {
    // The operator's FIND without a lot: measured and shown, logged, and
    // neither routed nor counted as a failure of a lot.
    sLot* pending = c < MEZ_PENDING_LOTS ? &pending_lots[c] : nullptr;
    const int rejects = pending ? pending->rejects : 0;
    const bool decided = num_in_buffer(&tx_FIND) > 0 && scan_lot_results(dog, false) == Lot_Scan::decided;
    if (pending) pending->rejects = rejects;
    lot_decided[c] = 0;
    dog->step = MEZ_MEZURE_LOOP_NEXTCAM;
    log_find_without_lot(c, decided ? lot_event_text : "Not Identified");
    return;
  }
  if (num_in_buffer(&tx_FIND) > 0 && scan_lot_results(dog, false) == Lot_Scan::decided) return;
  count_failed_try(dog);
}

void mmez_picture_failed(sDog* dog) {
  dog->step = MEZ_MEZURE_LOOP_NEXTCAM;
  const int c = mm_camera;
  if (!analysis_allowed(c)) {
    tracef("%s =%d", "Picture Failed Camera", c);
    return;
  }
  find_request[c] = 0;
  if (trigger_level[c] == 0) {
    tracef("%s =%d", "Picture Failed Camera", c);
    log_find_without_lot(c, "No Picture");
    return;
  }
  begin_standing_lot(c);
  log_no_picture(c, c);
  count_failed_try(dog);
}
