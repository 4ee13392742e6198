// The translatable text record and a named block of them. The store's field
// definitions, group titles and buttons are made of these; the language
// table that translates them lives with the language functions.
#pragma once

#include <cstdint>

struct sLangText {
  const char* tag;          // the key; only the part before the first ':' is looked up
  const char* text;         // the shown text
  const char* hint;
  const char* description;
  int16_t status;  // in a translation result: 0 found, -2 not found, -3 not looked up
  char spare[6];
};

struct sLangBlock {
  const char* group;
  sLangText* texts;
  int count;
};
