// What the operator screen tests share beside the object tab tests' hands.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/screens/screens.h"
#include "tests/object_tab/object_tab_support.h"

namespace operator_screens_test {

// The screen of that name among the main window's pages, or null.
inline sScreen* screen_named(const char* name) {
  for (sScreen* s : screens)
    if (s && std::string(s->name) == name) return s;
  return nullptr;
}

// The tests of a suite share one demo cell, started in the suite's first
// test (the folder is named after it).
class DemoCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool started = false;
    if (!started) {
      started = true;
      object_tab_test::start_demo_cell();
    }
  }
};

}  // namespace operator_screens_test
