// What the operator screen tests share beside the object tab tests' hands.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/screens/screens.h"
#include "app/shell/dialogs.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace operator_screens_test {

// The screen of that name among the main window's pages, or null.
inline sScreen* screen_named(const char* name) {
  for (sScreen* s : screens)
    if (s && std::string(s->name) == name) return s;
  return nullptr;
}

// Runs act once the code entry is up, without touching it first.
inline void when_entry_shown(std::function<void()> act) {
  auto tries = std::make_shared<int>(500);
  auto poll = std::make_shared<std::function<void()>>();
  // The poll holds itself only weakly; each pending timer holds it, so it is
  // released once it has acted or given up.
  *poll = [act, tries, weak = std::weak_ptr<std::function<void()>>(poll)] {
    if (dlog_number && dlog_number->widget()->isVisible() && dlog_number->ModalResult == mrNone) {
      run_for(50);
      act();
      return;
    }
    if (auto again = weak.lock(); again && --*tries > 0) QTimer::singleShot(20, [again] { (*again)(); });
  };
  QTimer::singleShot(20, [poll] { (*poll)(); });
}

// The tests of a suite share one demo cell, started before the suite's
// first test (the folder is named after it): every suite its own.
class DemoCellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { started_ = false; }
  void SetUp() override {
    if (!started_) {
      started_ = true;
      object_tab_test::start_demo_cell();
    }
  }

 private:
  static inline bool started_ = false;
};

}  // namespace operator_screens_test
