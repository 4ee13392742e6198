/*
 * Turns the records a measurement program left in tx_FIND into a line for the lot at mm_camera, or
 * counts a try as failed. The scan comes first; when it decides nothing, its callers go on to the
 * next decision camera or to the reject rule. Both functions share the camera's entry in
 * pending_lots: a decision clears its failure count, the rule raises it. The outcome leaves
 * through the step, mm_input_line and the per-camera decision tables.
 */
#include "app/vision/exit/lot_results.h"

#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/shell/basics.h"
#include "app/shell/event_log.h"
#include "app/shell/trace_format.h"
#include "app/vision/edge_search.h"
#include "app/vision/exit/exit_queue.h"
#include "app/vision/exit/lot_events.h"
#include "app/vision/measurement_program.h"
#include "app/palletising/mezure_data.h"
#include "shared/text_utils.h"

namespace {

// More failed recognitions in a row than this reject the lot (or hold the
// camera for the operator).
constexpr int FAILURES_BEFORE_REJECT = 3;

// A missing field becomes an empty text, so the %s of the event text gets no null pointer.
const char* line_field(sUser* line, const char* key) {
  const char* text = get_item_field_value(line, key, 0);
  return text ? text : "";
}

// The pending entry of the camera whose lot is decided, which also holds
// its count of failed recognitions; null for a camera from 10 on.
sLot* pending_entry() {
  if (mm_camera >= 0 && mm_camera < MEZ_PENDING_LOTS) return &pending_lots[mm_camera];
  tracef("%s =%d", "No Pending Lot For Camera", mm_camera);
  return nullptr;
}

}  // namespace

Lot_Scan scan_lot_results(sDog* dog, bool entry) {
  const int n = num_in_buffer(&tx_FIND);
  if (n == 0) return Lot_Scan::none;
  const int lines = atol_text(get_item_field_value(&pall_app_item, "Lines:", 0));
  auto record = [n](int visit) { return static_cast<const mez_find*>(position_in_buffer(&tx_FIND, n - 1 - visit)); };
  int best = 0;
  int best_score = 0;
  // With a single record the loop does not run: that record is shown but decides nothing.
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
          // The camera number is raised here, and mmez_entry_analyse returns at once on this
          // outcome, so no camera is skipped. From camera 1 it becomes 2, which
          // monitor_entry_picture takes as not identified.
          if (watcher != mm_decide_camera) {
            trace_label("Floop 5B-2");
            tracef("%s =%d", "False Recognition ", line);
            mm_decide_camera++;
            dog->step = MEZ_MONITOR_ENTRY_PICTURE;
            return Lot_Scan::false_recognition;
          }
        }
        if (sLot* lot = pending_entry()) lot->rejects = 0;
        format_text(lot_event_text, sizeof lot_event_text, "OK Input Line %s Output Line %s",
                    line_field(line_item, "input_segment_title:"), line_field(source_item, "Line_Title:"));
        // The entry decision logs the lot's category; the camera's own
        // analysis logs its decision when the outputs are set.
        if (entry) log_event_subject(EV_LOT_CATEGORISED, lot_event_id, lot_event_text);
        // The lot may wait several ticks for its verify-exit input while other cameras overwrite
        // mm_input_line; wait_out restores the line from decided_line.
        if (is_table_camera(mm_camera)) {
          lot_decided[mm_camera] = 1;
          decided_line[mm_camera] = line;
          str_set(standing_lots[mm_camera].decision, lot_event_text, sizeof standing_lots[mm_camera].decision);
        }
        if (entry) trace_label("Floop 6");
        dog->step = MEZ_MMEZ_WAIT_OUT;
        return Lot_Scan::decided;
      }
    }
    // Not routable: the record competes for the display. The best score is
    // held as a whole number.
    if (best_score < find->result_score) {
      // A score of 7.9 is kept as 7, so an older record with 7.5 still replaces it. If no score is
      // above 0, the newest record stays chosen.
      best = i;
      best_score = trunc_value(find->result_score);
    }
  }
  if (entry) trace_label("Floop 1");
  show_what(mm_decide_camera, record(best));
  return Lot_Scan::none;
}

bool apply_reject_rule(sDog* dog) {
  dog->step = MEZ_MEZURE_LOOP_NEXTCAM;
  sLot* lot = pending_entry();
  if (lot == nullptr) return false;
  lot->rejects++;
  // The count is raised before the test: failures 1 to 3 return false, the fourth fires the rule.
  if (!is_switch_on(get_item_field_value(&pall_app_item, "Reject_Line:", 0)) || lot->rejects <= FAILURES_BEFORE_REJECT)
    return false;
  if (auto_chuck[mm_camera]) {
    mm_input_line = -1;
    dog->step = MEZ_MMEZ_SET_OUT;
    return true;
  }
  // The step stays at the next camera; analysis_allowed and two_camera_entry turn a held camera
  // away.
  camera_hold[mm_camera] = 1;
  refresh_all_camera_columns();
  return true;
}

