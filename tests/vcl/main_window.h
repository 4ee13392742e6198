// The program's main window for window tests: made once per test program,
// sized and shown on the offscreen platform.
#pragma once

#include "app/shell/front.h"
#include "tests/vcl/offscreen_app.h"

// Makes the main window when there is none yet, gives it that size and
// waits until it is shown.
inline void show_main_window(int width = 1280, int height = 900) {
  ensure_application();
  if (!front) new Tfront(nullptr);
  front->SetBounds(0, 0, width, height);
  front->Visible = true;
  run_until([] { return front->widget()->isVisible(); });
}
