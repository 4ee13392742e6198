// The translatable text record and a named block of them. The store's field
// definitions, group titles and buttons are made of these; the language
// table that translates them lives with the language functions.
#pragma once

#include <cstdint>

// Members left out of a definition's initializer are empty (null, 0).
struct sLangText {
  const char* tag = nullptr;   // the key; only the part before the first ':' is looked up
  const char* text = nullptr;  // the shown text
  const char* hint = nullptr;
  const char* description = nullptr;
  int16_t status = 0;  // in a translation result: 0 found, -2 not found, -3 not looked up
  char spare[6] = {};
};

struct sLangBlock {
  const char* group = nullptr;
  sLangText* texts = nullptr;
  int count = 0;
};
