// The program's main window for window tests: made once per test program,
// sized and shown on the offscreen platform.
#pragma once

#include <algorithm>
#include <iterator>

#include "app/pallet_design/products.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/message_boxes.h"
#include "app/store/nav_chart.h"
#include "app/store/object_tab.h"
#include "tests/vcl/offscreen_app.h"

// Forgets the screens of the main window made before: the screens' table,
// the tabs shown, the object tab and the chart tabs belong to the window that made them, and
// a new main window's pages begin again at 0.
inline void forget_program_windows() {
  std::fill(std::begin(screens), std::end(screens), nullptr);
  now_tabs = sNow_Tabs{};
  forget_object_tab();
  org_tab_index = 0;
  products_tab_index = 0;
}

// Puts the message window of a case before aside (hidden, and kept as the
// application's), so that the next message makes the window anew: a test
// that checks no message was shown sees its own.
inline void put_message_window_aside() {
  if (form_msg) form_msg->Visible = false;
  form_msg = nullptr;
}

// Makes the main window when there is none yet, gives it that size and
// waits until it is shown.
inline void show_main_window(int width = 1280, int height = 900) {
  ensure_application();
  if (!front) new Tfront(nullptr);
  front->SetBounds(0, 0, width, height);
  front->Visible = true;
  run_until([] { return front->widget()->isVisible(); });
}

// A new main window of that size in place of the one shown (which is hidden
// and kept, as the controls of its pages may still be looked at): its pages
// begin at 0 and the screens' table is empty.
inline void new_main_window(int width = 1280, int height = 900) {
  if (front) front->Visible = false;
  forget_program_windows();
  front = nullptr;
  show_main_window(width, height);
}

// A start on a main window that holds the pages of a start before gets a
// new main window of the same size, so every start's pages begin at 0 and
// the screens' table never fills up.
inline void renew_main_window() {
  if (!front || front->Atabs->PageCount() == 0) return;
  new_main_window(front->Width, front->Height);
}
