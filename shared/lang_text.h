// Translatable texts and the language table: every shown text (captions,
// hints, state names, option lists) is an sLangText looked up by group and
// tag in the table of the current language.
#pragma once

#include <cstdint>

#include "shared/ondara_api.h"

// One translatable text. Only the part of the tag before its first ':' takes
// part in lookups.
struct sLangText {
  const char* tag;
  const char* text;
  const char* hint;
  const char* description;
  int16_t status;  // in a translation result: 0 found, -2 not found, -3 not looked up
  char spare[6];
};

// The texts of one group.
struct sLangBlock {
  const char* group;
  sLangText* texts;
  int count;
};
