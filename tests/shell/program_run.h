// The shell tests that make the program's windows or drive its main loop
// share one set-up: each begins with no program window, a main loop that
// has not ticked yet and no exit function, and leaves them so.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "app/shell/front.h"
#include "app/shell/main_loop.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "shared/chat_viewer.h"
#include "shared/ring_buffer.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"

// The development menus' list holds what a start-up registered.
inline void empty_development_menus() {
  while (num_in_buffer(&buf_Integration_Functions) > 0) get_from_buffer(&buf_Integration_Functions);
}

// Destroys the windows a test made (the main window's end runs the exit
// functions, which are emptied first) and puts the main loop back before
// its first tick.
inline void end_program_run() {
  std::fill(std::begin(exit_fns), std::end(exit_fns), nullptr);
  if (Application) Application->DestroyForms();
  std::fill(std::begin(exit_fns), std::end(exit_fns), nullptr);
  forget_program_windows();
  loop_ticks = 0;
  loop_busy = 0;
  shutting_down = 0;
  splash_ticks = 0;
  start_up_done = 0;
  ongo_trace_on = -1;
  trace_window_at_start = 0;
  empty_development_menus();
}

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    end_program_run();
  }
  void TearDown() override { end_program_run(); }
};

// Each test of the development menus begins and ends with an empty list.
class DevelopmentMenus : public ::testing::Test {
 protected:
  void SetUp() override { empty_development_menus(); }
  void TearDown() override { empty_development_menus(); }
};
