// The texts the measurement translates, and the untranslated state a test
// of the editor's grids begins from.
#pragma once

#include <vector>

#include "app/vision/measurement_records.h"
#include "app/vision/editor/mezure_texts.h"
#include "shared/lang_text.h"

// Every text the measurement translates.
inline std::vector<sLangText*> all_mezure_texts() {
  std::vector<sLangText*> texts;
  for (mezure_tool* tool : mezure_tools)
    for (int k = 0; k < tool->n_props; k++) texts.push_back(&tool->prop_labels[k]);
  for (sLangText& t : mezure_header_texts) texts.push_back(&t);
  for (sLangText& t : mezure_result_texts) texts.push_back(&t);
  for (sLangText& t : mezure_weight_texts) texts.push_back(&t);
  for (sLangText& t : mezure_polarity_texts) texts.push_back(&t);
  return texts;
}

// Each text shows its tag again, as before any translation: a language
// table of a start before holds the texts a translation pointed into.
inline void show_mezure_tags() {
  for (sLangText* t : all_mezure_texts()) *t = sLangText{t->tag, t->tag};
  mezure_texts_translated = 0;
}
