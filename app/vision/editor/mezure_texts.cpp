/*
 * Turns the measurement captions into the chosen language in place, settles the calibration and
 * empties the find ring before a run, and re-runs the editor's program once its last change has
 * rested. The first calibration selection triggers the translation when none has been done yet. A
 * nonzero edit_change_time is what tells the periodic task that a change waits; the task zeroes it
 * after the re-run.
 */
#include "app/vision/editor/mezure_texts.h"

#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/vision/editor/measurement_editor.h"
#include "app/vision/editor/measurement_opener.h"
#include "app/vision/measurement_program.h"
#include "app/vision/measurement_run.h"
#include "shared/lang_text.h"
#include "shared/periodic_tasks.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

// Both fields start with the same literal, trailing blanks included.
#define L(tag) sLangText{tag, tag}
sLangText mezure_header_texts[MEZ_HEADER_TEXTS] = {
    L("hd_condition"), L("hd_name  "),      L("hd_type  "),        L("hd_title "),
    L("hd_ideal  "),   L("hd_ctype  "),     L("hd_sensitivity  "), L("hd_display "),
    L("hd_display_ofs_x"), L("hd_display_ofs_y"), L("hd_Pane_In  "), L("hd_In_Byte  "),
    L("hd_Pane_Out "), L("hd_fudge "),      L("hd_Polarity")};
sLangText mezure_result_texts[MEZ_RESULT_TEXTS] = {
    L("tl_time"), L("tl_errors"), L("tl_score"), L("tl_result"), L("tl_adj")};
sLangText mezure_weight_texts[2] = {L("Strongest"), L("Earliest")};
sLangText mezure_polarity_texts[3] = {L("Dark Object"), L("Light Object"), L("Any Object")};
#undef L

int mezure_texts_translated = 0;
double edit_change_time = 0;

namespace {

constexpr char MESSAGES_GROUP[] = "MEZURE_MSGS";
constexpr char CHOICES_GROUP[] = "MEZURE";
constexpr int RERUN_PERIOD_MS = 1000;
// A change must have rested for more than this before the program re-runs.
constexpr double RERUN_REST_MS = 1000;

}  // namespace

void translate_tool_texts() {
  for (mezure_tool* tool : mezure_tools)
    toto_list(MESSAGES_GROUP, tool->prop_labels, tool->n_props);
}

void translate_mezure_texts() {
  translate_tool_texts();
  toto_list(MESSAGES_GROUP, mezure_header_texts, MEZ_HEADER_TEXTS);
  toto_list(MESSAGES_GROUP, mezure_result_texts, MEZ_RESULT_TEXTS);
  toto_list(CHOICES_GROUP, mezure_weight_texts, 2);
  toto_list(CHOICES_GROUP, mezure_polarity_texts, 3);
  mezure_texts_translated = 1;
}

void select_measurement_calibration(const sUser* item, const char* name) {
  trace_pair("MEZ NAME", item != nullptr ? item->Name : "");
  trace_pair("MEZ CAL", name);
  // Without a name the program's own "Calibration:" decides; the item is
  // only read.
  const char* wanted =
      name != nullptr ? name
      : item != nullptr ? item_field_value(const_cast<sUser*>(item), MEZ_CALIBRATION_SLOT)
                        : nullptr;
  // An empty or unknown name leaves no calibration current: the run
  // measures in pixels, never in another camera's calibration.
  if (wanted != nullptr) choose_program_calibration(wanted);
  // Traced after the choice, so the log shows the calibration that results and not the one asked
  // for.
  trace_pair("CALIB NAME", calibration_item.Name);
  quick_allocate_buffer(&tx_FIND);
  if (mezure_texts_translated == 0) translate_mezure_texts();
}

int check_pending_rerun() {
  if (edit_change_time == 0) return 0;
  // A change stamped at 5000 is left alone at 6000, where exactly 1000 ms have passed, and runs at
  // a later tick; a newer stamp starts the wait over.
  if (measurement_clock() - edit_change_time > RERUN_REST_MS) {
    rerun_measurement();
    // Cleared after the run, so a stamp set during it is wiped too and starts no further run.
    edit_change_time = 0;
  }
  return 0;
}

void register_rerun_task() {
  prs task{};
  str_set(task.name, "Mmezure", sizeof task.name);
  task.flags = PRANCE_REPLACE;
  task.clock_type = CLOCK_TIME_MS;
  task.period = RERUN_PERIOD_MS;
  task.fn = check_pending_rerun;
  add_any_prance(&SYS_prance, task);
}
