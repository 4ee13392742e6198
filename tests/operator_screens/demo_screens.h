// What the operator screen tests share beside the object tab tests' hands.
#pragma once

#include <string>

#include "app/screens/screens.h"

namespace operator_screens_test {

// The screen of that name among the main window's pages, or null.
inline sScreen* screen_named(const char* name) {
  for (sScreen* s : screens)
    if (s && std::string(s->name) == name) return s;
  return nullptr;
}

}  // namespace operator_screens_test
