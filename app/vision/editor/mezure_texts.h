// The measurement texts, the calibration of a production run and the
// editor's re-run task.
//
// Every text the measurement tools and the editor show goes through the
// language table: the tools' property and result labels, the captions of a
// find's header and result rows (group "MEZURE_MSGS") and the choice lists
// of the weight option and the polarity (group "MEZURE"). Their tags are
// the keys of the language files and keep their trailing blanks (the table
// compares them trimmed).
#pragma once

#include "app/vision/measurement_records.h"
#include "shared/lang_text_record.h"
#include "shared/store_item.h"

constexpr int MEZ_HEADER_TEXTS = MEZ_FIXED_CELLS;
constexpr int MEZ_RESULT_TEXTS = 5;
// The captions of a find's fifteen header rows and five result rows.
extern sLangText mezure_header_texts[MEZ_HEADER_TEXTS];
extern sLangText mezure_result_texts[MEZ_RESULT_TEXTS];
// "Strongest", "Earliest"; "Dark Object", "Light Object", "Any Object".
extern sLangText mezure_weight_texts[2];
extern sLangText mezure_polarity_texts[3];

// 1 once translate_mezure_texts has run (never reset).
extern int mezure_texts_translated;

// Translates in place every tool's labels in table order, then the header,
// result, weight and polarity texts; sets mezure_texts_translated.
void translate_mezure_texts();
// The first of those steps alone: every tool's labels in table order.
void translate_tool_texts();

// Before a production run: the 'Calibration' item of the name (or, for no
// name, the one the 'Mezure' item's "Calibration:" names) becomes the
// current calibration when it exists, else the current one stays; the ring
// of the run's finds is emptied and the texts are translated once. Traces
// "MEZ NAME", "MEZ CAL" and "CALIB NAME". A null item counts as an item
// without name or calibration.
void select_measurement_calibration(const sUser* item, const char* name);

// The clock reading (measurement_clock) of the last change made on the
// editor's picture; 0 when no change waits for a re-run.
// Also known as `editor_change_stamp`.
extern double edit_change_time;
// The task "Mmezure": once a change has rested for more than 1000 ms, the
// editor's program runs again and the stamp is cleared. 0.
int check_pending_rerun();
// Registers "Mmezure" in the system task list every 1000 ms of the
// scheduler's clock, replacing one registered before.
void register_rerun_task();
