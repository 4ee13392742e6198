// The main window's handlers that start or show the program's parts above
// the shell: the start-up sequence when the window is first shown, the
// pages placed again on a new size and their Adjust and Save, the robot test
// window, the times window; and the window's end, which forgets the screens'
// page controls. The window itself is made in app/shell/front.cpp.
#include <algorithm>
#include <iterator>

#include "app/program/start_up.h"
#include "app/program/windows.h"
#include "app/robot/robot_test_window.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/message_line.h"

Tfront::~Tfront() {
  DoDestroy();
  if (front == this) front = nullptr;
  OnResize = nullptr;
  Atabs->OnChange = nullptr;
  // The screens' page controls are controls of this window.
  std::fill(std::begin(page_controls), std::end(page_controls), nullptr);
}

// The pages were placed for the size they had: a window made larger or
// smaller, maximised or restored, places them again. The trace window
// follows every change of the main window's size or place.
void Tfront::FormResize(TObject*) {
  static int arranged_width = 0, arranged_height = 0;
  if (!start_up_done) return;
  // The message line was fitted to the width it had when it was shown.
  fit_message_line();
  if (Atabs->Width != arranged_width || Atabs->Height != arranged_height) {
    arranged_width = Atabs->Width;
    arranged_height = Atabs->Height;
    adjust_or_save_screens(0);
  }
  // Placed once the pages are, beside the controls they now show.
  place_trace_window();
}

void Tfront::FormShow(TObject*) {
  if (!start_up_done) {
    run_start_up_steps();
    start_up_done = 1;
  }
  Timer1->Enabled = true;
}

void Tfront::icon_robot_connectClick(TObject*) { show_robot_test_form(true); }

void Tfront::Adjust1Click(TObject*) { adjust_or_save_screens(0); }

void Tfront::Save1Click(TObject*) { adjust_or_save_screens(1); }

void Tfront::But_VidTimeClick(TObject*) {
  if (times_form) times_form->Visible = !times_form->Visible;
}
