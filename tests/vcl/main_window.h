// The program's main window for window tests: made once per test program,
// sized and shown on the offscreen platform.
#pragma once

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/pallet_design/products.h"
#include "app/plant_io/io_display.h"
#include "app/plant_io/modbus_links.h"
#include "app/plant_io/telegram_tab.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/show_map_tab.h"
#include "app/screens/logs_page.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/link_icons.h"
#include "app/shell/main_loop.h"
#include "app/shell/message_boxes.h"
#include "app/store/backups_screen.h"
#include "app/store/dev_tree.h"
#include "app/store/nav_chart.h"
#include "app/pallet_design/history_tab.h"
#include "app/store/object_tab.h"
#include "app/store/store_browser.h"
#include "app/store/users.h"
#include "app/store/operator_change.h"
#include "app/vision/tuning_tab.h"
#include "shared/setup_items.h"
#include "tests/shell/traced_lines.h"
#include "tests/vcl/offscreen_app.h"

// Forgets the screens of the main window made before: the screens' table,
// the tabs shown, the object tab, the pages of the Logs, the History, the users, the I/O, Modbus and telegram displays, Show_Map, the store browser, the camera tuning tab and the development tree and variables pages, the front page's controls and the chart tabs belong to the window that made them, and
// a new main window's pages begin again at 0.
inline void forget_program_windows() {
  std::fill(std::begin(screens), std::end(screens), nullptr);
  now_tabs = sNow_Tabs{};
  forget_object_tab();
  forget_logs_tab();
  forget_store_browser();
  forget_users_tab();
  forget_show_map_tab();
  forget_history_tab();
  clear_front_registry();
  forget_show_io_tab();
  forget_show_mod_tab();
  forget_telegram_tab();
  forget_tuning_tab();
  forget_backups_tab();
  forget_development_pages();
  org_tab_index = 0;
  products_tab_index = 0;
}

// The main window shown stops its main-loop timer: a window a test start
// leaves behind keeps its pages, but only the newest window drives the loop.
inline void stop_main_loop_timer() {
  if (front && front->Timer1) front->Timer1->Enabled = false;
}

// Puts the message window of a case before aside (hidden, and kept as the
// application's), so that the next message makes the window anew: a test
// that checks no message was shown sees its own.
inline void put_message_window_aside() {
  if (form_msg) form_msg->Visible = false;
  form_msg = nullptr;
}

// Forgets what a start of the program before left for the next start in
// the same process: its windows' pages (above), its message window, its
// trace, the set-up items it read (an installation without them finds none),
// the user it logged on, the robot links it saw lost, and its main loop's
// state and exit functions (the next start's loop begins before its first
// tick and registers its own, as the program's does).
inline void forget_start_before() {
  // The window of the start before stays, but its main-loop timer stops.
  stop_main_loop_timer();
  std::fill(std::begin(exit_fns), std::end(exit_fns), nullptr);
  loop_ticks = 0;
  loop_busy = 0;
  shutting_down = 0;
  forget_robot_link_losses();
  forget_traces();
  for (sUser* item : {&Plint_Setup, &Plint_Setup_Application, &operator_item})
    std::memset(static_cast<void*>(item), 0, sizeof(sUser));
  forget_program_windows();
  put_message_window_aside();
  // A start that ended the program (a signal, Exit, a finished generator)
  // left the application ended: every modal question of the next start
  // then returned at once, unanswered. A new start begins with it running.
  if (Application) Application->Initialize(0, nullptr);
  // The lines' adjusted copies of their patterns share their rows with the
  // store items of the start that took them, which the next start's load
  // gives back; a copy whose name and file minute match the new pattern was
  // taken for it and read through those rows. Emptied, never given up row
  // by row (only the Adjust Layers window gives a copy rows of its own).
  for (sUser& copy : pall_line_copies) std::memset(static_cast<void*>(&copy), 0, sizeof copy);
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
// and kept, as the controls of its pages may still be looked at, and its
// main-loop timer stopped, so that only the new window's drives the loop):
// its pages begin at 0 and the screens' table is empty.
inline void new_main_window(int width = 1280, int height = 900) {
  if (front) {
    front->Visible = false;
    stop_main_loop_timer();
  }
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
